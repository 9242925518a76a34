/*
 * Keeps the selection of one document view and answers questions about it by filtering. An update
 * reads the selected items from the document view into one list; view queries filter that list,
 * and handle queries collect handles from the same views. The handle list and the union of
 * operations are built on first request and kept until reset, so an update has to drop both
 * whenever it replaces the views. Queries such as angle or scaling narrow the handles to one
 * operation, find the view behind a lone object handle and fall back to a neutral value if there
 * is none.
 */
#include "KPLDocViewSelectionDescriptor.h"

#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLContentRepresentationController/KPLContentRepresentationController.h"
#include "DocumentModel/KPLContentRepresentationController/KPLContentRepresentationView.h"
#include "DocumentModel/KPLContentType/KPLContentType.h"
#include "DocumentModel/KPLController/KPLController.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLDocView/KPLDocView.h"
#include "DocumentModel/KPLFrameController/KPLFrameView.h"
#include "DocumentModel/KPLMediaContentType/KPLMediaContentType.h"
#include "DocumentModel/KPLRepresentation/KPLRepresentation.h"
#include "DocumentModel/KPLRepresentationController/KPLRepresentationController.h"
#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"
#include "DocumentModel/KPLShapeRepresentationController/KPLShapeRepresentationController.h"
#include "DocumentModel/KPLShapeRepresentationController/KPLShapeRepresentationView.h"

#include "Categories/GeometryExtensions.h"

PLATFORM_DEFINE_CLASS(KPLDocViewSelectionDescriptor, [](platform::Class &c) { c.setVersion(1); })

namespace {

const QString SelectionKey = QStringLiteral("selection");

const platform::Class *selectionFrameViewClass()
{
    return &KPLFrameView::staticClass();
}

// The area flag separates a handle that stands for a whole object from one that marks a single
// point. Values such as angle or scale are read from a view only for the former.
bool isObjectGrab(const VRNGrabpointRepresentation &handle)
{
    return handle.checkFlag(VRNGrabpointFlag::Area);
}

} // namespace

std::shared_ptr<KPLDocViewSelectionDescriptor>
KPLDocViewSelectionDescriptor::createForDocView(const std::shared_ptr<KPLDocView> &view,
                                                quint64 searchFlags)
{
    auto descriptor = platform::create<KPLDocViewSelectionDescriptor>();
    // The view must be set before the update, which reads it back through docView(); otherwise the
    // selection would start out empty.
    descriptor->m_docView = view;
    descriptor->updateWithSearchFlags(searchFlags);
    return descriptor;
}

// Replaces the views and drops both caches between the two change notifications, so an observer
// told of the change reads the new state. If the document view is gone, the list stays empty and
// the notifications are still sent.
void KPLDocViewSelectionDescriptor::updateWithSearchFlags(quint64 searchFlags)
{
    willChangeValueForKey(SelectionKey);
    m_views.clear();
    m_grabpoints.reset();
    m_operations.reset();
    // Remembered so that update() can repeat the same search later.
    m_searchFlags = searchFlags;
    if (const std::shared_ptr<KPLDocView> view = docView())
        m_views = view->selectedItemsWithSearchFlags(searchFlags);
    didChangeValueForKey(SelectionKey);
}

std::shared_ptr<KPLSheetView> KPLDocViewSelectionDescriptor::currentSheetView() const
{
    const std::shared_ptr<KPLDocView> view = docView();
    return view ? view->currentSheet() : nullptr;
}

// Base of the other view queries. The result keeps the order of the selection, which matters where
// the first view decides.
QList<KPXAbstractViewPtr> KPLDocViewSelectionDescriptor::selectedViewsPassingTest(
    const std::function<bool(const KPXAbstractViewPtr &)> &test) const
{
    QList<KPXAbstractViewPtr> result;
    for (const KPXAbstractViewPtr &view : m_views)
        if (test(view))
            result.append(view);
    return result;
}

QList<KPXAbstractViewPtr>
KPLDocViewSelectionDescriptor::selectedViewsOfClass(const platform::Class &cls) const
{
    return selectedViewsPassingTest(
        [&cls](const KPXAbstractViewPtr &view) { return view->isKindOf(cls); });
}

QList<KPXAbstractViewPtr> KPLDocViewSelectionDescriptor::selectedFrameViews() const
{
    // A pointer, so that the lambda can capture it by value and pass it on to subviewsOfKind().
    const platform::Class *frame = selectionFrameViewClass();
    if (!frame)
        return {};
    return selectedViewsPassingTest([frame](const KPXAbstractViewPtr &view) {
        if (!view->isKindOf(*frame))
            return false;
        // An open group with a selected frame inside is not itself selected.
        return !(view->editStateOptions() & 8) ||
               view->subviewsOfKind(frame, KPLSearchFlagsSelectedFrames).isEmpty();
    });
}

// Starts from selectedFrameViews(), so the exclusion of open groups with a selected frame inside
// applies to the queries built on this one too.
QList<KPXAbstractViewPtr> KPLDocViewSelectionDescriptor::selectedFrameViewsPassingTest(
    const std::function<bool(const KPXAbstractViewPtr &)> &test) const
{
    QList<KPXAbstractViewPtr> result = selectedFrameViews();
    result.removeIf([&test](const KPXAbstractViewPtr &view) { return !test(view); });
    return result;
}

QList<KPXAbstractViewPtr>
KPLDocViewSelectionDescriptor::selectedFrameViewsWithEditState(KPXEditState editState) const
{
    return selectedFrameViewsPassingTest(
        [editState](const KPXAbstractViewPtr &view) { return view->editState() == editState; });
}

// Compares the whole option value rather than testing bits: asking for 8 does not find a view
// whose options are 9.
QList<KPXAbstractViewPtr>
KPLDocViewSelectionDescriptor::selectedFrameViewsWithEditStateOptions(quint64 options) const
{
    return selectedFrameViewsPassingTest(
        [options](const KPXAbstractViewPtr &view) { return view->editStateOptions() == options; });
}

// The first frame in selection order decides. With superviews A, B, A the first and third frame
// are returned; with B, A, A just the first.
QList<KPXAbstractViewPtr>
KPLDocViewSelectionDescriptor::selectedFrameViewsWithIdenticalSuperview() const
{
    QList<KPXAbstractViewPtr> result = selectedFrameViews();
    // first() must not be called on an empty list.
    if (result.isEmpty())
        return result;
    const KPXAbstractViewPtr parent = result.first()->superview();
    result.removeIf(
        [&parent](const KPXAbstractViewPtr &view) { return view->superview() != parent; });
    return result;
}

// A view whose controller is missing or of another kind fails the cast and is left out, as is one
// in any state other than closed.
QList<KPXAbstractViewPtr>
KPLDocViewSelectionDescriptor::selectedFrameViewsThatAllowToBeOpenedForContentEditing() const
{
    return selectedFrameViewsPassingTest([](const KPXAbstractViewPtr &view) {
        const auto *controller =
            dynamic_cast<const KPLRepresentationController *>(view->controller());
        return view->editState() == KPXEditState::Closed && controller &&
               controller->allowOpenForContentEditing();
    });
}

// Follows the chain from shape view to content view, its controller, the representation and
// finally the content. The test names what to remove, so a null at any step drops the frame.
QList<KPXAbstractViewPtr>
KPLDocViewSelectionDescriptor::selectedFrameViewsThatAllowMaskEditing() const
{
    QList<KPXAbstractViewPtr> views = selectedFrameViewsThatAllowToBeOpenedForContentEditing();
    views.removeIf([](const KPXAbstractViewPtr &view) {
        const auto *frame = dynamic_cast<KPLShapeRepresentationView *>(view.get());
        const auto content = frame ? frame->contentRepresentationView() : nullptr;
        const auto *controller =
            content ? dynamic_cast<KPLContentRepresentationController *>(content->controller())
                    : nullptr;
        const auto representation = controller ? controller->contentRepresentation() : nullptr;
        const auto model = representation ? representation->content() : nullptr;
        // The type of the handler object decides whether the content is a medium; the validity
        // check comes first, so the handler of invalid content is not asked for.
        return !model || !model->isValid() ||
               !dynamic_cast<KPLMediaContentType *>(model->contentTypeHandler());
    });
    return views;
}

// Types are compared by address, so an equal but separate type object does not match. A null type
// finds the shapes that have no content type.
QList<KPXAbstractViewPtr> KPLDocViewSelectionDescriptor::selectedViewsWithRepresentedContentOfType(
    const KPLContentType *type) const
{
    return selectedViewsPassingTest([type](const KPXAbstractViewPtr &view) {
        if (!view->isKindOf(KPLShapeRepresentationView::staticClass()))
            return false;
        const auto *controller =
            dynamic_cast<const KPLShapeRepresentationController *>(view->controller());
        const auto shape = controller ? controller->shapeRepresentation() : nullptr;
        return shape && shape->contentType().get() == type;
    });
}

std::shared_ptr<KPLDoc> KPLDocViewSelectionDescriptor::document() const
{
    const auto view = docView();
    return view ? view->documentModel() : nullptr;
}

// Unlike selectedFrameViews(), this keeps an open group even when a frame inside it is selected.
// For other views the direct superview alone is examined, so a view nested deeper inside an open
// frame is not found through it.
QList<KPXAbstractViewPtr> KPLDocViewSelectionDescriptor::inspectableViews() const
{
    const platform::Class *frame = selectionFrameViewClass();
    return selectedViewsPassingTest([frame](const KPXAbstractViewPtr &view) {
        if (view->isKindOf(*frame))
            return true;
        const KPXAbstractViewPtr parent = view->superview();
        return parent && parent->isKindOf(*frame) && (parent->editStateOptions() & 8);
    });
}

// The cache is an optional so that an empty list also counts as an answer and is not gathered
// again on each call. Handles whose operation mask is zero are left out, which is why the
// operation queries need not consider them.
QList<VRNGrabpointRepresentationPtr> KPLDocViewSelectionDescriptor::selectedGrabpoints()
{
    if (!m_grabpoints) {
        QList<VRNGrabpointRepresentationPtr> handles;
        for (const KPXAbstractViewPtr &view : std::as_const(m_views))
            for (const VRNGrabpointRepresentationPtr &handle : view->allGrabpoints())
                if (handle->isSelectable() && handle->isSelected() && handle->operationMask())
                    handles.append(handle);
        m_grabpoints = handles;
    }
    // Returned by value, so a caller's copy stays intact when the cache is reset later.
    return *m_grabpoints;
}

QList<VRNGrabpointRepresentationPtr> KPLDocViewSelectionDescriptor::selectedGrabpointsPassingTest(
    const std::function<bool(const VRNGrabpointRepresentationPtr &)> &test)
{
    QList<VRNGrabpointRepresentationPtr> result;
    for (const VRNGrabpointRepresentationPtr &handle : selectedGrabpoints())
        if (test(handle))
            result.append(handle);
    return result;
}

// One shared bit is enough: a mask of 0x30 (rotate and shear X) accepts a handle that offers 0x10
// alone. With ignoreFixed, handles flagged as fixed are skipped even if their operations match.
QList<VRNGrabpointRepresentationPtr>
KPLDocViewSelectionDescriptor::selectedGrabpointsForOperationMask(quint64 mask, bool ignoreFixed)
{
    QList<VRNGrabpointRepresentationPtr> result;
    for (const VRNGrabpointRepresentationPtr &handle : selectedGrabpoints())
        if ((handle->operationMask() & mask) &&
            !(ignoreFixed && handle->checkFlag(VRNGrabpointFlag::Fixed)))
            result.append(handle);
    return result;
}

// The mask serves twice: it picks the handles here and is handed on to the union calculation.
platform::Rect
KPLDocViewSelectionDescriptor::unionRectOfSelectedGrabsForOperationTypeMask(quint64 mask,
                                                                            bool ignoreFixed)
{
    return VRNGrabpointRepresentation::unionRectOfTransformedGrabpointPositionsOf(
        selectedGrabpointsForOperationMask(mask, ignoreFixed), mask);
}

// Handles offering 0x10 and 0x200 give 0x210, so a set bit means that at least one handle offers
// the operation, not that all do. Fixed handles contribute as well. Zero is a valid cached answer,
// hence the optional.
quint64 KPLDocViewSelectionDescriptor::possibleGrabpointOperations()
{
    if (!m_operations) {
        quint64 operations = 0;
        for (const VRNGrabpointRepresentationPtr &handle : selectedGrabpoints())
            operations |= handle->operationMask();
        m_operations = operations;
    }
    return *m_operations;
}

QList<VRNGrabpointRepresentationPtr> KPLDocViewSelectionDescriptor::collectGrabpointsWithMasterGrab(
    const VRNGrabpointRepresentationPtr &master, const KPXAbstractViewPtr &view)
{
    // Works on a copy, because the swap below must not alter the selection itself.
    QList<KPXAbstractViewPtr> views = m_views;
    const KPLController *controller = view ? view->controller() : nullptr;
    const KPLObjectPtr object = controller ? controller->controlledObject() : nullptr;
    // When the drag starts in an unselected view, that view takes the place of selected views
    // showing the same object, so the object does not contribute handles through two views.
    // Selected views of other objects stay and take part in the drag.
    if (view && !views.contains(view) && object) {
        views.removeIf([&object](const KPXAbstractViewPtr &other) {
            const KPLController *c = other->controller();
            return c && c->controlledObject() == object;
        });
        views.append(view);
    }
    const platform::Object *owner = master->grabpointOwner().get();
    QList<VRNGrabpointRepresentationPtr> result;
    for (const KPXAbstractViewPtr &each : std::as_const(views)) {
        // A selectable master brings the selected handles of each view. One that is not selectable
        // brings its counterparts with the same identifier and owner instead, unless it has the
        // control style; such a master adds no counterparts here.
        if (master->isSelectable())
            result += each->selectedGrabpoints();
        else if (master->style() != quint64(VRNGrabpointStyle::Control))
            result += each->grabpointsWithIdentifier(master->identifier(), owner);
        // Handle 101 also brings handle 100 along, whichever branch was taken above.
        if (master->identifier() == 101)
            result += each->grabpointsWithIdentifier(100, owner);
    }
    // The master may belong to none of the gathered lists, yet the drag must include it.
    if (!result.contains(master))
        result.append(master);
    return result;
}

// Starts from the point handles: each yields its path and index, while the view using the handle
// yields the shape. A handle lacking any of these is passed over, so a mixed selection still gives
// the elements that qualify.
std::optional<KPLVectorPathElementSelectionDescriptor>
KPLDocViewSelectionDescriptor::vectorPathElementDescriptor()
{
    KPLVectorPathElementSelectionDescriptor descriptor;
    for (const VRNGrabpointRepresentationPtr &handle : selectedGrabpoints()) {
        const auto *point = dynamic_cast<const VRNObjectGrabpointRepresentation *>(handle.get());
        const auto path =
            point ? std::dynamic_pointer_cast<KPLVectorPath>(point->object()) : nullptr;
        const auto user = std::dynamic_pointer_cast<KPXAbstractView>(handle->user());
        if (!path || !user || !user->isKindOf(KPLShapeRepresentationView::staticClass()))
            continue;
        const auto *controller =
            dynamic_cast<const KPLRepresentationController *>(user->controller());
        const KPLObjectPtr shape = controller ? controller->representation() : nullptr;
        if (shape)
            descriptor.addElementIndex(point->index(), path, shape);
    }
    // Having no path is reported as no value, so callers need not check for an empty descriptor.
    if (descriptor.vectorPaths().isEmpty())
        return std::nullopt;
    return descriptor;
}

// Demands exactly one handle for the operation, and that it stands for an object. Two selected
// objects therefore give null, and the callers turn null into their neutral value.
KPXAbstractViewPtr KPLDocViewSelectionDescriptor::loneObjectView(quint64 mask, bool ignoreFixed)
{
    const QList<VRNGrabpointRepresentationPtr> handles =
        selectedGrabpointsForOperationMask(mask, ignoreFixed);
    if (handles.size() != 1 || !isObjectGrab(*handles.first()))
        return nullptr;
    return KPXAbstractView::viewOfGrabpoint(*handles.first());
}

double KPLDocViewSelectionDescriptor::angleOfSelectedGrabsIgnoreFixed(bool ignoreFixed)
{
    // Zero stands both for an unrotated object and for the lack of a lone object; the result alone
    // does not tell them apart.
    const KPXAbstractViewPtr view = loneObjectView(KPLSelectionRotate, ignoreFixed);
    return view ? view->rotationAngle() : 0.0;
}

double KPLDocViewSelectionDescriptor::shearXAngleOfSelectedGrabsIgnoreFixed(bool ignoreFixed)
{
    const KPXAbstractViewPtr view = loneObjectView(KPLSelectionShearX, ignoreFixed);
    return view ? view->xShearAngle() : 0.0;
}

double KPLDocViewSelectionDescriptor::shearYAngleOfSelectedGrabsIgnoreFixed(bool ignoreFixed)
{
    const KPXAbstractViewPtr view = loneObjectView(KPLSelectionShearY, ignoreFixed);
    return view ? view->yShearAngle() : 0.0;
}

bool KPLDocViewSelectionDescriptor::hFlipStateOfSelectedGrabsIgnoreFixed(bool ignoreFixed)
{
    // Horizontal and vertical flip share one operation bit; they differ just in the state read
    // from the view.
    const KPXAbstractViewPtr view = loneObjectView(KPLSelectionFlip, ignoreFixed);
    return view && view->isFlippedHorizontally();
}

bool KPLDocViewSelectionDescriptor::vFlipStateOfSelectedGrabsIgnoreFixed(bool ignoreFixed)
{
    const KPXAbstractViewPtr view = loneObjectView(KPLSelectionFlip, ignoreFixed);
    return view && view->isFlippedVertically();
}

platform::Size KPLDocViewSelectionDescriptor::scalingOfSelectedGrabsIgnoreFixed(bool ignoreFixed)
{
    const KPXAbstractViewPtr view = loneObjectView(KPLSelectionScale, ignoreFixed);
    // The neutral scale is 1 on both axes, not 0, so multiplying by it changes nothing.
    return view ? platform::Size{view->xScale(), view->yScale()} : platform::Size{1, 1};
}

// A lone point handle reports 1 by 1, while a lone object reports its path bounds in its own
// coordinates. With any other number of handles, the size is that of the rectangle around their
// transformed positions.
platform::Size KPLDocViewSelectionDescriptor::sizeOfSelectedGrabsIgnoreFixed(bool ignoreFixed)
{
    const QList<VRNGrabpointRepresentationPtr> handles =
        selectedGrabpointsForOperationMask(KPLSelectionSize, ignoreFixed);
    if (handles.size() == 1) {
        if (!isObjectGrab(*handles.first()))
            return {1, 1};
        const KPXAbstractViewPtr view = KPXAbstractView::viewOfGrabpoint(*handles.first());
        return view ? view->pathBounds().size : platform::Size{0, 0};
    }
    return unionRectOfSelectedGrabsForOperationTypeMask(KPLSelectionSize, ignoreFixed).size;
}

// True means that no handle contradicts it, so the answer is also true when there are no handles
// for the operation. A single point handle or non-proportional view makes it false.
bool KPLDocViewSelectionDescriptor::proportionalStateOfSelectedGrabsIgnoreFixed(bool ignoreFixed)
{
    for (const VRNGrabpointRepresentationPtr &handle :
         selectedGrabpointsForOperationMask(KPLSelectionSwitches, ignoreFixed)) {
        const KPXAbstractViewPtr view =
            isObjectGrab(*handle) ? KPXAbstractView::viewOfGrabpoint(*handle) : nullptr;
        if (!view || !view->checkViewFlag(KPXViewProportional))
            return false;
    }
    return true;
}

bool KPLDocViewSelectionDescriptor::protectedStateOfSelectedGrabs()
{
    for (const VRNGrabpointRepresentationPtr &handle :
         selectedGrabpointsForOperationMask(KPLSelectionSwitches, false)) {
        const KPXAbstractViewPtr view =
            isObjectGrab(*handle) ? KPXAbstractView::viewOfGrabpoint(*handle) : nullptr;
        if (!view || !view->checkViewFlag(KPXViewProtected))
            return false;
    }
    return true;
}

// Distinguishes one handle, several and none. The reference point matters for an object or a group
// of handles; a lone point handle has one position and returns that.
platform::Point KPLDocViewSelectionDescriptor::centerPointOfSelectedGrabs(unsigned referencePoint,
                                                                          quint64 mask,
                                                                          bool ignoreFixed)
{
    const QList<VRNGrabpointRepresentationPtr> handles =
        selectedGrabpointsForOperationMask(mask, ignoreFixed);
    if (handles.size() == 1) {
        const VRNGrabpointRepresentationPtr &handle = handles.first();
        if (!isObjectGrab(*handle))
            return handle->transformedPosition();
        // The point is picked in the object's own bounds and transformed afterwards, so the corner
        // of a rotated object stays its real corner. Picking after the transform would give a
        // corner of the enclosing upright rectangle.
        return handle->toDocTransform()->transformStruct().transformPoint(
            QORGetPointOfRect(referencePoint, handle->userBounds()));
    }
    // Several handles share one upright rectangle around their positions, and the reference point
    // is taken from that.
    if (handles.size() > 1)
        return QORGetPointOfRect(referencePoint,
                                 unionRectOfSelectedGrabsForOperationTypeMask(mask, ignoreFixed));
    // None: the origin of the display coordinates in document coordinates.
    const std::shared_ptr<KPLDocView> view = docView();
    // Both the view and its transform can be absent; the point 0, 0 is returned then.
    const std::optional<platform::AffineTransform> from =
        view ? view->fromCurrentDisplayOriginTransform() : std::nullopt;
    return from ? from->transformPoint({0, 0}) : platform::Point{0, 0};
}
