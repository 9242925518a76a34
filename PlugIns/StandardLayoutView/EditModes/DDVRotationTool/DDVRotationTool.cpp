/*
 * Turns a drag into a series of small rotations about the anchor. beginTransform() stores the
 * angle of the start offset, and each transformStep() rotates by the difference to the stored
 * angle and then replaces it, so the steps build on one another and depend on that first call.
 */
#include "DDVRotationTool.h"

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
    describeTool(DDVRotationToolIdentifier, 1, QStringLiteral("Rotate"), QStringLiteral("R"),
                 VRNAppKit::rotateCursor4());
}

void DDVRotationTool::beginTransform()
{
    m_oldAngle = rotationToolAngleOf(startOffset());
}

void DDVRotationTool::transformStep(VRNGrabpointOperation &operation, const Point &offset,
                                    const Point &anchor, quint64)
{
    const double angle = rotationToolAngleOf(offset);
    // Angles run from -180 to 180. Going from 170 to -170 gives -340, which becomes a step of 20;
    // going from 10 back to 5 gives -5, applied as 355, which ends in the same position.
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
