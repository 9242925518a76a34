/*
 * Answers what an imposing pass asks about a document: the number of layout pages, the bounds and
 * view of each, its marks and the sheet margins. Asking for the number rereads the page list, and
 * the later calls by index work from that kept list. A print info set here takes precedence over
 * the document's own.
 */
#include "VRNPrintImposingController.h"

#include "DocumentModel/KPLDocController/KPLDocController.h"
#include "DocumentModel/KPLDocView/KPLDocView.h"
#include "DocumentModel/KPLDocView/VRNImposeConstraintServer.h"
#include "DocumentModel/KPLDocView/VRNKPLDocViewProtocol.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerRepresentation.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLPageRepresentation/KPLPageRepresentation.h"
#include "DocumentSystem/VRNDocumentDomainServer/VRNDocumentDomainServer.h"

#include "Runtime/Range.h"

PLATFORM_DEFINE_CLASS(VRNPrintImposingController, [](platform::Class &c) { c.setVersion(1); })

const QString VRNImposingRange = QStringLiteral("VRNImposingRange");
const QString VRNSheetBorderAttributeName = QStringLiteral("VRNSheetBorderAttributeName");
const QString VRNSheetBorderIsPercentageValue = QStringLiteral("VRNSheetBorderIsPercentageValue");
const QString VRNSheetBorderHeightForFirstAndLastSheet =
    QStringLiteral("VRNSheetBorderHeightForFirstAndLastSheet");

namespace {

std::shared_ptr<KPLPageLayoutManager> layoutPagesOf(VRNKPLDocViewProtocol &host)
{
    const std::shared_ptr<KPLDocController> model = host.documentViewModel();
    return model ? std::dynamic_pointer_cast<KPLPageLayoutManager>(model->layoutPageManager())
                 : nullptr;
}

} // namespace

std::optional<platform::PrintInfo> VRNPrintImposingController::printInfo() const
{
    // The mutex guards the print info alone. A copy is returned, so the caller holds no reference
    // to the guarded value.
    QMutexLocker locker(&m_lock);
    return m_printInfo;
}

void VRNPrintImposingController::setPrintInfo(const std::optional<platform::PrintInfo> &printInfo)
{
    QMutexLocker locker(&m_lock);
    m_printInfo = printInfo;
}

VRNImposeConstraint *VRNPrintImposingController::imposeConstraintForDocView(VRNKPLDocViewProtocol &)
{
    // The raw pointer outlives this call because the static shared server holds the constraint in
    // m_default.
    return VRNImposeConstraintServer::sharedImposeConstraintServer()
        ->defaultImposeConstraint()
        .get();
}

QList<KPLPageRepresentationPtr> VRNPrintImposingController::pagesOf(VRNKPLDocViewProtocol &host,
                                                                    bool refresh)
{
    const auto manager = layoutPagesOf(host);
    if (!manager) {
        // Without a manager the kept pages are dropped, so that pages of an earlier document are
        // not handed out later.
        m_pages.clear();
        m_pagesManager.reset();
        return {};
    }
    // The manager is remembered weakly. If it has been destroyed, lock() gives null, which differs
    // from the present manager and forces a reread.
    if (refresh || m_pagesManager.lock() != manager) {
        m_pages = manager->pageRepresentations();
        m_pagesManager = manager;
    }
    return m_pages;
}

quint64 VRNPrintImposingController::numberOfViewsToImposeForDocView(VRNKPLDocViewProtocol &host)
{
    return quint64(pagesOf(host, true).size());
}

std::shared_ptr<KPXAbstractView> VRNPrintImposingController::viewToBeImposedForIndex(
    quint64 index, const std::shared_ptr<KPLDocView> &rootView, VRNKPLDocViewProtocol &host)
{
    const auto pages = layoutPagesOf(host);
    if (!pages)
        return nullptr;
    QList<KPLPageRepresentationPtr> all = pagesOf(host, false);
    // An index past the end may mean that pages were added since the last reading, so the list is
    // read once more before giving up. With 3 pages kept, index 3 causes a reread and gives null
    // if there are still only 3.
    if (index >= quint64(all.size()))
        all = pagesOf(host, true);
    if (index >= quint64(all.size()))
        return nullptr;
    // Read without a detach: the list is the controller's shared copy, and
    // taking it apart for every page made collecting n pages cost n * n.
    const KPLPageRepresentationPtr &page = all.at(qsizetype(index));
    const platform::Rect bounds = page->transformedBounds();
    // The view tree is built from the spread that contains the page, with the page's bounds passed
    // along to pick out its part. A page without a spread gives no view.
    const KPLPageContainerRepresentationPtr spread =
        pages->pageContainerRepresentationOfPage(*page);
    if (!spread)
        return nullptr;
    const std::shared_ptr<KPXAbstractView> view =
        spread->createViewTreeForDocumentView(rootView, bounds);
    // The path bounds are set to the page's, because nextObject() sizes the sheet from them when
    // it has no bounds beforehand. This also keeps them equal to what
    // boundsOfViewToBeImposedForIndex() reports.
    if (view)
        view->setPathBounds(bounds);
    return view;
}

std::optional<VRNPrintMarksInfo> VRNPrintImposingController::printMarksInfoForImposedObject(
    VRNKPLDocViewProtocol &host, const std::shared_ptr<KPLSheetView> &sheet, quint64 index)
{
    const std::shared_ptr<KPLDocController> model = host.documentViewModel();
    if (!model)
        return std::nullopt;
    // The document's domain is asked first and its marks win, even over a print info set on this
    // controller.
    if (const VRNDocumentDomainPtr domain =
            VRNDocumentDomainServer::sharedDocumentDomainServer().domainWithIdentifier(
                model->documentDomainIdentifier()))
        if (std::optional<VRNPrintMarksInfo> own =
                domain->printMarksInfoForImposedObject(sheet.get(), index))
            return own;
    // This already falls back from the controller's print info to the model's, so the model's own
    // marks are used only when neither is there.
    if (const std::optional<platform::PrintInfo> info = imposingPrintInfoForDocView(host))
        return VRNPrintMarksInfo(*info);
    return model->printMarksInfo();
}

std::optional<platform::Rect>
VRNPrintImposingController::boundsOfViewToBeImposedForIndex(quint64 index,
                                                            VRNKPLDocViewProtocol &host)
{
    // Only the page is consulted and no view tree is built, which lets a sheet be sized long
    // before its content exists. The list is reread under the same rule as in
    // viewToBeImposedForIndex().
    QList<KPLPageRepresentationPtr> all = pagesOf(host, false);
    if (index >= quint64(all.size()))
        all = pagesOf(host, true);
    if (index >= quint64(all.size()))
        return std::nullopt;
    return all.at(qsizetype(index))->transformedBounds();
}

QVariantMap VRNPrintImposingController::defaultImposingAttributes()
{
    // For a page of 600 by 800 the sides become 300 each, and top and bottom 32. The top of the
    // first sheet and the bottom of the last become 400.
    return {{VRNSheetBorderIsPercentageValue, true},
            {VRNSheetBorderAttributeName, QRectF(50, 4, 50, 4)},
            {VRNSheetBorderHeightForFirstAndLastSheet, 50.0}};
}

QVariantMap VRNPrintImposingController::imposingAttributesForDocView(VRNKPLDocViewProtocol &)
{
    return defaultImposingAttributes();
}

std::optional<platform::PrintInfo>
VRNPrintImposingController::imposingPrintInfoForDocView(VRNKPLDocViewProtocol &host)
{
    // printInfo() releases the lock before returning, so the model is asked without holding it.
    if (std::optional<platform::PrintInfo> own = printInfo())
        return own;
    const std::shared_ptr<KPLDocController> model = host.documentViewModel();
    if (!model)
        return std::nullopt;
    return model->printInfo();
}
