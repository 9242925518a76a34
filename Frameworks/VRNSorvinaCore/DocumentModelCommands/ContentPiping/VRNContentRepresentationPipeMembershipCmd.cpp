/*
 * Holds the place of a representation in a pipe and moves it in and out. Preparation records the
 * pipe, index and neighbours; remove records them afresh before taking the representation out, and
 * insert looks up the place from the neighbours first and from the recorded pipe and index last.
 */
#include "VRNContentRepresentationPipeMembershipCmd.h"

#include "Runtime/Range.h"

#include "DocumentModel/KPLContentPipe/KPLContentPipe.h"
#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"

#include "Runtime/Exception.h"

PLATFORM_DEFINE_CLASS(VRNContentRepresentationPipeMembershipCmd, [](platform::Class &) {})

bool VRNContentRepresentationPipeMembershipCmd::prepareWithContentRepresentation(
    const std::shared_ptr<KPLContentRepresentation> &representation,
    const std::shared_ptr<KPLContentPipe> &pipe, const platform::ObjectPtr &contentPipeManager,
    platform::Error *)
{
    PLATFORM_ASSERT(representation,
                    QStringLiteral("Invalid parameter not satisfying: contentRep != nil"));
    PLATFORM_ASSERT(pipe, QStringLiteral("Invalid parameter not satisfying: contentPipe != nil"));
    PLATFORM_ASSERT(contentPipeManager,
                    QStringLiteral("Invalid parameter not satisfying: contentPipeManager != nil"));
    m_representation = representation;
    m_pipe = pipe;
    // For a representation that is no member the index is NotFound, and no neighbours are kept, as
    // they would belong to another chain.
    m_index = pipe->indexOfPipedContentRepresentation(representation.get());
    const bool member = m_index != platform::Range::NotFound;
    m_next = member ? representation->nextInPipe() : nullptr;
    m_previous = member ? representation->prevInPipe() : nullptr;
    setItems({contentPipeManager});
    return true;
}

platform::ObjectPtr VRNContentRepresentationPipeMembershipCmd::contentPipeManager() const
{
    const auto list = items();
    return list.isEmpty() ? nullptr : list.first();
}

void VRNContentRepresentationPipeMembershipCmd::insert()
{
    std::shared_ptr<KPLContentPipe> pipe = m_pipe;
    qint64 index = m_index;
    // The next member's index is the place to insert at; failing that, it is the previous member's
    // index plus one. With B taken out of A-B-C, C stands at 1, so B goes in at 1. If C was never
    // there, A at 0 gives 1 as well.
    if (const auto next = m_next ? m_next->contentPipe() : nullptr) {
        pipe = next;
        index = next->indexOfPipedContentRepresentation(m_next.get());
    } else if (const auto previous = m_previous ? m_previous->contentPipe() : nullptr) {
        pipe = previous;
        index = previous->indexOfPipedContentRepresentation(m_previous.get()) + 1;
    }
    // Leaving another pipe cannot shift the index, which was taken in the target pipe.
    if (m_representation->contentPipe() != pipe && m_representation->contentPipe())
        m_representation->contentPipe()->removeContentRepresentation(m_representation);
    pipe->insertContentRepresentation(m_representation, index);
}

void VRNContentRepresentationPipeMembershipCmd::remove()
{
    const auto pipe = m_representation->contentPipe();
    if (!pipe)
        return;
    // Where it stands now is where it goes back: the pipe it leaves keeps
    // the content as it is now, and its neighbours may hold another pipe
    // object than at preparation.
    if (const qint64 index = pipe->indexOfPipedContentRepresentation(m_representation.get());
        index != platform::Range::NotFound) {
        // This must happen before the removal, which unlinks the neighbours.
        m_pipe = pipe;
        m_index = index;
        m_next = m_representation->nextInPipe();
        m_previous = m_representation->prevInPipe();
    }
    pipe->removeContentRepresentation(m_representation);
}
