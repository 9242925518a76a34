#pragma once

// The platform view that shows a document view in the window of a test: it
// is the document view's host (its system view) and imposer. It imposes
// the document through the imposing controller it is given (or one sheet
// per spread), tracks the
// visible rectangle of its scroll view, draws the view tree at its zoom over
// a grey desk and counts the notices a test asserts on. ViewBase is the
// platform view class the host is made of (a plain view, or an editor's
// document view for hosts that take part in edit modes); a test's host
// derives from this one and overrides what it does differently.

#include "DocumentModel/KPLDocController/KPLDocController.h"
#include "DocumentModel/KPLDocView/KPLDocView.h"
#include "DocumentModel/KPLDocView/KPLSheetView.h"
#include "DocumentModel/KPLDocView/VRNImposingController.h"
#include "DocumentModel/KPLDocView/VRNKPLDocViewProtocol.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerRepresentation.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"

#include "Graphics/Color.h"
#include "Graphics/GraphicsContext.h"
#include "Interface/ScrollView.h"
#include "Interface/View.h"

#include <memory>
#include <optional>

namespace coretests {

template <typename ViewBase = platform::View>
class DocViewTestHost : public ViewBase,
                        public VRNKPLDocViewProtocol,
                        public VRNKPLDocViewImposingProtocol
{
public:
    DocViewTestHost() = default;
    explicit DocViewTestHost(const platform::Rect &frame) : ViewBase(frame) {}

    std::weak_ptr<KPLDocController> model;
    KPLDocViewPtr docView;
    std::shared_ptr<VRNImposingController> imposing;
    // The scroll view whose document view the host is.
    std::weak_ptr<platform::ScrollView> scroller;
    double zoom = 1.0;
    // Notices of the document view.
    int selectionChanges = 0;
    int sheetChanges = 0;
    int rulerChanges = 0;
    int textSelectionChanges = 0;

    bool isFlipped() const override { return true; }
    void invalidateTrackingAreas() override {}
    double magnification() const override { return zoom; }
    double effectiveMagnification() const override { return zoom; }
    void rulerOriginDidChange() override { ++rulerChanges; }
    void textSelectionDidChange(platform::Object *) override { ++textSelectionChanges; }
    void selectionDidChange() override { ++selectionChanges; }
    void currentTransformDidChange() override {}
    void currentGeometryDidChange() override {}
    void currentPageLayoutDidChange() override {}
    void currentSheetDidChange() override { ++sheetChanges; }
    KPLDocViewPtr documentView() const override { return docView; }
    void setDocumentView(const KPLDocViewPtr &view) override { docView = view; }
    std::shared_ptr<KPLDocController> documentViewModel() const override { return model.lock(); }
    std::shared_ptr<VRNImposingController> imposingController() const override { return imposing; }
    void setImposingController(const std::shared_ptr<VRNImposingController> &c) override
    {
        imposing = c;
    }
    void setNeedsDisplay() override { platform::View::setNeedsDisplay(true); }
    void setNeedsDisplayInRect(const platform::Rect &rect) override
    {
        platform::View::setNeedsDisplayInRect(rect);
    }
    platform::Point convertPointToWindow(const platform::Point &point) const override
    {
        return this->convertPointToView(point, nullptr);
    }
    std::optional<platform::Rect> visibleRect() const override
    {
        const std::shared_ptr<platform::ScrollView> scroll = scroller.lock();
        if (!scroll)
            return std::nullopt;
        return scroll->documentVisibleRect();
    }
    bool isDocumentEditor() const override { return true; }
    // The host is as large as the document at its zoom.
    void documentSizeChanged(const platform::Size &size) override
    {
        this->setFrameSize({size.width * zoom, size.height * zoom});
        this->setBoundsSize(size);
    }

    // With imposesSpreads set, one sheet per spread of the layout pages,
    // each showing its whole spread and made at once (as the layout view
    // shows a document); else what the imposing controller imposes.
    bool imposesSpreads = false;

    QList<KPLPageContainerRepresentationPtr> spreads() const
    {
        const auto viewModel = model.lock();
        const auto layout = std::dynamic_pointer_cast<KPLPageLayoutManager>(
            viewModel ? viewModel->layoutPageManager() : nullptr);
        return layout ? layout->pageContainerRepresentations()
                      : QList<KPLPageContainerRepresentationPtr>();
    }
    quint64 numberOfViewsToImpose() override
    {
        if (imposesSpreads)
            return quint64(spreads().size());
        return imposing->numberOfViewsToImposeForDocView(*this);
    }
    std::shared_ptr<KPXAbstractView> viewToBeImposedForIndex(quint64 index,
                                                             const KPLDocViewPtr &root) override
    {
        if (!imposesSpreads)
            return imposing->viewToBeImposedForIndex(index, root, *this);
        const auto all = spreads();
        if (index >= quint64(all.size()))
            return nullptr;
        const auto &spread = all[qsizetype(index)];
        auto view = spread->createViewTreeForDocumentView(root, {});
        if (view)
            view->setPathBounds(spread->transformedBounds());
        return view;
    }
    std::optional<VRNPrintMarksInfo> printMarksInfoForImposedObject(const KPLSheetViewPtr &sheet,
                                                                    quint64 index) override
    {
        if (imposesSpreads)
            return std::nullopt;
        return imposing->printMarksInfoForImposedObject(*this, sheet, index);
    }
    std::optional<platform::Rect> boundsOfViewToBeImposedForIndex(quint64 index) override
    {
        if (imposesSpreads)
            return std::nullopt;
        return imposing->boundsOfViewToBeImposedForIndex(index, *this);
    }

    // The desk, then the view tree with its guides.
    void drawRect(const platform::Rect &dirty, platform::GraphicsContext &context) override
    {
        context.setFillColor(platform::Color::calibratedGray(0.75));
        context.fillRect(dirty);
        if (docView)
            docView->drawInHostRect(dirty, KPLDrawingShowsGuides);
    }
};

} // namespace coretests
