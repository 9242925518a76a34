/*
 * Configures the line group of the tool box and supplies the sub-tools that are there whatever the
 * shape lists contain.
 */
#include "DDVLineCreationTool.h"

#include "EditModes/DDVFreehandCreationTool/DDVFreehandCreationTool.h"
#include "EditModes/DDVPolylineCreationTool/DDVPolylineCreationTool.h"
#include "EditModes/DDVSingleLineCreationTool/DDVSingleLineCreationTool.h"

const QString DDVLineCreationToolGroupIdentifier =
    QStringLiteral("DDVLineCreationToolGroupIdentifier");

PLATFORM_DEFINE_CLASS(DDVLineCreationTool, [](platform::Class &c) { c.setVersion(1); })

void DDVLineCreationTool::init()
{
    DDVShapeGroupCreationTool::init();
    setDisplayGroupNumber(1);
    setDisplayOrderInGroup(8);
    setIdentifier(DDVLineCreationToolGroupIdentifier);
    // Comes after the base class setup and the group's own identifier and order, so the sub-tools
    // are built for a fully configured group.
    updateSubTools();
}

QList<VRNEditModePtr> DDVLineCreationTool::fixedSubTools() const
{
    auto polyline = platform::create<DDVPolylineCreationTool>();
    polyline->setIsBaseTool(true);
    auto freehand = platform::create<DDVFreehandCreationTool>();
    freehand->setIsBaseTool(true);
    // Freehand is the last fixed tool, so its separator divides these three from the shape
    // sub-tools.
    freehand->setLetSeparatorItemFollow(true);
    return {VRNEditMode::baseTool<DDVSingleLineCreationTool>(), polyline, freehand};
}
