#include "VRNPipeAssignment.h"

#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLContentPipe/KPLContentPipe.h"
#include "DocumentModel/KPLContentPipe/KPLPipeableContentTypeProtocol.h"
#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLContentType/KPLContentTypeHandler.h"

#include "Runtime/CachedCast.h"

#include <QHash>
#include <QSet>

namespace {

KPLPipeableContentTypeProtocol *handlerOf(const KPLContentPipe &pipe)
{
    const auto content = pipe.content();
    return content
               ? platform::cachedCast<KPLPipeableContentTypeProtocol>(content->contentTypeHandler())
               : nullptr;
}

// The chain of from becomes that of to, which has no members, and to's
// content object takes from's content: emptied by a cut at its start, it
// is joined with from's. False when the kind of content cannot keep to's
// content object through the join (a new pipe comes out of it); the chain
// stays where it is then.
bool takeOverChain(const std::shared_ptr<KPLContentPipe> &to,
                   const std::shared_ptr<KPLContentPipe> &from)
{
    auto *handler = handlerOf(*to);
    if (!handler || !from->content() || handlerOf(*from) != handler ||
        to->countOfPipedContentRepresentations() > 0)
        return false;
    std::shared_ptr<KPLContentPipe> left, right;
    if (!handler->splitContentPipe(to, 0, &left, &right, 0, nullptr) || left != to)
        return false;
    qint64 seam = 0;
    if (handler->mergeContentPipe(to, from, &seam, nullptr) != to)
        return false;
    const auto members = from->pipedContentRepresentations();
    QList<qint64> indexes;
    for (qsizetype i = 0; i < members.size(); ++i)
        indexes.append(i);
    handler->willRemovePipedContentRepresentations(from.get(), indexes);
    for (const auto &member : members)
        member->setContentPipe(to);
    handler->didInsertPipedContentRepresentations(members, to.get(), indexes);
    to->informOwnersAboutChange();
    if (!members.isEmpty() && members.first()->shouldProcessEditing())
        members.first()->processEditing();
    return true;
}

} // namespace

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
            if (whole && takeOverChain(pipe, current))
                moved = true;
        }
    }
}
