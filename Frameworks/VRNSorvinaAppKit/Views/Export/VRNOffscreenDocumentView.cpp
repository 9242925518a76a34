#include "VRNOffscreenDocumentView.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLDocView/KPLDocView.h"
#include "DocumentModel/KPLDocView/VRNPrintImposingController.h"
#include "DocumentModel/KPLView/KPLDrawingOnlyViewScope.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"
#include "TextSystem/KPLTextFrameTypeHandler/KPLTextFrameTypeHandler.h"
#include "TextSystem/VRNTextStorage/VRNTextStorage.h"

#include "Text/LayoutManager.h"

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
    // What this host draws is laid out from scratch, unless a window laid
    // it out already: a long text's shaping, which does not depend on the
    // views, starts now on other cores while this thread makes the views.
    if (const auto model = document.model())
        for (const auto &storage : KPLTextFrameTypeHandler::textStoragesOfDocument(*model))
            if (auto shaping = platform::LayoutManager::makeGlyphsAhead(*storage))
                m_shapingAhead.push_back(std::move(shaping));
    // Nothing this host shows is handled by the user: its views are made
    // without grab points.
    const KPLDrawingOnlyViewScope drawingOnly;
    m_documentView = KPLDocView::createForSystemView(self(), m_viewModel);
    return m_documentView != nullptr;
}

bool VRNOffscreenDocumentView::impose()
{
    const KPLDrawingOnlyViewScope drawingOnly;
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
    // Called as the sheets make their content, when the views are collected.
    const KPLDrawingOnlyViewScope drawingOnly;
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
