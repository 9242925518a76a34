#pragma once

#include "Interface/Event.h"
#include "Interface/Responder.h"
#include "Runtime/Error.h"

class VRNEvent;

// Two messages of the edit modes that travel the responder chain: a responder
// that does not implement them passes them to its next responder, so that a
// message sent to a document view reaches the edit mode behind it.

// A responder that prepares drags itself (edit modes, document views).
class VRNDraggingPreparation
{
public:
    virtual ~VRNDraggingPreparation() = default;
    // Whether the drag that the event starts may go on; false with the error
    // filled in refuses it.
    virtual bool prepareDragging(const platform::Event &event, platform::Error *error) = 0;
};

// A responder that handles clicked grab points itself.
class VRNGrabpointClickHandler
{
public:
    virtual ~VRNGrabpointClickHandler() = default;
    virtual void grabpointClicked(const VRNEvent &event) = 0;
};

namespace VRNAppKit {

// Sends prepareDragging to the responder when it implements it, else to the
// first next responder that does; false (error untouched) when none does.
bool prepareDragging(platform::Responder *responder, const platform::Event &event,
                     platform::Error *error);
// The same for grabpointClicked; dropped when no responder implements it.
void grabpointClicked(platform::Responder *responder, const VRNEvent &event);

} // namespace VRNAppKit
