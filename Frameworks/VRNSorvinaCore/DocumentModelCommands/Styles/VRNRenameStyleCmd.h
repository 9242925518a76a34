/*
 * Gives one style a new name through a command whose item is the style, so undo and redo look it
 * up there and fail if it is missing.
 */
#pragma once

#include "DocumentModelCommands/Generic/VRNModelCommand.h"

#include "DocumentModel/KPLGenericStyle/KPLGenericStyle.h"

// Renames a style; undo gives it its old name back.
class VRNRenameStyleCmd : public VRNModelCommand
{
    PLATFORM_OBJECT(VRNRenameStyleCmd, VRNModelCommand)

    VRNRenameStyleCmd() = default;

    static QString defaultName();
    QString classDefaultName() const override { return defaultName(); }

    // Must run before doCommand, since it supplies the item and both names.
    bool prepareWithStyle(const KPLGenericStylePtr &style, const QString &name,
                          platform::Error *error);
    QString styleName() const { return m_styleName; }
    QString oldStyleName() const { return m_oldStyleName; }

    bool doCommand(platform::Error *error) override;
    bool undo(platform::Error *error) override;
    bool redo(platform::Error *error) override;
    void doNotify() override;

private:
    // The name at the time of preparing, not at the time of the do.
    QString m_oldStyleName;
    QString m_styleName;
};
