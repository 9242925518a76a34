#pragma once

#include "Interface/Event.h"

#include <memory>
#include <mutex>

class VRNGrabpointRepresentation;

// An application-defined event that carries a clicked handle: the generic
// edit mode sends it to its window when nothing else took the click, and the
// editor window hands subtype 0 to its first responder as
// "grabpointClicked:". A value like every event; copies share nothing but the
// handle.
class VRNEvent : public platform::Event
{
public:
    // Subtypes.
    static constexpr unsigned GrabpointClickedSubtype = 0;

    VRNEvent();
    VRNEvent(const VRNEvent &other);
    VRNEvent &operator=(const VRNEvent &other);
    ~VRNEvent();

    // The grab-point event that an event handed on as a platform event is,
    // or null for any other event. Windows get events as platform events;
    // the grab-point events alive at any moment are known, so this needs no
    // type information of the platform event.
    static const VRNEvent *fromEvent(const platform::Event &event);

    // An application-defined event at a location in the window with the
    // click's modifier flags and time; the subtype is cut to 16 bits, data1
    // and data2 are 0.
    static VRNEvent
    grabpointEventWithType(unsigned subtype, const platform::Point &location,
                           platform::EventModifierFlags modifierFlags, double timestamp,
                           const std::shared_ptr<platform::Window> &window,
                           const std::shared_ptr<VRNGrabpointRepresentation> &grabpoint);

    unsigned short subtype() const { return m_subtype; }
    long data1() const { return 0; }
    long data2() const { return 0; }

    // The carried handle; safe to read and write from several threads.
    std::shared_ptr<VRNGrabpointRepresentation> grabpoint() const;
    void setGrabpoint(const std::shared_ptr<VRNGrabpointRepresentation> &grabpoint);

private:
    unsigned short m_subtype = 0;
    mutable std::mutex m_lock;
    std::shared_ptr<VRNGrabpointRepresentation> m_grabpoint;
};
