/*
 * Offers key-down and left or right mouse-down events to the delegate; whatever it declines, other
 * event types and all events without a delegate go to Panel::sendEvent.
 */
#include "About/AboutPanel.h"

using namespace platform;

PLATFORM_DEFINE_CLASS(AboutPanel, [](Class &) {})

void AboutPanel::sendEvent(const Event &event)
{
    if (m_eventDelegate) {
        const EventType type = event.type();
        if (type == EventType::KeyDown && m_eventDelegate->handlesKeyDown(event, *this))
            return;
        if ((type == EventType::LeftMouseDown || type == EventType::RightMouseDown) &&
            m_eventDelegate->handlesMouseDown(event, *this))
            return;
    }
    Panel::sendEvent(event);
}
