/*
 * Runs an editing session on one selected frame, switching between its mask and its content.
 * Becoming first responder picks the frame, opens it for mask editing, watches the selection and
 * shows the HUD window; resigning undoes this. Clicks on the frame or its content change the state
 * through editMask and editContent. The mode pops itself from the stack on a newline, on a click
 * on nothing, or once the selection leaves the frame and its content. A null m_frameView means
 * that no session is running, and the handlers then do nothing of their own.
 */
#include "VRNFrameMaskEditMode.h"

#include "VRNFrameMaskEditorWindowController.h"

#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLContentRepresentationController/KPLContentRepresentationController.h"
#include "DocumentModel/KPLContentRepresentationController/KPLContentRepresentationView.h"
#include "DocumentModel/KPLContentType/KPLContentTypeHandler.h"
#include "DocumentModel/KPLDocView/KPLDocView.h"
#include "DocumentModel/KPLDocView/KPLDocViewPosDescriptor.h"
#include "DocumentModel/KPLDocView/KPLDocViewSelectionDescriptor.h"
#include "DocumentModel/KPLFrameController/KPLFrameView.h"
#include "DocumentModel/KPLMediaContentType/KPLMediaContentType.h"

#include "AppKit/Grabpoints/VRNEvent/VRNEvent.h"
#include "AppKit/Grabpoints/VRNGrabpointRepresentation/VRNGrabpointRepresentation.h"

#include "Interface/Alert.h"
#include "Interface/Cursor.h"
#include "Interface/Event.h"

#include <QTimer>

#include <utility>

const QString VRNFrameMaskEditModeIdentifier = QStringLiteral("VRNFrameMaskEditMode");

// Registering insertNewline: as an action lets it be sent to the mode by name; it ends the
// session.
PLATFORM_DEFINE_CLASS(VRNFrameMaskEditMode, [](platform::Class &c) {
    c.setVersion(1);
    c.addAction(QStringLiteral("insertNewline:"), &VRNFrameMaskEditMode::insertNewline);
})

namespace {

// These two are bits of the frame's editStateOptions. The click handlers below take the subviews
// bit without the mask bit as content editing.
constexpr quint64 kMaskOptionBit = 1;
constexpr quint64 kSubviewsEditableBit = 8;
constexpr quint64 kContentSearchFlags = 256;
constexpr quint64 kMaskPositionSearchFlags = 17;
constexpr quint64 kMaskSelectionSearchFlags = 27;

// The observation context of the selection.
int maskSelectionContext;

} // namespace

VRNFrameMaskEditMode::VRNFrameMaskEditMode() = default;

VRNFrameMaskEditMode::~VRNFrameMaskEditMode()
{
    // The observer is registered with a plain this pointer, so it must be gone before the object
    // is.
    stopObservingSelection();
}

void VRNFrameMaskEditMode::init()
{
    VRNSelectEditMode::init();
    setOwnerClass(&objectClass());
    setIdentifier(VRNFrameMaskEditModeIdentifier);
    // Holding Ctrl does not lend the pointer to the default tool here.
    setAllowOverwriteByDefaultTool(false);
    // Created once and shown again for each session.
    m_HUDWindowController = platform::create<VRNFrameMaskEditorWindowController>();
}

QList<std::shared_ptr<KPXAbstractView>>
VRNFrameMaskEditMode::frameViewsThatAllowMaskEditing(KPLDocViewSelectionDescriptor &descriptor)
{
    return descriptor.selectedFrameViewsThatAllowMaskEditing();
}

std::shared_ptr<KPXAbstractView> VRNFrameMaskEditMode::contentView() const
{
    return m_frameView ? m_frameView->contentRepresentationView() : nullptr;
}

// ---- Start and stop

bool VRNFrameMaskEditMode::becomeFirstResponder()
{
    const auto docView = hostedDocView();
    const auto descriptor = docView ? docView->selectionDescriptor() : nullptr;
    const auto frames =
        descriptor ? frameViewsThatAllowMaskEditing(*descriptor) : QList<KPXAbstractViewPtr>();
    // Exactly one frame must qualify; with none or several the mode refuses to start.
    const auto frame =
        frames.size() == 1 ? std::dynamic_pointer_cast<KPLFrameView>(frames.first()) : nullptr;
    const auto content = frame ? frame->contentRepresentationView() : nullptr;
    auto controller = content ? std::dynamic_pointer_cast<KPLContentRepresentationController>(
                                    content->controller() ? content->controller()->self() : nullptr)
                              : nullptr;
    // The checks come before any change, so a refused start leaves the selection and the frame as
    // they were.
    if (!frame || !controller) {
        platform::beep();
        return false;
    }
    // The selection is reduced to the frame alone. This and the update below happen before the
    // observer is added, so the mode does not react to its own changes.
    docView->deselectAllItemsOnCurrentSheetWithSearchFlags(kMaskSelectionSearchFlags);
    frame->setSelected(true);
    m_frameView = frame;
    m_contentRepresentationController = controller;
    // The observer ignores changes while this is set, so a session has to start with it cleared.
    m_popScheduled = false;
    frame->setEditState(KPXEditState::OpenMask);
    descriptor->update();
    m_observedSelection = descriptor;
    descriptor->addObserver(this, QStringLiteral("selection"), 0, &maskSelectionContext);
    displayHUDWindow();
    return true;
}

bool VRNFrameMaskEditMode::resignFirstResponder()
{
    // Comes first, so that closing the frame and updating the descriptor below are not reported
    // back to this mode.
    stopObservingSelection();
    // Moving the pointer out ends the session before the frame's state changes: anything that
    // calls back from here on finds no frame, and a second resign skips this block.
    if (const auto frame = std::move(m_frameView)) {
        frame->setEditState(KPXEditState::Closed);
        if (const auto docView = hostedDocView())
            docView->selectionDescriptor()->update();
    }
    closeHUDWindow();
    m_contentRepresentationController.reset();
    return true;
}

void VRNFrameMaskEditMode::stopObservingSelection()
{
    // The move empties the member, so the destructor does not remove the observer again after a
    // resign.
    if (const auto descriptor = std::move(m_observedSelection))
        descriptor->removeObserver(this, QStringLiteral("selection"), &maskSelectionContext);
}

void VRNFrameMaskEditMode::insertNewline(platform::Object *)
{
    popFromStack();
}

void VRNFrameMaskEditMode::displayHUDWindow()
{
    m_HUDWindowController->showWindowForEditMode(
        std::static_pointer_cast<VRNFrameMaskEditMode>(self()));
}

void VRNFrameMaskEditMode::closeHUDWindow()
{
    m_HUDWindowController->close();
}

// ---- The two states

void VRNFrameMaskEditMode::editMask()
{
    const auto frame = m_frameView;
    if (!frame)
        return;
    // The content's selection goes before the state changes, then the descriptor is updated, and
    // the HUD window is told last, when the new state is in place.
    frame->deselectAllSubviews(0);
    frame->setEditState(KPXEditState::OpenMask);
    if (const auto docView = hostedDocView())
        docView->selectionDescriptor()->update();
    m_HUDWindowController->editStateDidChange();
}

void VRNFrameMaskEditMode::editContent()
{
    const auto frame = m_frameView;
    if (!frame)
        return;
    frame->setEditState(KPXEditState::Open);
    // A single content view is selected at once. With none or several, nothing is selected here.
    const auto contents = frame->subviewsWithSearchFlags(kContentSearchFlags);
    if (contents.size() == 1)
        frame->selectOneSubview(contents.first());
    if (const auto docView = hostedDocView())
        docView->selectionDescriptor()->update();
    m_HUDWindowController->editStateDidChange();
}

// ---- Clicks

void VRNFrameMaskEditMode::mouseDown(const platform::Event &event)
{
    // Cleared for each press, since a press that switched the state may not have ended as a click
    // that used up the flag.
    m_switchedAtMouseDown = false;
    VRNSelectEditMode::mouseDown(event);
    KPXAbstractViewPtr owner;
    const auto grabpoint = grabpointUnderMouseDown(&owner);
    if (!grabpoint) {
        // A click on nothing ends the mask editing and acts in the mode below.
        mouseUpFinished();
        popFromStackAndResendEvent(event);
        return;
    }
    const auto frame = m_frameView;
    if (!frame || !owner)
        return;
    // A press on the frame itself during content editing goes back to the mask. The position
    // descriptor is then updated for the same point, because it was last worked out under the old
    // state.
    if (owner == frame && frame->editState() != KPXEditState::OpenMask) {
        m_switchedAtMouseDown = true;
        editMask();
        if (const auto position = posDescriptor())
            position->updateForPoint(mouseDescriptor()->mouseDownPoint, kMaskPositionSearchFlags);
        return;
    }
    // The reverse case: a press on the content while the mask is being edited opens the content.
    if (owner == contentView() && frame->editState() != KPXEditState::Open) {
        m_switchedAtMouseDown = true;
        editContent();
        // A drag that follows starts from the content just selected.
        if (const auto position = posDescriptor())
            position->updateForPoint(mouseDescriptor()->mouseDownPoint, kMaskPositionSearchFlags);
    }
}

void VRNFrameMaskEditMode::handleMultiClick(const platform::Event &event)
{
    const auto frame = m_frameView;
    if (event.clickCount() != 2 || !frame)
        return;
    // A double click matters only during content editing, where it returns to the mask. With the
    // mask bit set the state stays as it is.
    const quint64 options = frame->editStateOptions();
    if ((options & kSubviewsEditableBit) && !(options & kMaskOptionBit))
        editMask();
}

bool VRNFrameMaskEditMode::handleClickOnGrabpointRepresentation(
    const std::shared_ptr<VRNGrabpointRepresentation> &grabpoint, const platform::Event &event)
{
    // Reads and clears the flag in one go, so just the click that switched the state is taken as
    // handled. Without this the base class would also act on that click.
    if (std::exchange(m_switchedAtMouseDown, false))
        return true;
    return VRNSelectEditMode::handleClickOnGrabpointRepresentation(grabpoint, event);
}

void VRNFrameMaskEditMode::grabpointClicked(const VRNEvent &event)
{
    VRNSelectEditMode::grabpointClicked(event);
    const auto frame = m_frameView;
    // The base class has handled the click by now and may have ended the mode, so both are checked
    // again.
    if (!frame || !isActiveEditMode())
        return;
    const quint64 options = frame->editStateOptions();
    // With options 8 (content editing) the mode stays while a subview is selected. With options 9
    // the frame itself must be selected. With options 1 the subviews bit is missing and the mode
    // ends.
    bool stays;
    if ((options & kSubviewsEditableBit) && !(options & kMaskOptionBit))
        stays = !frame->selectedSubviewsWithSearchFlags(0).isEmpty();
    else
        stays = frame->isSelected() && (options & kSubviewsEditableBit);
    if (!stays)
        popFromStack();
}

// ---- Selection changes

void VRNFrameMaskEditMode::observeValueForKeyPath(const QString &keyPath, platform::Object *object,
                                                  const platform::KeyValueChange &change,
                                                  void *context)
{
    // The address of the context tells this registration from others, which belong to the base
    // class.
    if (context != &maskSelectionContext) {
        VRNSelectEditMode::observeValueForKeyPath(keyPath, object, change, context);
        return;
    }
    auto *descriptor = dynamic_cast<KPLDocViewSelectionDescriptor *>(object);
    const auto frame = m_frameView;
    // Once a pop is scheduled, further changes are ignored, so a burst of them leads to one pop.
    if (!descriptor || !frame || m_popScheduled)
        return;
    const auto content = contentView();
    bool foreign = false;
    // One selected grab point that belongs to neither the frame nor its content is enough to end
    // the session. An empty selection contains none and does not end it here.
    for (const auto &grabpoint : descriptor->selectedGrabpoints()) {
        const auto user = grabpoint->user();
        if (user.get() != static_cast<platform::Object *>(frame.get()) &&
            (!content || user.get() != static_cast<platform::Object *>(content.get()))) {
            foreign = true;
            break;
        }
    }
    if (!foreign)
        return;
    // Never inside the selection change itself: a later turn of the run loop.
    m_popScheduled = true;
    // A weak pointer, so that the pending timer does not keep the mode alive; if the mode is gone
    // by then, nothing happens.
    const std::weak_ptr<VRNFrameMaskEditMode> weak =
        std::static_pointer_cast<VRNFrameMaskEditMode>(self());
    QTimer::singleShot(0, [weak] {
        if (const auto mode = weak.lock())
            mode->scheduledPopFromStack();
    });
}

void VRNFrameMaskEditMode::scheduledPopFromStack()
{
    m_popScheduled = false;
    // The mode may have ended in another way between the scheduling and this turn of the run loop.
    if (!isActiveEditMode())
        return;
    // Copied before the pop, because resigning empties m_frameView and the frame is still needed
    // to drop its grab points from the selection.
    const auto frame = m_frameView;
    if (popFromStack() && frame)
        frame->deselectAllGrabpoints();
}
