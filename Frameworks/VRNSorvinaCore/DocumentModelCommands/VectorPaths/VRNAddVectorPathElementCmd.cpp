/*
 * Extends one vector path by recorded elements, or inserts a single control point where a location
 * hits it. The element methods collect descriptors in call order, while insertPointAtPoint stores
 * a location; doCommand then builds the new path on a copy by append or insert. Incoming points
 * are mapped through the inverse of the path's point transform before they are used. Do keeps the
 * old and the new path whole, and undo and redo simply set them again.
 */
#include "VRNAddVectorPathElementCmd.h"

#include "DocumentModelCommands/Generic/VRNCommandArguments.h"
#include "DocumentModelCommands/Generic/VRNStaticCommandName.h"

#include "AppKitExtensions/BezierPathEditing.h"
#include "AppKitExtensions/BezierPathHitTesting.h"
#include "Runtime/Exception.h"
#include "Runtime/Log.h"

PLATFORM_DEFINE_CLASS(VRNAddVectorPathElementCmd, [](platform::Class &) {})

namespace {

platform::AffineTransform invertedPointTransformOf(const KPLVectorPath &path)
{
    platform::AffineTransform transform;
    if (const VRNAffineTransformPtr &pointTransform = path.pointTransform())
        transform = pointTransform->transformStruct();
    platform::AffineTransform inverted = transform;
    // A transform that flattens an axis, such as a scale by 0, has no inverse; a
    // default-constructed one is used then.
    if (!inverted.invert())
        return {};
    return inverted;
}

} // namespace

QString VRNAddVectorPathElementCmd::defaultName()
{
    static const VRNStaticCommandName name(QStringLiteral("AddPoint"),
                                           QStringLiteral("KPLVectorPathCMDs"));
    return name.text();
}

bool VRNAddVectorPathElementCmd::prepareWithVectorPath(const KPLVectorPathPtr &path,
                                                       platform::Error *)
{
    PLATFORM_ASSERT(path, QStringLiteral("Invalid parameter not satisfying: aPath != nil"));
    setItems({path});
    // One past the last element: for a path with elements 0 to 4 this is 5.
    m_elementIndex = path->elementCount();
    return true;
}

void VRNAddVectorPathElementCmd::moveToPoint(const platform::Point &point)
{
    KPLPathElementDescriptor descriptor;
    descriptor.elementType = quint64(platform::PathElement::MoveTo);
    descriptor.points[0] = point;
    m_descriptors.append(descriptor);
}

void VRNAddVectorPathElementCmd::lineToPoint(const platform::Point &point)
{
    KPLPathElementDescriptor descriptor;
    descriptor.elementType = quint64(platform::PathElement::LineTo);
    descriptor.points[0] = point;
    m_descriptors.append(descriptor);
}

void VRNAddVectorPathElementCmd::curveToPoint(const platform::Point &end,
                                              const platform::Point &control1,
                                              const platform::Point &control2)
{
    KPLPathElementDescriptor descriptor;
    descriptor.elementType = quint64(platform::PathElement::CurveTo);
    // The descriptor holds the control points first and the end last, unlike the argument order;
    // append relies on this when it reads points[2] as the end.
    descriptor.points[0] = control1;
    descriptor.points[1] = control2;
    descriptor.points[2] = end;
    m_descriptors.append(descriptor);
}

void VRNAddVectorPathElementCmd::closePath()
{
    KPLPathElementDescriptor descriptor;
    descriptor.elementType = quint64(platform::PathElement::ClosePath);
    m_descriptors.append(descriptor);
}

void VRNAddVectorPathElementCmd::insertPointAtPoint(const platform::Point &location,
                                                    double tolerance, int type)
{
    // Only one insertion is held, so a second call replaces the first.
    m_location = location;
    m_tolerance = tolerance;
    m_type = type;
    m_inserting = true;
}

bool VRNAddVectorPathElementCmd::append(KPLVectorPath &path, platform::BezierPath &result,
                                        platform::Error *error)
{
    const platform::AffineTransform inverted = invertedPointTransformOf(path);
    for (const KPLPathElementDescriptor &descriptor : m_descriptors) {
        const platform::PathElement kind = descriptor.kind();
        const bool needsCurrentPoint =
            kind == platform::PathElement::LineTo || kind == platform::PathElement::CurveTo;
        // The result starts as the existing path, so this refuses only when that path is empty and
        // no earlier descriptor has moved to a point. On an empty path, move then line passes,
        // while a line alone is refused.
        if (needsCurrentPoint && result.isEmpty())
            return VRNRefuseCommandArgument(
                error, className(), QStringLiteral("elementDescriptors"),
                QStringLiteral("a line or curve needs a point to start from"));
        switch (kind) {
        case platform::PathElement::MoveTo:
            result.moveTo(inverted.transformPoint(descriptor.points[0]));
            break;
        case platform::PathElement::LineTo:
            result.lineTo(inverted.transformPoint(descriptor.points[0]));
            break;
        case platform::PathElement::CurveTo:
            result.curveTo(inverted.transformPoint(descriptor.points[2]),
                           inverted.transformPoint(descriptor.points[0]),
                           inverted.transformPoint(descriptor.points[1]));
            break;
        case platform::PathElement::ClosePath:
            // Closing an empty path is no failure: it is logged, and the remaining descriptors are
            // still added.
            if (result.isEmpty())
                platform::log(
                    QStringLiteral("-insertPathElementDesc:atIndex: Cannot close an empty path."));
            else
                result.closePath();
            break;
        }
    }
    return true;
}

bool VRNAddVectorPathElementCmd::insert(KPLVectorPath &path, platform::BezierPath &result,
                                        platform::Error *error)
{
    const platform::Point location = invertedPointTransformOf(path).transformPoint(m_location);
    const std::optional<platform::BezierPath> inserted =
        VRNAppKit::insertControlPointAtPoint(result, location, m_tolerance, m_type);
    if (!inserted) {
        // Cleared so that a miss does not leave the partcode of an earlier insertion behind.
        m_partcodeOfInsertedPoint = 0;
        return VRNRefuseCommandArgument(error, className(), QStringLiteral("location"),
                                        QStringLiteral("it does not hit the path"));
    }
    result = *inserted;
    // Hit-tested on the path that already contains the new point, so the partcode refers to the
    // new path, not the old one.
    m_partcodeOfInsertedPoint = VRNAppKit::partcodeHitByPoint(result, location, m_tolerance);
    return true;
}

bool VRNAddVectorPathElementCmd::doCommand(platform::Error *error)
{
    if (!verifyArguments(error))
        return false;
    const auto path = firstItem<KPLVectorPath>();
    if (!path)
        return false;
    // Building on a copy means that a refusal halfway through the descriptors leaves the item's
    // path unchanged.
    platform::BezierPath result = path->bezierPath();
    // Recorded elements take precedence: after both lineToPoint and insertPointAtPoint, only the
    // line is added. With neither, append has nothing to add and the path is set to an equal one.
    const bool built = m_descriptors.isEmpty() && m_inserting ? insert(*path, result, error)
                                                              : append(*path, result, error);
    if (!built)
        return false;
    // Sent only once the new path is built, so a refused do notifies nobody.
    doNotify();
    // Read before setBezierPath and again at each do, so undo goes back to the path as it was just
    // before the latest do.
    m_oldPath = path->bezierPath();
    m_newPath = result;
    path->setBezierPath(result);
    return true;
}

bool VRNAddVectorPathElementCmd::undo(platform::Error *)
{
    const auto path = firstItem<KPLVectorPath>();
    // Empty until a do has succeeded, so an undo before that returns false.
    if (!path || !m_oldPath)
        return false;
    path->setBezierPath(*m_oldPath);
    return true;
}

bool VRNAddVectorPathElementCmd::redo(platform::Error *)
{
    const auto path = firstItem<KPLVectorPath>();
    if (!path || !m_newPath)
        return false;
    // Sets the stored result instead of building again, so redo does not depend on the descriptors
    // or on another hit test.
    path->setBezierPath(*m_newPath);
    return true;
}

void VRNAddVectorPathElementCmd::doNotify()
{
    doNotifyItemsWithAffectedKeyPaths({QStringLiteral("bezierPath")});
    VRNModelCommand::doNotify();
}
