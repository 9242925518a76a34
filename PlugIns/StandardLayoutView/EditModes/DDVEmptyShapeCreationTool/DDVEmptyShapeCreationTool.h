#pragma once

#include "EditModes/DDVShapeGroupCreationTool/DDVShapeGroupCreationTool.h"

// "DDVEmptyShapeCreationToolIdentifier"
extern const QString DDVEmptyShapeCreationToolIdentifier;

// The placeholder tool of the tool box: one sub-tool per area shape (the
// first one on key "F"); each draws a frame of its shape with neither
// outline nor fill that holds an empty image content, ready for a picture.
class DDVEmptyShapeCreationTool : public DDVShapeGroupCreationTool
{
    PLATFORM_OBJECT(DDVEmptyShapeCreationTool, DDVShapeGroupCreationTool)

    DDVEmptyShapeCreationTool() = default;
    void init() override;

protected:
    quint64 listType() const override { return 1; }
    QImage imageOfEntry(const KPLVectorShapeListEntry &entry) const override;
    QString toolTipKey() const override { return QStringLiteral("DDVToolEmptyShapeToolTip"); }
    QString firstKeyEquivalent() const override { return QStringLiteral("F"); }
    bool framesAreVisible() const override { return false; }
    bool clickPreparesCreation() const override { return false; }
    void prepareFrame(VRNFrameCreationEditMode &mode, KPLFrameRepresentation &frame) override;
};
