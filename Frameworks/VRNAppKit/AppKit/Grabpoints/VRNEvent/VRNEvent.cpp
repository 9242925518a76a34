#include "VRNEvent.h"

VRNEvent::VRNEvent(const VRNEvent &other) : platform::Event(other), m_subtype(other.m_subtype)
{
    m_grabpoint = other.grabpoint();
}

VRNEvent &VRNEvent::operator=(const VRNEvent &other)
{
    if (this == &other)
        return *this;
    platform::Event::operator=(other);
    m_subtype = other.m_subtype;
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
