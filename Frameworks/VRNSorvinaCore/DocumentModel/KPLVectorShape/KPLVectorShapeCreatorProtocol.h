#pragma once

#include "Geometry/Size.h"
#include "Runtime/Object.h"

#include <memory>

class KPLVectorShape;

// What a creator of parametric shapes answers as a class: the class side of
// a shape-list plug-in's principal class, registered as
// setClassSide<KPLVectorShapeCreatorProtocol>(...), found by the
// creator class name a shape stores. A class without this class side is not
// a creator. Shapes are built in the shape's own (untransformed) coordinates.
class KPLVectorShapeCreatorProtocol
{
public:
    virtual ~KPLVectorShapeCreatorProtocol() = default;

    // A new shape of the identifier, built for the size and managed by the
    // creator; null for an identifier the creator does not know.
    virtual std::shared_ptr<KPLVectorShape> shape(quint64 shapeIdentifier,
                                                  const platform::Size &size) = 0;
    // Rebuilds the shape's path for a new size (in place of the base
    // class's resizing).
    virtual void setSizeOfShape(KPLVectorShape &shape, const platform::Size &size) = 0;
    // Rebuilds the path from the shape's creator attributes at the size.
    virtual void updateShape(KPLVectorShape &shape, const platform::Size &size) = 0;
    // The same at the shape's current bounds.
    virtual void updateShape(KPLVectorShape &shape) = 0;
    // A shape of the creator was decoded: the creator may repair it or make
    // it unmanaged (convertToUnmanaged).
    virtual void shapeHasBeenInitedWithCoder(KPLVectorShape &shape) = 0;
    // The view model that presents the shape's parameters to inspectors.
    virtual platform::ObjectPtr vectorShapeViewModelForShape(KPLVectorShape &shape) = 0;
    // The view controller that edits the shape's parameters.
    virtual platform::ObjectPtr editorViewControllerForShape(KPLVectorShape &shape) = 0;
    // A grab-point controller for parameter handles; none by default.
    virtual platform::ObjectPtr grabpointControllerForShape(KPLVectorShape &) { return nullptr; }
};
