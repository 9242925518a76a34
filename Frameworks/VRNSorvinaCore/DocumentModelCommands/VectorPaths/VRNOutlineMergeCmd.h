#pragma once

#include "DocumentModelCommands/Generic/VRNFollowUpCommand.h"

#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"

// The shape of the commands that merge the outlines of frames into the first
// one (joining paths, making compound paths): the first frame's old outline
// object and the merged one, set by undo and redo; with more than one frame,
// follow-up commands remove the other frames and set the merged outline on
// the first, undone in the same step and taken back together when one fails.
class VRNOutlineMergeCmd : public VRNFollowUpCommand
{
    PLATFORM_OBJECT(VRNOutlineMergeCmd, VRNFollowUpCommand)

    VRNOutlineMergeCmd() = default;

    KPLVectorShapePtr newVectorShape() const { return m_newVectorShape; }
    void doNotify() override;

protected:
    bool undoDirectModifications(platform::Error *error) override;
    bool redoDirectModifications(platform::Error *error) override;
    bool processFollowUpCommands(platform::Error *error) override;
    KPLShapeRepresentationPtr firstFrame() const;
    QList<KPLShapeRepresentationPtr> shapeItems() const;

    KPLVectorShapePtr m_oldVectorShape;
    KPLVectorShapePtr m_newVectorShape;
};
