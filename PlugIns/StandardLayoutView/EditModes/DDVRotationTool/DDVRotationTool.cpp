#include "DDVRotationTool.h"

#include "EditModes/DDVSelectTool/DDVSelectTool.h"

#include "AppKit/Cursors/VRNCursors.h"
#include "AppKit/Grabpoints/VRNGrabpointOperation/VRNGrabpointOperation.h"

#include <cmath>
#include <numbers>

using namespace platform;

const QString DDVRotationToolIdentifier = QStringLiteral("DDVRotationToolIdentifier");

PLATFORM_DEFINE_CLASS(DDVRotationTool, [](Class &c) { c.setVersion(1); })

namespace {

// The direction of the offset in degrees (single-precision arctangent).
double rotationToolAngleOf(const Point &offset)
{
    return double(std::atan2(float(offset.y), float(offset.x))) * 180.0 / std::numbers::pi;
}

} // namespace

void DDVRotationTool::init()
{
    DDVAbstractTransformationTool::init();
    setIdentifier(DDVRotationToolIdentifier);
    setSubIdentifier(QString());
    setOwnerClass(&objectClass());
    setDisplayGroupNumber(0);
    setDisplayOrderInGroup(1);
    setToolBoxTexts(QStringLiteral("DDVToolRotateTitle"), QStringLiteral("DDVToolRotateToolTip"));
    setToolImage(DDVSelectTool::toolImageNamed(QStringLiteral("ToolRotate.pdf")));
    setKeyEquivalent(QStringLiteral("R"));
    setKeyEquivalentModifierMask(0);
    setDefaultCursor(VRNAppKit::rotateCursor4());
}

void DDVRotationTool::beginTransform(const Point &start, const Point &anchor)
{
    m_oldAngle = rotationToolAngleOf(start - anchor);
}

void DDVRotationTool::transformStep(VRNGrabpointOperation &operation, const Point &current,
                                    const Point &anchor, quint64)
{
    const double angle = rotationToolAngleOf(current - anchor);
    double delta = angle - m_oldAngle;
    if (delta >= 360)
        delta -= 360;
    else if (delta < 0)
        delta += 360;
    m_oldAngle = angle;
    if (delta != 0)
        operation.rotateByAngle(delta, anchor);
}

QString DDVRotationTool::undoActionKey() const
{
    return QStringLiteral("DDVGenericAngleChangeUndo");
}
