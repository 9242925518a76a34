#pragma once

#include "DocumentModelCommands/Generic/VRNModelCommand.h"

#include "DocumentModel/KPLRepresentation/KPLRepresentation.h"

// Puts another representation in the place of the sub-representation at an
// index of a representation container. Announces in state 0 while the old
// one is in place; undo puts the very old representation back.
class VRNReplaceSubRepresentationCmd : public VRNModelCommand
{
    PLATFORM_OBJECT(VRNReplaceSubRepresentationCmd, VRNModelCommand)

    VRNReplaceSubRepresentationCmd() = default;

    static QString defaultName();
    QString classDefaultName() const override { return defaultName(); }

    // False with an error naming the argument when the container has no
    // sub-representation at the index, or the replacement is in a container.
    bool prepareWithDestination(const KPLObjectPtr &container, qint64 index,
                                const KPLRepresentationPtr &replacement, platform::Error *error);

    KPLRepresentationPtr oldRepresentation() const { return m_oldRepresentation; }
    KPLRepresentationPtr representation() const { return m_representation; }
    qint64 representationIndex() const { return m_index; }
    // The old representation after do and redo, the replacement after undo.
    KPLRepresentationPtr previousRepresentation() const;

    bool verifyArguments(platform::Error *error) override;
    bool doCommand(platform::Error *error) override;
    bool undo(platform::Error *error) override;
    bool redo(platform::Error *error) override;
    void doNotify() override;

private:
    bool replace(const KPLRepresentationPtr &expected, const KPLRepresentationPtr &with);

    KPLRepresentationPtr m_oldRepresentation;
    KPLRepresentationPtr m_representation;
    qint64 m_index = -1;
};
