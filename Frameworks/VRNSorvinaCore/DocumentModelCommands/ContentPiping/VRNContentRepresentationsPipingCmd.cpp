/*
 * Links a source representation to a destination so that their chains and contents join, and can
 * divide them again. prepareWithSource() stores the two ends, doCommand() verifies and notifies
 * before pipe() makes the link, and pipe() keeps the cut index and the displaced neighbours that
 * undo() needs. Two VRNPipeAssignment snapshots, taken on either side of the first link, let undo
 * and redo return the same pipe objects to the chains.
 */
#include "VRNContentRepresentationsPipingCmd.h"

#include "VRNContentRepresentationCutPipeCmd.h"
#include "VRNPipeAssignment.h"

#include "DocumentModel/KPLContentPipe/KPLContentPipe.h"
#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"

#include "Foundation/VRNErrorTracker/VRNErrorTracker.h"
#include "Runtime/Range.h"

PLATFORM_DEFINE_CLASS(VRNContentRepresentationsPipingCmd, [](platform::Class &) {})

QString VRNContentRepresentationsPipingCmd::defaultName()
{
    return VRNContentRepresentationCutPipeCmd::defaultName();
}

bool VRNContentRepresentationsPipingCmd::prepareWithSource(
    const std::shared_ptr<KPLContentRepresentation> &source,
    const std::shared_ptr<KPLContentRepresentation> &destination, platform::Error *)
{
    m_source = source;
    m_destination = destination;
    // Both flags are read here, before any link exists, because undo switches them off and redo
    // has to bring back these first values.
    m_sourceHadAutoDischarge = source && source->hasAutoPipeDischarge();
    m_destinationHadAutoSupply = destination && destination->hasAutoPipeSupply();
    m_cutIndex = platform::Range::NotFound;
    QList<platform::ObjectPtr> items;
    // The outer neighbours join the items because the link displaces them from their chains, so
    // the change of "contentPipe" concerns them too.
    if (source) {
        items.append(source);
        if (auto next = source->nextInPipe())
            items.append(next);
    }
    if (destination) {
        items.append(destination);
        if (auto previous = destination->prevInPipe())
            items.append(previous);
    }
    setItems(items);
    return true;
}

bool VRNContentRepresentationsPipingCmd::verifyArguments(platform::Error *error)
{
    if (!VRNCommand::verifyArguments(error))
        return false;
    if (m_source && (!m_destination || m_source->allowsBeingPipedTo(m_destination.get())))
        return true;
    VRN_REPORT_ERROR(selfCommand(), &objectClass(),
                     QStringLiteral("Piping impossible. Cannot handle backpiping or ring piping!"));
    return false;
}

bool VRNContentRepresentationsPipingCmd::pipe(platform::Error *error)
{
    // pipeTo() hands back the pipes split off on either side; their nearest members are kept as
    // the points where undo reattaches them.
    std::shared_ptr<KPLContentPipe> successor, predecessor;
    if (!m_source->pipeTo(m_destination, &successor, &predecessor, &m_cutIndex, error))
        return false;
    m_sourceSuccessor = VRNContentRepresentationCutPipeCmd::firstMember(successor);
    m_destinationPredecessor = VRNContentRepresentationCutPipeCmd::lastMember(predecessor);
    return true;
}

bool VRNContentRepresentationsPipingCmd::doCommand(platform::Error *error)
{
    if (!verifyArguments(error))
        return false;
    // verifyArguments() accepts a source without a destination, so this stops the command before
    // it notifies or calls pipe(), which needs both.
    if (!m_destination)
        return false;
    doNotify();
    // The snapshot must come before pipe(), which changes the chains; now() later looks up the
    // same members again.
    m_pipesBefore = std::make_shared<VRNPipeAssignment>(
        VRNPipeAssignment::ofChainsOf({m_source, m_destination}));
    if (!pipe(error))
        return false;
    m_pipesAfter = std::make_shared<VRNPipeAssignment>(m_pipesBefore->now());
    return true;
}

bool VRNContentRepresentationsPipingCmd::undo(platform::Error *error)
{
    // Divide the content where the piping joined it.
    std::shared_ptr<KPLContentPipe> predecessor, successor;
    // m_cutIndex is the position pipeTo() reported for the join, so it is valid only between a
    // successful pipe() and this cut.
    if (!m_source->contentPipe()->cutPipeAfterContentRepresentation(
            m_source, m_cutIndex, &predecessor, &successor, error))
        return false;
    auto source = predecessor ? predecessor->lastContentRepresentationInPipe() : nullptr;
    auto destination = successor ? successor->firstContentRepresentationInPipe() : nullptr;
    // The former neighbours must be linked back before the snapshot is restored below, since a
    // chain moves to a recorded pipe only if all its members were recorded with that pipe.
    if (!VRNContentRepresentationCutPipeCmd::reattach(source, destination, m_sourceSuccessor,
                                                      m_destinationPredecessor, error))
        return false;
    if (source)
        source->setHasAutoPipeDischarge(false);
    if (destination)
        destination->setHasAutoPipeSupply(false);
    m_sourceSuccessor.reset();
    m_destinationPredecessor.reset();
    m_cutIndex = platform::Range::NotFound;
    // The chains get back the pipes they held before the link.
    if (m_pipesBefore)
        m_pipesBefore->restore();
    return true;
}

bool VRNContentRepresentationsPipingCmd::redo(platform::Error *error)
{
    if (!pipe(error))
        return false;
    // pipe() may have built new pipe objects, so the ones from the first run are put back, for
    // later commands that refer to them.
    if (m_pipesAfter)
        m_pipesAfter->restore();
    m_source->setHasAutoPipeDischarge(m_sourceHadAutoDischarge);
    m_destination->setHasAutoPipeSupply(m_destinationHadAutoSupply);
    return true;
}

void VRNContentRepresentationsPipingCmd::doNotify()
{
    doNotifyItemsWithAffectedKeyPaths({QStringLiteral("contentPipe")});
    VRNCommand::doNotify();
}
