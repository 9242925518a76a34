#pragma once

#include "VRNContentPlacementCmd.h"

class KPLContent;

// Puts a content into frames (for one frame: into every frame that shows
// its content). A frame whose content has the new content's type keeps its
// content representation, which takes the new content; any other frame
// gets a new content representation of the content. Follow-ups in the same
// undo step: the adjust rule (when not 0) and, when asked, "proportional"
// on the first frame's aliases, then whatever the content's type handler
// does in answer. Undo gives reused representations their old content back
// and the other frames their old representations (or none).
class VRNSetContentCmd : public VRNContentPlacementCmd
{
    PLATFORM_OBJECT(VRNSetContentCmd, VRNContentPlacementCmd)

    VRNSetContentCmd() = default;

    static QString defaultName();
    QString classDefaultName() const override { return defaultName(); }

    // For the frame's aliases. False with an error naming the argument for
    // no content or no frame.
    bool prepareWithContent(const std::shared_ptr<KPLContent> &content,
                            const KPLShapeRepresentationPtr &frame, platform::Error *error);
    bool prepareWithContent(const std::shared_ptr<KPLContent> &content,
                            const QList<KPLShapeRepresentationPtr> &frames, platform::Error *error);

    bool makeProportional() const { return m_makeProportional; }
    void setMakeProportional(bool state) { m_makeProportional = state; }
    std::shared_ptr<KPLContent> content() const { return m_content; }

    // As previousContentRepresentationForShapeRepresentation, for contents.
    std::shared_ptr<KPLContent>
    previousContentForShapeRepresentation(const KPLShapeRepresentation *frame) const;

    // The first frame must accept the content.
    bool verifyArguments(platform::Error *error) override;

protected:
    QString affectedKeyPath() const override
    {
        return QStringLiteral("contentRepresentation.content");
    }
    bool doDirectModifications(platform::Error *error) override;
    bool undoDirectModifications(platform::Error *error) override;
    bool redoDirectModifications(platform::Error *error) override;
    bool processFollowUpCommands(platform::Error *error) override;

private:
    std::shared_ptr<KPLContent> m_content;
    QHash<const KPLShapeRepresentation *, std::shared_ptr<KPLContent>> m_oldContents;
    // Per reused representation, what it showed when the command was last
    // undone: the state redo gives back.
    QHash<const KPLShapeRepresentation *, std::shared_ptr<KPLContent>> m_shownContents;
    bool m_makeProportional = false;
};
