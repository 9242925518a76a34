#include "VRNShearTool.h"

#include "EditModes/DDVSelectTool/DDVSelectTool.h"

#include "AppKit/Grabpoints/VRNGrabpointOperation/VRNGrabpointOperation.h"

#include "Interface/Cursor.h"

#include <algorithm>
#include <cmath>

using namespace platform;

const QString DDVShearToolIdentifier = QStringLiteral("DDVShearToolIdentifier");

PLATFORM_DEFINE_CLASS(VRNShearTool, [](Class &c) { c.setVersion(1); })

namespace {
constexpr quint64 ShearToolShiftFlag = 0x20000;
// Degrees of shear per start-offset length of pointer movement.
constexpr double ShearToolDegreesPerOffset = -90.0 / 5.0;
// The largest step applied at once.
constexpr double ShearToolStepLimit = 90.0;
} // namespace

void VRNShearTool::init()
{
    DDVAbstractTransformationTool::init();
    setIdentifier(DDVShearToolIdentifier);
    setSubIdentifier(QString());
    setOwnerClass(&objectClass());
    setDisplayGroupNumber(0);
    setDisplayOrderInGroup(3);
    setToolBoxTexts(QStringLiteral("DDVToolShearTitle"), QStringLiteral("DDVToolShearToolTip"));
    setToolImage(DDVSelectTool::toolImageNamed(QStringLiteral("ToolShear.pdf")));
    setKeyEquivalent(QStringLiteral("O"));
    setKeyEquivalentModifierMask(0);
    setDefaultCursor(Cursor::crosshairCursor());
}

void VRNShearTool::beginTransform(const Point &start, const Point &anchor)
{
    m_startOffset = start - anchor;
    m_oldXAngle = 0;
    m_oldYAngle = 0;
}

void VRNShearTool::transformStep(VRNGrabpointOperation &operation, const Point &current,
                                 const Point &anchor, quint64 modifierFlags)
{
    const Point v = current - anchor;
    // An axis the drag started level with the anchor on is not sheared (its
    // change would divide by zero).
    const bool xFree = m_startOffset.x != 0;
    const bool yFree = m_startOffset.y != 0;
    if (!xFree && !yFree)
        return;
    double hx = xFree ? v.x / m_startOffset.x - 1 : 0;
    double hy = yFree ? v.y / m_startOffset.y - 1 : 0;
    // Nothing while the pointer is level with the drag start.
    if ((xFree && hx == 0) || (yFree && hy == 0))
        return;
    if (modifierFlags & ShearToolShiftFlag) {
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
