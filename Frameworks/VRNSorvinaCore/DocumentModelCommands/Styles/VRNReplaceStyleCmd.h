#pragma once

#include "VRNGenericStyleCmd.h"

// Replaces the uses of the style at an index of a manager by another style,
// in all owners of the old style or in those given. The manager's list does
// not change. Undo and redo touch exactly the owners the previous step
// changed. A refused replacement (a protected style, an owner that says no)
// fails with an error and changes nothing.
class VRNReplaceStyleCmd : public VRNGenericStyleCmd
{
    PLATFORM_OBJECT(VRNReplaceStyleCmd, VRNGenericStyleCmd)

    VRNReplaceStyleCmd() = default;

    static QString defaultName() { return formattedName(QStringLiteral("ReplaceStyle")); }
    QString classDefaultName() const override { return defaultName(); }

    // False with an error naming "styleIndex" when the manager has no style
    // there.
    bool prepareWithStyleManager(const KPLGenericStyleManagerPtr &manager, qint64 styleIndex,
                                 const KPLGenericStylePtr &replacement, platform::Error *error);
    KPLGenericStylePtr oldStyle() const { return m_oldStyle; }
    KPLGenericStylePtr style() const { return m_newStyle; }
    qint64 styleIndex() const { return m_styleIndex; }
    KPLObjectList styleOwnersToProcess() const { return m_ownersToProcess; }
    void setStyleOwnersToProcess(const KPLObjectList &owners) { m_ownersToProcess = owners; }
    KPLObjectList affectedOwners() const { return m_affectedOwners; }
    // The old style after do and redo, the replacement after undo.
    KPLGenericStylePtr previousStyle() const;

    bool doCommand(platform::Error *error) override;
    bool undo(platform::Error *error) override;
    bool redo(platform::Error *error) override;

private:
    bool replace(const KPLGenericStylePtr &style, const KPLGenericStylePtr &with,
                 const KPLObjectList &owners, platform::Error *error);

    KPLGenericStylePtr m_newStyle;
    KPLGenericStylePtr m_oldStyle;
    qint64 m_styleIndex = -1;
    KPLObjectList m_ownersToProcess;
    KPLObjectList m_affectedOwners;
};
