#pragma once

#include "DocumentModelCommands/Generic/VRNModelCommand.h"

#include "DocumentModel/KPLGradationColor/KPLGradationColor.h"

// Adds a colour stop to a gradation colour where its position puts it among
// the stops; a stop at the position of an existing one goes in front of it.
class VRNAddColorStopCmd : public VRNModelCommand
{
    PLATFORM_OBJECT(VRNAddColorStopCmd, VRNModelCommand)

    VRNAddColorStopCmd() = default;

    static QString defaultName();
    QString classDefaultName() const override { return defaultName(); }

    // False with an error naming "representation" for a stop that belongs to
    // a gradation colour already.
    bool prepareWithDestination(const std::shared_ptr<KPLGradationColor> &gradationColor,
                                const KPLColorRepresentationPtr &stop, platform::Error *error);
    KPLColorRepresentationPtr colorRepresentation() const { return m_stop; }
    qint64 representationIndex() const { return m_index; }

    bool doCommand(platform::Error *error) override;
    bool undo(platform::Error *error) override;
    bool redo(platform::Error *error) override;
    void doNotify() override;

private:
    KPLColorRepresentationPtr m_stop;
    qint64 m_index = -1;
};
