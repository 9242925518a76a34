/*
 * Moves a set of styles by removing them from the manager's list and inserting them again as one
 * contiguous block. Preparing checks and stores the indexes and the destination; do and redo both
 * go through move(), which also records where the block landed. Undo relies on that recorded start
 * to find the block and spread its styles over their old indexes, so it refuses to run until a
 * move has set it.
 */
#include "VRNMoveStyleCmd.h"

#include "DocumentModelCommands/Generic/VRNCommandArguments.h"

#include "Runtime/Exception.h"

PLATFORM_DEFINE_CLASS(VRNMoveStyleCmd, [](platform::Class &) {})

bool VRNMoveStyleCmd::prepareWithStyleManager(const KPLGenericStyleManagerPtr &manager,
                                              const platform::IndexSet &indexes,
                                              qint64 destinationIndex, platform::Error *error)
{
    PLATFORM_ASSERT(manager,
                    QStringLiteral("Invalid parameter not satisfying: aStyleManager != nil"));
    PLATFORM_ASSERT(destinationIndex >= 0,
                    QStringLiteral("Invalid parameter not satisfying: destIdx != NSNotFound"));
    if (!verifyIndexes(*manager, indexes, QStringLiteral("styleIndexes"), error))
        return false;
    // A destination equal to the count is accepted and means the end of the list.
    if (destinationIndex > manager->countOfStyles())
        return VRNRefuseCommandArgument(
            error, className(), QStringLiteral("destinationIndex"),
            QStringLiteral("%1 lies beyond the styles").arg(destinationIndex));
    m_oldIndexes = indexes;
    m_destinationIndex = destinationIndex;
    setItems({manager});
    nameAfterManager(QStringLiteral("MoveStyle"), manager.get());
    return true;
}

bool VRNMoveStyleCmd::move(platform::Error *)
{
    const KPLGenericStyleManagerPtr manager = styleManager();
    // The indexes are checked again because the list may have changed since the command was
    // prepared.
    if (!manager || !VRNIndexesBelow(m_oldIndexes, manager->countOfStyles()))
        return false;
    doNotify();
    const QList<KPLGenericStylePtr> moved = stylesAtIndexes(*manager, m_oldIndexes);
    // Removing styles below the destination shifts it down by their number. Moving {1, 3} to 4 in
    // A B C D E gives before = 2, the removal leaves A C E, and the block goes in at 4 - 2 = 2: A
    // C B D E.
    const qint64 before = m_oldIndexes.countOfIndexesInRange({0, m_destinationIndex});
    manager->removeStylesAtIndexes(m_oldIndexes);
    m_sourceIndexForUndo = m_destinationIndex - before;
    manager->insertStyles(moved, platform::IndexSet({m_sourceIndexForUndo, moved.size()}));
    return true;
}

bool VRNMoveStyleCmd::doCommand(platform::Error *error)
{
    if (!verifyArguments(error))
        return false;
    rememberCurrentIndex();
    if (!move(error))
        return false;
    settleCurrentIndex();
    return true;
}

bool VRNMoveStyleCmd::undo(platform::Error *)
{
    const KPLGenericStyleManagerPtr manager = styleManager();
    const qint64 count = m_oldIndexes.count();
    if (!manager || m_sourceIndexForUndo < 0 ||
        m_sourceIndexForUndo + count > manager->countOfStyles())
        return false;
    const platform::IndexSet block({m_sourceIndexForUndo, count});
    const QList<KPLGenericStylePtr> moved = stylesAtIndexes(*manager, block);
    manager->removeStylesAtIndexes(block);
    // The block was stored in ascending index order, so its styles pair up with m_oldIndexes
    // again. In the example above, B and D leave positions 2 and 3 and return to 1 and 3.
    manager->insertStyles(moved, m_oldIndexes);
    restoreCurrentIndex(false);
    return true;
}

bool VRNMoveStyleCmd::redo(platform::Error *error)
{
    if (!move(error))
        return false;
    restoreCurrentIndex(true);
    return true;
}
