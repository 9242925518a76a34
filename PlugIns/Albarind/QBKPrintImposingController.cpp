/*
 * Puts a document's cover spreads in front of the sheets that the base controller imposes. The
 * overrides share one numbering: with n spreads, indexes 0 to n - 1 are the cover and index n is
 * the base class's index 0. The spreads are fetched anew on each call, so the cover must stay
 * unchanged between asking for the count and using an index.
 */
#include "QBKPrintImposingController.h"

#include "DocumentModel/KPLDocController/KPLDocController.h"
#include "DocumentModel/KPLDocView/KPLDocView.h"
#include "DocumentModel/KPLDocView/VRNKPLDocViewProtocol.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerRepresentation.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"

PLATFORM_DEFINE_CLASS(QBKPrintImposingController, [](platform::Class &) {})

QList<std::shared_ptr<KPLPageContainerRepresentation>>
QBKPrintImposingController::coverSpreadsOf(VRNKPLDocViewProtocol &host)
{
    // A missing model or document, or a cover manager of another class, gives an empty list; the
    // base class's numbering then applies unchanged.
    const std::shared_ptr<KPLDocController> model = host.documentViewModel();
    const auto document = model ? model->document() : nullptr;
    const auto cover =
        document ? std::dynamic_pointer_cast<KPLPageLayoutManager>(document->coverPageManager())
                 : nullptr;
    return cover ? cover->pageContainerRepresentations()
                 : QList<std::shared_ptr<KPLPageContainerRepresentation>>();
}

quint64 QBKPrintImposingController::numberOfViewsToImposeForDocView(VRNKPLDocViewProtocol &host)
{
    return quint64(coverSpreadsOf(host).size()) + Super::numberOfViewsToImposeForDocView(host);
}

std::shared_ptr<KPXAbstractView> QBKPrintImposingController::viewToBeImposedForIndex(
    quint64 index, const std::shared_ptr<KPLDocView> &rootView, VRNKPLDocViewProtocol &host)
{
    const auto covers = coverSpreadsOf(host);
    // With two spreads, index 3 becomes the base class's index 1. The test also keeps the unsigned
    // subtraction from wrapping below zero.
    if (index >= quint64(covers.size()))
        return Super::viewToBeImposedForIndex(index - quint64(covers.size()), rootView, host);
    // The whole spread, as the cover editors show it.
    return covers[qsizetype(index)]->createViewTreeForDocumentView(rootView, platform::Rect());
}

std::optional<platform::Rect>
QBKPrintImposingController::boundsOfViewToBeImposedForIndex(quint64 index,
                                                            VRNKPLDocViewProtocol &host)
{
    const auto covers = coverSpreadsOf(host);
    // This split must match the one in viewToBeImposedForIndex, or a sheet would get the bounds of
    // another.
    if (index >= quint64(covers.size()))
        return Super::boundsOfViewToBeImposedForIndex(index - quint64(covers.size()), host);
    return covers[qsizetype(index)]->transformedBounds();
}
