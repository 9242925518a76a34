#pragma once

#include "DocumentModel/KPLDocView/VRNPrintMarksInfo.h"
#include "DocumentModel/KPLView/KPXAbstractView.h"
#include "DocumentModel/KPLView/VRNSnapTo.h"

#include "Geometry/BezierPath.h"

#include <QSet>

#include <functional>
#include <optional>

class KPLDocController;
class KPLRepresentation;
class KPLVectorShape;

// Drawing flags a sheet reads: guides shown, and printing (the off-screen
// flag of a display pass).
inline constexpr quint64 KPLDrawingShowsGuides = 0x1;
inline constexpr quint64 KPLDrawingPrinting = KPXDrawingOffScreen;

// One sheet of a document view: the paper as the screen shows it or the
// printer prints it, holding the spread views laid onto it by imposition.
// Its path bounds are the paper (trim); its work area holds the room for
// marks and bleeds. It draws the paper, the veil over the work area outside
// the paper, the bleed line, the smart guides and the printer's marks (cut,
// bleed and crop marks, colour bars, the info line) in the document's
// registration colour, and clips its content to the paper or the bleed
// when printing.
//
// Snapping (KPLSheetView.Snapping.cpp): every snap of a document view runs
// on the sheet under the pointer, which offers the point to its snap
// services (itself, its spreads and their pages, and in smart-guide mode the
// frames near the point), keeps per axis the nearest answer within the
// catch tolerance and records the smart guides to draw.
class KPLSheetView : public KPXAbstractView, public VRNSnapTo, public VRNSnapToSmartGuidesService
{
    PLATFORM_OBJECT(KPLSheetView, KPXAbstractView)

    KPLSheetView() = default;

    static std::shared_ptr<KPLSheetView> sheetViewWithBounds(const platform::Rect &bounds,
                                                             const VRNTransformPrefixPtr &prefix);
    void init() override;

    KPXEditState defaultEditState() const override { return KPXEditState::Open; }

    // ---- Structure
    // The subviews that are spread (page container) views, in order.
    QList<KPXAbstractViewPtr> pageContainerViews() const;
    // The views in focus of every spread view, each once.
    QList<KPXAbstractViewPtr> pageContainerLayerViewsInFocus() const;
    // The selected or edited frame views of the layers in focus get the
    // edit state.
    void setEditStateOfSelectedFrameViewsTo(KPXEditState editState);
    bool isCoverSheetView() const;
    QList<KPXAbstractViewPtr> selectedItemsWithSearchFlags(quint64 searchFlags) const
    {
        return selectedSubviewsWithSearchFlags(searchFlags);
    }

    // ---- Content made when first needed: the builder runs the first time
    // the sheet's subviews are drawn, hit, focused or searched; the view it
    // gives gets the work area and becomes the sheet's subview.
    using ContentBuilder = std::function<KPXAbstractViewPtr()>;
    void setContentBuilder(ContentBuilder builder, const std::optional<platform::Rect> &workArea);
    bool hasPendingContent() const { return bool(m_contentBuilder); }
    void ensureContent() const;
    QList<KPXAbstractViewPtr> hitableSubviews() const override;
    bool chooseSubviewsToDisplay(quint64 flags, QList<KPXAbstractViewPtr> &views) const override;
    QList<KPXAbstractViewPtr> subviewsInFocus() const override;

    // ---- Print marks
    const std::optional<VRNPrintMarksInfo> &printMarksInfo() const { return m_printMarksInfo; }
    // A new info widens the work area to its mark area and bleeds (it never
    // shrinks here); the bleed box follows.
    void setPrintMarksInfo(const std::optional<VRNPrintMarksInfo> &info);
    void updateBleedBoxShape();
    const std::shared_ptr<KPLVectorShape> &bleedBoxShape() const { return m_bleedBoxShape; }
    // The path bounds grown by the bleeds (the path bounds without marks).
    platform::Rect bleedBox() const;

    // ---- Smart guides
    const QList<platform::BezierPath> &smartGuides() const { return m_smartGuidePaths; }
    void addSmartGuidePath(const platform::BezierPath &path);
    void removeAllSmartGuides();

    // ---- Snapping state, set by the document view before each snap.
    quint64 snappingFlags() const override { return m_snappingFlags; }
    void setSnappingFlags(quint64 flags) { m_snappingFlags = flags; }
    quint64 snapType() const { return m_snapType; }
    void setSnapType(quint64 type) { m_snapType = type; }
    bool centerSmartGuidesEnabled() const override { return m_centerSmartGuides; }
    void setCenterSmartGuidesEnabled(bool on) { m_centerSmartGuides = on; }
    bool edgeSmartGuidesEnabled() const { return m_edgeSmartGuides; }
    void setEdgeSmartGuidesEnabled(bool on) { m_edgeSmartGuides = on; }
    QList<VRNGrabpointRepresentationPtr> itemsToSnap() const override { return m_itemsToSnap; }
    void setItemsToSnap(const QList<VRNGrabpointRepresentationPtr> &items);
    platform::Point initialSnapPoint() const { return m_initialSnapPoint; }
    // Smart guides are on: the flags ask for them and one kind is enabled.
    bool shouldShowSmartGuides() const override;
    // Whether the service may be used while the items are dragged: never a
    // view of a dragged handle's representation.
    bool shouldSnapUsingSnapToService(VRNSnapToService &service) const;

    // A free point (creation, rectangle drags), in the sheet's coordinates:
    // the basic snap, then with a rectangle and in smart-guide mode the
    // smart guides (nearer or equal answers win). Answers the axes moved.
    unsigned performSnapWithPoint(platform::Point &point, const platform::Rect *rect,
                                  unsigned snapType);
    // A dragged handle: a whole object snaps its outline's points and
    // centre (and in smart-guide mode its bounds' centre and side middles);
    // any other handle snaps its point.
    unsigned performSnapOfGrabpointRepresentation(const VRNGrabpointRepresentationPtr &grabpoint,
                                                  platform::Point &point, unsigned snapType);
    // The basic snap: the sheet's edges, then each spread; per axis a later
    // answer wins only when strictly nearer.
    unsigned performSnapToPointWithPoint(platform::Point &point, unsigned snapType, double padding);
    // The catch tolerance of the document view holding the sheet.
    double catchPadding() const;

    // ---- The sheet as a snap service: its paper edges (0x01) and bleed
    // box (0x20).
    static quint64 supportedSnappingFlags() { return 0x21; }
    KPXAbstractView *associatedView() override { return this; }
    bool shouldSnap(const VRNSnapTo *performer, quint64 snappingFlags) const override;
    unsigned findSnapPoint(const VRNSnapTo &performer, platform::Point &point,
                           const platform::Rect *rect, unsigned snapType, double padding) override;
    unsigned findSmartSnapPoint(const VRNSnapTo &performer, platform::Point &point,
                                const platform::Rect *rect, unsigned snapType,
                                double padding) override;

    // ---- Drawing
    void setToContext(VRNContext &context) override;
    void drawRect(const platform::Rect &rect, quint64 flags, int phase) override;
    void addClip() override;
    void drawDocumentDomainHelplinesInRect(const platform::Rect &rect, quint64 flags, int phase);
    // The marks of the print marks info; the arguments do not change them.
    void drawMarks(const platform::Rect &rect, quint64 flags);

private:
    void drawCutMarks(const platform::Rect &trim) const;
    void drawBleedMarks(const platform::Rect &trim) const;
    void drawCropMarks(const platform::Rect &trim) const;
    void drawColorBars(const platform::Rect &trim, const platform::Color &registration) const;
    void drawInfoLine(const platform::Rect &trim, const platform::Color &registration,
                      KPLDocController *viewModel) const;
    void strokeMark(const platform::BezierPath &path) const;
    unsigned snapToSheetEdges(platform::Point &point, unsigned snapType, double padding) const;
    unsigned snapToSmartGuides(platform::Point &point, const platform::Rect *rect,
                               unsigned snapType, double padding, double &bestX, double &bestY);
    QList<VRNSnapToSmartGuidesService *>
    smartGuidesServicesForPoint(const platform::Point &point, unsigned snapType, double padding);
    void addSmartGuideForPoint(const platform::Point &point, unsigned type,
                               const platform::Rect &bounds);

    mutable ContentBuilder m_contentBuilder;
    std::optional<platform::Rect> m_contentWorkArea;
    QList<platform::BezierPath> m_smartGuidePaths;
    std::optional<VRNPrintMarksInfo> m_printMarksInfo;
    QList<VRNGrabpointRepresentationPtr> m_itemsToSnap;
    // What the dragged items exclude from snapping, gathered once per set of
    // items: a drag of many objects asks this for every candidate.
    struct DraggedItems
    {
        QSet<const void *> services;
        QSet<const KPXAbstractView *> users;
        QSet<const KPLRepresentation *> representations;
        bool userWithoutRepresentationView = false;
    } m_dragged;
    std::shared_ptr<KPLVectorShape> m_bleedBoxShape;
    quint64 m_snappingFlags = 0;
    platform::Point m_initialSnapPoint;
    quint64 m_snapType = 0;
    bool m_centerSmartGuides = false;
    bool m_edgeSmartGuides = false;
};

using KPLSheetViewPtr = std::shared_ptr<KPLSheetView>;

// The document view model of the drawing pass running on this thread (the
// current drawing context's), or null.
std::shared_ptr<KPLDocController> KPLDocControllerOfCurrentDrawing();
