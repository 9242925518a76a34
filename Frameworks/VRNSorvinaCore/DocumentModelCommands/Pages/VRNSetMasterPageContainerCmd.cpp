/*
 * Gives a set of pages one master spread, or none, as an undoable step. Preparation checks the
 * master against the document's master spreads and records the master each page has; the do
 * applies the new one between two kept page structures. Undo and redo share restore, which sets
 * the masters page by page and then brings back the matching structure.
 */
#include "VRNSetMasterPageContainerCmd.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerRepresentation.h"
#include "DocumentModelCommands/Generic/VRNCommandArguments.h"

#include "Runtime/CachedCast.h"
#include "Runtime/Exception.h"

namespace {

// Whether the spread is one of the document's master spreads.
bool isMasterSpread(const KPLPageLayoutManagerPtr &masters, const KPLPageContainer *spread)
{
    // Without a master page manager no spread counts as a master, so preparation refuses any
    // master given.
    if (!masters)
        return false;
    // Compares by identity: a spread with equal content but another address is not a match.
    for (const KPLPageContainerRepresentationPtr &master : masters->pageContainerRepresentations())
        if (master->pageContainer().get() == spread)
            return true;
    return false;
}

} // namespace

PLATFORM_DEFINE_CLASS(VRNSetMasterPageContainerCmd, [](platform::Class &) {})

bool VRNSetMasterPageContainerCmd::prepareWithPageLayoutManager(
    const KPLPageLayoutManagerPtr &manager, const QList<KPLPageRepresentationPtr> &pages,
    const KPLPageContainerPtr &masterPageContainer, platform::Error *error)
{
    PLATFORM_ASSERT(manager,
                    QStringLiteral("Invalid parameter not satisfying: pageLayoutManager != nil"));
    if (!verifyPages(*manager, pages, error))
        return false;
    // A master is one of the master spreads, and master pages have none: a
    // master of a master would not open again.
    if (masterPageContainer) {
        const auto model = platform::cachedPointerCast<KPLDoc>(manager->documentModel());
        const auto masters =
            model ? platform::cachedPointerCast<KPLPageLayoutManager>(model->masterPageManager())
                  : nullptr;
        // Tested before the spread itself, so pages of the master manager are refused whichever
        // master is given. A null master skips both tests, as it just takes the master away.
        if (manager == masters)
            return VRNRefuseCommandArgument(error, className(),
                                            QStringLiteral("masterPageContainer"),
                                            QStringLiteral("a master page cannot have a master"));
        if (!isMasterSpread(masters, masterPageContainer.get()))
            return VRNRefuseCommandArgument(error, className(),
                                            QStringLiteral("masterPageContainer"),
                                            QStringLiteral("it is not one of the master spreads"));
    }
    m_pageLayoutManager = manager;
    m_newMasterPageContainer = masterPageContainer;
    // Cleared first so that a second preparation leaves no old entries; the list must line up with
    // the items by index. A page without a master adds a null entry.
    m_oldMasterPageContainers.clear();
    for (const KPLPageRepresentationPtr &page : pages)
        m_oldMasterPageContainers.append(page->masterPageContainer());
    setItems({pages.cbegin(), pages.cend()});
    return true;
}

bool VRNSetMasterPageContainerCmd::verifyArguments(platform::Error *error)
{
    if (!VRNPageCmd::verifyArguments(error))
        return false;
    return !m_newMasterPageContainer ||
           verifyObjectsBelongToTarget({m_newMasterPageContainer},
                                       QStringLiteral("masterPageContainer"), error);
}

bool VRNSetMasterPageContainerCmd::doCommand(platform::Error *error)
{
    if (!verifyArguments(error))
        return false;
    doNotify();
    keepStructureBefore();
    m_pageLayoutManager->applyMasterContainer(m_newMasterPageContainer, pageItems());
    keepStructureAfter();
    return true;
}

bool VRNSetMasterPageContainerCmd::restore(bool after, platform::Error *error)
{
    // Checked before any page is touched, so that a refused undo or redo leaves the masters as
    // they are.
    if (!canRestoreStructure(after)) {
        platform::setError(
            error, stepFailedError(after ? QStringLiteral("redo") : QStringLiteral("undo")));
        return false;
    }
    // The masters first: a page told of its master may renew its spread's
    // master elements, which the state then replaces by the recorded ones.
    const QList<KPLPageRepresentationPtr> pages = pageItems();
    // Redo gives all pages the new master; undo reads the recorded one at the same index. For two
    // pages recorded with M and null, undo gives the first M and leaves the second without a
    // master.
    for (qsizetype i = 0; i < pages.size(); ++i)
        pages.at(i)->setMasterPageContainer(after ? m_newMasterPageContainer
                                            : i < m_oldMasterPageContainers.size()
                                                ? m_oldMasterPageContainers.at(i)
                                                : nullptr);
    return restoreStructure(after);
}

bool VRNSetMasterPageContainerCmd::undo(platform::Error *error)
{
    return restore(false, error);
}

bool VRNSetMasterPageContainerCmd::redo(platform::Error *error)
{
    return restore(true, error);
}

// Announces the change on the pages themselves and calls VRNModelCommand directly, so the
// manager's "pageRepresentations" announcement of VRNPageCmd is not made here.
void VRNSetMasterPageContainerCmd::doNotify()
{
    doNotifyItemsWithAffectedKeyPaths({QStringLiteral("masterPageContainer")});
    VRNModelCommand::doNotify();
}
