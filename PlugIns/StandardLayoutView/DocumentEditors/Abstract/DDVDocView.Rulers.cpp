/*
 * Turns a press on a ruler into the creation of a guide. The handler picks one of two edit modes,
 * pushes it onto the mode stack and passes it the press, then fetches events itself until it is
 * clear whether the user drags or only clicked. A drag goes on to the manager, while a click takes
 * the mode off the stack again.
 */
#include "DDVDocView.h"

#include "AppKit/EditModes/VRNEditMode/VRNEditMode.h"
#include "AppKit/EditModes/VRNEditModeManager/VRNEditModeManager.h"

#include "Foundation/RunLoop.h"
#include "Interface/Application.h"
#include "Interface/Event.h"

using namespace platform;

void DDVDocView::rulerViewHandleMouseDown(VRNMultiRulerView &ruler, const Event &event)
{
    bool horizontalGuide = ruler.orientation() == VRNMultiRulerView::Horizontal;
    // The key swaps the two directions: on a horizontal ruler it gives a vertical guide.
    if (event.modifierFlags() & AlternateKeyMask)
        horizontalGuide = !horizontalGuide;
    const auto manager = VRNEditModeManager::sharedEditModeManager();
    const auto mode =
        manager ? manager->editModeWithIdentifier(
                      horizontalGuide ? QStringLiteral("DDVHorHelplineCreationEditModeIdentifier")
                                      : QStringLiteral("DDVVerHelplineCreationEditModeIdentifier"),
                      QString())
                : nullptr;
    // A mode that is already active is not pushed a second time.
    if (!mode || manager->activeEditMode() == mode)
        return;
    if (!manager->pushEditModeToStack(mode, nullptr))
        return;
    manager->mouseDown(event);

    // Up to the first drag, or a mouse-up when the press was a click.
    constexpr unsigned long long mask =
        eventMaskFor(EventType::LeftMouseUp) | eventMaskFor(EventType::LeftMouseDragged);
    const auto app = Application::sharedApplication();
    Event current = event;
    while (current.type() != EventType::LeftMouseDragged) {
        const auto next = app->nextEventMatchingMask(mask, -1, EventTrackingRunLoopMode);
        // No event arrived, so the wait goes on; only a drag or a mouse-up ends the loop.
        if (!next)
            continue;
        current = *next;
        if (current.type() == EventType::LeftMouseUp)
            break;
    }
    if (current.type() == EventType::LeftMouseDragged)
        manager->mouseDragged(current); // the guide mode carries the drag on
    else
        mode->popFromStack();
}
