#pragma once

// A document shown in a real window for the tests of dragging handles: a
// platform view hosts the document view, imposes the document's pages as
// stacked sheets and works handles with the mouse the way an edit mode does
// (a press on a handle starts its drag, drags move it, a release finishes
// it, Escape aborts it).

#include "DocViewTestHost.h"
#include "DocumentTestSupport.h"

#include "DocumentModel/KPLDocView/KPLDocView.h"
#include "DocumentModel/KPLDocView/VRNKPLDocViewProtocol.h"
#include "DocumentModel/KPLDocView/VRNPrintImposingController.h"
#include "DocumentModel/KPLFrameRepresentation/KPLFrameRepresentation.h"

#include "AppKit/Grabpoints/VRNGrabpointOperation/VRNGrabpointOperation.h"

#include "Foundation/UndoManager.h"
#include "Interface/ScrollView.h"
#include "Interface/View.h"
#include "Interface/Window.h"

#include <memory>

class GrabpointDragHost : public coretests::DocViewTestHost<>
{
    PLATFORM_OBJECT(GrabpointDragHost, coretests::DocViewTestHost<>)
public:
    using DocViewTestHost::DocViewTestHost;

    std::shared_ptr<VRNGrabpointOperation> drag;

    bool acceptsFirstResponder() const override { return true; }

    void drawRect(const platform::Rect &dirty, platform::GraphicsContext &context) override;
    void mouseDown(const platform::Event &event) override;
    void mouseDragged(const platform::Event &event) override;
    void mouseUp(const platform::Event &event) override;
    void keyDown(const platform::Event &event) override;

    // The document point under a host point (y down).
    platform::Point documentPoint(const platform::Event &event) const;
};

namespace grabpointtests {

// A document of three single pages shown stacked in a window of 1000 x 1100,
// with two frames of 200 x 150 points on the first page.
struct GrabpointScene
{
    ~GrabpointScene();
    coretests::TestDomainScope domains;
    VRNDocumentPtr document;
    std::shared_ptr<platform::Window> window;
    std::shared_ptr<GrabpointDragHost> host;
    KPLFrameRepresentationPtr frame;
    KPLFrameRepresentationPtr other;
    bool editing = false; // a plain edit mode is on the stack

    KPLDocViewPtr view() const { return host->docView; }
    platform::UndoManagerPtr undoManager() const { return document->undoManager(); }
    // The one view of the representation in the document view.
    KPXAbstractViewPtr viewOf(const KPLRepresentationPtr &representation) const;
    // Selects exactly these views, remakes their handles and the selection
    // descriptor.
    void select(const QList<KPXAbstractViewPtr> &views) const;
    // The handle of the view with the identifier (and tag, for rotation
    // zones), or null.
    static VRNGrabpointRepresentationPtr handleOf(const KPXAbstractViewPtr &view,
                                                  quint64 identifier, qint64 tag = -1);
    // A host point (y down) of a document point.
    QPoint hostPoint(const platform::Point &documentPoint) const;
    // A new frame of the size centred on the point (in the coordinates of
    // the page's spread) on the first layer of the page's spread.
    KPLFrameRepresentationPtr addFrame(qint64 page, const platform::Point &centre,
                                       const platform::Size &size) const;
};

std::unique_ptr<GrabpointScene> showGrabpointScene();

// The geometry a drag may change, for exact comparisons.
struct Placement
{
    platform::AffineTransform transform;
    platform::Rect bounds;
    quint64 flags = 0;
    friend bool operator==(const Placement &, const Placement &) = default;
};
Placement placementOf(const KPLRepresentation &representation);

} // namespace grabpointtests
