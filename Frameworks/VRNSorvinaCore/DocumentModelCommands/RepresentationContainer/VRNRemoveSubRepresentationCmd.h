#pragma once

#include "DocumentModelCommands/Generic/VRNModelCommand.h"

#include "DocumentModel/KPLRepresentation/KPLRepresentation.h"

// Removes the sub-representation at an index of a representation container.
// Announces in state 0 while the representation is still in place; keeps
// the very representation and puts it back at the index on undo.
class VRNRemoveSubRepresentationCmd : public VRNModelCommand
{
    PLATFORM_OBJECT(VRNRemoveSubRepresentationCmd, VRNModelCommand)

    VRNRemoveSubRepresentationCmd() = default;

    static QString defaultName();
    QString classDefaultName() const override { return defaultName(); }

    // False with an error naming "representationIndex" when the container
    // has no sub-representation there.
    bool prepareWithDestination(const KPLObjectPtr &container, qint64 index, bool willBeDeleted,
                                platform::Error *error);

    // Creates and processes a command that removes the representation from
    // the container that holds it; false with an error naming "representation"
    // when it is in none.
    static bool processRemovalOf(const KPLRepresentationPtr &representation, bool willBeDeleted,
                                 platform::Error *error);

    KPLRepresentationPtr representation() const { return m_representation; }
    qint64 representationIndex() const { return m_index; }
    bool willBeDeleted() const { return m_willBeDeleted; }
    void setWillBeDeleted(bool flag) { m_willBeDeleted = flag; }

    bool doCommand(platform::Error *error) override;
    bool undo(platform::Error *error) override;
    bool redo(platform::Error *error) override;
    void doNotify() override;

private:
    KPLRepresentationPtr m_representation;
    qint64 m_index = -1;
    bool m_willBeDeleted = false;
};
