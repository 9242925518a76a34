/*
 * Builds a real window, scroll view and sheet view around a new document, and draws single views
 * into images so that the ruler tests can read pixels. The document view passes calls both ways
 * between the scroll view and the inner docView, which lays out the sheets. Methods that use
 * docView check it first, because showSheets() attaches the view to the scroll view before docView
 * exists.
 */
#include "RulerFixture.h"

#include "AppKitTestDocuments.h"

#include "DocumentModel/KPLDocView/VRNPrintImposingController.h"

#include "Graphics/CairoContext.h"
#include "Graphics/GraphicsContext.h"

#include "TestSupport.h"

using namespace platform;

PLATFORM_DEFINE_CLASS(RulerSheetDocumentView, [](Class &) {})

void RulerSheetDocumentView::currentSheetDidChange()
{
    if (auto *scroll = dynamic_cast<VRNDocEditorScrollView *>(enclosingScrollView()))
        scroll->updateRulerOrigin();
}

std::optional<Rect> RulerSheetDocumentView::visibleRect() const
{
    auto *scroll = enclosingScrollView();
    if (!scroll)
        return std::nullopt;
    return scroll->documentVisibleRect();
}

unsigned long long RulerSheetDocumentView::numberOfEditorObjects() const
{
    return docView ? docView->countOfSheetViews() : 0;
}

unsigned long long RulerSheetDocumentView::indexOfCurrentEditorObject() const
{
    // Each class has its own NotFound constant, so the inner view's "no current sheet" is
    // translated rather than passed on.
    return docView && docView->currentSheetIndex() != KPLDocView::NotFound
               ? docView->currentSheetIndex()
               : NotFound;
}

void RulerSheetDocumentView::setCurrentEditorObjectIndex(unsigned long long index, bool)
{
    if (docView)
        docView->setCurrentSheetIndex(index);
}

void RulerSheetDocumentView::documentVisibleRectChanged(const Rect &rect)
{
    // The rect arrives in this view's coordinates, while docView works in its own, hence the
    // inverse transform.
    if (docView)
        docView->documentVisibleRectChanged(docView->inverseTransformRect(rect));
}

void RulerSheetDocumentView::drawRect(const Rect &dirty, GraphicsContext &context)
{
    context.setFillColor(VRNDocEditorScrollView::defaultBackgroundColor());
    context.fillRect(dirty);
    if (docView)
        docView->drawInHostRect(dirty, 0);
}

namespace rulertests {

std::shared_ptr<VRNDocument> untitledDocument(quint64 pages)
{
    return appkittests::untitledDocumentWithPages(pages);
}

ShownSheets::~ShownSheets()
{
    // Both checks are needed because showSheets() can give up half-way: with no document, view and
    // window are still null when this runs.
    if (view && view->docView)
        view->docView->setDocumentViewModel(nullptr);
    if (window)
        window->close();
}

void ShownSheets::syncVisibleSheets()
{
    view->documentVisibleRectChanged(scroll->documentVisibleRect());
}

std::unique_ptr<ShownSheets> showSheets(quint64 pages)
{
    auto shown = std::make_unique<ShownSheets>();
    shown->document = untitledDocument(pages);
    if (!shown->document)
        return nullptr;
    shown->window = create<Window>(Rect(40, 40, 900, 700), 1u | 2u | 8u);
    shown->scroll = create<VRNDocEditorScrollView>(Rect(0, 0, 900, 700));
    shown->window->contentView()->addSubview(shown->scroll);
    shown->view = create<RulerSheetDocumentView>(Rect(0, 0, 900, 700));
    shown->view->model = shown->document->documentViewModel();
    shown->view->imposing = create<VRNPrintImposingController>();
    shown->scroll->setDocumentView(shown->view);
    shown->view->docView = KPLDocView::createForSystemView(shown->view, shown->view->model.lock());
    // Returning here destroys `shown`, whose destructor detaches the view model and closes the
    // window.
    if (!shown->view->docView->impose())
        return nullptr;
    shown->view->docView->setCurrentSheetIndex(0);
    shown->window->makeKeyAndOrderFront(nullptr);
    testsupport::spinEventLoop(50);
    shown->syncVisibleSheets();
    return shown;
}

QImage renderView(View &view)
{
    const Rect b = view.bounds();
    QImage image(int(b.width()), int(b.height()), QImage::Format_ARGB32_Premultiplied);
    // White counts as no ink, so pixels the view leaves undrawn are not taken for dark marks.
    image.fill(Qt::white);
    CairoContext context(image, 1.0, true);
    view.drawRect(b, context);
    return image;
}

} // namespace rulertests
