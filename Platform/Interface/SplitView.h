#pragma once

#include "Interface/View.h"

#include <QIcon>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QTabBar;

namespace platform {

class SplitView;
class TabView;

// What a split view asks its delegate; defaults allow everything.
class SplitViewDelegate
{
public:
    virtual ~SplitViewDelegate() = default;
    // Limits for a divider's position (points from the split view's start).
    virtual double constrainMinCoordinate(SplitView &, double proposed, int) { return proposed; }
    virtual double constrainMaxCoordinate(SplitView &, double proposed, int) { return proposed; }
    virtual void splitViewDidResizeSubviews(SplitView &) {}
};

// Subviews side by side (vertical dividers) or stacked (horizontal
// dividers), separated by dividers the user drags. The subviews are its
// arranged views in order; their sizes along the split follow the dividers,
// and keep their proportions when the split view is resized.
class SplitView : public View
{
    PLATFORM_OBJECT(SplitView, View)

    SplitView() = default;
    explicit SplitView(const Rect &frame) : View(frame) {}

    bool isFlipped() const override { return true; }
    // True: dividers are vertical, the views side by side.
    bool isVertical() const { return m_vertical; }
    void setVertical(bool vertical);
    double dividerThickness() const { return m_dividerThickness; }
    void setDividerThickness(double thickness);
    SplitViewDelegate *delegate() const { return m_delegate; }
    void setDelegate(SplitViewDelegate *delegate) { m_delegate = delegate; }

    // Lays the subviews out again, sharing the space in their present
    // proportions.
    void adjustSubviews();
    // Moves a divider to a position (points from the start, within the
    // delegate's limits and its neighbours).
    void setPositionOfDividerAtIndex(double position, int index);
    // The divider's rectangle (the split view's coordinates).
    Rect dividerRect(int index) const;
    int numberOfDividers() const;

    void resizeSubviewsWithOldSize(const Size &oldSize) override;
    void drawRect(const Rect &dirtyRect, GraphicsContext &context) override;
    void mouseDown(const Event &event) override;
    void resetCursorRects() override;
    void viewDidMoveToWindow() override;

private:
    void layOut(const std::vector<double> &extents);
    std::vector<double> extents() const;
    bool m_vertical = true;
    double m_dividerThickness = 1;
    SplitViewDelegate *m_delegate = nullptr;
};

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

class TabViewDelegate
{
public:
    virtual ~TabViewDelegate() = default;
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
    int m_selected = -1;
    TabViewDelegate *m_delegate = nullptr;
    QTabBar *m_bar = nullptr;
};

} // namespace platform
