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
    return cut(error);
}

bool VRNDeletePageCmd::undo(platform::Error *error)
{
    m_pageLayoutManager->beginPageTransaction();
    const QList<KPLPageRepresentationPtr> pages =
        m_pageLayoutManager->insertPageContainerRepresentationsAtTheirPageIndexes(
            itemsOfClass<KPLPageContainerRepresentation>());
    if (pages.isEmpty()) {
        m_pageLayoutManager->abortPageTransaction();
        return VRNRefuseCommandArgument(error, className(), QStringLiteral("pageRepresentations"),
                                        QStringLiteral("the pages cannot be put back"));
    }
    setItems({pages.cbegin(), pages.cend()});
    m_pageLayoutManager->reformatPageContainers();
    m_pageLayoutManager->endPageTransaction();
    return true;
}

bool VRNDeletePageCmd::redo(platform::Error *error)
{
    return cut(error);
}
