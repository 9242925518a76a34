/*
 * Gives the page commands their shared checks and their announcement to the page layout manager. A
 * derived command calls verifyPages while it is being prepared and verifyArguments when it is
 * about to run.
 */
#include "VRNPageCmd.h"

#include "DocumentModelCommands/Generic/VRNCommandArguments.h"

PLATFORM_DEFINE_CLASS(VRNPageCmd, [](platform::Class &) {})

QString VRNPageCmd::nameForKey(const QString &key)
{
    return VRNCommandName(key, QStringLiteral("KPLPageCMDs"));
}

bool VRNPageCmd::verifyPages(const KPLPageLayoutManager &manager,
                             const QList<KPLPageRepresentationPtr> &pages,
                             platform::Error *error) const
{
    if (pages.isEmpty())
        return VRNRefuseCommandArgument(error, className(), QStringLiteral("pageRepresentations"),
                                        QStringLiteral("no page was given"));
    // The null test comes first because the page is dereferenced for the lookup. A page belongs to
    // the manager when the manager finds a spread representation for it; one foreign page refuses
    // the whole list.
    for (const KPLPageRepresentationPtr &page : pages)
        if (!page || !manager.pageContainerRepresentationOfPage(*page))
            return VRNRefuseCommandArgument(error, className(),
                                            QStringLiteral("pageRepresentations"),
                                            QStringLiteral("a page is not one of the manager's"));
    return true;
}

bool VRNPageCmd::verifyArguments(platform::Error *error)
{
    if (!VRNModelCommand::verifyArguments(error))
        return false;
    return m_pageLayoutManager &&
           verifyObjectsBelongToTarget({m_pageLayoutManager}, QStringLiteral("pageLayoutManager"),
                                       error);
}

void VRNPageCmd::doNotify()
{
    // The manager hears of the change before the base class does its own notifying.
    if (m_pageLayoutManager)
        m_pageLayoutManager->change(selfCommand(), {QStringLiteral("pageRepresentations")});
    VRNModelCommand::doNotify();
}
