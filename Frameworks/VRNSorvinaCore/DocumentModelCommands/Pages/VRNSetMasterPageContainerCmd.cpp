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
    if (!masters)
        return false;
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
