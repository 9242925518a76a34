/*
 * Supplies the drag handles of shape views and turns their movements into commands that can be
 * undone. The edit state options of a view decide which of the shape, mask and creator-specific
 * handles it gets. During a drag the callbacks mainly record values in commands, either one per
 * path or one per kind of item change. updateGrabpointOperation runs these live, and the drag ends
 * with finishGrabpointOperation processing them or abortGrabpointOperation taking them back. The
 * shape views share one controller and so its command members, which is why
 * prepareForGrabpointOperation has to clear them before a new drag.
 */
#include "KPLShapeRepresentationGrabpointController.h"

#include "DocumentModelCommands/RepresentationContainer/VRNRepresentationContainer.h"

#include "KPLShapeRepresentationController.h"
#include "KPLShapeRepresentationView.h"

#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLContentRepresentationController/KPLContentRepresentationView.h"
#include "DocumentModel/KPLContentType/KPLContentTypeHandler.h"
#include "DocumentModel/KPLRepresentationController/KPLRepresentationGrabpointController.h"
#include "DocumentModel/KPLRepresentationController/KPLRepresentationView.h"
#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShapeCreatorProtocol.h"
#include "DocumentModelCommands/RepresentationContainer/VRNRemoveSubRepresentationCmd.h"
#include "DocumentModelCommands/Transformations/VRNFlipItemCmd.h"
#include "DocumentModelCommands/Transformations/VRNMoveAbsoluteCmd.h"
#include "DocumentModelCommands/Transformations/VRNResizeItemCmd.h"
#include "DocumentModelCommands/Transformations/VRNRotateItemCmd.h"
#include "DocumentModelCommands/Transformations/VRNScaleItemCmd.h"
#include "DocumentModelCommands/Transformations/VRNSkewItemCmd.h"
#include "DocumentModelCommands/VectorPaths/VRNModifyVectorPathPointsCmd.h"
#include "DocumentModelCommands/VectorPaths/VRNRemoveVectorPathElementCmd.h"
#include "VRNSorvinaCore.h"

#include "AppKit/Cursors/VRNCursors.h"
#include "AppKit/Grabpoints/VRNGrabpointOperation/VRNGrabpointOperation.h"
#include "AppKit/Transformations/VRNAffineTransform/VRNAffineTransform.h"
#include "Categories/GeometryExtensions.h"
#include "Commands/ApplicationCommands.h"

#include "Documents/Document.h"
#include "Interface/Event.h"
#include "Runtime/CachedCast.h"
#include "Runtime/Exception.h"
#include "Runtime/IndexSet.h"
#include "Runtime/Range.h"

#include <QMutex>

#include <cmath>

using platform::AffineTransform;
using platform::Point;
using platform::Rect;
using platform::Size;

PLATFORM_DEFINE_CLASS(KPLShapeRepresentationGrabpointController,
                      [](platform::Class &c) { c.setVersion(1); })

namespace {

std::shared_ptr<KPLShapeRepresentationGrabpointController> gSharedShapeController;
// Guards the creation in sharedController. Once set, the pointer above keeps the controller alive
// for the rest of the program.
QMutex gSharedShapeControllerLock;

// Covers the corner and edge handles. The mover id that closes the range is left out, since the
// mover acts on the whole item and has no bounds point of its own.
bool isBoxHandle(quint64 id)
{
    return id >= KPLShapeRepresentationBoxFirstGrab && id < KPLShapeRepresentationBoxMoverGrab;
}

bool isMaskHandle(quint64 id)
{
    return id >= KPLShapeRepresentationMaskFirstGrab && id <= KPLShapeRepresentationMaskLastGrab;
}

// Relies on the ids of the two control handles and the vector handle forming one unbroken run.
// addNewPosition needs the same run to get a point number by subtraction.
bool isPathHandle(quint64 id)
{
    return id >= KPLShapeRepresentationControlGrab1 && id <= KPLShapeRepresentationVectorGrab;
}

// The bounds point of a box or mask handle (the same order for both).
unsigned boundsPointOfShapeHandle(quint64 id)
{
    // Indexed by the distance of a handle from the first id of its own group. The third handle of
    // either group, the left bottom corner, has offset 2 and gives 7.
    static const unsigned points[] = {4, 5, 7, 6, 1, 3, 0, 2};
    const quint64 first =
        isMaskHandle(id) ? KPLShapeRepresentationMaskFirstGrab : KPLShapeRepresentationBoxFirstGrab;
    // An id below the first one wraps around to a huge unsigned offset, so this single test
    // catches both ends of the range. It then answers 8, which is not an entry of the table.
    return id - first < 8 ? points[id - first] : 8;
}

// Gives null as soon as one link from view to controller to representation is missing, so callers
// can test the result alone. The shape inside may still be absent or invalid and needs its own
// check.
KPLShapeRepresentationPtr shapeRepresentationOfView(const KPXAbstractView *view)
{
    const auto *shapeView = platform::cachedCast<const KPLShapeRepresentationView>(view);
    const auto *controller = shapeView ? shapeView->shapeController() : nullptr;
    return controller ? controller->shapeRepresentation() : nullptr;
}

// The add methods of this controller store the view as the user of a handle, which is why the
// model object can be reached from the handle alone. A user of another kind gives null.
KPLRepresentationPtr representationOfUser(const VRNGrabpointRepresentation &handle)
{
    const auto view = platform::cachedPointerCast<KPLRepresentationView>(handle.user());
    const auto *controller = view ? view->representationController() : nullptr;
    return controller ? controller->representation() : nullptr;
}

// The path travels with the handle as its object, put there when the handle was made. Mask handles
// are plain representations without an object and give null.
std::shared_ptr<KPLVectorPath> pathOfHandle(const VRNGrabpointRepresentation &handle)
{
    const auto *objectHandle =
        platform::cachedCast<const VRNObjectGrabpointRepresentation>(&handle);
    return objectHandle ? platform::cachedPointerCast<KPLVectorPath>(objectHandle->object())
                        : nullptr;
}

KPLVectorShapeCreatorProtocol *creatorOf(const KPLVectorShape &shape)
{
    // The creator is a class, not an instance: it is looked up by the name stored in the shape and
    // used through its class side. A name that no class carries gives null.
    const platform::Class *cls = platform::Class::named(shape.creatorClassName());
    return cls ? cls->classSide<KPLVectorShapeCreatorProtocol>() : nullptr;
}

// Finds the controller that the creator of a shape supplies for its parameter handles. Null stands
// for a missing or invalid shape, a missing creator or a controller of the wrong type, and the
// callers treat these alike by doing nothing.
std::shared_ptr<KPXAbstractViewGrabpointController> creatorControllerOf(const KPXAbstractView &view)
{
    const KPLShapeRepresentationPtr r = shapeRepresentationOfView(&view);
    const auto shape = r ? r->shape() : nullptr;
    if (!shape || !shape->isValid())
        return nullptr;
    KPLVectorShapeCreatorProtocol *creator = creatorOf(*shape);
    return creator ? platform::cachedPointerCast<KPXAbstractViewGrabpointController>(
                         creator->grabpointControllerForShape(*shape))
                   : nullptr;
}

Point documentPointToUser(const VRNGrabpointRepresentation &handle, const Point &point)
{
    // Centres and targets of a drag arrive in document coordinates, while handle positions are
    // kept in those of the view. Without a transform on the handle the two are taken to be the
    // same.
    const auto fromDoc = handle.fromDocTransform();
    return fromDoc ? fromDoc->transformStruct().transformPoint(point) : point;
}

// Shifts the centre to the origin, applies the change and shifts back. Each append adds a step
// after the former ones, so the order of the calls matters. Scaling by 2 about (10, 0) takes the
// point (15, 0) to (5, 0), then to (10, 0) and finally to (20, 0).
AffineTransform aboutPoint(const AffineTransform &change, const Point &center)
{
    AffineTransform t = AffineTransform::translation(-center.x, -center.y);
    t.append(change);
    t.append(AffineTransform::translation(center.x, center.y));
    return t;
}

platform::ObjectPtr baseDocumentOfHandle(const VRNGrabpointRepresentation &handle)
{
    const KPLRepresentationPtr r = representationOfUser(handle);
    return r ? r->baseDocumentOfModel() : nullptr;
}

// A new item command of the class, aimed at the handle's document.
template <typename T>
std::shared_ptr<T> itemCommand(std::shared_ptr<T> &holder, const VRNGrabpointRepresentation &handle)
{
    // The command is created for the first handle that needs it and reused until releaseCommands,
    // so the items changed in one drag share a command per kind of change. The target document is
    // therefore taken from that first handle.
    if (!holder) {
        holder = VRNAppKit::createCommand<T>();
        if (const platform::ObjectPtr document = baseDocumentOfHandle(handle))
            holder->setTarget(document);
    }
    return holder;
}

} // namespace

KPLShapeRepresentationGrabpointController::KPLShapeRepresentationGrabpointController() = default;
KPLShapeRepresentationGrabpointController::~KPLShapeRepresentationGrabpointController() = default;

// Creates and registers the controller on the first call and returns the same object afterwards.
// Get the controller here rather than by creating one, since m_kinds is empty until
// initializeGrabpoints has run.
std::shared_ptr<KPLShapeRepresentationGrabpointController>
KPLShapeRepresentationGrabpointController::sharedController()
{
    // The representation handles come first on every shape view.
    KPLRepresentationGrabpointController::sharedController();
    // Held over the test, the creation and the registration, so that two threads can't both find
    // the pointer empty and register two controllers. The kinds are filled in before the
    // registration, so the registry never holds a half-built controller.
    QMutexLocker locker(&gSharedShapeControllerLock);
    if (!gSharedShapeController) {
        gSharedShapeController = platform::create<KPLShapeRepresentationGrabpointController>();
        gSharedShapeController->initializeGrabpoints();
        KPXGrabpointControllers::registerGrabpointController(
            KPLShapeRepresentationView::staticClass(), gSharedShapeController);
    }
    return gSharedShapeController;
}

void KPLShapeRepresentationGrabpointController::initializeGrabpoints()
{
    const VRNCursorPtr diagonalDown = VRNAppKit::resizeGrabpointLeftTopRightBottomCursor();
    const VRNCursorPtr diagonalUp = VRNAppKit::resizeGrabpointLeftBottomRightTopCursor();
    const VRNCursorPtr across = VRNAppKit::resizeGrabpointLeftRightCursor();
    const VRNCursorPtr upDown = VRNAppKit::resizeGrabpointTopBottomCursor();
    const VRNCursorPtr control = VRNAppKit::arrowCursorWithAdornment(2);
    const auto S = VRNGrabpointStyle::Simple;
    const auto M = VRNGrabpointStyle::Mask;
    const Size k(7, 7);
    // Each entry is stored in m_kinds under its identifier. The numbers must agree with the named
    // constants, because path and box handles are looked up by name and mask handles by number.
    // Mask corners on the same diagonal, such as 265 and 268, share a resize cursor, while the box
    // kinds leave theirs null.
    const KPXGrabpointControllers::GrabpointKindSpec specs[] = {
        {130, "VectorGrabName", S, k, 0x10006810, 0x43ff, VRNAppKit::arrowCursorWithAdornment(1)},
        {128, "VectorControlGrabName", VRNGrabpointStyle::Control, k, 0x6800, 3, control},
        {129, "VectorControlGrabName", VRNGrabpointStyle::Control, k, 0x6800, 3, control},
        {256, "LeftTopGrabName", S, k, 0x10006010, 3, nullptr},
        {257, "RightTopGrabName", S, k, 0x10006010, 3, nullptr},
        {258, "LeftBottomGrabName", S, k, 0x10006010, 3, nullptr},
        {259, "RightBottomGrabName", S, k, 0x10006010, 3, nullptr},
        {260, "LeftMidGrabName", S, k, 0x10006010, 3, nullptr},
        {261, "RightMidGrabName", S, k, 0x10006010, 3, nullptr},
        {262, "TopMidGrabName", S, k, 0x10006010, 3, nullptr},
        {263, "BottomMidGrabName", S, k, 0x10006010, 3, nullptr},
        {264, "MoverGrabName", S, k, 0x10026010, 0x3ff, nullptr},
        {265, "LeftTopGrabName", M, k, 0x6800, 3, diagonalDown},
        {266, "RightTopGrabName", M, k, 0x6800, 3, diagonalUp},
        {267, "LeftBottomGrabName", M, k, 0x6800, 3, diagonalUp},
        {268, "RightBottomGrabName", M, k, 0x6800, 3, diagonalDown},
        {269, "LeftMidGrabName", M, k, 0x6800, 3, across},
        {270, "RightMidGrabName", M, k, 0x6800, 3, across},
        {271, "TopMidGrabName", M, k, 0x6800, 3, upDown},
        {272, "BottomMidGrabName", M, k, 0x6800, 3, upDown},
    };
    for (const auto &spec : specs)
        m_kinds.insert(spec.identifier, KPXGrabpointControllers::makeGrabpointKind(self(), spec));
}

VRNGrabpointPtr
KPLShapeRepresentationGrabpointController::grabpointForIdentifier(quint64 identifier) const
{
    return m_kinds.value(identifier);
}

int KPLShapeRepresentationGrabpointController::compareGrabpointByPriority(
    const VRNGrabpoint &first, const VRNGrabpoint &second) const
{
    return KPXGrabpointControllers::compareGrabpointsByIdentifier(this, first, second);
}

// Turns modifier keys into the option bits of the path command. Bit 1 works the other way round
// from the rest: it is on unless Command is held. No key gives 1, Shift with Alternate gives 4 + 2
// + 1 = 7, and Shift with Command gives 4.
int KPLShapeRepresentationGrabpointController::moveOptionsForModifierFlags(quint64 flags)
{
    int options = 0;
    if (flags & platform::ShiftKeyMask)
        options |= 4;
    if (flags & platform::AlternateKeyMask)
        options |= 2;
    if (!(flags & platform::CommandKeyMask))
        options |= 1;
    return options;
}

// ---- Handles

void KPLShapeRepresentationGrabpointController::addGrabpointsToView(KPXAbstractView &view)
{
    if (view.editState() == KPXEditState::Closed)
        return;
    // The bits are independent, so one view can get several sets of handles. Options 6 add the
    // shape handles first and the parameter handles after them, and leave out the mask handles
    // because bit 1 is clear.
    const quint64 options = view.editStateOptions();
    if (options & 2)
        addShapeGrabpointsToView(view);
    if (options & 1)
        addMaskGrabpointsToView(view);
    if (options & 4)
        addShapeParameterGrabpointsToView(view);
}

void KPLShapeRepresentationGrabpointController::addShapeGrabpointsToView(KPXAbstractView &view)
{
    const KPLShapeRepresentationPtr r = shapeRepresentationOfView(&view);
    const auto shape = r ? r->shape() : nullptr;
    if (!shape || !shape->isValid())
        return;
    KPLContentTypeHandler *handler = nullptr;
    r->getContentInfo(nullptr, &handler, nullptr, nullptr);
    // The content type can forbid editing of the outline. Without a handler the editing is
    // allowed.
    if (handler && !handler->allowShapeEditingOfShapeRepresentationView(&view))
        return;
    // A shape managed by its creator gets a box around its bounds instead of handles on single
    // points. Other shapes can be edited element by element.
    if (shape->isManagedByCreator())
        addGrabpointsOfManagedShape(shape, view);
    else
        addGrabpointsOfVectorPath(shape, view);
}

// Puts a handle on each end point and two more on the control points of a curve. The path and
// element index stored in a handle are what later edits, updates and deletions go by. MoveTo,
// LineTo, CurveTo, ClosePath and a trailing MoveTo give 1 + 1 + 3 + 0 + 0 = 5 handles.
void KPLShapeRepresentationGrabpointController::addGrabpointsOfVectorPath(
    const std::shared_ptr<KPLVectorPath> &path, KPXAbstractView &view)
{
    const int count = path->elementCount();
    const auto make = [&](quint64 identifier, const Point &at, int index) {
        auto handle = VRNGrabpointRepresentation::createRepresentationOfWithDefaultSize<
            VRNObjectGrabpointRepresentation>(m_kinds.value(identifier), at);
        handle->setObject(path);
        handle->setIndex(index);
        addVectorGrabpoint(handle, view);
    };
    for (int i = 0; i < count; ++i) {
        Point points[3];
        const platform::PathElement element = path->elementAtIndexAssociatedPoints(i, points);
        switch (element) {
        case platform::PathElement::CurveTo:
            // For a curve, points 0 and 1 are the control points and point 2 is the end point.
            // Lines and moves have their single point at 0.
            make(KPLShapeRepresentationVectorGrab, points[2], i);
            make(KPLShapeRepresentationControlGrab1, points[0], i);
            make(KPLShapeRepresentationControlGrab2, points[1], i);
            break;
        case platform::PathElement::LineTo:
            make(KPLShapeRepresentationVectorGrab, points[0], i);
            break;
        case platform::PathElement::MoveTo:
            // A MoveTo at the very end starts a subpath in which nothing is drawn, so it gets no
            // handle. A path made of a single MoveTo therefore has no handles at all.
            if (i != count - 1)
                make(KPLShapeRepresentationVectorGrab, points[0], i);
            break;
        case platform::PathElement::ClosePath:
            break;
        }
    }
}

// A handle met again (same kind, path and element) keeps its place in the
// list and its selection, and takes the new position.
void KPLShapeRepresentationGrabpointController::addVectorGrabpoint(
    const std::shared_ptr<VRNObjectGrabpointRepresentation> &handle, KPXAbstractView &view)
{
    const auto delegate =
        std::static_pointer_cast<KPLShapeRepresentationGrabpointController>(self());
    for (const VRNGrabpointRepresentationPtr &existing : view.foregroundGrabpoints()) {
        if (existing->isEqual(*handle)) {
            // The flags must be copied before the swap, because the existing object then takes
            // over the content of the new one and would lose its selection. The object passed in
            // ends up with the old content and is not added to the view.
            handle->setFlags(existing->flags());
            handle->setDelegate(delegate);
            handle->setUser(view.self());
            existing->swapWith(*handle);
            return;
        }
    }
    handle->setDelegate(delegate);
    handle->setUser(view.self());
    view.addForegroundGrabpoint(handle);
}

void KPLShapeRepresentationGrabpointController::addGrabpointsOfManagedShape(
    const std::shared_ptr<KPLVectorPath> &shape, KPXAbstractView &view)
{
    const Rect b = shape->bounds();
    // The order must follow the box identifiers, as entry i gets the first identifier plus i: four
    // corners, four edge middles and the centre for the mover. Bounds at (0, 0) with size 100 by
    // 40 put the fifth handle at (0, 20) and the ninth at (50, 20).
    const Point points[] = {{b.minX(), b.minY()},
                            {b.maxX(), b.minY()},
                            {b.minX(), b.maxY()},
                            {b.maxX(), b.maxY()},
                            {b.minX(), b.minY() + b.height() / 2},
                            {b.maxX(), b.minY() + b.height() / 2},
                            {b.minX() + b.width() / 2, b.minY()},
                            {b.minX() + b.width() / 2, b.maxY()},
                            {b.minX() + b.width() / 2, b.minY() + b.height() / 2}};
    for (quint64 i = 0; i < 9; ++i) {
        auto handle = VRNGrabpointRepresentation::createRepresentationOfWithDefaultSize<
            VRNObjectGrabpointRepresentation>(m_kinds.value(KPLShapeRepresentationBoxFirstGrab + i),
                                              points[i]);
        handle->setObject(shape);
        // No single path element stands behind a box handle, and -1 lies outside the range of
        // element indexes.
        handle->setIndex(-1);
        addVectorGrabpoint(handle, view);
    }
}

// Mask handles sit on the path bounds of the view and are added just while it is selected. They
// carry no path, so dragging one resizes the item instead of editing points.
void KPLShapeRepresentationGrabpointController::addMaskGrabpointsToView(KPXAbstractView &view)
{
    if (!view.isSelected() || !(view.editStateOptions() & 1))
        return;
    const Rect b = view.pathBounds();
    const bool isProtected = view.checkViewFlag(KPXViewProtected);
    const auto delegate =
        std::static_pointer_cast<KPLShapeRepresentationGrabpointController>(self());
    const auto add = [&](quint64 identifier, const Point &at) {
        auto handle = VRNGrabpointRepresentation::createRepresentationOfWithDefaultSize(
            m_kinds.value(identifier), at);
        // A protected view still shows its handles but marks them Fixed. The flag is set or
        // cleared explicitly, so the outcome doesn't depend on the flags a new handle starts with.
        handle->setFlags(isProtected ? handle->flags() | VRNGrabpointFlag::Fixed
                                     : handle->flags() & ~VRNGrabpointFlag::Fixed);
        handle->setDelegate(delegate);
        handle->setUser(view.self());
        view.addForegroundGrabpoint(handle);
    };
    // Flat bounds leave out handles that would lie on top of each other. Width 80 with height 0
    // gives the left and right middles, width 0 with a height gives the top and bottom middles,
    // and a single point gives none.
    if (b.width() != 0 && b.height() != 0) {
        add(265, {b.minX(), b.minY()});
        add(266, {b.maxX(), b.minY()});
        add(268, {b.maxX(), b.maxY()});
        add(267, {b.minX(), b.maxY()});
    }
    if (b.height() != 0) {
        add(271, {b.minX() + b.width() / 2, b.minY()});
        add(272, {b.minX() + b.width() / 2, b.maxY()});
    }
    if (b.width() != 0) {
        add(269, {b.minX(), b.minY() + b.height() / 2});
        add(270, {b.maxX(), b.minY() + b.height() / 2});
    }
}

void KPLShapeRepresentationGrabpointController::addShapeParameterGrabpointsToView(
    KPXAbstractView &view)
{
    if (const auto controller = creatorControllerOf(view))
        controller->addGrabpointsToView(view);
}

void KPLShapeRepresentationGrabpointController::updateGrabpointOfOwner(
    Handle &handle, const platform::ObjectPtr &owner)
{
    // An owner passed in takes precedence. If it is null, the view stored in the handle is used.
    const auto view = platform::cachedPointerCast<KPXAbstractView>(owner ? owner : handle.user());
    if (!view)
        return;
    const quint64 id = handle.identifier();
    if (isBoxHandle(id) || isMaskHandle(id)) {
        handle.setPosition(QORGetPointOfRect(boundsPointOfShapeHandle(id), view->pathBounds()));
    } else if (id == KPLShapeRepresentationBoxMoverGrab) {
        handle.setPosition({0, 0});
    } else if (isPathHandle(id)) {
        const auto path = pathOfHandle(handle);
        const auto *objectHandle = platform::cachedCast<VRNObjectGrabpointRepresentation>(&handle);
        // The index was stored when the handle was made and the path may have become shorter
        // since, so it is checked before the lookup.
        if (path && objectHandle && objectHandle->index() >= 0 &&
            objectHandle->index() < path->elementCount()) {
            Point points[3];
            const platform::PathElement element =
                path->elementAtIndexAssociatedPoints(int(objectHandle->index()), points);
            // On a curve the vector handle takes point 2, and the control handles take 0 and 1 by
            // their distance from the first control id. If the element is no longer a curve, its
            // control handles keep their last position. A ClosePath moves no handle.
            if (element == platform::PathElement::CurveTo)
                handle.setPosition(points[id == KPLShapeRepresentationVectorGrab
                                              ? 2
                                              : id - KPLShapeRepresentationControlGrab1]);
            else if (element != platform::PathElement::ClosePath &&
                     id == KPLShapeRepresentationVectorGrab)
                handle.setPosition(points[0]);
        }
    }
    // Runs last and for handles of any kind, so the creator's controller can place its own
    // parameter handles and has the final word on the position.
    if (const auto controller = creatorControllerOf(*view))
        controller->updateGrabpointOfOwner(handle, owner);
}

void KPLShapeRepresentationGrabpointController::grabpointFlagChangedTo(Handle &handle, quint64 mask,
                                                                       bool set)
{
    if (!(mask & VRNGrabpointFlag::Selected))
        return;
    const auto view = platform::cachedPointerCast<KPXAbstractView>(handle.user());
    if (!view)
        return;
    const quint64 id = handle.identifier();
    if (isBoxHandle(id) || id == KPLShapeRepresentationBoxMoverGrab) {
        // The box is selected as a whole.
        for (const VRNGrabpointRepresentationPtr &other : view->grabpointsOfOwner(this)) {
            const quint64 otherId = other->identifier();
            // Handles already in the wanted state are skipped, which keeps them from switching
            // each other without end should setFlags report back to this method.
            if (other.get() != &handle && other->isSelected() != set &&
                (isBoxHandle(otherId) || otherId == KPLShapeRepresentationBoxMoverGrab)) {
                other->setFlags(set ? other->flags() | VRNGrabpointFlag::Selected
                                    : other->flags() & ~VRNGrabpointFlag::Selected);
            }
        }
    }
    view->setNeedsDisplayInRect(handle.frameOversize());
    view->selectionDidChange();
}

// ---- Drags

void KPLShapeRepresentationGrabpointController::releaseCommands()
{
    // Forgets the commands without undoing their effect on the model. m_pathOrder holds bare
    // pointers that serve as keys into m_pathCommands, so both are cleared together.
    m_pathCommands.clear();
    m_pathOrder.clear();
    m_rotateItemCmd.reset();
    m_skewItemCmd.reset();
    m_flipItemCmd.reset();
    m_scaleItemCmd.reset();
    m_resizeItemCmd.reset();
    m_moveAbsoluteCmd.reset();
}

// Lists the commands of the current drag in a fixed order: path edits by first use, then rotate,
// skew, flip, scale, resize and move. Live execution and final processing both follow this list,
// so the undo stack receives the changes in the order in which the model saw them.
QList<std::shared_ptr<VRNCommand>>
KPLShapeRepresentationGrabpointController::recordedCommands() const
{
    QList<std::shared_ptr<VRNCommand>> commands;
    for (const KPLVectorPath *path : m_pathOrder)
        if (const auto command = m_pathCommands.value(path))
            commands.append(command);
    const std::shared_ptr<VRNCommand> items[] = {m_rotateItemCmd, m_skewItemCmd,
                                                 m_flipItemCmd,   m_scaleItemCmd,
                                                 m_resizeItemCmd, m_moveAbsoluteCmd};
    // itemCommand creates a command before any value is set, so one can exist without items. Such
    // empty commands are left out.
    for (const auto &command : items)
        if (command && !command->items().isEmpty())
            commands.append(command);
    return commands;
}

bool KPLShapeRepresentationGrabpointController::prepareForGrabpointOperation(
    Operation &, const QList<platform::ObjectPtr> &, platform::Error *)
{
    // Without this, items recorded in an earlier drag, perhaps on another view, would be carried
    // into the new one.
    releaseCommands();
    return true;
}

void KPLShapeRepresentationGrabpointController::grabpointOperationModifierFlagsChanged(
    Operation &, quint64 flags, Handle &)
{
    if (!m_resizeItemCmd)
        return;
    m_resizeItemCmd->setResizeFlags(
        KPLRepresentationGrabpointController::resizeFlagsForModifierFlags(flags, false));
    // The live result under the old flags is taken back, but the command stays recorded. The next
    // updateGrabpointOperation therefore applies it again with the new flags.
    if (!m_resizeItemCmd->items().isEmpty()) {
        platform::Error error;
        VRNAppKit::undoCommandWithLiveUpdate(m_resizeItemCmd, &error);
    }
}

std::shared_ptr<VRNModifyVectorPathPointsCmd>
KPLShapeRepresentationGrabpointController::pathCommandFor(
    const std::shared_ptr<KPLVectorPath> &path, platform::Error *error)
{
    // Handles dragged on the same path add their points to one command, so that they are undone in
    // one step.
    if (auto existing = m_pathCommands.value(path.get()))
        return existing;
    auto command = VRNAppKit::createCommand<VRNModifyVectorPathPointsCmd>();
    if (const platform::ObjectPtr document = path->baseDocumentOfModel())
        command->setTarget(document);
    // A command that can't be prepared is not stored, so the next handle on this path tries afresh
    // instead of getting an unusable command.
    if (!command->prepareWithVectorPath(path, error))
        return nullptr;
    m_pathCommands.insert(path.get(), command);
    m_pathOrder.append(path.get());
    return command;
}

bool KPLShapeRepresentationGrabpointController::addNewPosition(const Point &position,
                                                               Handle &handle, Operation *operation,
                                                               platform::Error *error)
{
    const quint64 id = handle.identifier();
    const auto path = pathOfHandle(handle);
    const auto *objectHandle = platform::cachedCast<VRNObjectGrabpointRepresentation>(&handle);
    // Handles that don't stand for a path point are ignored and count as success. False is kept
    // for a path command that couldn't be prepared.
    if (!isPathHandle(id) || !path || !objectHandle)
        return true;
    const auto command = pathCommandFor(path, error);
    if (!command)
        return false;
    command->setMoveOptions(
        moveOptionsForModifierFlags(operation ? operation->modifierFlags() : 0));
    // The subtraction turns the handle id into the number of the point within its element: 128,
    // 129 and 130 become 0, 1 and 2, the two control points and the end point.
    command->setPosition(position, objectHandle->index(), id - KPLShapeRepresentationControlGrab1);
    return true;
}

void KPLShapeRepresentationGrabpointController::applyNewPosition(const Point &position,
                                                                 Handle &handle,
                                                                 Operation *operation)
{
    const auto view = platform::cachedPointerCast<KPLRepresentationView>(handle.user());
    const KPLRepresentationPtr r = representationOfUser(handle);
    if (!view || !r)
        return;
    // Resize and move commands take the position in the coordinates around the item, so it is
    // mapped out of the view first. Path points stay in the view's own coordinates and use the
    // unmapped position.
    const Point inOwner = view->transformPoint(position);
    const VRNGrabpointRepresentationPtr master = operation ? operation->masterGrab() : nullptr;
    const bool masterIsMine = master && master->grabpointOwner().get() == this;
    const quint64 id = handle.identifier();
    if (isBoxHandle(id) || isMaskHandle(id)) {
        // Box handles are selected together, so a drag can reach all of them. Just the master
        // handle may set the size, or the others would overwrite its value with their own corners.
        if (!masterIsMine || master->identifier() != id)
            return;
        const auto resize = itemCommand(m_resizeItemCmd, handle);
        resize->setResizeMode(KPLTransformMode::Keep);
        resize->setResizeFlags(KPLRepresentationGrabpointController::resizeFlagsForModifierFlags(
            operation ? operation->modifierFlags() : 0, false));
        resize->setValuesForItem(r, boundsPointOfShapeHandle(id), inOwner);
    } else if (id == KPLShapeRepresentationBoxMoverGrab) {
        // The mover is selected along with the box and must not shift the item while another
        // handle of this controller is being pulled. If the master belongs to another controller,
        // the item still moves along.
        if (masterIsMine && master->identifier() != id)
            return;
        const auto move = itemCommand(m_moveAbsoluteCmd, handle);
        move->setTransformMode(KPLTransformMode::Keep);
        move->setValuesForItem(r, inOwner);
    } else if (isPathHandle(id)) {
        platform::Error error;
        addNewPosition(position, handle, operation, &error);
    }
}

void KPLShapeRepresentationGrabpointController::grabpointTranslate(Handle &handle, double dx,
                                                                   double dy, Operation *operation)
{
    // The offset is added in document coordinates and the sum is mapped back, so the handle keeps
    // up with the drag in a rotated or scaled view too. In a view drawn at double size, 10
    // document units become 5 units of the view.
    const Point target = handle.transformedPosition() + Point(dx, dy);
    applyNewPosition(documentPointToUser(handle, target), handle, operation);
}

// Shared by rotate, scale, shear and flip. The mover stands for the whole item, so recordForBox
// stores the change in an item command, while any other handle has its own position transformed
// about the centre. The callback runs before this method returns, which is what lets the callers
// capture their arguments by reference.
void KPLShapeRepresentationGrabpointController::transformHandle(
    Handle &handle, const AffineTransform &change, const Point &center, Operation *operation,
    const std::function<void()> &recordForBox)
{
    if (handle.identifier() == KPLShapeRepresentationBoxMoverGrab) {
        recordForBox();
        return;
    }
    const Point local = documentPointToUser(handle, center);
    applyNewPosition(aboutPoint(change, local).transformPoint(handle.position()), handle,
                     operation);
}

void KPLShapeRepresentationGrabpointController::grabpointRotate(Handle &handle, double angle,
                                                                const Point &center,
                                                                Operation *operation)
{
    transformHandle(handle, AffineTransform::rotationByDegrees(angle), center, operation, [&] {
        itemCommand(m_rotateItemCmd, handle)
            ->setValuesForItem(representationOfUser(handle), angle,
                               documentPointToUser(handle, center));
    });
}

void KPLShapeRepresentationGrabpointController::grabpointScaleBy(Handle &handle,
                                                                 const Size &factors,
                                                                 const Point &center,
                                                                 Operation *operation)
{
    transformHandle(handle, AffineTransform::scaling(factors.width, factors.height), center,
                    operation, [&] {
                        itemCommand(m_scaleItemCmd, handle)
                            ->setValuesForItem(representationOfUser(handle), factors.width,
                                               factors.height, documentPointToUser(handle, center));
                    });
}

void KPLShapeRepresentationGrabpointController::grabpointShearX(Handle &handle, double angle,
                                                                const Point &center,
                                                                Operation *operation)
{
    // Moves points in x in proportion to their distance from the centre in y. At 45 degrees the
    // tangent is 1, so a point 10 units away in y shifts by 10 in x. The item command gets the
    // angle itself, and the 0 after it selects this direction, where grabpointShearY passes 1.
    const AffineTransform shear(1, 0, std::tan(angle * M_PI / 180), 1, 0, 0);
    transformHandle(handle, shear, center, operation, [&] {
        itemCommand(m_skewItemCmd, handle)
            ->setValuesForItem(representationOfUser(handle), angle, 0,
                               documentPointToUser(handle, center));
    });
}

void KPLShapeRepresentationGrabpointController::grabpointShearY(Handle &handle, double angle,
                                                                const Point &center,
                                                                Operation *operation)
{
    // The tangent sits in the other off-diagonal slot here, so y changes with x: at 45 degrees a
    // point 20 units from the centre in x shifts by 20 in y.
    const AffineTransform shear(1, std::tan(angle * M_PI / 180), 0, 1, 0, 0);
    transformHandle(handle, shear, center, operation, [&] {
        itemCommand(m_skewItemCmd, handle)
            ->setValuesForItem(representationOfUser(handle), angle, 1,
                               documentPointToUser(handle, center));
    });
}

void KPLShapeRepresentationGrabpointController::grabpointFlipHorizontal(Handle &handle, bool flip,
                                                                        const Point &center,
                                                                        Operation *operation)
{
    // A false value asks for no change, so nothing is recorded.
    if (!flip)
        return;
    // Mirrors x about the centre: with the centre at x = 50, a handle at 30 lands on 70 and keeps
    // its y.
    transformHandle(handle, AffineTransform::scaling(-1, 1), center, operation, [&] {
        itemCommand(m_flipItemCmd, handle)
            ->setValuesForItem(representationOfUser(handle), true, false,
                               documentPointToUser(handle, center));
    });
}

void KPLShapeRepresentationGrabpointController::grabpointFlipVertical(Handle &handle, bool flip,
                                                                      const Point &center,
                                                                      Operation *operation)
{
    if (!flip)
        return;
    transformHandle(handle, AffineTransform::scaling(1, -1), center, operation, [&] {
        itemCommand(m_flipItemCmd, handle)
            ->setValuesForItem(representationOfUser(handle), false, true,
                               documentPointToUser(handle, center));
    });
}

void KPLShapeRepresentationGrabpointController::grabpointChangeSizeBy(Handle &handle,
                                                                      const Size &factors,
                                                                      const Point &center,
                                                                      Operation *operation)
{
    const KPLRepresentationPtr r = representationOfUser(handle);
    if (!r)
        return;
    // A handle other than the mover is a point without a size, so its distance from the centre is
    // scaled instead. With centre (10, 10) and factors 2 and 1, a handle at (30, 10) goes to (50,
    // 10).
    if (handle.identifier() != KPLShapeRepresentationBoxMoverGrab) {
        applyNewPosition(aboutPoint(AffineTransform::scaling(factors.width, factors.height),
                                    documentPointToUser(handle, center))
                             .transformPoint(handle.position()),
                         handle, operation);
        return;
    }
    // A lone mover resizes its item through the command. With several handles in the operation,
    // the item is instead scaled about the common centre by the transform built below.
    if (!operation || operation->grabpoints().size() == 1) {
        itemCommand(m_resizeItemCmd, handle)
            ->setValuesForItemSizeFactors(r, factors, documentPointToUser(handle, center));
        return;
    }
    // The steps apply in this order: out to the document, scaling about the centre, back into the
    // item's coordinates, then the item's existing transform. The centre is not mapped to the view
    // here because the scaling takes place in the document.
    const AffineTransform toDoc = handle.toDocTransform()->transformStruct();
    AffineTransform product = toDoc;
    product.append(aboutPoint(AffineTransform::scaling(factors.width, factors.height), center));
    product.append(toDoc.inverted());
    product.append(r->transform());
    r->setTransform(product, KPLTransformMode::Carry);
}

void KPLShapeRepresentationGrabpointController::grabpointChangeSizeTo(Handle &handle,
                                                                      const Size &size,
                                                                      const Point &center,
                                                                      Operation *)
{
    // An absolute size has a meaning for a whole item but not for a single point, so the other
    // handles ignore the call.
    if (handle.identifier() != KPLShapeRepresentationBoxMoverGrab)
        return;
    if (const KPLRepresentationPtr r = representationOfUser(handle))
        itemCommand(m_resizeItemCmd, handle)
            ->setValuesForItem(r, size, documentPointToUser(handle, center));
}

void KPLShapeRepresentationGrabpointController::updateGrabpointOperation(
    Operation &operation, const QList<platform::ObjectPtr> &)
{
    platform::Error error;
    // The first failure ends the step: later commands are not run and the handles are not updated.
    for (const auto &command : recordedCommands())
        if (!VRNAppKit::executeCommandWithLiveUpdate(command, &error))
            return;
    // The handles follow the edited paths, so that the next step starts
    // where this one ended.
    for (const VRNGrabpointRepresentationPtr &handle : operation.grabpointsOfDelegate(this))
        if (isPathHandle(handle->identifier()))
            updateGrabpointOfOwner(*handle, handle->user());
}

void KPLShapeRepresentationGrabpointController::finishGrabpointOperationForGrabpoint(
    Operation &operation, Handle &handle)
{
    const quint64 id = handle.identifier();
    // Records the closing position once more, so that the command processed next holds the place
    // where the handle ended. Path handles take part if the operation type has one of its ten
    // lowest bits set.
    if (isBoxHandle(id) || (isPathHandle(id) && (operation.type() & 0x3ff)))
        applyNewPosition(handle.position(), handle, &operation);
}

void KPLShapeRepresentationGrabpointController::finishGrabpointOperation(
    Operation &operation, const QList<platform::ObjectPtr> &users)
{
    if (operation.type() == VRNGrabpointOperationType::Delete) {
        for (const platform::ObjectPtr &user : users) {
            const auto view = platform::cachedPointerCast<KPLShapeRepresentationView>(user);
            const KPLShapeRepresentationPtr r = shapeRepresentationOfView(view.get());
            const auto shape = r ? r->shape() : nullptr;
            if (!shape || !shape->isValid())
                continue;
            // The indexes of one view are gathered first and removed by one command, since they
            // all refer to the path as it is now. Removing element 2 on its own would turn element
            // 5 into element 4. Control handles are left out, because they share the element of
            // their end point.
            platform::IndexSet indexes;
            for (const VRNGrabpointRepresentationPtr &handle :
                 operation.grabpointsOfDelegate(this)) {
                const auto *objectHandle =
                    platform::cachedCast<VRNObjectGrabpointRepresentation>(handle.get());
                if (objectHandle && handle->user() == user &&
                    handle->identifier() == KPLShapeRepresentationVectorGrab)
                    indexes.add(objectHandle->index());
            }
            if (indexes.count() == 0)
                continue;
            platform::Error error;
            const bool removed = VRNAppKit::createAndProcessCommandOfClass(
                VRNRemoveVectorPathElementCmd::staticClass(),
                [&](const VRNCommandPtr &command, platform::Error *e) {
                    auto remove = std::static_pointer_cast<VRNRemoveVectorPathElementCmd>(command);
                    if (const platform::ObjectPtr document = r->baseDocumentOfModel())
                        remove->setTarget(document);
                    remove->setMode(VRNRemoveVectorPathElementCmd::Mode::DeletePoints);
                    return remove->prepareWithElementIndexes(indexes, shape, e);
                },
                &error);
            // A failure ends the whole deletion: views after this one are not touched, and those
            // before it keep their removal.
            if (!removed) {
                VRNGrabpointRepresentation::presentErrorThroughUser(user, error);
                return;
            }
        }
    }
    const QList<std::shared_ptr<VRNCommand>> commands = recordedCommands();
    for (qsizetype i = 0; i < commands.size(); ++i) {
        platform::Error error;
        // Commands processed before a failure stay done. With three commands and a failure at
        // index 1, the loop below undoes index 2, then index 1, and leaves index 0 in place.
        if (VRNAppKit::processCommand(commands[i], &error))
            continue;
        // The failed command and those after it were only applied live:
        // take them back, newest first, so the model matches the undo stack.
        for (qsizetype j = commands.size() - 1; j >= i; --j) {
            platform::Error ignored;
            VRNAppKit::undoCommandWithLiveUpdate(commands[j], &ignored);
        }
        if (const auto &present = VRNAppKit::commandEntryHooks().presentError)
            present(error);
        break;
    }
    releaseCommands();
}

void KPLShapeRepresentationGrabpointController::abortGrabpointOperation(
    Operation &, const QList<platform::ObjectPtr> &)
{
    // The commands of the drag have so far been run live and not processed, so taking back their
    // live effect is enough and no undo entry is involved.
    const QList<std::shared_ptr<VRNCommand>> commands = recordedCommands();
    for (const auto &command : commands) {
        platform::Error error;
        if (!VRNAppKit::undoCommandWithLiveUpdate(command, &error))
            break;
    }
    releaseCommands();
}

// ---- Verbs

bool KPLShapeRepresentationGrabpointController::removeGrabpoint(Handle &handle,
                                                                platform::Error *error)
{
    // Handles other than end points have no element to remove, and this counts as success rather
    // than as an error.
    if (handle.identifier() != KPLShapeRepresentationVectorGrab)
        return true;
    return removeVectorGrabpoint(handle, error);
}

// Removes the element behind an end point handle, or the whole representation once the path is
// down to its last drawing element. Callers must pass a vector handle, as the assertions demand.
// The result is false when the path, the representation or its place in the parent content can't
// be found, and otherwise tells whether the command went through.
bool KPLShapeRepresentationGrabpointController::removeVectorGrabpoint(Handle &handle,
                                                                      platform::Error *error)
{
    auto *objectHandle = platform::cachedCast<VRNObjectGrabpointRepresentation>(&handle);
    PLATFORM_ASSERT(
        objectHandle,
        QStringLiteral("[aGrab isKindOfClass:[VRNObjectGrabpointRepresentation class]]"));
    PLATFORM_ASSERT(handle.identifier() == KPLShapeRepresentationVectorGrab,
                    QStringLiteral("[aGrab identifier] == KPLShapeRepresentationVectorGrab"));
    const auto path = pathOfHandle(handle);
    const KPLRepresentationPtr r = representationOfUser(handle);
    if (!path || !r)
        return false;
    const platform::ObjectPtr document = r->baseDocumentOfModel();
    if (path->numberOfDrawingElementsIsGreaterAs(1)) {
        return VRNAppKit::createAndProcessCommandOfClass(
            VRNRemoveVectorPathElementCmd::staticClass(),
            [&](const VRNCommandPtr &command, platform::Error *e) {
                auto remove = std::static_pointer_cast<VRNRemoveVectorPathElementCmd>(command);
                if (document)
                    remove->setTarget(document);
                remove->setMode(VRNRemoveVectorPathElementCmd::Mode::DeletePoints);
                return remove->prepareWithElementIndexes(platform::IndexSet(objectHandle->index()),
                                                         path, e);
            },
            error);
    }
    // The last drawing element: the whole shape or frame goes.
    const auto view = platform::cachedPointerCast<KPXAbstractView>(handle.user());
    const KPXAbstractViewPtr superview = view ? view->superview() : nullptr;
    // The parent content is reached through the superview. This type check is what makes the
    // static_cast below valid, and a missing superview or one of another kind ends with false.
    if (!platform::cachedCast<KPLContentRepresentationView>(superview.get()))
        return false;
    const auto *superController =
        static_cast<KPLContentRepresentationView *>(superview.get())->representationController();
    const auto holder = superController ? platform::cachedPointerCast<KPLContentRepresentation>(
                                              superController->representation())
                                        : nullptr;
    const KPLContentPtr content = holder ? holder->content() : nullptr;
    // Counted as the command counts, above the master elements of a layer.
    const qint64 index =
        content ? VRNRepresentationContainer(content).indexOf(r.get()) : platform::Range::NotFound;
    // NotFound covers two cases: there is no parent content, or the content doesn't list this
    // representation. Either way there is no valid index to give to the command.
    if (index == platform::Range::NotFound)
        return false;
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
