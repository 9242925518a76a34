/*
 * Moves the document-setup values between plain numbers and their two homes: a document's model or
 * the new-document defaults. Loading reads attributes and print settings, showing 0 for a bleed
 * that is not stored. Applying to a document checks the size and count, compares the values with
 * the model, then runs one command per kind of change inside a command sequence; a step runs only
 * while the earlier ones succeeded. Writing the defaults bypasses commands and goes straight into
 * the user defaults.
 */
#include "Dialogs/VRNKPLDocumentSetupViewController/VRNKPLDocumentSetup.h"

#include "Dialogs/VRNDocumentSettingsDialog/VRNDocumentSettingsDialog.h"
#include "DocumentDomains/VRNDefaultDocumentDomain/VRNDefaultDocumentDomain.h"
#include "DocumentSystem/VRNPageCountFields/VRNPageCountFields.h"
#include "VRNSorvinaAppKit.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLPageFormat/KPLPageFormat.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLPageRepresentation/KPLPageRepresentation.h"
#include "DocumentModelCommands/Document/VRNSetBleedOffsetsCmd.h"
#include "DocumentModelCommands/Generic/VRNAddAttributesCmd.h"
#include "DocumentModelCommands/Pages/VRNDeletePageCmd.h"
#include "DocumentModelCommands/Pages/VRNNewPageCmd.h"
#include "DocumentModelCommands/Pages/VRNSetPageFormatCmd.h"
#include "DocumentModelCommands/Pages/VRNSetPageLayoutCmd.h"
#include "DocumentSystem/VRNArchivedPrintInfo/VRNArchivedPrintInfo.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"
#include "DocumentSystem/VRNPrintInfoAttributes/VRNPrintInfoAttributes.h"
#include "VRNSorvinaCore.h"

#include "Commands/ApplicationCommands.h"

#include "Documents/PrintInfo.h"
#include "Foundation/UserDefaults.h"

#include <cmath>
#include <functional>

using namespace platform;

namespace {

// String table of the two localized texts used here, the too-few-pages message and the undo name.
const QString SetupTable = QStringLiteral("VRNDefaultDocumentDomainAdditional");

// Sides may differ by up to 0.0001, so rounding does not count as a change: widths 595.27561 and
// 595.27559 match, 595.27 and 595.28 do not. This decides both whether the size changed and which
// pages follow the new one.
bool similarSizes(const Size &a, const Size &b)
{
    return std::abs(a.width - b.width) <= 0.0001 && std::abs(a.height - b.height) <= 0.0001;
}

// The four bleeds of print settings, top, bottom, left, right; NaN where
// none is stored.
std::array<double, 4> setupBleedsOf(const PrintInfo &printInfo)
{
    // A missing key would convert to 0 and look like a stored zero bleed, so it becomes NaN
    // instead.
    auto read = [&](const QString &key) {
        const QVariant value = printInfo.dictionary().value(key);
        return value.isValid() ? value.toDouble() : std::nan("");
    };
    return {read(VRNPrintBleedTopOffsetAttributeName), read(VRNPrintBleedBottomOffsetAttributeName),
            read(VRNPrintBleedLeftOffsetAttributeName),
            read(VRNPrintBleedRightOffsetAttributeName)};
}

// The negated form matters: a comparison with NaN is false, so testing for "greater than 1e-6"
// would call a missing bleed equal. As written, a missing bleed differs even from a wanted 0.
bool differs(double stored, double wanted)
{
    // A NaN (nothing stored) counts as a difference.
    return !(std::abs(stored - wanted) <= 1e-6);
}

// Uses the stored archive when it is a byte array that decodes, otherwise a new PrintInfo with
// KPLDoc's defaults. The decoding error is dropped because the fallback answers it.
PrintInfo defaultsPrintInfo()
{
    const QVariant data =
        VRNDocumentSettingsDialog::documentDefaultValueForKey(KPLDefaultPrintInfoData);
    if (data.userType() == QMetaType::QByteArray)
        if (auto info = VRNArchivedPrintInfo::printInfoFromData(data.toByteArray(), nullptr))
            return *info;
    PrintInfo info;
    KPLDoc::applyDefaultsToPrintInfo(info);
    return info;
}

// Null for a missing object as well as for one of another class, so callers test the result.
KPLPageLayoutManagerPtr setupPageManager(const KPLObjectPtr &object)
{
    return std::dynamic_pointer_cast<KPLPageLayoutManager>(object);
}

// Creates, prepares and carries out one command of the class aimed at the
// document.
template <typename T>
bool runSetupCommand(const ObjectPtr &document, Error *error,
                     const std::function<bool(T &, Error *)> &prepare)
{
    // The static_cast has no runtime check; it relies on the command being made from T's own
    // class. The target is set first, so prepare finds it in place.
    return VRNAppKit::createAndProcessCommandOfClass(
        T::staticClass(),
        [&](const VRNCommandPtr &command, Error *prepError) {
            command->setTarget(document);
            return prepare(static_cast<T &>(*command), prepError);
        },
        error);
}

} // namespace

void VRNKPLDocumentSetup::reloadFromDocument(VRNDocument *document)
{
    PrintInfo printInfo;
    const auto model = document ? document->model() : nullptr;
    // A document without a model is treated like no document and shows the defaults.
    if (model) {
        const auto layout = setupPageManager(model->layoutPageManager());
        // Without a page manager the count is 0, which validateNumberOfPages refuses.
        numberOfPages = layout ? quint64(layout->countOfPageRepresentations()) : 0;
        doublePageMode = model->attribute(KPLDoublePageAttributeName).toBool();
        firstPageIsRightPage = model->attribute(KPLRightFirstPageAttributeName).toBool();
        pageWidth = model->attribute(KPLDocPreferredPageWidthAttributeName).toDouble();
        pageHeight = model->attribute(KPLDocPreferredPageHeightAttributeName).toDouble();
        // A document that never recorded its size shows its first page's.
        if (!(pageWidth > 0 && pageHeight > 0) && layout && layout->countOfPageRepresentations()) {
            // The page count in the condition keeps first() off an empty list.
            const auto format = layout->pageRepresentations().first()->pageFormat();
            const Size size = format ? format->pageFormatSize() : Size();
            pageWidth = size.width;
            pageHeight = size.height;
        }
        printInfo = model->printInfo();
    } else {
        auto value = [](const QString &key) {
            return VRNDocumentSettingsDialog::documentDefaultValueForKey(key);
        };
        // Clamped before the cast: a stored -1 would otherwise become 18446744073709551615 pages.
        numberOfPages =
            quint64(std::max<qlonglong>(0, value(KPLDefaultDocPageNumber).toLongLong()));
        doublePageMode = value(KPLDefaultDocDoublePages).toBool();
        firstPageIsRightPage = value(KPLDefaultDocRightFirstPage).toBool();
        pageWidth = value(KPLDefaultDocPageSizeWidth).toDouble();
        pageHeight = value(KPLDefaultDocPageSizeHeight).toDouble();
        printInfo = defaultsPrintInfo();
    }
    const auto bleeds = setupBleedsOf(printInfo);
    // NaN must not reach the form, so a missing bleed shows as 0. applyToDocument reads the print
    // settings again and can still tell missing from zero.
    auto orZero = [](double v) { return std::isnan(v) ? 0.0 : v; };
    topBleed = orZero(bleeds[0]);
    bottomBleed = orZero(bleeds[1]);
    leftBleed = orZero(bleeds[2]);
    rightBleed = orZero(bleeds[3]);
}

// Compares exactly, without the tolerance of similarSizes: 595 by 842 gives 0, 842 by 595 gives 1,
// 500 by 500 gives 2.
int VRNKPLDocumentSetup::orientation() const
{
    if (pageWidth < pageHeight)
        return 0;
    return pageWidth > pageHeight ? 1 : 2;
}

// A square page is left alone because a swap would change nothing, and values other than 0 and 1
// are ignored. From 595 by 842, wanting 1 gives 842 by 595 and true; wanting 1 again gives false.
bool VRNKPLDocumentSetup::chooseOrientation(int wanted)
{
    if ((wanted != 0 && wanted != 1) || orientation() == 2 || orientation() == wanted)
        return false;
    std::swap(pageWidth, pageHeight);
    return true;
}

// The count is replaced only on success; after a refusal the caller still holds the number it
// passed.
bool VRNKPLDocumentSetup::validateNumberOfPages(quint64 &count, VRNDocument *document, Error *error)
{
    if (count < 1) {
        setError(error, Error::withDescription(
                            VRNSorvinaAppKitErrorDomain, 5,
                            VRNSorvinaAppKit::localizedString(
                                QStringLiteral("VRNDocumentSetupTooFewPages"), SetupTable)));
        return false;
    }
    const auto model = document ? document->model() : nullptr;
    const auto domain = document ? document->documentDomain() : nullptr;
    if (!model || !domain)
        return true; // the built-in domain takes any count
    Error domainError;
    // The domain refuses through the error, not through its answer, so the error is tested first.
    // An answer of 0 without an error becomes 1, which keeps at least one page for the code that
    // follows.
    const quint64 answer = domain->docDomainConstrainNumberOfPages(count, *model, &domainError);
    if (!domainError.isNull()) {
        setError(error, domainError);
        return false;
    }
    count = std::max<quint64>(1, answer);
    return true;
}

// Checks and comparisons come before the sequence begins, so the early returns leave none open.
// Once it has begun, every path has to reach the abort or the end call.
bool VRNKPLDocumentSetup::applyToDocument(VRNDocument &document, Error *error) const
{
    const auto model = document.model();
    const auto layout = model ? setupPageManager(model->layoutPageManager()) : nullptr;
    const auto masters = model ? setupPageManager(model->masterPageManager()) : nullptr;
    if (!layout) {
        setError(error, Error::withDescription(VRNSorvinaAppKitErrorDomain, 5,
                                               QStringLiteral("The document has no pages.")));
        return false;
    }
    // The negated test also catches NaN; infinity passes "greater than 0" and needs isfinite.
    if (!(pageWidth > 0 && pageHeight > 0) || !std::isfinite(pageWidth) ||
        !std::isfinite(pageHeight)) {
        setError(error, Error::withDescription(VRNSorvinaAppKitErrorDomain, 5,
                                               QStringLiteral("The page size must be positive.")));
        return false;
    }
    // A copy, because the method is const and the domain may change the number. The steps below
    // must use it instead of numberOfPages.
    quint64 wantedPages = numberOfPages;
    if (!validateNumberOfPages(wantedPages, &document, error))
        return false;

    // Old size and count are read before any command runs, since the commands change the very
    // values compared here.
    const Size oldSize(model->attribute(KPLDocPreferredPageWidthAttributeName).toDouble(),
                       model->attribute(KPLDocPreferredPageHeightAttributeName).toDouble());
    const Size newSize(pageWidth, pageHeight);
    const quint64 oldCount = quint64(layout->countOfPageRepresentations());
    // These come as top, bottom, left, right, while the bleed command below takes left, right,
    // top, bottom. Keep both orders in mind when changing either.
    const auto bleeds = setupBleedsOf(model->printInfo());
    const bool bleedsChange = differs(bleeds[0], topBleed) || differs(bleeds[1], bottomBleed) ||
                              differs(bleeds[2], leftBleed) || differs(bleeds[3], rightBleed);
    const bool layoutChanges =
        model->attribute(KPLDoublePageAttributeName).toBool() != doublePageMode ||
        model->attribute(KPLRightFirstPageAttributeName).toBool() != firstPageIsRightPage;
    const bool sizeChanges = !similarSizes(oldSize, newSize);
    // Compares the constrained count: if 7 pages are asked for and the domain answers 8, an 8-page
    // document has nothing to change.
    if (!bleedsChange && !layoutChanges && !sizeChanges && wantedPages == oldCount)
        return true; // nothing to apply, no undo step

    const ObjectPtr target = document.self();
    const VRNCommandSequencePtr sequence = VRNAppKit::beginCommandSequence();
    if (!sequence) {
        setError(error, Error::withDescription(VRNSorvinaAppKitErrorDomain, 5,
                                               QStringLiteral("The changes could not be grouped "
                                                              "for undo.")));
        return false;
    }
    sequence->setTarget(target);
    sequence->setName(
        VRNSorvinaAppKit::localizedString(QStringLiteral("VRNDocumentSetupUndo"), SetupTable));
    // Kept apart from the caller's error, which may be null, so the test for a missing message
    // below still works.
    Error failure;
    const auto newFormat = KPLPageFormat::pageFormatWithSize(newSize);
    // The pages of a manager that have the document's old size; a manager
    // without such pages runs no command.
    auto reformat = [&](const KPLPageLayoutManagerPtr &manager) {
        // A missing manager is no failure; answering false would abort the whole sequence.
        if (!manager)
            return true;
        QList<KPLPageRepresentationPtr> pages;
        // Pages given a size of their own keep it: with an old size of 595 by 842, a page of 842
        // by 1191 is skipped.
        for (const KPLPageRepresentationPtr &page : manager->pageRepresentations()) {
            const auto format = page->pageFormat();
            if (similarSizes(format ? format->pageFormatSize() : Size(), oldSize))
                pages.append(page);
        }
        return pages.isEmpty() ||
               runSetupCommand<VRNSetPageFormatCmd>(
                   target, &failure, [&](VRNSetPageFormatCmd &command, Error *e) {
                       return command.prepareWithPageLayoutManager(manager, pages, newFormat, e);
                   });
    };
    bool done = true;
    if (bleedsChange)
        done = runSetupCommand<VRNSetBleedOffsetsCmd>(
            target, &failure, [&](VRNSetBleedOffsetsCmd &command, Error *e) {
                return command.prepareWithDocumentModel(model, leftBleed, rightBleed, topBleed,
                                                        bottomBleed, e);
            });
    if (done && layoutChanges)
        done = runSetupCommand<VRNSetPageLayoutCmd>(
            target, &failure, [&](VRNSetPageLayoutCmd &command, Error *e) {
                return command.prepareWithDocumentModel(model, doublePageMode, firstPageIsRightPage,
                                                        e);
            });
    if (done && sizeChanges)
        done = reformat(masters) && reformat(layout);
    if (done && wantedPages > oldCount) {
        const QList<KPLPageRepresentationPtr> pages = layout->pageRepresentations();
        const auto master = pages.isEmpty() ? nullptr : pages.last()->masterPageContainer();
        done =
            runSetupCommand<VRNNewPageCmd>(target, &failure, [&](VRNNewPageCmd &command, Error *e) {
                // With 3 pages and 5 wanted, this adds 2 at index 3, behind the existing ones.
                // They get the new format here because the reformatting above ran before they
                // existed.
                if (!command.prepareWithPageLayoutManager(layout, wantedPages - oldCount,
                                                          qint64(oldCount), newFormat, master, e))
                    return false;
                // The form has no fields for borders and columns, so the new pages take the
                // document's own.
                const KPLDoc::BorderInsets borders = model->borderInsets();
                command.setReformatPages(true);
                // An empty range, so no existing pages are named as a template.
                command.setTemplateLayoutPageRange(Range(Range::NotFound, 0));
                command.setLayoutCopyFlags(1);
                command.setColumnCount(model->attribute(KPLDocColumnsAttributeName).toULongLong());
                command.setColumnBarWidth(
                    model->attribute(KPLDocColumnsDistanceAttributeName).toDouble());
                KPLPageBorderInsets insets;
                insets.top = borders.top;
                insets.left = borders.left;
                insets.bottom = borders.bottom;
                insets.right = borders.right;
                command.setBorderInsets(insets);
                return true;
            });
    } else if (done && wantedPages < oldCount) {
        // Sorted first so that the pages dropped are the last in page order: with 5 pages and 3
        // wanted, mid(3) gives the fourth and fifth. As wantedPages is at least 1, a page remains.
        const QList<KPLPageRepresentationPtr> sorted =
            KPLPageLayoutManager::sortedPageRepresentations(layout->pageRepresentations());
        const QList<KPLPageRepresentationPtr> dropped = sorted.mid(qsizetype(wantedPages));
        done = runSetupCommand<VRNDeletePageCmd>(
            target, &failure, [&](VRNDeletePageCmd &command, Error *e) {
                return command.prepareWithPageLayoutManager(layout, dropped, e);
            });
    }
    // The recorded size is a command too, so undo takes it back together with the page formats.
    // The next size change looks for pages matching these attributes and would miss the
    // reformatted ones if they kept the old values.
    if (done && sizeChanges)
        done = runSetupCommand<VRNAddAttributesCmd>(
            target, &failure, [&](VRNAddAttributesCmd &command, Error *e) {
                return command.prepareWithModelObjects(
                    {model},
                    {{KPLDocPreferredPageWidthAttributeName, pageWidth},
                     {KPLDocPreferredPageHeightAttributeName, pageHeight}},
                    e);
            });
    if (!done) {
        // The abort's own error is dropped so that the caller gets the failure that caused it.
        VRNAppKit::abortCommandSequence(sequence, nullptr);
        if (failure.isNull())
            failure = Error::withDescription(VRNSorvinaAppKitErrorDomain, 5,
                                             QStringLiteral("The document could not be set up."));
        setError(error, failure);
        return false;
    }
    // The page fields are refreshed only after the sequence has closed successfully, when the
    // count is final.
    if (!VRNAppKit::endCommandSequence(sequence, error))
        return false;
    // Fields that show the page count or page numbers show the new ones,
    // also after undo and redo.
    VRNPageCountFields::updatePageFieldsOfDocumentModel(*model);
    VRNPageCountFields::updatePageFieldsAfterUndoAndRedo(model, document.undoManager());
    return true;
}

void VRNKPLDocumentSetup::applyToDefaults() const
{
    // Starts from the stored dictionary because setObject below replaces the whole entry; keys not
    // set here would otherwise be lost.
    QVariantMap defaults =
        UserDefaults::standardUserDefaults()->dictionaryForKey(VRNSVDocumentDefaults);
    // Likewise starts from the default print settings, so that those other than the four bleeds
    // survive.
    PrintInfo printInfo = defaultsPrintInfo();
    defaults.insert(KPLDefaultDocPageNumber, qulonglong(std::max<quint64>(1, numberOfPages)));
    defaults.insert(KPLDefaultDocDoublePages, doublePageMode);
    defaults.insert(KPLDefaultDocRightFirstPage, firstPageIsRightPage);
    defaults.insert(KPLDefaultDocPageSizeWidth, pageWidth);
    defaults.insert(KPLDefaultDocPageSizeHeight, pageHeight);
    printInfo.setValue(float(topBleed), VRNPrintBleedTopOffsetAttributeName);
    printInfo.setValue(float(bottomBleed), VRNPrintBleedBottomOffsetAttributeName);
    printInfo.setValue(float(leftBleed), VRNPrintBleedLeftOffsetAttributeName);
    printInfo.setValue(float(rightBleed), VRNPrintBleedRightOffsetAttributeName);
    defaults.insert(KPLDefaultPrintInfoData, VRNArchivedPrintInfo::archivedData(printInfo));
    UserDefaults::standardUserDefaults()->setObject(defaults, VRNSVDocumentDefaults);
}
