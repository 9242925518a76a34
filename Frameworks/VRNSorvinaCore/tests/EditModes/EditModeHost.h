#pragma once

// A small document window for the edit-mode tests: a document of a few
// pages imposed as stacked sheets in a host view (a document editor view
// that shows a KPLDocView) inside a scroll view with an overlay container,
// the edit-mode manager linked behind the host, and helpers that turn
// document points into widget pixels for real Qt events.

#include "DocViewTestHost.h"
#include "DocumentTestSupport.h"

#include "DocumentModel/KPLDocView/KPLDocView.h"
#include "DocumentModel/KPLDocView/VRNKPLDocViewProtocol.h"
#include "DocumentModel/KPLFrameRepresentation/KPLFrameRepresentation.h"

#include "AppKit/GenericEditorSystem/VRNDocumentEditorDocumentView.h"

#include <QPoint>

#include <optional>

#include <memory>

class VRNScrollView;
class VRNImposingController;
class KPLVectorShapeList;
class VRNGenericEditMode;

namespace edittests {

// The shared test host made of an editor's document view, so that the
// edit-mode manager follows it.
class EditHost : public coretests::DocViewTestHost<VRNDocumentEditorDocumentView>
{
    PLATFORM_OBJECT(EditHost, coretests::DocViewTestHost<VRNDocumentEditorDocumentView>)
public:
    using DocViewTestHost::DocViewTestHost;

    QList<platform::Error> presentedErrors;

    // Document coordinates of the KPLDocView to the host's, and back.
    platform::AffineTransform originTransform() const override;
    platform::AffineTransform inverseOriginTransform() const override;
    void invalidateTrackingAreas() override
    {
        VRNDocumentEditorDocumentView::invalidateTrackingAreas();
    }
    void selectionDidChange() override { setNeedsDisplay(); }
    void currentTransformDidChange() override { setNeedsDisplay(); }
    void currentGeometryDidChange() override { setNeedsDisplay(); }
    bool presentError(const platform::Error &error) override
    {
        presentedErrors.append(error);
        return true;
    }
    void setGrabpointCacheValid(bool valid) override
    {
        VRNDocumentEditorDocumentView::setGrabpointCacheValid(valid);
    }

    // The document tree, then the active edit mode's feedback.
    void drawRect(const platform::Rect &dirty, platform::GraphicsContext &context) override;
};

// A shown document with a one-shot layer of frames and the edit-mode
// manager following the host.
struct EditWindow
{
    explicit EditWindow(quint64 pageCount = 2);
    ~EditWindow();

    // Widget pixels of the host for a point in document coordinates.
    QPoint toWidget(const platform::Point &documentPoint) const;
    // The document point nearest to the given one that lies on a whole
    // widget pixel, so that events hit it exactly.
    platform::Point onPixel(const platform::Point &documentPoint) const;
    // The first page's paper rectangle in document coordinates.
    platform::Rect firstPage() const;
    // The frames on the first spread's layer 0, in order.
    QList<KPLRepresentationPtr> framesOfFirstSpread() const;
    // A frame of the given document rectangle put straight into the model
    // (no undo step), for tests that need one on the page.
    // With a text, the frame holds a string content (pipeable).
    KPLFrameRepresentationPtr addFrame(const platform::Rect &documentRect,
                                       const std::optional<QString> &text = std::nullopt);
    // A document rectangle in the coordinates of the layer the frames live in.
    platform::Rect toLayer(const platform::Rect &documentRect) const;
    platform::Rect toDocument(const platform::Rect &layerRect) const;
    QWidget *widget() const;
    void screenshot(const QString &name) const;

    coretests::TestDomainScope domains;
    VRNDocumentPtr document;
    std::shared_ptr<platform::Window> window;
    std::shared_ptr<VRNScrollView> scroller;
    std::shared_ptr<EditHost> host;
    std::shared_ptr<KPLVectorShapeList> shapes;
    std::shared_ptr<VRNGenericEditMode> baseMode;
};

} // namespace edittests
