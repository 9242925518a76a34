#pragma once

#include "DocumentModelCommands/Generic/VRNModelCommand.h"

#include "DocumentModel/KPLVectorPath/KPLVectorPath.h"

#include <optional>

// Appends elements to one vector path (move-to, line-to, curve-to, close),
// or inserts an on-path point where a location hits the path. Points are in
// the path's shown coordinates and are mapped back through its inverted
// point transform. The command keeps its own copies of the path from before
// and after do: undo and redo set them, so redo never appends the elements
// a second time and never brings back edits that were undone.
class VRNAddVectorPathElementCmd : public VRNModelCommand
{
    PLATFORM_OBJECT(VRNAddVectorPathElementCmd, VRNModelCommand)

    VRNAddVectorPathElementCmd() = default;

    static QString defaultName();
    QString classDefaultName() const override { return defaultName(); }

    // The path must be given (an assertion failure otherwise). Keeps the
    // path's element count as the index at which appended elements begin.
    bool prepareWithVectorPath(const KPLVectorPathPtr &path, platform::Error *error);

    void moveToPoint(const platform::Point &point);
    void lineToPoint(const platform::Point &point);
    void curveToPoint(const platform::Point &end, const platform::Point &control1,
                      const platform::Point &control2);
    void closePath();
    // Sets the command up to insert a point instead of appending.
    void insertPointAtPoint(const platform::Point &location, double tolerance, int type);

    qint64 elementIndex() const { return m_elementIndex; }
    void setElementIndex(qint64 index) { m_elementIndex = index; }
    // The part code of the inserted point in the new path; 0 when none.
    int partcodeOfInsertedPoint() const { return m_partcodeOfInsertedPoint; }
    const QList<KPLPathElementDescriptor> &elementDescriptors() const { return m_descriptors; }

    bool doCommand(platform::Error *error) override;
    bool undo(platform::Error *error) override;
    bool redo(platform::Error *error) override;
    void doNotify() override;

private:
    bool append(KPLVectorPath &path, platform::BezierPath &result, platform::Error *error);
    bool insert(KPLVectorPath &path, platform::BezierPath &result, platform::Error *error);

    qint64 m_elementIndex = -1;
    QList<KPLPathElementDescriptor> m_descriptors;
    std::optional<platform::BezierPath> m_oldPath;
    std::optional<platform::BezierPath> m_newPath;
    int m_partcodeOfInsertedPoint = 0;
    platform::Point m_location;
    int m_type = 0;
    double m_tolerance = 0;
    bool m_inserting = false;
};
