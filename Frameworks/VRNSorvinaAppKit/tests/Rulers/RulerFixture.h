#pragma once

#include "Views/VRNDocEditorScrollView/VRNDocEditorScrollView.h"
#include "Views/VRNMultiRulerView/VRNMultiRulerView.h"

#include "DocViewTestHost.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"

#include "AppKit/GenericEditorSystem/VRNDocumentEditorDocumentView.h"

#include "Interface/Window.h"

#include <QImage>

#include <memory>

// The smallest editor document view that shows a document as sheets: it
// imposes the pages through the print imposing controller (one sheet per
// page, stacked), draws the view tree and moves the current sheet.
class RulerSheetDocumentView : public coretests::DocViewTestHost<VRNDocumentEditorDocumentView>
{
    PLATFORM_OBJECT(RulerSheetDocumentView,
                    coretests::DocViewTestHost<VRNDocumentEditorDocumentView>)
public:
    using DocViewTestHost::DocViewTestHost;

    // Moves the rulers' origin to the new current sheet.
    void currentSheetDidChange() override;
    // The enclosing scroll view's visible part.
    std::optional<platform::Rect> visibleRect() const override;
    void documentSizeChanged(const platform::Size &size) override { setFrameSize(size); }
    void setGrabpointCacheValid(bool valid) override
    {
        VRNDocumentEditorDocumentView::setGrabpointCacheValid(valid);
    }
    // Every sheet gets its views at once.
    std::optional<platform::Rect> boundsOfViewToBeImposedForIndex(quint64) override
    {
        return std::nullopt;
    }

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
