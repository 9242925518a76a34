#pragma once

#include "VRNGenericStyleCmd.h"

// Adds a style to a style manager, at the end or at an index, even when the
// manager holds an equal style. Undo removes it again.
class VRNAddStyleCmd : public VRNGenericStyleCmd
{
    PLATFORM_OBJECT(VRNAddStyleCmd, VRNGenericStyleCmd)

    VRNAddStyleCmd() = default;

    static QString defaultName() { return formattedName(QStringLiteral("AddStyle")); }
    QString classDefaultName() const override { return defaultName(); }

    // An index of -1 appends. False with an error naming the argument for an
    // index beyond the end or a style the manager lists already.
    bool prepareWithStyleManager(const KPLGenericStyleManagerPtr &manager,
                                 const KPLGenericStylePtr &style, qint64 index,
                                 platform::Error *error);
    bool prepareWithStyleManager(const KPLGenericStyleManagerPtr &manager,
                                 const KPLGenericStylePtr &style, platform::Error *error)
    {
        return prepareWithStyleManager(manager, style, -1, error);
    }
    KPLGenericStylePtr style() const { return m_style; }
    qint64 styleIndex() const { return m_styleIndex; }

    bool doCommand(platform::Error *error) override;
    bool undo(platform::Error *error) override;
    bool redo(platform::Error *error) override;

private:
    KPLGenericStylePtr m_style;
    qint64 m_styleIndex = -1;
};
