#pragma once

#include "DocumentModelCommands/Generic/VRNModelCommand.h"

#include "DocumentModel/KPLRepresentation/KPLRepresentation.h"

// Moves a representation from one container to another (a frame dragged
// onto another page or layer): out of the source at its index, appended to
// the destination (frontmost). Undo puts it back at its old index.
class VRNMoveSubRepresentationCmd : public VRNModelCommand
{
    PLATFORM_OBJECT(VRNMoveSubRepresentationCmd, VRNModelCommand)

    VRNMoveSubRepresentationCmd() = default;

    static QString defaultName();
    QString classDefaultName() const override { return defaultName(); }

    // False with an error naming "sourceContainer" when the source does not
    // hold the representation. The destination is set afterwards.
    bool prepareWithSubRepresentation(const KPLRepresentationPtr &representation,
                                      const KPLObjectPtr &source, platform::Error *error);

    KPLObjectPtr sourceContainer() const { return m_source; }
    void setSourceContainer(const KPLObjectPtr &source) { m_source = source; }
    KPLObjectPtr destinationContainer() const { return m_destination; }
    void setDestinationContainer(const KPLObjectPtr &destination) { m_destination = destination; }
    qint64 oldIndex() const { return m_oldIndex; }
    qint64 newIndex() const { return m_newIndex; }

    bool verifyArguments(platform::Error *error) override;
    bool doCommand(platform::Error *error) override;
    bool undo(platform::Error *error) override;
    bool redo(platform::Error *error) override;
    void doNotify() override;

private:
    KPLObjectPtr m_source;
    KPLObjectPtr m_destination;
    qint64 m_oldIndex = -1;
    qint64 m_newIndex = -1;
    bool m_inserted = false; // whether do inserted it into the destination
};
