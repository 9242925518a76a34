#include "VRNDeletePageCmd.h"

#include "DocumentModelCommands/Generic/VRNCommandArguments.h"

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
    if (spreads.isEmpty()) {
        m_pageLayoutManager->abortPageTransaction();
        return VRNRefuseCommandArgument(error, className(), QStringLiteral("pageRepresentations"),
                                        QStringLiteral("the pages cannot be cut"));
    }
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
    if (!cut(error))
        return false;
    keepStructureAfter();
    m_cutSpreads = items();
    return true;
}

bool VRNDeletePageCmd::undo(platform::Error *error)
{
    // The cut spreads hold the deleted pages until they are back.
    QList<platform::ObjectPtr> pages;
    for (const auto &spread : itemsOfClass<KPLPageContainerRepresentation>())
        if (const auto container = spread->pageContainer())
            for (const KPLPageRepresentationPtr &page : container->pageRepresentations())
                pages.append(page);
    if (!hasStructureStates() || !restoreStructure(false))
        return VRNRefuseCommandArgument(error, className(), QStringLiteral("pageRepresentations"),
                                        QStringLiteral("the pages cannot be put back"));
    setItems(pages);
    return true;
}

bool VRNDeletePageCmd::redo(platform::Error *error)
{
    if (!hasStructureStates())
        return cut(error);
    if (!restoreStructure(true))
        return VRNRefuseCommandArgument(error, className(), QStringLiteral("pageRepresentations"),
                                        QStringLiteral("the pages cannot be cut"));
    setItems(m_cutSpreads);
    return true;
}
