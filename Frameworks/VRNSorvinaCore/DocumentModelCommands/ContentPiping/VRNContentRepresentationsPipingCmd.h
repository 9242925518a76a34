#pragma once

#include "Commands/VRNCommand/VRNCommand.h"

class KPLContentPipe;
class KPLContentRepresentation;
class VRNPipeAssignment;

// Pipes one content representation to another: the source's chain goes on
// with the destination and the destination's successors, and the two
// contents join (Text A + Text B). The source's former successors and the
// destination's former predecessors keep pipes of their own. Undo divides
// the content where it was joined, links the former neighbours back and
// switches off the source's automatic discharge and the destination's
// automatic supply (so automatic piping does not join them again); redo
// pipes again and restores both flags as they were before the first piping.
class VRNContentRepresentationsPipingCmd : public VRNCommand
{
    PLATFORM_OBJECT(VRNContentRepresentationsPipingCmd, VRNCommand)

    VRNContentRepresentationsPipingCmd() = default;

    // "ChangePiping" of the content representation command names.
    static QString defaultName();
    QString classDefaultName() const override { return defaultName(); }

    bool prepareWithSource(const std::shared_ptr<KPLContentRepresentation> &source,
                           const std::shared_ptr<KPLContentRepresentation> &destination,
                           platform::Error *error);

    // The source must allow being piped to the destination; a refusal is
    // reported through the error tracker.
    bool verifyArguments(platform::Error *error) override;
    bool doCommand(platform::Error *error) override;
    bool undo(platform::Error *error) override;
    bool redo(platform::Error *error) override;
    void doNotify() override;

    qint64 cutIndex() const { return m_cutIndex; }

private:
    bool pipe(platform::Error *error);

    std::shared_ptr<KPLContentRepresentation> m_source;
    std::shared_ptr<KPLContentRepresentation> m_destination;
    bool m_sourceHadAutoDischarge = false;
    bool m_destinationHadAutoSupply = false;
    // The source's former successor and the destination's former
    // predecessor, kept as members rather than pipes: undoing and redoing
    // later commands may hand their chains new pipe objects.
    std::shared_ptr<KPLContentRepresentation> m_sourceSuccessor;
    std::shared_ptr<KPLContentRepresentation> m_destinationPredecessor;
    qint64 m_cutIndex;
    // The pipes of the chains before the first link and after it: undo and
    // redo give them back.
    std::shared_ptr<VRNPipeAssignment> m_pipesBefore;
    std::shared_ptr<VRNPipeAssignment> m_pipesAfter;
};
