/*
 * Supplies the handles on representation views and turns what is done with them into model
 * changes. One shared controller makes the handle kinds, places handles on views, and then takes
 * part in each operation: preparing opens an edit on the representation, the geometric steps
 * change it live, and finishing closes the edit and registers the undo steps, while aborting takes
 * the edit back. Records kept in the operation, one per mover plus a list of the old superviews,
 * link these phases, so the later ones rely on preparation having run. Deleting, duplicating,
 * aliasing and pasteboard writing use the same handles.
 */
#include "KPLRepresentationGrabpointController.h"

#include "KPLRepresentationController.h"

#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLContentRepresentationController/KPLContentRepresentationView.h"
#include "DocumentModel/KPLContentType/KPLContentType.h"
#include "DocumentModel/KPLContentType/KPLContentTypeHandler.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLDoc/KPLDocUndoables.h"
#include "DocumentModel/KPLDocView/KPLDocView.h"
#include "DocumentModel/KPLDocView/KPLDocViewPosDescriptor.h"
#include "DocumentModel/KPLDocView/KPLDocViewSelectionDescriptor.h"
#include "DocumentModel/KPLDocView/KPLSheetView.h"
#include "DocumentModel/KPLFrameController/KPLFrameView.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayerView.h"
#include "DocumentModel/KPLRepresentationController/KPLRepresentationView.h"
#include "DocumentModel/KPLRepresentationControllerUndoables/KPLRepresentationControllerUndoables.h"
#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"
#include "DocumentModel/KPLShapeRepresentationController/KPLShapeRepresentationView.h"
#include "DocumentModelCommands/RepresentationContainer/VRNAddSubRepresentationCmd.h"
#include "DocumentModelCommands/RepresentationContainer/VRNMoveSubRepresentationCmd.h"
#include "DocumentModelCommands/RepresentationContainer/VRNRemoveSubRepresentationCmd.h"
#include "DocumentModelCommands/RepresentationContainer/VRNRepresentationContainer.h"
#include "DocumentModelCommands/ShapeRepresentations/VRNSetContentCmd.h"
#include "DocumentModelCommands/ShapeRepresentations/VRNSetContentRepresentationCmd.h"
#include "DocumentModelCommands/Transformations/VRNFlipItemCmd.h"
#include "DocumentModelCommands/Transformations/VRNMoveRelativeCmd.h"
#include "DocumentModelCommands/Transformations/VRNResizeItemCmd.h"
#include "DocumentModelCommands/Transformations/VRNRotateItemCmd.h"
#include "DocumentModelCommands/Transformations/VRNScaleItemCmd.h"
#include "DocumentModelCommands/Transformations/VRNSkewItemCmd.h"
#include "VRNSorvinaCore.h"

#include "AppKit/Cursors/VRNCursors.h"
#include "AppKit/Grabpoints/VRNGrabpointOperation/VRNGrabpointOperation.h"
#include "AppKit/Transformations/VRNAffineTransform/VRNAffineTransform.h"
#include "AppKit/VRNPasteboardObject/VRNPasteboardObject.h"
#include "Categories/GeometryExtensions.h"
#include "Categories/ObjectCopying.h"
#include "Commands/ApplicationCommands.h"
#include "VRNAppKit.h"

#include "Documents/Document.h"
#include "Foundation/UserDefaults.h"
#include "Interface/Alert.h"
#include "Interface/Cursor.h"
#include "Interface/Event.h"

#include "Runtime/CachedCast.h"
#include "Runtime/Range.h"

#include <QCursor>
#include <QMutex>

#include <algorithm>

using platform::Point;
using platform::Rect;
using platform::Size;

PLATFORM_DEFINE_CLASS(KPLRepresentationGrabpointController,
                      [](platform::Class &c) { c.setVersion(1); })

const QString VRNClosedObjectImage = QStringLiteral("OpenObjectArrowRight.pdf");
const QString VRNOpenedObjectImage = QStringLiteral("OpenObjectArrowDown.pdf");
// The frame and content representation pasteboard types are defined with
// the generic edit mode, which writes them.
const QString VRNSorvinaContentPboardType = QStringLiteral("VRNSorvinaContentPboardType");

namespace {

// Created on first use and kept from then on; the mutex below guards the creation.
std::shared_ptr<KPLRepresentationGrabpointController> gSharedController;
QMutex gSharedControllerLock;

// These bits accompany the drag bits and say what the drag leaves behind. Finishing and aborting
// mask them off before they compare the operation type, so a copy drag is handled where a plain
// drag is.
constexpr quint64 CopyOrAliasBits =
    VRNGrabpointOperationType::CopyOnDrag | VRNGrabpointOperationType::AliasOnDrag;
constexpr quint64 DragBits =
    VRNGrabpointOperationType::DragHorizontally | VRNGrabpointOperationType::DragVertically;
// Bit 1 of a representation controller: views follow inserted and removed
// sub-representations.
constexpr quint64 FollowSubRepresentations = 1;
// Tested against a view's editStateOptions() to tell whether it is open for content editing.
constexpr quint64 EditStateOpened = 8;

// Scratch keys of a drag.
const QString StartSheetKey = QStringLiteral("KPLRepresentationControllerStartSheet");
// Holds one entry per user in the order of the users, null entries included, so that a user's
// index finds its old superview.
const QString OldSuperviewsKey = QStringLiteral("oldSuperviews");
// The ghost: a copy of the dragged view that stays at the starting place during a move drag.
const QString ViewCopyKey = QStringLiteral("viewCopy");
const QString SuperviewKey = QStringLiteral("superview");
const QString IndexKey = QStringLiteral("index");
// The command is prepared at the start of the drag, when the source container is still the
// original one, and gets its destination only at the end.
const QString MoveCommandKey = QStringLiteral("moveSubRepCmd");
// The user, kept for the end of the drag: a view that remakes its handles
// lets go of the old ones.
const QString UserKey = QStringLiteral("user");

KPLRepresentationGrabpointController::OutOfBoundsPresenter &outOfBoundsPresenter()
{
    // Empty until setOutOfBoundsPresenter() fills it; while it is empty,
    // shouldFinishGrabpointOperation shows a modal alert.
    static KPLRepresentationGrabpointController::OutOfBoundsPresenter presenter;
    return presenter;
}

std::shared_ptr<KPLRepresentationView> userOf(const VRNGrabpointRepresentation &handle)
{
    return platform::cachedPointerCast<KPLRepresentationView>(handle.user());
}

// Accepts null and gives null for a view of another kind, a view without a controller or a
// controller without a representation. Callers can therefore chain it with a superview that may be
// absent and test just the result.
KPLRepresentationPtr representationShownBy(const KPXAbstractView *view)
{
    const auto *representationView = platform::cachedCast<const KPLRepresentationView>(view);
    const auto *controller =
        representationView ? representationView->representationController() : nullptr;
    return controller ? controller->representation() : nullptr;
}

KPLRepresentationPtr representationOf(const VRNGrabpointRepresentation &handle)
{
    const auto user = userOf(handle);
    return representationShownBy(user.get());
}

// The content that holds the sub-representations of a content
// representation view (a layer, a group), or null.
KPLContentPtr contentOfView(const KPXAbstractView *view)
{
    if (!platform::cachedCast<const KPLContentRepresentationView>(view))
        return nullptr;
    const auto representation =
        platform::cachedPointerCast<KPLContentRepresentation>(representationShownBy(view));
    return representation ? representation->content() : nullptr;
}

// The container a representation view's sub-representations live in: the
// content of a content representation, else the representation itself.
KPLObjectPtr sourceContainerOfView(const KPXAbstractView *view)
{
    const KPLRepresentationPtr representation = representationShownBy(view);
    // For a content representation the answer is its content even when that is null; it does not
    // fall back to the representation. The preparation of a drag treats a null container as a
    // failure.
    if (const auto content = platform::cachedPointerCast<KPLContentRepresentation>(representation))
        return content->content();
    return representation;
}

platform::DocumentPtr baseDocumentOf(const KPLRepresentation &representation)
{
    // Undo registration and command targets both start here. A null result means there is no
    // document to register with: the helpers below then skip the undo step, and commands run
    // without a target being set.
    return platform::cachedPointerCast<platform::Document>(representation.baseDocumentOfModel());
}

KPLDocView *docViewOf(const KPXAbstractView &view)
{
    return platform::cachedCast<KPLDocView>(view.documentView());
}

// Runs the change on the content's controllers with view following switched
// off, so that the caller moves the views itself.
void withoutViewFollowing(const KPXAbstractView *containerView, const std::function<void()> &change)
{
    auto *controller =
        containerView
            ? platform::cachedCast<KPLRepresentationController>(containerView->controller())
            : nullptr;
    // Remembers the earlier state, so a controller whose following was already off stays off
    // afterwards. The change itself runs in either case, also when the container view or its
    // controller is missing.
    const bool was =
        controller && controller->checkRepresentationControllerFlag(FollowSubRepresentations);
    if (was)
        controller->changeRepresentationControllerFlag(FollowSubRepresentations, false);
    change();
    if (was)
        controller->changeRepresentationControllerFlag(FollowSubRepresentations, true);
}

// The typed form of the record that preparation stores for a mover. Any member can be null: the
// ghost may not have been made, and a handle without a record gives four nulls.
struct MoverRecord
{
    std::shared_ptr<KPLRepresentationView> user;
    KPXAbstractViewPtr ghost;
    KPXAbstractViewPtr superview;
    std::shared_ptr<VRNMoveSubRepresentationCmd> moveCommand;
};

MoverRecord moverRecordOf(const VRNGrabpointOperation &operation,
                          const VRNGrabpointRepresentation &handle)
{
    // A handle for which nothing was stored yields an empty map, and each missing key then
    // converts to a null pointer, so callers need no separate test for the record.
    const QVariantMap record = operation.objectForGrabpoint(&handle).toMap();
    return {platform::objectFromVariant<KPLRepresentationView>(record.value(UserKey)),
            platform::objectFromVariant<KPXAbstractView>(record.value(ViewCopyKey)),
            platform::objectFromVariant<KPXAbstractView>(record.value(SuperviewKey)),
            platform::objectFromVariant<VRNMoveSubRepresentationCmd>(record.value(MoveCommandKey))};
}

// Can be called again for the same handle: the second time no ghost is found. The redisplay is
// asked for before the view leaves its superview, while its area is still known there.
void removeGhost(VRNGrabpointOperation &operation, const VRNGrabpointRepresentation &handle)
{
    const MoverRecord record = moverRecordOf(operation, handle);
    if (record.ghost) {
        record.ghost->setNeedsDisplay();
        record.ghost->removeFromSuperview();
    }
    // Only the ghost's entry is dropped. The user and the move command must stay, because
    // finishStructureChangeForOperation reads them later.
    QVariantMap stored = operation.objectForGrabpoint(&handle).toMap();
    stored.remove(ViewCopyKey);
    operation.setObjectForGrabpoint(stored, &handle);
}

bool isResizeHandle(quint64 identifier)
{
    // Depends on the eight resize identifiers lying together between the left top and the bottom
    // middle one. An identifier added inside that range would be treated as a resize handle
    // everywhere.
    return identifier >= KPLRepresentationLeftTopGrab &&
           identifier <= KPLRepresentationBottomMidGrab;
}

bool opensEditBracket(quint64 identifier)
{
    // The handles whose drags change the representation. Preparing and aborting share this test,
    // so that an edit opened by one is taken back by the other; the open-object handle is not
    // among them.
    return identifier == KPLRepresentationMoverGrab ||
           identifier == KPLRepresentationRotationGrab || isResizeHandle(identifier);
}

// The bounds point a handle stands on.
unsigned boundsPointOfIdentifier(quint64 identifier)
{
    // Sides are numbered 0 to 3 from the top through left, bottom and right, and corners 4 to 7
    // from left top through right top, right bottom and left bottom. QORGetPointOfRect and the
    // tags of the rotation zones use the same numbers. Other identifiers, the mover among them,
    // give 8, which grabpointTranslate passes on for a move.
    switch (identifier) {
    case KPLRepresentationLeftTopGrab:
        return 4;
    case KPLRepresentationRightTopGrab:
        return 5;
    case KPLRepresentationLeftBottomGrab:
        return 7;
    case KPLRepresentationRightBottomGrab:
        return 6;
    case KPLRepresentationLeftMidGrab:
        return 1;
    case KPLRepresentationRightMidGrab:
        return 3;
    case KPLRepresentationTopMidGrab:
        return 0;
    case KPLRepresentationBottomMidGrab:
        return 2;
    default:
        return 8;
    }
}

Point docToUser(const VRNGrabpointRepresentation &handle, const Point &point)
{
    // Handle positions and centres come in document coordinates, while representations are changed
    // in those of the handle's user. Without a transform the point is passed on unchanged.
    const auto fromDoc = handle.fromDocTransform();
    return fromDoc ? fromDoc->transformStruct().transformPoint(point) : point;
}

void registerPrefixChange(KPLRepresentation &representation, const VRNTransformPrefixPtr &oldPrefix,
                          KPLTransformMode mode)
{
    const platform::DocumentPtr document = baseDocumentOf(representation);
    if (!document || !document->undoManager() || !oldPrefix)
        return;
    // The representation already has its new prefix at this point, so both values are handed over:
    // the present one and the one to go back to. The mode goes along so that sub-representations
    // are treated on undo as they were in the drag.
    KPLRepresentationControllerUndoables::setTransformPrefix(
        *document->undoManager(), document.get(),
        std::static_pointer_cast<KPLRepresentation>(representation.self()),
        representation.transformPrefix(), oldPrefix, mode);
}

// A drag's changes are registered directly, keeping the action name: the
// step they make is named after the drag.
void nameDragStep(const KPLRepresentation &representation, const QString &name)
{
    const platform::DocumentPtr document = baseDocumentOf(representation);
    const platform::UndoManagerPtr undo = document ? document->undoManager() : nullptr;
    // While an undo or redo is running the name is left alone, so the step being replayed keeps
    // its own.
    if (undo && !undo->isUndoing() && !undo->isRedoing())
        undo->setActionName(name);
}

void registerBoundsAndPrefixChange(KPLRepresentation &representation, const Rect &oldBounds,
                                   const VRNTransformPrefixPtr &oldPrefix, KPLTransformMode mode)
{
    const platform::DocumentPtr document = baseDocumentOf(representation);
    if (!document || !document->undoManager())
        return;
    const auto self = std::static_pointer_cast<KPLRepresentation>(representation.self());
    // The bounds are registered whenever there is an undo manager, the transform only when an old
    // one was kept.
    KPLRepresentationControllerUndoables::setPathBounds(*document->undoManager(), document.get(),
                                                        self, representation.pathBounds(),
                                                        oldBounds, mode);
    if (oldPrefix)
        KPLRepresentationControllerUndoables::setTransformPrefix(
            *document->undoManager(), document.get(), self, representation.transformPrefix(),
            oldPrefix, mode);
}

// The users' handles come back where the views stand now, which after a
// drag is far from where they were hidden: that whole area is redrawn, the
// handles' extent with it.
void showHandlesOfUsers(const QList<platform::ObjectPtr> &users)
{
    for (const platform::ObjectPtr &user : users)
        if (const auto view = platform::cachedPointerCast<KPXAbstractView>(user)) {
            view->showGrabpoints();
            view->setNeedsDisplay();
        }
}

// Whether the drag's master is a rotation handle: the operation is a move
// by type, but its handles turn.
bool isTurnByRotationHandle(const VRNGrabpointOperation &operation)
{
    const VRNGrabpointRepresentationPtr master = operation.masterGrab();
    return master && master->identifier() == KPLRepresentationRotationGrab;
}

// Closes the edit bracket keeping the old values for the undo registration.
struct ClosedEdit
{
    // Stays null when no edit was open, which the registration helpers take as nothing to register
    // for the transform.
    VRNTransformPrefixPtr oldPrefix;
    Rect oldBounds;
    quint64 oldFlags = 0;
};

ClosedEdit closeEditBracket(KPLRepresentation &representation)
{
    ClosedEdit closed;
    // Without an open edit the old values are simply the present ones. A comparison of old and new
    // flags then finds no difference, and the null prefix stops registerPrefixChange.
    if (!representation.isEditing())
        return {nullptr, representation.pathBounds(), representation.representationFlags()};
    // The old values belong to the open edit and have to be read before endEditing() closes it.
    closed.oldPrefix = representation.oldTransformPrefix();
    closed.oldBounds = representation.oldPathBounds();
    closed.oldFlags = representation.oldRepresentationFlags();
    // Once an edit was open, callers get a usable prefix: with no old one recorded, the present
    // one stands in.
    if (!closed.oldPrefix)
        closed.oldPrefix = representation.transformPrefix();
    representation.endEditing();
    return closed;
}

bool presentOnUser(const VRNGrabpointRepresentation &handle, const platform::Error &error)
{
    return VRNGrabpointRepresentation::presentErrorThroughUser(handle.user(), error);
}

VRNImagePtr namedImage(const QString &name)
{
    // Gives null both for a name without a file and for a file that does not load, so a missing
    // picture leaves a handle without an image rather than failing.
    const QString path = VRNAppKit::pathForImageNamed(name);
    if (path.isEmpty())
        return nullptr;
    const platform::Image image = platform::Image::fromFile(path);
    return image.isNull() ? nullptr : std::make_shared<const platform::Image>(image);
}

} // namespace

// ---- Singleton and kinds

std::shared_ptr<KPLRepresentationGrabpointController>
KPLRepresentationGrabpointController::sharedController()
{
    // The lock is held until the controller is filled and registered, so a second thread cannot
    // receive it half built.
    QMutexLocker locker(&gSharedControllerLock);
    if (!gSharedController) {
        gSharedController = platform::create<KPLRepresentationGrabpointController>();
        // The kinds must exist before the registration below, because views ask the registered
        // controller for handles made from them. It runs on the created object and not in a
        // constructor since each kind is given self().
        gSharedController->initializeGrabpoints();
        // Every kind of representation view (shapes, frames, contents) takes
        // the handles: each gets a list of its own before the registration
        // fills them all.
        for (const platform::Class *cls : platform::Class::allClasses())
            if (cls->isSubclassOf(KPLRepresentationView::staticClass()) &&
                !KPXGrabpointControllers::grabpointControllers(*cls))
                KPXGrabpointControllers::initializeForGrabpointRegistration(*cls);
        KPLRepresentationView::registerSharedGrabpointController(gSharedController);
    }
    return gSharedController;
}

// Builds one kind for each identifier and keeps it in m_kinds, where the code that places handles
// looks it up without a null test. An identifier used there needs a row here.
void KPLRepresentationGrabpointController::initializeGrabpoints()
{
    const VRNCursorPtr diagonalDown = VRNAppKit::resizeGrabpointLeftTopRightBottomCursor();
    const VRNCursorPtr diagonalUp = VRNAppKit::resizeGrabpointLeftBottomRightTopCursor();
    const VRNCursorPtr across = VRNAppKit::resizeGrabpointLeftRightCursor();
    const VRNCursorPtr upDown = VRNAppKit::resizeGrabpointTopBottomCursor();
    const Size knob(7, 7);
    const auto C = VRNGrabpointStyle::Circle;
    // Each row gives identifier, name key, style, default size, flags, allowed operations and
    // cursor. The mover is an area without a size of its own, as it takes the view's bounds, and
    // it allows every operation. The rotation zones have no drawn style and allow turning, the
    // open-object handle allows no operation, and the resize knobs allow dragging. Opposite
    // corners share a diagonal cursor.
    const KPXGrabpointControllers::GrabpointKindSpec specs[] = {
        {KPLRepresentationMoverGrab,
         "MoverGrabName",
         VRNGrabpointStyle::Area,
         {},
         0x20810,
         ~quint64(0),
         platform::Cursor::pointingHandCursor()},
        {KPLRepresentationRotationGrab,
         "RotationGrabName",
         VRNGrabpointStyle::None,
         {16, 16},
         0x6800,
         VRNGrabpointOperationType::Rotate,
         VRNAppKit::rotateCursor4()},
        {KPLRepresentationOpenObjectGrab,
         "OpenObjectGrabName",
         VRNGrabpointStyle::Image,
         {},
         0x7830,
         0,
         platform::Cursor::pointingHandCursor()},
        {KPLRepresentationLeftTopGrab, "LeftTopGrabName", C, knob, 0x6800, DragBits, diagonalDown},
        {KPLRepresentationRightTopGrab, "RightTopGrabName", C, knob, 0x6800, DragBits, diagonalUp},
        {KPLRepresentationLeftBottomGrab, "LeftBottomGrabName", C, knob, 0x6800, DragBits,
         diagonalUp},
        {KPLRepresentationRightBottomGrab, "RightBottomGrabName", C, knob, 0x6800, DragBits,
         diagonalDown},
        {KPLRepresentationLeftMidGrab, "LeftMidGrabName", C, knob, 0x6800, DragBits, across},
        {KPLRepresentationRightMidGrab, "RightMidGrabName", C, knob, 0x6800, DragBits, across},
        {KPLRepresentationTopMidGrab, "TopMidGrabName", C, knob, 0x6800, DragBits, upDown},
        {KPLRepresentationBottomMidGrab, "BottomMidGrabName", C, knob, 0x6800, DragBits, upDown},
    };
    for (const auto &spec : specs) {
        const VRNGrabpointPtr kind = KPXGrabpointControllers::makeGrabpointKind(self(), spec);
        // The closed arrow is the default image of the kind; a handle made for an opened view
        // replaces it with its own.
        if (spec.identifier == KPLRepresentationOpenObjectGrab)
            kind->setDefaultImage(namedImage(VRNClosedObjectImage));
        m_kinds.insert(spec.identifier, kind);
    }
}

VRNGrabpointPtr
KPLRepresentationGrabpointController::grabpointForIdentifier(quint64 identifier) const
{
    // An identifier that has no kind gives null.
    return m_kinds.value(identifier);
}

int KPLRepresentationGrabpointController::compareGrabpointByPriority(
    const VRNGrabpoint &first, const VRNGrabpoint &second) const
{
    return KPXGrabpointControllers::compareGrabpointsByIdentifier(this, first, second);
}

unsigned KPLRepresentationGrabpointController::resizeFlagsForModifierFlags(quint64 modifierFlags,
                                                                           bool proportional)
{
    unsigned flags = 0;
    if (modifierFlags & platform::ShiftKeyMask)
        flags |= KPLResizeProportional;
    if (modifierFlags & platform::AlternateKeyMask)
        flags |= KPLResizeSymmetric;
    // The exclusive or lets the Shift key reverse the object's own setting. A proportional object
    // resizes proportionally without Shift and freely with it; an ordinary object does the
    // opposite. The Option key is independent and adds the symmetric flag.
    if (proportional)
        flags ^= KPLResizeProportional;
    return flags;
}

Point KPLRepresentationGrabpointController::positioningOffsetForRotationGrab(
    const VRNGrabpoint &kind, qint64 tag, const Size &zoom)
{
    // Half the zone's size in view units. A 16 by 16 zone at a pixel size of 0.5 gives 4, so for
    // the right bottom corner at (100, 50) the position becomes (104, 54), diagonally outside the
    // bounds.
    const double dx = kind.defaultSize().width / 2 * zoom.width;
    const double dy = kind.defaultSize().height / 2 * zoom.height;
    // The tags are the corner numbers 4 to 7, and each moves the zone away from the rectangle.
    // Another tag gives no offset.
    switch (tag) {
    case 4:
        return {-dx, -dy};
    case 5:
        return {dx, -dy};
    case 6:
        return {dx, dy};
    case 7:
        return {-dx, dy};
    default:
        return {};
    }
}

KPLTransformMode
KPLRepresentationGrabpointController::transformModeForOperation(const Operation *operation)
{
    // Keep is chosen only for an operation that says the contents stay. A call without an
    // operation, as for a change outside a drag, carries the sub-representations along.
    return operation && operation->operationMode() == VRNGrabpointOperationMode::ContentsStay
               ? KPLTransformMode::Keep
               : KPLTransformMode::Carry;
}

KPLRepresentationGrabpointController::OutOfBoundsPresenter
KPLRepresentationGrabpointController::setOutOfBoundsPresenter(OutOfBoundsPresenter presenter)
{
    // The previous presenter is handed back so that a caller can restore it later. Setting an
    // empty one brings the modal alert back.
    OutOfBoundsPresenter previous = outOfBoundsPresenter();
    outOfBoundsPresenter() = std::move(presenter);
    return previous;
}

// ---- Handles

void KPLRepresentationGrabpointController::addGrabpointsToView(KPXAbstractView &view)
{
    addFrameGrabpointsToView(view);
}

void KPLRepresentationGrabpointController::addFrameGrabpointsToView(KPXAbstractView &view)
{
    auto *representationView = platform::cachedCast<KPLRepresentationView>(&view);
    if (!representationView)
        return;
    const Rect b = view.pathBounds();
    // Selected counts only together with selectable, so a view that cannot be selected gets no
    // rotation zones or resize knobs.
    const bool selectable = view.isSelectable();
    const bool selected = selectable && view.isSelected();
    const bool edited = (view.editStateOptions() & EditStateOpened) != 0;
    const bool isProtected = view.checkViewFlag(KPXViewProtected);
    // The size of a screen pixel in view units. Handles that stand beside the bounds multiply
    // their offsets by it, so the gap looks the same at any zoom.
    const Size zoom = view.screenPixelSize();
    const auto delegate = std::static_pointer_cast<KPLRepresentationGrabpointController>(self());
    // Flags are set before the handle has its delegate, which would take
    // them for the user's changes.
    const auto prepare = [&](const VRNGrabpointRepresentationPtr &handle, quint64 set,
                             quint64 cleared) {
        // Applies the wanted bits first and the protection last: a protected object's handles are
        // shown but fixed, whatever the kind's flags say.
        quint64 flags = (handle->flags() | set) & ~cleared;
        flags = isProtected ? flags | VRNGrabpointFlag::Fixed : flags & ~VRNGrabpointFlag::Fixed;
        handle->setFlags(flags);
        handle->setDelegate(delegate);
        handle->setUser(view.self());
    };

    // The mover covers the whole object and is left out while the object is open. It goes in as a
    // background handle, whereas the zones and knobs are foreground ones.
    if (selectable && !edited) {
        auto mover = VRNGrabpointRepresentation::createRepresentationOf(
            m_kinds.value(KPLRepresentationMoverGrab), {0, 0}, b);
        prepare(mover, selected ? VRNGrabpointFlag::Selected : 0,
                selected ? 0 : VRNGrabpointFlag::Selected);
        if (selected)
            mover->setCurrentCursor(VRNAppKit::moveGrabpointCursor());
        // The kind allows every operation, so the two alias operations are taken out here and
        // given back only to shapes: conversion where the shape is an alias, creation where one
        // can be made from it. Menus or commands that ask the mask thus follow the state of the
        // object.
        quint64 mask = mover->operationMask() & ~(VRNGrabpointOperationType::ConvertAliasToCopy |
                                                  VRNGrabpointOperationType::CreateAlias);
        if (auto shape =
                platform::cachedPointerCast<KPLShapeRepresentation>(representationShownBy(&view))) {
            if (shape->isAlias())
                mask |= VRNGrabpointOperationType::ConvertAliasToCopy;
            if (shape->canCreateAlias())
                mask |= VRNGrabpointOperationType::CreateAlias;
        }
        mover->setOperationMask(mask);
        view.addBackgroundGrabpoint(mover);
    }
    // A line, with no width or no height, has no distinct corners and gets no rotation zones.
    if (selected && !edited && b.width() != 0 && b.height() != 0) {
        const VRNGrabpointPtr kind = m_kinds.value(KPLRepresentationRotationGrab);
        for (qint64 corner = 4; corner <= 7; ++corner) {
            const Point at = QORGetPointOfRect(unsigned(corner), b) +
                             positioningOffsetForRotationGrab(*kind, corner, zoom);
            auto zone = VRNGrabpointRepresentation::createRepresentationOfWithDefaultSize(kind, at);
            // The corner is kept in the tag, since the four zones share one identifier and
            // updateGrabpointOfOwner needs it to place them again.
            zone->setTag(corner);
            prepare(zone, 0, 0);
            view.addForegroundGrabpoint(zone);
        }
    }
    // An open object keeps this handle even when it is not selected, so that it can be closed
    // again. A closed one shows it only while selected, and in both cases the view must allow its
    // content to be opened.
    if ((edited || (selected && view.editState() == KPXEditState::Closed)) &&
        representationView->allowOpenForContentEditing()) {
        const VRNGrabpointPtr kind = m_kinds.value(KPLRepresentationOpenObjectGrab);
        // One handle width to the left of the bounds, level with their top edge.
        const Point at(b.minX() - kind->defaultSize().width * zoom.width, b.minY());
        auto opener = VRNGrabpointRepresentation::createRepresentationOfWithDefaultSize(kind, at);
        // The selected state of this handle stands for open. It is set before the delegate,
        // because grabpointFlagChangedTo would answer it by changing the view's edit state.
        opener->setFlags(edited ? opener->flags() | VRNGrabpointFlag::Selected
                                : opener->flags() & ~VRNGrabpointFlag::Selected);
        opener->setDelegate(delegate);
        opener->setUser(view.self());
        if (edited)
            opener->setImage(namedImage(VRNOpenedObjectImage));
        view.addForegroundGrabpoint(opener);
    }
    if (selected && !edited) {
        const auto add = [&](quint64 identifier, const Point &at) {
            auto handle = VRNGrabpointRepresentation::createRepresentationOfWithDefaultSize(
                m_kinds.value(identifier), at);
            prepare(handle, 0, 0);
            view.addForegroundGrabpoint(handle);
        };
        // Corner knobs need an area. For a line they would fall on top of each other in pairs.
        const bool corners = b.width() != 0 && b.height() != 0;
        if (corners) {
            add(KPLRepresentationLeftTopGrab, {b.minX(), b.minY()});
            add(KPLRepresentationRightTopGrab, {b.maxX(), b.minY()});
            add(KPLRepresentationRightBottomGrab, {b.maxX(), b.maxY()});
            add(KPLRepresentationLeftBottomGrab, {b.minX(), b.maxY()});
        }
        // A proportional object with an area gets no side knobs, since they would change one
        // dimension alone. A proportional line keeps them, as it has no corners to pull.
        if (!(view.checkViewFlag(KPXViewProportional) && corners)) {
            // The top and bottom knobs need a height and the left and right ones a width. A
            // horizontal line of 100 by 0 thus gets two knobs, at its left and right ends.
            if (b.height() != 0) {
                add(KPLRepresentationTopMidGrab, {b.minX() + b.width() / 2, b.minY()});
                add(KPLRepresentationBottomMidGrab, {b.minX() + b.width() / 2, b.maxY()});
            }
            if (b.width() != 0) {
                add(KPLRepresentationLeftMidGrab, {b.minX(), b.minY() + b.height() / 2});
                add(KPLRepresentationRightMidGrab, {b.maxX(), b.minY() + b.height() / 2});
            }
        }
    }
}

void KPLRepresentationGrabpointController::updateGrabpointOfOwner(Handle &handle,
                                                                  const platform::ObjectPtr &owner)
{
    // Only views own this controller's handles (they are made for views
    // alone), and every step of a drag of many objects comes here for each
    // handle: no dynamic cast.
    const platform::ObjectPtr user = owner ? owner : handle.user();
    auto *view = static_cast<KPXAbstractView *>(user.get());
    if (!view)
        return;
    const Rect b = view->pathBounds();
    const quint64 identifier = handle.identifier();
    // The mover's area follows the view's bounds while its position stays at the origin, as when
    // it was made. Its selected flag is copied from the view, so handle and view agree after a
    // selection made elsewhere.
    if (identifier == KPLRepresentationMoverGrab) {
        handle.setFlags(view->isSelected() ? handle.flags() | VRNGrabpointFlag::Selected
                                           : handle.flags() & ~VRNGrabpointFlag::Selected);
        handle.setBounds(b);
        handle.setPosition({0, 0});
    } else if (identifier == KPLRepresentationRotationGrab) {
        // Must use the same formula as addFrameGrabpointsToView, or the zones would jump at the
        // first update after they were made. The tag names the corner.
        handle.setPosition(QORGetPointOfRect(unsigned(handle.tag()), b) +
                           positioningOffsetForRotationGrab(*handle.grabpoint(), handle.tag(),
                                                            view->screenPixelSize()));
    } else if (identifier == KPLRepresentationOpenObjectGrab) {
        handle.setPosition(
            {b.minX() - handle.grabpoint()->defaultSize().width * view->screenPixelSize().width,
             b.minY()});
    } else if (isResizeHandle(identifier)) {
        handle.setPosition(QORGetPointOfRect(boundsPointOfIdentifier(identifier), b));
    }
    // Protection can change while the handles exist, so the flag is brought up to date for
    // whichever handle comes here.
    handle.setFlags(view->checkViewFlag(KPXViewProtected)
                        ? handle.flags() | VRNGrabpointFlag::Fixed
                        : handle.flags() & ~VRNGrabpointFlag::Fixed);
}

void KPLRepresentationGrabpointController::resetCurrentCursorOfGrabpoint(Handle &handle)
{
    // The mover alone changes its cursor with the selection: the move cursor when selected, the
    // pointing hand when a click would select.
    if (handle.identifier() != KPLRepresentationMoverGrab)
        return;
    handle.setCurrentCursor(handle.isSelected() ? VRNAppKit::moveGrabpointCursor()
                                                : platform::Cursor::pointingHandCursor());
}

void KPLRepresentationGrabpointController::grabpointFlagChangedTo(Handle &handle, quint64 mask,
                                                                  bool set)
{
    // The selected bit is the only one that has a meaning for the view, so changes to other flags
    // end here.
    if (!(mask & VRNGrabpointFlag::Selected))
        return;
    const auto user = userOf(handle);
    if (!user)
        return;
    switch (handle.identifier()) {
    case KPLRepresentationOpenObjectGrab:
        // Opening is asked for by selecting this handle. If the view refuses, the handle is
        // deselected again so that it does not show an open state; a view that is already open is
        // not opened twice; deselecting closes it.
        if (set && !user->shouldOpenForContentEditing())
            handle.setSelected(false);
        else if (set && !(user->editStateOptions() & EditStateOpened))
            user->setEditState(KPXEditState::OpenPath);
        else if (!set)
            user->setEditState(KPXEditState::Closed);
        break;
    case KPLRepresentationMoverGrab:
        // Selecting the mover selects the object. The cursor is set afterwards because it depends
        // on the new state.
        user->setSelected(set);
        resetCurrentCursorOfGrabpoint(handle);
        break;
    default:
        // For the knobs and zones the selection concerns the handle alone: its own area is redrawn
        // and the view is told, without changing whether the object is selected.
        user->setNeedsDisplayInRect(handle.frameOversize());
        user->selectionDidChange();
        break;
    }
}

// ---- Preparing a drag

bool KPLRepresentationGrabpointController::prepareForGrabpointOperation(
    Operation &operation, const QList<platform::ObjectPtr> &users, platform::Error *)
{
    QVariantMap &scratch = operation.operationDictionary();
    // Recorded once per operation. If preparation comes here again, the sheet from which the drag
    // began is kept, and that is the one an abort returns to.
    if (!scratch.contains(StartSheetKey)) {
        // The cast is unchecked: the operation's context has to be a selection descriptor of the
        // document view, or null.
        auto *descriptor = static_cast<KPLDocViewSelectionDescriptor *>(operation.context());
        const auto sheet = descriptor ? descriptor->currentSheetView() : nullptr;
        scratch.insert(StartSheetKey, platform::toVariant(sheet));
    }
    QVariantList oldSuperviews;
    for (const platform::ObjectPtr &user : users) {
        const auto view = platform::cachedPointerCast<KPXAbstractView>(user);
        // An entry is added even for a user that is no view, because returnUserToOldSuperview
        // looks the superview up by the user's index and a skipped entry would shift all later
        // ones.
        oldSuperviews.append(platform::toVariant(view ? view->superview() : nullptr));
        if (view) {
            // The handles vanish where they stand.
            view->hideGrabpoints();
            view->setNeedsDisplay();
        }
    }
    scratch.insert(OldSuperviewsKey, oldSuperviews);
    return true;
}

bool KPLRepresentationGrabpointController::prepareGrabpointForOperation(Handle &handle,
                                                                        Operation &operation,
                                                                        platform::Error *error)
{
    const auto user = userOf(handle);
    const KPXAbstractViewPtr superview = user ? user->superview() : nullptr;
    // Objects move within another representation view. A view standing directly in something else
    // cannot take part, and the preparation fails without an error text.
    if (!user || !platform::cachedPointerCast<KPLRepresentationView>(superview))
        return false;
    const KPLRepresentationPtr representation = representationOf(handle);
    if (!representation)
        return false;
    // Only a mover in a drag can change its container, so the ghost, the move command and the
    // record are made for it alone. Resizing and turning need just the edit opened below.
    if (handle.identifier() == KPLRepresentationMoverGrab && (operation.type() & DragBits)) {
        const KPLObjectPtr source = sourceContainerOfView(superview.get());
        // The source is fixed here, before handleStructureChangeForOperation can carry the object
        // to another sheet. At the end of the drag this source is compared with the container the
        // object has reached.
        auto move = platform::create<VRNMoveSubRepresentationCmd>();
        if (!source || !move->prepareWithSubRepresentation(representation, source, error))
            return false;
        if (const auto document = baseDocumentOf(*representation))
            move->setTarget(document);
        KPLDocView *docView = docViewOf(*user);
        // The copy is made while the object is still where it was, so it marks the starting place.
        // The drag works without one if none can be made.
        const KPXAbstractViewPtr ghost =
            user->copyForDocumentView(docView ? docView->self() : nullptr);
        QVariantMap record;
        if (ghost) {
            ghost->setSelected(false);
            // For a copy or an alias the original remains, so the ghost is drawn in full; for a
            // move it is a faint trace of the place being left. updateViewOpacityForOperation uses
            // the same two values when the type changes during the drag.
            ghost->setAlpha(operation.type() & CopyOrAliasBits ? 1.0 : 0.25);
            // Without the lock the ghost's controller could pass on the representation's edits,
            // and the ghost would move away from the starting place with the dragged view.
            if (KPLController *controller = ghost->controller())
                controller->setLocked(true);
            // Taken before the insertion, so the ghost gets the user's index and the user moves up
            // by one, next to it in the order.
            const qint64 index = superview->subviews().indexOf(user);
            superview->insertSubview(ghost, index);
            record.insert(ViewCopyKey, platform::toVariant(ghost));
        }
        record.insert(SuperviewKey, platform::toVariant(superview));
        record.insert(UserKey, platform::toVariant(user));
        record.insert(IndexKey, quint64(superview->subviews().indexOf(user)));
        record.insert(MoveCommandKey, platform::toVariant(move));
        operation.setObjectForGrabpoint(record, &handle);
    }
    // Comes last, after the checks that can fail, so that a refused preparation leaves no edit
    // open on the representation. Finishing or aborting has to close it.
    if (opensEditBracket(handle.identifier()))
        representation->beginEditing();
    return true;
}

void KPLRepresentationGrabpointController::grabpointOperationModifierFlagsChanged(
    Operation &operation, quint64 flags, Handle &)
{
    // Modifier keys do not switch a rotation to another type; only the opacity is refreshed for
    // it.
    if (operation.type() != VRNGrabpointOperationType::Rotate) {
        const quint64 possible = operation.possibleGrabpointOperations();
        const bool option = flags & platform::AlternateKeyMask;
        const bool command = flags & platform::CommandKeyMask;
        // Option with Command asks for an alias and Option alone for a copy, each only if the
        // operation allows it. If it does not, none of the branches applies and the type in force
        // stays.
        if (option && command && (possible & VRNGrabpointOperationType::AliasOnDrag)) {
            operation.changeOperationTo(VRNGrabpointOperationType::AliasOnDrag | DragBits);
        } else if (option && !command && (possible & VRNGrabpointOperationType::CopyOnDrag)) {
            operation.changeOperationTo(VRNGrabpointOperationType::CopyOnDrag | DragBits);
        } else if (!option) {
            operation.changeOperationTo(DragBits);
            const bool contentFollows = platform::UserDefaults::standardUserDefaults()->boolForKey(
                VRNSVGeometryTransformContent);
            // Command reverses the user's default. With the default set to follow, holding Command
            // makes the contents stay; with it off, Command makes them follow. While Option is
            // held the mode is not touched, as Command then serves to choose the alias.
            operation.setOperationMode(contentFollows != command
                                           ? VRNGrabpointOperationMode::ContentsFollow
                                           : VRNGrabpointOperationMode::ContentsStay);
        }
    }
    updateViewOpacityForOperation(operation);
}

std::shared_ptr<platform::Cursor>
KPLRepresentationGrabpointController::draggingCursorForGrabpointOperation(Operation &operation)
{
    // Outside a drag there is no special cursor, and null leaves the choice to the caller. A copy
    // is tested before an alias, and the closed hand stands for a plain move.
    if (!(operation.type() & DragBits))
        return nullptr;
    if (operation.type() & VRNGrabpointOperationType::CopyOnDrag)
        return platform::Cursor::dragCopyCursor();
    if (operation.type() & VRNGrabpointOperationType::AliasOnDrag) {
        // Made once and shared by later calls, because this is asked for repeatedly during a drag.
        static const auto link = std::make_shared<platform::Cursor>(QCursor(Qt::DragLinkCursor));
        return link;
    }
    return platform::Cursor::closedHandCursor();
}

void KPLRepresentationGrabpointController::grabpointOperationTypeChanged(
    Operation &operation, quint64, quint64, const QList<platform::ObjectPtr> &)
{
    updateViewOpacityForOperation(operation);
}

void KPLRepresentationGrabpointController::grabpointOperationModeChanged(
    Operation &operation, VRNGrabpointOperationMode, VRNGrabpointOperationMode,
    const QList<platform::ObjectPtr> &)
{
    updateViewOpacityForOperation(operation);
}

void KPLRepresentationGrabpointController::updateViewOpacityForOperation(Operation &operation)
{
    const bool keepContents = operation.operationMode() == VRNGrabpointOperationMode::ContentsStay;
    for (const VRNGrabpointRepresentationPtr &handle : operation.grabpoints()) {
        // An operation can hold handles of several delegates; those of others have no record of
        // this controller's making.
        if (handle->delegate().get() != this)
            continue;
        const auto user = userOf(*handle);
        if (!user)
            continue;
        const KPXAbstractViewPtr ghost = moverRecordOf(operation, *handle).ghost;
        // Set before the ghost is looked at, since resizing and turning have no ghost but still
        // need it. While the contents stay, subviews may reach beyond the moving outline, and the
        // flag counts them in the area redrawn. Finishing and aborting take it off again.
        user->changeViewFlag(KPXViewSubviewsExtendEditOversize, keepContents);
        if (!ghost)
            continue;
        // With contents that stay there is no trace to show, so the ghost is hidden. Otherwise
        // visibility and opacity change in one edit of the ghost.
        if (keepContents) {
            ghost->setHidden(true);
        } else {
            ghost->beginEditing();
            ghost->setHidden(false);
            ghost->setAlpha(operation.type() & CopyOrAliasBits ? 1.0 : 0.25);
            ghost->endEditing();
        }
    }
}

// ---- Geometric steps

void KPLRepresentationGrabpointController::grabpointTranslate(Handle &handle, double dx, double dy,
                                                              Operation *operation)
{
    // A rotation zone is dragged too, but its movement is turned into an angle elsewhere, so
    // nothing is moved for it here.
    const quint64 identifier = handle.identifier();
    if (identifier != KPLRepresentationMoverGrab && !isResizeHandle(identifier))
        return;
    const auto user = userOf(handle);
    const KPLRepresentationPtr representation = representationOf(handle);
    if (!user || !representation)
        return;
    // The target is found in document coordinates first, then brought into the user's coordinates,
    // and last sent through the view's own transform, which gives the space setPathBoundsPoint
    // works in. Leaving out a stage would misplace the point as soon as an object is scaled or
    // turned.
    const Point docTarget = handle.transformedPosition() + Point(dx, dy);
    const Point target = user->transformPoint(docToUser(handle, docTarget));
    const KPLTransformMode mode = transformModeForOperation(operation);
    const unsigned flags = resizeFlagsForModifierFlags(operation ? operation->modifierFlags() : 0,
                                                       representation->representationFlags() &
                                                           KPLRepresentationProportional);
    // One call serves moving and resizing, and the bounds point tells them apart. The right middle
    // knob passes 3 and changes one side, the mover passes 8. The change falls into the edit
    // opened at preparation, so it is not an undo step yet.
    representation->setPathBoundsPoint(boundsPointOfIdentifier(identifier), target, mode, flags);
}

void KPLRepresentationGrabpointController::grabpointRotate(Handle &handle, double angle,
                                                           const Point &center,
                                                           Operation *operation)
{
    const quint64 identifier = handle.identifier();
    // Both kinds turn the object: the rotation zone that is being pulled, and the movers of the
    // other selected objects that turn with it.
    if (identifier != KPLRepresentationMoverGrab && identifier != KPLRepresentationRotationGrab)
        return;
    const auto user = userOf(handle);
    if (const KPLRepresentationPtr representation = representationOf(handle))
        representation->rotateByAngle(angle, docToUser(handle, center),
                                      transformModeForOperation(operation));
}

void KPLRepresentationGrabpointController::grabpointScaleBy(Handle &handle, const Size &factors,
                                                            const Point &center,
                                                            Operation *operation)
{
    if (handle.identifier() != KPLRepresentationMoverGrab)
        return;
    const auto user = userOf(handle);
    const KPLRepresentationPtr r = representationOf(handle);
    if (!r)
        return;
    double sx = factors.width;
    double sy = factors.height;
    if (r->representationFlags() & KPLRepresentationProportional) {
        const double xScale = r->transformPrefix()->xScale();
        const double yScale = r->transformPrefix()->yScale();
        if (sx != xScale && yScale != 0)
            sy = xScale / yScale * sx;
        else if (sy != yScale && xScale != 0)
            sx = yScale / xScale * sy;
    }
    r->scaleBy(sx, sy, docToUser(handle, center), transformModeForOperation(operation));
}

// Carries the part that shearing and flipping have in common: only the mover takes part, the
// centre is converted from document coordinates, and the mode comes from the operation. The change
// runs before the method returns, which is why the callers' lambdas may capture their arguments by
// reference.
void KPLRepresentationGrabpointController::transformMover(
    Handle &handle, const Point &center, Operation *operation,
    const std::function<void(KPLRepresentation &, const Point &, KPLTransformMode)> &change)
{
    if (handle.identifier() != KPLRepresentationMoverGrab)
        return;
    if (const KPLRepresentationPtr r = representationOf(handle))
        change(*r, docToUser(handle, center), transformModeForOperation(operation));
}

void KPLRepresentationGrabpointController::grabpointShearX(Handle &handle, double angle,
                                                           const Point &center,
                                                           Operation *operation)
{
    transformMover(handle, center, operation,
                   [&](KPLRepresentation &r, const Point &c, KPLTransformMode m) {
                       r.skewByXAngle(angle, c, m);
                   });
}

void KPLRepresentationGrabpointController::grabpointShearY(Handle &handle, double angle,
                                                           const Point &center,
                                                           Operation *operation)
{
    transformMover(handle, center, operation,
                   [&](KPLRepresentation &r, const Point &c, KPLTransformMode m) {
                       r.skewByYAngle(angle, c, m);
                   });
}

void KPLRepresentationGrabpointController::grabpointFlipHorizontal(Handle &handle, bool flip,
                                                                   const Point &center,
                                                                   Operation *operation)
{
    // A false flag asks for no change; it does not undo an earlier flip.
    if (flip)
        transformMover(handle, center, operation,
                       [](KPLRepresentation &r, const Point &c, KPLTransformMode m) {
                           r.flip(true, false, c, m);
                       });
}

void KPLRepresentationGrabpointController::grabpointFlipVertical(Handle &handle, bool flip,
                                                                 const Point &center,
                                                                 Operation *operation)
{
    if (flip)
        transformMover(handle, center, operation,
                       [](KPLRepresentation &r, const Point &c, KPLTransformMode m) {
                           r.flip(false, true, c, m);
                       });
}

void KPLRepresentationGrabpointController::grabpointChangeSizeBy(Handle &handle, const Size &values,
                                                                 const Point &center,
                                                                 Operation *operation)
{
    if (handle.identifier() != KPLRepresentationMoverGrab)
        return;
    const auto user = userOf(handle);
    const KPLRepresentationPtr r = representationOf(handle);
    if (!r)
        return;
    const KPLTransformMode mode = transformModeForOperation(operation);
    const unsigned flags =
        resizeFlagsForModifierFlags(operation ? operation->modifierFlags() : 0,
                                    r->representationFlags() & KPLRepresentationProportional);
    // A single object changes its path bounds, so its own scale stays as it was. Here the resize
    // flags apply; in the branch for several objects they have no part.
    if (!operation || operation->grabpoints().size() == 1) {
        r->changePathBoundsSizeBy(values.width, values.height, docToUser(handle, center), mode,
                                  flags);
        return;
    }
    // Several objects scale as one about the common centre (document
    // coordinates).
    const platform::AffineTransform toDoc = handle.toDocTransform()->transformStruct();
    // Reads from first to last as applied to a point: into document coordinates, scaled about the
    // centre, back into the object's own coordinates, then through its present transform. In
    // document coordinates with the centre at 10 and a factor of 2, a point at 30 becomes 20, then
    // 40, then 50. Changing the order of these appends would move the fixed point away from the
    // centre.
    platform::AffineTransform product = toDoc;
    product.append(platform::AffineTransform::translation(-center.x, -center.y));
    product.append(platform::AffineTransform::scaling(values.width, values.height));
    product.append(platform::AffineTransform::translation(center.x, center.y));
    product.append(toDoc.inverted());
    product.append(r->transform());
    r->setTransform(product, mode);
}

void KPLRepresentationGrabpointController::grabpointChangeSizeTo(Handle &handle, const Size &size,
                                                                 const Point &center,
                                                                 Operation *operation)
{
    if (handle.identifier() != KPLRepresentationMoverGrab)
        return;
    const KPLRepresentationPtr r = representationOf(handle);
    if (!r)
        return;
    // Sets an absolute size for each object on its own. There is no joint case for several
    // objects, as each is to reach the given size.
    r->changePathBoundsSizeTo(
        size, docToUser(handle, center), transformModeForOperation(operation),
        resizeFlagsForModifierFlags(operation ? operation->modifierFlags() : 0,
                                    r->representationFlags() & KPLRepresentationProportional));
}

void KPLRepresentationGrabpointController::grabpointSetFlag(Handle &handle, quint64 flag,
                                                            bool state, const QString &keyPath,
                                                            const platform::ObjectPtr &,
                                                            Operation *)
{
    // Other handles and other key paths are passed over in silence. The flag changes inside the
    // open edit, and finishing compares it with the old flags before it registers an undo step.
    if (handle.identifier() != KPLRepresentationMoverGrab ||
        keyPath != QLatin1String("representationFlags"))
        return;
    if (const KPLRepresentationPtr r = representationOf(handle))
        r->changeRepresentationFlag(flag, state);
}

// ---- Update, finish, abort

void KPLRepresentationGrabpointController::updateGrabpointOperation(
    Operation &operation, const QList<platform::ObjectPtr> &users)
{
    // The live changes are processed first, so that the test below sees the views where the drag
    // has put them.
    for (const platform::ObjectPtr &user : users)
        if (const auto r = representationShownBy(platform::cachedCast<KPXAbstractView>(user.get())))
            r->processEditingLiveUpdate();
    // Looking for another sheet is worth the work only once an object has left the bounds of its
    // superview, and only in a drag that moves.
    if ((operation.type() & DragBits) && isTranslatingOperationOutOfBounds(operation, users))
        handleStructureChangeForOperation(operation, users);
}

bool KPLRepresentationGrabpointController::isTranslatingOperationOutOfBounds(
    Operation &, const QList<platform::ObjectPtr> &users) const
{
    for (const platform::ObjectPtr &user : users) {
        const auto view = platform::cachedPointerCast<KPXAbstractView>(user);
        const KPXAbstractViewPtr superview = view ? view->superview() : nullptr;
        // One object outside is enough to answer true. Objects without a superview are not
        // counted.
        if (superview && superview->isSubviewOutOfBounds(view.get()))
            return true;
    }
    return false;
}

bool KPLRepresentationGrabpointController::shouldFinishGrabpointOperation(
    Operation &operation, const QList<platform::ObjectPtr> &users)
{
    // Updating has already tried to carry the objects to the sheet under the pointer. An object
    // still out of bounds has found no place, so after a warning the answer is false and the drag
    // is not finished.
    if (!(operation.type() & DragBits) || !isTranslatingOperationOutOfBounds(operation, users))
        return true;
    const QString message = VRNSorvinaCore::localizedString(
        QStringLiteral("KPLDocPositionOutOfBoundsAlertMessage"), QStringLiteral("KPLDoc"));
    const QString text = VRNSorvinaCore::localizedString(
        QStringLiteral("KPLDocPositionOutOfBoundsAlertText"), QStringLiteral("KPLDoc"));
    // A presenter that has been set replaces the alert, which would otherwise block until it is
    // dismissed.
    if (const auto &presenter = outOfBoundsPresenter()) {
        presenter(message, text);
    } else {
        platform::Alert alert;
        alert.setAlertStyle(platform::AlertStyle::Warning);
        alert.setMessageText(message);
        alert.setInformativeText(text);
        alert.runModal();
    }
    return false;
}

void KPLRepresentationGrabpointController::finishGrabpointOperationForGrabpoint(
    Operation &operation, Handle &handle)
{
    const auto user = userOf(handle);
    const KPLRepresentationPtr r = representationOf(handle);
    if (!user || !r)
        return;
    const KPLTransformMode mode = transformModeForOperation(&operation);
    // Takes back the flag that updateViewOpacityForOperation set. The redisplay is asked for
    // first, while the larger area still counts.
    if (operation.operationMode() == VRNGrabpointOperationMode::ContentsStay) {
        user->setNeedsDisplay();
        user->changeViewFlag(KPXViewSubviewsExtendEditOversize, false);
    }
    const quint64 identifier = handle.identifier();
    // Pulling a knob can change both the bounds and the transform, so both are registered under
    // one name.
    if (isResizeHandle(identifier)) {
        const ClosedEdit closed = closeEditBracket(*r);
        registerBoundsAndPrefixChange(*r, closed.oldBounds, closed.oldPrefix, mode);
        nameDragStep(*r, VRNResizeItemCmd::defaultName());
    } else if (identifier == KPLRepresentationRotationGrab) {
        const ClosedEdit closed = closeEditBracket(*r);
        // A turn leaves the bounds alone, so the old transform is all that is needed to undo it.
        registerPrefixChange(*r, closed.oldPrefix, mode);
        nameDragStep(*r, VRNRotateItemCmd::defaultName());
    } else if (identifier == KPLRepresentationMoverGrab) {
        // With the copy and alias bits removed, a copy drag reaches the same case as a plain move,
        // and the drop code looks at the full type again.
        const quint64 type = operation.type() & ~CopyOrAliasBits;
        switch (type) {
        // These operations change just the transform and differ only in the name of their undo
        // step: 16 is named as a rotation, 32 and 64 as skewing, 128 as a flip, 256 as scaling and
        // 12 as a move.
        case 12:
        case 16:
        case 32:
        case 64:
        case 128:
        case 256: {
            const ClosedEdit closed = closeEditBracket(*r);
            registerPrefixChange(*r, closed.oldPrefix, mode);
            nameDragStep(*r, type == 16                 ? VRNRotateItemCmd::defaultName()
                             : type == 32 || type == 64 ? VRNSkewItemCmd::defaultName()
                             : type == 128              ? VRNFlipItemCmd::defaultName()
                             : type == 256              ? VRNScaleItemCmd::defaultName()
                                                        : VRNMoveRelativeCmd::defaultName());
            break;
        }
        // The size change works on the path bounds and, for several objects, on the transform, so
        // both old values are registered.
        case 512: {
            const ClosedEdit closed = closeEditBracket(*r);
            registerBoundsAndPrefixChange(*r, closed.oldBounds, closed.oldPrefix, mode);
            nameDragStep(*r, VRNResizeItemCmd::defaultName());
            break;
        }
        case 1024: {
            const ClosedEdit closed = closeEditBracket(*r);
            const platform::DocumentPtr document = baseDocumentOf(*r);
            // A flag set to the value it already had leaves no undo step. Closing the edit
            // beforehand is needed either way.
            if (document && document->undoManager() && closed.oldFlags != r->representationFlags())
                KPLRepresentationControllerUndoables::setRepresentationFlags(
                    *document->undoManager(), document.get(), r, r->representationFlags(),
                    closed.oldFlags);
            break;
        }
        case 3:
            // A turn by the rotation handle carries every selected object's
            // mover along: each one keeps its new angle where it stands, and
            // the step is the turn's.
            if (isTurnByRotationHandle(operation) && !(operation.type() & CopyOrAliasBits)) {
                // The turn skips dropRepresentation, which would remove the ghost otherwise, so it
                // has to be done here.
                removeGhost(operation, handle);
                const ClosedEdit closed = closeEditBracket(*r);
                registerPrefixChange(*r, closed.oldPrefix, mode);
                nameDragStep(*r, VRNRotateItemCmd::defaultName());
                break;
            }
            // A copy or an alias is named by the command that places it.
            if (dropRepresentation(operation, handle) && !(operation.type() & CopyOrAliasBits))
                nameDragStep(*r, VRNMoveRelativeCmd::defaultName());
            break;
        default:
            break;
        }
    }
    // Catches the operation types and handles that no branch above has dealt with, so that an edit
    // opened at preparation does not outlast the operation.
    if (r->isEditing())
        r->endEditing();
}

// The end of a move drag for one object: a plain move keeps the new place,
// a copy or alias drag leaves the object where it was and inserts the copy
// at the drop place.
bool KPLRepresentationGrabpointController::dropRepresentation(Operation &operation, Handle &handle)
{
    // The recorded user comes first because the handle may have lost its own by now; the handle's
    // user is the fallback when no record was made.
    std::shared_ptr<KPLRepresentationView> user = moverRecordOf(operation, handle).user;
    if (!user)
        user = userOf(handle);
    const KPLRepresentationPtr r = representationShownBy(user.get());
    if (!r)
        return false;
    // The ghost goes in every case, before the ways out below part.
    removeGhost(operation, handle);
    const KPLTransformMode mode = transformModeForOperation(&operation);
    const KPXAbstractViewPtr superview = user->superview();
    const auto frame = platform::cachedPointerCast<KPLShapeRepresentation>(r);
    const auto holder = platform::cachedPointerCast<KPLContentRepresentation>(
        representationShownBy(superview.get()));
    // An object that is no shape, or that does not stand in a content, cannot be copied or aliased
    // by a drag. It is treated as moved, even if the copy bits are set.
    if (!frame || !holder) {
        const ClosedEdit closed = closeEditBracket(*r);
        registerPrefixChange(*r, closed.oldPrefix, mode);
        return true;
    }
    // Read before the dragged object is sent back, since from then on its superview no longer
    // tells where the drop happened.
    const KPLContentPtr target = holder->content();
    if (!target || VRNRepresentationContainer(target).isNull()) {
        // Nothing can take the object here: it goes back to where it was
        // rather than keeping a change that no undo step records.
        r->abortEditing();
        return false;
    }
    const bool copying = operation.type() & VRNGrabpointOperationType::CopyOnDrag;
    const bool aliasing = operation.type() & VRNGrabpointOperationType::AliasOnDrag;
    // Only the transform is registered here. If the object has also reached another container,
    // finishStructureChangeForOperation runs the recorded move command for it.
    if (!copying && !aliasing) {
        const ClosedEdit closed = closeEditBracket(*r);
        registerPrefixChange(*r, closed.oldPrefix, mode);
        return true;
    }
    const platform::DocumentPtr document = baseDocumentOf(*r);
    platform::Error error;
    // Kept aside because the edit is aborted further down, after which the frame may no longer
    // have it.
    std::shared_ptr<KPLContentRepresentation> shared = frame->contentRepresentation();
    KPLRepresentationPtr copy;
    // The copy is taken while the object still stands at the drop place, so it carries that
    // position. Aborting the edit first would put the copy on top of the original.
    if (copying) {
        copy =
            platform::cachedPointerCast<KPLRepresentation>(QORFoundation::copyWithCopySpec(r, 3));
    } else {
        // An alias is made from the frame's content representation. An empty frame is therefore
        // first given an image content by a command, provided the document knows that type and it
        // has a handler. If no content can be made, the alias is copied from the frame as it is.
        if (!shared) {
            const auto model = platform::cachedPointerCast<KPLDoc>(frame->documentModel());
            const auto type = model ? model->contentTypeForKey(KPLImageContentType) : nullptr;
            const KPLContentPtr content =
                type && type->typeHandler() ? KPLContent::contentOfContentType(type) : nullptr;
            if (content) {
                const bool set = VRNAppKit::createAndProcessCommandOfClass(
                    VRNSetContentCmd::staticClass(),
                    [&](const VRNCommandPtr &command, platform::Error *e) {
                        auto setContent = std::static_pointer_cast<VRNSetContentCmd>(command);
                        if (document)
                            setContent->setTarget(document);
                        return setContent->prepareWithContent(content, frame, e);
                    },
                    &error);
                if (!set) {
                    // The user is told and the object returns to its starting place, as the alias
                    // that was wanted cannot be made.
                    presentOnUser(handle, error);
                    r->abortEditing();
                    return false;
                }
                shared = frame->contentRepresentation();
            }
        }
        copy =
            platform::cachedPointerCast<KPLRepresentation>(QORFoundation::copyWithCopySpec(r, 4));
    }
    // With nothing to insert, the drag is kept as a plain move, with its undo step, rather than
    // lost.
    if (!copy) {
        const ClosedEdit closed = closeEditBracket(*r);
        registerPrefixChange(*r, closed.oldPrefix, mode);
        return true;
    }
    // The original returns to its starting place, and the copy alone keeps the new one.
    r->abortEditing();
    // If the frame no longer shows the content representation that the alias was copied from, it
    // is given back by a command, so that frame and alias show the same one.
    if (shared && frame->contentRepresentation() != shared) {
        const bool given = VRNAppKit::createAndProcessCommandOfClass(
            VRNSetContentRepresentationCmd::staticClass(),
            [&](const VRNCommandPtr &command, platform::Error *e) {
                auto set = std::static_pointer_cast<VRNSetContentRepresentationCmd>(command);
                if (document)
                    set->setTarget(document);
                return set->prepareWithContentRepresentations({shared}, {frame}, e);
            },
            &error);
        if (!given) {
            presentOnUser(handle, error);
            return false;
        }
    }
    // Carried to another spread, the dragged object goes back to where it
    // came from before the copy takes its place there.
    returnUserToOldSuperview(operation, user, false);
    user->setSelected(false);
    const auto model = platform::cachedPointerCast<KPLDoc>(r->documentModel());
    // A copy is merged into the document before it is inserted; an alias skips this step.
    if (copying && model && !KPLDocUndoables::mergeObject(*model, copy, &error)) {
        presentOnUser(handle, error);
        return false;
    }
    auto add = VRNAppKit::createCommand<VRNAddSubRepresentationCmd>();
    if (document)
        add->setTarget(document);
    // Preparing and processing are joined, so a command that could not be prepared is not run.
    // Either failure is shown to the user and reported as no drop.
    if (!add->prepareWithDestination(target, copy, &error) ||
        !VRNAppKit::processCommand(add, &error)) {
        presentOnUser(handle, error);
        return false;
    }
    return true;
}

void KPLRepresentationGrabpointController::finishGrabpointOperation(
    Operation &operation, const QList<platform::ObjectPtr> &users)
{
    // Only movers can have changed their container, so without one there is no structure to finish
    // and just the handles come back.
    QList<VRNGrabpointRepresentationPtr> movers;
    for (const VRNGrabpointRepresentationPtr &handle : operation.grabpointsOfDelegate(this))
        if (handle->identifier() == KPLRepresentationMoverGrab)
            movers.append(handle);
    if (!movers.isEmpty()) {
        platform::Error error;
        if (!finishStructureChangeForOperation(operation, movers, &error)) {
            if (const auto &present = VRNAppKit::commandEntryHooks().presentError)
                present(error);
            return;
        }
    }
    showHandlesOfUsers(users);
}

void KPLRepresentationGrabpointController::abortGrabpointOperationForGrabpoint(Operation &operation,
                                                                               Handle &handle)
{
    const auto user = userOf(handle);
    if (!user)
        return;
    // The counterpart of the same step in finishing: the flag must not remain on the view when the
    // drag is given up.
    if (operation.operationMode() == VRNGrabpointOperationMode::ContentsStay) {
        user->setNeedsDisplay();
        user->changeViewFlag(KPXViewSubviewsExtendEditOversize, false);
    }
    // A ghost is made for move drags alone, with or without the copy bits, so other operations
    // have none to remove.
    if (handle.identifier() == KPLRepresentationMoverGrab &&
        (operation.type() & ~CopyOrAliasBits) == DragBits)
        removeGhost(operation, handle);
    // Aborting the edit puts bounds, transform and flags back to their values at the start. The
    // container is restored separately, in abortStructureChangeForOperation.
    if (opensEditBracket(handle.identifier()))
        if (const KPLRepresentationPtr r = representationOf(handle))
            r->abortEditing();
}

void KPLRepresentationGrabpointController::abortGrabpointOperation(
    Operation &operation, const QList<platform::ObjectPtr> &users)
{
    // Passing true brings back the sheet that was current at the start and leaves the returned
    // objects selected, as they were when the drag began.
    abortStructureChangeForOperation(operation, users, true);
    showHandlesOfUsers(users);
}

// ---- Structure changes of move drags

void KPLRepresentationGrabpointController::handleStructureChangeForOperation(
    Operation &operation, const QList<platform::ObjectPtr> &users)
{
    // The handle being pulled decides for the whole group: the sheet under it becomes the target
    // for all the users, even for those that do not lie over it themselves.
    const VRNGrabpointRepresentationPtr master = operation.masterGrab();
    const auto masterUser =
        master ? platform::cachedPointerCast<KPXAbstractView>(master->user()) : nullptr;
    KPLDocView *docView = masterUser ? docViewOf(*masterUser) : nullptr;
    if (!docView)
        return;
    const QList<KPXAbstractViewPtr> sheets =
        masterUser->superviewsOfKind(&KPLSheetView::staticClass(), 129);
    // The last sheet in the list of superviews is taken as the present one and compared with the
    // target, so a drag within one sheet changes no container.
    const KPXAbstractViewPtr currentSheet = sheets.isEmpty() ? nullptr : sheets.last();
    const auto descriptor =
        docView->createPosDescriptorForPoint(master->transformedPosition(), 529);
    const KPLSheetViewPtr targetSheet = descriptor ? descriptor->sheetViewWithRelPos() : nullptr;
    if (!targetSheet || targetSheet == currentSheet)
        return;
    // On the new sheet the objects go into the topmost layer that is open for editing under the
    // pointer. If there is none, or it has no content, they stay in their old container.
    const KPXAbstractViewPtr targetLayer =
        descriptor->topmostViewInContentEditStateOfClass(&KPLPageContainerLayerView::staticClass());
    const KPLContentPtr targetContent = contentOfView(targetLayer.get());
    if (!targetLayer || !targetContent)
        return;
    for (const platform::ObjectPtr &object : users) {
        const auto user = platform::cachedPointerCast<KPXAbstractView>(object);
        const KPLRepresentationPtr r = representationShownBy(user.get());
        const KPXAbstractViewPtr superview = user ? user->superview() : nullptr;
        const KPLContentPtr oldContent = contentOfView(superview.get());
        // Objects that already stand in the target layer are left alone, so repeated updates over
        // the same sheet do not take them out and put them back.
        if (!r || !oldContent || superview == targetLayer)
            continue;
        // Taken before the view leaves its superview, because the way to document coordinates
        // leads through it. Followed by the target's conversion from the document, it keeps the
        // object in place on screen: at 700 in the document and with a layer starting at 600, the
        // new offset is 100.
        platform::AffineTransform transform = user->toDocTransform();
        // The model change runs with view following off, as the same view is moved by hand.
        // Letting the controllers follow would destroy the view being dragged here and make a
        // second one below.
        withoutViewFollowing(superview.get(),
                             [&] { oldContent->removeSubRepresentationIdenticalTo(r.get()); });
        user->setNeedsDisplay();
        user->removeFromSuperview();
        user->setSelected(true);
        targetLayer->addSubview(user);
        transform.append(targetLayer->fromDocTransform());
        // Runs inside the open edit, so the transform from before the drag remains the old value
        // for undo or abort. Carry is right whatever the drag's mode, since the object is to
        // arrive with its contents unchanged.
        r->setTransformPrefix(
            VRNTransformPrefix::prefixWithTransform(VRNAffineTransform(transform)),
            KPLTransformMode::Carry);
        // Brings the view up to date with the new transform before the content of the new layer is
        // told of the object.
        r->processEditingLiveUpdate();
        withoutViewFollowing(targetLayer.get(), [&] { targetContent->addSubRepresentation(r); });
    }
}

bool KPLRepresentationGrabpointController::finishStructureChangeForOperation(
    Operation &operation, const QList<VRNGrabpointRepresentationPtr> &affected,
    platform::Error *error)
{
    if (operation.type() & CopyOrAliasBits) {
        // The copy or alias went to the drop place; the dragged objects
        // themselves go back to the containers they came from.
        abortStructureChangeForOperation(operation, operation.usersOfDelegate(this), false);
        return true;
    }
    // Collects the users whose container really changed; only for them are the sheet and the
    // selection set below.
    QList<KPXAbstractViewPtr> moved;
    for (const VRNGrabpointRepresentationPtr &handle : affected) {
        const MoverRecord record = moverRecordOf(operation, *handle);
        const auto user = record.user;
        const KPXAbstractViewPtr superview = user ? user->superview() : nullptr;
        const KPLContentPtr content = contentOfView(superview.get());
        const auto move = record.moveCommand;
        // An object that has come back to the container it started from needs no command, nor does
        // one without a record.
        if (!content || !move || move->sourceContainer() == content)
            continue;
        // The command has known its source since the start of the drag, so together with this
        // destination it describes the whole journey, however many sheets were crossed on the way.
        move->setDestinationContainer(content);
        if (!VRNAppKit::processCommand(move, error))
            return false;
        moved.append(user);
    }
    if (!moved.isEmpty()) {
        const VRNGrabpointRepresentationPtr master = operation.masterGrab();
        // The master may be a handle without a record, or its view may have been taken out by the
        // commands. The search goes from the recorded user to the handle's own user and then to
        // the first moved one.
        KPXAbstractViewPtr masterUser = master ? moverRecordOf(operation, *master).user : nullptr;
        if (!masterUser && master)
            masterUser = platform::cachedPointerCast<KPXAbstractView>(master->user());
        if (!masterUser || !masterUser->superview())
            masterUser = moved.first();
        KPLDocView *docView = docViewOf(*masterUser);
        // The sheet on which the objects landed becomes the current one.
        const KPXAbstractViewPtr sheet = masterUser->enclosingSheetView();
        if (docView && sheet)
            docView->setCurrentSheet(platform::cachedCast<KPLSheetView>(sheet.get()));
        // Model changes may have rebuilt the views: select what shows the
        // moved objects now.
        for (const KPXAbstractViewPtr &user : moved) {
            // A view that has lost its superview was replaced, so the selection goes to the views
            // that now show the same representation; a view still in place is selected directly.
            const KPLRepresentationPtr r = representationShownBy(user.get());
            if (docView && r && !user->superview())
                for (const KPXAbstractViewPtr &view :
                     KPXAbstractView::viewsOfControlledRepresentation(*r, docView))
                    view->setSelected(true);
            else
                user->setSelected(true);
        }
    }
    return true;
}

void KPLRepresentationGrabpointController::abortStructureChangeForOperation(
    Operation &operation, const QList<platform::ObjectPtr> &users, bool restoreCurrentSheet)
{
    const QVariantMap &scratch = operation.operationDictionary();
    // The sheet is restored through the first user that has a document view, and the loop stops
    // there. The end of a copy drag passes false and keeps the sheet that was dropped on.
    if (restoreCurrentSheet) {
        const auto sheet = platform::objectFromVariant<KPLSheetView>(scratch.value(StartSheetKey));
        for (const platform::ObjectPtr &object : users)
            if (const auto user = platform::cachedPointerCast<KPXAbstractView>(object))
                if (KPLDocView *docView = docViewOf(*user); docView && sheet) {
                    docView->setCurrentSheet(sheet.get());
                    break;
                }
    }
    for (const platform::ObjectPtr &user : users)
        returnUserToOldSuperview(operation, user, restoreCurrentSheet);
}

void KPLRepresentationGrabpointController::returnUserToOldSuperview(
    Operation &operation, const platform::ObjectPtr &object, bool select)
{
    // The index must match the order in which prepareForGrabpointOperation stored the superviews.
    // A user that is not in the operation, or an operation without that list, ends at the range
    // check below.
    const qsizetype i = operation.usersOfDelegate(this).indexOf(object);
    const QVariantList oldSuperviews =
        operation.operationDictionary().value(OldSuperviewsKey).toList();
    if (i < 0 || i >= oldSuperviews.size())
        return;
    const auto user = platform::cachedPointerCast<KPLRepresentationView>(object);
    const auto old = platform::objectFromVariant<KPXAbstractView>(oldSuperviews[i]);
    const KPXAbstractViewPtr current = user ? user->superview() : nullptr;
    const KPLRepresentationPtr r = representationShownBy(user.get());
    const KPLContentPtr currentContent = contentOfView(current.get());
    // Nothing is done for an object that never left its superview, which makes a second call
    // harmless: dropRepresentation may already have sent the object back before the structure
    // change is finished.
    if (!user || current == old || !platform::cachedCast<KPLContentRepresentationView>(old.get()) ||
        !r || !currentContent)
        return;
    // The model is changed with view following off on both sides, since the view itself is moved
    // by hand. Only the container is restored; the old transform returns when the edit is aborted.
    withoutViewFollowing(current.get(),
                         [&] { currentContent->removeSubRepresentationIdenticalTo(r.get()); });
    user->setNeedsDisplay();
    user->removeFromSuperview();
    if (const KPLContentPtr oldContent = contentOfView(old.get())) {
        old->addSubview(user);
        // An abort passes true. After a copy or alias drag it is false, so the original does not
        // stay selected beside what was inserted.
        user->setSelected(select);
        withoutViewFollowing(old.get(), [&] { oldContent->addSubRepresentation(r); });
    }
}

// ---- Object verbs

bool KPLRepresentationGrabpointController::handleDeleteForGrab(Handle &handle,
                                                               platform::Error *error)
{
    const auto user = userOf(handle);
    if (!user)
        return false;
    const KPLRepresentationPtr r = representationShownBy(user.get());
    const KPXAbstractViewPtr superview = user->superview();
    // Three cases are told apart by the superview. An object in a content is removed from it, a
    // content shown inside a frame is taken out of that frame, and for anything else the call
    // answers true without changing the document.
    if (platform::cachedCast<KPLContentRepresentationView>(superview.get())) {
        const KPLContentPtr content = contentOfView(superview.get());
        // Counted as the command counts, above the master elements of a layer.
        const qint64 index = content && r ? VRNRepresentationContainer(content).indexOf(r.get())
                                          : platform::Range::NotFound;
        // The call fails for handles other than the mover and for an object that the container
        // does not list. Since an index is found only when there is a representation, it can be
        // used without a test from here on.
        if (handle.identifier() != KPLRepresentationMoverGrab || index == platform::Range::NotFound)
            return false;
        const platform::DocumentPtr document = baseDocumentOf(*r);
        return VRNAppKit::createAndProcessCommandOfClass(
            VRNRemoveSubRepresentationCmd::staticClass(),
            [&](const VRNCommandPtr &command, platform::Error *e) {
                auto remove = std::static_pointer_cast<VRNRemoveSubRepresentationCmd>(command);
                if (document)
                    remove->setTarget(document);
                return remove->prepareWithDestination(content, index, true, e);
            },
            error);
    }
    if (platform::cachedCast<KPLContentRepresentationView>(user.get()) &&
        platform::cachedCast<KPLShapeRepresentationView>(superview.get())) {
        if (handle.identifier() != KPLRepresentationMoverGrab)
            return false;
        const auto frame = platform::cachedPointerCast<KPLShapeRepresentation>(
            representationShownBy(superview.get()));
        if (!frame)
            return false;
        const platform::DocumentPtr document = baseDocumentOf(*frame);
        return VRNAppKit::createAndProcessCommandOfClass(
            VRNSetContentRepresentationCmd::staticClass(),
            [&](const VRNCommandPtr &command, platform::Error *e) {
                auto set = std::static_pointer_cast<VRNSetContentRepresentationCmd>(command);
                if (document)
                    set->setTarget(document);
                // An empty list of content representations leaves the frame standing without a
                // content, instead of removing the frame itself.
                return set->prepareWithContentRepresentations({}, {frame}, e);
            },
            error);
    }
    return true;
}

bool KPLRepresentationGrabpointController::removeGrabpoint(Handle &handle, platform::Error *error)
{
    return handleDeleteForGrab(handle, error);
}

bool KPLRepresentationGrabpointController::grabpointDelete(Handle &handle, Operation *,
                                                           platform::Error *error)
{
    return handleDeleteForGrab(handle, error);
}

// Inserts a copy of the handle's object into the content of the user's
// superview (merged into the document first when asked).
bool KPLRepresentationGrabpointController::placeCopy(Handle &handle,
                                                     const KPLRepresentationPtr &copy, bool merge,
                                                     platform::Error *error)
{
    const auto user = userOf(handle);
    const KPXAbstractViewPtr superview = user ? user->superview() : nullptr;
    const KPLContentPtr content = contentOfView(superview.get());
    const KPLRepresentationPtr r = representationOf(handle);
    // Also catches a copy that could not be made, as the callers pass it on without testing it.
    // The error is filled in here because no command has run that could explain the failure.
    if (!content || VRNRepresentationContainer(content).isNull() || !copy || !r) {
        platform::setError(error,
                           platform::Error(VRNSorvinaCoreErrorDomain, 1,
                                           {{platform::LocalizedDescriptionKey,
                                             QStringLiteral("The copy has no place to go.")}}));
        return false;
    }
    const auto model = platform::cachedPointerCast<KPLDoc>(r->documentModel());
    // Merging comes before the insertion, and its failure ends the call with nothing inserted.
    if (merge && model && !KPLDocUndoables::mergeObject(*model, copy, error))
        return false;
    const platform::DocumentPtr document = baseDocumentOf(*r);
    auto add = VRNAppKit::createCommand<VRNAddSubRepresentationCmd>();
    if (document)
        add->setTarget(document);
    // The new object goes into the same content as the one it was made from. The command is
    // processed only if it could be prepared, and error tells of whichever stage failed.
    return add->prepareWithDestination(content, copy, error) &&
           VRNAppKit::processCommand(add, error);
}

bool KPLRepresentationGrabpointController::createAlias(
    Handle &handle, const std::function<void(KPLRepresentation &)> &place, platform::Error *error)
{
    // True here means there was nothing to do, so an operation that runs over all handles of an
    // object is not stopped by its knobs.
    if (handle.identifier() != KPLRepresentationMoverGrab)
        return true;
    const KPLRepresentationPtr r = representationOf(handle);
    const auto frame = platform::cachedPointerCast<KPLShapeRepresentation>(r);
    if (!r)
        return true;
    // A frame without content first receives an image content, as in the alias branch of
    // dropRepresentation, so that the alias has a content representation to be made from. This is
    // a command of its own and comes before the insertion.
    if (frame && !frame->contentRepresentation()) {
        const auto model = platform::cachedPointerCast<KPLDoc>(frame->documentModel());
        const auto type = model ? model->contentTypeForKey(KPLImageContentType) : nullptr;
        const KPLContentPtr content =
            type && type->typeHandler() ? KPLContent::contentOfContentType(type) : nullptr;
        if (content) {
            const platform::DocumentPtr document = baseDocumentOf(*r);
            if (!VRNAppKit::createAndProcessCommandOfClass(
                    VRNSetContentCmd::staticClass(),
                    [&](const VRNCommandPtr &command, platform::Error *e) {
                        auto set = std::static_pointer_cast<VRNSetContentCmd>(command);
                        if (document)
                            set->setTarget(document);
                        return set->prepareWithContent(content, frame, e);
                    },
                    error))
                return false;
        }
    }
    const auto alias =
        platform::cachedPointerCast<KPLRepresentation>(QORFoundation::copyWithCopySpec(r, 4));
    // The alias is placed before it belongs to the document, so its position arrives with the
    // insertion and needs no further command.
    if (alias)
        place(*alias);
    // Passes false for merging, unlike duplicate(), which inserts an independent copy.
    return placeCopy(handle, alias, false, error);
}

bool KPLRepresentationGrabpointController::duplicate(
    Handle &handle, const std::function<void(KPLRepresentation &)> &place, platform::Error *error)
{
    if (handle.identifier() != KPLRepresentationMoverGrab)
        return true;
    const KPLRepresentationPtr r = representationOf(handle);
    if (!r)
        return true;
    // The copy is made and moved before it is merged and inserted. If it cannot be made, placeCopy
    // reports the error.
    const auto copy =
        platform::cachedPointerCast<KPLRepresentation>(QORFoundation::copyWithCopySpec(r, 3));
    if (copy)
        place(*copy);
    return placeCopy(handle, copy, true, error);
}

void KPLRepresentationGrabpointController::grabpointCreateAlias(Handle &handle, const Size &offset)
{
    platform::Error error;
    // The method has no result to hand back, so a failure is shown to the user here. The
    // duplicating methods return their error to the caller instead.
    if (!createAlias(
            handle,
            [&](KPLRepresentation &alias) {
                alias.translateRelativeBy({offset.width, offset.height}, KPLTransformMode::Carry);
            },
            &error))
        presentOnUser(handle, error);
}

void KPLRepresentationGrabpointController::grabpointCreateAliasRotate(Handle &handle, double angle,
                                                                      const Point &center)
{
    platform::Error error;
    if (!createAlias(
            handle,
            [&](KPLRepresentation &alias) {
                alias.rotateByAngle(angle, center, KPLTransformMode::Carry);
            },
            &error))
        presentOnUser(handle, error);
}

bool KPLRepresentationGrabpointController::grabpointDuplicate(Handle &handle, const Size &offset,
                                                              platform::Error *error)
{
    return duplicate(
        handle,
        [&](KPLRepresentation &copy) {
            copy.translateRelativeBy({offset.width, offset.height}, KPLTransformMode::Carry);
        },
        error);
}

bool KPLRepresentationGrabpointController::grabpointDuplicateRotate(Handle &handle, double angle,
                                                                    const Point &center,
                                                                    platform::Error *error)
{
    return duplicate(
        handle,
        [&](KPLRepresentation &copy) {
            copy.rotateByAngle(angle, center, KPLTransformMode::Carry);
        },
        error);
}

bool KPLRepresentationGrabpointController::convertAliasToCopyForGrabpoint(Handle &handle,
                                                                          platform::Error *error)
{
    if (handle.identifier() != KPLRepresentationMoverGrab)
        return true;
    const auto frame =
        platform::cachedPointerCast<KPLShapeRepresentation>(representationOf(handle));
    const auto shared = frame ? frame->contentRepresentation() : nullptr;
    // A frame without content cannot be an alias; the call fails without filling in an error.
    if (!shared)
        return false;
    // Only the content representation is copied, and the frame stays the same object with its
    // place and style.
    const auto copy = platform::cachedPointerCast<KPLContentRepresentation>(
        QORFoundation::copyWithCopySpec(shared, 3));
    const auto model = platform::cachedPointerCast<KPLDoc>(frame->documentModel());
    if (!copy || (model && !KPLDocUndoables::mergeObject(*model, copy, error)))
        return false;
    const platform::DocumentPtr document = baseDocumentOf(*frame);
    return VRNAppKit::createAndProcessCommandOfClass(
        VRNSetContentRepresentationCmd::staticClass(),
        [&](const VRNCommandPtr &command, platform::Error *e) {
            auto set = std::static_pointer_cast<VRNSetContentRepresentationCmd>(command);
            if (document)
                set->setTarget(document);
            // The command names this one frame, so other frames that show the shared content
            // representation keep it.
            return set->prepareWithContentRepresentations({copy}, {frame}, e);
        },
        error);
}

// ---- Pasteboard

namespace {

// The content of the handle's object and the handler of its type.
std::pair<KPLContentPtr, KPLContentTypeHandler *> contentAndHandlerOf(const KPLRepresentation *r)
{
    // A content representation answers for itself, while a shape is asked for the content it
    // shows. Other kinds give two nulls, which the pasteboard methods answer with an empty result.
    if (const auto *holder = platform::cachedCast<const KPLContentRepresentation>(r))
        return {holder->content(), holder->contentTypeHandler()};
    if (const auto *shape = platform::cachedCast<const KPLShapeRepresentation>(r)) {
        KPLContentPtr content;
        KPLContentTypeHandler *handler = nullptr;
        // The two null arguments stand for details that are not wanted here.
        shape->getContentInfo(&content, &handler, nullptr, nullptr);
        return {content, handler};
    }
    return {nullptr, nullptr};
}

Rect boundingBoxUnder(const platform::AffineTransform &transform, const Rect &rect)
{
    // All four corners are needed, because after a turn the extremes can lie on any of them. A
    // rectangle of 100 by 20 at the origin, turned by 90 degrees, has its corners between -20 and
    // 0 in x and between 0 and 100 in y, so the box is 20 wide and 100 high.
    const Point corners[] = {transform.transformPoint({rect.minX(), rect.minY()}),
                             transform.transformPoint({rect.maxX(), rect.minY()}),
                             transform.transformPoint({rect.maxX(), rect.maxY()}),
                             transform.transformPoint({rect.minX(), rect.maxY()})};
    double minX = corners[0].x, maxX = minX, minY = corners[0].y, maxY = minY;
    for (const Point &corner : corners) {
        minX = std::min(minX, corner.x);
        maxX = std::max(maxX, corner.x);
        minY = std::min(minY, corner.y);
        maxY = std::max(maxY, corner.y);
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

} // namespace

QStringList
KPLRepresentationGrabpointController::writeableTypesForPasteboard(const platform::Pasteboard *board,
                                                                  Handle &handle)
{
    if (handle.identifier() != KPLRepresentationMoverGrab || !board)
        return {};
    const KPLRepresentationPtr r = representationOf(handle);
    const auto [content, handler] = contentAndHandlerOf(r.get());
    // Which types can be written depends on the content, so the question goes to the handler of
    // its type. An object without a content offers none.
    return content && handler ? handler->writableTypesForPasteboard(*board, content.get())
                              : QStringList();
}

QVariant KPLRepresentationGrabpointController::pasteboardPropertyListForType(const QString &type,
                                                                             Handle &handle)
{
    if (handle.identifier() != KPLRepresentationMoverGrab)
        return {};
    const KPLRepresentationPtr r = representationOf(handle);
    const auto [content, handler] = contentAndHandlerOf(r.get());
    return content && handler ? handler->pasteboardPropertyListForType(type, content.get())
                              : QVariant();
}

bool KPLRepresentationGrabpointController::grabpointWriteToPasteboardObject(
    Handle &handle, const platform::ObjectPtr &object, const QString &type)
{
    const auto board = platform::cachedPointerCast<VRNPasteboardObject>(object);
    const auto user = userOf(handle);
    const KPLRepresentationPtr r = representationOf(handle);
    if (handle.identifier() != KPLRepresentationMoverGrab || !board || !user || !r)
        return false;
    // Whole frames are written only from a frame view; for another view the call fails and nothing
    // is added to the board.
    if (type == VRNSorvinaFrameRepresentationsPboardType) {
        if (!user->isKindOf(KPLFrameView::staticClass()))
            return false;
        const auto copy =
            platform::cachedPointerCast<KPLRepresentation>(QORFoundation::copyWithCopySpec(r, 3));
        if (!copy)
            return false;
        // The copy's origin is expressed in page container coordinates before it goes to the
        // board, so that frames taken from different groups keep their distances from one another.
        const platform::AffineTransform toSpread = r->toPageContainerTransform();
        copy->translateTo(toSpread.transformPoint({0, 0}), KPLTransformMode::Carry);
        // The board collects one rectangle around all that is written. The turned outline counts
        // with its bounding box, in the same coordinates as the copies.
        board->unionWithRect(boundingBoxUnder(toSpread, user->pathBounds()));
        board->addObject(copy);
        return true;
    }
    // For the content types the source is the content representation: the object itself if the
    // user shows a content, or the one held by the frame. An empty frame has nothing to write.
    KPLContentRepresentationPtr holder;
    if (platform::cachedCast<KPLContentRepresentationView>(user.get()))
        holder = platform::cachedPointerCast<KPLContentRepresentation>(r);
    else if (const auto shape = platform::cachedPointerCast<KPLShapeRepresentation>(r))
        holder = shape->contentRepresentation();
    if (!holder)
        return false;
    // The type chooses between the representation with its content and the content alone. A type
    // that is neither leaves the copy null, and the call fails.
    platform::ObjectPtr copy;
    if (type == VRNSorvinaContentRepresentationsPboardType)
        copy = QORFoundation::copyWithCopySpec(holder, 3);
    else if (type == VRNSorvinaContentPboardType && holder->content())
        copy = QORFoundation::copyWithCopySpec(holder->content(), 3);
    if (!copy)
        return false;
    board->addObject(copy);
    return true;
}
