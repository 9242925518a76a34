#pragma once

#include "DocumentModel/KPLDocView/VRNPrintMarksInfo.h"

#include "Geometry/Rect.h"
#include "Runtime/Error.h"
#include "Runtime/Object.h"

#include <QVariantMap>

#include <memory>
#include <optional>

class KPLDocController;
class KPLDocView;
class KPLSheetView;
class KPXAbstractView;
class VRNImposingController;

// What a platform view that shows a document view (the host) answers to it.
// The document view holds its host weakly; the host owns the document view.
// Rectangles and points are in the host's coordinates unless named document
// coordinates.
class VRNKPLDocViewProtocol
{
public:
    virtual ~VRNKPLDocViewProtocol() = default;

    // When grabpointsEditable changes.
    virtual void invalidateTrackingAreas() = 0;
    virtual double magnification() const = 0;
    virtual double effectiveMagnification() const = 0;
    // A ruler-origin setting of the view model changed.
    virtual void rulerOriginDidChange() = 0;
    virtual void textSelectionDidChange(platform::Object *sender) = 0;
    virtual void selectionDidChange() = 0;
    virtual void currentTransformDidChange() = 0;
    virtual void currentGeometryDidChange() = 0;
    // The host calls it on itself after it has rebuilt the sheets.
    virtual void currentPageLayoutDidChange() = 0;
    virtual void currentSheetDidChange() = 0;

    virtual std::shared_ptr<KPLDocView> documentView() const = 0;
    virtual void setDocumentView(const std::shared_ptr<KPLDocView> &view) = 0;
    virtual std::shared_ptr<KPLDocController> documentViewModel() const = 0;
    virtual std::shared_ptr<VRNImposingController> imposingController() const = 0;
    virtual void setImposingController(const std::shared_ptr<VRNImposingController> &c) = 0;

    // Plain view requests.
    virtual void setNeedsDisplay() = 0;
    virtual void setNeedsDisplayInRect(const platform::Rect &rect) = 0;
    // A point of the host in window coordinates.
    virtual platform::Point convertPointToWindow(const platform::Point &point) const = 0;
    // The part of the host shown by its scroll view; null outside a window.
    virtual std::optional<platform::Rect> visibleRect() const = 0;
    virtual bool presentError(const platform::Error &) { return false; }

    // Optional: hosts that edit documents (size changes) and cache grab
    // points.
    virtual bool isDocumentEditor() const { return false; }
    virtual void documentSizeChanged(const platform::Size &) {}
    virtual bool cachesGrabpoints() const { return false; }
    virtual void setGrabpointCacheValid(bool) {}
    // Optional: hosts that snap for edit modes. Null when the host does not.
    virtual std::optional<quint64> snapPoint(platform::Point &, platform::Rect *, quint64)
    {
        return std::nullopt;
    }
};

// Hosts that impose the document onto sheets.
class VRNKPLDocViewImposingProtocol
{
public:
    virtual ~VRNKPLDocViewImposingProtocol() = default;
    virtual quint64 numberOfViewsToImpose() = 0;
    virtual std::shared_ptr<KPXAbstractView>
    viewToBeImposedForIndex(quint64 index, const std::shared_ptr<KPLDocView> &rootView) = 0;
    virtual std::optional<VRNPrintMarksInfo>
    printMarksInfoForImposedObject(const std::shared_ptr<KPLSheetView> &sheet, quint64 index) = 0;
    virtual QVariantMap imposingAttributes() { return {}; }
    // Optional: the bounds of the view for the index, known without making
    // it. A host that answers lets imposition make each sheet's content only
    // when the sheet is first drawn, hit or searched.
    virtual std::optional<platform::Rect> boundsOfViewToBeImposedForIndex(quint64)
    {
        return std::nullopt;
    }
};
