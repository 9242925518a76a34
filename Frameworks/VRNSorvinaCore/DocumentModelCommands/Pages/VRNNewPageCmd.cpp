/*
 * Makes new pages and inserts them at a page index as an undoable step. Preparation checks and
 * keeps the arguments, the template range is checked when the command runs, and the first do
 * builds the spreads inside a page transaction and takes the inserted pages as its items. The page
 * structure kept before and after that do is what undo and redo switch between, so neither makes
 * pages again.
 */
#include "VRNNewPageCmd.h"

#include "DocumentModelCommands/Generic/VRNCommandArguments.h"

#include "Runtime/Exception.h"

PLATFORM_DEFINE_CLASS(VRNNewPageCmd, [](platform::Class &) {})

bool VRNNewPageCmd::prepareWithPageLayoutManager(const KPLPageLayoutManagerPtr &manager,
                                                 quint64 numberOfPages, qint64 pageIndex,
                                                 const std::shared_ptr<KPLPageFormat> &format,
                                                 const KPLPageContainerPtr &masterPageContainer,
                                                 platform::Error *error)
{
    PLATFORM_ASSERT(manager,
                    QStringLiteral("Invalid parameter not satisfying: pageLayoutManager != nil"));
    const qint64 count = manager->countOfPageRepresentations();
    if (numberOfPages == 0)
        return VRNRefuseCommandArgument(error, className(), QStringLiteral("numberOfPages"),
                                        QStringLiteral("no page is to be made"));
    // An index equal to the count passes and appends; in a manager without pages, 0 is the one
    // valid index.
    if (pageIndex < 0 || pageIndex > count)
        return VRNRefuseCommandArgument(
            error, className(), QStringLiteral("pageIndex"),
            QStringLiteral("%1 lies outside 0...%2").arg(pageIndex).arg(count));
    if (!format)
        return VRNRefuseCommandArgument(error, className(), QStringLiteral("pageFormat"),
                                        QStringLiteral("no page format was given"));
    m_pageLayoutManager = manager;
    m_numberOfPages = numberOfPages;
    m_pageIndex = pageIndex;
    m_pageFormat = format;
    m_masterPageContainer = masterPageContainer;
    // The empty item list tells doCommand that the pages are still to be made.
    setItems({});
    return true;
}

bool VRNNewPageCmd::verifyArguments(platform::Error *error)
{
    if (!VRNPageCmd::verifyArguments(error))
        return false;
    // The range is set after preparation, so it is checked here. Its end may equal the page count:
    // of 5 pages, location 2 with length 3 ends at 5 and passes, while length 4 ends at 6 and is
    // refused. Length 0 skips the check, so the default NotFound location is accepted.
    if (m_templateLayoutPageRange.length > 0 &&
        (m_templateLayoutPageRange.location < 0 ||
         m_templateLayoutPageRange.location + m_templateLayoutPageRange.length >
             m_pageLayoutManager->countOfPageRepresentations()))
        return VRNRefuseCommandArgument(error, className(),
                                        QStringLiteral("templateLayoutPageRange"),
                                        QStringLiteral("it reaches beyond the pages"));
    // A null master is valid and means that none was given; the format, by contrast, is required
    // at preparation.
    return !m_masterPageContainer ||
           verifyObjectsBelongToTarget({m_masterPageContainer},
                                       QStringLiteral("masterPageContainer"), error);
}

bool VRNNewPageCmd::finish(bool changed, const QString &step, platform::Error *error)
{
    // No page came out of the step: the transaction is aborted rather than ended, and the error
    // names the step that failed.
    if (!changed) {
        m_pageLayoutManager->abortPageTransaction();
        platform::setError(error, stepFailedError(step));
        return false;
    }
    // Runs before the transaction ends, so that inserting and re-pairing belong to one
    // transaction.
    if (m_reformatPages)
        m_pageLayoutManager->reformatPageContainers();
    m_pageLayoutManager->endPageTransaction();
    return true;
}

bool VRNNewPageCmd::doCommand(platform::Error *error)
{
    if (!verifyArguments(error))
        return false;
    keepStructureBefore();
    m_pageLayoutManager->beginPageTransaction();
    // Pages are made once. When the items already hold pages, this block is skipped and finish
    // sees a non-empty list.
    if (items().isEmpty()) {
        m_pageLayoutManager->beginEditing();
        m_pageLayoutManager->ensureGlobalPageIndices();
        const QList<KPLPageContainerRepresentationPtr> spreads =
            m_pageLayoutManager->createNewPages(
                m_numberOfPages, m_pageFormat, m_masterPageContainer, m_templateLayoutPageRange,
                m_layoutCopyFlags, m_borderInsets, m_columnCount, m_columnBarWidth);
        const QList<KPLPageRepresentationPtr> pages =
            m_pageLayoutManager->insertPageContainerRepresentationsAtPageIndex(spreads,
                                                                               m_pageIndex);
        m_pageLayoutManager->endEditing();
        setItems({pages.cbegin(), pages.cend()});
    }
    if (!finish(!items().isEmpty(), QStringLiteral("do"), error))
        return false;
    // Reached after a successful finish, so a failed do leaves no state after it and
    // hasStructureStates stays false.
    keepStructureAfter();
    return true;
}

bool VRNNewPageCmd::undo(platform::Error *error)
{
    doNotify();
    if (hasStructureStates() && restoreStructure(false))
        return true;
    platform::setError(error, stepFailedError(QStringLiteral("undo")));
    return false;
}

bool VRNNewPageCmd::redo(platform::Error *error)
{
    if (hasStructureStates() && restoreStructure(true))
        return true;
    platform::setError(error, stepFailedError(QStringLiteral("redo")));
    return false;
}
