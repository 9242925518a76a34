#pragma once

#include "Geometry/Size.h"
#include "Interface/Responder.h"

#include <QIcon>
#include <QPointer>
#include <QString>

#include <memory>

class QAction;

namespace platform {

class Toolbar;
class View;

// One item of a toolbar: identifier, label, image, action and target (a null
// target goes through the action chain), validated like menu items. An item
// with a view shows the view (a control) in the toolbar in place of a
// button.
class ToolbarItem : public Object, public UserInterfaceItem
{
    PLATFORM_OBJECT(ToolbarItem, Object)

    ToolbarItem() = default;
    explicit ToolbarItem(const QString &identifier);
    ~ToolbarItem() override;

    QString itemIdentifier() const { return m_identifier; }
    QString label() const { return m_label; }
    void setLabel(const QString &label);
    QIcon image() const { return m_icon; }
    void setImage(const QIcon &icon);
    QString action() const override { return m_actionName; }
    virtual void setAction(const QString &action) { m_actionName = action; }
    virtual ObjectPtr target() const { return m_target.lock(); }
    virtual void setTarget(const ObjectPtr &target) { m_target = target; }
    long tag() const override { return m_tag; }
    void setTag(long tag) { m_tag = tag; }
    virtual QString toolTip() const { return m_toolTip; }
    virtual void setToolTip(const QString &tip);
    bool isEnabled() const;
    void setEnabled(bool enabled);
    // Set before the item goes into a toolbar.
    std::shared_ptr<View> view() const { return m_view; }
    void setView(const std::shared_ptr<View> &view) { m_view = view; }
    // Bounds of the view in the toolbar, in points. While both are zero the
    // view keeps the size of its frame; a zero width or height in the
    // maximum leaves that dimension unbounded.
    Size minSize() const { return m_minSize; }
    void setMinSize(const Size &size) { m_minSize = size; }
    Size maxSize() const { return m_maxSize; }
    void setMaxSize(const Size &size) { m_maxSize = size; }
    // Enables or disables the item by what the action chain answers for
    // its action; an item without an action stays as it is.
    virtual void validate();
    QAction *qAction() const;

private:
    friend class Toolbar;
    QString m_identifier;
    QString m_label;
    QIcon m_icon;
    QString m_actionName;
    std::weak_ptr<Object> m_target;
    long m_tag = 0;
    QString m_toolTip;
    std::shared_ptr<View> m_view;
    Size m_minSize;
    Size m_maxSize;
    mutable QPointer<QAction> m_action;
    // Kept until the action is made, so an item that is never shown makes
    // no Qt action.
    bool m_enabled = true;
};

} // namespace platform
