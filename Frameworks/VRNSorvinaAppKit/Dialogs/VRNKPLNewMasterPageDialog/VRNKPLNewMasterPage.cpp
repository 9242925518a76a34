/*
 * Holds the settings for a new master spread and adds that spread to the document. prepare() comes
 * first and fills the fields with starting values, which can be altered until apply() uses them.
 * The page-count methods keep left and right pages adding up to the total. apply() writes margins
 * and columns to the document's attributes, runs the command that appends the spread, then names
 * and labels the result.
 */
#include "Dialogs/VRNKPLNewMasterPageDialog/VRNKPLNewMasterPage.h"

#include "Dialogs/VRNDocumentSettingsDialog/VRNDocumentSettingsDialog.h"
#include "VRNSorvinaAppKit.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLPageContainer/KPLPageContainer.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerRepresentation.h"
#include "DocumentModel/KPLPageFormat/KPLPageFormat.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModelCommands/Spreads/VRNNewMasterSpreadCmd.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"
#include "VRNSorvinaCore.h"
#include "ViewModels/VRNKPLPageLayoutManagerViewModel/VRNKPLPageLayoutManagerViewModel.h"

#include "Categories/StringExtensions.h"
#include "Commands/ApplicationCommands.h"

#include <algorithm>

using namespace platform;

namespace {

const QString NewMasterTable = QStringLiteral("VRNKPLNewMasterPageDialogAdditional");

// Null when the view model, its manager or a document model of the right class is absent, so one
// test covers the whole chain.
std::shared_ptr<KPLDoc> newMasterModel(const std::shared_ptr<VRNKPLPageLayoutManagerViewModel> &vm)
{
    const auto manager = vm ? vm->pageLayoutManager() : nullptr;
    return manager ? std::dynamic_pointer_cast<KPLDoc>(manager->documentModel()) : nullptr;
}

} // namespace

void VRNKPLNewMasterPage::prepare(const std::shared_ptr<VRNKPLPageLayoutManagerViewModel> &masters)
{
    m_masters = masters;
    const auto manager = masters ? masters->pageLayoutManager() : nullptr;
    doublePages = manager && manager->doublePages();
    name = VRNSorvinaAppKit::localizedString(
        QStringLiteral("VRNKPLMasterPageDialogAddNewMasterPageName"), NewMasterTable);
    colorLabel = 0;
    // The page size starts from the new-document defaults, whereas margins and columns further
    // down come from the open document's own attributes.
    pageWidth =
        VRNDocumentSettingsDialog::documentDefaultValueForKey(KPLDefaultDocPageSizeWidth).toFloat();
    pageHeight = VRNDocumentSettingsDialog::documentDefaultValueForKey(KPLDefaultDocPageSizeHeight)
                     .toFloat();
    // Must be set before pagesChanged(), which limits the count to it. A facing document thus
    // starts with 2 pages, one on each side, and any other with 1.
    maximumPages = doublePages ? 2 : 1;
    pagesChanged(maximumPages);
    if (const auto model = newMasterModel(masters)) {
        borderTop = model->attribute(KPLDocTopBorderAttributeName).toDouble();
        borderLeft = model->attribute(KPLDocLeftBorderAttributeName).toDouble();
        borderBottom = model->attribute(KPLDocBottomBorderAttributeName).toDouble();
        borderRight = model->attribute(KPLDocRightBorderAttributeName).toDouble();
        // A missing or zero column attribute is read as one column.
        columns = std::max<quint64>(1, model->attribute(KPLDocColumnsAttributeName).toULongLong());
        columnDistance = model->attribute(KPLDocColumnsDistanceAttributeName).toDouble();
    }
}

// Limits the count to 1 up to maximumPages and splits it, an odd page going to the left. With a
// maximum of 2, asking for 5 gives 2 pages, 1 left and 1 right; asking for 0 gives 1 page, on the
// left. The inner max() keeps the upper limit from falling below the lower one, which std::clamp
// does not allow.
void VRNKPLNewMasterPage::pagesChanged(quint64 pages)
{
    numberOfPages = std::clamp<quint64>(pages, 1, std::max<quint64>(1, maximumPages));
    rightPages = numberOfPages / 2;
    leftPages = numberOfPages - rightPages;
}

// The total stays fixed and the other side takes the rest: with 2 pages, a left count of 5 becomes
// 2 and the right 0. Limiting before subtracting matters because the counts are unsigned and would
// wrap round below zero. rightPagesChanged() mirrors this.
void VRNKPLNewMasterPage::leftPagesChanged(quint64 left)
{
    leftPages = std::min(left, numberOfPages);
    rightPages = numberOfPages - leftPages;
}

void VRNKPLNewMasterPage::rightPagesChanged(quint64 right)
{
    rightPages = std::min(right, numberOfPages);
    leftPages = numberOfPages - rightPages;
}

// Checked against the names of the existing master spreads; without a view model the list is empty
// and there is nothing to clash with.
QString VRNKPLNewMasterPage::uniqueName() const
{
    return QORFoundation::uniqueStringWithString(
        name, m_masters ? m_masters->arrayOfPageContainerNames() : QStringList());
}

std::shared_ptr<KPLPageContainer> VRNKPLNewMasterPage::apply(Error *error) const
{
    const auto manager = m_masters ? m_masters->pageLayoutManager() : nullptr;
    const auto model = newMasterModel(m_masters);
    const auto document =
        model ? std::dynamic_pointer_cast<VRNDocument>(model->baseDocumentOfModel()) : nullptr;
    // Tested before the first write, so a refusal here leaves the document as it was.
    if (!manager || !document || numberOfPages < 1) {
        setError(error, Error::withDescription(VRNSorvinaAppKitErrorDomain, 8,
                                               QStringLiteral("The master page cannot be "
                                                              "added to this document.")));
        return nullptr;
    }
    // The document's settings that the new pages take: not undoable, but a
    // change of the document.
    model->setAttribute(KPLDocTopBorderAttributeName, borderTop);
    model->setAttribute(KPLDocBottomBorderAttributeName, borderBottom);
    model->setAttribute(KPLDocLeftBorderAttributeName, borderLeft);
    model->setAttribute(KPLDocRightBorderAttributeName, borderRight);
    model->setAttribute(KPLDocColumnsAttributeName, qulonglong(std::max<quint64>(1, columns)));
    model->setAttribute(KPLDocColumnsDistanceAttributeName, columnDistance);
    document->updateChangeCount(DocumentChangeType::Done);

    // The count is the index just past the last spread, so the new one is appended: with 3 spreads
    // at 0 to 2 it goes to 3. The same index finds it again after the command.
    const qint64 destination = manager->countPageContainerRepresentations();
    const auto format =
        KPLPageFormat::pageFormatWithSize(Size(float(pageWidth), float(pageHeight)));
    const ObjectPtr target = document->self();
    const bool added = VRNAppKit::createAndProcessCommandOfClass(
        VRNNewMasterSpreadCmd::staticClass(),
        [&](const VRNCommandPtr &made, Error *prepError) {
            auto &command = static_cast<VRNNewMasterSpreadCmd &>(*made);
            command.setTarget(target);
            command.setName(VRNSorvinaAppKit::localizedString(
                QStringLiteral("VRNKPLMasterPageDialogAddNewMasterPage"), NewMasterTable));
            // The page size travels as a format object, while the margins and columns are not
            // passed here: they were written to the model above.
            return command.prepareWithDocumentModel(model, numberOfPages, format, destination,
                                                    prepError);
        },
        error);
    if (!added)
        return nullptr;
    const auto spread = manager->pageContainerRepresentationAtIndex(destination);
    const auto container = spread ? spread->pageContainer() : nullptr;
    if (!container)
        return nullptr;
    // Named and labelled on the spread itself, outside the command: undoing
    // the command takes the spread out with its name.
    container->setValueForKey(uniqueName(), QStringLiteral("name"));
    container->setValueForKey(qulonglong(colorLabel), QStringLiteral("colorLabelType"));
    // Naming and labelling happen outside the command, so they are counted as a document change of
    // their own.
    document->updateChangeCount(DocumentChangeType::Done);
    return container;
}
