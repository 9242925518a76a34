/*
 * Connects the vector shape's creator interface to the stock shape plug-in and keeps no state of
 * its own. Creating, resizing and updating all go through VRNStockShapeListsPlugIn::setPathOfShape
 * and differ in the rectangle and the update mode they pass. Only a new shape takes its identifier
 * from the caller; afterwards it is read back from the shape, which also selects the view model
 * and the editor.
 */
#include "VRNStockShapeCreator.h"

#include "Shapes/StockShapeTable.h"
#include "VRNStockShapeListsPlugIn.h"

#include "Editors/DGVShapeEditorViewController.h"
#include "ViewModels/DGVArcLineViewModel.h"
#include "ViewModels/DGVDoubleCircleViewModel.h"
#include "ViewModels/DGVDoubleRectViewModel.h"
#include "ViewModels/DGVDoubleTriangleViewModel.h"
#include "ViewModels/DGVFlattenRectViewModel.h"
#include "ViewModels/DGVMultiCorneredViewModel.h"
#include "ViewModels/DGVMultiLineViewModel.h"
#include "ViewModels/DGVRoundedCornerViewModel.h"
#include "ViewModels/DGVRoundedRectViewModel.h"
#include "ViewModels/DGVStarViewModel.h"
#include "ViewModels/DGVVariableEdgedLineViewModel.h"

#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"

namespace {

// Puts the middle of the rectangle at (0, 0): a size of 200 by 100 gives the origin (-100, -50)
// with the size unchanged.
platform::Rect centeredOnOrigin(const platform::Size &size)
{
    return {-size.width / 2, -size.height / 2, size.width, size.height};
}

} // namespace

std::shared_ptr<KPLVectorShape> VRNStockShapeCreator::shape(quint64 shapeIdentifier,
                                                            const platform::Size &size)
{
    auto made = KPLVectorShape::shape();
    // The new mode has the default parameters stored before the path is built, so the shape can
    // later be rebuilt from them by the resize and update calls.
    VRNStockShapeListsPlugIn::setPathOfShape(*made, shapeIdentifier, centeredOnOrigin(size),
                                             ShapeUpdateModeNew);
    return made;
}

// Differs from updateShape with a size only in the mode: resizing lets arcs and rings scale their
// stored radii, while an update builds from the parameters as they stand.
void VRNStockShapeCreator::setSizeOfShape(KPLVectorShape &shape, const platform::Size &size)
{
    VRNStockShapeListsPlugIn::setPathOfShape(shape, quint64(shape.shapeIdentifier()),
                                             centeredOnOrigin(size), ShapeUpdateModeResize);
}

void VRNStockShapeCreator::updateShape(KPLVectorShape &shape, const platform::Size &size)
{
    VRNStockShapeListsPlugIn::setPathOfShape(shape, quint64(shape.shapeIdentifier()),
                                             centeredOnOrigin(size), ShapeUpdateModeUpdate);
}

void VRNStockShapeCreator::updateShape(KPLVectorShape &shape)
{
    // Without a given size the shape is rebuilt in the bounds it has now, which are not re-centred
    // on the origin. An empty shape is not asked for its bounds and gets a default rectangle
    // instead.
    const platform::Rect bounds = shape.isEmpty() ? platform::Rect() : shape.bounds();
    VRNStockShapeListsPlugIn::setPathOfShape(shape, quint64(shape.shapeIdentifier()), bounds,
                                             ShapeUpdateModeUpdate);
}

void VRNStockShapeCreator::shapeHasBeenInitedWithCoder(KPLVectorShape &shape)
{
    const qint64 identifier = shape.shapeIdentifier();
    // These three are the shapes whose parameters include radii; the others have nothing to check
    // here.
    if (identifier != StockShapeArc && identifier != StockShapeDoubleCircle &&
        identifier != StockShapeArcLine)
        return;
    const QVariantMap attributes = shape.shapeCreatorAttributes();
    // One missing radius is enough to give up management. Only the presence of the keys is tested,
    // not their values.
    if (!attributes.contains(StockShapeKeys::XRadius) ||
        !attributes.contains(StockShapeKeys::YRadius))
        shape.convertToUnmanaged();
}

platform::ObjectPtr VRNStockShapeCreator::vectorShapeViewModelForShape(KPLVectorShape &shape)
{
    // The view models are created from a shared pointer, so the shape's own handle is fetched
    // instead of wrapping the reference. The cast is unchecked and relies on self() being this
    // same vector shape.
    const auto held = std::static_pointer_cast<KPLVectorShape>(shape.self());
    switch (shape.shapeIdentifier()) {
    case StockShapeRoundedRect:
        return VRNKPLVectorShapeViewModel::viewModelForVectorShape<DGVRoundedRectViewModel>(held);
    case StockShapeArc:
        return VRNKPLVectorShapeViewModel::viewModelForVectorShape<DGVArcViewModel>(held);
    case StockShapeFlattenRect:
        return VRNKPLVectorShapeViewModel::viewModelForVectorShape<DGVFlattenRectViewModel>(held);
    case StockShapeCorner:
        return VRNKPLVectorShapeViewModel::viewModelForVectorShape<DGVCornerViewModel>(held);
    case StockShapeRoundedCorner:
        return VRNKPLVectorShapeViewModel::viewModelForVectorShape<DGVRoundedCornerViewModel>(held);
    case StockShapeDoubleCircle:
        return VRNKPLVectorShapeViewModel::viewModelForVectorShape<DGVDoubleCircleViewModel>(held);
    case StockShapeDoubleRect:
        return VRNKPLVectorShapeViewModel::viewModelForVectorShape<DGVDoubleRectViewModel>(held);
    case StockShapeDoubleTriangle:
        return VRNKPLVectorShapeViewModel::viewModelForVectorShape<DGVDoubleTriangleViewModel>(
            held);
    case StockShapeMultiCornered:
        return VRNKPLVectorShapeViewModel::viewModelForVectorShape<DGVMultiCorneredViewModel>(held);
    case StockShapeStar:
        return VRNKPLVectorShapeViewModel::viewModelForVectorShape<DGVStarViewModel>(held);
    case StockShapeArcLine:
        return VRNKPLVectorShapeViewModel::viewModelForVectorShape<DGVArcLineViewModel>(held);
    case StockShapeMultiLine:
        return VRNKPLVectorShapeViewModel::viewModelForVectorShape<DGVMultiLineViewModel>(held);
    case StockShapeVariableEdgedLine:
        return VRNKPLVectorShapeViewModel::viewModelForVectorShape<DGVVariableEdgedLineViewModel>(
            held);
    // Static shapes such as the rectangle or the crosses have no parameters to edit and end here.
    default:
        return nullptr;
    }
}

platform::ObjectPtr VRNStockShapeCreator::editorViewControllerForShape(KPLVectorShape &shape)
{
    const auto instance = VRNStockShapeListsPlugIn::registeredInstance();
    return instance ? instance->editorForShapeIdentifier(shape.shapeIdentifier()) : nullptr;
}
