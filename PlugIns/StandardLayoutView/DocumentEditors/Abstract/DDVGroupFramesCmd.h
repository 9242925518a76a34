#pragma once

#include "DocumentModelCommands/Generic/VRNModelCommand.h"

#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"

class KPLContentType;

// Groups frames of one content into a new group frame as a command, so that
// a command sequence that made the frames can group them too and undo takes
// the group apart before it takes the frames back. The group gets the
// model's current fill and line styles, as grouping from the menu does.
// Undo puts every frame back at the index it had; redo regroups the very
// same frames into the very same group.
class DDVGroupFramesCmd : public VRNModelCommand
{
    PLATFORM_OBJECT(DDVGroupFramesCmd, VRNModelCommand)

    DDVGroupFramesCmd() = default;

    // False with an error naming "frames" for fewer than two frames or a
    // frame that the content does not hold.
    bool prepareWithContent(const std::shared_ptr<KPLContent> &content,
                            const QList<std::shared_ptr<KPLShapeRepresentation>> &frames,
                            const std::shared_ptr<KPLContentType> &groupType,
                            const KPLObjectPtr &documentModel, platform::Error *error);

    // The group frame once the command was done.
    std::shared_ptr<KPLShapeRepresentation> group() const { return m_group; }

    bool doCommand(platform::Error *error) override;
    bool undo(platform::Error *error) override;
    bool redo(platform::Error *error) override;
    void doNotify() override;

private:
    QList<std::shared_ptr<KPLShapeRepresentation>> m_frames;
    QList<qint64> m_originalIndexes;
    std::shared_ptr<KPLContentType> m_groupType;
    std::weak_ptr<KPLObject> m_documentModel;
    std::shared_ptr<KPLShapeRepresentation> m_group;
    QList<std::shared_ptr<KPLRepresentation>> m_ungrouped;
    qint64 m_groupIndex = -1;
};
