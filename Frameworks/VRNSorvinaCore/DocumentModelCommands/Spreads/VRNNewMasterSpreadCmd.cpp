/*
 * Creates a master spread at a given index and records the sequence before and after, so that undo
 * and redo can switch between the two states. Preparation checks the arguments and copies the
 * document's border insets and column settings; doCommand inserts the spread inside a page
 * transaction and makes it the command's item. Undo has an extra guard, because taking the spread
 * out could leave the document without masters.
 */
#include "VRNNewMasterSpreadCmd.h"

#include "DocumentModelCommands/Generic/VRNCommandArguments.h"

#include "Runtime/Exception.h"

PLATFORM_DEFINE_CLASS(VRNNewMasterSpreadCmd, [](platform::Class &) {})

bool VRNNewMasterSpreadCmd::prepareWithDocumentModel(const std::shared_ptr<KPLDoc> &documentModel,
                                                     quint64 numberOfPages,
                                                     const std::shared_ptr<KPLPageFormat> &format,
                                                     qint64 destinationIndex,
                                                     platform::Error *error)
{
    PLATFORM_ASSERT(documentModel,
                    QStringLiteral("Invalid parameter not satisfying: documentModel != nil"));
    m_documentModel = documentModel;
    const KPLPageLayoutManagerPtr masters = mastersOrRefuse(error);
    if (!masters)
        return false;
    if (numberOfPages == 0)
        return VRNRefuseCommandArgument(error, className(), QStringLiteral("numberOfPages"),
                                        QStringLiteral("no page is to be made"));
    if (!format)
        return VRNRefuseCommandArgument(error, className(), QStringLiteral("pageFormat"),
                                        QStringLiteral("no page format was given"));
    const qint64 count = masters->countPageContainerRepresentations();
    // The count itself is a valid index and appends: with three master spreads, 0 to 3 are
    // accepted and 4 is refused.
    if (destinationIndex < 0 || destinationIndex > count)
        return VRNRefuseCommandArgument(
            error, className(), QStringLiteral("destinationIndex"),
            QStringLiteral("%1 lies outside 0...%2").arg(destinationIndex).arg(count));
    m_numberOfPages = numberOfPages;
    m_pageFormat = format;
    m_destinationIndex = destinationIndex;
    // Insets and columns are captured now, so a change to the document's settings between
    // preparation and the do does not reach the new spread.
    const KPLDoc::BorderInsets insets = documentModel->borderInsets();
    m_borderInsets = {insets.top, insets.left, insets.bottom, insets.right};
    m_numberOfColumns = documentModel->attribute(KPLDocColumnsAttributeName).toULongLong();
    m_columnBarWidth = documentModel->attribute(KPLDocColumnsDistanceAttributeName).toDouble();
    // The spread does not exist yet; doCommand appends it once it has been made.
    setItems({});
    return true;
}

bool VRNNewMasterSpreadCmd::doCommand(platform::Error *error)
{
    if (!verifyArguments(error))
        return false;
    const KPLPageLayoutManagerPtr masters = mastersOrRefuse(error);
    if (!masters)
        return false;
    m_structure = VRNPageStructureRecord(masters);
    // Taken before the transaction opens, so the record holds the sequence without the new spread.
    m_structure.keepBefore();
    masters->beginPageTransaction();
    const KPLPageContainerRepresentationPtr spread =
        masters->insertNewPageContainerRepresentationAtIndex(m_destinationIndex, m_numberOfPages,
                                                             m_pageFormat, nullptr, m_borderInsets,
                                                             m_numberOfColumns, m_columnBarWidth);
    // On failure the transaction is aborted instead of ended, and neither the item nor the after
    // state is recorded.
    if (!spread) {
        masters->abortPageTransaction();
        platform::setError(error, stepFailedError(QStringLiteral("do")));
        return false;
    }
    // Undo relies on this item when it counts how many spreads would be left.
    appendItem(spread);
    masters->endPageTransaction();
    m_structure.keepAfter();
    return true;
}

bool VRNNewMasterSpreadCmd::undo(platform::Error *error)
{
    doNotify();
    const KPLPageLayoutManagerPtr masters = mastersOrRefuse(error);
    if (!masters)
        return false;
    // Other masters may have been deleted since the do. With one item, a count of 1 is refused
    // because nothing would remain, while a count of 2 goes on.
    if (masters->countPageContainerRepresentations() <= spreadItems().size())
        return refuseRemovingEverySpread(error);
    return restoreMasters(false, error);
}

bool VRNNewMasterSpreadCmd::redo(platform::Error *error)
{
    // Brings back the recorded state, so no second spread is created.
    return restoreMasters(true, error);
}
