#pragma once

#include "DocumentModelCommands/Generic/VRNModelCommand.h"

#include "DocumentModel/KPLVectorPath/KPLVectorPath.h"

#include <optional>

// The shape of the commands that apply one operation to whole vector paths
// (close, open, reverse): copies of every path before and after do, which
// undo and redo set. Items that are not vector paths are left alone.
class VRNVectorPathOperationCmd : public VRNModelCommand
{
    PLATFORM_OBJECT(VRNVectorPathOperationCmd, VRNModelCommand)

    VRNVectorPathOperationCmd() = default;

    bool prepareWithVectorPaths(const QList<KPLVectorPathPtr> &paths, platform::Error *error);

    bool doCommand(platform::Error *error) override;
    bool undo(platform::Error *error) override;
    bool redo(platform::Error *error) override;
    void doNotify() override;

protected:
    // The path after the operation.
    virtual platform::BezierPath apply(const platform::BezierPath &path) const = 0;

private:
    void setPaths(const QList<std::optional<platform::BezierPath>> &paths);

    QList<std::optional<platform::BezierPath>> m_oldPaths;
    QList<std::optional<platform::BezierPath>> m_newPaths;
};
