#pragma once

#include "Interface/View.h"

class VRNScrollView;

// The transparent view over a VRNScrollView's visible document area that
// holds its overlay views. It draws nothing; events and actions that reach it
// go on to the document view, and a window hands first responder to the
// document view in its place (VRNWindow).
//
// Its widget is masked to its overlays: where it shows none it is no widget
// above the document view, so a scroll moves the document view's pixels and
// paints only the strip that comes into view, and a repaint of the document
// view composes nothing over it.
class VRNOverlayViewContainer : public platform::View
{
    PLATFORM_OBJECT(VRNOverlayViewContainer, platform::View)

    VRNOverlayViewContainer() = default;
    explicit VRNOverlayViewContainer(const platform::Rect &frame) : platform::View(frame) {}
    void init() override;

    bool isFlipped() const override { return true; }
    bool acceptsFirstResponder() const override { return true; }
    // The superview when it is a VRNScrollView.
    VRNScrollView *enclosingVRNScrollView() const;
    // The document view of that scroll view.
    std::shared_ptr<platform::View> documentView() const;
    std::shared_ptr<platform::Menu> menuForEvent(const platform::Event &event) override;
    // Clicks on the container's empty area reach the document view beneath.
    platform::ViewPtr hitTest(const platform::Point &pointInSuperview) override;
    // Always the document view of the enclosing scroll view.
    std::shared_ptr<platform::Responder> nextResponder() const override;
};

// The nearest superview (not the view itself) that is an overlay container.
VRNOverlayViewContainer *enclosingOverlayViewContainer(const platform::View &view);
