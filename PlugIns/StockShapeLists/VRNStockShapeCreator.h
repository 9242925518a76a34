#pragma once

#include "DocumentModel/KPLVectorShape/KPLVectorShapeCreatorProtocol.h"

// The creator side of VRNStockShapeListsPlugIn: builds the stock shapes
// (in bounds centred on the origin), rebuilds the parametric ones when they
// are resized or their parameters change, and checks them after decoding.
class VRNStockShapeCreator : public KPLVectorShapeCreatorProtocol
{
public:
    std::shared_ptr<KPLVectorShape> shape(quint64 shapeIdentifier,
                                          const platform::Size &size) override;
    void setSizeOfShape(KPLVectorShape &shape, const platform::Size &size) override;
    void updateShape(KPLVectorShape &shape, const platform::Size &size) override;
    void updateShape(KPLVectorShape &shape) override;
    // An arc, ring or arc line without both radii cannot be rebuilt: it
    // keeps its decoded path as a plain, unmanaged path.
    void shapeHasBeenInitedWithCoder(KPLVectorShape &shape) override;
    // A new parameter view model for a parametric stock shape; null for
    // the others (the core then uses the plain vector shape view model).
    platform::ObjectPtr vectorShapeViewModelForShape(KPLVectorShape &shape) override;
    // The registered instance's editor for the shape's identifier (none
    // before the plug-in's instance exists, and none for static shapes).
    platform::ObjectPtr editorViewControllerForShape(KPLVectorShape &shape) override;
    platform::ObjectPtr grabpointControllerForShape(KPLVectorShape &) override { return nullptr; }
};
