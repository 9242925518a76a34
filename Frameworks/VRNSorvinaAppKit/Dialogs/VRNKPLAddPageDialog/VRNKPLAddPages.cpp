/*
 * Works out where and how new pages are inserted and carries this out as one command. prepare sets
 * starting values from the document and the defaults, the range methods keep fromPage from passing
 * toPage, and apply checks the values, stores the border and column settings in the model and
 * processes the command. Page numbers count from 1, whereas insertion indexes and template ranges
 * count from 0. masterIndex is a position in the list from masterSpreads.
 */
#include "Dialogs/VRNKPLAddPageDialog/VRNKPLAddPages.h"

#include "Dialogs/VRNDocumentSettingsDialog/VRNDocumentSettingsDialog.h"
#include "DocumentSystem/VRNPageCountFields/VRNPageCountFields.h"
#include "VRNSorvinaAppKit.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLPageContainer/KPLPageContainer.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerRepresentation.h"
#include "DocumentModel/KPLPageFormat/KPLPageFormat.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLPageRepresentation/KPLPageRepresentation.h"
#include "DocumentModelCommands/Pages/VRNNewPageCmd.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"
#include "VRNSorvinaCore.h"
#include "ViewModels/VRNKPLPageContainerRepresentationViewModel/VRNKPLPageContainerRepresentationViewModel.h"
#include "ViewModels/VRNKPLPageContainerViewModel/VRNKPLPageContainerViewModel.h"
#include "ViewModels/VRNKPLPageLayoutManagerViewModel/VRNKPLPageLayoutManagerViewModel.h"

#include "Commands/ApplicationCommands.h"

using namespace platform;

namespace {

// Gives null for a null object as well as for one of another class, so callers need a single test.
KPLPageLayoutManagerPtr addPagesManager(const KPLObjectPtr &object)
{
    return std::dynamic_pointer_cast<KPLPageLayoutManager>(object);
}

} // namespace

// A document without a model or layout manager counts as having no pages.
quint64 VRNKPLAddPages::layoutPageCount(VRNDocument &document)
{
    const auto model = document.model();
    const auto layout = model ? addPagesManager(model->layoutPageManager()) : nullptr;
    return layout ? quint64(layout->countOfPageRepresentations()) : 0;
}

QList<KPLPageContainerPtr> VRNKPLAddPages::masterSpreads(VRNDocument &document)
{
    QList<KPLPageContainerPtr> spreads;
    const auto model = document.model();
    const auto masters = model ? addPagesManager(model->masterPageManager()) : nullptr;
    if (!masters)
        return spreads;
    // Through the master sequence's view model: its entries in spread order.
    const auto sequence = VRNKPLPageLayoutManagerViewModel::viewModelForPageLayoutManager(masters);
    // An entry that lacks a representation or container is skipped. Positions in the result can
    // therefore differ from positions in the sequence, and masterIndex refers to the result.
    for (const ObjectPtr &entry : sequence->pageContainerRepresentationViewModels())
        if (const auto viewModel =
                std::dynamic_pointer_cast<VRNKPLPageContainerRepresentationViewModel>(entry))
            if (const auto representation = viewModel->pageContainerRepresentation())
                if (const auto container = representation->pageContainer())
                    spreads.append(container);
    return spreads;
}

// Gives one name per spread in the order of masterSpreads, even if a name is empty, so that an
// index into the names also fits the spreads.
QStringList VRNKPLAddPages::masterSpreadNames(VRNDocument &document)
{
    QStringList names;
    for (const auto &spread : masterSpreads(document))
        names.append(VRNKPLPageContainerViewModel::viewModelForPageContainer(spread)
                         ->valueForKey(QStringLiteral("name"))
                         .toString());
    return names;
}

void VRNKPLAddPages::prepare(VRNDocument &document, quint64 proposedPageIndex)
{
    const quint64 count = layoutPageCount(document);
    // An index past the end is moved to the last page: with 12 pages, 20 becomes 11 and the page
    // number 12. The test for 0 is needed because count - 1 would wrap around in unsigned
    // arithmetic.
    const quint64 index = count > 0 ? std::min(proposedPageIndex, count - 1) : proposedPageIndex;
    numberOfPages = 1;
    pageNumber = index + 1;
    // The page size comes from the document defaults, while the borders and columns below come
    // from the document itself.
    pageWidth =
        VRNDocumentSettingsDialog::documentDefaultValueForKey(KPLDefaultDocPageSizeWidth).toFloat();
    pageHeight = VRNDocumentSettingsDialog::documentDefaultValueForKey(KPLDefaultDocPageSizeHeight)
                     .toFloat();
    fromPage = 1;
    // The template range starts as the whole layout, and as 1 to 1 when there are no pages.
    toPage = std::max<quint64>(1, count);
    takeOverLayout = false;
    // -1 stands for no master; otherwise the first spread is preselected.
    masterIndex = masterSpreads(document).isEmpty() ? -1 : 0;
    if (const auto model = document.model()) {
        borderTop = model->attribute(KPLDocTopBorderAttributeName).toDouble();
        borderLeft = model->attribute(KPLDocLeftBorderAttributeName).toDouble();
        borderBottom = model->attribute(KPLDocBottomBorderAttributeName).toDouble();
        borderRight = model->attribute(KPLDocRightBorderAttributeName).toDouble();
        // A missing attribute converts to 0, which is raised to one column.
        columns = std::max<quint64>(1, model->attribute(KPLDocColumnsAttributeName).toULongLong());
        columnDistance = model->attribute(KPLDocColumnsDistanceAttributeName).toDouble();
    }
}

// Turns the 1-based page number into a 0-based position: before page 5 gives 4, after page 5 gives
// 5.
qint64 VRNKPLAddPages::insertionIndex() const
{
    return after ? qint64(pageNumber) : qint64(pageNumber) - 1;
}

// Moves the end along only when the start passes it: for 3 to 5, a start of 8 gives 8 to 8, while
// a start of 2 gives 2 to 5.
void VRNKPLAddPages::fromPageChanged(quint64 page)
{
    fromPage = page;
    if (toPage < fromPage)
        toPage = fromPage;
}

// The counterpart for the end: for 4 to 9, an end of 2 gives 2 to 2.
void VRNKPLAddPages::toPageChanged(quint64 page)
{
    toPage = page;
    if (toPage < fromPage)
        fromPage = toPage;
}

bool VRNKPLAddPages::apply(VRNDocument &document, Error *error) const
{
    const auto model = document.model();
    const auto layout = model ? addPagesManager(model->layoutPageManager()) : nullptr;
    const quint64 count = layoutPageCount(document);
    // These checks come before the first change to the model, so a refusal here leaves the
    // document as it was. Page number 1 is accepted even when the layout has no pages.
    if (!layout || numberOfPages < 1 || pageNumber < 1 ||
        pageNumber > std::max<quint64>(1, count)) {
        setError(error, Error::withDescription(VRNSorvinaAppKitErrorDomain, 6,
                                               QStringLiteral("The pages cannot be inserted "
                                                              "there.")));
        return false;
    }
    // The document's settings for new pages: not undoable, but a change of
    // the document.
    model->setAttribute(KPLDocTopBorderAttributeName, borderTop);
    model->setAttribute(KPLDocBottomBorderAttributeName, borderBottom);
    model->setAttribute(KPLDocLeftBorderAttributeName, borderLeft);
    model->setAttribute(KPLDocRightBorderAttributeName, borderRight);
    model->setAttribute(KPLDocColumnsAttributeName, qulonglong(columns));
    model->setAttribute(KPLDocColumnsDistanceAttributeName, columnDistance);
    document.updateChangeCount(DocumentChangeType::Done);

    // Read back from the model after the settings were written, so the command works with the
    // borders the model now holds.
    const KPLDoc::BorderInsets borders = model->borderInsets();
    KPLPageBorderInsets insets;
    insets.top = borders.top;
    insets.left = borders.left;
    insets.bottom = borders.bottom;
    insets.right = borders.right;
    // The spreads are collected afresh, so the stored index is checked against the present list.
    // No master is passed when a layout is taken over or the index is out of bounds.
    const auto masters = masterSpreads(document);
    const KPLPageContainerPtr master =
        !takeOverLayout && masterIndex >= 0 && masterIndex < masters.size() ? masters[masterIndex]
                                                                            : nullptr;
    // The range is a 0-based start and a length: pages 3 to 5 become Range(2, 3). The empty range
    // means that no layout is taken over.
    const Range templateRange = takeOverLayout && toPage >= fromPage && fromPage >= 1
                                    ? Range(qint64(fromPage - 1), qint64(toPage - fromPage + 1))
                                    : Range(0, 0);
    const auto format =
        KPLPageFormat::pageFormatWithSize(Size(float(pageWidth), float(pageHeight)));
    const ObjectPtr target = document.self();
    const bool inserted = VRNAppKit::createAndProcessCommandOfClass(
        VRNNewPageCmd::staticClass(),
        [&](const VRNCommandPtr &made, Error *prepError) {
            // The cast relies on the class passed above being VRNNewPageCmd; change both together.
            auto &command = static_cast<VRNNewPageCmd &>(*made);
            command.setTarget(target);
            command.setName(
                VRNSorvinaAppKit::localizedString(QStringLiteral("VRNKPLPageDialogInsertPages"),
                                                  QStringLiteral("VRNKPLAddPageDialogAdditional")));
            command.setReformatPages(true);
            command.setTemplateLayoutPageRange(templateRange);
            command.setLayoutCopyFlags(1);
            // The column values also come from the model, so the settings must be written before
            // this runs.
            command.setColumnCount(model->attribute(KPLDocColumnsAttributeName).toULongLong());
            command.setColumnBarWidth(
                model->attribute(KPLDocColumnsDistanceAttributeName).toDouble());
            command.setBorderInsets(insets);
            return command.prepareWithPageLayoutManager(layout, numberOfPages, insertionIndex(),
                                                        format, master, prepError);
        },
        error);
    // Fields that show the page count or page numbers show the new ones,
    // also after undo and redo.
    if (inserted) {
        VRNPageCountFields::updatePageFieldsOfDocumentModel(*model);
        VRNPageCountFields::updatePageFieldsAfterUndoAndRedo(model, document.undoManager());
    }
    return inserted;
}
