#pragma once

#include "EditModes/DDVAbstractTransformationTool/DDVAbstractTransformationTool.h"

extern const QString DDVShearToolIdentifier; // "DDVShearToolIdentifier"

// The shear tool (key O): a drag shears the selection about the anchor by
// -18 degrees per start-offset length the pointer moves relative to the
// anchor, horizontally and vertically (Shift keeps the larger of the two).
// Each step is limited to +-90 degrees; while the pointer is level with the
// drag start on either axis nothing happens. A drag that starts level with
// the anchor leaves that axis unsheared.
class VRNShearTool : public DDVAbstractTransformationTool
{
    PLATFORM_OBJECT(VRNShearTool, DDVAbstractTransformationTool)

    VRNShearTool() = default;
    void init() override;

protected:
    void beginTransform() override;
    void transformStep(VRNGrabpointOperation &operation, const platform::Point &offset,
                       const platform::Point &anchor, quint64 modifierFlags) override;
    QString undoActionKey() const override;

private:
    double m_oldXAngle = 0;
    double m_oldYAngle = 0;
};
