/*
 * Draws the layout grid of a spread and keeps its lines cached as two paths, one for main lines
 * and one for subdivisions. A draw first works out which lines are far enough apart at the current
 * magnification, drops the cached paths if that spacing differs from the one they were built for,
 * rebuilds them if needed and strokes them clipped to the pages. The span cycle, which thins out
 * the main lines, is raised and lowered separately as the view scale crosses a threshold, and that
 * also drops the paths.
 */
#include "KPLPageContainerView.h"

#include "KPLPageContainerRepresentation.h"

#include "DocumentModel/KPLDocController/KPLDocController.h"

#include "AppKit/Colors/ColorExtensions.h"
#include "AppKit/Colors/VRNColorLabels/VRNColorLabels.h"

#include "Graphics/GraphicsContext.h"
#include "Runtime/Log.h"

#include <algorithm>
#include <cmath>

namespace {

// Lines of one axis from the origin outwards: main lines every cycle·size,
// each followed by its subdivisions up to the next main line, as long as
// they stay inside [low, high]. addLine(c) draws the line at coordinate c.
template <typename AddMain, typename AddDivision>
void gridLinesOfAxis(double origin, double low, double high, double size, quint64 subdivisions,
                     quint64 cycle, AddMain addMain, AddDivision addDivision)
{
    const double span = double(cycle) * size;
    const double step = subdivisions ? size / double(subdivisions) : 0;
    const quint64 divisionsPerSpan = cycle * subdivisions;
    for (const double direction : {1.0, -1.0}) {
        // The pass away from the origin is skipped if the area lies wholly on its other side. An
        // origin on the upper edge is left to the downward pass.
        if (direction > 0 ? high <= origin : origin < low)
            continue;
        // The loop ends only because each round moves on by span, so size and cycle must both be
        // above zero. The caller tests the size, and the cycles are computed from 1 upwards.
        for (quint64 n = 0;; ++n) {
            // Each coordinate is computed afresh from n, not added up, so rounding errors do not
            // grow with the distance from the origin.
            const double main = origin + direction * double(n) * span;
            if (direction > 0 ? main > high : main < low)
                break;
            addMain(main);
            for (quint64 i = 0; i < divisionsPerSpan; ++i) {
                // The index starts at 0, so the division path also has a line at the place of each
                // main line.
                const double line = main + direction * double(i) * step;
                if (direction > 0 ? line > high : line < low)
                    break;
                addDivision(line);
            }
        }
    }
}

} // namespace

void KPLPageContainerView::clearHelplineGridPathCaches()
{
    // The three belong together: with the spacing gone too, the next draw finds no match and
    // builds both paths anew.
    m_divsCache.reset();
    m_spanCache.reset();
    m_cachedGridSpacing.reset();
}

KPLPageContainerView::GridSpacing
KPLPageContainerView::gridSpacingForMagnification(double magnification) const
{
    GridSpacing spacing;
    const auto model = documentViewModel();
    if (!model)
        return spacing;
    // At least 1, because the doubling below could never get away from 0.
    const quint64 cycle = std::max<quint64>(mSpanCycle, 1);
    // Device pixels between two lines of an axis whose steps are that many
    // points apart.
    const auto wideEnough = [magnification](double step) {
        return step * magnification >= MinimumGridLineSpacing;
    };
    const auto axis = [&](double size, quint64 subdivisions, quint64 &outCycle,
                          quint64 &outSubdivisions) {
        outCycle = cycle;
        outSubdivisions = 0;
        // Written as negated comparisons so that NaN is refused too. The axis then keeps the plain
        // cycle and gets no subdivisions.
        if (!(size > 0) || !(magnification > 0))
            return;
        // Doubling reaches any spacing long before the cycle could overflow.
        while (!wideEnough(double(outCycle) * size) && outCycle < (quint64(1) << 40))
            outCycle *= 2;
        // Subdivisions are drawn only from mDivsSupressionScale on; there
        // they stay out where they would come too close.
        if (subdivisions > 0 &&
            (magnification < mDivsSupressionScale || wideEnough(size / double(subdivisions))))
            outSubdivisions = subdivisions;
    };
    // The axes are settled independently, so a wide but low grid cell can end up with a larger
    // cycle vertically than horizontally. If the minimum were 4 pixels, a size of 10 at
    // magnification 0.1 would go through cycles 1, 2 and 4 and stop there, with 4 pixels between
    // main lines.
    axis(model->documentGridRectWidth(), model->documentGridHorSubRects(), spacing.cycleX,
         spacing.subdivisionsX);
    axis(model->documentGridRectHeight(), model->documentGridVerSubRects(), spacing.cycleY,
         spacing.subdivisionsY);
    return spacing;
}

platform::BezierPath KPLPageContainerView::pagesOutline() const
{
    platform::BezierPath outline;
    const KPXAbstractViewPtr pages = pageLayerView();
    if (!pages)
        return outline;
    for (const KPXAbstractViewPtr &page : pages->subviews()) {
        // The page's own transform comes first, then that of the layer holding the pages. The
        // corners are mapped one by one, so a rotated page keeps its true outline instead of a
        // larger upright box.
        platform::AffineTransform toSpread = page->transform();
        toSpread.append(pages->transform());
        const platform::Rect r = page->pathBounds();
        const platform::Point corners[] = {toSpread.transformPoint({r.minX(), r.minY()}),
                                           toSpread.transformPoint({r.maxX(), r.minY()}),
                                           toSpread.transformPoint({r.maxX(), r.maxY()}),
                                           toSpread.transformPoint({r.minX(), r.maxY()})};
        outline.appendPoints(corners);
        outline.closePath();
    }
    return outline;
}

void KPLPageContainerView::adjustSpanCycleForViewScale(double scale)
{
    const double threshold = mSpanCycleChangeThreshold;
    // Only crossing the threshold counts, not the distance. With a threshold of 0.5, going from
    // 0.8 to 0.5 adds one to the cycle, going on to 0.3 changes nothing, and returning to 0.6
    // takes the one away again.
    if (scale <= threshold && mCachedViewScale > threshold) {
        ++mSpanCycle;
        clearHelplineGridPathCaches();
    } else if (scale > threshold && mCachedViewScale <= threshold) {
        if (mSpanCycle > 1)
            --mSpanCycle;
        clearHelplineGridPathCaches();
    }
    // Stored last, since the tests above need the previous scale. Grid snapping reads this value
    // as well, to decide whether subdivisions count.
    mCachedViewScale = scale;
}

void KPLPageContainerView::createGridCacheInRect(const platform::Rect &r,
                                                 const platform::Point &origin,
                                                 const GridSpacing &spacing)
{
    // Both paths exist after this call even if there is no model. Lines are appended to whatever a
    // path already holds, so old paths have to be cleared before a rebuild.
    if (!m_divsCache)
        m_divsCache.emplace();
    if (!m_spanCache)
        m_spanCache.emplace();
    const auto model = documentViewModel();
    if (!model)
        return;
    const double w = model->documentGridRectWidth();
    const double h = model->documentGridRectHeight();
    platform::BezierPath &divisions = *m_divsCache;
    platform::BezierPath &spans = *m_spanCache;
    // The returned function refers to the cached path and to the rectangle, both of which outlive
    // the line generation below.
    const auto vertical = [&](platform::BezierPath &path) {
        return [&path, &r](double x) {
            path.moveTo({x, r.minY()});
            path.lineTo({x, r.maxY()});
        };
    };
    const auto horizontal = [&](platform::BezierPath &path) {
        return [&path, &r](double y) {
            path.moveTo({r.minX(), y});
            path.lineTo({r.maxX(), y});
        };
    };
    if (w > 0)
        gridLinesOfAxis(origin.x, r.minX(), r.maxX(), w, spacing.subdivisionsX, spacing.cycleX,
                        vertical(spans), vertical(divisions));
    if (h > 0)
        gridLinesOfAxis(origin.y, r.minY(), r.maxY(), h, spacing.subdivisionsY, spacing.cycleY,
                        horizontal(spans), horizontal(divisions));
    // This is the key that the next draw compares with to see whether the paths still fit.
    m_cachedGridSpacing = spacing;
}

void KPLPageContainerView::drawGrid()
{
    platform::GraphicsContext *gc = platform::GraphicsContext::current();
    const auto model = documentViewModel();
    // The grid is a help for the screen: print and export never show it.
    if (!gc || !model || !gc->isDrawingToScreen())
        return;
    const double m = documentViewMagnification();
    const platform::Color color =
        VRNGUIColor::colorForGUIColorType(int(model->documentGridGUIColorType()));
    const platform::Color lighter = VRNAppKit::lighterColorWithLevel(color, 0.6);
    const GridSpacing spacing = gridSpacingForMagnification(m);
    // This has to come before the test for missing paths, which then also triggers the rebuild for
    // a changed spacing.
    if (m_cachedGridSpacing != spacing)
        clearHelplineGridPathCaches();
    if (!m_divsCache || !m_spanCache)
        createGridCacheInRect(editOversize(), fromDisplayOriginTransform().transformPoint({0, 0}),
                              spacing);
    // Dividing by the magnification keeps the stroke at 0.3 pixels on screen: at magnification 2
    // the width is 0.15, which scales back to 0.3.
    const double b = m > 0 ? 0.3 / m : 0.3;
    gc->saveGState();
    // On the pages only, not on the pasteboard around them.
    gc->clipToPath(pagesOutline());
    if (m >= mDivsSupressionScale) {
        // The lower limit of 0.05 takes over above magnification 6. From 20 on, such a line would
        // grow past one pixel, for example 1.25 at magnification 25, and the width is set to 0
        // instead.
        double d = std::clamp(b, 0.05, 1.0);
        if (m * d > 1)
            d = 0;
        gc->setLineWidth(d);
        gc->setStrokeColor(lighter);
        gc->beginPath();
        gc->addPath(*m_divsCache);
        gc->strokePath();
    }
    // Main lines are stroked after the subdivisions, so they cover the division lines that share
    // their places.
    if (m >= mSpanSupressionScale) {
        double e = std::min(b, 1.0);
        if (m * e > 1)
            e = 0;
        gc->setLineWidth(e);
        gc->setStrokeColor(color);
        gc->beginPath();
        gc->addPath(*m_spanCache);
        gc->strokePath();
    }
    gc->restoreGState();
}
