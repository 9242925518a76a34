#pragma once

#include "DocumentModelCommands/Generic/VRNFollowUpCommand.h"

#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"

#include <QHash>

class KPLContentRepresentation;
class KPLVectorPath;

// The shape of the commands that give frames content representations (a new
// content, prepared placements): per frame (by identity) the content
// representation it had and the one it gets, an adjust rule run as a
// follow-up on the first frame's aliases, and the changes announced to the
// frames under one key path. A failing follow-up takes everything back.
// Only a target whose document holds a document model is accepted.
class VRNContentPlacementCmd : public VRNFollowUpCommand
{
    PLATFORM_OBJECT(VRNContentPlacementCmd, VRNFollowUpCommand)

    VRNContentPlacementCmd() = default;

    unsigned adjustRule() const { return m_adjustRule; }
    void setAdjustRule(unsigned rule) { m_adjustRule = rule; }

    // While the command is live-updated, done or redone: the frame's
    // content representation before the command; once undone: the one the
    // command gave it; otherwise null.
    std::shared_ptr<KPLContentRepresentation>
    previousContentRepresentationForShapeRepresentation(const KPLShapeRepresentation *frame) const;

    bool verifyArguments(platform::Error *error) override;
    void doNotify() override;

protected:
    // The key path announced to the frames.
    virtual QString affectedKeyPath() const = 0;
    bool givesSequenceItsTarget() const override { return true; }
    QList<KPLShapeRepresentationPtr> frames() const
    {
        QList<KPLShapeRepresentationPtr> result;
        for (const QList<platform::ObjectPtr> all = items(); const platform::ObjectPtr &item : all)
            if (auto frame = std::dynamic_pointer_cast<KPLShapeRepresentation>(item))
                result.append(frame);
        return result;
    }
    std::shared_ptr<KPLContentRepresentation>
    oldRepresentationOf(const KPLShapeRepresentation *frame) const
    {
        return m_oldRepresentations.value(frame);
    }
    std::shared_ptr<KPLContentRepresentation>
    newRepresentationOf(const KPLShapeRepresentation *frame) const
    {
        return m_newRepresentations.value(frame);
    }
    // Frames whose two representations differ get the old (undo) or the
    // new one (redo); an absent one removes the frame's.
    void placeRepresentations(bool newOnes);
    // The adjust rule on the first frame's aliases, then, when asked,
    // "proportional" set to YES on them.
    bool processAdjustment(bool always, bool makeProportional, platform::Error *error);
    // False with the error naming the argument when a frame cannot take
    // the content.
    bool verifyFramesAccept(const QList<KPLShapeRepresentationPtr> &frames,
                            const std::shared_ptr<KPLContent> &content,
                            platform::Error *error) const;

    QHash<const KPLShapeRepresentation *, std::shared_ptr<KPLContentRepresentation>>
        m_oldRepresentations;
    QHash<const KPLShapeRepresentation *, std::shared_ptr<KPLContentRepresentation>>
        m_newRepresentations;
    unsigned m_adjustRule = 0;

private:
    // What placing a content changes of a frame besides its content, as it
    // was before the command first placed one.
    struct FrameState
    {
        quint64 flags = 0;
        std::shared_ptr<KPLVectorPath> inflowPath;
    };
    QHash<const KPLShapeRepresentation *, FrameState> m_framesBefore;
};
