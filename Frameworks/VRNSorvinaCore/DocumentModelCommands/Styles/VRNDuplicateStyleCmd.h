#pragma once

#include "VRNGenericStyleCmd.h"

// Inserts a copy of a style of the manager right behind it, named uniquely
// among the manager's styles. The copy is made at the first do; redo puts the
// same copy back.
class VRNDuplicateStyleCmd : public VRNGenericStyleCmd
{
    PLATFORM_OBJECT(VRNDuplicateStyleCmd, VRNGenericStyleCmd)

    VRNDuplicateStyleCmd() = default;

    static QString defaultName() { return formattedName(QStringLiteral("DuplicateStyle")); }
    QString classDefaultName() const override { return defaultName(); }

    // False with an error naming "style" when the manager does not list it.
    bool prepareWithStyleManager(const KPLGenericStyleManagerPtr &manager,
                                 const KPLGenericStylePtr &style, platform::Error *error);
    // Duplicates each style in turn in one command sequence, each command
    // aimed at the target when there is one (the document whose undo
    // manager takes the step). The first failure aborts the sequence, which
    // takes back the duplicates made before it.
    static bool processDuplicatingStyles(const KPLGenericStyleManagerPtr &manager,
                                         const QList<KPLGenericStylePtr> &styles,
                                         const platform::ObjectPtr &target, platform::Error *error);

    KPLGenericStylePtr style() const { return m_style; }
    KPLGenericStylePtr duplicateStyle() const { return m_duplicate; }
    qint64 indexOfDuplicateStyle() const { return m_index; }

    bool doCommand(platform::Error *error) override;
    bool undo(platform::Error *error) override;
    bool redo(platform::Error *error) override;

private:
    KPLGenericStylePtr m_style;
    KPLGenericStylePtr m_duplicate;
    qint64 m_index = -1;
};
