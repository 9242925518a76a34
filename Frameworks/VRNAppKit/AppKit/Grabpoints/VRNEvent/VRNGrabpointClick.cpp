/*
 * Offers a click on a handle to one taker after another and stops at the first that accepts,
 * ending with a synthesized event for the window. A handle with an action but a user that is no
 * responder falls through to the mode.
 */
#include "AppKit/Grabpoints/VRNEvent/VRNGrabpointClick.h"

#include "AppKit/Grabpoints/VRNEvent/VRNEvent.h"
#include "AppKit/Grabpoints/VRNGrabpointRepresentation/VRNGrabpointRepresentation.h"

#include "Interface/Event.h"
#include "Interface/Responder.h"
#include "Interface/View.h"
#include "Interface/Window.h"
#include "Runtime/Exception.h"

namespace VRNAppKit {

bool handleClickOnGrabpoint(const std::shared_ptr<VRNGrabpointRepresentation> &grabpoint,
                            const platform::Event &click, platform::View &hostingView,
                            const std::function<bool()> &modeHandled)
{
    PLATFORM_PARAMETER_ASSERT(grabpoint != nullptr);
    if (grabpoint->clickedWithModifierFlags(click.modifierFlags()))
        return true;
    if (!grabpoint->action().isEmpty()) {
        if (auto *user = dynamic_cast<platform::Responder *>(grabpoint->user().get())) {
            // Holds the user while its action runs, since the action may drop the handle's own
            // reference and `user` is a raw pointer.
            auto keep = grabpoint->user();
            if (!user->tryToPerform(grabpoint->action(), user))
                user->noResponderFor(click);
            // Taken even when no responder performed the action: noResponderFor has then dealt
            // with the click.
            return true;
        }
    }
    if (modeHandled && modeHandled())
        return true;
    const std::shared_ptr<platform::Window> window = hostingView.window();
    if (!window)
        return false;
    const VRNEvent event = VRNEvent::grabpointEventWithType(
        VRNEvent::GrabpointClickedSubtype, click.locationInWindow(), click.modifierFlags(),
        platform::Event::currentTimestamp(), window, grabpoint);
    window->sendEvent(event);
    return true;
}

} // namespace VRNAppKit
