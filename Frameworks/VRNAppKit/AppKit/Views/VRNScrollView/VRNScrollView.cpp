/*
 * Lays out accessory views around the two scrollers and keeps floating overlays in place over the
 * document. tile() is the centre of the layout: after the base class has done its part, the header
 * takes a strip off the content rectangle, and the scrollers and their slot views are fitted to
 * what is left. Overlays need setWantsViewOverlayContainer(true) first. showOverlay then links a
 * controller to this view, places its view and lists it; scrolling places the listed ones again,
 * and closeOverlay undoes the link and the listing.
 */
#include "AppKit/Views/VRNScrollView/VRNScrollView.h"

#include "AppKit/Views/VRNOverlayView/VRNOverlayViewContainer.h"
#include "AppKit/Views/VRNOverlayView/VRNOverlayViewController.h"
#include "Runtime/Exception.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPropertyAnimation>
#include <QWidget>

#include <algorithm>
#include <cmath>

using namespace platform;

PLATFORM_DEFINE_CLASS(VRNScrollView, [](Class &cls) { cls.setVersion(1); })

namespace {

// The length of the fades of overlays that animate, in milliseconds.
constexpr int fadeDuration = 500;

void fadeIn(QWidget *widget)
{
    // The effect starts at 0 before the animation runs, so the widget does not flash up at full
    // opacity first.
    auto *effect = new QGraphicsOpacityEffect(widget);
    effect->setOpacity(0);
    widget->setGraphicsEffect(effect);
    auto *animation = new QPropertyAnimation(effect, "opacity", widget);
    animation->setDuration(fadeDuration);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    // The widget owns its effect, so passing null deletes it and ends the detour in painting. With
    // the widget as context object, the lambda is not called once the widget is gone.
    QObject::connect(animation, &QPropertyAnimation::finished, widget,
                     [widget] { widget->setGraphicsEffect(nullptr); });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// The view leaves at once; a picture of it fades out where it was.
void fadeOut(QWidget *widget)
{
    QWidget *parent = widget->parentWidget();
    // Without a parent there is no place for the picture, and a widget that is not visible has
    // nothing to fade.
    if (!parent || !widget->isVisible())
        return;
    auto *ghost = new QLabel(parent);
    ghost->setPixmap(widget->grab());
    ghost->setGeometry(widget->geometry());
    // Clicks pass through the fading picture to whatever lies beneath it.
    ghost->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *effect = new QGraphicsOpacityEffect(ghost);
    ghost->setGraphicsEffect(effect);
    ghost->show();
    auto *animation = new QPropertyAnimation(effect, "opacity", ghost);
    animation->setDuration(fadeDuration);
    animation->setStartValue(1.0);
    animation->setEndValue(0.0);
    // The label is the parent of effect and animation, so both go with it. Should the container's
    // widget be destroyed during the fade, it takes the label along as its child.
    QObject::connect(animation, &QPropertyAnimation::finished, ghost, &QObject::deleteLater);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

constexpr const char *sourceName = "AppKit/Views/VRNScrollView/VRNScrollView";

} // namespace

void VRNScrollView::init()
{
    ScrollView::init();
    setHasVerticalScroller(true);
    setHasHorizontalScroller(true);
    setAutoresizingMask(ViewWidthSizable | ViewHeightSizable);
}

// Points at the member itself, so callers change the real list. Null stands for a slot value
// outside the enum and has to be tested before use.
VRNScrollView::ViewList *VRNScrollView::slotList(int slot)
{
    switch (slot) {
    case VRNScrollViewHorLeftSlot:
        return &m_horLeft;
    case VRNScrollViewHorRightSlot:
        return &m_horRight;
    case VRNScrollViewVerTopSlot:
        return &m_verTop;
    case VRNScrollViewVerBottomSlot:
        return &m_verBottom;
    default:
        return nullptr;
    }
}

// --- accessories

void VRNScrollView::setBottomRightCornerView(const ViewPtr &view)
{
    if (m_cornerView)
        m_cornerView->removeFromSuperview();
    m_cornerView = view;
    if (view)
        addSubview(view);
    // The new view was added after the overlay container; tile() moves the container back to the
    // end and gives the corner view its frame, so a frame set by the caller is not kept.
    tile();
    setNeedsDisplay(true);
}

// The header's height must be set before the call: tile() reads it from the view's frame and
// replaces only position and width.
void VRNScrollView::setHeaderView(const ViewPtr &view)
{
    if (m_headerView)
        m_headerView->removeFromSuperview();
    m_headerView = view;
    if (view)
        addSubview(view, WindowOrderingMode::Below, nullptr);
    tile();
    setNeedsDisplay(true);
}

void VRNScrollView::addViewTo(const ViewPtr &view, int slot)
{
    ViewList *list = slotList(slot);
    if (!list || !view)
        return;
    // The order of the list decides the place: the first view of a slot lies at the outer end of
    // the scroller's row or column, later ones further in.
    list->push_back(view);
    addSubview(view);
}

void VRNScrollView::removeViewFrom(const ViewPtr &view, int slot)
{
    ViewList *list = slotList(slot);
    if (!list)
        return;
    auto it = std::find(list->begin(), list->end(), view);
    // A view that is not in this slot's list stays where it is, even if it is a subview through
    // another slot.
    if (it == list->end())
        return;
    list->erase(it);
    view->removeFromSuperview();
}

// --- overlays

void VRNScrollView::setWantsViewOverlayContainer(bool wants)
{
    if (wants) {
        // Asking again while a container exists starts afresh: the old container leaves, the
        // controller list is emptied and a new container is made.
        if (m_overlayContainer)
            m_overlayContainer->removeFromSuperview();
        m_overlayControllers.clear();
        m_overlayControllers.reserve(10);
        m_overlayContainer = create<VRNOverlayViewContainer>(contentView()->frame());
        m_overlayContainer->setAutoresizingMask(ViewWidthSizable | ViewHeightSizable);
        addSubview(m_overlayContainer);
    } else {
        m_overlayControllers.clear();
        if (m_overlayContainer)
            m_overlayContainer->removeFromSuperview();
        m_overlayContainer.reset();
    }
}

void VRNScrollView::addOverlayViewController(
    const std::shared_ptr<VRNOverlayViewController> &controller)
{
    if (!controller)
        throw AssertionFailure::parameter("aController != nil", sourceName, __LINE__, __func__);
    // showOverlay returns early when there is no container, so this check keeps the rule for other
    // callers.
    if (!m_overlayContainer)
        throw AssertionFailure(QStringLiteral("You cannot add overlay view controller to scroll "
                                              "view. Call -setWantsViewOverlayContainer: first."),
                               sourceName, __LINE__, __func__);
    m_overlayControllers.push_back(controller);
}

void VRNScrollView::removeOverlayViewController(
    const std::shared_ptr<VRNOverlayViewController> &controller)
{
    if (!controller)
        throw AssertionFailure::parameter("aController != nil", sourceName, __LINE__, __func__);
    // Takes out every entry equal to the controller; one that is not listed leaves the list as it
    // was.
    m_overlayControllers.erase(
        std::remove(m_overlayControllers.begin(), m_overlayControllers.end(), controller),
        m_overlayControllers.end());
}

void VRNScrollView::showOverlay(const std::shared_ptr<VRNOverlayViewController> &controller,
                                const Rect &documentRect, long long positionHint)
{
    if (!documentView() || !controller)
        return;
    // view() loads the view on first use. This has to come before the update below, which skips
    // controllers whose view is not loaded.
    auto view = controller->view();
    if (!view)
        return;
    controller->setPositioningRect(documentRect);
    controller->setPositionHint(positionHint);
    // Rectangle, hint and link all go in before the update, which reads the first two and accepts
    // only the linked scroll view.
    controller->setScrollView(std::static_pointer_cast<VRNScrollView>(shared_from_this()));
    controller->updateForScrollView(this);
    if (!m_overlayContainer)
        return; // nothing shows without a container; the controller hid its view
    // An overlay already listed has just been moved by the update. Going on would list it twice
    // and start its fade again.
    if (std::find(m_overlayControllers.begin(), m_overlayControllers.end(), controller) !=
        m_overlayControllers.end())
        return;
    addOverlayViewController(controller);
    // The view has its frame by now, so it enters the container at its place instead of jumping
    // there.
    m_overlayContainer->addSubview(view);
    if (controller->animate() && view->widget())
        fadeIn(view->widget());
    controller->setShown(true);
}

void VRNScrollView::updateOverlay(const std::shared_ptr<VRNOverlayViewController> &controller)
{
    if (controller)
        controller->updateForScrollView(this);
}

void VRNScrollView::closeOverlay(const std::shared_ptr<VRNOverlayViewController> &controller)
{
    if (!controller)
        throw AssertionFailure::parameter("aController != nil", sourceName, __LINE__, __func__);
    // Asked first because view() would otherwise make a view just to remove it.
    if (controller->isViewLoaded()) {
        auto view = controller->view();
        // Must run before the view leaves its superview: the fade needs the widget's parent,
        // geometry and visible state to put a picture in its place.
        if (controller->animate() && view->widget())
            fadeOut(view->widget());
        view->removeFromSuperview();
    }
    controller->setShown(false);
    controller->setScrollView(nullptr);
    removeOverlayViewController(controller);
}

void VRNScrollView::updateAllOverlayControllers()
{
    if (!m_overlayContainer || !documentView())
        return;
    // Walks a copy, since updateForScrollView is virtual and an override that closes an overlay
    // would change the list during the loop. The copy also keeps each controller alive until the
    // loop ends.
    for (const auto &controller : std::vector(m_overlayControllers))
        controller->updateForScrollView(this);
}

void VRNScrollView::reflectScrolledClipView(ClipView *clipView)
{
    ScrollView::reflectScrolledClipView(clipView);
    if (m_overlayContainer)
        updateAllOverlayControllers();
}

// --- layout

void VRNScrollView::tile()
{
    auto clip = contentView();
    if (!clip)
        return;
    // Read before anything is laid out, and put back once the header has shrunk the clip view, so
    // that the document keeps its scroll position.
    const Point scrolledTo = clip->bounds().origin;
    ScrollView::tile();
    Rect content = clip->frame();

    if (m_headerView) {
        const double height = m_headerView->frame().height();
        m_headerView->setFrame(Rect(0, 0, frame().width(), height));
        // With content (0, 0, 500, 400) and a header 30 high, the clip view gets (0, 30, 500,
        // 370): the top moves down and the bottom edge stays at 400. A header taller than the
        // content leaves a height of 0, not a negative one.
        if (height != 0) {
            content.origin.y += height;
            content.size.height = std::max(0.0, content.size.height - height);
            clip->setFrame(content);
            clip->setBoundsOrigin(scrolledTo);
            clip->setFrame(clip->frame());
            if (hasHorizontalRuler() && rulersVisible() && horizontalRulerView())
                horizontalRulerView()->setFrameOrigin(
                    {horizontalRulerView()->frame().minX(),
                     horizontalRulerView()->frame().minY() + height});
            // The vertical ruler runs along the height of the content, so it is shortened as well
            // as moved; the horizontal one above only moves down.
            if (hasVerticalRuler() && rulersVisible() && verticalRulerView()) {
                Rect r = verticalRulerView()->frame();
                r.origin.y += height;
                r.size.height = std::max(0.0, r.size.height - height);
                verticalRulerView()->setFrame(r);
            }
        }
    }

    if (m_cornerView) {
        // The scroll view's own bounds: its subviews are placed in its own
        // coordinates.
        Rect f = bounds();
        if (borderType() != BorderType::NoBorder)
            f = f.insetBy(1, 1);
        // With bounds of 300 x 200, a border and scrollers 15 thick, the corner lands at (284,
        // 184) and measures 15 x 15. A missing scroller counts as 0, which leaves the corner view
        // without area.
        const double v = verticalScroller() ? verticalScroller()->frame().width() : 0;
        const double s = horizontalScroller() ? horizontalScroller()->frame().height() : 0;
        m_cornerView->setFrame(Rect(f.minX() + f.width() - v, f.minY() + f.height() - s, v, s));
    }

    // Both scrollers are placed anew from the reduced content rectangle, because the base class
    // knows neither the header nor the slot views.
    if (verticalScroller())
        verTileWithContentRect(content);
    if (horizontalScroller())
        horTileWithContentRect(content);

    if (m_overlayContainer) {
        m_overlayContainer->setFrame(clip->frame());
        // Subviews added since the last pass come after the container, so it is taken out and
        // added again to be last. When it is last already, the test spares that work.
        if (subviews().empty() || subviews().back() != m_overlayContainer) {
            auto container = m_overlayContainer;
            container->removeFromSuperview();
            addSubview(container);
        }
    }
}

void VRNScrollView::horTileWithContentRect(const Rect &c)
{
    const double left = m_horLeft.empty() ? 0 : tileSlotsFor(VRNScrollViewHorLeftSlot, c).width();
    const double right =
        m_horRight.empty() ? 0 : tileSlotsFor(VRNScrollViewHorRightSlot, c).width();
    auto scroller = horizontalScroller();
    // With content (0, 0, 500, 400), 60 of slots on the left and 40 on the right, the scroller
    // starts at x = 60 and is 400 wide, directly below the content.
    scroller->setFrame(
        Rect(c.minX() + left, c.maxY(), c.width() - left - right, scroller->frame().height()));
}

void VRNScrollView::verTileWithContentRect(const Rect &c)
{
    const double top = m_verTop.empty() ? 0 : tileSlotsFor(VRNScrollViewVerTopSlot, c).height();
    const double bottom =
        m_verBottom.empty() ? 0 : tileSlotsFor(VRNScrollViewVerBottomSlot, c).height();
    auto scroller = verticalScroller();
    // The same scheme turned by a quarter: the column starts at the content's right edge, and the
    // slots above and below shorten the scroller.
    scroller->setFrame(
        Rect(c.maxX(), c.minY() + top, scroller->frame().width(), c.height() - top - bottom));
}

Rect VRNScrollView::tileSlotsFor(int slot, const Rect &c)
{
    ViewList *list = slotList(slot);
    if (!list)
        return {};
    // Horizontal slot views all take this height, whatever their own was; vertical ones keep their
    // own width and height.
    const double scrollerHeight = horizontalScroller() ? horizontalScroller()->frame().height() : 0;
    Rect united;
    bool first = true;
    double position = 0;
    // The running edge starts at the outer end of the slot and moves inwards. It is cut to a whole
    // number after each view: from 500, a right-hand view 20.5 wide starts at 479.5, and the next
    // one ends at 479.
    switch (slot) {
    case VRNScrollViewHorLeftSlot:
        position = std::trunc(c.minX());
        break;
    case VRNScrollViewHorRightSlot:
        position = std::trunc(c.maxX());
        break;
    case VRNScrollViewVerTopSlot:
        position = std::trunc(c.minY());
        break;
    // Only the bottom slot gets here, as values outside the enum returned above with a null list.
    default:
        position = std::trunc(c.maxY());
        break;
    }
    for (const ViewPtr &view : *list) {
        const Size own = view->frame().size;
        Rect frame;
        switch (slot) {
        case VRNScrollViewHorLeftSlot:
            frame = Rect(position, c.maxY(), own.width, scrollerHeight);
            position = std::trunc(position + own.width);
            break;
        case VRNScrollViewHorRightSlot:
            frame = Rect(position - own.width, c.maxY(), own.width, scrollerHeight);
            position = std::trunc(position - own.width);
            break;
        case VRNScrollViewVerTopSlot:
            frame = Rect(c.maxX(), position, own.width, own.height);
            position = std::trunc(position + own.height);
            break;
        default:
            frame = Rect(c.maxX(), position - own.height, own.width, own.height);
            position = std::trunc(position - own.height);
            break;
        }
        view->setFrame(frame);
        // Starting from the first frame keeps the initial zero rectangle out of the union.
        united = first ? frame : united.united(frame);
        first = false;
    }
    return united;
}
