#pragma once

#include "Commands/VRNCommand/VRNCommand.h"

class KPLContentPipe;
class KPLContentRepresentation;

// What the two pipe membership commands share: the representation, its pipe,
// its index in that pipe and its neighbours, at preparation and again each
// time it is taken out. Putting it back links it in between its neighbours,
// in whatever pipe they hold then (undoing and redoing other commands may
// hand a chain a new pipe object); a representation that had no neighbour
// goes back into the pipe it left, which kept the content as it was. The only item is the content
// pipe manager that issues them, so they post no model change of their own:
// the pipe informs its owners itself.
class VRNContentRepresentationPipeMembershipCmd : public VRNCommand
{
    PLATFORM_OBJECT(VRNContentRepresentationPipeMembershipCmd, VRNCommand)

    VRNContentRepresentationPipeMembershipCmd() = default;

    // None of the arguments may be null (an assertion failure otherwise).
    virtual bool prepareWithContentRepresentation(
        const std::shared_ptr<KPLContentRepresentation> &representation,
        const std::shared_ptr<KPLContentPipe> &pipe, const platform::ObjectPtr &contentPipeManager,
        platform::Error *error);

    std::shared_ptr<KPLContentRepresentation> contentRepresentation() const
    {
        return m_representation;
    }
    std::shared_ptr<KPLContentPipe> contentPipe() const { return m_pipe; }
    // platform::Range::NotFound when the representation was no member.
    qint64 indexIntoPipe() const { return m_index; }
    platform::ObjectPtr contentPipeManager() const;

protected:
    void insert();
    // Takes it out of the pipe it holds, noting where it stood.
    void remove();

    std::shared_ptr<KPLContentRepresentation> m_representation;
    std::shared_ptr<KPLContentPipe> m_pipe;
    qint64 m_index = -1;
    std::shared_ptr<KPLContentRepresentation> m_next;
    std::shared_ptr<KPLContentRepresentation> m_previous;
};
