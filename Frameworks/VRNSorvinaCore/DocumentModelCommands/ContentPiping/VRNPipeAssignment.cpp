#include "VRNPipeAssignment.h"

#include "DocumentModel/KPLContentPipe/KPLContentPipe.h"
#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"

#include <QHash>
#include <QSet>

VRNPipeAssignment VRNPipeAssignment::ofChainsOf(
    const QList<std::shared_ptr<KPLContentRepresentation>> &representations)
{
    VRNPipeAssignment assignment;
    QSet<const KPLContentPipe *> seen;
    for (const auto &representation : representations) {
        const auto pipe = representation ? representation->contentPipe() : nullptr;
        if (!pipe || seen.contains(pipe.get()))
            continue;
        seen.insert(pipe.get());
        for (const auto &member : pipe->pipedContentRepresentations())
            assignment.m_entries.append({member, pipe});
    }
    return assignment;
}

VRNPipeAssignment VRNPipeAssignment::now() const
{
    VRNPipeAssignment assignment;
    for (const auto &[member, pipe] : m_entries)
        assignment.m_entries.append({member, member->contentPipe()});
    return assignment;
}

void VRNPipeAssignment::restore() const
{
    QHash<const KPLContentRepresentation *, KPLContentPipe *> wanted;
    for (const auto &[member, pipe] : m_entries)
        wanted.insert(member.get(), pipe.get());
    // A chain can move only to a pipe that the chain holding it has left:
    // passes go on while one moves.
    for (bool moved = true; moved;) {
        moved = false;
        for (const auto &[member, pipe] : m_entries) {
            const auto current = member->contentPipe();
            if (!current || current == pipe)
                continue;
            // Only a whole chain that was one pipe's moves back to it.
            bool whole = true;
            for (const auto &other : current->pipedContentRepresentations())
                whole = whole && wanted.value(other.get()) == pipe.get();
            if (whole && pipe->takeOverChainOfPipe(current))
                moved = true;
        }
    }
}
