#pragma once

#include "PlugInInterface/VRNPlugInInterface/VRNPlugInProtocol.h"

#include "Geometry/Rect.h"

#include <memory>

class KPLVectorShape;
class KPLVectorShapeList;
class DGVShapeEditorViewController;
struct StockShapeDescriptor;

// The principal class of the StockShapeLists plug-in: always loaded. At
// launch it registers the stock area shapes (list type 1, whose first entry,
// the rectangle, is the server's default shape) and the stock lines (type 0)
// with the vector shape server. As a class it is the creator of the shapes
// made from these lists (VRNStockShapeCreator): documents store its class
// name with every parametric shape.
class VRNStockShapeListsPlugIn : public VRNAbstractPlugIn
{
    PLATFORM_OBJECT(VRNStockShapeListsPlugIn, VRNAbstractPlugIn)

    // Registers the lists once per process; a further instance registers
    // nothing again.
    void init() override;

    // The instance that registered the lists, or null before launch.
    static std::shared_ptr<VRNStockShapeListsPlugIn> registeredInstance();

    // The parameter editors, one per parametric shape, made with the
    // instance and shared by every shape and document.
    using EditorPtr = std::shared_ptr<DGVShapeEditorViewController>;
    EditorPtr roundedRectViewController;
    EditorPtr arcEditorViewController;
    EditorPtr flattenRectViewController;
    EditorPtr cornerViewController;
    EditorPtr roundedCornerViewController;
    EditorPtr doubleCircleViewController;
    EditorPtr doubleRectViewController;
    EditorPtr doubleTriangleViewController;
    EditorPtr multiCorneredViewController;
    EditorPtr starViewController;
    EditorPtr arcLineViewController;
    EditorPtr multiLineEditorViewController;
    EditorPtr variableEdgedLineViewController;
    // The editor of a shape identifier; null for the others.
    EditorPtr editorForShapeIdentifier(qint64 shapeIdentifier) const;

    // Builds the shape's path for the identifier in the rectangle: a static
    // shape becomes a plain path; a parametric one stays managed by this
    // class and is rebuilt from its parameters (the defaults are stored
    // first for a new shape). Identifiers outside the table give the
    // rectangle. mode is a ShapeUpdateMode.
    static void setPathOfShape(KPLVectorShape &shape, quint64 shapeIdentifier,
                               const platform::Rect &bounds, int mode);

    // Fills the list with entries of the descriptors (ended by null), named
    // from the string table "ListDescr" of the owner's bundle.
    static void createShapesInList(const platform::Class &owner,
                                   const StockShapeDescriptor *const *descriptors,
                                   KPLVectorShapeList &list);
};
