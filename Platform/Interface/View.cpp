/*
 * Implements a tree of views with frames and bounds in doubles over a parallel tree of Qt host
 * widgets. Placing, painting and hit testing share one chain of transforms, from a view through
 * its superviews to the window and on to host pixels, so a change to toSuperview reaches all
 * three. A host may be made later than its view; until then m_host is null and state waits in the
 * view for makeHost. addSubview and removeFromSuperview keep the subview list, superview link,
 * responder chain, host parent and window in step, with the will-hooks before the change and the
 * did-hooks after it.
 */
#include "Interface/View.h"

#include "Graphics/CairoContext.h"
#include "Interface/Application.h"
#include "Interface/Cursor.h"
#include "Interface/DraggingInfo.h"
#include "Interface/Hosts.h"
#include "Interface/Menu.h"
#include "Interface/Pasteboard.h"
#include "Interface/ScrollView.h"
#include "Interface/Window.h"

#include <QCoreApplication>
#include <QDrag>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QRegion>
#include <QTimer>

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace platform {

PLATFORM_DEFINE_CLASS(TrackingArea, [](Class &) {})
PLATFORM_DEFINE_CLASS(View, [](Class &) {})

TrackingArea::TrackingArea(const Rect &rect, unsigned options,
                           const std::shared_ptr<Responder> &owner, QVariantMap userInfo)
    : m_rect(rect), m_options(options), m_owner(owner), m_userInfo(std::move(userInfo))
{
}

// The backing image of a view: kept between paints and grown to the largest
// dirty area painted so far.
struct View::Backing
{
    // Holds device pixels and may be larger than the area now painted; paintHost uses the part
    // from its top left corner.
    QImage image;
};

View::View() = default;

View::View(const Rect &frame) : m_frame(frame), m_bounds(0, 0, frame.size.width, frame.size.height)
{
}

View::~View()
{
    if (!QCoreApplication::instance() || QCoreApplication::closingDown()) {
        // The process is ending after Qt: widgets can no longer be touched
        // safely; Qt takes what is left.
        if (m_host)
            m_host->detach();
        return;
    }
    // A QWidget deletes its children. A subview held elsewhere outlives this view, so its host is
    // taken out before this one is deleted.
    for (const ViewPtr &subview : m_subviews)
        if (subview->m_host)
            subview->m_host->setParent(nullptr);
    if (m_host) {
        m_host->detach();
        delete m_host.data();
    }
}

void View::init()
{
    // A deferred host is made later by whichever comes first: widget(), a non-empty tool tip,
    // being added to a view that has its host, or the making of the superview's host.
    Responder::init();
    if (defersHost())
        m_hostDeferred = true;
    else
        makeHost();
}

void View::makeHost()
{
    // Cleared first, so that a call to widget() during the steps below returns the new host and
    // does not start a second one.
    m_hostDeferred = false;
    m_host = new ViewHost(this);
    // A widget without a parent becomes a window of its own when shown, so the host stays hidden
    // until it has a place.
    m_host->hide();
    // An opaque view covers what lies behind it: Qt need not paint that first.
    m_host->setAttribute(Qt::WA_OpaquePaintEvent, isOpaque());
    // Only the size is set here; the position needs the superview and comes from
    // updateWidgetGeometry.
    m_host->resize(std::max(0, int(std::lround(m_frame.size.width))),
                   std::max(0, int(std::lround(m_frame.size.height))));
    // What the view was given while its host waited.
    if (!m_trackingAreas.empty() || !m_cursorRects.empty())
        m_host->setMouseTracking(true);
    if (!m_draggedTypes.isEmpty())
        m_host->setAcceptDrops(true);
    setUpHost(*m_host);
    // Subviews placed meanwhile go into it, in their order; the caller
    // places them once this host stands where it belongs.
    for (const ViewPtr &subview : m_subviews) {
        if (subview->m_hostDeferred)
            subview->makeHost();
        if (!subview->m_host)
            continue;
        subview->m_host->setParent(m_host);
        // Raising the hosts in list order leaves the last subview in front, which is the order
        // hitTest assumes.
        subview->m_host->raise();
        // setParent hides a widget, so visibility has to be set again from m_hidden.
        subview->m_host->setVisible(!subview->m_hidden);
    }
}

QWidget *View::widget() const
{
    // Makes the waiting host on demand, hence the const_cast below. The request climbs first,
    // because a superview's makeHost also makes and adopts the hosts of its waiting subviews.
    if (m_hostDeferred) {
        // A superview without its host makes it, and this view's with it.
        if (auto super = superview())
            super->widget();
        // Still waiting means that no superview made it, as for the topmost view of a tree.
        if (m_hostDeferred) {
            auto *self = const_cast<View *>(this);
            self->makeHost();
            // makeHost adopts subview hosts without placing them, so the view that began the
            // making places everything below it.
            self->updateWidgetGeometry();
        }
    }
    return m_host;
}

// --- geometry

namespace {

// The view's own coordinates to those of its superview (or of the window for
// a view without superview).
AffineTransform toSuperview(const Rect &frame, const Rect &bounds, bool flipped, bool superFlipped)
{
    // The scale is frame size over bounds size, or 1 where the bounds extent is zero, which avoids
    // the division. A frame 200 wide with bounds 100 wide gives sx = 2, so with bounds origin 0 a
    // local x of 10 lands 20 to the right of the frame's origin.
    const double sx = bounds.size.width != 0 ? frame.size.width / bounds.size.width : 1;
    const double sy = bounds.size.height != 0 ? frame.size.height / bounds.size.height : 1;
    if (flipped == superFlipped)
        return {sx,
                0,
                0,
                sy,
                frame.origin.x - bounds.origin.x * sx,
                frame.origin.y - bounds.origin.y * sy};
    // With opposite orientations y runs backwards from the far edge of the frame. For frame y 10,
    // height 50, bounds origin 0 and scale 1, local y 0 maps to 60 and local y 50 to 10.
    return {sx,
            0,
            0,
            -sy,
            frame.origin.x - bounds.origin.x * sx,
            frame.origin.y + frame.size.height + bounds.origin.y * sy};
}

// Returns the box around the four transformed corners. A flip exchanges the minimum and maximum
// edges, so moving the origin and keeping the size would give the wrong place: under y' = 60 - y,
// a rectangle from 0 to 20 becomes 40 to 60.
Rect transformRect(const AffineTransform &t, const Rect &r)
{
    const Point a = t.transformPoint(r.origin);
    const Point b = t.transformPoint({r.maxX(), r.origin.y});
    const Point c = t.transformPoint({r.origin.x, r.maxY()});
    const Point d = t.transformPoint({r.maxX(), r.maxY()});
    const double minX = std::min({a.x, b.x, c.x, d.x});
    const double maxX = std::max({a.x, b.x, c.x, d.x});
    const double minY = std::min({a.y, b.y, c.y, d.y});
    const double maxY = std::max({a.y, b.y, c.y, d.y});
    return {minX, minY, maxX - minX, maxY - minY};
}

} // namespace

void View::setFrame(const Rect &frame)
{
    const Size oldSize = m_frame.size;
    const bool sizeChanged = !(frame.size == oldSize);
    // The bounds follow a change of the frame size at the same scale.
    if (sizeChanged) {
        // Units per frame point before the change. A frame growing from 100 to 150 over bounds of
        // 50 has sx = 0.5 and gets bounds of 75. From a zero extent the scale starts at 1, so the
        // bounds take the new frame extent.
        const double sx = oldSize.width != 0 ? m_bounds.size.width / oldSize.width : 1;
        const double sy = oldSize.height != 0 ? m_bounds.size.height / oldSize.height : 1;
        m_bounds.size = {frame.size.width * sx, frame.size.height * sy};
    }
    m_frame = frame;
    // The new frame and bounds must already be stored: the subviews read both from this view and
    // are handed only the old frame size.
    if (sizeChanged && m_autoresizesSubviews)
        resizeSubviewsWithOldSize(oldSize);
    updateWidgetGeometry();
    // A move alone asks for no repaint of this view; its host is just placed elsewhere.
    if (sizeChanged)
        setNeedsDisplay(true);
    // A clip view hears of each setFrame on its document view, moves included, after the host has
    // been placed.
    if (auto *clip = dynamic_cast<ClipView *>(superview().get()))
        if (clip->documentView().get() == this)
            clip->documentFrameChanged();
}

void View::setFrameOrigin(const Point &origin)
{
    setFrame({origin, m_frame.size});
}

void View::setFrameSize(const Size &size)
{
    setFrame({m_frame.origin, size});
}

void View::setBounds(const Rect &bounds)
{
    // Compared before m_bounds is overwritten; equal sizes mean that at most the origin differs.
    const bool scrolled = bounds.size == m_bounds.size;
    m_bounds = bounds;
    updateWidgetGeometry();
    // A scroll (the origin alone changed) under an opaque subview that
    // covers the whole view shows nothing of this view: the subview's host
    // is moved, and Qt moves its pixels and asks it only for the strip that
    // comes into view.
    if (scrolled) {
        // Subview frames are in this view's bounds coordinates, so they compare directly with the
        // new bounds. A document at (0, 0) of 500 by 2000 covers bounds at (0, 100) of 500 by 300,
        // and the repaint is skipped.
        for (const ViewPtr &subview : m_subviews)
            if (!subview->m_hidden && subview->isOpaque() &&
                subview->m_frame.containsRect(m_bounds))
                return;
    }
    setNeedsDisplay(true);
}

void View::setBoundsOrigin(const Point &origin)
{
    setBounds({origin, m_bounds.size});
}

void View::setBoundsSize(const Size &size)
{
    setBounds({m_bounds.origin, size});
}

void View::scaleUnitSquareToSize(const Size &size)
{
    // Enlarges the unit by shrinking the bounds, relative to the present scale, so calls add up:
    // with a factor of 2, bounds of 100 become 50 and then 25. A zero factor is ignored because
    // the lines below divide by it.
    if (size.width == 0 || size.height == 0)
        return;
    setBounds({m_bounds.origin.x / size.width, m_bounds.origin.y / size.height,
               m_bounds.size.width / size.width, m_bounds.size.height / size.height});
}

bool View::isFlipped() const
{
    // By default y runs upwards. A subclass that answers true has y running down, and toSuperview
    // inverts y just where a view and its superview differ.
    return false;
}

bool View::isOpaque() const
{
    // A subclass that answers true must paint all of the dirty area in drawRect, since paintHost
    // then does not clear the backing image. makeHost reads the answer once for the host's paint
    // attribute, so it should stay the same afterwards.
    return false;
}

AffineTransform View::transformToWindow() const
{
    // Appends one step per view from the inside out, so a point passes through this view's own
    // step first. The topmost view counts as lying in unflipped window coordinates, which also
    // gives views outside a window a common space.
    AffineTransform t;
    const View *view = this;
    while (view) {
        auto super = view->superview();
        const bool superFlipped = super ? super->isFlipped() : false;
        t.append(toSuperview(view->m_frame, view->m_bounds, view->isFlipped(), superFlipped));
        view = super.get();
    }
    return t;
}

namespace {

// The height of the window's content area in pixels, and the widget that holds
// the content view (null when the view is in no window).
QWidget *contentWidgetOf(const View &view, double *height)
{
    // The topmost ancestor stands for the content view, whether or not there is a window. Its
    // widget() call may make waiting hosts, this view's included.
    const View *top = &view;
    for (auto super = view.superview(); super; super = super->superview())
        top = super.get();
    *height = top->frame().size.height;
    return top->widget();
}

} // namespace

AffineTransform View::transformToWidget() const
{
    AffineTransform t = transformToWindow();
    double height = 0;
    // Fetched before m_host is tested, because it may be what makes m_host.
    QWidget *content = contentWidgetOf(*this, &height);
    // Window coordinates (y up) to the content widget's pixels (y down).
    t.append({1, 0, 0, -1, 0, height});
    // Moves from the content widget's pixels to those of this host, using where the host really
    // stands after rounding. With a content height of 300, window y 100 is content pixel 200, and
    // a host whose top is at 150 sees it at 50.
    if (content && m_host && m_host != content) {
        const QPoint offset = m_host->mapTo(content, QPoint(0, 0));
        t.append(AffineTransform::translation(-offset.x(), -offset.y()));
    }
    return t;
}

Point View::convertPointFromView(const Point &point, const View *view) const
{
    // Conversions go by way of window coordinates, and a null view means those coordinates
    // themselves.
    const Point inWindow = view ? view->transformToWindow().transformPoint(point) : point;
    return transformToWindow().inverted().transformPoint(inWindow);
}

Point View::convertPointToView(const Point &point, const View *view) const
{
    const Point inWindow = transformToWindow().transformPoint(point);
    return view ? view->transformToWindow().inverted().transformPoint(inWindow) : inWindow;
}

Size View::convertSizeFromView(const Size &size, const View *view) const
{
    const Size inWindow = view ? view->transformToWindow().transformSize(size) : size;
    const Size result = transformToWindow().inverted().transformSize(inWindow);
    // A flip negates heights on the way: {10, 20} can arrive as {10, -20}. A size has no
    // direction, so the signs are dropped.
    return {std::abs(result.width), std::abs(result.height)};
}

Size View::convertSizeToView(const Size &size, const View *view) const
{
    const Size inWindow = transformToWindow().transformSize(size);
    const Size result =
        view ? view->transformToWindow().inverted().transformSize(inWindow) : inWindow;
    return {std::abs(result.width), std::abs(result.height)};
}

Rect View::convertRectFromView(const Rect &rect, const View *view) const
{
    AffineTransform t = view ? view->transformToWindow() : AffineTransform();
    // Joined into one transform first, so that transformRect takes the bounding box once and not
    // at every stage.
    t.append(transformToWindow().inverted());
    return transformRect(t, rect);
}

Rect View::convertRectToView(const Rect &rect, const View *view) const
{
    AffineTransform t = transformToWindow();
    if (view)
        t.append(view->transformToWindow().inverted());
    return transformRect(t, rect);
}

// --- hierarchy

void View::addSubview(const ViewPtr &view)
{
    addSubview(view, WindowOrderingMode::Above, nullptr);
}

void View::addSubview(const ViewPtr &view, WindowOrderingMode place, const View *relativeTo)
{
    if (!view || view.get() == this)
        return;
    // Keeps the view alive while a former superview drops its reference.
    ViewPtr keep = view;
    if (view->superview())
        view->removeFromSuperview();
    view->viewWillMoveToSuperview(this);
    auto window = m_window.lock();
    // A removal has already cleared the view's window. A move within one window is therefore told
    // twice: first to null, then to the same window again.
    if (view->m_window.lock() != window)
        view->viewWillMoveToWindow(window.get());

    // The list runs from back to front. In [A, B, C], Below B gives [A, new, B, C] and Above B
    // gives [A, B, new, C]. A relative view that is not in the list puts the new one in front,
    // whatever the place says.
    auto position = m_subviews.end();
    if (relativeTo) {
        auto it = std::find_if(m_subviews.begin(), m_subviews.end(),
                               [&](const ViewPtr &v) { return v.get() == relativeTo; });
        if (it != m_subviews.end())
            position = place == WindowOrderingMode::Above ? it + 1 : it;
    } else if (place == WindowOrderingMode::Below) {
        position = m_subviews.begin();
    }
    position = m_subviews.insert(position, view);
    // shared_from_this needs a shared_ptr that already owns this view, so subviews cannot be added
    // from a constructor.
    view->m_superview = std::static_pointer_cast<View>(shared_from_this());
    view->setHierarchyNextResponder(std::static_pointer_cast<Responder>(shared_from_this()));

    // While this view's own host waits, the subview's may wait too; makeHost later goes through
    // the list.
    if (m_host && view->m_hostDeferred)
        view->makeHost();
    if (view->m_host && m_host) {
        view->m_host->setParent(m_host);
        // Qt stacks later children in front: restack to the subview order.
        const size_t index = size_t(position - m_subviews.begin());
        if (index + 1 < m_subviews.size() && m_subviews[index + 1]->m_host)
            view->m_host->stackUnder(m_subviews[index + 1]->m_host);
        else
            view->m_host->raise();
        // The host gets its geometry before it is shown, so that it does not appear for a moment
        // at an old place.
        view->updateWidgetGeometry();
        view->m_host->setVisible(!view->m_hidden);
    }
    // Tells the subviews below about the window but not the view itself, whose own hooks are
    // called here. By viewDidMoveToWindow the whole subtree already knows its window.
    view->propagateWindow(window);
    view->viewDidMoveToSuperview();
    if (window) {
        view->viewDidMoveToWindow();
        window->invalidateCursorRectsForView(view.get());
    }
    didAddSubview(view.get());
}

void View::didAddSubview(View *) {}

void View::willRemoveSubview(View *) {}

void View::removeFromSuperview()
{
    auto super = superview();
    if (!super)
        return;
    // The superview's list may hold the last reference; without this one the erase below could
    // destroy the view in the middle of the method.
    ViewPtr keep = std::static_pointer_cast<View>(shared_from_this());
    super->willRemoveSubview(this);
    viewWillMoveToSuperview(nullptr);
    // Kept in a local because propagateWindow(nullptr) clears m_window, while the end of the
    // method must still know whether there was a window.
    auto window = m_window.lock();
    if (window) {
        viewWillMoveToWindow(nullptr);
        // A first responder inside the removed views gives up the role.
        if (auto first = std::dynamic_pointer_cast<View>(window->firstResponder()))
            if (first.get() == this || first->isDescendantOf(*this))
                window->makeFirstResponder(nullptr);
    }
    auto &siblings = super->m_subviews;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), keep), siblings.end());
    m_superview.reset();
    setHierarchyNextResponder(nullptr);
    // Left in place, the host would be deleted together with the superview's host, though the view
    // may live on.
    if (m_host) {
        m_host->hide();
        m_host->setParent(nullptr);
    }
    // m_frame is in the superview's coordinates, so it names just the area that the view uncovers.
    super->setNeedsDisplayInRect(m_frame);
    propagateWindow(nullptr);
    viewDidMoveToSuperview();
    if (window)
        viewDidMoveToWindow();
}

void View::replaceSubview(const ViewPtr &oldView, const ViewPtr &newView)
{
    auto it = std::find(m_subviews.begin(), m_subviews.end(), oldView);
    if (it == m_subviews.end() || !newView)
        return;
    // Remembers the next view in front, since the removal invalidates the iterator. In [A, old, C]
    // the new view goes below C and so takes the old place; if the old view was last, the new one
    // goes to the front.
    const View *after = (it + 1) != m_subviews.end() ? (it + 1)->get() : nullptr;
    oldView->removeFromSuperview();
    if (after)
        addSubview(newView, WindowOrderingMode::Below, after);
    else
        addSubview(newView);
}

std::shared_ptr<Window> View::window() const
{
    return m_window.lock();
}

void View::setWindowInternal(const std::shared_ptr<Window> &window)
{
    // Taken before propagateWindow overwrites m_window, so that the did-hook runs exactly when the
    // will-hook did.
    const bool changed = m_window.lock() != window;
    if (changed)
        viewWillMoveToWindow(window.get());
    propagateWindow(window);
    if (changed)
        viewDidMoveToWindow();
}

void View::propagateWindow(const std::shared_ptr<Window> &window)
{
    // The caller sends this view's own hooks. For the subviews the will-hooks run from the top
    // down and the did-hooks from the leaves up. The hooks run inside the loop over m_subviews, so
    // they must not add or remove subviews of the view being walked.
    m_window = window;
    for (const ViewPtr &subview : m_subviews) {
        const bool changed = subview->m_window.lock() != window;
        if (changed)
            subview->viewWillMoveToWindow(window.get());
        subview->propagateWindow(window);
        if (changed)
            subview->viewDidMoveToWindow();
    }
}

bool View::isDescendantOf(const View &view) const
{
    // A view counts as its own descendant, which setHidden relies on when the first responder is
    // the hidden view itself.
    for (const View *v = this; v; v = v->superview().get())
        if (v == &view)
            return true;
    return false;
}

ViewPtr View::viewWithTag(long tag)
{
    // Searches depth first, this view before its subviews and those from back to front; with
    // duplicate tags the first one met is returned.
    if (m_tag == tag)
        return std::static_pointer_cast<View>(shared_from_this());
    for (const ViewPtr &subview : m_subviews)
        if (auto found = subview->viewWithTag(tag))
            return found;
    return nullptr;
}

void View::viewWillMoveToSuperview(View *) {}
void View::viewDidMoveToSuperview() {}
void View::viewWillMoveToWindow(Window *) {}
void View::viewDidMoveToWindow() {}

// --- autoresizing

void View::resizeSubviewsWithOldSize(const Size &oldSize)
{
    // oldSize is the former frame size, not the bounds size. The resize travels down the tree
    // because each subview that changes size does the same in its setFrame.
    for (const ViewPtr &subview : m_subviews)
        subview->resizeWithOldSuperviewSize(oldSize);
}

void View::resizeWithOldSuperviewSize(const Size &oldSize)
{
    auto super = superview();
    if (!super || m_autoresizingMask == ViewNotSizable)
        return;
    // The superview's frame changed; its bounds scale is unchanged, so the
    // change in its own units is the bounds' size change.
    const Size newSize = super->bounds().size;
    // Bounds units per frame point, to bring the old frame size into the units of the subview's
    // frame. If the superview grows from 100 to 200 with bounds half as large, sx is 0.5, the old
    // width is 50 units, the new one 100, and dw is 50.
    const double sx =
        super->frame().size.width != 0 ? super->bounds().size.width / super->frame().size.width : 1;
    const double sy = super->frame().size.height != 0
                          ? super->bounds().size.height / super->frame().size.height
                          : 1;
    const double dw = newSize.width - oldSize.width * sx;
    const double dh = newSize.height - oldSize.height * sy;

    // Distributes a change over the flexible parts of one axis, in proportion
    // to their present extents.
    auto distribute = [](double delta, bool minFlexible, bool sizeFlexible, bool maxFlexible,
                         double minExtent, double size, double maxExtent, double *origin,
                         double *extent) {
        // With a minimum margin of 20, size 60, maximum margin 20, width and maximum margin
        // flexible and a delta of 40, the total is 80. The width gets 40 * 60 / 80 = 30, and the
        // other 10 fall to the maximum margin, which is never stored: it is what remains.
        double total = 0;
        if (minFlexible)
            total += minExtent;
        if (sizeFlexible)
            total += size;
        if (maxFlexible)
            total += maxExtent;
        const int count = int(minFlexible) + int(sizeFlexible) + int(maxFlexible);
        // With nothing flexible on this axis, the origin and size stay, and the maximum margin
        // takes the whole change.
        if (count == 0)
            return;
        auto share = [&](bool flexible, double extent) {
            if (!flexible)
                return 0.0;
            // Without a positive total there is no proportion to follow, so the flexible parts
            // share equally.
            return total > 0 ? delta * extent / total : delta / count;
        };
        *origin += share(minFlexible, minExtent);
        *extent += share(sizeFlexible, size);
    };

    Rect f = m_frame;
    // Less the frame's maximum edge, these give the old maximum margins, which are negative for a
    // view reaching past its superview.
    const double oldSuperW = oldSize.width * sx;
    const double oldSuperH = oldSize.height * sy;
    distribute(dw, m_autoresizingMask & ViewMinXMargin, m_autoresizingMask & ViewWidthSizable,
               m_autoresizingMask & ViewMaxXMargin, f.origin.x, f.size.width, oldSuperW - f.maxX(),
               &f.origin.x, &f.size.width);
    // In a flipped superview the min-y margin is the top one; the mask names
    // margins in y-up terms, so swap them there.
    bool minY = m_autoresizingMask & ViewMinYMargin;
    bool maxY = m_autoresizingMask & ViewMaxYMargin;
    if (super->isFlipped())
        std::swap(minY, maxY);
    distribute(dh, minY, m_autoresizingMask & ViewHeightSizable, maxY, f.origin.y, f.size.height,
               oldSuperH - f.maxY(), &f.origin.y, &f.size.height);
    // What the clamp cuts off is not remembered. A view of width 30 with only its width flexible
    // goes to 0 when the superview shrinks by 50, and to 50, not 30, when it grows back.
    f.size.width = std::max(0.0, f.size.width);
    f.size.height = std::max(0.0, f.size.height);
    setFrame(f);
}

// --- visibility

void View::setHidden(bool hidden)
{
    if (m_hidden == hidden)
        return;
    m_hidden = hidden;
    // Without a superview the host may have no parent, and showing it would open a window, so only
    // the flag changes; addSubview applies it later.
    if (m_host && superview())
        m_host->setVisible(!hidden);
    // A hidden view must not go on receiving keys, so a first responder in this subtree gives up
    // the role.
    if (hidden) {
        if (auto window = m_window.lock())
            if (auto first = std::dynamic_pointer_cast<View>(window->firstResponder()))
                if (first->isDescendantOf(*this))
                    window->makeFirstResponder(nullptr);
    }
}

bool View::isHiddenOrHasHiddenAncestor() const
{
    for (const View *v = this; v; v = v->superview().get())
        if (v->m_hidden)
            return true;
    return false;
}

// --- widget placement

void View::updateWidgetGeometry()
{
    // Subviews are skipped as well; makeHost's callers run this again once there is a host.
    if (!m_host)
        return;
    auto super = superview();
    // A view without superview keeps its host where it is and only places its subviews.
    if (super) {
        // The frame in the superview's widget pixels, edges rounded so that
        // neighbouring views tile without gaps.
        const Rect r = transformRect(super->transformToWidget(), m_frame);
        // Two views spanning 0 to 33.4 and 33.4 to 66.8 get the edges 0, 33 and 67 and meet
        // exactly. Rounding widths instead would end the second at 66.
        const int left = int(std::lround(r.minX()));
        const int top = int(std::lround(r.minY()));
        const int right = int(std::lround(r.maxX()));
        const int bottom = int(std::lround(r.maxY()));
        const QRect geometry(left, top, std::max(0, right - left), std::max(0, bottom - top));
        if (m_host->geometry() != geometry)
            m_host->setGeometry(geometry);
    }
    // Must come after this host is placed: the subviews' rectangles use transformToWidget, which
    // asks Qt where this host stands.
    for (const ViewPtr &subview : m_subviews)
        subview->updateWidgetGeometry();
}

// --- display

void View::setNeedsDisplay(bool needs)
{
    // Clears only the flag; an update already queued in Qt still paints.
    if (!needs) {
        m_needsDisplay = false;
        return;
    }
    m_needsDisplay = true;
    if (m_host)
        m_host->update();
}

void View::setNeedsDisplayInRect(const Rect &rect)
{
    if (rect.isEmpty())
        return;
    m_needsDisplay = true;
    if (!m_host)
        return;
    const Rect r = transformRect(transformToWidget(), rect);
    // Rounded outwards so that partly covered pixels are repainted too: 10.2 to 20.1 becomes 10 to
    // 21.
    const int left = int(std::floor(r.minX()));
    const int top = int(std::floor(r.minY()));
    const int right = int(std::ceil(r.maxX()));
    const int bottom = int(std::ceil(r.maxY()));
    m_host->update(QRect(left, top, right - left, bottom - top));
}

void View::displayIfNeeded()
{
    // repaint() paints at once, unlike update(), which waits for the event loop. The flag is
    // cleared in paintHost.
    if (m_needsDisplay && m_host)
        m_host->repaint();
}

void View::display()
{
    if (m_host)
        m_host->repaint();
}

void View::drawRect(const Rect &, GraphicsContext &) {}

void View::paintHost(const QRegion &region)
{
    // Draws with cairo into the backing image and then copies that to the host. The image's corner
    // corresponds to the corner of the dirty rectangle, not of the view, so all coordinates below
    // are shifted by dirty's origin.
    const QRect dirty = region.boundingRect();
    if (dirty.isEmpty() || !m_host)
        return;
    const double dpr = m_host->devicePixelRatioF();
    const int width = int(std::ceil(dirty.width() * dpr));
    const int height = int(std::ceil(dirty.height() * dpr));
    if (!m_backing)
        m_backing = std::make_unique<Backing>();
    QImage &image = m_backing->image;
    // Each dimension grows by itself and never shrinks: painting 20 by 300 and then 400 by 20
    // leaves an image of 400 by 300. A new QImage is uninitialised, so its pixels have to be
    // cleared or painted before use.
    if (image.width() < width || image.height() < height)
        image = QImage(std::max(width, image.width()), std::max(height, image.height()),
                       QImage::Format_ARGB32_Premultiplied);
    // The image could not be allocated. Nothing is painted and m_needsDisplay stays as it was.
    if (image.isNull())
        return;

    // Freed on every way out, an exception thrown by drawRect included.
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surfaceOwner(
        cairo_image_surface_create_for_data(image.bits(), CAIRO_FORMAT_ARGB32, width, height,
                                            int(image.bytesPerLine())),
        &cairo_surface_destroy);
    std::unique_ptr<cairo_t, decltype(&cairo_destroy)> crOwner(cairo_create(surfaceOwner.get()),
                                                               &cairo_destroy);
    cairo_surface_t *surface = surfaceOwner.get();
    cairo_t *cr = crOwner.get();
    // Only the rectangles of the region are cleared, drawn and copied: a
    // dirty region of a few small pieces far apart (a moved frame and a
    // ruler) costs their area, not that of the rectangle around them.
    for (const QRect &r : region)
        cairo_rectangle(cr, (r.x() - dirty.x()) * dpr, (r.y() - dirty.y()) * dpr, r.width() * dpr,
                        r.height() * dpr);
    // The rectangles are in backing pixels, so the clip is taken while the matrix is still the
    // identity.
    cairo_clip(cr);
    // The backing still holds the pixels of an earlier paint, perhaps of another part of the view;
    // a view that may leave gaps has to start from transparent ones.
    if (!isOpaque()) {
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    }
    // View coordinates -> widget pixels -> the dirty area of the backing image.
    AffineTransform t = transformToWidget();
    // Shift first, then scale. With dirty.x() at 40 and dpr 2, widget pixel 50 lands at (50 - 40)
    // * 2 = 20 in the image.
    t.append(AffineTransform::translation(-dirty.x(), -dirty.y()));
    t.append(AffineTransform::scaling(dpr, dpr));
    cairo_matrix_t matrix;
    cairo_matrix_init(&matrix, t.m11, t.m12, t.m21, t.m22, t.tX, t.tY);
    cairo_set_matrix(cr, &matrix);

    // The same way back, so that drawRect gets the dirty area in view coordinates: the surrounding
    // rectangle as its argument, the separate pieces in m_rectsBeingDrawn.
    const AffineTransform toView = transformToWidget().inverted();
    const Rect dirtyInView =
        transformRect(toView, Rect(dirty.x(), dirty.y(), dirty.width(), dirty.height()));
    {
        CairoContext context(cr, true);
        GraphicsContextScope scope(context);
        m_rectsBeingDrawn.clear();
        for (const QRect &r : region)
            m_rectsBeingDrawn.push_back(
                transformRect(toView, Rect(r.x(), r.y(), r.width(), r.height())));
        // Cleared before drawRect, so that a setNeedsDisplay from inside it is not lost.
        m_needsDisplay = false;
        // The pieces are valid only during drawRect; the destructor empties the list even when
        // drawRect throws.
        struct ClearRects
        {
            std::vector<Rect> &rects;
            ~ClearRects() { rects.clear(); }
        } clearRects{m_rectsBeingDrawn};
        drawRect(dirtyInView, context);
    }
    // Ends the drawing and flushes it into the image's memory before Qt reads the same bytes.
    crOwner.reset();
    cairo_surface_flush(surface);

    QPainter painter(m_host);
    // Between the pieces of the region the image holds stale pixels, which must not reach the
    // host.
    painter.setClipRegion(region);
    painter.setCompositionMode(isOpaque() ? QPainter::CompositionMode_Source
                                          : QPainter::CompositionMode_SourceOver);
    painter.drawImage(QRectF(dirty), image, QRectF(0, 0, width, height));
}

// --- events

ViewPtr View::hitTest(const Point &pointInSuperview)
{
    if (m_hidden)
        return nullptr;
    // The frame is tested before the subviews, so a part of a subview that sticks out of this view
    // cannot be hit.
    if (!m_frame.containsPoint(pointInSuperview))
        return nullptr;
    auto super = superview();
    const AffineTransform toSuper =
        toSuperview(m_frame, m_bounds, isFlipped(), super ? super->isFlipped() : false);
    const Point local = toSuper.inverted().transformPoint(pointInSuperview);
    // Goes backwards because the last subview is in front; the first hit wins, and with none the
    // view itself is the answer.
    for (auto it = m_subviews.rbegin(); it != m_subviews.rend(); ++it)
        if (ViewPtr hit = (*it)->hitTest(local))
            return hit;
    return std::static_pointer_cast<View>(shared_from_this());
}

bool View::mouseInRect(const Point &point, const Rect &rect) const
{
    if (rect.isEmpty())
        return false;
    // Each axis is half open, so a point on a shared edge belongs to just one of two neighbours.
    // With y from 0 to 10 and from 10 to 20, y = 10 falls in the second rectangle in a flipped
    // view and in the first otherwise.
    if (point.x < rect.minX() || point.x >= rect.maxX())
        return false;
    // The edge nearer the view's origin belongs to the rectangle.
    if (isFlipped())
        return point.y >= rect.minY() && point.y < rect.maxY();
    return point.y > rect.minY() && point.y <= rect.maxY();
}

bool View::acceptsFirstMouse(const Event *)
{
    return false;
}

std::shared_ptr<Menu> View::menuForEvent(const Event &)
{
    return m_menu;
}

void View::rightMouseDown(const Event &event)
{
    // Without a menu the event goes on along the responder chain, so a superview may still offer
    // its own.
    if (auto menu = menuForEvent(event)) {
        popUpContextMenu(menu, event, this);
        return;
    }
    Responder::rightMouseDown(event);
}

void View::popUpContextMenu(const std::shared_ptr<Menu> &menu, const Event &event, View *view)
{
    if (!menu || !menu->qMenu())
        return;
    menu->update(true);
    // The pointer's position serves when there is no view or it has no widget; otherwise the place
    // comes from the event, through window, view and widget coordinates.
    QPoint global = QCursor::pos();
    if (view && view->widget()) {
        const Point local = view->transformToWidget().transformPoint(
            view->convertPointFromView(event.locationInWindow(), nullptr));
        global = view->widget()->mapToGlobal(
            QPoint(int(std::lround(local.x)), int(std::lround(local.y))));
    }
    // The pop-up outlives this call: whoever made the menu may let it go at
    // once, so the pop-up holds it until it has closed and its chosen
    // action has gone out.
    auto held = std::make_shared<std::shared_ptr<Menu>>(menu);
    // aboutToHide arrives before the chosen action is triggered, so the release waits for the next
    // turn of the event loop. The reference sits in a shared box, so the timer's reset empties it
    // for every copy of the lambda.
    QMenu *shown = menu->qMenu();
    QObject::connect(
        shown, &QMenu::aboutToHide, shown,
        [held] { QTimer::singleShot(0, QCoreApplication::instance(), [held] { held->reset(); }); },
        Qt::SingleShotConnection);
    shown->popup(global);
}

// --- scrolling

Rect View::visibleRect() const
{
    if (isHiddenOrHasHiddenAncestor())
        return {};
    // Works in window coordinates, where the bounds of all ancestors can be intersected directly,
    // and converts back at the end. Siblings lying in front are not taken into account.
    Rect visible = convertRectToView(m_bounds, nullptr);
    for (auto super = superview(); super; super = super->superview()) {
        visible = visible.intersected(super->convertRectToView(super->bounds(), nullptr));
        if (visible.isEmpty())
            return {};
    }
    return convertRectFromView(visible, nullptr).intersected(m_bounds);
}

ScrollView *View::enclosingScrollView() const
{
    for (auto super = superview(); super; super = super->superview())
        if (auto *scrollView = dynamic_cast<ScrollView *>(super.get()))
            return scrollView;
    return nullptr;
}

bool View::scrollRectToVisible(const Rect &rect)
{
    auto super = superview();
    if (!super)
        return false;
    auto *clip = dynamic_cast<ClipView *>(super.get());
    // Only a clip view can scroll, so the rectangle is handed up, converted at each level, until
    // the superview is one.
    if (!clip)
        return super->scrollRectToVisible(convertRectToView(rect, super.get()));
    const Rect target = convertRectToView(rect, clip);
    const Rect visible = clip->bounds();
    Point origin = visible.origin;
    auto axis = [](double vMin, double vExtent, double tMin, double tExtent) {
        // Finds the smallest move along one axis. With 100 to 200 visible, a target of 80 to 90
        // gives 80, one of 190 to 230 gives 130, and one of 150 to 170 leaves 100. A target longer
        // than the visible extent is aligned at its start.
        if (tMin < vMin || tExtent > vExtent)
            return tMin;
        if (tMin + tExtent > vMin + vExtent)
            return tMin + tExtent - vExtent;
        return vMin;
    };
    origin.x = axis(visible.minX(), visible.width(), target.minX(), target.width());
    origin.y = axis(visible.minY(), visible.height(), target.minY(), target.height());
    bool scrolled = false;
    if (!(origin == visible.origin)) {
        // The constraint may hold the clip view where it was, so the result compares real
        // positions and not the wish.
        const Point before = clip->bounds().origin;
        clip->scrollToPoint(clip->constrainBoundsRect({origin, visible.size}).origin);
        scrolled = !(before == clip->bounds().origin);
    }
    // Outer clip views are asked in any case, since this clip view may itself be scrolled out of
    // sight. They get the part of the target now inside the clip, or the whole target if none of
    // it is.
    const bool outer = clip->scrollRectToVisible(
        clip->bounds().intersected(target).isEmpty() ? target : clip->bounds().intersected(target));
    return scrolled || outer;
}

void View::scrollPoint(const Point &point)
{
    auto super = superview();
    auto *clip = dynamic_cast<ClipView *>(super.get());
    // Unlike scrollRectToVisible, this looks at the direct superview only and does nothing when
    // that is not a clip view.
    if (!clip)
        return;
    const Point p = convertPointToView(point, clip);
    clip->scrollToPoint(clip->constrainBoundsRect({p, clip->bounds().size}).origin);
}

bool View::autoscroll(const Event &event)
{
    ClipView *clip = nullptr;
    for (auto super = superview(); super && !clip; super = super->superview())
        clip = dynamic_cast<ClipView *>(super.get());
    if (!clip)
        return false;
    return clip->autoscroll(event);
}

// --- tracking areas and cursors

void View::addTrackingArea(const std::shared_ptr<TrackingArea> &area)
{
    if (!area)
        return;
    area->m_view = std::static_pointer_cast<View>(shared_from_this());
    m_trackingAreas.push_back(area);
    // Without mouse tracking Qt reports moves only while a button is down.
    if (m_host)
        m_host->setMouseTracking(true);
    if (auto window = m_window.lock())
        window->invalidateCursorRectsForView(this);
}

void View::removeTrackingArea(const std::shared_ptr<TrackingArea> &area)
{
    // Removes every entry of the area if it was added more than once; the host's mouse tracking
    // stays on.
    m_trackingAreas.erase(std::remove(m_trackingAreas.begin(), m_trackingAreas.end(), area),
                          m_trackingAreas.end());
}

void View::updateTrackingAreas() {}

void View::addCursorRect(const Rect &rect, const std::shared_ptr<Cursor> &cursor)
{
    if (rect.isEmpty() || !cursor)
        return;
    m_cursorRects.push_back({rect, cursor});
    if (m_host)
        m_host->setMouseTracking(true);
}

void View::removeCursorRect(const Rect &rect, const std::shared_ptr<Cursor> &cursor)
{
    // Both the rectangle and the cursor object must match those given to addCursorRect; a
    // different object with the same look does not count.
    m_cursorRects.erase(
        std::remove_if(m_cursorRects.begin(), m_cursorRects.end(),
                       [&](const CursorRect &c) { return c.rect == rect && c.cursor == cursor; }),
        m_cursorRects.end());
}

void View::discardCursorRects()
{
    m_cursorRects.clear();
}

void View::resetCursorRects() {}

void View::cursorUpdate(const Event &event)
{
    // A tracking area that asks for cursor updates and is not handled by a
    // subclass shows the arrow, as the desktop does outside any area.
    (void)event;
    Cursor::arrowCursor()->set();
}

// --- tool tips

QString View::toolTip() const
{
    return m_host ? m_host->toolTip() : QString();
}

void View::setToolTip(const QString &text)
{
    // The text is stored only in the host, so a waiting host is made for it. An empty text needs
    // none, because toolTip() answers empty without a host. A superview that makes its host later
    // adopts this one.
    if (m_hostDeferred && !text.isEmpty())
        makeHost();
    if (m_host)
        m_host->setToolTip(text);
}

// --- drag and drop

void View::registerForDraggedTypes(const QStringList &types)
{
    for (const QString &type : types)
        if (!m_draggedTypes.contains(type))
            m_draggedTypes.append(type);
    // Qt offers drags only to widgets that accept drops. Without a host the types are just
    // recorded, and makeHost applies them.
    if (m_host)
        m_host->setAcceptDrops(!m_draggedTypes.isEmpty());
}

void View::unregisterDraggedTypes()
{
    m_draggedTypes.clear();
    if (m_host)
        m_host->setAcceptDrops(false);
}

unsigned View::draggingEntered(const DraggingInfo &)
{
    return DragOperationNone;
}

unsigned View::draggingUpdated(const DraggingInfo &info)
{
    // Repeats the answer of draggingEntered, so a subclass that overrides only that one keeps its
    // answer as the pointer moves. Its override then runs on every update and should bear
    // repetition.
    return draggingEntered(info);
}

void View::draggingExited(const DraggingInfo *) {}

bool View::prepareForDragOperation(const DraggingInfo &)
{
    return true;
}

bool View::performDragOperation(const DraggingInfo &)
{
    // Refuses the data by default: a view that takes drops must override this as well as
    // draggingEntered.
    return false;
}

void View::concludeDragOperation(const DraggingInfo *) {}

namespace {

Qt::DropActions toDropActions(unsigned operations)
{
    Qt::DropActions actions;
    if (operations & DragOperationCopy)
        actions |= Qt::CopyAction;
    // Qt has no generic or private action, so both travel as a move and come back from
    // fromDropAction as DragOperationMove.
    if (operations & (DragOperationMove | DragOperationGeneric | DragOperationPrivate))
        actions |= Qt::MoveAction;
    if (operations & DragOperationLink)
        actions |= Qt::LinkAction;
    return actions;
}

unsigned fromDropAction(Qt::DropAction action)
{
    switch (action) {
    case Qt::CopyAction:
        return DragOperationCopy;
    case Qt::MoveAction:
        return DragOperationMove;
    case Qt::LinkAction:
        return DragOperationLink;
    default:
        return DragOperationNone;
    }
}

} // namespace

unsigned View::dragPasteboard(const QStringList &types, const QList<QByteArray> &data,
                              const QImage &image, const Event &event, unsigned allowedOperations)
{
    // types and data are parallel lists, entry i of one describing entry i of the other, so
    // unequal lengths are refused before the pasteboard is touched.
    if (!m_host || types.size() != data.size())
        return DragOperationNone;
    auto *mime = new QMimeData;
    // The data goes to two places: the mime object for Qt's drop targets, and the drag pasteboard
    // for code that reads it by name.
    auto pasteboard = Pasteboard::pasteboardWithName(DragPasteboardName);
    pasteboard->clearContents();
    for (int i = 0; i < types.size(); ++i) {
        mime->setData(Pasteboard::mimeTypeForType(types[i]), data[i]);
        pasteboard->setData(data[i], types[i]);
    }
    // The drag takes over the mime data, and Qt disposes of the drag when it is finished, so
    // neither is deleted here.
    auto *drag = new QDrag(m_host);
    drag->setMimeData(mime);
    if (!image.isNull())
        drag->setPixmap(QPixmap::fromImage(image));
    const Point local = transformToWidget().transformPoint(event.locationInView(*this));
    drag->setHotSpot(QPoint(0, 0));
    (void)local;
    // Returns only after the drop or the cancelling, with events handled meanwhile. A cancelled
    // drag ends as DragOperationNone.
    const Qt::DropAction done = drag->exec(toDropActions(allowedOperations));
    return fromDropAction(done);
}

void View::setNextResponder(const std::shared_ptr<Responder> &responder)
{
    Responder::setNextResponder(responder);
}

void View::setViewController(const std::shared_ptr<Responder> &controller)
{
    auto old = m_viewController.lock();
    if (old == controller)
        return;
    // What follows the view in the hierarchy, past a previous controller.
    std::shared_ptr<Responder> successor = nextResponder();
    // Takes the old controller out of the chain and keeps what followed it: view, old, superview
    // becomes view, new, superview. An old controller that no longer follows the view directly is
    // left alone.
    if (old && successor == old) {
        successor = old->nextResponder();
        old->setNextResponder(nullptr);
    }
    m_viewController = controller;
    if (controller) {
        controller->setNextResponder(successor);
        setNextResponder(controller);
    } else {
        setNextResponder(successor);
    }
}

void View::setHierarchyNextResponder(const std::shared_ptr<Responder> &successor)
{
    // The controller stays directly behind the view, and only what follows it changes when the
    // view gets or loses a superview.
    if (auto controller = m_viewController.lock()) {
        controller->setNextResponder(successor);
        setNextResponder(controller);
    } else {
        setNextResponder(successor);
    }
}

// --- dragging information

QStringList DraggingInfo::types() const
{
    QStringList result;
    if (!m_data)
        return result;
    for (const QString &mime : m_data->formats())
        result.append(Pasteboard::typeForMIMEType(mime));
    return result;
}

QString DraggingInfo::availableTypeFromArray(const QStringList &types) const
{
    if (!m_data)
        return {};
    // The order of the caller's list is the order of preference: the first type on offer wins,
    // whatever order the source used.
    for (const QString &type : types)
        if (m_data->hasFormat(Pasteboard::mimeTypeForType(type)))
            return type;
    return {};
}

QByteArray DraggingInfo::dataForType(const QString &type) const
{
    // An empty result can mean no data, a type not on offer, or content that is itself empty;
    // availableTypeFromArray tells whether a type is there.
    return m_data ? m_data->data(Pasteboard::mimeTypeForType(type)) : QByteArray();
}

} // namespace platform
