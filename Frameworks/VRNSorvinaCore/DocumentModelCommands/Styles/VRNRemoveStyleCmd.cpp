/*
 * Takes styles out of a manager's list and puts the same objects back on undo. Preparing captures
 * both the indexes and the styles found there; do and redo compare the two with the current list
 * before removing anything, so a list that changed in between makes them fail instead of removing
 * other styles.
 */
#include "VRNRemoveStyleCmd.h"

#include "DocumentModelCommands/Generic/VRNCommandArguments.h"

#include "Runtime/Exception.h"

PLATFORM_DEFINE_CLASS(VRNRemoveStyleCmd, [](platform::Class &) {})

bool VRNRemoveStyleCmd::prepareWithStyleManager(const KPLGenericStyleManagerPtr &manager,
                                                const platform::IndexSet &indexes,
                                                platform::Error *error)
{
    PLATFORM_ASSERT(manager,
                    QStringLiteral("Invalid parameter not satisfying: aStyleManager != nil"));
    if (!verifyIndexes(*manager, indexes, QStringLiteral("styleIndexes"), error))
        return false;
    m_styleIndexes = indexes;
    m_styles = stylesAtIndexes(*manager, indexes);
    setItems({manager});
    nameAfterManager(QStringLiteral("RemoveStyle"), manager.get());
    return true;
}

bool VRNRemoveStyleCmd::stylesStandAtIndexes() const
{
    const KPLGenericStyleManagerPtr manager = styleManager();
    // The range test comes first because stylesAtIndexes drops indexes beyond the end. The list
    // comparison then also detects a style that was replaced or moved at an index still in range.
    return manager && VRNIndexesBelow(m_styleIndexes, manager->countOfStyles()) &&
           stylesAtIndexes(*manager, m_styleIndexes) == m_styles;
}

bool VRNRemoveStyleCmd::doCommand(platform::Error *error)
{
    if (!verifyArguments(error))
        return false;
    if (!stylesStandAtIndexes())
        return VRNRefuseCommandArgument(error, className(), QStringLiteral("styleIndexes"),
                                        QStringLiteral("the styles are no longer there"));
    doNotify();
    // The index has to be taken before the removal, since settling afterwards may lower it. With
    // five styles and the last one current, removing index 4 turns the current index from 4 into
    // 3.
    rememberCurrentIndex();
    styleManager()->removeStylesAtIndexes(m_styleIndexes);
    settleCurrentIndex();
    return true;
}

bool VRNRemoveStyleCmd::undo(platform::Error *)
{
    const KPLGenericStyleManagerPtr manager = styleManager();
    if (!manager)
        return false;
    manager->insertStyles(m_styles, m_styleIndexes);
    // The styles must be back first: the old index, 4 in that example, lies beyond the shortened
    // list.
    restoreCurrentIndex(false);
    return true;
}

bool VRNRemoveStyleCmd::redo(platform::Error *)
{
    if (!stylesStandAtIndexes())
        return false;
    styleManager()->removeStylesAtIndexes(m_styleIndexes);
    restoreCurrentIndex(true);
    return true;
}
