#pragma once

// A document of the test domain shown through the views of its first spread,
// under a document view root that can sit in a real window.

#include "DocumentTestSupport.h"

#include "DocumentModel/KPLDocController/KPLDocController.h"
#include "DocumentModel/KPLHelplineShapeRepresentation/KPLHelplineShapeRepresentation.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerRepresentation.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerView.h"
#include "DocumentModel/KPLView/KPXAbstractView.h"

#include "Geometry/AffineTransform.h"
#include "Interface/View.h"

#include <QImage>

#include <memory>

namespace spreadviews {

// The document view of the tests: draws one spread tree at a magnification,
// the spread's centre in the middle of the view (y grows downwards, as in the
// document), and drags the handle under the mouse as one grab point operation
// (Escape aborts it).
class SpreadHostView : public platform::View, public KPLDocumentViewRoot
{
    PLATFORM_OBJECT(SpreadHostView, platform::View)

    SpreadHostView() = default;
    explicit SpreadHostView(const platform::Rect &frame) : View(frame) {}

    bool isFlipped() const override { return true; }
    bool acceptsFirstResponder() const override { return true; }

    void show(const std::shared_ptr<KPLPageContainerView> &spread,
              const std::shared_ptr<KPLDocController> &model, double magnification);
    std::shared_ptr<KPLPageContainerView> spreadView() const { return m_spread; }
    // Document point to view point and back.
    platform::AffineTransform docToView() const;
    quint64 drawingFlags = 0x1 | 0x100;

    // KPLDocumentViewRoot
    void setNeedsDisplayInRect(const platform::Rect &) override { setNeedsDisplay(true); }
    platform::Size screenPixelSize() const override { return {1 / m_zoom, 1 / m_zoom}; }
    std::shared_ptr<KPLController> documentViewModel() const override { return m_model; }

    void drawRect(const platform::Rect &dirtyRect, platform::GraphicsContext &context) override;
    void mouseDown(const platform::Event &event) override;
    void mouseDragged(const platform::Event &event) override;
    void mouseUp(const platform::Event &event) override;
    void keyDown(const platform::Event &event) override;

    int drags = 0;

private:
    platform::Point documentPoint(const platform::Event &event) const;

    std::shared_ptr<KPLPageContainerView> m_spread;
    std::shared_ptr<KPLDocController> m_model;
    double m_zoom = 1;
    std::shared_ptr<platform::Object> m_operation;
    platform::Point m_last;
};

struct SpreadScene
{
    // A document of the given pages (double-sided when asked) shown at the
    // magnification in a host view of the size (not in a window).
    SpreadScene(quint64 pages, bool doublePages, double magnification = 1,
                platform::Size hostSize = {700, 900});

    coretests::TestDomainScope scope;
    VRNDocumentPtr document;
    std::shared_ptr<KPLDoc> model;
    std::shared_ptr<KPLDocController> docController;
    KPLPageContainerRepresentationPtr spreadRepresentation;
    KPLPageContainerPtr spread;
    std::shared_ptr<SpreadHostView> host;
    std::shared_ptr<KPLPageContainerView> view;

    // A user guide across the spread, horizontal at y or vertical at x.
    KPLHelplineShapeRepresentationPtr addGuide(bool horizontal, double at);
    // Draws the spread into an image of the host's size.
    QImage render(quint64 flags);
};

} // namespace spreadviews
