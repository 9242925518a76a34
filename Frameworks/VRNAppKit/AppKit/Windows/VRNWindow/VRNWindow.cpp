/*
 * Gives windows two special cases and offers a walk along the responder chain. The overrides
 * handle focus on an overlay container and the toolbar item, and leave all else to the base class.
 * The walk is a free function that calls itself for each branch and stops at the first refusal.
 */
#include "AppKit/Windows/VRNWindow/VRNWindow.h"

#include "AppKit/Views/VRNOverlayView/VRNOverlayViewContainer.h"
#include "AppKit/Views/VRNScrollView/VRNScrollView.h"
#include "Foundation/Bundle.h"
#include "Interface/Menu.h"
#include "Interface/Toolbar.h"

using namespace platform;

PLATFORM_DEFINE_CLASS(VRNWindow, [](Class &cls) { cls.setVersion(1); })

bool VRNWindow::makeFirstResponder(const std::shared_ptr<Responder> &responder)
{
    if (auto *container = dynamic_cast<VRNOverlayViewContainer *>(responder.get())) {
        // The document view beneath the overlays takes the role.
        VRNScrollView *scrollView = container->enclosingVRNScrollView();
        // Without an enclosing scroll view, null is passed on instead of the container.
        return Window::makeFirstResponder(scrollView ? scrollView->documentView() : nullptr);
    }
    return Window::makeFirstResponder(responder);
}

bool VRNWindow::validateUserInterfaceItem(const UserInterfaceItem &item)
{
    if (item.action() != QLatin1String("toggleToolbarShown:"))
        return Window::validateUserInterfaceItem(item);
    if (auto *menuItem = dynamic_cast<const MenuItem *>(&item)) {
        // A window without a toolbar counts as one whose toolbar is hidden, so the item gets the
        // "show" title.
        const bool visible = toolbar() && toolbar()->isVisible();
        const QString key = visible ? QStringLiteral("VRNWindowHideToolbarString")
                                    : QStringLiteral("VRNWindowShowToolbarString");
        auto bundle = Bundle::bundleWithIdentifier(QStringLiteral("org.vrn.VRNAppKit"));
        const QString title =
            bundle ? bundle->localizedStringForKey(key, QString(), QStringLiteral("VRNWindow"))
                   : QString();
        const_cast<MenuItem *>(menuItem)->setTitle(title);
    }
    return true;
}

namespace VRNAppKit {

bool applyToResponderChain(Object *object, const std::function<bool(Object *)> &test)
{
    // Only the outer caller can pass null, which answers false; the recursive calls below are made
    // after a null test.
    if (!object || !test(object))
        return false;
    auto *responder = dynamic_cast<Responder *>(object);
    // An object that is no responder has no chain to follow, so passing the test completes its
    // part.
    if (!responder)
        return true;
    // The recursion finishes the whole next-responder chain before this object's delegate,
    // controller or supplemental targets are tried.
    if (auto next = responder->nextResponder())
        if (!applyToResponderChain(next.get(), test))
            return false;
    if (auto *window = dynamic_cast<Window *>(responder)) {
        // The delegate's chain, then the controller's (unless it is the
        // delegate).
        auto controller = window->windowController();
        // Holds the delegate while the raw pointer below is in use.
        ObjectPtr delegateObject = window->delegateObject();
        Object *delegate = delegateObject.get();
        if (delegate && !applyToResponderChain(delegate, test))
            return false;
        if (controller && controller.get() != delegate &&
            !applyToResponderChain(controller.get(), test))
            return false;
        return true;
    }
    // A window controller's document (its supplemental targets) only takes
    // the test.
    for (const ObjectPtr &extra : responder->supplementalTargets())
        if (extra && !test(extra.get()))
            return false;
    return true;
}

} // namespace VRNAppKit
