/*
 * Gives the guides of a spread their draggable handles and carries out what is done with them. A
 * shared controller holds two kinds of grab point, one per direction, and from these it makes a
 * handle for each guide when a spread view is opened for editing. Each handle carries its guide as
 * object and its view as user, and later callbacks find their way back through these two links. A
 * drag runs through prepare, translate and finish or abort, which open, update and close an
 * editing bracket on the guide. Deleting and duplicating go through commands on the guide layer
 * container instead.
 */
#include "KPLPageContainerGrabpointController.h"

#include "KPLPageContainerRepresentation.h"
#include "KPLPageContainerView.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLHelplineShapeRepresentation/KPLHelplineShapeRepresentation.h"
#include "DocumentModel/KPLPageContainer/KPLPageContainer.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayer.h"
#include "DocumentModel/KPLRepresentationControllerUndoables/KPLRepresentationControllerUndoables.h"
#include "DocumentModelCommands/RepresentationContainer/VRNAddSubRepresentationCmd.h"
#include "DocumentModelCommands/RepresentationContainer/VRNRemoveSubRepresentationCmd.h"
#include "DocumentModelCommands/RepresentationContainer/VRNRepresentationContainer.h"
#include "VRNSorvinaCore.h"

#include "AppKit/Cursors/VRNCursors.h"
#include "AppKit/Grabpoints/VRNGrabpointOperation/VRNGrabpointOperation.h"
#include "AppKit/Transformations/VRNAffineTransform/VRNAffineTransform.h"
#include "Categories/ObjectCopying.h"
#include "Commands/ApplicationCommands.h"
#include "Foundation/VRNErrorTracker/VRNErrorTracker.h"

#include "Documents/Document.h"
#include "Interface/Event.h"
#include "Runtime/CachedCast.h"

PLATFORM_DEFINE_CLASS(KPLPageContainerGrabpointController,
                      [](platform::Class &c) { c.setVersion(1); })

namespace {

// Both variables are read and written only while gSharedLock is held.
std::shared_ptr<KPLPageContainerGrabpointController> gShared;
bool gAllocated = false;
QMutex gSharedLock;

// Null for a handle of another class as well as for one whose object is no guide, so callers can
// use the result as a test.
KPLHelplineShapeRepresentationPtr guideOfHandle(const VRNGrabpointRepresentation &handle)
{
    const auto *objectHandle =
        platform::cachedCast<const VRNObjectGrabpointRepresentation>(&handle);
    return objectHandle
               ? platform::cachedPointerCast<KPLHelplineShapeRepresentation>(objectHandle->object())
               : nullptr;
}

std::shared_ptr<KPLPageContainerView> spreadViewOfHandle(const VRNGrabpointRepresentation &handle)
{
    return platform::cachedPointerCast<KPLPageContainerView>(handle.user());
}

// Any missing link, from the controller to the represented container, gives null.
KPLPageContainerPtr spreadOfView(const KPLPageContainerView &view)
{
    const auto *controller = view.representationController();
    const auto representation = controller
                                    ? platform::cachedPointerCast<KPLPageContainerRepresentation>(
                                          controller->representation())
                                    : nullptr;
    return representation ? representation->pageContainer() : nullptr;
}

// The platform document that carries the undo steps of the view's model.
platform::ObjectPtr baseDocumentOfView(const KPLPageContainerView &view)
{
    const auto model = view.documentModelRoot();
    return model ? model->baseDocument() : nullptr;
}

} // namespace

// The lock is held until the kinds are set up, so no thread can get a controller whose table is
// still empty. Nothing called from initializeGrabpoints may ask for the shared controller, because
// the mutex is not recursive.
std::shared_ptr<KPLPageContainerGrabpointController>
KPLPageContainerGrabpointController::sharedController()
{
    QMutexLocker locker(&gSharedLock);
    if (!gShared) {
        gShared = platform::create<KPLPageContainerGrabpointController>();
        gAllocated = true;
        gShared->initializeGrabpoints();
    }
    return gShared;
}

// The first call yields the shared controller itself; once that exists, further calls get null and
// no second instance is made. The inner block releases the mutex before sharedController() locks
// it again, which would otherwise deadlock.
std::shared_ptr<KPLPageContainerGrabpointController> KPLPageContainerGrabpointController::alloc()
{
    {
        QMutexLocker locker(&gSharedLock);
        if (gAllocated)
            return nullptr;
    }
    return sharedController();
}

void KPLPageContainerGrabpointController::initializeGrabpoints()
{
    struct KindSpec
    {
        quint64 identifier;
        VRNCursorPtr cursor;
        quint64 flags;
        VRNGrabpointStyle style;
        quint64 operations;
        QString nameKey;
    };
    const KindSpec specs[] = {
        {KPLHorizontalHelplineGrabpointIdentifier, VRNAppKit::resizeGrabpointTopBottomCursor(),
         0x10004810, VRNGrabpointStyle::HorizontalLine, 0x1400A,
         QStringLiteral("KPLHelplineObjectHorLineName")},
        {KPLVerticalHelplineGrabpointIdentifier, VRNAppKit::resizeGrabpointLeftRightCursor(),
         0x10002810, VRNGrabpointStyle::VerticalLine, 0x14005,
         QStringLiteral("KPLHelplineObjectVerLineName")},
    };
    for (const KindSpec &spec : specs) {
        // The kind has no size of its own. The area of a handle depends on its guide and is given
        // when the handle is made in addContentGrabpointsToView.
        auto kind = VRNGrabpoint::createWithDefaultSize({0, 0});
        kind->setIdentifier(spec.identifier);
        kind->setDefaultCursor(spec.cursor);
        kind->setDefaultFlags(spec.flags);
        kind->setStyle(quint64(spec.style));
        kind->setOperationMask(spec.operations);
        kind->setDefaultColor(platform::Color::calibratedRGB(0, 0, 1, 0.1));
        // compareGrabpointByPriority recognises the controller's own kinds by this owner.
        kind->setOwner(self());
        kind->setShadow(std::nullopt);
        QString name = VRNSorvinaCore::localizedString(spec.nameKey, QStringLiteral("Grabpoints"));
        // Getting the key back means that no translation was found, so a readable placeholder is
        // used in place of the raw key.
        if (name == spec.nameKey)
            name = QStringLiteral("Not Translated");
        kind->setName(name);
        m_kinds.insert(spec.identifier, kind);
    }
}

// An unknown identifier gives a null pointer, the default value of the map.
VRNGrabpointPtr
KPLPageContainerGrabpointController::grabpointForIdentifier(quint64 identifier) const
{
    return m_kinds.value(identifier);
}

// Among the controller's own kinds the lower identifier comes first: 5 against 3 is descending, 3
// against 5 ascending. Equal identifiers also give ascending, never "same", and a second grab
// point of another owner always comes after the first.
int KPLPageContainerGrabpointController::compareGrabpointByPriority(
    const VRNGrabpoint &first, const VRNGrabpoint &second) const
{
    if (second.owner().get() != this)
        return VRNOrderedAscending;
    return second.identifier() < first.identifier() ? VRNOrderedDescending : VRNOrderedAscending;
}

// Identifier and object must both fit. Several methods below dereference guideOfHandle() without a
// null check and rely on this test having passed.
bool KPLPageContainerGrabpointController::isGuideHandle(const Handle &handle)
{
    const quint64 id = handle.identifier();
    return (id == KPLHorizontalHelplineGrabpointIdentifier ||
            id == KPLVerticalHelplineGrabpointIdentifier) &&
           guideOfHandle(handle) != nullptr;
}

void KPLPageContainerGrabpointController::addGrabpointsToView(KPXAbstractView &view)
{
    // Views that are not open for content editing get no handles, and that is no error. An open
    // view that is not selected is reported and gets none either.
    if (!(view.editStateOptions() & 8))
        return;
    if (view.isSelected())
        addContentGrabpointsToView(view);
    else
        VRN_REPORT_ERROR(view.self(), &staticClass(),
                         QStringLiteral("Cannot add grabpoints to a view with edit state "
                                        "KPLViewEditContent if view is not selected!"));
}

void KPLPageContainerGrabpointController::addContentGrabpointsToView(KPXAbstractView &view)
{
    auto *spreadView = platform::cachedCast<KPLPageContainerView>(&view);
    if (!spreadView || !spreadView->helplinesAreEditable())
        return;
    const KPLPageContainerPtr spread = spreadOfView(*spreadView);
    if (!spread)
        return;
    const auto delegate = std::static_pointer_cast<KPLPageContainerGrabpointController>(self());
    for (const KPLHelplineShapeRepresentationPtr &guide : spread->helplineShapeRepresentations()) {
        const quint64 flags = guide->helplineFlags();
        const platform::Rect p = guide->pathBounds();
        VRNGrabpointPtr kind;
        platform::Rect bounds;
        // Horizontal is tested first and decides for a guide that carries both flags. A guide with
        // neither flag gets no handle.
        if (flags & KPLHelplineHorizontalLineFlag) {
            kind = m_kinds.value(KPLHorizontalHelplineGrabpointIdentifier);
            // The area is relative to the handle's position and extends the line by 3 units to
            // either side, as a line has no thickness to grab. A horizontal path 800 wide starting
            // at 0 gives (0, -3, 800, 6); in the vertical case a path of width 0 and height 600 at
            // the origin gives (-3, 0, 6, 600).
            bounds = platform::Rect(p.minX(), -3, p.width(), 6);
        } else if (flags & KPLHelplineVerticalLineFlag) {
            kind = m_kinds.value(KPLVerticalHelplineGrabpointIdentifier);
            bounds = platform::Rect(p.minX() - 3, p.minY(), p.width() + 6, p.height());
        } else {
            continue;
        }
        auto handle =
            VRNGrabpointRepresentation::createRepresentationOf<VRNObjectGrabpointRepresentation>(
                kind, guide->transformPoint({0, 0}), bounds);
        // guideOfHandle() reads the object and spreadViewOfHandle() the user. Without either link
        // the callbacks below would treat the handle as belonging to no guide or no spread.
        handle->setObject(guide);
        handle->setDelegate(delegate);
        handle->setUser(view.self());
        view.addBackgroundGrabpoint(handle);
    }
}

// The position is taken from the guide's origin, the same point used when the handle was made, so
// a handle follows a guide moved by other means.
void KPLPageContainerGrabpointController::updateGrabpointOfOwner(Handle &handle,
                                                                 const platform::ObjectPtr &)
{
    if (!isGuideHandle(handle))
        return;
    handle.setPosition(guideOfHandle(handle)->transformPoint({0, 0}));
}

// The bracket opened here has to be closed by finishGrabpointOperationForGrabpoint or
// abortGrabpointOperationForGrabpoint. Handles without a guide are let through, so they do not
// stop an operation on several handles.
bool KPLPageContainerGrabpointController::prepareGrabpointForOperation(Handle &handle, Operation &,
                                                                       platform::Error *)
{
    if (const auto guide = guideOfHandle(handle))
        guide->beginEditing();
    return true;
}

unsigned KPLPageContainerGrabpointController::resizeFlagsForModifierFlags(quint64 modifierFlags)
{
    // Shift gives 1, the alternate key 2, and both together 3.
    unsigned flags = 0;
    if (modifierFlags & platform::ShiftKeyMask)
        flags |= 1;
    if (modifierFlags & platform::AlternateKeyMask)
        flags |= 2;
    return flags;
}

void KPLPageContainerGrabpointController::grabpointTranslate(Handle &handle, double dx, double dy,
                                                             Operation *operation)
{
    platform::Point position = handle.transformedPosition();
    // The operation mask decides which part of the movement counts. A handle at (100, 50) that may
    // only move vertically goes to (100, 57) for a movement of (12, 7).
    if (handle.operationMask() & VRNGrabpointOperationType::MoveHorizontally)
        position.x += dx;
    if (handle.operationMask() & VRNGrabpointOperationType::MoveVertically)
        position.y += dy;
    // The movement is added before the conversion, because both it and the transformed position
    // are given ahead of this transform. Without a transform the position is used as it is.
    const auto fromDoc = handle.fromDocTransform();
    if (fromDoc)
        position = fromDoc->transformStruct().transformPoint(position);
    if (isGuideHandle(handle)) {
        const auto guide = guideOfHandle(handle);
        guide->setPathBoundsPoint(
            8, position, KPLTransformMode::Carry,
            resizeFlagsForModifierFlags(operation ? operation->modifierFlags() : 0));
        guide->processEditingLiveUpdate();
        return;
    }
    // For any other handle nothing is moved here; the representation of the spread only runs its
    // live update.
    if (const auto view = spreadViewOfHandle(handle))
        if (auto *c = view->representationController())
            if (const auto r = c->representation())
                r->processEditingLiveUpdate();
}

void KPLPageContainerGrabpointController::finishGrabpointOperationForGrabpoint(Operation &operation,
                                                                               Handle &handle)
{
    if (!isGuideHandle(handle))
        return;
    const auto guide = guideOfHandle(handle);
    // The two highest bits are masked out before comparing, so 0x80000003 counts as type 3.
    const quint64 type = operation.type() & ~quint64(0xC0000000);
    if (type != 3 && type != 4 && type != 8 && type != 12) {
        // The bracket opened when the operation was prepared must not stay
        // open: an operation that does not move guides leaves them as they
        // were.
        guide->abortEditing();
        return;
    }
    // The old prefix is fetched while the bracket is still open, since it belongs to the state
    // before the drag. The new one is read after endEditing(), when the move is complete.
    const VRNTransformPrefixPtr oldPrefix = guide->oldTransformPrefix();
    guide->endEditing();
    const auto view = spreadViewOfHandle(handle);
    const auto document =
        platform::cachedPointerCast<platform::Document>(view ? baseDocumentOfView(*view) : nullptr);
    // The guide has already been moved at this point, so what follows only concerns undo. If
    // document, undo manager or old prefix is missing, the move stands without an undo step.
    if (document && document->undoManager() && oldPrefix)
        KPLRepresentationControllerUndoables::setTransformPrefix(
            *document->undoManager(), document.get(), guide, guide->transformPrefix(), oldPrefix,
            KPLTransformMode::Keep);
    // Of the types accepted above only 3 has one of the two lowest bits set; 4, 8 and 12 give 0.
    // So the handle is deselected only after an operation of type 3 that involved this single
    // handle.
    if ((operation.type() & 3) && operation.grabpoints().size() == 1)
        operation.deselectGrabpointWhenOperationFinished(
            std::static_pointer_cast<VRNGrabpointRepresentation>(handle.self()), true);
}

void KPLPageContainerGrabpointController::abortGrabpointOperationForGrabpoint(Operation &,
                                                                              Handle &handle)
{
    if (const auto guide = guideOfHandle(handle))
        guide->abortEditing();
}

// Only a change of the selected flag matters. The view redraws just the area of the handle and is
// then told that its selection has changed.
void KPLPageContainerGrabpointController::grabpointFlagChangedTo(Handle &handle, quint64 mask, bool)
{
    if (!(mask & VRNGrabpointFlag::Selected))
        return;
    if (const auto view = platform::cachedPointerCast<KPXAbstractView>(handle.user())) {
        view->setNeedsDisplayInRect(handle.frameOversize());
        view->selectionDidChange();
    }
}

bool KPLPageContainerGrabpointController::removeGrabpoint(Handle &handle, platform::Error *error)
{
    if (!isGuideHandle(handle))
        return true;
    const auto view = spreadViewOfHandle(handle);
    const KPLPageContainerPtr spread = view ? spreadOfView(*view) : nullptr;
    const auto guides = spread ? spread->guideLayerContainer() : nullptr;
    const auto guide = guideOfHandle(handle);
    // True here means that there is nothing to remove, not that something was removed. False is
    // left to a command that fails, with the details in error.
    if (!guides)
        return true;
    return VRNAppKit::createAndProcessCommandOfClass(
        VRNRemoveSubRepresentationCmd::staticClass(),
        [&](const VRNCommandPtr &command, platform::Error *e) {
            auto remove = std::static_pointer_cast<VRNRemoveSubRepresentationCmd>(command);
            // The hook may be unset, so it is tested before it is called. Without a current
            // document no target is set on the command.
            if (const auto current = VRNAppKit::commandEntryHooks().currentDocument
                                         ? VRNAppKit::commandEntryHooks().currentDocument()
                                         : nullptr)
                remove->setTarget(current);
            // Counted as the command counts, above any master elements.
            return remove->prepareWithDestination(
                guides, VRNRepresentationContainer(guides).indexOf(guide.get()), true, e);
        },
        error);
}

bool KPLPageContainerGrabpointController::grabpointDelete(Handle &handle, Operation *,
                                                          platform::Error *error)
{
    return removeGrabpoint(handle, error);
}

// Like removal, this returns true when there is nothing to do: no guide, no guide layer container
// or no copy.
bool KPLPageContainerGrabpointController::grabpointDuplicate(Handle &handle,
                                                             const platform::Size &offset,
                                                             platform::Error *error)
{
    if (!isGuideHandle(handle))
        return true;
    const auto view = spreadViewOfHandle(handle);
    const KPLPageContainerPtr spread = view ? spreadOfView(*view) : nullptr;
    const auto guides = spread ? spread->guideLayerContainer() : nullptr;
    if (!guides)
        return true;
    const auto copy = platform::cachedPointerCast<KPLHelplineShapeRepresentation>(
        QORFoundation::copyWithCopySpec(guideOfHandle(handle), 3));
    if (!copy)
        return true;
    const bool horizontal = handle.identifier() == KPLHorizontalHelplineGrabpointIdentifier;
    // The copy moves only across its own direction, as a shift along the line would not set it
    // apart from the original. An offset of (10, 15) moves a horizontal guide by (0, 15) and a
    // vertical one by (10, 0). This happens before the insertion, so the command adds the guide at
    // its final place.
    copy->translateRelativeBy(horizontal ? platform::Point(0, offset.height)
                                         : platform::Point(offset.width, 0),
                              KPLTransformMode::Carry);
    // The view cannot be null any more: without it there would have been no guide layer container
    // and the method would have returned.
    const platform::ObjectPtr target = baseDocumentOfView(*view);
    return VRNAppKit::createAndProcessCommandOfClass(
        VRNAddSubRepresentationCmd::staticClass(),
        [&](const VRNCommandPtr &command, platform::Error *e) {
            auto add = std::static_pointer_cast<VRNAddSubRepresentationCmd>(command);
            if (target)
                add->setTarget(target);
            return add->prepareWithDestination(guides, copy, e);
        },
        error);
}
