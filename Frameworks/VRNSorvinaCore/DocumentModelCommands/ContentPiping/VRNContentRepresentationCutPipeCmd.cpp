/*
 * Cuts one link of a chain of piped content representations and can join it again. The prepare
 * methods record the place of the cut and the members its ends are attached to afterwards;
 * doCommand and redo both run cut, and undo runs rejoin. The two pass state to each other: cut
 * leaves the ends and their former flags for rejoin, and rejoin leaves the seam and the detached
 * neighbours for the next cut. Assignments taken around the first cut give the chains the same
 * pipes back each time.
 */
#include "VRNContentRepresentationCutPipeCmd.h"

#include "VRNPipeAssignment.h"

#include "DocumentModel/KPLContentPipe/KPLContentPipe.h"
#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"

#include "Foundation/Bundle.h"
#include "Runtime/Exception.h"
#include "Runtime/Range.h"

PLATFORM_DEFINE_CLASS(VRNContentRepresentationCutPipeCmd, [](platform::Class &) {})

QString VRNContentRepresentationCutPipeCmd::defaultName()
{
    const platform::BundlePtr bundle = platform::Bundle::bundleForClass(staticClass());
    if (!bundle)
        return QString();
    return bundle->localizedStringForKey(QStringLiteral("ChangePiping"), QString(),
                                         QStringLiteral("KPLContentRepresentationCMDs"));
}

void VRNContentRepresentationCutPipeCmd::prepare(
    unsigned mode, const std::shared_ptr<KPLContentRepresentation> &representation,
    qint64 contentCutIndex, const std::shared_ptr<KPLContentPipe> &successorPipe,
    const std::shared_ptr<KPLContentPipe> &predecessorPipe, bool isBackPiping)
{
    PLATFORM_ASSERT(representation,
                    QStringLiteral("Invalid parameter not satisfying: aContentRep != nil"));
    m_mode = mode;
    m_representation = representation;
    m_pipe = representation->contentPipe();
    // Only the members that touch the cut matter: the head of the successor pipe follows the end
    // before the cut, and the tail of the predecessor pipe leads into the end after it. A null
    // pipe gives a null member, and that end stays loose.
    m_successor = firstMember(successorPipe);
    m_predecessor = lastMember(predecessorPipe);
    m_cutIndex = contentCutIndex;
    m_isBackPiping = isBackPiping;
    QList<platform::ObjectPtr> items{representation};
    // The member across the link becomes an item too, so the notification covers both sides. At an
    // end of the chain the representation is the only item.
    if (auto neighbour =
            mode == CutAfter ? representation->nextInPipe() : representation->prevInPipe())
        items.append(neighbour);
    setItems(items);
}

bool VRNContentRepresentationCutPipeCmd::prepareToCutAfter(
    const std::shared_ptr<KPLContentRepresentation> &representation, qint64 contentCutIndex,
    const std::shared_ptr<KPLContentPipe> &successorPipe,
    const std::shared_ptr<KPLContentPipe> &predecessorPipe, platform::Error *)
{
    prepare(CutAfter, representation, contentCutIndex, successorPipe, predecessorPipe, false);
    return true;
}

bool VRNContentRepresentationCutPipeCmd::prepareToCutBefore(
    const std::shared_ptr<KPLContentRepresentation> &representation, qint64 contentCutIndex,
    const std::shared_ptr<KPLContentPipe> &successorPipe,
    const std::shared_ptr<KPLContentPipe> &predecessorPipe, bool isBackPiping, platform::Error *)
{
    prepare(CutBefore, representation, contentCutIndex, successorPipe, predecessorPipe,
            isBackPiping);
    return true;
}

std::shared_ptr<KPLContentRepresentation>
VRNContentRepresentationCutPipeCmd::firstMember(const std::shared_ptr<KPLContentPipe> &pipe)
{
    return pipe ? pipe->firstContentRepresentationInPipe() : nullptr;
}

std::shared_ptr<KPLContentRepresentation>
VRNContentRepresentationCutPipeCmd::lastMember(const std::shared_ptr<KPLContentPipe> &pipe)
{
    return pipe ? pipe->lastContentRepresentationInPipe() : nullptr;
}

bool VRNContentRepresentationCutPipeCmd::reattach(
    const std::shared_ptr<KPLContentRepresentation> &from,
    const std::shared_ptr<KPLContentRepresentation> &to,
    const std::shared_ptr<KPLContentRepresentation> &successor,
    const std::shared_ptr<KPLContentRepresentation> &predecessor, platform::Error *error)
{
    // A join is made only when both of its members exist, and the second is not tried if the first
    // fails. With A-B cut between the two and a successor X-Y, the result is A-X-Y and B by
    // itself.
    if (successor && from && !from->pipeTo(successor, nullptr, nullptr, nullptr, error))
        return false;
    if (predecessor && to && !predecessor->pipeTo(to, nullptr, nullptr, nullptr, error))
        return false;
    return true;
}

bool VRNContentRepresentationCutPipeCmd::cut(platform::Error *error)
{
    // An unprepared command fails without filling in the error.
    if (m_mode != CutAfter && m_mode != CutBefore)
        return false;
    // The pipe prepared, or after an undo the one the representation holds:
    // undoing and redoing other commands may have given its chain another.
    if (commandState() == VRNCommandStateDoing)
        PLATFORM_ASSERT(m_representation->contentPipe() == m_pipe,
                        QStringLiteral("Content pipe mismatch"));
    m_pipe = m_representation->contentPipe();
    // The starting pipes are recorded before anything is cut and only when doing, so each undo,
    // even after a redo, goes back to the same assignment.
    const bool first = commandState() == VRNCommandStateDoing;
    if (first)
        m_pipesBefore = std::make_shared<VRNPipeAssignment>(
            VRNPipeAssignment::ofChainsOf({m_representation, m_successor, m_predecessor}));
    // At an end of the chain there is no link to cut: the cut changes
    // nothing, and no neighbour loses its automatic piping.
    const bool hasLink = m_mode == CutAfter ? m_representation->nextInPipe() != nullptr
                                            : m_representation->prevInPipe() != nullptr;
    // The link had to be looked at before the cut, which takes it away. The pipe hands back the
    // part before the cut as predecessor and the part after it as successor.
    std::shared_ptr<KPLContentPipe> predecessor, successor;
    const bool cut =
        m_mode == CutAfter
            ? m_pipe->cutPipeAfterContentRepresentation(m_representation, m_cutIndex, &predecessor,
                                                        &successor, error)
            : m_pipe->cutPipeBeforeContentRepresentation(m_representation, m_cutIndex, &predecessor,
                                                         &successor, m_isBackPiping, error);
    if (!cut)
        return false;
    // Empty ends tell rejoin that there is nothing to join.
    if (!hasLink) {
        m_from.reset();
        m_to.reset();
        return true;
    }
    const std::shared_ptr<VRNPipeAssignment> pipesBefore = m_pipesBefore;
    // These are the two members the link ran between. In A-B-C, cutting after B gives from B and
    // to C, and cutting before B gives from A and to B.
    auto from = predecessor ? predecessor->lastContentRepresentationInPipe() : nullptr;
    auto to = successor ? successor->firstContentRepresentationInPipe() : nullptr;
    PLATFORM_ASSERT(m_mode != CutBefore || from != to,
                    QStringLiteral("Piping: source and destination content representations are "
                                   "equal!"));
    if (!reattach(from, to, m_successor, m_predecessor, error))
        return false;
    m_from = from;
    m_to = to;
    // Both flags are read before they are cleared, since rejoin needs the old values. The supply
    // flag of from and the discharge flag of to stay as they are, because they don't concern this
    // link.
    m_fromHadAutoDischarge = from && from->hasAutoPipeDischarge();
    m_toHadAutoSupply = to && to->hasAutoPipeSupply();
    if (from)
        from->setHasAutoPipeDischarge(false);
    if (to)
        to->setHasAutoPipeSupply(false);
    // The chains get the pipes the first cut gave them.
    if (first)
        m_pipesAfter = std::make_shared<VRNPipeAssignment>(pipesBefore->now());
    else if (m_pipesAfter)
        m_pipesAfter->restore();
    return true;
}

// Pipes the two ends together again and takes from that join what a later cut needs, so redo works
// from the state found at undo and not from the one at preparation.
bool VRNContentRepresentationCutPipeCmd::rejoin(platform::Error *error)
{
    if (m_mode != CutAfter && m_mode != CutBefore)
        return false;
    // A cut at an end of the chain cut nothing: there is nothing to join.
    if (!m_from || !m_to || m_from == m_to) {
        m_from.reset();
        m_to.reset();
        return true;
    }
    std::shared_ptr<KPLContentPipe> successor, predecessor;
    qint64 seam = platform::Range::NotFound;
    if (!m_from->pipeTo(m_to, &successor, &predecessor, &seam, error))
        return false;
    PLATFORM_ASSERT(m_from->contentPipe() == m_to->contentPipe(),
                    QStringLiteral("Content pipe mismatch"));
    // The pipes handed back by the join replace the neighbours recorded earlier, and a redo
    // attaches the ends to their members.
    m_pipe = m_from->contentPipe();
    m_successor = firstMember(successor);
    m_predecessor = lastMember(predecessor);
    // The seam replaces the prepared cut index. A command prepared with NotFound whose join
    // reports a seam of 120 is redone as a cut at 120, and cutIndex() answers 120 from then on.
    m_cutIndex = seam;
    m_from->setHasAutoPipeDischarge(m_fromHadAutoDischarge);
    m_to->setHasAutoPipeSupply(m_toHadAutoSupply);
    // The ends are dropped last, after the flags were written through them; the next cut sets them
    // anew.
    m_from.reset();
    m_to.reset();
    // The joined chain gets back the pipe it held before the cut.
    if (m_pipesBefore) {
        m_pipesBefore->restore();
        // Restoring may give the chain another pipe object than the join did, so the pipe is read
        // again.
        m_pipe = m_representation->contentPipe();
    }
    return true;
}

bool VRNContentRepresentationCutPipeCmd::doCommand(platform::Error *error)
{
    if (!verifyArguments(error))
        return false;
    doNotify();
    return cut(error);
}

bool VRNContentRepresentationCutPipeCmd::undo(platform::Error *error)
{
    return rejoin(error);
}

// Redo neither verifies the arguments nor notifies; cut tells it from doing by the command state.
bool VRNContentRepresentationCutPipeCmd::redo(platform::Error *error)
{
    return cut(error);
}

void VRNContentRepresentationCutPipeCmd::doNotify()
{
    doNotifyItemsWithAffectedKeyPaths({QStringLiteral("contentPipe")});
    VRNCommand::doNotify();
}
