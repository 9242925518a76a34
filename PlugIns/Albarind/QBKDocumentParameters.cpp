/*
 * Reads a book's product, page count, borders and columns out of a document and writes changed
 * values back as a single command sequence. reloadFromDocument fills the fields; apply checks
 * them, opens the sequence and, if changePhotoBook is on, lets applyProduct work through cover,
 * page sizes, product attributes and page count, with applyProductCover called only for another
 * product type. Borders and columns come last, when the set of pages is final. A done flag links
 * the steps: after a failure no further command runs and apply aborts the sequence, so the two
 * helpers need it to be open.
 */
#include "QBKDocumentParameters.h"

#include "QBKCatalogue.h"
#include "QBKDocumentDomain.h"

#include "Dialogs/VRNGlobalDocumentParameterDialog/VRNGlobalDocumentParameters.h"
#include "Dialogs/VRNKPLAddPageDialog/VRNKPLAddPages.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLDoc/PrintInfoDocExtensions.h"
#include "DocumentModel/KPLPageFormat/KPLPageFormat.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLPageRepresentation/KPLPageRepresentation.h"
#include "DocumentModelCommands/Generic/VRNAddAttributesCmd.h"
#include "DocumentModelCommands/Generic/VRNSetPropertyCmd.h"
#include "DocumentModelCommands/Pages/VRNDeletePageCmd.h"
#include "DocumentModelCommands/Pages/VRNNewPageCmd.h"
#include "DocumentModelCommands/Pages/VRNSetPageFormatCmd.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"
#include "ViewModels/VRNKPLPageRepresentationViewModel/VRNKPLPageRepresentationViewModel.h"

#include <cmath>
#include <functional>

using namespace platform;

namespace {

KPLPageLayoutManagerPtr qbkParameterManager(const KPLObjectPtr &object)
{
    return std::dynamic_pointer_cast<KPLPageLayoutManager>(object);
}

QList<KPLPageRepresentationPtr> qbkSortedPages(const KPLPageLayoutManagerPtr &manager)
{
    return manager ? KPLPageLayoutManager::sortedPageRepresentations(manager->pageRepresentations())
                   : QList<KPLPageRepresentationPtr>();
}

} // namespace

bool QBKDocumentParameters::reloadFromDocument(VRNDocument &document)
{
    // The flags are cleared before any test can fail. On a false return the borders, columns, page
    // count and name keep their former values.
    changePhotoBook = changeBorders = changeColumns = false;
    const auto model = document.model();
    if (!model || !QBKGetProductAndFormatTypeFromDocument(*model, &type, &format))
        return false;
    const QList<KPLPageRepresentationPtr> pages =
        qbkSortedPages(qbkParameterManager(model->layoutPageManager()));
    // The first layout page stands for the whole book, so pages that differ from it do not show up
    // in these values. Without pages the counts are 0 and the insets are default ones.
    const KPLPageRepresentationPtr first = pages.isEmpty() ? nullptr : pages.first();
    const KPLPageBorderInsets insets = first ? first->borderInsets() : KPLPageBorderInsets();
    borderTop = insets.top;
    borderLeft = insets.left;
    borderBottom = insets.bottom;
    borderRight = insets.right;
    columns = first ? first->columnCount() : 0;
    columnDistance = first ? first->columnBarWidth() : 0;
    pageCount = pages.size();
    name = QBKGetNameFromDocument(*model);
    return true;
}

PrintInfo QBKDocumentParameters::printInfoForProduct(const PrintInfo &current, qint64 type,
                                                     qint64 format)
{
    using namespace KPLDocExtensions;
    PrintInfo printInfo = current;
    // One bleed feeds five settings: a bleed of 8 gives a mark offset of 8 and a bleed of 8 on
    // each of the four sides. The line width and length of the marks do not depend on the product.
    const double bleed = QBKBleedWidthForProductAndFormat(type, format);
    setPrintMarksMask(printInfo, 3);
    setPrintMarksLineWidth(printInfo, 0.25);
    setPrintMarksOffset(printInfo, bleed);
    setPrintMarksLength(printInfo, 15);
    setPrintBleedTopOffset(printInfo, bleed);
    setPrintBleedBottomOffset(printInfo, bleed);
    setPrintBleedLeftOffset(printInfo, bleed);
    setPrintBleedRightOffset(printInfo, bleed);
    const double coverBleed = QBKCoverBleedWidthForProductAndFormat(type, format);
    setPrintCoverMarksLineWidth(printInfo, 0.25);
    setPrintCoverMarksOffset(printInfo, coverBleed);
    setPrintCoverMarksLength(printInfo, 15);
    setPrintCoverBleedTopOffset(printInfo, coverBleed);
    setPrintCoverBleedBottomOffset(printInfo, coverBleed);
    setPrintCoverBleedLeftOffset(printInfo, coverBleed);
    setPrintCoverBleedRightOffset(printInfo, coverBleed);
    return printInfo;
}

// The new product's print settings and cover pages (as many as it has, or
// none), in the open command sequence.
bool QBKDocumentParameters::applyProductCover(const ObjectPtr &target, const KPLDocPtr &model,
                                              qint64 currentType,
                                              const KPLPageFormatPtr &coverFormat,
                                              Error *failure) const
{
    // The marks and bleeds of the new product, in the same undo step.
    const PrintInfo printInfo = printInfoForProduct(model->printInfo(), type, format);
    bool done = VRNDocumentParameterApplying::runCommand<VRNSetPropertyCmd>(
        target, failure, [&](VRNSetPropertyCmd &command, Error *e) {
            return command.prepareWithValue(QVariant::fromValue(printInfo),
                                            QStringLiteral("printInfo"), model, e);
        });
    // The cover's fate depends on whether the document has one and whether the new type wants one.
    // An unwanted cover is removed, a wanted one has its page count adjusted, a wanted but absent
    // one is created, and if there is none and none is wanted, nothing happens.
    const auto cover = qbkParameterManager(model->coverPageManager());
    const bool coverWanted = QBKProductTypeHasCover(type);
    if (done && cover && !coverWanted) {
        // The cover goes by setting the property to a null object through a command, not directly
        // on the model, so that undo can bring the manager back.
        done = VRNDocumentParameterApplying::runCommand<VRNSetPropertyCmd>(
            target, failure, [&](VRNSetPropertyCmd &command, Error *e) {
                return command.prepareWithValue(QVariant::fromValue(ObjectPtr()),
                                                QStringLiteral("coverPageManager"), model, e);
            });
    } else if (done && cover) {
        const qint64 had = QBKNumberOfCoverPagesForProductType(currentType);
        const qint64 wanted = QBKNumberOfCoverPagesForProductType(type);
        const QList<KPLPageRepresentationPtr> coverPages = qbkSortedPages(cover);
        if (had > wanted) {
            // The cover pages from the new count on, as many as the
            // old product had more.
            const qint64 end = wanted + (coverPages.size() - had + 1);
            QList<KPLPageRepresentationPtr> dropped;
            for (const KPLPageRepresentationPtr &page : coverPages)
                if (page->globalPageIndex() >= wanted && page->globalPageIndex() < end)
                    dropped.append(page);
            // Nothing to drop means no command, and a selection of the entire cover is not
            // deleted, so the manager keeps at least one page.
            if (!dropped.isEmpty() && dropped.size() < coverPages.size())
                done = VRNDocumentParameterApplying::runCommand<VRNDeletePageCmd>(
                    target, failure, [&](VRNDeletePageCmd &command, Error *e) {
                        return command.prepareWithPageLayoutManager(cover, dropped, e);
                    });
        } else if (had < wanted) {
            // Going from 1 cover page to 4 appends 3, because the insert position is the current
            // number of cover pages. The new pages get the cover's size and no master.
            done = VRNDocumentParameterApplying::runCommand<VRNNewPageCmd>(
                target, failure, [&](VRNNewPageCmd &command, Error *e) {
                    if (!command.prepareWithPageLayoutManager(cover, quint64(wanted - had),
                                                              qint64(coverPages.size()),
                                                              coverFormat, nullptr, e))
                        return false;
                    command.setReformatPages(true);
                    return true;
                });
        }
    } else if (done && coverWanted) {
        // The new manager is built with its full number of pages, without borders, before the
        // property command puts it into the document, so undoing that one command takes the whole
        // cover away.
        const auto made = KPLPageLayoutManager::pageLayoutManagerWithPageCount(
            quint64(QBKNumberOfCoverPagesForProductType(type)), coverFormat, 0, nullptr, model,
            KPLPageBorderInsets{0, 0, 0, 0}, 0, 0);
        done = VRNDocumentParameterApplying::runCommand<VRNSetPropertyCmd>(
            target, failure, [&](VRNSetPropertyCmd &command, Error *e) {
                return command.prepareWithValue(QVariant::fromValue(ObjectPtr(made)),
                                                QStringLiteral("coverPageManager"), model, e);
            });
    }
    return done;
}

// The product, its format and page count: print settings and cover of a new
// product, the page sizes, the document's product attributes, and pages
// removed before the last one or added before it, in the open command
// sequence.
bool QBKDocumentParameters::applyProduct(VRNDocument &document, const KPLDocPtr &model,
                                         qint64 currentType, Error *failure) const
{
    const ObjectPtr target = document.self();
    const auto layout = qbkParameterManager(model->layoutPageManager());
    const auto masters = qbkParameterManager(model->masterPageManager());
    // The lists are taken before any command runs. The page-count step below slices layoutPages,
    // which is still right by then because no step before it adds or removes layout pages.
    const QList<KPLPageRepresentationPtr> layoutPages = qbkSortedPages(layout);
    const QList<KPLPageRepresentationPtr> masterPages =
        masters ? masters->pageRepresentations() : QList<KPLPageRepresentationPtr>();
    // Only the type counts here. Another format of the same type skips applyProductCover and goes
    // on to the page sizes.
    const bool newProduct = type != currentType;
    bool done = true;
    const auto pageFormat =
        KPLPageFormat::pageFormatWithSize(QBKPageSizeForProductAndFormat(type, format));
    const auto coverFormat =
        KPLPageFormat::pageFormatWithSize(QBKCoverPageSizeForProductAndFormat(type, format));
    if (newProduct)
        done = applyProductCover(target, model, currentType, coverFormat, failure);
    // Master and layout pages take the product's page size, the cover
    // its cover size.
    const QList<std::pair<KPLPageLayoutManagerPtr, QList<KPLPageRepresentationPtr>>> reformatted = {
        {masters, masterPages}, {layout, layoutPages}};
    // Masters come first, then layout pages. A missing manager or an empty page list is skipped
    // without ending the chain, since done stays as it was.
    for (const auto &managerPages : reformatted) {
        if (!done || !managerPages.first || managerPages.second.isEmpty())
            continue;
        done = VRNDocumentParameterApplying::runCommand<VRNSetPageFormatCmd>(
            target, failure, [&](VRNSetPageFormatCmd &command, Error *e) {
                return command.prepareWithPageLayoutManager(managerPages.first, managerPages.second,
                                                            pageFormat, e);
            });
    }
    // The cover manager is fetched here and not at the top, because applyProductCover may have
    // just set, removed or extended it.
    const auto cover = qbkParameterManager(model->coverPageManager());
    if (done && cover && QBKProductTypeHasCover(type)) {
        const QList<KPLPageRepresentationPtr> coverPages = cover->pageRepresentations();
        if (!coverPages.isEmpty())
            done = VRNDocumentParameterApplying::runCommand<VRNSetPageFormatCmd>(
                target, failure, [&](VRNSetPageFormatCmd &command, Error *e) {
                    return command.prepareWithPageLayoutManager(cover, coverPages, coverFormat, e);
                });
    }
    // Type, format and name are stored together, so a new name reaches the document only with
    // changePhotoBook on.
    if (done)
        done = VRNDocumentParameterApplying::runCommand<VRNAddAttributesCmd>(
            target, failure, [&](VRNAddAttributesCmd &command, Error *e) {
                return command.prepareWithModelObjects(
                    {model},
                    {{QBKKPLPhotoBookTypeKey, qulonglong(type)},
                     {QBKKPLPhotoBookFormatKey, qulonglong(format)},
                     {QBKKPLPhotoBookNameKey, name}},
                    e);
            });
    // The last page stays last: pages go or come before it.
    const qint64 count = layoutPages.size();
    if (done && count > pageCount) {
        // From 30 pages to 26, mid(25, 4) picks indexes 25 to 28, and index 29 remains as the last
        // page. This needs a pageCount of at least 1, which apply checks beforehand.
        const QList<KPLPageRepresentationPtr> dropped =
            layoutPages.mid(qsizetype(pageCount - 1), qsizetype(count - pageCount));
        done = VRNDocumentParameterApplying::runCommand<VRNDeletePageCmd>(
            target, failure, [&](VRNDeletePageCmd &command, Error *e) {
                return command.prepareWithPageLayoutManager(layout, dropped, e);
            });
    } else if (done && pageCount > count) {
        const QList<KPLPageContainerPtr> masterSpreads = VRNKPLAddPages::masterSpreads(document);
        const KPLPageContainerPtr master =
            masterSpreads.isEmpty() ? nullptr : masterSpreads.first();
        done = VRNDocumentParameterApplying::runCommand<VRNNewPageCmd>(
            target, failure, [&](VRNNewPageCmd &command, Error *e) {
                // From 26 pages to 30, 4 pages go in at position 25, so the old last page moves
                // from index 25 to 29. Without pages the position would be -1, which the max turns
                // into 0.
                if (!command.prepareWithPageLayoutManager(layout, quint64(pageCount - count),
                                                          std::max<qint64>(0, count - 1),
                                                          pageFormat, master, e))
                    return false;
                command.setTemplateLayoutPageRange(Range(0, 0));
                command.setLayoutCopyFlags(1);
                // The new pages take the columns and borders held here, whether or not
                // changeBorders and changeColumns are on.
                command.setColumnCount(columns);
                command.setColumnBarWidth(columnDistance);
                KPLPageBorderInsets insets;
                insets.top = borderTop;
                insets.left = borderLeft;
                insets.bottom = borderBottom;
                insets.right = borderRight;
                command.setBorderInsets(insets);
                command.setReformatPages(true);
                return true;
            });
    }
    return done;
}

bool QBKDocumentParameters::apply(VRNDocument &document, bool *productChanged, Error *error) const
{
    if (productChanged)
        *productChanged = false;
    const auto model = document.model();
    const auto layout = model ? qbkParameterManager(model->layoutPageManager()) : nullptr;
    qint64 currentType = -1, currentFormat = -1;
    if (!layout || !QBKGetProductAndFormatTypeFromDocument(*model, &currentType, &currentFormat)) {
        setError(error, Error::withDescription(
                            QBKDocumentDomainErrorDomain, QBKProductCannotBeCreatedError,
                            QBKLocalizedString(QStringLiteral("QBKNoProductError"))));
        return false;
    }
    // Checked before the sequence opens, so a refusal leaves nothing to abort. A type and format
    // without a page width are turned down, and so is a page count of 0, with which applyProduct
    // would cut its page list at index -1.
    if (changePhotoBook &&
        (QBKPageSizeForProductAndFormat(type, format).width <= 0 || pageCount < 1)) {
        setError(error, Error::withDescription(
                            QBKDocumentDomainErrorDomain, QBKProductCannotBeCreatedError,
                            QBKLocalizedString(QStringLiteral("QBKNoProductError"))));
        return false;
    }
    const ObjectPtr target = document.self();
    // Once the sequence is open, each path must end or abort it; a plain return would leave it
    // open.
    const VRNCommandSequencePtr sequence = VRNAppKit::beginCommandSequence();
    if (!sequence) {
        setError(error, Error::withDescription(QBKDocumentDomainErrorDomain,
                                               QBKProductCannotBeCreatedError,
                                               QStringLiteral("The changes could not be grouped "
                                                              "for undo.")));
        return false;
    }
    sequence->setTarget(target);
    sequence->setName(QBKLocalizedString(QStringLiteral("VRNGlobalDocumentParameterChanged")));
    Error failure;
    bool done = true;
    bool changed = false;
    const bool newProduct = changePhotoBook && type != currentType;
    if (changePhotoBook) {
        done = applyProduct(document, model, currentType, &failure);
        // Counts as a change even if the product, format, page count and name equal the
        // document's, because applyProduct writes the attributes regardless.
        changed = true;
    }
    // Borders and columns through the pages' view models, one command per
    // value for the pages that differ.
    if (done) {
        // The pages are listed anew because applyProduct may have added or removed some; an
        // earlier list would miss new pages and hold deleted ones.
        const VRNDocumentParameterApplying::PageBordersAndColumns bordersAndColumns(
            qbkSortedPages(layout), {changeBorders, borderTop, borderLeft, borderBottom,
                                     borderRight, changeColumns, columns, columnDistance});
        if (bordersAndColumns.changesPages()) {
            changed = true;
            done = bordersAndColumns.apply(&failure);
        }
    }
    if (!done) {
        // The abort gets no error object, so the failure that stopped the work is what the caller
        // sees.
        VRNAppKit::abortCommandSequence(sequence, nullptr);
        setError(error, failure);
        return false;
    }
    // Reached when changePhotoBook is off and no page needs other borders or columns. The result
    // is that of the abort, and productChanged stays false.
    if (!changed)
        return VRNAppKit::abortCommandSequence(sequence, error); // no undo step
    if (!VRNAppKit::endCommandSequence(sequence, error))
        return false;
    // Set only once the sequence has ended well, so a caller that swaps editors on this flag does
    // not do so after a failed change.
    if (productChanged)
        *productChanged = newProduct;
    return true;
}
