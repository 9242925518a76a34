#pragma once

#include "VRNGenericStyleCmd.h"

// Removes the styles at indexes of a manager, protected ones included, and
// keeps the very styles to put them back at the same indexes on undo. The
// manager's current style index is kept inside its list and restored by undo.
class VRNRemoveStyleCmd : public VRNGenericStyleCmd
{
    PLATFORM_OBJECT(VRNRemoveStyleCmd, VRNGenericStyleCmd)

    VRNRemoveStyleCmd() = default;

    static QString defaultName() { return formattedName(QStringLiteral("RemoveStyle")); }
    QString classDefaultName() const override { return defaultName(); }

    // False with an error naming "styleIndexes" for an index outside the
    // styles.
    bool prepareWithStyleManager(const KPLGenericStyleManagerPtr &manager,
                                 const platform::IndexSet &indexes, platform::Error *error);
    bool prepareWithStyleManager(const KPLGenericStyleManagerPtr &manager, qint64 index,
                                 platform::Error *error)
    {
        if (index < 0)
            return prepareWithStyleManager(manager, platform::IndexSet({index, 1}), error);
        return prepareWithStyleManager(manager, platform::IndexSet(index), error);
    }
    QList<KPLGenericStylePtr> styles() const { return m_styles; }
    platform::IndexSet styleIndexes() const { return m_styleIndexes; }

    bool doCommand(platform::Error *error) override;
    bool undo(platform::Error *error) override;
    bool redo(platform::Error *error) override;

private:
    bool stylesStandAtIndexes() const;

    QList<KPLGenericStylePtr> m_styles;
    platform::IndexSet m_styleIndexes;
};
