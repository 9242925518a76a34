#pragma once

#include "DocumentModelCommands/Generic/VRNModelCommand.h"

#include "DocumentModel/KPLVectorPath/KPLVectorPath.h"

#include <optional>
#include <vector>

// Moves on-path points and control points of one vector path, with live
// update while the user drags them. Each recorded point names an element and
// the point within it (for a curve: 0 and 1 its control points, 2 its end
// point; ignored for other elements) and its new position in the path's
// shown coordinates. A live update applies the records and consumes them;
// do applies what is left and keeps the path as it stands (stripped of
// redundant elements when asked). Undo and redo set the command's own copies
// of the path from before preparation and after do, so they never depend on
// what other edits did to the path object in between.
class VRNModifyVectorPathPointsCmd : public VRNModelCommand
{
    PLATFORM_OBJECT(VRNModifyVectorPathPointsCmd, VRNModelCommand)

    VRNModifyVectorPathPointsCmd() = default;

    static QString defaultName();
    QString classDefaultName() const override { return defaultName(); }

    // The path must be given (an assertion failure otherwise).
    bool prepareWithVectorPath(const KPLVectorPathPtr &path, platform::Error *error);
    // False with an error naming "elementIndex" when the path has no such
    // element.
    bool prepareWithVectorPath(const KPLVectorPathPtr &path, qint64 elementIndex, quint64 pointType,
                               const platform::Point &position, platform::Error *error);
    // Records one point; false (nothing recorded) for an element the path
    // did not have at preparation.
    bool setPosition(const platform::Point &position, qint64 elementIndex, quint64 pointType);
    void resetChanges() { m_records.clear(); }
    qsizetype recordCount() const { return qsizetype(m_records.size()); }

    bool strippingRedundantElements() const { return m_stripping; }
    void setStrippingRedundantElements(bool stripping) { m_stripping = stripping; }
    int moveOptions() const { return m_moveOptions; }
    void setMoveOptions(int options) { m_moveOptions = options; }

    bool verifyArguments(platform::Error *error) override;
    bool doCommand(platform::Error *error) override;
    bool doLiveUpdate(platform::Error *error) override;
    bool undo(platform::Error *error) override;
    bool redo(platform::Error *error) override;
    void doNotify() override;
    void reset() override;

private:
    struct PointRecord
    {
        double x;
        double y;
        quint64 elementIndex;
        quint64 pointType;
        quint64 partcode;
    };
    bool applyRecords(platform::Error *error);

    std::vector<PointRecord> m_records;
    int m_moveOptions = 1;
    platform::BezierPath m_oldPath;
    std::optional<platform::BezierPath> m_newPath;
    bool m_stripping = false;
};
