/*
 * Places a floating view against a rectangle of the document. updateForScrollView drives the work:
 * it has the stored positioning rectangle converted to container coordinates and rounded, an
 * anchor point picked on it by the position hint, and the result used to hide or show the view and
 * set its frame. The scroll view must be linked beforehand, because document and container are
 * reached through that weak link.
 */
#include "AppKit/Views/VRNOverlayView/VRNOverlayViewController.h"

#include "AppKit/Views/VRNOverlayView/VRNOverlayViewContainer.h"
#include "AppKit/Views/VRNScrollView/VRNScrollView.h"

#include <cmath>

using namespace platform;

PLATFORM_DEFINE_CLASS(VRNOverlayViewController, [](Class &) {})

void VRNOverlayViewController::loadView()
{
    setView(create<View>(Rect(0, 0, 100, 30)));
}

void VRNOverlayViewController::viewDidLoad() {}

void VRNOverlayViewController::close()
{
    // Closing clears the link, so a second call finds no scroll view and does nothing.
    if (auto scrollView = m_scrollView.lock())
        scrollView->closeOverlay(
            std::static_pointer_cast<VRNOverlayViewController>(shared_from_this()));
}

Rect VRNOverlayViewController::overlayRectForDocumentRect(const Rect &rect)
{
    auto scrollView = m_scrollView.lock();
    if (!scrollView)
        return {};
    auto document = scrollView->documentView();
    auto container = scrollView->overlayViewContainer();
    if (!document || !container)
        return {};
    Rect r = document->convertRectToView(rect, container.get());
    if (r.size.width == 0 && r.size.height == 0) {
        // A point: rounded to whole numbers, halves to even.
        r.origin = {std::nearbyint(r.origin.x), std::nearbyint(r.origin.y)};
    } else {
        // Rounded outwards so that the result still covers the whole rectangle: x from 10.4 to
        // 20.2 becomes 10 to 21, a width of 11.
        const double minX = std::floor(r.minX()), minY = std::floor(r.minY());
        const double maxX = std::ceil(r.maxX()), maxY = std::ceil(r.maxY());
        r = Rect(minX, minY, maxX - minX, maxY - minY);
    }
    return overlayRectForProposedRect(r);
}

Rect VRNOverlayViewController::overlayRectForProposedRect(const Rect &rect)
{
    const double x = rect.origin.x, y = rect.origin.y;
    const double w = rect.size.width, h = rect.size.height;
    Point origin;
    // For a rectangle at (10, 20) of 100 x 40, the bottom centre hint gives (60, 60) and the right
    // middle hint (110, 40).
    switch (m_positionHint) {
    case VRNOverlayPositionTopCenter:
        origin = {x + w / 2, y};
        break;
    case VRNOverlayPositionLeftMiddle:
        origin = {x, y + h / 2};
        break;
    case VRNOverlayPositionBottomCenter:
        origin = {x + w / 2, y + h};
        break;
    case VRNOverlayPositionRightMiddle:
        origin = {x + w, y + h / 2};
        break;
    case VRNOverlayPositionTopRight:
        origin = {x + w, y};
        break;
    case VRNOverlayPositionBottomRight:
        origin = {x + w, y + h};
        break;
    case VRNOverlayPositionBottomLeft:
        origin = {x, y + h};
        break;
    case VRNOverlayPositionCenter:
        origin = {x + w / 2, y + h / 2};
        break;
    // Takes the top-left hint, which has no case of its own, and any number outside the enum,
    // since the hint is a plain long long.
    default:
        origin = {x, y};
        break;
    }
    // view() would make the view, so one not yet loaded counts as zero size here.
    const Size size = isViewLoaded() ? view()->frame().size : Size();
    return Rect(origin, size).integral();
}

bool VRNOverlayViewController::shouldBeVisibleForOverlayRect(const Rect &rect)
{
    if (rect.size.width == 0 || rect.size.height == 0)
        return false;
    // Both sides must be zero to lift the limit: with a minimum of 0 x 50 the height still has to
    // reach 50.
    if (m_minSize.width == 0 && m_minSize.height == 0)
        return true;
    return rect.size.width >= m_minSize.width && rect.size.height >= m_minSize.height;
}

void VRNOverlayViewController::updateForScrollView(VRNScrollView *scrollView)
{
    auto own = m_scrollView.lock();
    // An update sent by a scroll view other than the linked one, or arriving after the link was
    // cleared, changes nothing.
    if (!scrollView || own.get() != scrollView || !isViewLoaded())
        return;
    const auto overlay = view();
    const Rect r = overlayRectForDocumentRect(m_positioningRect);
    if (r == Rect() && !scrollView->overlayViewContainer()) {
        // Nowhere to show it: hidden, with its size kept for when the
        // container exists (placing it at the zero rectangle would lose the
        // size that every later placement takes).
        overlay->setHidden(true);
        return;
    }
    if (!shouldBeVisibleForOverlayRect(r))
        overlay->setHidden(true);
    else if (overlay->isHidden())
        overlay->setHidden(false);
    overlay->setFrame(r);
}
