#pragma once

#include "VRNOutlineMergeCmd.h"

#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"

// Combines the outlines of several frames into one compound path in the
// first frame (the others' outlines appended as sub-paths, in the first
// frame's coordinates) and removes the other frames, through follow-up
// commands undone in the same step. If one of them fails, everything is
// taken back and nothing is registered.
class VRNMakeCompoundPathCmd : public VRNOutlineMergeCmd
{
    PLATFORM_OBJECT(VRNMakeCompoundPathCmd, VRNOutlineMergeCmd)

    VRNMakeCompoundPathCmd() = default;

    static QString defaultName();
    QString classDefaultName() const override { return defaultName(); }

    // False with an error naming "shapeRepresentations" for fewer than two
    // frames or a frame without an outline.
    bool prepareWithShapeRepresentations(const QList<KPLShapeRepresentationPtr> &frames,
                                         platform::Error *error);

protected:
    bool doDirectModifications(platform::Error *error) override;
};
