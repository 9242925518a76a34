/*
 * Edits one or more vector paths in a single undoable step. The prepare methods check the indexes,
 * shift those of move-tos and store one record per path with a copy of its outline. doCommand
 * refuses when a path no longer equals its copy, then computes each new outline from that copy and
 * keeps it in the record. undo and redo work from the stored copies alone, so they give the same
 * outlines without running the removal again.
 */
#include "VRNRemoveVectorPathElementCmd.h"

#include "DocumentModelCommands/Generic/VRNCommandArguments.h"
#include "DocumentModelCommands/Generic/VRNStaticCommandName.h"

#include "AppKitExtensions/BezierPathEditing.h"

PLATFORM_DEFINE_CLASS(VRNRemoveVectorPathElementCmd, [](platform::Class &) {})

QString VRNRemoveVectorPathElementCmd::defaultName()
{
    static const VRNStaticCommandName name(QStringLiteral("RemovePoint"),
                                           QStringLiteral("KPLVectorPathCMDs"));
    return name.text();
}

// Adds to what earlier calls recorded rather than replacing it, so one command can be prepared for
// several paths, or for one path in several calls.
bool VRNRemoveVectorPathElementCmd::prepareWithElementIndexes(const platform::IndexSet &indexes,
                                                              const KPLVectorPathPtr &path,
                                                              platform::Error *error)
{
    return removeElementsAtIndexes(indexes, path, error);
}

bool VRNRemoveVectorPathElementCmd::removeElementsAtIndexes(const platform::IndexSet &indexes,
                                                            const KPLVectorPathPtr &path,
                                                            platform::Error *error)
{
    if (!path)
        return VRNRefuseCommandArgument(error, className(), QStringLiteral("path"),
                                        QStringLiteral("no path was given"));
    const platform::BezierPath &bezier = path->bezierPath();
    const int count = bezier.elementCount();
    // Valid indexes run from 0 to count - 1. An empty set skips the test because it has no first
    // or last index, and the path is then recorded with nothing to remove.
    if (!indexes.isEmpty() && (indexes.firstIndex() < 0 || indexes.lastIndex() >= count))
        return VRNRefuseCommandArgument(error, className(), QStringLiteral("elementIndexes"),
                                        QStringLiteral("the path has %1 elements").arg(count));
    // With four elements and a move-to at 0, index 0 is recorded as 1, and asking for 0 and 1
    // together also gives just 1. A move-to at 3, the last element, adds nothing.
    platform::IndexSet corrected;
    for (const qint64 index : indexes.indexes()) {
        if (bezier.elementAt(int(index)) != platform::PathElement::MoveTo)
            corrected.add(index);
        else if (index + 1 < count)
            corrected.add(index + 1);
    }
    appendItem(path);
    // A second call for the same path widens its record and keeps the copy of the outline taken by
    // the first call.
    for (Record &record : m_records) {
        if (record.vectorPath == path) {
            record.elementIndexes.add(corrected);
            return true;
        }
    }
    m_records.append({path, corrected, bezier, std::nullopt});
    return true;
}

platform::IndexSet
VRNRemoveVectorPathElementCmd::elementIndexesOfPath(const KPLVectorPath *path) const
{
    for (const Record &record : m_records)
        if (record.vectorPath.get() == path)
            return record.elementIndexes;
    return {};
}

QList<int> VRNRemoveVectorPathElementCmd::partcodesOfPath(const KPLVectorPath *path) const
{
    // Read from the recorded old outline, not the live path, so the answer stays the same after do
    // has changed the path.
    QList<int> partcodes;
    for (const Record &record : m_records) {
        if (record.vectorPath.get() != path)
            continue;
        for (const qint64 index : record.elementIndexes.indexes()) {
            // A curve carries two control points before its end point, so its on-path point is
            // number 2; the other elements use point 0.
            const bool curve =
                record.oldPath.elementAt(int(index)) == platform::PathElement::CurveTo;
            partcodes.append(VRNAppKit::partcodeForElementControlPoint(int(index), curve ? 2 : 0));
        }
    }
    return partcodes;
}

bool VRNRemoveVectorPathElementCmd::doCommand(platform::Error *error)
{
    if (!verifyArguments(error))
        return false;
    // A path changed since it was recorded would have its elements removed
    // at indexes that now name others.
    for (const Record &record : m_records)
        if (!(record.vectorPath->bezierPath() == record.oldPath))
            return VRNRefuseCommandArgument(error, className(), QStringLiteral("elementIndexes"),
                                            QStringLiteral("the path changed since they were "
                                                           "recorded"));
    // Runs after every check and before the first path is set, so a refusal above leaves all paths
    // as they were.
    doNotify();
    for (Record &record : m_records) {
        platform::BezierPath result = record.oldPath;
        if (m_mode == Mode::RemoveElements) {
            result =
                VRNAppKit::bezierPathByRemovingElementsAtIndexes(result, record.elementIndexes);
        } else {
            const QList<int> partcodes = partcodesOfPath(record.vectorPath.get());
            // Goes backwards so that a deletion does not shift the codes still to come: for
            // elements 2 and 5, 5 goes first and 2 still names the same point.
            for (auto it = partcodes.crbegin(); it != partcodes.crend(); ++it)
                if (*it != 0)
                    result = VRNAppKit::deleteControlPointForPartcode(result, *it);
        }
        record.newPath = result;
        record.vectorPath->setBezierPath(result);
    }
    return true;
}

bool VRNRemoveVectorPathElementCmd::undo(platform::Error *)
{
    for (const Record &record : m_records)
        record.vectorPath->setBezierPath(record.oldPath);
    return true;
}

bool VRNRemoveVectorPathElementCmd::redo(platform::Error *)
{
    // A record gets its new outline in doCommand; one without it is passed over.
    for (const Record &record : m_records)
        if (record.newPath)
            record.vectorPath->setBezierPath(*record.newPath);
    return true;
}

void VRNRemoveVectorPathElementCmd::doNotify()
{
    doNotifyItemsWithAffectedKeyPaths({QStringLiteral("bezierPath")});
    VRNModelCommand::doNotify();
}
