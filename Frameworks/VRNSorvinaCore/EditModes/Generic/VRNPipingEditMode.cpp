/*
 * Links text frames into chains by turning clicks on frames, drags from flow handles and newly
 * drawn frames into one static step, pipeFrom, which picks a cut or a piping command and runs it.
 * The start frame and the current sub-mode are the shared state: the sub-mode's sub-identifier
 * gives the direction, and the start frame must be set before grab points are validated or
 * clicked, since without it none is accepted. A click defers its piping to a block on the main
 * thread, while a creation drag goes through the frame creation mode and comes back through the
 * delegate call didFinalizeCreationDragging.
 */
#include "VRNPipingEditMode.h"

#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLDocView/KPLDocView.h"
#include "DocumentModel/KPLFrameController/KPLFrameView.h"
#include "DocumentModel/KPLFrameRepresentation/KPLFrameRepresentation.h"
#include "DocumentModelCommands/ShapeRepresentations/VRNShapeRepresentationCutPipeCmd.h"
#include "DocumentModelCommands/ShapeRepresentations/VRNShapeRepresentationsPipingCmd.h"
#include "VRNSorvinaCore.h"

#include "AppKit/Cursors/VRNCursors.h"
#include "AppKit/EditModes/VRNEditModeManager/VRNEditModeManager.h"
#include "AppKit/Grabpoints/VRNEvent/VRNEvent.h"
#include "AppKit/Grabpoints/VRNGrabpointRepresentation/VRNGrabpointRepresentation.h"
#include "AppKit/QORProcessingWindow/QORProcessingWindowController.h"
#include "AppKit/QORProcessingWindow/QORProgress.h"
#include "Categories/ObjectExtensions.h"
#include "Commands/ApplicationCommands.h"

#include "Interface/Application.h"
#include "Interface/View.h"
#include "Interface/Window.h"
#include "Runtime/Log.h"

// The mode and both of its sub-modes carry this identifier, so only the sub-identifiers below tell
// the two directions apart.
const QString VRNPipingEditModeGroupIdentifier = QStringLiteral("VRNPipingEditModeGroupIdentifier");
const QString VRNPipingToEditModeIdentifier = QStringLiteral("VRNPipingToEditModeIdentifier");
const QString VRNPipingFromEditModeIdentifier = QStringLiteral("VRNPipingFromEditModeIdentifier");

PLATFORM_DEFINE_CLASS(VRNPipingEditMode, [](platform::Class &c) { c.setVersion(1); })

namespace {

// The Option bit of the modifier flags. It is tested with a mask, so other keys may be held too:
// Shift with Option is 0xA0000, and 0xA0000 & 0x80000 is still non-zero.
constexpr quint64 kPipingOptionFlag = 0x80000;
constexpr quint64 kMoverIdentifier = 100;

// The shared representation grab point controller owns the movers.
bool isRepresentationMover(const VRNGrabpointRepresentation &grabpoint)
{
    // The identifier alone is not enough, because another controller may number its own grab
    // points 100 as well. The owner's class name must match exactly, so a subclass under another
    // name would not count.
    const auto owner = grabpoint.grabpointOwner();
    return grabpoint.identifier() == kMoverIdentifier && owner &&
           owner->objectClass().name() == QLatin1String("KPLRepresentationGrabpointController");
}

// The frame comes from the view that the grab point has as its user; null when that user is
// missing or is not a KPLFrameView.
std::shared_ptr<KPLFrameRepresentation> frameOfMover(const VRNGrabpointRepresentation &grabpoint)
{
    auto *view = dynamic_cast<KPLFrameView *>(grabpoint.user().get());
    return view ? view->frameRepresentation() : nullptr;
}

} // namespace

VRNPipingEditMode::~VRNPipingEditMode()
{
    m_startRepresentation.reset();
    m_currentSubMode = nullptr;
}

void VRNPipingEditMode::init()
{
    // The base class is initialised first, and the values set afterwards are this mode's own.
    VRNGenericEditMode::init();
    setOwnerClass(&staticClass());
    setIdentifier(VRNPipingEditModeGroupIdentifier);
    setDefaultCursor(nullptr);
    // Each child is a plain VRNEditMode without piping logic of its own. The StandsForParent flag
    // and the shared owner class and identifier tie it to this mode, and its sub-identifier is
    // what pipeFrom later compares to find the direction.
    for (const QString &sub : {VRNPipingToEditModeIdentifier, VRNPipingFromEditModeIdentifier}) {
        auto child = VRNEditMode::editMode();
        child->changeEditModeFlag(VRNEditModeFlag::StandsForParent, true);
        child->setOwnerClass(&staticClass());
        child->setIdentifier(VRNPipingEditModeGroupIdentifier);
        child->setDefaultCursor(VRNAppKit::createPipedTextFrameCursor());
        child->setSubIdentifier(sub);
        addEditMode(child);
    }
}

// Follows the start frame, so the answer is null until one is set and may change whenever the
// start frame does.
KPLContentTypeHandler *VRNPipingEditMode::contentTypeHandler() const
{
    return m_startRepresentation ? m_startRepresentation->contentTypeHandler() : nullptr;
}

// Shows the cursor for several frames while Option is held, matching prepareForCreationDragging,
// where Option keeps the mode running after a new frame. Does nothing before a sub-mode has become
// first responder.
void VRNPipingEditMode::updateSubModeCursor(quint64 modifierFlags)
{
    if (!m_currentSubMode)
        return;
    m_currentSubMode->setCursor((modifierFlags & kPipingOptionFlag)
                                    ? VRNAppKit::createPipedTextFramesCursor()
                                    : VRNAppKit::createPipedTextFrameCursor());
}

bool VRNPipingEditMode::subEditModeBecomeFirstResponder(VRNEditMode &child)
{
    m_currentSubMode = &child;
    // The flags are read from the event being handled, so an Option key already down when the
    // sub-mode starts shows the right cursor at once. Without an application or a current event
    // they count as 0, meaning no modifiers.
    quint64 flags = 0;
    if (auto app = platform::Application::sharedApplication())
        if (const platform::Event *current = app->currentEvent())
            flags = quint64(current->modifierFlags());
    updateSubModeCursor(flags);
    return true;
}

void VRNPipingEditMode::flagsChanged(const platform::Event &event)
{
    // The sub-mode's cursor has to be set before the manager refreshes the document cursor, or the
    // refresh would still show the old one.
    updateSubModeCursor(quint64(event.modifierFlags()));
    VRNEditModeManager::updateDocumentCursor();
    VRNGenericEditMode::flagsChanged(event);
}

// Keeps the movers of frames that can take part and, as a side effect, gives each accepted one its
// cursor. The result is empty when there is no start frame or the start frame has no content.
QList<std::shared_ptr<VRNGrabpointRepresentation>> VRNPipingEditMode::validateGrabpoints(
    const QList<std::shared_ptr<VRNGrabpointRepresentation>> &grabpoints)
{
    QList<std::shared_ptr<VRNGrabpointRepresentation>> accepted;
    auto start = m_startRepresentation;
    auto startContent = start ? start->contentRepresentation() : nullptr;
    for (const auto &grabpoint : grabpoints) {
        if (!grabpoint || !isRepresentationMover(*grabpoint))
            continue;
        auto frame = frameOfMover(*grabpoint);
        if (!frame || !startContent)
            continue;
        auto content = frame->contentRepresentation();
        // Equal content is accepted without asking allowsBeingPipedTo; this lets the start frame
        // itself through, whose click cuts the chain.
        if (content != startContent && !startContent->allowsBeingPipedTo(content.get()))
            continue;
        // The open cursor marks the start frame, where a click cuts, and the other one marks
        // frames that a click would link.
        grabpoint->setCurrentCursor(frame == start ? VRNAppKit::openPipingCursor()
                                                   : VRNAppKit::pipingCursor());
        accepted.append(grabpoint);
    }
    return accepted;
}

// Checks the click again by the same rules as validateGrabpoints, then either ends the mode at
// once or schedules the piping.
void VRNPipingEditMode::grabpointClicked(const VRNEvent &event)
{
    auto grabpoint = event.grabpoint();
    if (!grabpoint || !isRepresentationMover(*grabpoint))
        return;
    auto clicked = frameOfMover(*grabpoint);
    auto clickedView = std::dynamic_pointer_cast<KPXAbstractView>(grabpoint->user());
    if (!clicked || !clickedView)
        return;
    if (auto docView = hostedDocView())
        docView->deselectAllItemsOnCurrentSheetWithSearchFlags(KPLSearchFlagsDeselect);
    auto startContent =
        m_startRepresentation ? m_startRepresentation->contentRepresentation() : nullptr;
    auto clickedContent = clicked->contentRepresentation();
    const bool pipeable = startContent && (clickedContent == startContent ||
                                           startContent->allowsBeingPipedTo(clickedContent.get()));
    // Holds the clicked view by value, so the view is still there when the deferred block calls
    // this. The frame is selected only if a mode was really popped from the stack.
    const auto endMode = [clickedView] {
        if (VRNEditModeManager::sharedEditModeManager()->popEditModeFromStack())
            clickedView->setSelected(true);
    };
    if (!pipeable) {
        endMode();
        return;
    }
    // The piping runs on the main thread in a later turn, while the
    // processing sheet shows; it ends the mode, selects the frame and shows
    // an error when it is done.
    auto progress = platform::create<QORProgress>(100);
    progress->setCancellable(false);
    progress->setLocalizedDescription(QString());
    // Progress stands at 50 of 100 while the piping waits and runs; the block sets it to 100 on
    // success, on failure and on an exception alike.
    progress->setCompletedUnitCount(50);
    auto view = hostingView();
    auto window = view ? view->window() : nullptr;
    if (window) {
        auto sheet = platform::create<QORProcessingWindowController>();
        QString title = VRNSorvinaCore::localizedString(QStringLiteral("MergeContentPipes"),
                                                        QStringLiteral("VRNPipingEditMode"));
        // A lookup that gives back the key itself found no translation, so the sheet gets an empty
        // title instead of showing the raw key.
        if (title == QLatin1String("MergeContentPipes"))
            title.clear();
        sheet->setTitle(title);
        // The handler's copy of the pointer keeps the window controller alive after this scope
        // ends, and resetting it there lets the controller go.
        sheet->beginProcessingSheetForWindow(
            window, progress, [sheet](const QORProgressPtr &) mutable { sheet.reset(); });
    }
    // Keeps the mode alive until the block has run, even if it leaves the stack before that.
    const auto keep = std::static_pointer_cast<VRNPipingEditMode>(self());
    QORFoundation::performBlockOnMainThread(
        keep,
        [keep, clicked, endMode, progress](const platform::ObjectPtr &) {
            platform::Error error;
            bool piped = false;
            // Whatever the piping meets (its frames' document may have gone
            // meanwhile), the mode ends and the processing sheet goes.
            try {
                // The start frame and the direction are read when the block runs, not when the
                // click happened. This must come before endMode, while the mode is still current.
                piped = keep->pipeFrom(keep->startRepresentation(), clicked, &error);
            } catch (...) {
                progress->setCompletedUnitCount(100);
                endMode();
                throw;
            }
            endMode();
            progress->setCompletedUnitCount(100);
            // A false result with an empty error means there was nothing to do, such as a click on
            // a start frame with no link to cut, so nothing is presented.
            if (!piped && (error.code() != 0 || !error.domain().isEmpty())) {
                if (const auto &present = VRNAppKit::commandEntryHooks().presentError)
                    present(error);
                else
                    keep->presentErrorOnHost(error);
            }
        },
        false);
}

bool VRNPipingEditMode::pipeFrom(const std::shared_ptr<KPLFrameRepresentation> &start,
                                 const std::shared_ptr<KPLFrameRepresentation> &other,
                                 platform::Error *error)
{
    // Without a current sub-mode this is false, so the direction falls back to piping from.
    const bool pipingTo =
        m_currentSubMode && m_currentSubMode->subIdentifier() == VRNPipingToEditModeIdentifier;
    return pipeFrom(start, other, pipingTo, error);
}

bool VRNPipingEditMode::pipeFrom(const std::shared_ptr<KPLFrameRepresentation> &start,
                                 const std::shared_ptr<KPLFrameRepresentation> &other,
                                 bool pipingTo, platform::Error *error)
{
    if (!start || !other)
        return false;
    if (start == other) {
        // A click on the start frame cuts its chain on the handle's side;
        // a frame without a link there has nothing to cut.
        const auto content = start->contentRepresentation();
        // In a chain A, B, C with B as start, piping to cuts between B and C and piping from cuts
        // between A and B. With C as start, piping to stops here because C is the last.
        if (!content || (pipingTo ? content->isLastInPipe() : content->isFirstInPipe()))
            return false;
        return VRNAppKit::createAndProcessCommandOfClass(
            VRNShapeRepresentationCutPipeCmd::staticClass(),
            [&](const VRNCommandPtr &command, platform::Error *e) {
                auto cut = std::static_pointer_cast<VRNShapeRepresentationCutPipeCmd>(command);
                return pipingTo ? cut->prepareToCutAfter(start, e)
                                : cut->prepareToCutBefore(start, true, e);
            },
            error);
    }
    return VRNAppKit::createAndProcessCommandOfClass(
        VRNShapeRepresentationsPipingCmd::staticClass(),
        [&](const VRNCommandPtr &command, platform::Error *e) {
            auto piping = std::static_pointer_cast<VRNShapeRepresentationsPipingCmd>(command);
            // The source always comes first in the chain. With start A and other B, piping to
            // makes A the source of B, and piping from makes B the source of A.
            return pipingTo ? piping->prepareWithSource(start, other, e)
                            : piping->prepareWithSource(other, start, e);
        },
        error);
}

bool VRNPipingEditMode::linkFramesByDrag(const std::shared_ptr<KPLFrameRepresentation> &handleFrame,
                                         const std::shared_ptr<KPLFrameRepresentation> &target,
                                         bool pipingTo)
{
    const auto startContent = handleFrame ? handleFrame->contentRepresentation() : nullptr;
    // The handle's own frame is refused here because pipeFrom would take equal frames as a request
    // to cut the chain.
    if (!target || target == handleFrame || !startContent ||
        !startContent->allowsBeingPipedTo(target->contentRepresentation().get()))
        return false;
    platform::Error error;
    if (pipeFrom(handleFrame, target, pipingTo, &error))
        return true;
    // This function is static and has no host view to present on, so without the application's
    // hook the message goes to the log.
    if (!error.isNull()) {
        if (const auto &present = VRNAppKit::commandEntryHooks().presentError)
            present(error);
        else
            platform::log(error.localizedDescription());
    }
    return false;
}

bool VRNPipingEditMode::prepareForCreationDragging(const platform::Event &event,
                                                   platform::Error *error)
{
    // Option is sampled once, at the start of the drag, and kept for didFinalizeCreationDragging;
    // pressing or releasing it during the drag changes nothing.
    m_oneShotCreation = !(quint64(event.modifierFlags()) & kPipingOptionFlag);
    auto manager = VRNEditModeManager::sharedEditModeManager();
    auto creation = std::dynamic_pointer_cast<VRNFrameCreationEditMode>(
        manager->editModeWithIdentifier(VRNFrameCreationEditModeIdentifier));
    if (!creation)
        return false;
    // The template frame, the descriptors and the delegate are all in place before the creation
    // mode prepares its drag. It is pushed on the stack only if that succeeds; otherwise the
    // delegate is taken back and this mode stays current.
    creation->prepareForCreationWithShapeEntry(nullptr, m_startRepresentation);
    creation->prepareStartUsingDesciptorsOf(*this);
    creation->setDelegate(this);
    if (creation->prepareForCreationDragging(event, error)) {
        manager->pushEditModeToStack(creation, self());
        return true;
    }
    creation->setDelegate(nullptr);
    return false;
}

void VRNPipingEditMode::didFinalizeCreationDragging(VRNCreationEditMode &mode)
{
    auto *creation = dynamic_cast<VRNFrameCreationEditMode *>(&mode);
    // Only the registered frame creation mode counts; a call from another creation mode, or one
    // that made no frame, leaves the start frame and the stack untouched.
    if (!creation || mode.identifier() != VRNFrameCreationEditModeIdentifier)
        return;
    auto made = creation->createdFrameRepresentation();
    if (!made)
        return;
    platform::Error error;
    if (!pipeFrom(m_startRepresentation, made, &error)) {
        if (const auto &present = VRNAppKit::commandEntryHooks().presentError)
            present(error);
        else
            presentErrorOnHost(error);
    }
    if (m_oneShotCreation)
        VRNEditModeManager::sharedEditModeManager()->popEditModeFromStack();
    else
        m_startRepresentation = made;
}
