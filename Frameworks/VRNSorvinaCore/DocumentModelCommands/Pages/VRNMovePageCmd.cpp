/*
 * Moves a block of pages within one page layout manager as an undoable step. Preparation checks
 * the pages and the destination before keeping them; the do moves and re-pairs inside a page
 * transaction, with the page structure kept on either side of it. Undo and redo switch between
 * those two structures instead of moving pages again.
 */
#include "VRNMovePageCmd.h"

#include "DocumentModelCommands/Generic/VRNCommandArguments.h"

#include "Runtime/Exception.h"

PLATFORM_DEFINE_CLASS(VRNMovePageCmd, [](platform::Class &) {})

bool VRNMovePageCmd::prepareWithPageLayoutManager(const KPLPageLayoutManagerPtr &manager,
                                                  const QList<KPLPageRepresentationPtr> &pages,
                                                  qint64 destinationIndex, platform::Error *error)
{
    PLATFORM_ASSERT(manager,
                    QStringLiteral("Invalid parameter not satisfying: pageLayoutManager != nil"));
    if (!verifyPages(*manager, pages, error))
        return false;
    const qint64 count = manager->countOfPageRepresentations();
    // The page count itself is allowed: with 5 pages, 0 to 5 pass, 5 meaning after the last page,
    // and 6 is refused.
    if (destinationIndex < 0 || destinationIndex > count)
        return VRNRefuseCommandArgument(
            error, className(), QStringLiteral("destinationIndex"),
            QStringLiteral("%1 lies outside 0...%2").arg(destinationIndex).arg(count));
    m_pageLayoutManager = manager;
    m_destinationIndex = destinationIndex;
    setItems({pages.cbegin(), pages.cend()});
    return true;
}

bool VRNMovePageCmd::doCommand(platform::Error *error)
{
    if (!verifyArguments(error))
        return false;
    doNotify();
    // Kept before the transaction opens and again after it closes, so the two states also cover
    // the re-pairing of the spreads.
    keepStructureBefore();
    m_pageLayoutManager->beginPageTransaction();
    m_oldIndexes = m_pageLayoutManager->movePageRepresentations(pageItems(), m_destinationIndex);
    m_pageLayoutManager->reformatPageContainers();
    m_pageLayoutManager->endPageTransaction();
    keepStructureAfter();
    return true;
}

bool VRNMovePageCmd::undo(platform::Error *error)
{
    if (restoreStructure(false))
        return true;
    platform::setError(error, stepFailedError(QStringLiteral("undo")));
    return false;
}

bool VRNMovePageCmd::redo(platform::Error *error)
{
    if (restoreStructure(true))
        return true;
    platform::setError(error, stepFailedError(QStringLiteral("redo")));
    return false;
}
