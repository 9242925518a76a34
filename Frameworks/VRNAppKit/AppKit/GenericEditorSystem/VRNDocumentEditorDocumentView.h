#pragma once

#include "AppKit/EditModes/VRNEditModeManager/VRNEditModeManager.h"
#include "AppKit/Grabpoints/VRNGrabpointOperation/VRNGrabpointOperation.h"
#include "Geometry/AffineTransform.h"
#include "Interface/View.h"

#include <QList>
#include <QVariant>

#include <limits>
#include <memory>
#include <mutex>

namespace platform {
class Document;
class OperationQueue;
} // namespace platform

class VRNGrabpointRepresentation;
class VRNScalingScrollView;

// What a document view answers to the editor frameworks: its document, sizing,
// zoom and display requests, and edit-mode validation. Every method has the
// base behaviour of a document view that shows nothing. (Edit-mode validation
// and the mode-change hook come with VRNEditModeDocumentView.)
class VRNDocumentEditorProtocol
{
public:
    static constexpr unsigned long long NotFound = std::numeric_limits<long long>::max();
    virtual ~VRNDocumentEditorProtocol() = default;

    virtual void documentSizeChanged(const platform::Size &size) = 0;
    virtual void documentVisibleRectChanged(const platform::Rect &) {}
    virtual void documentHasBeenRevertedToSaved() {}
    virtual QList<std::shared_ptr<VRNGrabpointRepresentation>>
    selectedGrabpointsForOperationMask(unsigned long long, bool /*ignoreFixed*/)
    {
        return {};
    }
    virtual bool shouldDisplayItems(const QVariantList &) { return false; }
    virtual void displayItems(const QVariantList &, bool /*zoomTo*/) {}
    virtual void displayDefaultItems() {}
    virtual void magnificationDidChange() {}
};

// The base of every document view: the host in which subclasses draw the
// document. It keeps the editable flag and its first-responder rules, the
// grab points it shows (one tracking area each, rebuilt once per turn of the
// run loop however often asked), sizing to the document, and a processing
// queue for background work on its document.
//
// It is the delegate of the grab-point operations run in it and the host of
// object creation: while either runs, the extent concerned is marked on the
// rulers of the enclosing scroll view (rulers that draw ruler lines, see
// VRNDocumentRulerView).
class VRNDocumentEditorDocumentView : public platform::View,
                                      public VRNDocumentEditorProtocol,
                                      public VRNEditModeDocumentView,
                                      public VRNGrabpointOperationDelegate
{
    PLATFORM_OBJECT(VRNDocumentEditorDocumentView, platform::View)

    VRNDocumentEditorDocumentView();
    explicit VRNDocumentEditorDocumentView(const platform::Rect &frame);
    ~VRNDocumentEditorDocumentView() override;
    static std::shared_ptr<VRNDocumentEditorDocumentView>
    createForDocument(const std::shared_ptr<platform::Document> &document);

    std::shared_ptr<platform::Document> document() const;
    virtual void setDocument(const std::shared_ptr<platform::Document> &document);

    bool isEditable() const { return m_isEditable; }
    void setEditable(bool editable) { m_isEditable = editable; }
    bool acceptsFirstResponder() const override { return m_isEditable; }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    bool acceptsFirstMouse(const platform::Event *) override { return true; }
    // True when this view lies inside the current pane of its editor window.
    bool isCurrentDocumentView() const;
    std::shared_ptr<platform::OperationQueue> processingQueue() const { return m_processingQueue; }

    // VRNDocumentEditorProtocol
    void documentSizeChanged(const platform::Size &size) override;
    // The rectangle (document coordinates) mapped through originTransform.
    virtual void setNeedsDisplayInTransformedRect(const platform::Rect &rect);
    virtual platform::AffineTransform originTransform() const;
    platform::AffineTransform inverseOriginTransform() const override;
    virtual QStringList supportedPasteboardTypes() const { return {}; }

    // Grab points
    bool grabpointsEditable() const { return m_grabpointsEditable; }
    void setGrabpointsEditable(bool editable);
    bool isGrabpointCacheValid() const { return m_grabpointCacheValid; }
    // Invalidating empties the list; either change schedules one rebuild of
    // the tracking areas.
    void setGrabpointCacheValid(bool valid);
    void registerGrabpoints(const QList<std::shared_ptr<VRNGrabpointRepresentation>> &grabpoints);
    const QList<std::shared_ptr<VRNGrabpointRepresentation>> &grabpoints() const
    {
        return m_grabpoints;
    }
    // Schedules one rebuild on a later turn of the run loop; further calls
    // before it runs do nothing.
    void invalidateTrackingAreas();
    bool trackingAreasInvalid() const { return m_trackingAreasInvalid; }
    void updateTrackingAreas() override;
    int trackingAreaRebuildCount() const { return m_rebuilds; }

    // Object creation in progress (nested begins are counted). Begin and
    // update mark the creation mode's dragged rectangle on the rulers; end
    // and abort erase the marks.
    void beginObjectCreation(VRNEditMode *editMode);
    void updateObjectCreationDragging(VRNEditMode *editMode);
    void endObjectCreation(VRNEditMode *editMode);
    void abortObjectCreation(VRNEditMode *editMode);
    bool isObjectCreationInProgress() const { return m_creationCounter != 0; }
    unsigned long long creationCounter() const { return m_creationCounter; }

    // VRNGrabpointOperationDelegate: the union of the operation's grab points
    // is marked on the rulers while it runs.
    void prepareForGrabpointOperation(VRNGrabpointOperation &operation) override;
    void updateGrabpointOperation(VRNGrabpointOperation &operation) override;
    void typeOfGrabpointOperationChanged(VRNGrabpointOperation &) override {}
    void grabpointOperationFinished(VRNGrabpointOperation &operation) override;
    void grabpointOperationAborted(VRNGrabpointOperation &operation) override;
    // The rectangle last marked on the rulers (view coordinates).
    platform::Rect previousGrabOperationRect() const { return m_prevGrabOperationRect; }

    // Navigable editor objects (pages ...); the base has none.
    virtual unsigned long long numberOfEditorObjects() const { return 0; }
    virtual unsigned long long indexOfCurrentEditorObject() const { return NotFound; }
    // Makes the object at the index the current one (zooming to fit it when
    // asked); the base has none to move to.
    virtual void setCurrentEditorObjectIndex(unsigned long long, bool) {}

    void drawRect(const platform::Rect &dirtyRect, platform::GraphicsContext &context) override;

    // One area per grab point that asks for hover tracking (flag 0x800) and
    // that the active edit mode accepts; the area carries "Grabpoint" in its
    // user information, whose current cursor shows over it.
    void addTrackingAreaForGrabpoint(const std::shared_ptr<VRNGrabpointRepresentation> &grabpoint);
    // The topmost own area under the event (the last added wins) when the
    // point really hits it; null over an overlay view of the enclosing
    // scroll view.
    std::shared_ptr<platform::TrackingArea>
    trackingAreaWithEvent(const platform::Event &event) const;
    // The last added own area whose rectangle holds the point.
    std::shared_ptr<platform::TrackingArea>
    topmostTrackingAreaForMouseLocation(const platform::Point &point) const;
    // The exact test: for a grab point's area, whether the point hits the
    // grab point's own extent, worked out in the coordinates of the grab
    // point's user (an extent of fixed screen size is centred on the
    // position); for any other area, whether the point is in its rectangle.
    bool pointInTrackingArea(const platform::Point &point,
                             const platform::TrackingArea &area) const;
    const QList<std::shared_ptr<platform::TrackingArea>> &ownTrackingAreas() const
    {
        return m_ownTrackingAreas;
    }
    // The document cursor of the enclosing document scroll view over the
    // whole view (the window shows it over the visible part).
    void resetCursorRects() override;
    void mouseEntered(const platform::Event &event) override;
    void mouseExited(const platform::Event &event) override;
    void mouseMoved(const platform::Event &event) override;

protected:
    virtual void addTrackingAreas();
    void removeTrackingAreas();
    void updateMouseCursorWithEvent(const platform::Event &event);

private:
    // Marks the rectangle (document coordinates) on the rulers: as new lines,
    // or moved from the marks of the kept rectangle; erase takes the marks
    // away. The rectangle is kept in view coordinates.
    void markRulers(const platform::Rect &documentRect, bool moveFromKept);
    void eraseRulerMarks();
    platform::Rect m_prevGrabOperationRect;
    bool m_isEditable = true;
    unsigned long long m_creationCounter = 0;
    bool m_grabpointCacheValid = false;
    QList<std::shared_ptr<VRNGrabpointRepresentation>> m_grabpoints;
    bool m_grabpointsEditable = true;
    bool m_trackingAreasInvalid = true;
    bool m_rebuildScheduled = false;
    int m_rebuilds = 0;
    QList<std::shared_ptr<platform::TrackingArea>> m_ownTrackingAreas;
    std::shared_ptr<platform::OperationQueue> m_processingQueue;
    // The document owns the window this view is in: a weak link.
    std::weak_ptr<platform::Document> m_document;
    mutable std::mutex m_lock;
};

using VRNDocumentEditorDocumentViewPtr = std::shared_ptr<VRNDocumentEditorDocumentView>;

namespace VRNAppKit {
// The nearest superview (not the view itself) that is a document view.
VRNDocumentEditorDocumentView *enclosingDocumentEditorDocumentView(const platform::View &view);
} // namespace VRNAppKit
