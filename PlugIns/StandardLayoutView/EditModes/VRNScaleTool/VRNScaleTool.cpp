#include "VRNScaleTool.h"

#include "AppKit/Grabpoints/VRNGrabpointOperation/VRNGrabpointOperation.h"
#include "AppKitExtensions/BezierPathShapes.h"

#include "Interface/Cursor.h"
#include "Interface/Event.h"

using namespace platform;

const QString DDVScaleToolIdentifier = QStringLiteral("DDVScaleToolIdentifier");

PLATFORM_DEFINE_CLASS(VRNScaleTool, [](Class &c) { c.setVersion(1); })

void VRNScaleTool::init()
{
    DDVAbstractTransformationTool::init();
    describeTool(DDVScaleToolIdentifier, 2, QStringLiteral("Scale"), QStringLiteral("S"),
                 Cursor::crosshairCursor());
}

void VRNScaleTool::beginTransform()
{
    m_oldXScale = 1;
    m_oldYScale = 1;
}

void VRNScaleTool::transformStep(VRNGrabpointOperation &operation, const Point &offset,
                                 const Point &anchor, quint64 modifierFlags)
{
    const Point &start = startOffset();
    Point v = offset;
    if (modifierFlags & ShiftKeyMask)
        v = VRNAppKit::QORSnapPointToStandardAngles(start, v);
    // An axis the drag started level with the anchor on stays as it is (its
    // factor would divide by zero).
    const bool xFree = start.x != 0;
    const bool yFree = start.y != 0;
    const double sx = xFree ? v.x / start.x : 1;
    const double sy = yFree ? v.y / start.y : 1;
    // A factor of 0 would collapse the selection: the step is skipped.
    if (sx == 0 || sy == 0 || (!xFree && !yFree))
        return;
    const double stepX = float(1 / m_oldXScale * sx);
    const double stepY = float(1 / m_oldYScale * sy);
    m_oldXScale = sx;
    m_oldYScale = sy;
    operation.scaleBy(Size(stepX, stepY), anchor);
}

QString VRNScaleTool::undoActionKey() const
{
    return QStringLiteral("DDVGenericAngleChangeUndo");
}
