#pragma once

#include "DocumentModelCommands/Generic/VRNModelCommand.h"

#include "DocumentModel/KPLRepresentation/KPLRepresentation.h"

// Inserts a representation into a representation container (a
// representation or a content) at an index fixed at preparation (the end
// when none is given). Undo announces first, then removes it there; redo
// inserts it there again.
class VRNAddSubRepresentationCmd : public VRNModelCommand
{
    PLATFORM_OBJECT(VRNAddSubRepresentationCmd, VRNModelCommand)

    VRNAddSubRepresentationCmd() = default;

    static QString defaultName();
    QString classDefaultName() const override { return defaultName(); }

    bool prepareWithDestination(const KPLObjectPtr &container,
                                const KPLRepresentationPtr &representation, platform::Error *error)
    {
        return prepareWithDestination(container, representation, -1, error);
    }
    // An index of -1 appends. False with an error naming the argument for an
    // index beyond the end, an object that holds no sub-representations, or
    // a representation that is in a container already.
    bool prepareWithDestination(const KPLObjectPtr &container,
                                const KPLRepresentationPtr &representation, qint64 index,
                                platform::Error *error);

    KPLRepresentationPtr representation() const { return m_representation; }
    void setRepresentation(const KPLRepresentationPtr &representation)
    {
        m_representation = representation;
    }
    qint64 representationIndex() const { return m_index; }

    bool verifyArguments(platform::Error *error) override;
    bool doCommand(platform::Error *error) override;
    bool undo(platform::Error *error) override;
    bool redo(platform::Error *error) override;
    void doNotify() override;

private:
    KPLRepresentationPtr m_representation;
    qint64 m_index = -1;
};
