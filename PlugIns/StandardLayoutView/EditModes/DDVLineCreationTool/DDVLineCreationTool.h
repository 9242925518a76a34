#pragma once

#include "EditModes/DDVShapeGroupCreationTool/DDVShapeGroupCreationTool.h"

// "DDVLineCreationToolGroupIdentifier": the line group tool and its
// sub-tools.
extern const QString DDVLineCreationToolGroupIdentifier;

// The line group of the tool box: the single-line, polyline and freehand
// tools, then one sub-tool per line shape of the shape lists (drawn as
// stroked and filled frames).
class DDVLineCreationTool : public DDVShapeGroupCreationTool
{
    PLATFORM_OBJECT(DDVLineCreationTool, DDVShapeGroupCreationTool)

    DDVLineCreationTool() = default;
    void init() override;

protected:
    quint64 listType() const override { return 0; }
    QList<VRNEditModePtr> fixedSubTools() const override;
    QString toolTipKey() const override { return QStringLiteral("DDVToolLineToolTip"); }
};
