#include "AppKit/Views/VRNOverlayView/VRNOverlayViewContainer.h"

#include "AppKit/Views/VRNScrollView/VRNScrollView.h"

using namespace platform;

PLATFORM_DEFINE_CLASS(VRNOverlayViewContainer, [](Class &) {})

VRNScrollView *VRNOverlayViewContainer::enclosingVRNScrollView() const
{
    return dynamic_cast<VRNScrollView *>(superview().get());
}

std::shared_ptr<View> VRNOverlayViewContainer::documentView() const
{
    VRNScrollView *scrollView = enclosingVRNScrollView();
    return scrollView ? scrollView->documentView() : nullptr;
}

std::shared_ptr<Menu> VRNOverlayViewContainer::menuForEvent(const Event &event)
{
    auto document = documentView();
    return document ? document->menuForEvent(event) : nullptr;
}

ViewPtr VRNOverlayViewContainer::hitTest(const Point &pointInSuperview)
{
    // Only the overlays themselves take clicks; the rest of the container is
    // see-through.
    ViewPtr hit = View::hitTest(pointInSuperview);
    if (hit.get() == this)
        return nullptr;
    return hit;
}

std::shared_ptr<Responder> VRNOverlayViewContainer::nextResponder() const
{
    return documentView();
}

VRNOverlayViewContainer *enclosingOverlayViewContainer(const View &view)
{
    for (auto super = view.superview(); super; super = super->superview())
        if (auto *container = dynamic_cast<VRNOverlayViewContainer *>(super.get()))
            return container;
    return nullptr;
}
