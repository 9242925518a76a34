#include "VRNScaleTool.h"

#include "EditModes/DDVSelectTool/DDVSelectTool.h"

#include "AppKit/Grabpoints/VRNGrabpointOperation/VRNGrabpointOperation.h"
#include "AppKitExtensions/BezierPathShapes.h"

#include "Interface/Cursor.h"

using namespace platform;

const QString DDVScaleToolIdentifier = QStringLiteral("DDVScaleToolIdentifier");

PLATFORM_DEFINE_CLASS(VRNScaleTool, [](Class &c) { c.setVersion(1); })

namespace {
constexpr quint64 ScaleToolShiftFlag = 0x20000;
} // namespace

void VRNScaleTool::init()
{
    DDVAbstractTransformationTool::init();
    setIdentifier(DDVScaleToolIdentifier);
    setSubIdentifier(QString());
    setOwnerClass(&objectClass());
    setDisplayGroupNumber(0);
    setDisplayOrderInGroup(2);
    setToolBoxTexts(QStringLiteral("DDVToolScaleTitle"), QStringLiteral("DDVToolScaleToolTip"));
    setToolImage(DDVSelectTool::toolImageNamed(QStringLiteral("ToolScale.pdf")));
    setKeyEquivalent(QStringLiteral("S"));
    setKeyEquivalentModifierMask(0);
    setDefaultCursor(Cursor::crosshairCursor());
}

void VRNScaleTool::beginTransform(const Point &start, const Point &anchor)
{
    m_startOffset = start - anchor;
    m_oldXScale = 1;
    m_oldYScale = 1;
}

void VRNScaleTool::transformStep(VRNGrabpointOperation &operation, const Point &current,
                                 const Point &anchor, quint64 modifierFlags)
{
    Point v = current - anchor;
    if (modifierFlags & ScaleToolShiftFlag)
        v = VRNAppKit::QORSnapPointToStandardAngles(m_startOffset, v);
    // An axis the drag started level with the anchor on stays as it is (its
    // factor would divide by zero).
    const bool xFree = m_startOffset.x != 0;
    const bool yFree = m_startOffset.y != 0;
    const double sx = xFree ? v.x / m_startOffset.x : 1;
    const double sy = yFree ? v.y / m_startOffset.y : 1;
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
