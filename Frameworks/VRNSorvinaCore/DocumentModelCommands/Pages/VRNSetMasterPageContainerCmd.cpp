#include "VRNSetMasterPageContainerCmd.h"

#include "Runtime/Exception.h"

PLATFORM_DEFINE_CLASS(VRNSetMasterPageContainerCmd, [](platform::Class &) {})

bool VRNSetMasterPageContainerCmd::prepareWithPageLayoutManager(
    const KPLPageLayoutManagerPtr &manager, const QList<KPLPageRepresentationPtr> &pages,
    const KPLPageContainerPtr &masterPageContainer, platform::Error *error)
{
    PLATFORM_ASSERT(manager,
                    QStringLiteral("Invalid parameter not satisfying: pageLayoutManager != nil"));
    if (!verifyPages(*manager, pages, error))
        return false;
    m_pageLayoutManager = manager;
    m_newMasterPageContainer = masterPageContainer;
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
    return redo(error);
}

bool VRNSetMasterPageContainerCmd::undo(platform::Error *)
{
    const QList<KPLPageRepresentationPtr> pages = pageItems();
    for (qsizetype i = 0; i < pages.size() && i < m_oldMasterPageContainers.size(); ++i)
        m_pageLayoutManager->applyMasterContainer(m_oldMasterPageContainers.at(i), pages.at(i));
    return true;
}

bool VRNSetMasterPageContainerCmd::redo(platform::Error *)
{
    m_pageLayoutManager->applyMasterContainer(m_newMasterPageContainer, pageItems());
    return true;
}

void VRNSetMasterPageContainerCmd::doNotify()
{
    doNotifyItemsWithAffectedKeyPaths({QStringLiteral("masterPageContainer")});
    VRNModelCommand::doNotify();
}
