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

KPLPageLayoutManagerPtr parameterPageManager(const KPLObjectPtr &object)
{
    return std::dynamic_pointer_cast<KPLPageLayoutManager>(object);
}

bool parameterDiffers(double a, double b)
{
    return std::abs(a - b) > 0.0001;
}

template <typename T>
bool runParameterCommand(const ObjectPtr &document, Error *error,
                         const std::function<bool(T &, Error *)> &prepare)
{
    return VRNAppKit::createAndProcessCommandOfClass(
        T::staticClass(),
        [&](const VRNCommandPtr &command, Error *prepError) {
            command->setTarget(document);
            return prepare(static_cast<T &>(*command), prepError);
        },
        error);
}

} // namespace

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
    columns = first ? std::max<quint64>(1, first->columnCount()) : 1;
    columnDistance = first ? first->columnBarWidth() : 0;
    doublePages = layout && layout->doublePages();
    firstPageRight = layout && layout->rightFirstPage();
}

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
    if (changePageFormat && (!(size.width > 0 && size.height > 0) || !std::isfinite(size.width) ||
                             !std::isfinite(size.height))) {
        setError(error, Error::withDescription(VRNSorvinaAppKitErrorDomain, 7,
                                               QStringLiteral("The page size must be positive.")));
        return false;
    }
    const QList<KPLPageRepresentationPtr> layoutPages =
        KPLPageLayoutManager::sortedPageRepresentations(layout->pageRepresentations());
    const QList<KPLPageRepresentationPtr> masterPages =
        masters ? masters->pageRepresentations() : QList<KPLPageRepresentationPtr>();

    // What each group changes; a group that changes nothing runs nothing.
    const bool modeChanges = changePageMode && (layout->doublePages() != doublePages ||
                                                layout->rightFirstPage() != firstPageRight);
    auto pagesOfOtherSize = [&](const QList<KPLPageRepresentationPtr> &pages) {
        QList<KPLPageRepresentationPtr> other;
        for (const KPLPageRepresentationPtr &page : pages) {
            const auto format = page->pageFormat();
            const Size current = format ? format->pageFormatSize() : Size();
            if (parameterDiffers(current.width, size.width) ||
                parameterDiffers(current.height, size.height))
                other.append(page);
        }
        return other;
    };
    const bool preferredSizeChanges =
        changePageFormat &&
        (parameterDiffers(model->attribute(KPLDocPreferredPageWidthAttributeName).toDouble(),
                          size.width) ||
         parameterDiffers(model->attribute(KPLDocPreferredPageHeightAttributeName).toDouble(),
                          size.height));
    const bool formatChanges =
        changePageFormat && (preferredSizeChanges || !pagesOfOtherSize(masterPages).isEmpty() ||
                             !pagesOfOtherSize(layoutPages).isEmpty());
    struct PageValue
    {
        QString key;
        QVariant value;
        std::function<bool(const KPLPageRepresentation &)> differs;
    };
    QList<PageValue> pageValues;
    if (changeBorders) {
        pageValues.append(
            {QStringLiteral("leftBorderInset"), borderLeft, [&](const KPLPageRepresentation &page) {
                 return parameterDiffers(page.leftBorderInset(), borderLeft);
             }});
        pageValues.append({QStringLiteral("rightBorderInset"), borderRight,
                           [&](const KPLPageRepresentation &page) {
                               return parameterDiffers(page.rightBorderInset(), borderRight);
                           }});
        pageValues.append(
            {QStringLiteral("topBorderInset"), borderTop, [&](const KPLPageRepresentation &page) {
                 return parameterDiffers(page.topBorderInset(), borderTop);
             }});
        pageValues.append({QStringLiteral("bottomBorderInset"), borderBottom,
                           [&](const KPLPageRepresentation &page) {
                               return parameterDiffers(page.bottomBorderInset(), borderBottom);
                           }});
    }
    const quint64 columnCount = std::max<quint64>(1, columns);
    if (changeColumns) {
        pageValues.append(
            {QStringLiteral("columnCount"), qulonglong(columnCount),
             [&](const KPLPageRepresentation &page) { return page.columnCount() != columnCount; }});
        pageValues.append({QStringLiteral("columnBarWidth"), columnDistance,
                           [&](const KPLPageRepresentation &page) {
                               return parameterDiffers(page.columnBarWidth(), columnDistance);
                           }});
    }
    // The view models of the layout pages whose value differs, per key.
    QList<QList<ObjectPtr>> changedViewModels;
    bool pagesChange = false;
    for (const PageValue &pageValue : pageValues) {
        QList<ObjectPtr> viewModels;
        for (const KPLPageRepresentationPtr &page : layoutPages)
            if (pageValue.differs(*page))
                viewModels.append(
                    VRNKPLPageRepresentationViewModel::viewModelForPageRepresentation(page));
        pagesChange = pagesChange || !viewModels.isEmpty();
        changedViewModels.append(viewModels);
    }
    if (!modeChanges && !formatChanges && !pagesChange)
        return true; // nothing to apply, no undo step

    const ObjectPtr target = document.self();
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
    Error failure;
    bool done = true;
    if (modeChanges)
        done = runParameterCommand<VRNSetPageLayoutCmd>(
            target, &failure, [&](VRNSetPageLayoutCmd &command, Error *e) {
                return command.prepareWithDocumentModel(model, doublePages, firstPageRight, e);
            });
    if (done && formatChanges) {
        const auto format = KPLPageFormat::pageFormatWithSize(size);
        // Master pages first, then layout pages; a manager without pages of
        // another size runs no command (the command needs pages).
        const QList<std::pair<KPLPageLayoutManagerPtr, QList<KPLPageRepresentationPtr>>>
            reformatted = {{masters, pagesOfOtherSize(masterPages)},
                           {layout, pagesOfOtherSize(layoutPages)}};
        for (const auto &managerPages : reformatted) {
            if (!done || !managerPages.first || managerPages.second.isEmpty())
                continue;
            done = runParameterCommand<VRNSetPageFormatCmd>(
                target, &failure, [&](VRNSetPageFormatCmd &command, Error *e) {
                    return command.prepareWithPageLayoutManager(managerPages.first,
                                                                managerPages.second, format, e);
                });
        }
        if (done && preferredSizeChanges)
            done = runParameterCommand<VRNAddAttributesCmd>(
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
    for (qsizetype i = 0; done && i < pageValues.size(); ++i) {
        const QList<ObjectPtr> &viewModels = changedViewModels[i];
        if (viewModels.isEmpty())
            continue;
        done = std::static_pointer_cast<VRNKPLPageRepresentationViewModel>(viewModels.first())
                   ->setValueForKeyOfObjects(viewModels, pageValues[i].value, pageValues[i].key,
                                             &failure);
    }
    if (!done) {
        VRNAppKit::abortCommandSequence(sequence, nullptr);
        if (failure.isNull())
            failure = Error::withDescription(
                VRNSorvinaAppKitErrorDomain, 7,
                VRNSorvinaAppKit::localizedString(
                    QStringLiteral("VRNGlobalDocumentParameterFailed"), GlobalParameterTable));
        setError(error, failure);
        return false;
    }
    return VRNAppKit::endCommandSequence(sequence, error);
}
