/*
 * Moves points of one vector path in two stages. setPosition turns each request into a record with
 * a ready partcode, and applyRecords plays the records onto the path. A live update clears them
 * afterwards, while doCommand applies what remains and stores the resulting path for redo.
 * Preparation must come first, since it takes the copy that setPosition checks against and undo
 * restores.
 */
#include "VRNModifyVectorPathPointsCmd.h"

#include "DocumentModelCommands/Generic/VRNCommandArguments.h"
#include "DocumentModelCommands/Generic/VRNStaticCommandName.h"

#include "AppKitExtensions/BezierPathEditing.h"
#include "Runtime/Exception.h"

PLATFORM_DEFINE_CLASS(VRNModifyVectorPathPointsCmd, [](platform::Class &) {})

QString VRNModifyVectorPathPointsCmd::defaultName()
{
    static const VRNStaticCommandName name(QStringLiteral("ModifyPoint"),
                                           QStringLiteral("KPLVectorPathCMDs"));
    return name.text();
}

bool VRNModifyVectorPathPointsCmd::prepareWithVectorPath(const KPLVectorPathPtr &path,
                                                         platform::Error *)
{
    PLATFORM_ASSERT(path, QStringLiteral("Invalid parameter not satisfying: aPath != nil"));
    setItems({path});
    // Taken before the first live update, so undo goes back past the whole drag and not just its
    // last step.
    m_oldPath = path->bezierPath();
    m_newPath.reset();
    m_records.clear();
    return true;
}

bool VRNModifyVectorPathPointsCmd::prepareWithVectorPath(const KPLVectorPathPtr &path,
                                                         qint64 elementIndex, quint64 pointType,
                                                         const platform::Point &position,
                                                         platform::Error *error)
{
    // Must run before setPosition, which looks the element up in the copy of the path made here.
    prepareWithVectorPath(path, error);
    if (!setPosition(position, elementIndex, pointType))
        return VRNRefuseCommandArgument(
            error, className(), QStringLiteral("elementIndex"),
            QStringLiteral("the path has no element %1").arg(elementIndex));
    return true;
}

bool VRNModifyVectorPathPointsCmd::setPosition(const platform::Point &position, qint64 elementIndex,
                                               quint64 pointType)
{
    // Checked against the path as prepared, not as it stands now; verifyArguments later checks the
    // current one.
    if (elementIndex < 0 || elementIndex >= m_oldPath.elementCount())
        return false;
    const int element = int(elementIndex);
    // Point type counts only for curves: type 2 on a line still gives point 0, while on a curve it
    // gives the end point. A curve type outside 0 to 2 is refused below.
    const int pointIndex =
        m_oldPath.elementAt(element) == platform::PathElement::CurveTo ? int(pointType) : 0;
    if (pointIndex < 0 || pointIndex > 2)
        return false;
    m_records.push_back({position.x, position.y, quint64(elementIndex), pointType,
                         quint64(VRNAppKit::partcodeForElementControlPoint(element, pointIndex))});
    return true;
}

bool VRNModifyVectorPathPointsCmd::verifyArguments(platform::Error *error)
{
    if (!VRNModelCommand::verifyArguments(error))
        return false;
    const auto path = firstItem<KPLVectorPath>();
    if (!path)
        return false;
    // The path may have become shorter since the points were recorded, so the indexes are checked
    // again before use.
    for (const PointRecord &record : m_records)
        if (qint64(record.elementIndex) >= path->elementCount())
            return VRNRefuseCommandArgument(
                error, className(), QStringLiteral("elementIndex"),
                QStringLiteral("the path has no element %1").arg(record.elementIndex));
    return true;
}

bool VRNModifyVectorPathPointsCmd::applyRecords(platform::Error *)
{
    const auto path = firstItem<KPLVectorPath>();
    if (!path)
        return false;
    // Records are applied in the order they were made, so of two for the same point the later
    // position is set last.
    for (const PointRecord &record : m_records)
        path->moveControlPointPartcode(int(record.partcode), {record.x, record.y}, m_moveOptions);
    return true;
}

bool VRNModifyVectorPathPointsCmd::doLiveUpdate(platform::Error *error)
{
    if (!verifyArguments(error) || !applyRecords(error))
        return false;
    // Cleared only after success; otherwise the next update or the final do would apply the same
    // moves again.
    resetChanges();
    return true;
}

bool VRNModifyVectorPathPointsCmd::doCommand(platform::Error *error)
{
    if (!verifyArguments(error))
        return false;
    doNotify();
    if (!applyRecords(error))
        return false;
    // After a drag there may be no records left, and the path already holds the live changes. It
    // is therefore read back whole and not rebuilt from the records.
    const auto path = firstItem<KPLVectorPath>();
    platform::BezierPath result = path->bezierPath();
    if (m_stripping)
        result = VRNAppKit::bezierPathByStrippingRedundantElements(result);
    // The path receives the same elements that redo will set, stripped or not.
    m_newPath = result;
    path->setBezierPath(result);
    return true;
}

bool VRNModifyVectorPathPointsCmd::undo(platform::Error *)
{
    const auto path = firstItem<KPLVectorPath>();
    if (!path)
        return false;
    path->setBezierPath(m_oldPath);
    return true;
}

bool VRNModifyVectorPathPointsCmd::redo(platform::Error *)
{
    const auto path = firstItem<KPLVectorPath>();
    // Without a completed do since preparation there is no new path, and redo fails.
    if (!path || !m_newPath)
        return false;
    path->setBezierPath(*m_newPath);
    return true;
}

void VRNModifyVectorPathPointsCmd::doNotify()
{
    doNotifyItemsWithAffectedKeyPaths({QStringLiteral("bezierPath.elements")});
    VRNModelCommand::doNotify();
}

void VRNModifyVectorPathPointsCmd::reset()
{
    // Only the pending records are dropped here; the old and new path copies are kept.
    m_records.clear();
    VRNModelCommand::reset();
}
