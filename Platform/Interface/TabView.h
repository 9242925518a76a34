/*
 * Declares a view that shows one of several pages under a Qt tab bar, and the delegate that can
 * refuse a change of page. The items and the selected index are the state that counts; the bar and
 * the view tree are brought in line with them.
 */
#pragma once

#include "Interface/TabViewItem.h"
#include "Interface/View.h"

#include <QString>

#include <memory>
#include <vector>

class QTabBar;

namespace platform {

class TabView;

class TabViewDelegate
{
public:
    virtual ~TabViewDelegate() = default;
    // Asked before the selection changes; false keeps the present page. Removing the selected item
    // does not ask.
    virtual bool shouldSelectTabViewItem(TabView &, TabViewItem &) { return true; }
    virtual void didSelectTabViewItem(TabView &, TabViewItem &) {}
};

// Pages under a row of tabs (the desktop's tab bar); only the selected
// page's view is in the view tree.
class TabView : public View
{
    PLATFORM_OBJECT(TabView, View)

    TabView() = default;
    explicit TabView(const Rect &frame) : View(frame) {}
    void init() override;

    bool isFlipped() const override { return true; }
    void addTabViewItem(const std::shared_ptr<TabViewItem> &item);
    void removeTabViewItem(const std::shared_ptr<TabViewItem> &item);
    const std::vector<std::shared_ptr<TabViewItem>> &tabViewItems() const { return m_items; }
    int numberOfTabViewItems() const { return int(m_items.size()); }
    void selectTabViewItemAtIndex(int index);
    void selectTabViewItemWithIdentifier(const QString &identifier);
    std::shared_ptr<TabViewItem> selectedTabViewItem() const;
    int indexOfTabViewItem(const TabViewItem *item) const;
    TabViewDelegate *delegate() const { return m_delegate; }
    void setDelegate(TabViewDelegate *delegate) { m_delegate = delegate; }
    // Where the pages' views go (below the tabs).
    Rect contentRect() const;
    QTabBar *tabBar() const { return m_bar; }

    void setFrame(const Rect &frame) override;

private:
    friend class TabViewItem;
    void showSelected();
    void updateBar();
    std::vector<std::shared_ptr<TabViewItem>> m_items;
    // An index into m_items, or -1 while no page is selected.
    int m_selected = -1;
    // A plain pointer that is not owned; it must stay valid while it is set.
    TabViewDelegate *m_delegate = nullptr;
    // Null until init; afterwards a child of this view's widget.
    QTabBar *m_bar = nullptr;
};

} // namespace platform
