/*
 * Gives a set of pages one format as an undoable step. Preparation records the format of each
 * page; the do verifies, announces and applies the new format through redo. Undo hands the
 * recorded formats back to the manager, without a kept page structure.
 */
#include "VRNSetPageFormatCmd.h"

#include "DocumentModelCommands/Generic/VRNCommandArguments.h"

#include "Runtime/Exception.h"

PLATFORM_DEFINE_CLASS(VRNSetPageFormatCmd, [](platform::Class &) {})

bool VRNSetPageFormatCmd::prepareWithPageLayoutManager(const KPLPageLayoutManagerPtr &manager,
                                                       const QList<KPLPageRepresentationPtr> &pages,
                                                       const std::shared_ptr<KPLPageFormat> &format,
                                                       platform::Error *error)
{
    PLATFORM_ASSERT(manager,
                    QStringLiteral("Invalid parameter not satisfying: pageLayoutManager != nil"));
    if (!verifyPages(*manager, pages, error))
        return false;
    if (!format)
        return VRNRefuseCommandArgument(error, className(), QStringLiteral("pageFormat"),
                                        QStringLiteral("no page format was given"));
    m_pageLayoutManager = manager;
    m_newPageFormat = format;
    // Filled in the order of the items and cleared first, because undo matches formats to pages by
    // position.
    m_oldPageFormats.clear();
    for (const KPLPageRepresentationPtr &page : pages)
        m_oldPageFormats.append(page->pageFormat());
    setItems({pages.cbegin(), pages.cend()});
    return true;
}

bool VRNSetPageFormatCmd::doCommand(platform::Error *error)
{
    if (!verifyArguments(error))
        return false;
    doNotify();
    return redo(error);
}

bool VRNSetPageFormatCmd::undo(platform::Error *)
{
    // One format per page: pages recorded with formats F and G get F and G back, although redo
    // gave both the same one.
    m_pageLayoutManager->setPageFormats(m_oldPageFormats, pageItems());
    return true;
}

bool VRNSetPageFormatCmd::redo(platform::Error *)
{
    m_pageLayoutManager->setPageFormat(m_newPageFormat, pageItems());
    return true;
}

void VRNSetPageFormatCmd::doNotify()
{
    // Names the narrower key path of the format and bypasses VRNPageCmd's doNotify, which would
    // announce "pageRepresentations" instead.
    if (m_pageLayoutManager)
        m_pageLayoutManager->change(selfCommand(),
                                    {QStringLiteral("pageRepresentations.pageFormat")});
    VRNModelCommand::doNotify();
}
