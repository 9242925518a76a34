#pragma once

#include "Documents/ViewController.h"
#include "Geometry/Rect.h"

#include <memory>

namespace platform {
class View;
}

class VRNScrollView;

// Positions of an overlay against its document rectangle (the point of the
// rectangle, in the flipped overlay container, that the overlay's top-left
// corner goes to).
enum VRNOverlayPositionHint : long long {
    VRNOverlayPositionTopCenter = 0,
    VRNOverlayPositionLeftMiddle = 1,
    VRNOverlayPositionBottomCenter = 2,
    VRNOverlayPositionRightMiddle = 3,
    VRNOverlayPositionTopLeft = 4,
    VRNOverlayPositionTopRight = 5,
    VRNOverlayPositionBottomRight = 6,
    VRNOverlayPositionBottomLeft = 7,
    VRNOverlayPositionCenter = 8,
};

// A controller whose view floats over a VRNScrollView, placed against a
// rectangle of the document view and following it as the document scrolls
// and zooms. Subclasses supply the view (loadView) and its contents.
//
// The scroll view is a back link, set while the overlay is shown. As every
// view controller, it stands right after its view in the responder chain.
class VRNOverlayViewController : public platform::ViewController
{
    PLATFORM_OBJECT(VRNOverlayViewController, platform::ViewController)

    // Makes the view (view() on first use); the base makes an empty one of
    // 100 x 30 points.
    void loadView() override;
    // Set-up after the view is made; the base does nothing.
    void viewDidLoad() override;

    std::shared_ptr<VRNScrollView> scrollView() const { return m_scrollView.lock(); }
    void setScrollView(const std::shared_ptr<VRNScrollView> &scrollView)
    {
        m_scrollView = scrollView;
    }
    // In the document view's coordinates.
    platform::Rect positioningRect() const { return m_positioningRect; }
    void setPositioningRect(const platform::Rect &rect) { m_positioningRect = rect; }
    long long positionHint() const { return m_positionHint; }
    void setPositionHint(long long hint) { m_positionHint = hint; }
    // Smallest overlay that is shown; the zero size means no limit.
    platform::Size minSize() const { return m_minSize; }
    void setMinSize(const platform::Size &size) { m_minSize = size; }
    bool animate() const { return m_animate; }
    void setAnimate(bool animate) { m_animate = animate; }
    bool isShown() const { return m_shown; }
    void setShown(bool shown) { m_shown = shown; }

    // Asks the scroll view to close the overlay.
    void close();
    // The overlay's frame in the container for a document rectangle; the zero
    // rectangle without scroll view, document view or container.
    platform::Rect overlayRectForDocumentRect(const platform::Rect &rect);
    virtual platform::Rect overlayRectForProposedRect(const platform::Rect &rect);
    virtual bool shouldBeVisibleForOverlayRect(const platform::Rect &rect);
    // Re-places (and hides or shows) the view; only for its own scroll view.
    virtual void updateForScrollView(VRNScrollView *scrollView);

private:
    std::weak_ptr<VRNScrollView> m_scrollView;
    platform::Rect m_positioningRect;
    long long m_positionHint = VRNOverlayPositionTopLeft;
    platform::Size m_minSize;
    bool m_animate = true;
    bool m_shown = false;
};
