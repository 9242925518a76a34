#pragma once

#include "Runtime/Object.h"

#include <QIcon>
#include <QString>

#include <memory>

namespace platform {

class TabView;
class View;

// A page of a tab view: its label and its view.
class TabViewItem : public Object
{
    PLATFORM_OBJECT(TabViewItem, Object)

    TabViewItem() = default;
    explicit TabViewItem(const QString &identifier) : m_identifier(identifier) {}
    QString identifier() const { return m_identifier; }
    QString label() const { return m_label; }
    void setLabel(const QString &label);
    // Shown on the tab before the label; a null icon shows none.
    QIcon image() const { return m_image; }
    void setImage(const QIcon &image);
    QString toolTip() const { return m_toolTip; }
    void setToolTip(const QString &toolTip);
    std::shared_ptr<View> view() const { return m_view; }
    void setView(const std::shared_ptr<View> &view) { m_view = view; }
    std::shared_ptr<TabView> tabView() const { return m_tabView.lock(); }

private:
    friend class TabView;
    QString m_identifier;
    QString m_label;
    QIcon m_image;
    QString m_toolTip;
    std::shared_ptr<View> m_view;
    std::weak_ptr<TabView> m_tabView;
};

} // namespace platform
