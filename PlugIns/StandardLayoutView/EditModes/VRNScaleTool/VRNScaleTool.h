#pragma once

#include "EditModes/DDVAbstractTransformationTool/DDVAbstractTransformationTool.h"

extern const QString DDVScaleToolIdentifier; // "DDVScaleToolIdentifier"

// The scale tool (key S): a drag scales the selection about the anchor by
// the ratio of the pointer's offset from the anchor to the offset the drag
// started at, per axis (Shift keeps the pointer's movement horizontal,
// vertical or diagonal). A drag that starts level with the anchor leaves
// that axis unscaled; a pointer on the anchor's axis skips the step.
class VRNScaleTool : public DDVAbstractTransformationTool
{
    PLATFORM_OBJECT(VRNScaleTool, DDVAbstractTransformationTool)

    VRNScaleTool() = default;
    void init() override;

protected:
    void beginTransform() override;
    void transformStep(VRNGrabpointOperation &operation, const platform::Point &offset,
                       const platform::Point &anchor, quint64 modifierFlags) override;
    QString undoActionKey() const override;

private:
    double m_oldXScale = 1;
    double m_oldYScale = 1;
};
