#include "VRNShearTool.h"

#include "AppKit/Grabpoints/VRNGrabpointOperation/VRNGrabpointOperation.h"

#include "Interface/Cursor.h"
#include "Interface/Event.h"

#include <algorithm>
#include <cmath>

using namespace platform;

const QString DDVShearToolIdentifier = QStringLiteral("DDVShearToolIdentifier");

PLATFORM_DEFINE_CLASS(VRNShearTool, [](Class &c) { c.setVersion(1); })

namespace {
// Degrees of shear per start-offset length of pointer movement.
constexpr double ShearToolDegreesPerOffset = -90.0 / 5.0;
// The largest step applied at once.
constexpr double ShearToolStepLimit = 90.0;
} // namespace

void VRNShearTool::init()
{
    DDVAbstractTransformationTool::init();
    describeTool(DDVShearToolIdentifier, 3, QStringLiteral("Shear"), QStringLiteral("O"),
                 Cursor::crosshairCursor());
}

void VRNShearTool::beginTransform()
{
    m_oldXAngle = 0;
    m_oldYAngle = 0;
}

void VRNShearTool::transformStep(VRNGrabpointOperation &operation, const Point &offset,
                                 const Point &anchor, quint64 modifierFlags)
{
    const Point &start = startOffset();
    const Point &v = offset;
    // An axis the drag started level with the anchor on is not sheared (its
    // change would divide by zero).
    const bool xFree = start.x != 0;
    const bool yFree = start.y != 0;
    if (!xFree && !yFree)
        return;
    double hx = xFree ? v.x / start.x - 1 : 0;
    double hy = yFree ? v.y / start.y - 1 : 0;
    // Nothing while the pointer is level with the drag start.
    if ((xFree && hx == 0) || (yFree && hy == 0))
        return;
    if (modifierFlags & ShiftKeyMask) {
        if (std::abs(hx) > std::abs(hy))
            hy = 0;
        else
            hx = 0;
    }
    const double ax = hx * ShearToolDegreesPerOffset;
    const double ay = hy * ShearToolDegreesPerOffset;
    const double dx = std::clamp(ax - m_oldXAngle, -ShearToolStepLimit, ShearToolStepLimit);
    const double dy = std::clamp(ay - m_oldYAngle, -ShearToolStepLimit, ShearToolStepLimit);
    m_oldXAngle = ax;
    m_oldYAngle = ay;
    operation.shearXByAngle(dx, anchor);
    operation.shearYByAngle(dy, anchor);
}

QString VRNShearTool::undoActionKey() const
{
    return QStringLiteral("DDVGenericShearChangeUndo");
}
