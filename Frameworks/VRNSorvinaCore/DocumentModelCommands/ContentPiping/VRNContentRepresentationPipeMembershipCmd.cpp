#include "VRNContentRepresentationPipeMembershipCmd.h"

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
    m_index = pipe->indexOfPipedContentRepresentation(representation.get());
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
    m_pipe->insertContentRepresentation(m_representation, m_index);
}

void VRNContentRepresentationPipeMembershipCmd::remove()
{
    m_pipe->removeContentRepresentation(m_representation);
}
