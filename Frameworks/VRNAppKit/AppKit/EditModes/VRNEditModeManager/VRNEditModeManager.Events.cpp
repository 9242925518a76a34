/*
 * Turns mouse, key and modifier events into calls on the effective edit mode, and keeps that
 * mode's two gesture records, the mouse descriptor and the dragging descriptor, up to date. A
 * press fills the mouse descriptor; the first drag event then enters a loop in mouseDragged() that
 * fetches further events itself until the left button comes up, and mouseUp() reports to the mode
 * and marks both records invalid. A valid dragging descriptor means that the mode has accepted the
 * drag through prepareDragging(), and the mode sees drag events only from then on. Keys are
 * offered to the tool box before the key bindings, and holding Command puts a temporary instance
 * of the default tool on the mode stack.
 */
#include "VRNEditModeManager.h"

#include "AppKit/Grabpoints/VRNGrabpointOperation/VRNGrabpointOperation.h"
#include "Commands/VRNCommandProcessor/VRNCommandProcessor.h"

#include "Foundation/RunLoop.h"
#include "Interface/Application.h"
#include "Interface/ScrollView.h"
#include "Interface/View.h"
#include "Interface/Window.h"
#include "Runtime/Exception.h"
#include "Runtime/Log.h"

#include <QDateTime>

#include <cmath>
#include <optional>

using platform::Event;
using platform::EventType;
using platform::Point;
using platform::Rect;
using platform::View;

namespace {

// The drag loop's timing.
constexpr double kPeriodicDelay = 0.05;
constexpr double kPeriodicPeriod = 0.05;
// Seconds that must pass after the press before a drag event may start a drag. With a press at
// 100.00, an event at 100.06 only moves the descriptors, while one at 100.12 leads to
// prepareDragging().
constexpr double kDragStartDelay = 0.1;

// Left mouse-up, left mouse-dragged, key-down, flags-changed and periodic.
constexpr unsigned long long kDragLoopMask = platform::eventMaskFor(EventType::LeftMouseUp) |
                                             platform::eventMaskFor(EventType::LeftMouseDragged) |
                                             platform::eventMaskFor(EventType::KeyDown) |
                                             platform::eventMaskFor(EventType::FlagsChanged) |
                                             platform::eventMaskFor(EventType::Periodic);
// Bits 2, 6, 10, 12 and 16 are set, one for each event type above. A type missing from the mask is
// not fetched by the drag loop, so a new case in its switch needs its bit here as well.
static_assert(kDragLoopMask == 0x11444);

constexpr quint64 kDeviceIndependentMask = platform::DeviceIndependentModifierFlagsMask;

// Holding Control switches snapping off for the event at hand, even in a mode that wants it.
bool snappingApplies(VRNEditMode &mode, const Event &event)
{
    return mode.wantsSnapping() && !(event.modifierFlags() & platform::ControlKeyMask);
}

// The corners may come in any order: (5, 8) and (2, 10) give origin (2, 8) and size 3 by 2, so a
// drag to the left or towards smaller y still yields a size that is not negative.
Rect rectSpanning(const Point &a, const Point &b)
{
    return Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(a.x - b.x), std::abs(a.y - b.y));
}

// The scroll position is read from the clip view when the view sits directly in one. Otherwise the
// superview's visible rectangle stands in, and a view without a superview yields an empty
// rectangle, so that comparing before and after shows no movement.
Rect documentVisibleRectOf(View &view)
{
    auto superview = view.superview();
    if (auto *clip = dynamic_cast<platform::ClipView *>(superview.get()))
        return clip->documentVisibleRect();
    return superview ? superview->visibleRect() : Rect();
}

} // namespace

// Seconds with a fraction of a millisecond's resolution, counted from a shifted start. Click dates
// are compared with values from this function, so both sides must keep using the same shift.
double VRNEditModeManager::currentDate()
{
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0 - 978307200.0;
}

// The null source view means window coordinates. A document view adds its inverse origin transform
// on top, so the descriptors hold points in the document's own space, whereas another kind of view
// gets plain view coordinates.
Point VRNEditModeManager::positionOfEvent(const Event &event, View &view)
{
    const Point inView = view.convertPointFromView(event.locationInWindow(), nullptr);
    if (auto *documentView = dynamic_cast<VRNEditModeDocumentView *>(&view))
        return documentView->inverseOriginTransform().transformPoint(inView);
    return inView;
}

// --- descriptors ------------------------------------------------------------

void VRNEditModeManager::updateMouseDescriptorOfEditMode(VRNEditMode &mode, const Event &event,
                                                         View *documentView)
{
    // The descriptor belongs to the mode, so a change of the effective mode during a gesture
    // brings in another descriptor that has not seen the earlier events.
    VRNMouseDescriptor *mouse = mode.mouseDescriptor();
    const auto position = [&] {
        return documentView ? positionOfEvent(event, *documentView) : event.locationInWindow();
    };
    switch (event.type()) {
    case EventType::LeftMouseDown: {
        mouse->mouseDownPoint = position();
        // A new press starts without an offset. The drag and move cases add the offset to the raw
        // position, so one left over from the last gesture would shift the whole new one.
        mouse->mousePointOffset = Point();
        if (snappingApplies(mode, event))
            mode.snapPoint(mouse->mouseDownPoint, nullptr, documentView,
                           mode.snapTypeForEvent(event));
        // Copied after snapping, so that the press point and the current point start out equal and
        // the gesture begins with no movement.
        mouse->currentMousePoint = mouse->mouseDownPoint;
        mouse->modifierFlags = event.modifierFlags();
        mouse->clickDate = currentDate();
        mouse->valid = true;
        break;
    }
    case EventType::LeftMouseDragged: {
        const Point p = position();
        mouse->currentMousePoint =
            Point(p.x + mouse->mousePointOffset.x, p.y + mouse->mousePointOffset.y);
        // The dragged rectangle has to be current before it is handed to snapPoint(), hence the
        // update ahead of the snap. If the snap moved the point, the second update refreshes the
        // rectangle but leaves the previous values alone. With a last point of 10, a raw point of
        // 14 and a snap to 15, the previous value stays 10; storing again would make it 14 and the
        // step would look like 1 instead of 5.
        if (snappingApplies(mode, event)) {
            updateDraggingDescriptorOfEditMode(mode, documentView, true);
            if (mode.snapPoint(mouse->currentMousePoint,
                               &mode.draggingDescriptor()->mouseDraggedRect, documentView,
                               mode.snapTypeForEvent(event)) != 0)
                updateDraggingDescriptorOfEditMode(mode, documentView, false);
        } else {
            updateDraggingDescriptorOfEditMode(mode, documentView, true);
        }
        break;
    }
    case EventType::LeftMouseUp:
        // The raw release position stays in mouseUpPoint, and only currentMousePoint is snapped.
        mouse->mouseUpPoint = position();
        mouse->currentMousePoint = mouse->mouseUpPoint;
        if (snappingApplies(mode, event))
            mode.snapPoint(mouse->currentMousePoint, nullptr, documentView,
                           mode.snapTypeForEvent(event));
        break;
    case EventType::MouseMoved: {
        const Point p = position();
        mouse->currentMousePoint =
            Point(p.x + mouse->mousePointOffset.x, p.y + mouse->mousePointOffset.y);
        if (snappingApplies(mode, event))
            mode.snapPoint(mouse->currentMousePoint, nullptr, documentView,
                           mode.snapTypeForEvent(event));
        break;
    }
    case EventType::FlagsChanged:
        // The dragging descriptor takes over these flags at its next update, not here.
        mouse->modifierFlags = event.modifierFlags();
        break;
    default:
        break;
    }
}

void VRNEditModeManager::invalidateMouseDescriptorOfEditMode(VRNEditMode &mode)
{
    // Only the flag changes; the points and dates stay readable until the next press overwrites
    // them.
    mode.mouseDescriptor()->valid = false;
}

void VRNEditModeManager::invalidateDraggingDescriptorOfEditMode(VRNEditMode &mode)
{
    mode.draggingDescriptor()->valid = false;
}

void VRNEditModeManager::updateDraggingDescriptorOfEditMode(VRNEditMode &mode, View *,
                                                            bool storePreviousValues)
{
    VRNDraggingDescriptor *drag = mode.draggingDescriptor();
    const VRNMouseDescriptor *mouse = mode.mouseDescriptor();
    // Must come before the new point and rectangle are written, since it copies the values they
    // replace.
    if (storePreviousValues) {
        drag->previousDraggedPoint = drag->mouseDraggedPoint;
        drag->previousDraggingRect = drag->mouseDraggedRect;
    }
    drag->mouseDraggedPoint = mouse->currentMousePoint;
    // The offset is added to the press point because currentMousePoint already contains it while
    // dragging. With a press at 10, an offset of 3 and the mouse at 20, the rectangle runs from 13
    // to 23 and keeps the true width of 10.
    const Point start(mouse->mouseDownPoint.x + mouse->mousePointOffset.x,
                      mouse->mouseDownPoint.y + mouse->mousePointOffset.y);
    drag->mouseDraggedRect = rectSpanning(start, drag->mouseDraggedPoint);
    drag->modifierFlags = mouse->modifierFlags;
}

// Reads the dragged rectangle, so the dragging descriptor has to be updated for the current event
// first.
void VRNEditModeManager::setDraggingDescriptorValid(VRNDraggingDescriptor *descriptor)
{
    descriptor->valid = true;
    descriptor->mouseStartPoint = descriptor->mouseDraggedRect.origin;
}

// The pointer rests in the window while the document moves beneath it, so its document position
// changes by the scrolled distance although no mouse event arrives.
void VRNEditModeManager::updateMouseDescriptorOfEditModeAfterAutoscroll(VRNEditMode &mode,
                                                                        const Point &delta)
{
    Point &p = mode.mouseDescriptor()->currentMousePoint;
    p = Point(p.x + delta.x, p.y + delta.y);
}

// Accepts a first press of Escape alone. Auto-repeats are left out, and so is Escape together with
// a modifier; bits outside the device-independent mask do not count as modifiers.
bool VRNEditModeManager::shouldAbortWhileDraggingByKeyDown(const Event &event)
{
    return event.type() == EventType::KeyDown && !event.isARepeat() &&
           !event.characters().isEmpty() &&
           event.characters().at(0).unicode() == platform::EscapeCharacter &&
           (quint64(event.modifierFlags()) & kDeviceIndependentMask) == 0;
}

// --- mouse ------------------------------------------------------------------

void VRNEditModeManager::mouseDown(const Event &event)
{
    auto view = currentDocumentView();
    auto mode = effectiveEditMode();
    if (!view || !view->window() || !mode)
        return;
    // An exception here ends the event at the window's dispatch, which logs it.
    updateMouseDescriptorOfEditMode(*mode, event, view.get());
    Responder::mouseDown(event);
}

void VRNEditModeManager::mendFailedPreparation(qsizetype sequencesBefore,
                                               const platform::ObjectPtr &operationBefore)
{
    // A refused drag must not leave the gesture's work half open: a grab-point
    // operation prepared on the way stops being current, and command
    // sequences opened on the way are undone and closed, so that later
    // commands are not swallowed by them.
    auto operation = VRNGrabpointOperation::currentOperation();
    // An operation that was current before the preparation is not part of this drag and is left
    // running.
    if (operation && operation != operationBefore)
        operation->abortOperation();
    auto processor = VRNCommandProcessor::sharedProcessor();
    // Closes the newest sequence first. With 1 sequence before and 3 now, the third and then the
    // second are closed and the first stays open. The loop relies on the abort or the discard
    // taking the sequence off the processor's stack; otherwise it would not end.
    while (processor->sequenceStack().size() > sequencesBefore) {
        auto sequence = processor->sequenceStack().last();
        platform::Error error;
        if (!processor->abortCommandSequence(sequence, &error))
            processor->discardCommandSequence(sequence);
    }
}

// Runs the whole drag in a nested event loop and returns only after the left button is up and
// mouseUp() has been called. The early returns lie before the periodic events are started, so each
// start is matched by the stop after the loop.
void VRNEditModeManager::mouseDragged(const Event &firstEvent)
{
    auto mode = effectiveEditMode();
    if (!mode)
        return;
    invalidateDraggingDescriptorOfEditMode(*mode);
    auto view = currentDocumentView();
    if (!view)
        return;
    auto app = platform::Application::sharedApplication();
    app->startPeriodicEvents(kPeriodicDelay, kPeriodicPeriod);
    // Autoscrolling needs a real mouse position, which a periodic event does not supply, so the
    // last drag event is kept for it.
    std::optional<Event> lastDrag;
    bool aborted = false;
    std::optional<Event> mouseUpEvent;

    Event event = firstEvent;
    for (;;) {
        switch (event.type()) {
        case EventType::Periodic:
            // Periodic events keep the scroll going while the mouse is held still outside the
            // visible part. Nothing scrolls before the mode has accepted the drag.
            if (lastDrag && mode->draggingDescriptor()->valid) {
                const Rect before = documentVisibleRectOf(*view);
                view->autoscroll(*lastDrag);
                const Rect after = documentVisibleRectOf(*view);
                if (after.origin.x != before.origin.x || after.origin.y != before.origin.y) {
                    const double dx = after.origin.x - before.origin.x;
                    const double dy = after.origin.y - before.origin.y;
                    auto superview = view->superview();
                    // The conversion brings the distance into the view's scale. Its sign is
                    // dropped and taken from the unconverted distance instead, so a flip between
                    // the two systems cannot reverse it: dx of -20 converted to a width of 10 or
                    // -10 gives -10 either way.
                    platform::Size converted =
                        view->convertSizeFromView(platform::Size(dx, dy), superview.get());
                    double cx = std::abs(converted.width), cy = std::abs(converted.height);
                    if (dx < 0)
                        cx = -cx;
                    if (dy < 0)
                        cy = -cy;
                    updateMouseDescriptorOfEditModeAfterAutoscroll(*mode, Point(cx, cy));
                    updateDraggingDescriptorOfEditMode(*mode, view.get(), true);
                    mode->mouseDragged(event);
                }
            }
            break;
        case EventType::LeftMouseDragged: {
            lastDrag = event;
            updateMouseDescriptorOfEditMode(*mode, event, view.get());
            if (!mode->draggingDescriptor()->valid &&
                currentDate() - mode->mouseDescriptor()->clickDate > kDragStartDelay) {
                // Both values are taken before the preparation, because mendFailedPreparation()
                // tells what the mode opened by comparing with them.
                const auto sequencesBefore =
                    VRNCommandProcessor::sharedProcessor()->sequenceStack().size();
                const platform::ObjectPtr operationBefore =
                    VRNGrabpointOperation::currentOperation();
                platform::Error error;
                if (!mode->prepareDragging(event, &error)) {
                    // A refusal without an error is the mode's answer, not a
                    // failure: it has nothing to drag there.
                    if (!error.isNull())
                        platform::log(QStringLiteral("Error while mouse dragging: %1")
                                          .arg(error.localizedDescription()));
                    mendFailedPreparation(sequencesBefore, operationBefore);
                    aborted = true;
                    // Leaves the switch only; the aborted flag then ends the loop.
                    break;
                }
                // The preparation may have pushed or popped modes, so the drag goes on with the
                // mode that is effective now. Its descriptor has not seen this event, or its
                // offset may just have been set, hence the second update before the descriptor is
                // declared valid.
                if (auto effective = effectiveEditMode())
                    mode = effective;
                updateMouseDescriptorOfEditMode(*mode, event, view.get());
                setDraggingDescriptorValid(mode->draggingDescriptor());
            }
            if (mode->draggingDescriptor()->valid)
                mode->mouseDragged(event);
            break;
        }
        case EventType::FlagsChanged:
            updateMouseDescriptorOfEditMode(*mode, event, view.get());
            flagsChanged(event);
            break;
        case EventType::KeyDown:
            // Escape ends the drag only if a mode really aborted something. The mouse descriptor
            // is then invalid too, which makes mouseUp() treat the coming release as a click of
            // its own.
            if (shouldAbortWhileDraggingByKeyDown(event) && abortCurrentAction()) {
                invalidateDraggingDescriptorOfEditMode(*mode);
                invalidateMouseDescriptorOfEditMode(*mode);
                aborted = true;
            }
            break;
        default:
            break;
        }
        if (aborted)
            break;
        std::optional<Event> next;
        // The fetch can come back without an event, in which case it is simply repeated.
        while (!next)
            next =
                app->nextEventMatchingMask(kDragLoopMask, -1, platform::EventTrackingRunLoopMode);
        // The release leaves the loop before the switch sees it, since mouseUp() does the
        // descriptor update for it.
        if (next->type() == EventType::LeftMouseUp) {
            mouseUpEvent = next;
            break;
        }
        event = *next;
    }
    app->stopPeriodicEvents();
    // After an abort the button is still down. The remaining events of the gesture are fetched and
    // dropped up to the release, so they do not reach the window as a fresh drag.
    if (aborted) {
        for (;;) {
            auto next =
                app->nextEventMatchingMask(kDragLoopMask, -1, platform::EventTrackingRunLoopMode);
            if (next && next->type() == EventType::LeftMouseUp) {
                mouseUpEvent = next;
                break;
            }
        }
    }
    if (mouseUpEvent)
        mouseUp(*mouseUpEvent);
    // mouseUp() clears the descriptors of the mode that is effective by then. This covers the mode
    // that carried the drag when the two differ.
    invalidateDraggingDescriptorOfEditMode(*mode);
}

void VRNEditModeManager::mouseUp(const Event &event)
{
    auto mode = effectiveEditMode();
    auto view = currentDocumentView();
    if (!mode || !view)
        return;
    updateMouseDescriptorOfEditMode(*mode, event, view.get());
    VRNMouseDescriptor *mouse = mode->mouseDescriptor();
    if (!mouse->valid) {
        // A click without a recorded mouse-down (after an abort): the mode
        // sees a click at the mouse-up position.
        mouse->clickDate = currentDate();
        mouse->mouseDownPoint = mouse->mouseUpPoint;
        mouse->mousePointOffset = Point();
        mouse->valid = true;
        invalidateDraggingDescriptorOfEditMode(*mode);
    }
    mode->mouseUp(event);
    // The mode may have invalidated the descriptor during its mouseUp(), so the flag is read
    // again.
    if (mouse->valid)
        mouse->clickDate = 0;
    invalidateMouseDescriptorOfEditMode(*mode);
    invalidateDraggingDescriptorOfEditMode(*mode);
}

// --- keys -------------------------------------------------------------------

bool VRNEditModeManager::processKeyDownCharacter(QChar, const Event &event)
{
    const QString &ignoring = event.charactersIgnoringModifiers();
    if (ignoring.isEmpty())
        return false;
    auto tools = toolBox();
    if (!tools)
        return false;
    return tools->doActionForGUIElementWithKeyEquivalent(
        QString(ignoring.at(0)).toUpper(), quint64(event.modifierFlags()) & kDeviceIndependentMask);
}

void VRNEditModeManager::keyDown(const Event &event)
{
    // Auto-repeats skip the tool box, so holding a tool's key does not trigger it again and again.
    // They still go through the key bindings, as does a key no tool has claimed.
    if (!event.isARepeat() && !event.characters().isEmpty()) {
        for (QChar character : event.characters())
            if (processKeyDownCharacter(character, event))
                return;
    }
    interpretKeyEvents({event});
}

void VRNEditModeManager::flagsChanged(const Event &event)
{
    auto mode = effectiveEditMode();
    if (!mode)
        return;
    auto tool = defaultTool();
    const bool overrideActive = overriddenEditMode() != nullptr;
    // The override is left alone and the event passed on when the mode forbids it, when a drag is
    // running, when there is no default tool, or when the mode is already of the default tool's
    // class and no override is active. With an override active that last test must not apply, or
    // releasing Command could not end it.
    if (!mode->allowOverwriteByDefaultTool() || mode->draggingDescriptor()->valid ||
        (!overrideActive && tool && &mode->objectClass() == &tool->objectClass()) || !tool) {
        Responder::flagsChanged(event);
        return;
    }
    if (event.modifierFlags() & platform::CommandKeyMask) {
        if (overrideActive) {
            Responder::flagsChanged(event);
            return;
        }
        // A fresh instance is pushed rather than the registered tool, which may already be on the
        // stack, where a second push of the same object is refused.
        auto instance =
            std::dynamic_pointer_cast<VRNEditMode>(tool->objectClass().createInstance());
        if (!instance)
            return;
        instance->setIsTool(true);
        {
            // Set before the push, so that code called during the push already sees the override,
            // and taken back if the push fails. The lock is released in between because the push
            // takes it itself through currentDocumentView().
            std::lock_guard lock(m_propertyLock);
            m_overriddenEditMode = mode;
        }
        if (!pushEditModeToStack(instance, mode)) {
            std::lock_guard lock(m_propertyLock);
            m_overriddenEditMode.reset();
        }
        return;
    }
    // Command is no longer held, so the temporary tool comes off the stack and the overridden mode
    // is forgotten.
    if (overrideActive) {
        popEditModeFromStack();
        std::lock_guard lock(m_propertyLock);
        m_overriddenEditMode.reset();
        return;
    }
    Responder::flagsChanged(event);
}

void VRNEditModeManager::cancelOperation(platform::Object *)
{
    abortCurrentAction();
}
