#pragma once

#include "VRNOutlineMergeCmd.h"

#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"
#include "DocumentModel/KPLVectorPath/KPLVectorPathElementSelectionDescriptor.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"

#include <optional>

// Connects two selected open end points: the two ends of one sub-path, the
// ends of two sub-paths of one outline, or the ends of the outlines of two
// frames. Ends no farther apart than the tolerance merge into one point
// (join type 0, automatic, or 1); otherwise a segment connects them (type
// 2), a smooth curve where a curve meets the end. The joined outline is made
// by the first do and kept. Joining two frames removes the second frame and
// sets the joined outline on the first through follow-up commands, undone
// in the same step; if one of them fails, everything is taken back.
class VRNJoinVectorPathCmd : public VRNOutlineMergeCmd
{
    PLATFORM_OBJECT(VRNJoinVectorPathCmd, VRNOutlineMergeCmd)

    VRNJoinVectorPathCmd() = default;

    static QString defaultName();
    QString classDefaultName() const override { return defaultName(); }

    // False with an error naming "descriptor" when it names no frame or the
    // first frame's outline is not valid.
    bool
    prepareWithElementSelectionDescriptor(const KPLVectorPathElementSelectionDescriptor &descriptor,
                                          platform::Error *error);

    quint64 joinType() const { return m_joinType; }
    void setJoinType(quint64 type) { m_joinType = type; }
    double joinTolerance() const { return m_joinTolerance; }
    void setJoinTolerance(double tolerance) { m_joinTolerance = tolerance; }

    // The path with its last point joined to the first point of the other,
    // or none when either is closed or the points are no open ends.
    static std::optional<platform::BezierPath> joinPaths(const platform::BezierPath &first,
                                                         const platform::BezierPath &second,
                                                         quint64 joinType, double tolerance);
    // The path with the sub-paths of elements a and b joined (the two ends
    // of one sub-path when they are in the same one), or none.
    static std::optional<platform::BezierPath> joinElements(const platform::BezierPath &path, int a,
                                                            int b, quint64 joinType,
                                                            double tolerance);

    bool verifyArguments(platform::Error *error) override;

protected:
    bool doDirectModifications(platform::Error *error) override;

private:
    KPLVectorShapePtr joinedShape(platform::Error *error) const;

    KPLVectorPathElementSelectionDescriptor m_descriptor;
    quint64 m_joinType = 0;
    double m_joinTolerance = 2.0;
};
