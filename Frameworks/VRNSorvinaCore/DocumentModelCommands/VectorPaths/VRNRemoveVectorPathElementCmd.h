#pragma once

#include "DocumentModelCommands/Generic/VRNModelCommand.h"

#include "DocumentModel/KPLVectorPath/KPLVectorPath.h"

#include "Runtime/IndexSet.h"

#include <QHash>
#include <optional>

// Removes elements or deletes on-path points (the mode) of one or
// more vector paths. An index of a move-to stands for the segment that
// leaves it (the index after it; dropped past the end). One record per path
// keeps its corrected indexes and copies of the path before and after do,
// which undo and redo set.
class VRNRemoveVectorPathElementCmd : public VRNModelCommand
{
    PLATFORM_OBJECT(VRNRemoveVectorPathElementCmd, VRNModelCommand)

    VRNRemoveVectorPathElementCmd() = default;

    enum class Mode : quint8 { DeletePoints = 0, RemoveElements = 1 };

    static QString defaultName();
    QString classDefaultName() const override { return defaultName(); }

    // False with an error naming "elementIndexes" when an index lies outside
    // the path.
    bool prepareWithElementIndexes(const platform::IndexSet &indexes, const KPLVectorPathPtr &path,
                                   platform::Error *error);
    bool removeElementsAtIndexes(const platform::IndexSet &indexes, const KPLVectorPathPtr &path,
                                 platform::Error *error = nullptr);
    bool removeElementAtIndex(qint64 index, const KPLVectorPathPtr &path,
                              platform::Error *error = nullptr)
    {
        return removeElementsAtIndexes(platform::IndexSet(index), path, error);
    }

    Mode mode() const { return m_mode; }
    void setMode(Mode mode) { m_mode = mode; }
    // The corrected indexes recorded for the path (empty when none).
    platform::IndexSet elementIndexesOfPath(const KPLVectorPath *path) const;
    // The part codes of the on-path points of the recorded elements.
    QList<int> partcodesOfPath(const KPLVectorPath *path) const;

    bool doCommand(platform::Error *error) override;
    bool undo(platform::Error *error) override;
    bool redo(platform::Error *error) override;
    void doNotify() override;

private:
    struct Record
    {
        KPLVectorPathPtr vectorPath;
        platform::IndexSet elementIndexes;
        platform::BezierPath oldPath;
        std::optional<platform::BezierPath> newPath;
    };
    QList<Record> m_records; // in the order the paths were first recorded
    Mode m_mode = Mode::RemoveElements;
};
