/*
 * Lays out views along one axis with draggable dividers, and shows one page at a time under a Qt
 * tab bar. For the split view the subviews' frames are the record of the sizes: extents reads
 * them, the callers change the list and layOut writes it back. For the tab view m_selected
 * decides: updateBar copies the items to the bar and showSelected makes the view tree match, so
 * both must run after the items or the selection change.
 */
#include "Interface/SplitView.h"
#include "Interface/TabView.h"

#include "Graphics/GraphicsContext.h"
#include "Interface/Application.h"
#include "Interface/Cursor.h"
#include "Interface/Window.h"

#include <QApplication>
#include <QPalette>
#include <QTabBar>

#include <algorithm>
#include <numeric>

namespace platform {

PLATFORM_DEFINE_CLASS(SplitView, [](Class &) {})
PLATFORM_DEFINE_CLASS(TabViewItem, [](Class &) {})
PLATFORM_DEFINE_CLASS(TabView, [](Class &) {})

// --- split view

void SplitView::setVertical(bool vertical)
{
    m_vertical = vertical;
    // Views laid out side by side share one height, so after a switch their extents along the new
    // axis are equal and they divide the space evenly.
    adjustSubviews();
}

void SplitView::setDividerThickness(double thickness)
{
    m_dividerThickness = std::max(0.0, thickness);
    adjustSubviews();
}

int SplitView::numberOfDividers() const
{
    return std::max(0, int(subviews().size()) - 1);
}

std::vector<double> SplitView::extents() const
{
    std::vector<double> result;
    for (const ViewPtr &view : subviews())
        result.push_back(m_vertical ? view->frame().width() : view->frame().height());
    return result;
}

// The list must have an entry for each subview. Sizes 100 and 50 with a thickness of 1 start at 0
// and 101. The delegate is told once the frames are in place, and the cursor rectangles are
// invalidated because they follow the dividers.
void SplitView::layOut(const std::vector<double> &sizes)
{
    double position = 0;
    const Rect b = bounds();
    for (size_t i = 0; i < subviews().size(); ++i) {
        const double extent = std::max(0.0, sizes[i]);
        const Rect frame = m_vertical ? Rect(b.minX() + position, b.minY(), extent, b.height())
                                      : Rect(b.minX(), b.minY() + position, b.width(), extent);
        subviews()[i]->setFrame(frame);
        position += extent + m_dividerThickness;
    }
    setNeedsDisplay(true);
    if (m_delegate)
        m_delegate->splitViewDidResizeSubviews(*this);
    if (auto window = this->window())
        window->invalidateCursorRectsForView(this);
}

void SplitView::adjustSubviews()
{
    if (subviews().empty())
        return;
    std::vector<double> sizes = extents();
    const double available = std::max(0.0, (m_vertical ? bounds().width() : bounds().height()) -
                                               numberOfDividers() * m_dividerThickness);
    const double total = std::accumulate(sizes.begin(), sizes.end(), 0.0);
    // Three views in 302 points with dividers of 1 share 300, so sizes 50, 50 and 100 become 75,
    // 75 and 150. When the sizes add up to zero there are no proportions to keep, and each view
    // gets 100.
    for (double &size : sizes)
        size = total > 0 ? size * available / total : available / double(sizes.size());
    layOut(sizes);
}

void SplitView::resizeSubviewsWithOldSize(const Size &)
{
    adjustSubviews();
}

void SplitView::setPositionOfDividerAtIndex(double position, int index)
{
    if (index < 0 || index >= numberOfDividers())
        return;
    std::vector<double> sizes = extents();
    double start = 0;
    for (int i = 0; i < index; ++i)
        start += sizes[size_t(i)] + m_dividerThickness;
    // The two views beside the divider lie between start and end, and space moves between these
    // two alone. With three sizes of 100 and a thickness of 1, divider 1 has start 101 and end
    // 302, so it may stand from 101 to 301.
    const double end = start + sizes[size_t(index)] + m_dividerThickness + sizes[size_t(index) + 1];
    if (m_delegate) {
        // The upper limit is applied last, so it wins where the delegate's two limits contradict
        // each other.
        position = std::max(position, m_delegate->constrainMinCoordinate(*this, start, index));
        position = std::min(
            position, m_delegate->constrainMaxCoordinate(*this, end - m_dividerThickness, index));
    }
    // Clamping after the delegate's limits keeps both neighbours from getting a negative size. The
    // inner max keeps the bounds in order, which std::clamp requires.
    position = std::clamp(position, start, std::max(start, end - m_dividerThickness));
    sizes[size_t(index)] = position - start;
    sizes[size_t(index) + 1] = end - position - m_dividerThickness;
    layOut(sizes);
}

Rect SplitView::dividerRect(int index) const
{
    if (index < 0 || index >= numberOfDividers())
        return {};
    // The divider starts where the view before it ends, so the result is right once layOut has set
    // the frames.
    const Rect f = subviews()[size_t(index)]->frame();
    const Rect b = bounds();
    return m_vertical ? Rect(f.maxX(), b.minY(), m_dividerThickness, b.height())
                      : Rect(b.minX(), f.maxY(), b.width(), m_dividerThickness);
}

void SplitView::drawRect(const Rect &, GraphicsContext &context)
{
    const QColor c = QApplication::palette().color(QPalette::Mid);
    context.setFillColor(Color::deviceRGB(c.redF(), c.greenF(), c.blueF()));
    for (int i = 0; i < numberOfDividers(); ++i)
        context.fillRect(dividerRect(i));
}

namespace {

// Dividers thinner than this are easier to grab within it.
constexpr double grabThickness = 5;

Rect grabRect(const Rect &divider, bool vertical)
{
    // A negative inset widens: a thickness of 1 gives (1 - 5) / 2 = -2, two more points on both
    // sides and 5 in all.
    if (vertical && divider.width() < grabThickness)
        return divider.insetBy((divider.width() - grabThickness) / 2, 0);
    if (!vertical && divider.height() < grabThickness)
        return divider.insetBy(0, (divider.height() - grabThickness) / 2);
    return divider;
}

} // namespace

void SplitView::mouseDown(const Event &event)
{
    const Point p = event.locationInView(*this);
    int divider = -1;
    // The search stops at the first hit, so where two widened dividers overlap the lower index
    // wins.
    for (int i = 0; i < numberOfDividers() && divider < 0; ++i)
        if (grabRect(dividerRect(i), m_vertical).containsPoint(p))
            divider = i;
    auto *app = Application::instance();
    if (divider < 0 || !app) {
        View::mouseDown(event);
        return;
    }
    // Follow the mouse until it is released.
    const double grabOffset =
        (m_vertical ? p.x - dividerRect(divider).minX() : p.y - dividerRect(divider).minY());
    // The delegate's calls and the events handled during the loop could drop the last other
    // reference to this view.
    auto keep = shared_from_this();
    const unsigned long long mask =
        eventMaskFor(EventType::LeftMouseDragged) | eventMaskFor(EventType::LeftMouseUp);
    while (auto next = app->nextEventMatchingMask(mask, -1, EventTrackingRunLoopMode)) {
        const Point q = next->locationInView(*this);
        // The release moves the divider too, before the loop ends, so the final position counts.
        setPositionOfDividerAtIndex((m_vertical ? q.x : q.y) - grabOffset, divider);
        if (next->type() == EventType::LeftMouseUp)
            break;
    }
}

void SplitView::resetCursorRects()
{
    const auto cursor = m_vertical ? Cursor::resizeLeftRightCursor() : Cursor::resizeUpDownCursor();
    for (int i = 0; i < numberOfDividers(); ++i)
        addCursorRect(grabRect(dividerRect(i), m_vertical), cursor);
}

void SplitView::viewDidMoveToWindow()
{
    if (auto window = this->window())
        window->invalidateCursorRectsForView(this);
}

// --- tab view

void TabViewItem::setLabel(const QString &label)
{
    m_label = label;
    if (auto tabView = m_tabView.lock())
        tabView->updateBar();
}

void TabViewItem::setImage(const QIcon &image)
{
    m_image = image;
    if (auto tabView = m_tabView.lock())
        tabView->updateBar();
}

void TabViewItem::setToolTip(const QString &toolTip)
{
    m_toolTip = toolTip;
    if (auto tabView = m_tabView.lock())
        tabView->updateBar();
}

void TabView::init()
{
    View::init();
    m_bar = new QTabBar(widget());
    m_bar->setDrawBase(true);
    m_bar->setExpanding(false);
    QObject::connect(m_bar, &QTabBar::tabBarClicked, m_bar, [this](int index) {
        // Qt reports -1 for a click beside the tabs.
        if (index >= 0)
            selectTabViewItemAtIndex(index);
    });
    QObject::connect(m_bar, &QTabBar::currentChanged, m_bar, [this](int index) {
        // Keys move the tab bar's current tab too.
        if (index >= 0 && index != m_selected)
            selectTabViewItemAtIndex(index);
    });
    // setFrame skips the bar while m_bar is null, so setting the same frame again places the new
    // bar.
    setFrame(frame());
}

Rect TabView::contentRect() const
{
    const double barHeight = m_bar ? m_bar->sizeHint().height() : 0;
    const Rect b = bounds();
    return Rect(b.minX(), b.minY() + barHeight, b.width(), std::max(0.0, b.height() - barHeight));
}

void TabView::setFrame(const Rect &frame)
{
    View::setFrame(frame);
    if (m_bar)
        m_bar->setGeometry(0, 0, int(frame.width()), m_bar->sizeHint().height());
    if (auto item = selectedTabViewItem(); item && item->view())
        item->view()->setFrame(contentRect());
}

void TabView::addTabViewItem(const std::shared_ptr<TabViewItem> &item)
{
    if (!item)
        return;
    // The item refers back weakly, since the tab view already holds the item and two strong
    // references would keep both alive.
    item->m_tabView = std::static_pointer_cast<TabView>(shared_from_this());
    m_items.push_back(item);
    updateBar();
    // The first item is selected through the delegate, which may refuse; m_selected then stays -1
    // and the next item added tries index 0 again.
    if (m_selected < 0)
        selectTabViewItemAtIndex(0);
}

void TabView::removeTabViewItem(const std::shared_ptr<TabViewItem> &item)
{
    const int index = indexOfTabViewItem(item.get());
    if (index < 0)
        return;
    if (item->view())
        item->view()->removeFromSuperview();
    m_items.erase(m_items.begin() + index);
    item->m_tabView.reset();
    // The index follows the selected item: with 2 selected, removing item 0 gives 1. Removing the
    // selected item selects the one that moves into its place, or the new last one, and -1 remains
    // when no item is left.
    if (m_selected >= int(m_items.size()))
        m_selected = int(m_items.size()) - 1;
    else if (index < m_selected)
        --m_selected;
    updateBar();
    showSelected();
}

int TabView::indexOfTabViewItem(const TabViewItem *item) const
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].get() == item)
            return int(i);
    return -1;
}

void TabView::selectTabViewItemAtIndex(int index)
{
    if (index < 0 || index >= int(m_items.size()) || index == m_selected)
        return;
    if (m_delegate && !m_delegate->shouldSelectTabViewItem(*this, *m_items[size_t(index)])) {
        // The user may already have moved the bar's current tab; this puts it back on the page
        // still shown.
        updateBar();
        return;
    }
    m_selected = index;
    updateBar();
    showSelected();
    if (m_delegate)
        m_delegate->didSelectTabViewItem(*this, *m_items[size_t(index)]);
}

void TabView::selectTabViewItemWithIdentifier(const QString &identifier)
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i]->identifier() == identifier)
            selectTabViewItemAtIndex(int(i));
}

std::shared_ptr<TabViewItem> TabView::selectedTabViewItem() const
{
    return m_selected >= 0 && m_selected < int(m_items.size()) ? m_items[size_t(m_selected)]
                                                               : nullptr;
}

void TabView::showSelected()
{
    // A page's view that has since been placed under another superview is left alone.
    for (const auto &item : m_items)
        if (item->view() && item->view()->superview().get() == this &&
            item != selectedTabViewItem())
            item->view()->removeFromSuperview();
    if (auto item = selectedTabViewItem(); item && item->view()) {
        item->view()->setFrame(contentRect());
        if (item->view()->superview().get() != this)
            addSubview(item->view());
    }
}

void TabView::updateBar()
{
    if (!m_bar)
        return;
    // Adding or removing tabs and setting the current one can emit currentChanged, which would
    // come back here as a selection by the user.
    const QSignalBlocker block(m_bar);
    while (m_bar->count() > int(m_items.size()))
        m_bar->removeTab(m_bar->count() - 1);
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (int(i) >= m_bar->count())
            m_bar->addTab(m_items[i]->label());
        else
            m_bar->setTabText(int(i), m_items[i]->label());
        m_bar->setTabIcon(int(i), m_items[i]->image());
        m_bar->setTabToolTip(int(i), m_items[i]->toolTip());
    }
    m_bar->setCurrentIndex(m_selected);
}

} // namespace platform
