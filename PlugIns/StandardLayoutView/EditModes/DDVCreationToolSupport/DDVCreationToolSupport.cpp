/*
 * Turns a drawn path into an undoable graphics frame and gives creation tools their shared steps
 * around a drag. The functions keep no state of their own: each works on the document view, mode
 * or event it is handed, so a tool may call them in any drag. A typical tool locks the handles
 * when it becomes active, clears the selection as the drag starts, and at the end either hands its
 * path to addGraphicsFrameForPath or pushes a prepared frame creation mode.
 */
#include "DDVCreationToolSupport.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLDocView/KPLDocView.h"
#include "DocumentModel/KPLDocView/KPLDocViewPosDescriptor.h"
#include "DocumentModel/KPLDocView/KPLDocViewSelectionDescriptor.h"
#include "DocumentModel/KPLFrameRepresentation/KPLFrameRepresentation.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayer.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"
#include "DocumentModel/KPLView/KPXAbstractView.h"
#include "DocumentModelCommands/RepresentationContainer/VRNAddSubRepresentationCmd.h"
#include "EditModes/Generic/VRNFrameCreationEditMode.h"
#include "EditModes/Generic/VRNGenericEditMode.h"
#include "VRNSorvinaCore.h"

#include "AppKit/EditModes/VRNEditModeManager/VRNEditModeManager.h"
#include "AppKit/GenericEditorSystem/VRNDocumentEditorDocumentView.h"
#include "AppKit/Transformations/VRNTransformPrefix/VRNTransformPrefix.h"
#include "Commands/ApplicationCommands.h"

#include "Runtime/Log.h"

#include <algorithm>

using platform::Point;
using platform::Rect;

namespace ddvcreation {

namespace {

// A layer view's edit-state option: the layer is open for editing.
constexpr quint64 kLayerOpenForEditing = 8;
// The position descriptor's search flags for the layer under a point.
constexpr quint64 kLayerSearchFlags = 17;

} // namespace

// Finds the layer from the centre of the path's bounds, not from the pointer, so a path that
// starts on one layer and has its centre over another joins the second. A null result with an
// untouched error means there was no layer to draw on, and callers must tell that apart from a
// failure.
std::shared_ptr<KPLFrameRepresentation> addGraphicsFrameForPath(KPLDocView &docView,
                                                                const platform::BezierPath &path,
                                                                const QString &undoName,
                                                                bool select, platform::Error *error)
{
    // The shape is stored with its bounds at the origin and its place goes into the transform
    // prefix. A path with bounds from (100, 50) to (140, 70) is shifted by (-100, -50), and the
    // layer is looked up at (120, 60).
    const Rect bounds = path.bounds();
    const platform::BezierPath atOrigin =
        path.transformed(platform::AffineTransform::translation(-bounds.minX(), -bounds.minY()));
    const auto position =
        docView.createPosDescriptorForPoint(Point(bounds.midX(), bounds.midY()), kLayerSearchFlags);
    const auto layerView =
        position ? position->selectedPageContainerLayerViewWithRelPos() : nullptr;
    const auto layer = VRNGenericEditMode::pageContainerLayerOfView(layerView);
    const auto model = docView.documentModel();
    // The edit state is a set of bits: options of 12 contain the 8 and pass, options of 4 do not.
    // This return sets no error because drawing beside an editable layer is not a failure.
    if (!layer || !model || !(layerView->editStateOptions() & kLayerOpenForEditing))
        return nullptr;
    // The frame is placed in the layer's own coordinates. Only the converted origin is used, as
    // the size is already in the shape.
    const Rect converted = docView.convertRectToView(bounds, layerView.get());
    auto prefix = VRNTransformPrefix::prefix();
    prefix->translateTo(converted.origin);
    auto frame = KPLFrameRepresentation::graphicsFrameRepresentationOfShape(
        KPLVectorShape::shapeWithBezierPath(atOrigin), prefix, model);
    // The error must be set here, or the caller would take the null for the case without an
    // editable layer.
    if (!frame) {
        platform::setError(error, platform::Error::withDescription(
                                      VRNSorvinaCoreErrorDomain, 2,
                                      VRNSorvinaCore::localizedString(
                                          QStringLiteral("FrameCouldNotBeMade"),
                                          QStringLiteral("VRNFrameCreationEditMode"))));
        return nullptr;
    }
    auto command = VRNAppKit::createCommand<VRNAddSubRepresentationCmd>();
    // An empty undoName leaves the command's own name in place.
    if (!undoName.isEmpty())
        command->setName(undoName);
    // The command is processed only if its preparation succeeded, and either call fills in the
    // error.
    if (!command->prepareWithDestination(layer, frame, error) ||
        !VRNAppKit::processCommand(command, error))
        return nullptr;
    // A layer selects the views of what joins it; the caller decides.
    KPXAbstractView::setSelectStateOfViews(layerView->subviewsWithControlledObject(frame.get()),
                                           select);
    // The select state was changed on the views directly, so the selection descriptor is brought
    // up to date afterwards.
    if (const auto selection = docView.selectionDescriptor())
        selection->update();
    return frame;
}

// False means that nothing was deselected; whether the creation goes on is left to the caller.
bool deselectAllBeforeStart(VRNGenericEditMode &mode)
{
    const auto docView = mode.hostedDocView();
    if (!docView) {
        platform::log(QStringLiteral("Warning: editorView does not conform to "
                                     "VRNKPLDocViewProtocol (VRNFrameCreationEditMode)"));
        return false;
    }
    docView->deselectAllItemsOnCurrentSheetWithSearchFlags(KPLSearchFlagsDeselect);
    return true;
}

bool pushFrameCreation(VRNEditMode &tool, VRNFrameCreationEditMode &mode,
                       const platform::Event &event, bool prepare, platform::Error *error)
{
    // The mode is prepared before it is pushed, so a refused event leaves the mode stack as it
    // was. Dropping the delegate undoes the link to the tool that set the mode up. Without prepare
    // the event is not used.
    if (prepare && !mode.prepareForCreationDragging(event, error)) {
        mode.setDelegate(nullptr);
        return false;
    }
    VRNEditModeManager::sharedEditModeManager()->pushEditModeToStack(
        std::static_pointer_cast<VRNEditMode>(mode.self()), tool.self());
    return true;
}

void setGrabpointsEditable(const VRNEditMode &mode, bool editable)
{
    // A current view of another class, or none, is passed over without a message.
    const auto view = mode.currentDocumentView();
    if (auto *editor = dynamic_cast<VRNDocumentEditorDocumentView *>(view.get()))
        editor->setGrabpointsEditable(editable);
}

void followDocumentView(const VRNEditMode &mode, const std::shared_ptr<platform::View> &view)
{
    // One expression serves both directions. With a new view, shown is that view and !view is
    // false, so its handles are locked; with null, shown is still the mode's current view and
    // !view is true, so its handles come back. It therefore has to be told with null while the old
    // view is still the current one.
    const auto shown = view ? view : mode.currentDocumentView();
    if (auto *editor = dynamic_cast<VRNDocumentEditorDocumentView *>(shown.get()))
        editor->setGrabpointsEditable(!view);
}

// A straight horizontal drag gives rectangles of height 0, which a union that skips empty
// rectangles would lose. Here (10, 5) with size 20 x 0 and (30, 5) with size 10 x 0 give (10, 5)
// with size 30 x 0, which the caller can then widen by a margin.
Rect unionCountingEmpty(const Rect &a, const Rect &b)
{
    const double minX = std::min(a.minX(), b.minX()), minY = std::min(a.minY(), b.minY());
    const double maxX = std::max(a.maxX(), b.maxX()), maxY = std::max(a.maxY(), b.maxY());
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

} // namespace ddvcreation
