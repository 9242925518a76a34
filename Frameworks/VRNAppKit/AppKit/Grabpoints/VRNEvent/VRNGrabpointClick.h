#pragma once

#include <functional>
#include <memory>

namespace platform {
class Event;
class View;
} // namespace platform
class VRNGrabpointRepresentation;

namespace VRNAppKit {

// A click on a grab point that an edit mode of a document view received
// (the click's mouse-up). It is offered in turn to the grab point (its
// delegate), to the grab point's action sent through its user (a responder),
// and to the mode itself (modeHandled, when given); when none of them took
// it, a grab-point event of subtype 0 that carries the grab point goes to the
// hosting view's window, whose editor window hands it to its first responder:
// the responder chain carries it to the effective edit mode. False when the
// click was not taken and no event could be sent (no window).
bool handleClickOnGrabpoint(const std::shared_ptr<VRNGrabpointRepresentation> &grabpoint,
                            const platform::Event &click, platform::View &hostingView,
                            const std::function<bool()> &modeHandled = {});

} // namespace VRNAppKit
