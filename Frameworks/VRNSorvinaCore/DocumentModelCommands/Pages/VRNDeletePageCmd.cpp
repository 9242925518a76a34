/*
 * Cuts pages out of their page layout manager and switches between the structure before and after
 * the cut. The items change with the state: they are the pages before do and after undo, and the
 * cut spreads after do and redo. The first do makes the cut and records both structures, which
 * undo and redo then restore.
 */
#include "VRNDeletePageCmd.h"

#include "DocumentModelCommands/Generic/VRNCommandArguments.h"

#include "DocumentModel/KPLContentFlowRegistry/KPLContentFlowRegistry.h"
#include "DocumentModel/KPLContentFlowRegistry/KPLFrameRegistry.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayer.h"

#include "Runtime/Exception.h"

PLATFORM_DEFINE_CLASS(VRNDeletePageCmd, [](platform::Class &) {})

bool VRNDeletePageCmd::prepareWithPageLayoutManager(const KPLPageLayoutManagerPtr &manager,
                                                    const QList<KPLPageRepresentationPtr> &pages,
                                                    platform::Error *error)
{
    PLATFORM_ASSERT(manager,
                    QStringLiteral("Invalid parameter not satisfying: pageLayoutManager != nil"));
    if (!verifyPages(*manager, pages, error))
        return false;
    // A page listed twice must count once: for a document of 3 pages, the list A, A, B names 2
    // pages and is allowed, though it has 3 entries.
    QSet<const KPLPageRepresentation *> distinct;
    for (const KPLPageRepresentationPtr &page : pages)
        distinct.insert(page.get());
    if (distinct.size() >= manager->countOfPageRepresentations())
        return VRNRefuseCommandArgument(error, className(), QStringLiteral("pageRepresentations"),
                                        QStringLiteral("a document keeps at least one page"));
    m_pageLayoutManager = manager;
    setItems({pages.cbegin(), pages.cend()});
    return true;
}

bool VRNDeletePageCmd::cut(platform::Error *error)
{
    m_pageLayoutManager->beginPageTransaction();
    const QList<KPLPageContainerRepresentationPtr> spreads =
        m_pageLayoutManager->cutPageRepresentations(pageItems(), true);
    // Nothing was cut, so the transaction is aborted and the items stay the pages.
    if (spreads.isEmpty()) {
        m_pageLayoutManager->abortPageTransaction();
        return VRNRefuseCommandArgument(error, className(), QStringLiteral("pageRepresentations"),
                                        QStringLiteral("the pages cannot be cut"));
    }
    // Replaces the pages as items, so pageItems has to be read before this point.
    setItems({spreads.cbegin(), spreads.cend()});
    m_pageLayoutManager->reformatPageContainers();
    m_pageLayoutManager->endPageTransaction();
    return true;
}

bool VRNDeletePageCmd::doCommand(platform::Error *error)
{
    if (!verifyArguments(error))
        return false;
    doNotify();
    keepStructureBefore();
    // Has to be saved before the cut, which overwrites the items.
    m_deletedPages = items();
    QSet<const KPLPageContainerRepresentation *> spreadsBefore;
    for (const auto &spread : m_pageLayoutManager->pageContainerRepresentations())
        spreadsBefore.insert(spread.get());
    if (!cut(error))
        return false;
    keepStructureAfter();
    m_cutSpreads = items();
    // A spread that was there before was cut out whole and goes back as it is. A new one was made
    // for part of a spread: deleting one page of a two-page spread gives such a part, deleting
    // both does not.
    for (const auto &spread : itemsOfClass<KPLPageContainerRepresentation>())
        if (!spreadsBefore.contains(spread.get()))
            m_cutParts.append(spread);
    return true;
}

// A page and what stands on it join their document again only as objects
// of no other spread: the spread the cut made for them lets go of them
// before they are put back. Whole spreads cut out go back themselves.
void VRNDeletePageCmd::releaseCutParts()
{
    const auto empty = [](KPLObject *list) {
        // Goes from the end so that the indexes still to come stay valid; a null list is passed
        // over.
        if (list)
            for (qint64 i = list->count() - 1; i >= 0; --i)
                list->removeObjectAtIndex(i);
    };
    for (const auto &spread : std::as_const(m_cutParts)) {
        const auto container = spread->pageContainer();
        if (!container)
            continue;
        if (const auto registry = container->contentFlowRegistry()) {
            empty(registry->framesToFlowAround().get());
            empty(registry->framesWithFlowableContent().get());
        }
        // The page layer has a getter of its own, so it is added to the container layers to be
        // emptied with them.
        QList<KPLPageContainerLayerRepresentationPtr> layers =
            container->containerLayerRepresentations();
        if (const auto pages = container->pageLayerRepresentation())
            layers.append(pages);
        for (const auto &layer : std::as_const(layers))
            empty(layer->pageContainerLayer().get());
    }
}

bool VRNDeletePageCmd::undo(platform::Error *error)
{
    // Whether the structure can be restored is asked before the cut parts are emptied, because
    // nothing here would fill them again if undo were then refused.
    if (!hasStructureStates() || !canRestoreStructure(false))
        return VRNRefuseCommandArgument(error, className(), QStringLiteral("pageRepresentations"),
                                        QStringLiteral("the pages cannot be put back"));
    releaseCutParts();
    if (!restoreStructure(false))
        return VRNRefuseCommandArgument(error, className(), QStringLiteral("pageRepresentations"),
                                        QStringLiteral("the pages cannot be put back"));
    setItems(m_deletedPages);
    return true;
}

bool VRNDeletePageCmd::redo(platform::Error *error)
{
    // Without recorded structures the cut is made afresh from the items; otherwise the recorded
    // result is restored, which brings back the same cut spreads instead of new ones.
    if (!hasStructureStates())
        return cut(error);
    if (!restoreStructure(true))
        return VRNRefuseCommandArgument(error, className(), QStringLiteral("pageRepresentations"),
                                        QStringLiteral("the pages cannot be cut"));
    setItems(m_cutSpreads);
    return true;
}
