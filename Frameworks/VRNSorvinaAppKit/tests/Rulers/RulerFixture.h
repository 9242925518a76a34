#pragma once

#include "Views/VRNDocEditorScrollView/VRNDocEditorScrollView.h"
#include "Views/VRNMultiRulerView/VRNMultiRulerView.h"

#include "DocumentModel/KPLDocView/KPLDocView.h"
#include "DocumentModel/KPLDocView/VRNKPLDocViewProtocol.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"

#include "AppKit/GenericEditorSystem/VRNDocumentEditorDocumentView.h"

#include "Interface/Window.h"

#include <QImage>

#include <memory>

// The smallest editor document view that shows a document as sheets: it
// imposes the pages through the print imposing controller (one sheet per
// page, stacked), draws the view tree and moves the current sheet.
class RulerSheetDocumentView : public VRNDocumentEditorDocumentView,
                               public VRNKPLDocViewProtocol,
                               public VRNKPLDocViewImposingProtocol
{
    PLATFORM_OBJECT(RulerSheetDocumentView, VRNDocumentEditorDocumentView)
public:
    RulerSheetDocumentView() = default;
    explicit RulerSheetDocumentView(const platform::Rect &frame)
        : VRNDocumentEditorDocumentView(frame)
    {
    }
    std::weak_ptr<KPLDocController> model;
    KPLDocViewPtr docView;
    std::shared_ptr<VRNImposingController> imposing;

    bool isFlipped() const override { return true; }
    void invalidateTrackingAreas() override {}
    double magnification() const override { return 1; }
    double effectiveMagnification() const override { return 1; }
    void rulerOriginDidChange() override {}
    void textSelectionDidChange(platform::Object *) override {}
    void selectionDidChange() override {}
    void currentTransformDidChange() override {}
    void currentGeometryDidChange() override {}
    void currentPageLayoutDidChange() override {}
    void currentSheetDidChange() override;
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
        return convertPointToView(point, nullptr);
    }
    std::optional<platform::Rect> visibleRect() const override;
    bool isDocumentEditor() const override { return true; }
    void documentSizeChanged(const platform::Size &size) override { setFrameSize(size); }
    void setGrabpointCacheValid(bool valid) override
    {
        VRNDocumentEditorDocumentView::setGrabpointCacheValid(valid);
    }

    quint64 numberOfViewsToImpose() override;
    std::shared_ptr<KPXAbstractView> viewToBeImposedForIndex(quint64 index,
                                                             const KPLDocViewPtr &root) override;
    std::optional<VRNPrintMarksInfo> printMarksInfoForImposedObject(const KPLSheetViewPtr &sheet,
                                                                    quint64 index) override;

    unsigned long long numberOfEditorObjects() const override;
    unsigned long long indexOfCurrentEditorObject() const override;
    void setCurrentEditorObjectIndex(unsigned long long index, bool zoomToFit) override;
    void documentVisibleRectChanged(const platform::Rect &rect) override;

    void drawRect(const platform::Rect &dirty, platform::GraphicsContext &context) override;
};

namespace rulertests {

// A window of 900 x 700 with an editor scroll view showing a new document
// of the built-in domain with `pages` pages.
struct ShownSheets
{
    ~ShownSheets();
    std::shared_ptr<VRNDocument> document;
    std::shared_ptr<platform::Window> window;
    std::shared_ptr<VRNDocEditorScrollView> scroll;
    std::shared_ptr<RulerSheetDocumentView> view;
    // Tells the inner view which sheets the scroll view shows.
    void syncVisibleSheets();
};
std::unique_ptr<ShownSheets> showSheets(quint64 pages);

// A new untitled document of the built-in domain with `pages` pages.
std::shared_ptr<VRNDocument> untitledDocument(quint64 pages);

// The view drawn alone into an image of its bounds (flipped, scale 1).
QImage renderView(platform::View &view);

} // namespace rulertests
