#pragma once

#include "DocumentModelCommands/Generic/VRNFollowUpCommand.h"

#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"

// Combines the outlines of several frames into one compound path in the
// first frame (the others' outlines appended as sub-paths, in the first
// frame's coordinates) and removes the other frames, through follow-up
// commands undone in the same step. If one of them fails, everything is
// taken back and nothing is registered.
class VRNMakeCompoundPathCmd : public VRNFollowUpCommand
{
    PLATFORM_OBJECT(VRNMakeCompoundPathCmd, VRNFollowUpCommand)

    VRNMakeCompoundPathCmd() = default;

    static QString defaultName();
    QString classDefaultName() const override { return defaultName(); }

    // False with an error naming "shapeRepresentations" for fewer than two
    // frames or a frame without an outline.
    bool prepareWithShapeRepresentations(const QList<KPLShapeRepresentationPtr> &frames,
                                         platform::Error *error);
    KPLVectorShapePtr vectorShape() const { return m_newVectorShape; }

    void doNotify() override;

protected:
    bool doDirectModifications(platform::Error *error) override;
    bool undoDirectModifications(platform::Error *error) override;
    bool redoDirectModifications(platform::Error *error) override;
    bool processFollowUpCommands(platform::Error *error) override;

private:
    KPLShapeRepresentationPtr firstFrame() const;
    QList<KPLShapeRepresentationPtr> shapeItems() const;

    KPLVectorShapePtr m_oldVectorShape;
    KPLVectorShapePtr m_newVectorShape;
};
