#pragma once

#include "DocumentModel/KPLContentRepresentationController/KPLContentRepresentationView.h"
#include "DocumentModel/KPLView/VRNSnapTo.h"

#include "Geometry/AffineTransform.h"
#include "Geometry/BezierPath.h"

#include <optional>

class KPLDocController;
class KPLDoc;
class KPLPageContainerController;

// The setting of the display origin in the user's document defaults: 0 puts
// the origin at the spread's edge (and the spine, or a single page's corner);
// any other value keeps spread coordinates.
extern const QString KPLDefaultDocOrigin; // "DefaultOrigin"

// Drawing flags of the document window that the spread view reads.
inline constexpr quint64 KPLDrawHelplines = 0x1;
inline constexpr quint64 KPLDrawGrid = 0x2;
inline constexpr quint64 KPLDrawHelplinesBehind = 0x10;
inline constexpr quint64 KPLDrawGridBehind = 0x20;
inline constexpr quint64 KPLDrawPageShadow = 0x100;

// The view of a spread in one document view. Its subviews are the page layer
// view, the guide layer view and one view per document layer. It draws what
// belongs to the whole spread: the white pages with their shadow and outline
// (on screen only), the document grid and the domain's helplines; it orders
// the layer views (helplines behind or in front), lets hit testing reach the
// unprotected document layers only, and defines the display origin of the
// spread (of rulers and coordinate fields). It is the snap service of its
// spread: pages, guides, the master's guides, the domain's guides and the
// grid.
//
// The grid lines are cached as two paths (all lines, and the main lines) in
// view coordinates over the edit oversize; they are dropped whenever the
// edit oversize is invalidated or the span cycle changes.
class KPLPageContainerView : public KPLContentRepresentationView, public VRNSnapToSmartGuidesService
{
    PLATFORM_OBJECT(KPLPageContainerView, KPLContentRepresentationView)

    KPLPageContainerView() = default;
    void init() override;

    KPLPageContainerController *pageContainerController() const;
    // The model root of the spread (null while detached).
    std::shared_ptr<KPLDoc> documentModelRoot() const;
    // The document view model: the drawing context's while drawing, else the
    // document view's.
    std::shared_ptr<KPLDocController> documentViewModel() const;

    // ---- Layer views
    // Exactly one must exist: none or several record the error and throw.
    KPXAbstractViewPtr pageLayerView() const;
    // The page layer's view; null when the spread has none or several.
    KPXAbstractViewPtr pageLayerViewIfAny() const;
    KPXAbstractViewPtr guideLayerView() const;
    QList<KPXAbstractViewPtr> documentLayerViews() const;
    // Null when the index is not below the number of document layer views.
    KPXAbstractViewPtr documentLayerViewForLayerIndex(quint64 index) const;
    QList<KPXAbstractViewPtr> layerViews() const;
    QList<KPXAbstractViewPtr> pageViews() const;
    // The last page view whose bounds contain the point, or null.
    KPXAbstractViewPtr pageViewAtPoint(const platform::Point &point) const;
    // The page under the point, else the one whose bounds need the least
    // enlargement (width + height) to take it in; a later page wins a tie.
    KPXAbstractViewPtr pageViewNearByPoint(const platform::Point &point) const;
    bool isCoverPageContainerView() const;

    // ---- View tree
    // The controller, then the open edit state.
    void setController(const std::shared_ptr<KPLController> &controller) override;
    // The views of unprotected document layers.
    QList<KPXAbstractViewPtr> subviewsInFocus() const override;
    QList<KPXAbstractViewPtr> hitableSubviews() const override { return subviewsInFocus(); }
    void setWorkArea(const platform::Rect &workArea) override;
    using KPXAbstractView::setEditState;
    // With option 8 the editable layers' views open.
    void setEditState(KPXEditState state, quint64 options) override;
    // Drops the grid cache; the superview's oversizes go too.
    void invalidateOversizes() override;
    // The spread representation under "PageContainerRepresentation".
    void setToContext(VRNContext &context) override;
    // Guides are editable when the model neither protects nor hides them.
    void viewDidMoveToDocumentView(KPLDocumentViewRoot *documentView) override;
    // The document layer views, with the page and guide layer views first
    // (helplines behind), last (in front) or left out (no helplines).
    bool chooseSubviewsToDisplay(quint64 flags, QList<KPXAbstractViewPtr> &views) const override;
    void drawRect(const platform::Rect &rect, quint64 flags, int phase) override;

    // ---- Drawing parts
    void drawDocumentDomainHelplinesInRect(const platform::Rect &rect, quint64 flags, int phase);
    void clearHelplineGridPathCaches();
    // Spread view coordinates to display coordinates, and back.
    platform::AffineTransform toDisplayOriginTransform() const;
    platform::AffineTransform fromDisplayOriginTransform() const;

    // ---- Grid state
    // How the grid is laid out at a magnification (device pixels per point):
    // main lines every cycle grid rectangles, each followed by that many
    // subdivisions (0: none), per axis; subdivisions are drawn only from
    // divisionSuppressionScale on. No two drawn lines of an axis come closer
    // than MinimumGridLineSpacing pixels: the cycle doubles, and drawn
    // subdivisions go, until they do not.
    struct GridSpacing
    {
        quint64 cycleX = 1;
        quint64 cycleY = 1;
        quint64 subdivisionsX = 0;
        quint64 subdivisionsY = 0;
        bool operator==(const GridSpacing &) const = default;
    };
    static constexpr double MinimumGridLineSpacing = 5.0;
    GridSpacing gridSpacingForMagnification(double magnification) const;
    quint64 spanCycle() const { return mSpanCycle; }
    double cachedViewScale() const { return mCachedViewScale; }
    double divisionSuppressionScale() const { return mDivsSupressionScale; }
    // The cached paths (null until the grid was drawn after a drop).
    const std::optional<platform::BezierPath> &divisionsPath() const { return m_divsCache; }
    const std::optional<platform::BezierPath> &spanPath() const { return m_spanCache; }
    // Follows a drawing at the magnification: crossing the threshold changes
    // the span cycle by one and drops the cache.
    void adjustSpanCycleForViewScale(double scale);

    // ---- Snapping (points in this view's coordinates)
    static quint64 supportedSnappingFlags();
    KPXAbstractView *associatedView() override { return this; }
    bool shouldSnap(const VRNSnapTo *performer, quint64 snappingFlags) const override;
    // Pages, then guides (unless smart guides are shown), then the grid;
    // per axis the nearest candidate wins, the earlier among equals.
    unsigned findSnapPoint(const VRNSnapTo &performer, platform::Point &point,
                           const platform::Rect *rect, unsigned snapType, double padding) override;
    // The guides alone.
    unsigned findSmartSnapPoint(const VRNSnapTo &performer, platform::Point &point,
                                const platform::Rect *rect, unsigned snapType,
                                double padding) override;
    // The nearest grid line per axis (halves away from zero), subdivisions
    // included from the magnification at which they are drawn. An axis whose
    // grid size is not above 0 has no lines and is not snapped.
    unsigned snapPointToGrid(platform::Point &point) const;
    // The guide views of the guide layer, without those being dragged.
    QList<KPXAbstractViewPtr> guidesToSnapToWithProvider(const VRNSnapTo &performer) const;

private:
    KPXAbstractViewPtr singleLayerView(const QString &typeKey, const QString &what,
                                       const QString &noneReason,
                                       const QString &severalReason) const;
    void drawPageBorders(quint64 flags, int phase);
    void createGridCacheInRect(const platform::Rect &rect, const platform::Point &origin,
                               const GridSpacing &spacing);
    // The pages' paper in this view's coordinates.
    platform::BezierPath pagesOutline() const;
    void drawGrid();
    double documentViewMagnification() const;
    void weighGuides(VRNSnapCandidates &candidates, const VRNSnapTo &performer, unsigned snapType,
                     double padding);

    std::optional<platform::BezierPath> m_divsCache;
    std::optional<platform::BezierPath> m_spanCache;
    std::optional<GridSpacing> m_cachedGridSpacing; // what the cached paths were made with
    double mCachedViewScale = 1.0;
    quint64 mSpanCycle = 1;
    double mDivsSupressionScale = 4.0;
    double mSpanSupressionScale = 0.1;
    double mSpanCycleChangeThreshold = 0.5;
};
