#pragma once

#include "VRNGenericStyleCmd.h"

// Moves styles of a manager, as a block in their order, in front of the style
// at a destination index (counted before the move; the count moves them to
// the end).
class VRNMoveStyleCmd : public VRNGenericStyleCmd
{
    PLATFORM_OBJECT(VRNMoveStyleCmd, VRNGenericStyleCmd)

    VRNMoveStyleCmd() = default;

    static QString defaultName() { return formattedName(QStringLiteral("MoveStyle")); }
    QString classDefaultName() const override { return defaultName(); }

    // False with an error naming the argument for an index outside the
    // styles or a destination beyond the end.
    bool prepareWithStyleManager(const KPLGenericStyleManagerPtr &manager,
                                 const platform::IndexSet &indexes, qint64 destinationIndex,
                                 platform::Error *error);
    qint64 sourceIndexForUndo() const { return m_sourceIndexForUndo; }

    bool doCommand(platform::Error *error) override;
    bool undo(platform::Error *error) override;
    bool redo(platform::Error *error) override;

private:
    bool move(platform::Error *error);

    platform::IndexSet m_oldIndexes;
    qint64 m_destinationIndex = -1;
    qint64 m_sourceIndexForUndo = -1;
};
