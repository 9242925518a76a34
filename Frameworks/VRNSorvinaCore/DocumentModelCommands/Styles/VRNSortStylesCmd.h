#pragma once

#include "VRNGenericStyleCmd.h"

// Sorts the styles of a manager with a comparator (the manager's stable
// sort). Undo puts back the exact order the styles had when the command was
// prepared, equal styles included.
class VRNSortStylesCmd : public VRNGenericStyleCmd
{
    PLATFORM_OBJECT(VRNSortStylesCmd, VRNGenericStyleCmd)

    VRNSortStylesCmd() = default;

    static QString defaultName() { return formattedName(QStringLiteral("SortStyles")); }
    QString classDefaultName() const override { return defaultName(); }

    // The comparator must be given (an assertion failure otherwise).
    bool prepareWithStyleManager(const KPLGenericStyleManagerPtr &manager,
                                 const KPLGenericStyleManager::StyleComparator &comparator,
                                 platform::Error *error);
    QList<KPLGenericStylePtr> originalOrder() const { return m_originalOrder; }

    bool doCommand(platform::Error *error) override;
    bool undo(platform::Error *error) override;
    bool redo(platform::Error *error) override;

private:
    QList<KPLGenericStylePtr> m_originalOrder;
    KPLGenericStyleManager::StyleComparator m_comparator;
};
