#pragma once

#include "DocumentModelCommands/Generic/VRNFollowUpCommand.h"

#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"

class KPLContentRepresentation;
class KPLDoc;

// Pipes one frame's content on into another frame, as one undo step: a
// destination frame without content first gets an empty content of the
// source's type (and afterwards adjust rule 7, content fitted into the
// frame), then the two content representations are piped. Frames whose
// contents differ in type cannot be piped; a refused or failing step takes
// back what the command did and leaves no undo step.
class VRNShapeRepresentationsPipingCmd : public VRNFollowUpCommand
{
    PLATFORM_OBJECT(VRNShapeRepresentationsPipingCmd, VRNFollowUpCommand)

    VRNShapeRepresentationsPipingCmd() = default;

    // "ChangePiping" of the shape representation command names.
    static QString defaultName();
    QString classDefaultName() const override { return defaultName(); }

    // Both frames must belong to one document model (an assertion failure
    // otherwise).
    bool prepareWithSource(const KPLShapeRepresentationPtr &source,
                           const KPLShapeRepresentationPtr &destination, platform::Error *error);

    // The source must have a content representation of a pipeable content
    // that allows being piped to the destination's; a refusal of the latter
    // is reported through the error tracker too.
    bool verifyArguments(platform::Error *error) override;
    void doNotify() override;

protected:
    bool doDirectModifications(platform::Error *) override
    {
        doNotify();
        return true;
    }
    bool undoDirectModifications(platform::Error *) override;
    bool redoDirectModifications(platform::Error *) override;
    bool processFollowUpCommands(platform::Error *error) override;
    bool givesSequenceItsTarget() const override { return true; }

private:
    std::shared_ptr<KPLDoc> m_documentModel;
    KPLShapeRepresentationPtr m_source;
    KPLShapeRepresentationPtr m_destination;
    std::shared_ptr<KPLContentRepresentation> m_sourceContentRep;
    std::shared_ptr<KPLContentRepresentation> m_destinationContentRep;
    // A destination without content is set up for the content it gets when
    // that is made: its flags before and after.
    bool m_filled = false;
    quint64 m_destinationFlagsBefore = 0;
    quint64 m_destinationFlagsAfter = 0;
};
