#pragma once

#include "DocumentModelCommands/Generic/VRNModelCommand.h"

#include "DocumentModel/KPLGradationColor/KPLGradationColor.h"

// Removes the colour stop at an index of a gradation colour and keeps it, to
// put the very stop back there on undo.
class VRNRemoveColorStopCmd : public VRNModelCommand
{
    PLATFORM_OBJECT(VRNRemoveColorStopCmd, VRNModelCommand)

    VRNRemoveColorStopCmd() = default;

    static QString defaultName();
    QString classDefaultName() const override { return defaultName(); }

    // False with an error naming "representationIndex" when there is no
    // stop at the index.
    bool prepareWithDestination(const std::shared_ptr<KPLGradationColor> &gradationColor,
                                qint64 index, bool willBeDeleted, platform::Error *error);
    KPLColorRepresentationPtr colorRepresentation() const { return m_stop; }
    qint64 representationIndex() const { return m_index; }
    bool willBeDeleted() const { return m_willBeDeleted; }
    void setWillBeDeleted(bool flag) { m_willBeDeleted = flag; }

    bool doCommand(platform::Error *error) override;
    bool undo(platform::Error *error) override;
    bool redo(platform::Error *error) override;
    void doNotify() override;

private:
    bool stopStandsAtIndex() const;

    bool m_willBeDeleted = false;
    KPLColorRepresentationPtr m_stop;
    qint64 m_index = -1;
};
