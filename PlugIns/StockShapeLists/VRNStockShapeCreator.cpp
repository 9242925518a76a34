#include "VRNStockShapeCreator.h"

#include "Shapes/StockShapeTable.h"
#include "VRNStockShapeListsPlugIn.h"

#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"

namespace {

platform::Rect centeredOnOrigin(const platform::Size &size)
{
    return {-size.width / 2, -size.height / 2, size.width, size.height};
}

} // namespace

std::shared_ptr<KPLVectorShape> VRNStockShapeCreator::shape(quint64 shapeIdentifier,
                                                            const platform::Size &size)
{
    auto made = KPLVectorShape::shape();
    VRNStockShapeListsPlugIn::setPathOfShape(*made, shapeIdentifier, centeredOnOrigin(size),
                                             ShapeUpdateModeNew);
    return made;
}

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
    const platform::Rect bounds = shape.isEmpty() ? platform::Rect() : shape.bounds();
    VRNStockShapeListsPlugIn::setPathOfShape(shape, quint64(shape.shapeIdentifier()), bounds,
                                             ShapeUpdateModeUpdate);
}

void VRNStockShapeCreator::shapeHasBeenInitedWithCoder(KPLVectorShape &shape)
{
    const qint64 identifier = shape.shapeIdentifier();
    if (identifier != StockShapeArc && identifier != StockShapeDoubleCircle &&
        identifier != StockShapeArcLine)
        return;
    const QVariantMap attributes = shape.shapeCreatorAttributes();
    if (!attributes.contains(StockShapeKeys::XRadius) ||
        !attributes.contains(StockShapeKeys::YRadius))
        shape.convertToUnmanaged();
}

platform::ObjectPtr VRNStockShapeCreator::vectorShapeViewModelForShape(KPLVectorShape &)
{
    return nullptr;
}

platform::ObjectPtr VRNStockShapeCreator::editorViewControllerForShape(KPLVectorShape &)
{
    return nullptr;
}
