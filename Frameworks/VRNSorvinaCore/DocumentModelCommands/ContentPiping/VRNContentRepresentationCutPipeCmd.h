#pragma once

#include "Commands/VRNCommand/VRNCommand.h"

class KPLContentPipe;
class KPLContentRepresentation;
class VRNPipeAssignment;

// Cuts a chain after or before a content representation, leaving the
// content whole (cut index platform::Range::NotFound) or dividing it at a
// content position. The ends may be re-attached to other pipes after the
// cut. The link that is cut loses the automatic discharge of the member
// before it and the automatic supply of the one after it; undo joins the
// two again at the seam, restores both flags and remembers the seam so that
// redo cuts exactly there. Redo cuts the pipe the representation holds then.
class VRNContentRepresentationCutPipeCmd : public VRNCommand
{
    PLATFORM_OBJECT(VRNContentRepresentationCutPipeCmd, VRNCommand)

    VRNContentRepresentationCutPipeCmd() = default;

    enum Mode : unsigned { NotPrepared = 0, CutAfter = 1, CutBefore = 2 };

    static QString defaultName();
    QString classDefaultName() const override { return defaultName(); }

    bool prepareToCutAfter(const std::shared_ptr<KPLContentRepresentation> &representation,
                           qint64 contentCutIndex,
                           const std::shared_ptr<KPLContentPipe> &successorPipe,
                           const std::shared_ptr<KPLContentPipe> &predecessorPipe,
                           platform::Error *error);
    bool prepareToCutBefore(const std::shared_ptr<KPLContentRepresentation> &representation,
                            qint64 contentCutIndex,
                            const std::shared_ptr<KPLContentPipe> &successorPipe,
                            const std::shared_ptr<KPLContentPipe> &predecessorPipe,
                            bool isBackPiping, platform::Error *error);

    bool doCommand(platform::Error *error) override;
    bool undo(platform::Error *error) override;
    bool redo(platform::Error *error) override;
    void doNotify() override;

    unsigned mode() const { return m_mode; }

    // After a cut between from and to: from is piped to successor and
    // predecessor to to, each when given.
    static bool reattach(const std::shared_ptr<KPLContentRepresentation> &from,
                         const std::shared_ptr<KPLContentRepresentation> &to,
                         const std::shared_ptr<KPLContentRepresentation> &successor,
                         const std::shared_ptr<KPLContentRepresentation> &predecessor,
                         platform::Error *error);
    // The first resp. last member of a pipe; null for none.
    static std::shared_ptr<KPLContentRepresentation>
    firstMember(const std::shared_ptr<KPLContentPipe> &pipe);
    static std::shared_ptr<KPLContentRepresentation>
    lastMember(const std::shared_ptr<KPLContentPipe> &pipe);
    qint64 cutIndex() const { return m_cutIndex; }

private:
    void prepare(unsigned mode, const std::shared_ptr<KPLContentRepresentation> &representation,
                 qint64 contentCutIndex, const std::shared_ptr<KPLContentPipe> &successorPipe,
                 const std::shared_ptr<KPLContentPipe> &predecessorPipe, bool isBackPiping);
    bool cut(platform::Error *error);
    bool rejoin(platform::Error *error);

    unsigned m_mode = NotPrepared;
    std::shared_ptr<KPLContentRepresentation> m_representation;
    std::shared_ptr<KPLContentPipe> m_pipe;
    // What the ends are re-attached to after the cut: the members, not
    // their pipes, since undo and redo of other commands may hand the
    // same chains new pipe objects.
    std::shared_ptr<KPLContentRepresentation> m_successor;
    std::shared_ptr<KPLContentRepresentation> m_predecessor;
    qint64 m_cutIndex = 0;
    bool m_fromHadAutoDischarge = false;
    bool m_toHadAutoSupply = false;
    bool m_isBackPiping = false;
    std::shared_ptr<KPLContentRepresentation> m_from;
    std::shared_ptr<KPLContentRepresentation> m_to;
    // The pipes of the chains before the first cut and after it: undo and
    // redo give them back.
    std::shared_ptr<VRNPipeAssignment> m_pipesBefore;
    std::shared_ptr<VRNPipeAssignment> m_pipesAfter;
};
