#pragma once

#include "EditModes/DDVAbstractTransformationTool/DDVAbstractTransformationTool.h"

extern const QString DDVRotationToolIdentifier; // "DDVRotationToolIdentifier"

// The rotation tool (key R): a drag turns the selection about the anchor by
// the angle the pointer sweeps about it. Each move applies the increment
// since the previous one, taken in [0, 360), so crossing the negative x axis
// gives a small step and a full turn leaves the selection as it was.
class DDVRotationTool : public DDVAbstractTransformationTool
{
    PLATFORM_OBJECT(DDVRotationTool, DDVAbstractTransformationTool)

    DDVRotationTool() = default;
    void init() override;

protected:
    void beginTransform() override;
    void transformStep(VRNGrabpointOperation &operation, const platform::Point &offset,
                       const platform::Point &anchor, quint64 modifierFlags) override;
    QString undoActionKey() const override;

private:
    // Degrees of the pointer about the anchor at the previous step.
    double m_oldAngle = 0;
};
