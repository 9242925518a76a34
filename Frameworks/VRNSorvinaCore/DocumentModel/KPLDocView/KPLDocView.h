#pragma once

#include "DocumentModel/KPLDocView/KPLSheetView.h"
#include "DocumentModel/KPLView/KPXAbstractView.h"

#include <QMutex>

#include <memory>

class KPLDoc;
class KPLDocController;
class KPLDocViewPosDescriptor;
class KPLDocViewSelectionDescriptor;
class VRNGrabpointOperation;
class VRNKPLDocViewProtocol;

// Search flags used by the document view and its descriptors.
inline constexpr quint64 KPLSearchFlagsSelection = 25; // descend, skip hidden, closed selectable
inline constexpr quint64 KPLSearchFlagsDeselect = 27;  // the same, skipping open views
inline constexpr quint64 KPLSearchFlagsSelectedNoDescent = 32;
inline constexpr quint64 KPLSearchFlagsSelectedFrames = 49;

// The root of the light-weight view tree of one document window. A
// platform view (the host, VRNKPLDocViewProtocol) makes one for itself and
// its document view model, fills it with sheet views by imposing the
// document's pages, and forwards drawing, mouse positions and visible-rect
// changes to it. The document view owns the current selection, answers what
// lies under a point, and keeps track of the current and the visible
// sheets. Its subviews are its sheets, in the order the host added them.
//
// Its coordinate system has the x origin at the horizontal middle of its
// bounds: its transform prefix is a translation by half the bounds' width.
// Document coordinates are its own; the host's are those of its superview.
//
// Ownership: the host owns the document view; the document view holds the
// host and the view model weakly. Main thread, but for the two locks named
// below.
class KPLDocView : public KPXAbstractView, public KPLDocumentViewRoot
{
    PLATFORM_OBJECT(KPLDocView, KPXAbstractView)

    KPLDocView() = default;
    ~KPLDocView() override;

    // A document view for the host (a platform object conforming to
    // VRNKPLDocViewProtocol) and its view model.
    static std::shared_ptr<KPLDocView>
    createForSystemView(const platform::ObjectPtr &host,
                        const std::shared_ptr<KPLDocController> &viewModel);
    void init() override;

    KPXEditState defaultEditState() const override { return KPXEditState::Open; }

    // ---- Host and model
    VRNKPLDocViewProtocol *host() const;
    void setSystemView(const platform::ObjectPtr &host);
    std::shared_ptr<KPLDocController> viewModel() const { return m_viewModel.lock(); }
    std::shared_ptr<KPLController> documentViewModel() const override;
    // Runs under the view's lock: observation of the old view model's
    // display, grid, ruler-origin and guide settings ends, the new one's
    // begins.
    void setDocumentViewModel(const std::shared_ptr<KPLDocController> &viewModel);
    void observeValueForKeyPath(const QString &keyPath, platform::Object *object,
                                const platform::KeyValueChange &change, void *context) override;
    std::shared_ptr<KPLDoc> documentModel() const;

    // ---- Sheets
    QList<KPLSheetViewPtr> sheetViews() const;
    qint64 countOfSheetViews() const { return sheetViews().size(); }
    KPLSheetViewPtr currentSheet() const;
    quint64 currentSheetIndex() const { return m_currentSheetIndex; }
    void setCurrentSheet(const KPLSheetView *sheet);
    // An unchanged index does nothing. Otherwise the items of the old
    // current sheet are deselected and it is redisplayed, the index is
    // stored (an index naming no sheet, other than NotFound, raises the
    // range exception) and currentSheetDidChange follows.
    void setCurrentSheetIndex(quint64 index);
    static constexpr quint64 NotFound = quint64(platform::Range::NotFound);

    // Replaces the sheets by these (the current sheet index is NotFound
    // meanwhile), stacks them top to bottom, each centred on x = 0 and
    // separated by their work areas, sizes the bounds to hold them all,
    // restores the current sheet index (the first sheet when it no longer
    // names one) and resets the selection descriptor.
    void replaceSheets(const QList<KPLSheetViewPtr> &sheets);
    // The host's imposing step: the sheets that the host's imposing
    // controller's constraint yields with the host's attributes (the
    // controller's, else stacked pages) replace the current ones. False,
    // changing nothing, when the host does not impose or yields no sheet.
    bool impose();

    // Copy of the visible sheets, taken under the view's lock.
    QList<KPLSheetViewPtr> visibleSheetViews();
    void setVisibleSheetViewsInvalid();
    // The sheets whose transformed edit oversize meets the rectangle (in
    // document coordinates), in sheet order.
    void updateVisibleSheetViewsWithRect(const platform::Rect &rect);
    void documentVisibleRectChanged(const platform::Rect &rect)
    {
        updateVisibleSheetViewsWithRect(rect);
    }
    KPLSheetViewPtr visibleSheetViewAtPoint(const platform::Point &point);
    // The first sheet holding a view controlled by the object, or none.
    QList<KPLSheetViewPtr> sheetViewsWithSubviewsOfControlledObject(const platform::Object *object);
    QList<KPXAbstractViewPtr> subviewsInFocus() const override;
    void setEditStateOfSelectedFrameViewsTo(KPXEditState editState);

    // ---- Selection
    std::shared_ptr<KPLDocViewSelectionDescriptor> selectionDescriptor() const
    {
        return m_selDescr;
    }
    void resetSelectionDescriptor();
    QList<KPXAbstractViewPtr> selectedItemsWithSearchFlags(quint64 searchFlags) const;
    void selectAllItemsOnCurrentSheetWithSearchFlags(quint64 searchFlags);
    void deselectAllItemsOnCurrentSheetWithSearchFlags(quint64 searchFlags);
    // Rubber band: every selectable handle of the current sheet's views
    // whose rotated frame meets the rectangle (document coordinates) is
    // selected, or toggled.
    void selectGrabpointsByRect(const platform::Rect &rect, bool toggle);
    void currentSheetDidChange();
    void textSelectionDidChange(platform::Object *sender);

    // ---- What lies under a point
    std::shared_ptr<KPLDocViewPosDescriptor>
    createPosDescriptorForPoint(const platform::Point &point, quint64 searchFlags);

    // ---- Geometry and display
    // Bounds of the size whose x origin lies at their middle ({-w/2, 0, w,
    // h}, placed by a translation of w/2); the host hears of the new size.
    void setDocumentSize(const platform::Size &size);
    // From document coordinates to the display origin of the current (or
    // first) sheet's last spread: the identity without a spread; none when
    // the "DefaultOrigin" document default says display coordinates are
    // document coordinates.
    std::optional<platform::AffineTransform> toCurrentDisplayOriginTransform() const;
    std::optional<platform::AffineTransform> fromCurrentDisplayOriginTransform() const;
    // The window position of the display origin (of the host's origin when
    // display coordinates are document coordinates).
    platform::Point patternPhase() const;
    double magnification() const;
    double effectiveMagnification() const override;
    void magnificationDidChange();
    void clearHelplineGridPathCaches();
    void removeSmartGuides();
    // The catch radius of the document in document units at the host's zoom.
    double currentCatchPadding() const;
    // Snap targets from the document's settings: 0xEF with guides, 0x10
    // with the grid, 0x80 with smart guides.
    quint64 snappingFlags() const;
    quint64 smartGuideOptions() const;
    // Snaps a point (and the rectangle when given), in document coordinates,
    // on the visible sheet under it; answers the axes moved (bit 0 x, bit
    // 1 y), leaving both unchanged when nothing snapped.
    unsigned snapPoint(platform::Point &point, platform::Rect *rect, unsigned snapType);

    bool grabpointsEditable() const { return m_grabpointsEditable; }
    void setGrabpointsEditable(bool editable);

    // Draws the part of the host's rectangle that the tree covers, with the
    // view model in the drawing context, into the current graphics context
    // (whose user space is the host's).
    void drawInHostRect(const platform::Rect &hostRect, quint64 flags);
    // Draws one sheet for printing into the current graphics context (whose
    // user space is the sheet's superview's).
    void displaySheetForPrinting(KPLSheetView &sheet);
    // Host and document coordinates.
    platform::Point convertPointFromHost(const platform::Point &point) const;
    platform::Rect convertRectToHost(const platform::Rect &rect) const;

    // ---- Dragging handles (KPLDocView.Grabpoints.cpp): the caller prepares
    // once, reports every modifier change and pointer position (document
    // coordinates), then finishes or aborts. The rotation handle rotates
    // about the centre of the moved handles (Shift: 45 degree steps of the
    // absolute angle), every other handle translates (Shift: the eight
    // directions from the start; Control: no snapping). A finish is one undo
    // step; an abort restores what the drag changed.
    std::shared_ptr<VRNGrabpointOperation>
    prepareGrabpointDragging(const VRNGrabpointRepresentationPtr &masterGrab,
                             const KPXAbstractViewPtr &view, quint64 modifierFlags,
                             platform::Error *error);
    void grabpointOperationModifierFlagsChanged(VRNGrabpointOperation &operation, quint64 flags);
    void masterGrabpointOfOperationHasBeenMovedTo(VRNGrabpointOperation &operation,
                                                  const platform::Point &point);
    void finishGrabpointDragging(VRNGrabpointOperation &operation);
    void abortGrabpointDragging(VRNGrabpointOperation &operation);

    // ---- Drawing
    void setToContext(VRNContext &context) override;

    // ---- KPLDocumentViewRoot, KPLSystemView
    void setNeedsDisplayInRect(const platform::Rect &rect) override;
    void selectionDidChange() override;
    void contentDidChange() override;
    void currentTransformDidChange() override;
    void currentGeometryDidChange() override;
    void invalidateGrabpointCache() override;
    platform::Size screenPixelSize() const override;
    std::optional<platform::Rect> visibleDocumentRect() const override;
    void invalidateTrackingAreas() override;
    bool presentError(const platform::Error &error) override;
    bool isSystemViewFlipped() const override { return true; }

private:
    void tileSheets();
    void observeViewModel(KPLDocController *viewModel, bool observe);

    std::weak_ptr<platform::Object> m_host;
    std::weak_ptr<KPLDocController> m_viewModel;
    bool m_grabpointsEditable = false;
    quint64 m_currentSheetIndex = NotFound;
    std::optional<QList<KPLSheetViewPtr>> m_visibleSheetViews;
    std::shared_ptr<KPLDocViewSelectionDescriptor> m_selDescr;
    mutable QMutex m_lock;
    // The drag in progress (document coordinates, degrees).
    platform::Point m_oldMasterGrabPos;
    platform::Point m_previousMasterGrabPos;
    double m_oldMasterGrabAngle = 0;
    double m_previousMasterGrabAngle = 0;
    double m_angleOffset = 0;
};

using KPLDocViewPtr = std::shared_ptr<KPLDocView>;
