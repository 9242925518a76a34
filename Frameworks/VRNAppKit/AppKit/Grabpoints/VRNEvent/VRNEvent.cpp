/*
 * Builds events that carry a handle and recognises them when they come back as platform events.
 * Constructors enter the object's address in a shared set and the destructor removes it; fromEvent
 * casts down only if it finds the address. One lock guards the set, and each event has its own for
 * its handle.
 */
#include "VRNEvent.h"

#include <unordered_set>

namespace {

// The grab-point events alive now (events are made and handed on on any
// thread).
std::mutex &liveLock()
{
    static std::mutex lock;
    return lock;
}

// By the address of their platform event.
std::unordered_set<const platform::Event *> &liveEvents()
{
    static std::unordered_set<const platform::Event *> events;
    return events;
}

void noteLive(const VRNEvent *event)
{
    std::lock_guard lock(liveLock());
    liveEvents().insert(event);
}

} // namespace

VRNEvent::VRNEvent()
{
    noteLive(this);
}

VRNEvent::~VRNEvent()
{
    // A stale address could make a later plain event at the same place pass for a VRNEvent.
    std::lock_guard lock(liveLock());
    liveEvents().erase(this);
}

const VRNEvent *VRNEvent::fromEvent(const platform::Event &event)
{
    if (event.type() != platform::EventType::ApplicationDefined)
        return nullptr;
    std::lock_guard lock(liveLock());
    // The result is the same object, not a copy. A copy made as a plain platform event has another
    // address and gives null.
    return liveEvents().count(&event) ? static_cast<const VRNEvent *>(&event) : nullptr;
}

VRNEvent::VRNEvent(const VRNEvent &other) : platform::Event(other), m_subtype(other.m_subtype)
{
    // Read through the getter, which takes the other event's lock.
    m_grabpoint = other.grabpoint();
    noteLive(this);
}

VRNEvent &VRNEvent::operator=(const VRNEvent &other)
{
    if (this == &other)
        return *this;
    platform::Event::operator=(other);
    m_subtype = other.m_subtype;
    // The getter releases the other lock before the setter takes this one, so two events assigned
    // to each other cannot deadlock.
    setGrabpoint(other.grabpoint());
    return *this;
}

VRNEvent
VRNEvent::grabpointEventWithType(unsigned subtype, const platform::Point &location,
                                 platform::EventModifierFlags modifierFlags, double timestamp,
                                 const std::shared_ptr<platform::Window> &window,
                                 const std::shared_ptr<VRNGrabpointRepresentation> &grabpoint)
{
    VRNEvent event;
    // Assigns the base part only, leaving the subtype and handle to be set below.
    static_cast<platform::Event &>(event) = platform::Event::mouseEvent(
        platform::EventType::ApplicationDefined, location, modifierFlags, timestamp, window, 0, 0);
    event.m_subtype = static_cast<unsigned short>(subtype & 0xFFFF);
    event.setGrabpoint(grabpoint);
    return event;
}

std::shared_ptr<VRNGrabpointRepresentation> VRNEvent::grabpoint() const
{
    std::lock_guard lock(m_lock);
    return m_grabpoint;
}

void VRNEvent::setGrabpoint(const std::shared_ptr<VRNGrabpointRepresentation> &grabpoint)
{
    std::lock_guard lock(m_lock);
    m_grabpoint = grabpoint;
}
