#include "VRNOffscreenDocumentView.h"

#include "DocumentModel/KPLDocView/KPLDocView.h"
#include "DocumentModel/KPLDocView/VRNPrintImposingController.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"

PLATFORM_DEFINE_CLASS(VRNOffscreenDocumentView, [](platform::Class &) {})

bool VRNOffscreenDocumentView::setUpForDocument(VRNDocument &document)
{
    m_viewModel = document.documentViewModel();
    if (!m_viewModel)
        return false;
    m_imposingController =
        std::dynamic_pointer_cast<VRNImposingController>(document.printImposingController());
    if (!m_imposingController)
        m_imposingController = platform::create<VRNPrintImposingController>();
    m_documentView = KPLDocView::createForSystemView(self(), m_viewModel);
    return m_documentView != nullptr;
}

bool VRNOffscreenDocumentView::impose()
{
    return m_documentView && m_documentView->impose();
}

quint64 VRNOffscreenDocumentView::numberOfViewsToImpose()
{
    return m_imposingController ? m_imposingController->numberOfViewsToImposeForDocView(*this) : 0;
}

std::shared_ptr<KPXAbstractView>
VRNOffscreenDocumentView::viewToBeImposedForIndex(quint64 index,
                                                  const std::shared_ptr<KPLDocView> &rootView)
{
    return m_imposingController
               ? m_imposingController->viewToBeImposedForIndex(index, rootView, *this)
               : nullptr;
}

std::optional<VRNPrintMarksInfo>
VRNOffscreenDocumentView::printMarksInfoForImposedObject(const std::shared_ptr<KPLSheetView> &sheet,
                                                         quint64 index)
{
    return m_imposingController
               ? m_imposingController->printMarksInfoForImposedObject(*this, sheet, index)
               : std::nullopt;
}

std::optional<platform::Rect>
VRNOffscreenDocumentView::boundsOfViewToBeImposedForIndex(quint64 index)
{
    return m_imposingController
               ? m_imposingController->boundsOfViewToBeImposedForIndex(index, *this)
               : std::nullopt;
}
