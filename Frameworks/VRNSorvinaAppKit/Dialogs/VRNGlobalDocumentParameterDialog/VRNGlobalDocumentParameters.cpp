/*
 * Reads page layout, page format, borders and columns from a document and writes the chosen groups
 * back as one undo step. reloadFromDocument takes its values from the first layout page and the
 * layout manager. apply works in two phases: it first compares the wanted values with the document
 * and returns early if nothing differs, then runs the needed commands inside one command sequence,
 * which is aborted at the first failure. PageBordersAndColumns follows the same split, comparing
 * in its constructor and changing pages in apply.
 */
#include "Dialogs/VRNGlobalDocumentParameterDialog/VRNGlobalDocumentParameters.h"

#include "VRNSorvinaAppKit.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLPageFormat/KPLPageFormat.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLPageRepresentation/KPLPageRepresentation.h"
#include "DocumentModelCommands/Generic/VRNAddAttributesCmd.h"
#include "DocumentModelCommands/Pages/VRNSetPageFormatCmd.h"
#include "DocumentModelCommands/Pages/VRNSetPageLayoutCmd.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"
#include "ViewModels/VRNKPLPageRepresentationViewModel/VRNKPLPageRepresentationViewModel.h"

#include "Commands/ApplicationCommands.h"

#include <cmath>
#include <functional>

using namespace platform;

namespace {

const QString GlobalParameterTable = QStringLiteral("VRNGlobalDocumentParameterDialogAdditional");

// Null for a null object as well as for one of another class, so callers need a single check.
KPLPageLayoutManagerPtr parameterPageManager(const KPLObjectPtr &object)
{
    return std::dynamic_pointer_cast<KPLPageLayoutManager>(object);
}

} // namespace

namespace VRNDocumentParameterApplying {

// The tolerance absorbs the rounding of sizes that have passed through float: near 595 that error
// is at most about 0.00003, which counts as equal, while a change of 0.001 counts as different.
bool differs(double a, double b)
{
    return std::abs(a - b) > 0.0001;
}

// Works out what has to change without touching a page. Each requested value is compared with the
// pages one by one, and the view models of those that differ are collected under its key. With a
// left inset of 20 wanted and pages at 20, 15 and 20, the change for leftBorderInset holds the
// second page alone.
PageBordersAndColumns::PageBordersAndColumns(const QList<KPLPageRepresentationPtr> &pages,
                                             const Values &values)
{
    struct PageValue
    {
        QString key;
        QVariant value;
        // These functions refer to the constructor's values argument, so they must not outlive the
        // constructor. What is kept in m_changes is the key, the value and the view models.
        std::function<bool(const KPLPageRepresentation &)> differs;
    };
    QList<PageValue> pageValues;
    if (values.borders) {
        pageValues.append({QStringLiteral("leftBorderInset"), values.left,
                           [&](const KPLPageRepresentation &page) {
                               return differs(page.leftBorderInset(), values.left);
                           }});
        pageValues.append({QStringLiteral("rightBorderInset"), values.right,
                           [&](const KPLPageRepresentation &page) {
                               return differs(page.rightBorderInset(), values.right);
                           }});
        pageValues.append(
            {QStringLiteral("topBorderInset"), values.top, [&](const KPLPageRepresentation &page) {
                 return differs(page.topBorderInset(), values.top);
             }});
        pageValues.append({QStringLiteral("bottomBorderInset"), values.bottom,
                           [&](const KPLPageRepresentation &page) {
                               return differs(page.bottomBorderInset(), values.bottom);
                           }});
    }
    if (values.columns) {
        // The count is a whole number and compared exactly; the bar width goes through the
        // tolerance.
        pageValues.append({QStringLiteral("columnCount"), qulonglong(values.columnCount),
                           [&](const KPLPageRepresentation &page) {
                               return page.columnCount() != values.columnCount;
                           }});
        pageValues.append({QStringLiteral("columnBarWidth"), values.columnBarWidth,
                           [&](const KPLPageRepresentation &page) {
                               return differs(page.columnBarWidth(), values.columnBarWidth);
                           }});
    }
    for (const PageValue &pageValue : pageValues) {
        Change change{pageValue.key, pageValue.value, {}};
        for (const KPLPageRepresentationPtr &page : pages)
            if (pageValue.differs(*page))
                change.viewModels.append(
                    VRNKPLPageRepresentationViewModel::viewModelForPageRepresentation(page));
        // Dropping values that no page needs keeps the view model lists in m_changes non-empty,
        // which apply relies on when it takes the first one.
        if (!change.viewModels.isEmpty())
            m_changes.append(change);
    }
}

bool PageBordersAndColumns::changesPages() const
{
    return !m_changes.isEmpty();
}

// Sends one call per value to the first view model, with the full list of view models to change.
// It stops at the first failure and leaves earlier changes in place, so the caller has to run it
// inside a command sequence it can abort.
bool PageBordersAndColumns::apply(Error *failure) const
{
    for (const Change &change : m_changes) {
        if (!std::static_pointer_cast<VRNKPLPageRepresentationViewModel>(change.viewModels.first())
                 ->setValueForKeyOfObjects(change.viewModels, change.value, change.key, failure))
            return false;
    }
    return true;
}

} // namespace VRNDocumentParameterApplying

// Clears the change flags, so nothing is applied until a group is switched on. The first page in
// sorted order stands for the whole document, even if later pages differ. Without a model, a
// layout manager or pages, the size and borders fall back to defaults, the column count to 1 and
// the column distance to 0.
void VRNGlobalDocumentParameters::reloadFromDocument(VRNDocument &document)
{
    changePageMode = changePageFormat = changeBorders = changeColumns = false;
    const auto model = document.model();
    const auto layout = model ? parameterPageManager(model->layoutPageManager()) : nullptr;
    const QList<KPLPageRepresentationPtr> pages =
        layout ? KPLPageLayoutManager::sortedPageRepresentations(layout->pageRepresentations())
               : QList<KPLPageRepresentationPtr>();
    const KPLPageRepresentationPtr first = pages.isEmpty() ? nullptr : pages.first();
    const auto format = first ? first->pageFormat() : nullptr;
    const Size size = format ? format->pageFormatSize() : Size();
    pageWidth = float(size.width);
    pageHeight = float(size.height);
    const KPLPageBorderInsets insets = first ? first->borderInsets() : KPLPageBorderInsets();
    borderTop = insets.top;
    borderLeft = insets.left;
    borderBottom = insets.bottom;
    borderRight = insets.right;
    // Never below 1, matching the lower limit used in readFields and apply.
    columns = first ? std::max<quint64>(1, first->columnCount()) : 1;
    columnDistance = first ? first->columnBarWidth() : 0;
    doublePages = layout && layout->doublePages();
    firstPageRight = layout && layout->rightFirstPage();
}

// 0 for upright, 1 for wide and 2 for square: 210 x 297 gives 0, 297 x 210 gives 1 and 200 x 200
// gives 2.
int VRNGlobalDocumentParameters::orientation() const
{
    if (pageWidth < pageHeight)
        return 0;
    return pageWidth > pageHeight ? 1 : 2;
}

void VRNGlobalDocumentParameters::swapWidthAndHeight()
{
    std::swap(pageWidth, pageHeight);
}

// Returns true when the changes are made or none are needed. The checks and comparisons come
// first, so a refused value or a form without real changes opens no sequence. Once a sequence is
// open, the later paths either end or abort it.
bool VRNGlobalDocumentParameters::apply(VRNDocument &document, Error *error) const
{
    const auto model = document.model();
    const auto layout = model ? parameterPageManager(model->layoutPageManager()) : nullptr;
    const auto masters = model ? parameterPageManager(model->masterPageManager()) : nullptr;
    if (!layout) {
        setError(error, Error::withDescription(VRNSorvinaAppKitErrorDomain, 7,
                                               QStringLiteral("The document has no pages.")));
        return false;
    }
    // The size passes through single precision, as the fields hold it.
    const Size size{double(float(pageWidth)), double(float(pageHeight))};
    // Checked just when the format is to change, so an unusable size does not block the other
    // groups. The negated comparison also catches NaN; an infinite size passes it and needs the
    // isfinite tests.
    if (changePageFormat && (!(size.width > 0 && size.height > 0) || !std::isfinite(size.width) ||
                             !std::isfinite(size.height))) {
        setError(error, Error::withDescription(VRNSorvinaAppKitErrorDomain, 7,
                                               QStringLiteral("The page size must be positive.")));
        return false;
    }
    const QList<KPLPageRepresentationPtr> layoutPages =
        KPLPageLayoutManager::sortedPageRepresentations(layout->pageRepresentations());
    // Without a master page manager the list is empty, and the format step then skips the masters.
    const QList<KPLPageRepresentationPtr> masterPages =
        masters ? masters->pageRepresentations() : QList<KPLPageRepresentationPtr>();

    // What each group changes; a group that changes nothing runs nothing.
    const bool modeChanges = changePageMode && (layout->doublePages() != doublePages ||
                                                layout->rightFirstPage() != firstPageRight);
    // A page without a format counts as 0 x 0 and so is among the pages to change for a size such
    // as 595 x 842.
    auto pagesOfOtherSize = [&](const QList<KPLPageRepresentationPtr> &pages) {
        QList<KPLPageRepresentationPtr> other;
        for (const KPLPageRepresentationPtr &page : pages) {
            const auto format = page->pageFormat();
            const Size current = format ? format->pageFormatSize() : Size();
            if (VRNDocumentParameterApplying::differs(current.width, size.width) ||
                VRNDocumentParameterApplying::differs(current.height, size.height))
                other.append(page);
        }
        return other;
    };
    // The document stores a preferred size apart from its pages. It can need a change when the
    // pages do not: with pages at 595 x 842 and a stored width of 612, just the attribute command
    // runs.
    const bool preferredSizeChanges =
        changePageFormat &&
        (VRNDocumentParameterApplying::differs(
             model->attribute(KPLDocPreferredPageWidthAttributeName).toDouble(), size.width) ||
         VRNDocumentParameterApplying::differs(
             model->attribute(KPLDocPreferredPageHeightAttributeName).toDouble(), size.height));
    const bool formatChanges =
        changePageFormat && (preferredSizeChanges || !pagesOfOtherSize(masterPages).isEmpty() ||
                             !pagesOfOtherSize(layoutPages).isEmpty());
    // Covers the layout pages; master pages keep their borders and columns. The values are matched
    // by position, with the insets in the order top, left, bottom, right. The pages are compared
    // here, before a command has run, and changed at the end.
    const VRNDocumentParameterApplying::PageBordersAndColumns bordersAndColumns(
        layoutPages, {changeBorders, borderTop, borderLeft, borderBottom, borderRight,
                      changeColumns, std::max<quint64>(1, columns), columnDistance});
    const bool pagesChange = bordersAndColumns.changesPages();
    if (!modeChanges && !formatChanges && !pagesChange)
        return true; // nothing to apply, no undo step

    const ObjectPtr target = document.self();
    // Groups the commands below into one undo step. If no sequence can be opened nothing has been
    // changed yet, so returning needs no abort.
    const VRNCommandSequencePtr sequence = VRNAppKit::beginCommandSequence();
    if (!sequence) {
        setError(error, Error::withDescription(VRNSorvinaAppKitErrorDomain, 7,
                                               QStringLiteral("The changes could not be grouped "
                                                              "for undo.")));
        return false;
    }
    sequence->setTarget(target);
    sequence->setName(VRNSorvinaAppKit::localizedString(
        QStringLiteral("VRNGlobalDocumentParameterChanged"), GlobalParameterTable));
    // Collected apart from the caller's error, which may be null, so that the failure branch can
    // tell whether a step gave a reason.
    Error failure;
    // Gates the steps: after one fails, the later ones are skipped and control falls through to
    // the abort.
    bool done = true;
    if (modeChanges)
        done = VRNDocumentParameterApplying::runCommand<VRNSetPageLayoutCmd>(
            target, &failure, [&](VRNSetPageLayoutCmd &command, Error *e) {
                return command.prepareWithDocumentModel(model, doublePages, firstPageRight, e);
            });
    if (done && formatChanges) {
        // One format object serves both the master and the layout pages.
        const auto format = KPLPageFormat::pageFormatWithSize(size);
        // Master pages first, then layout pages; a manager without pages of
        // another size runs no command (the command needs pages).
        const QList<std::pair<KPLPageLayoutManagerPtr, QList<KPLPageRepresentationPtr>>>
            reformatted = {{masters, pagesOfOtherSize(masterPages)},
                           {layout, pagesOfOtherSize(layoutPages)}};
        // Both page lists were gathered before this loop, so the command on the masters does not
        // affect which layout pages are chosen.
        for (const auto &managerPages : reformatted) {
            // Skips what is left after a failure, a missing master manager, and a manager whose
            // pages already have the size.
            if (!done || !managerPages.first || managerPages.second.isEmpty())
                continue;
            done = VRNDocumentParameterApplying::runCommand<VRNSetPageFormatCmd>(
                target, &failure, [&](VRNSetPageFormatCmd &command, Error *e) {
                    return command.prepareWithPageLayoutManager(managerPages.first,
                                                                managerPages.second, format, e);
                });
        }
        // Width and height are written together even if one of them already matches.
        if (done && preferredSizeChanges)
            done = VRNDocumentParameterApplying::runCommand<VRNAddAttributesCmd>(
                target, &failure, [&](VRNAddAttributesCmd &command, Error *e) {
                    return command.prepareWithModelObjects(
                        {model},
                        {{KPLDocPreferredPageWidthAttributeName, size.width},
                         {KPLDocPreferredPageHeightAttributeName, size.height}},
                        e);
                });
    }
    // Borders and columns through the pages' view models: one command per
    // value for every page that differs.
    if (done)
        done = bordersAndColumns.apply(&failure);
    // Aborting drops the sequence with the steps already run. No error is requested from the
    // abort, so the reason for the failed step is what the caller gets.
    if (!done) {
        VRNAppKit::abortCommandSequence(sequence, nullptr);
        // A step may fail without giving a reason; the caller then gets a general message instead
        // of an empty error.
        if (failure.isNull())
            failure = Error::withDescription(
                VRNSorvinaAppKitErrorDomain, 7,
                VRNSorvinaAppKit::localizedString(
                    QStringLiteral("VRNGlobalDocumentParameterFailed"), GlobalParameterTable));
        setError(error, failure);
        return false;
    }
    // Closing the sequence can fail too, so its result and error are the ones returned.
    return VRNAppKit::endCommandSequence(sequence, error);
}
