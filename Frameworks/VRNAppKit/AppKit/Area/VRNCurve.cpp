/*
 * Builds y-monotonic outline pieces, counts how outlines cross a rightward ray, tests a piece
 * against a rectangle and orders two pieces from left to right over a band of y. The insert
 * functions turn path segments into shared pieces stored top to bottom, with the direction
 * recording which way the outline ran. The base queries answer neutral values, so the algorithms
 * here get their geometry through the virtual XforY, TforY, XforT, YforT and nextVertical.
 * compareTo takes a y range, settles it by bounds, by following pieces that start together or by a
 * crossing search, and hands the range back shortened to where its answer holds.
 */
#include "AppKit/Area/VRNCurve.h"

#include "AppKit/Area/VRNCrossings.h"
#include "AppKit/Area/VRNOrder0Curve.h"
#include "AppKit/Area/VRNOrder1Curve.h"
#include "AppKit/Area/VRNOrder3Curve.h"
#include "AppKit/Area/VRNPathIteratorProtocol.h"
#include "Categories/GeometryExtensions.h"
#include "Runtime/Exception.h"
#include "Runtime/Log.h"

#include <algorithm>
#include <cmath>

const QString VRNAreaInternalErrorException = QStringLiteral("internal error");

namespace {

// Parameter span below which the crossing search intersects chords.
constexpr double MinimumParameterSpan = 1e-3;

// The crossing search halves parameter spans wider than MinimumParameterSpan,
// so a midpoint equal to an end means the span's ends are not what they
// should be.
[[noreturn]] void noProgress(const char *piece, double start, double end)
{
    platform::raise(VRNAreaInternalErrorException,
                    QStringLiteral("crossing search: halving the parameter span [%1, %2] of %3 "
                                   "piece no longer divides it")
                        .arg(start, 0, 'g', 17)
                        .arg(end, 0, 'g', 17)
                        .arg(QLatin1String(piece)));
}

// The crossing search of two pieces stops after this many subdivisions (it
// then reports no crossing and the caller falls back to the order at the middle
// of the range). Spans stop dividing at MinimumParameterSpan, which bounds the depth to about
// ten levels per piece; nearly coincident pieces can still make the number of
// span pairs large, hence the budget.
constexpr int FindIntersectBudget = 200000;

// Upper bounds of loops that terminate in exact arithmetic but could, with
// unlucky rounding, take very long.
constexpr int BisectionLimit = 2200;
constexpr int BumpLimit = 100000;

// Ordering two pieces steps down from the top of the range to where they
// part. The smallest step is this fraction of the magnitude of y (a few
// units in the last place of a double), but never below SmallestYStep; a
// step doubles while the pieces stay together, up to MaximumBumpInSteps
// smallest steps or MaximumBumpFractionOfRange of the range.
constexpr double RelativeYResolution = 1e-14;
// Keeps the first step above zero when y is so small that the relative step would underflow.
constexpr double SmallestYStep = 1e-300;
// Together with RelativeYResolution this caps a step at a tenth of the magnitude of y: near y 100
// the smallest step is 1e-12 and the cap 10, unless a tenth of the range is less.
constexpr double MaximumBumpInSteps = 1e13;
constexpr double MaximumBumpFractionOfRange = 0.1;

// Each pass of a walk along a piece (ordering two pieces, testing a piece
// against a rectangle) moves past a vertical tangent (a cubic has at most
// two) or ends the walk; this leaves room to spare.
constexpr int MaximumOrderingPasses = 8;

// Relative difference below which two x are taken as one (fairlyClose).
constexpr double FairlyCloseTolerance = 1e-10;

} // namespace

VRNCurve::VRNCurve(qint64 direction) : m_direction(direction) {}

VRNCurve::~VRNCurve() = default;

void VRNCurve::internalError(const QString &reason)
{
    platform::raise(VRNAreaInternalErrorException, reason);
}

platform::Rect VRNCurve::extendRect(const platform::Rect &rect, double x, double y)
{
    return QORExtendRectByPoint(rect, platform::Point(x, y));
}

void VRNCurve::insertMove(VRNCurveList &curves, const platform::Point &point)
{
    curves.push_back(std::make_shared<VRNOrder0Curve>(point));
}

void VRNCurve::insertLine(VRNCurveList &curves, const platform::Point &from,
                          const platform::Point &to)
{
    // The upper point goes first whichever way the line was drawn. From (0, 5) to (3, 1) becomes a
    // piece from (3, 1) down to (0, 5) marked Decreasing.
    if (from.y < to.y)
        curves.push_back(std::make_shared<VRNOrder1Curve>(from, to, Increasing));
    else if (from.y > to.y)
        curves.push_back(std::make_shared<VRNOrder1Curve>(to, from, Decreasing));
}

void VRNCurve::insertCubic(VRNCurveList &curves, const platform::Point &start, const double *coords)
{
    double scratch[24];
    if (start.y > coords[5]) {
        // The cubic ends above its start, so its four points are handed over in reverse order.
        // That describes the same shape from the upper end, and Decreasing keeps the drawn
        // direction.
        VRNOrder3Curve::insert(curves, scratch, coords[4], coords[5], coords[2], coords[3],
                               coords[0], coords[1], start.x, start.y, Decreasing);
    } else if (start.y == coords[5] && start.y == coords[1] && start.y == coords[3]) {
        // All four y are equal, so the curve is flat and, like a horizontal line, bounds no
        // vertical stretch.
        return;
    } else {
        // This branch also takes a cubic whose ends share a y while a control point lies off it.
        // Such a curve bulges up or down and must not be dropped as flat.
        VRNOrder3Curve::insert(curves, scratch, start.x, start.y, coords[0], coords[1], coords[2],
                               coords[3], coords[4], coords[5], Increasing);
    }
}

qint64 VRNCurve::crossingsForLine(double x, double y, double x0, double y0, double x1, double y1)
{
    // Swapping the ends lets the rest assume y0 < y1; the sign carries the direction, 1 for a line
    // running towards larger y and -1 for the opposite.
    if (y0 > y1)
        return -crossingsForLine(x, y, x1, y1, x0, y0);
    if (y0 == y1)
        return 0;
    // The y range is half-open, so a ray through the joint of two lines that continue in the same
    // vertical direction counts one of them, not both.
    if (y < y0 || y >= y1)
        return 0;
    if (x0 <= x && x1 <= x)
        return 0;
    // The line counts only when its x at height y is strictly right of the point. For the line (0,
    // 0) to (4, 4) and y 1 that x is 1, so a point at x 0.5 gives 1 and a point at x 1 gives 0.
    return x < x0 + (x1 - x0) * ((y - y0) / (y1 - y0)) ? 1 : 0;
}

qint64 VRNCurve::crossingsForCubic(double x, double y, double x0, double y0, const double *coords)
{
    const double y1 = coords[5];
    // A Bézier curve stays within the hull of its four points, so comparing those points rules out
    // a crossing without solving the cubic.
    if (y < y0 && y < coords[1] && y < coords[3] && y < y1)
        return 0;
    if (y >= y0 && y >= coords[1] && y >= coords[3] && y >= y1)
        return 0;
    if (x >= x0 && x >= coords[0] && x >= coords[2] && x >= coords[4])
        return 0;
    // The whole curve lies right of the point, so each passage through height y meets the ray.
    // Opposite passages cancel, and the net count follows from the two end heights alone.
    if (x < x0 && x < coords[0] && x < coords[2] && x < coords[4]) {
        if (y0 <= y1)
            return (y >= y0 && y < y1) ? 1 : 0;
        return (y >= y1 && y < y0) ? -1 : 0;
    }
    double xeqn[4];
    double yeqn[4];
    double roots[4];
    VRNOrder3Curve::getEqn(xeqn, x0, coords[0], coords[2], coords[4]);
    VRNOrder3Curve::getEqn(yeqn, y0, coords[1], coords[3], coords[5]);
    // Taking y off the constant term makes the roots the parameters at which the curve is at the
    // ray's height. yeqn itself stays unshifted and serves the slope below.
    double eqn[4] = {yeqn[0] - y, yeqn[1], yeqn[2], yeqn[3]};
    const int n = VRNOrder3Curve::solveCubic(eqn, roots);
    qint64 crossings = 0;
    for (int i = 0; i < n; ++i) {
        const double t = roots[i];
        if (t < 0 || t > 1)
            continue;
        // The curve meets the height left of the point here, where the rightward ray does not
        // reach.
        if (VRNOrder3Curve::solveEqn(xeqn, 3, t) < x)
            continue;
        // This is dy/dt at the root. Its sign tells which way the curve passes the ray, and a zero
        // slope adds nothing.
        const double slope = yeqn[1] + t * (2 * yeqn[2] + 3 * yeqn[3] * t);
        if (slope > 0)
            ++crossings;
        else if (slope < 0)
            --crossings;
    }
    return crossings;
}

qint64 VRNCurve::crossingsForPath(VRNPathIteratorProtocol &iterator, double x, double y)
{
    double coords[6];
    double movx = 0, movy = 0, curx = 0, cury = 0;
    qint64 crossings = 0;
    for (;;) {
        const qint64 kind = iterator.nextWithCooBuffer(coords);
        if (kind == VRNPathSegmentEnd)
            break;
        switch (kind) {
        case VRNPathSegmentMoveTo:
            // A new subpath closes the previous one implicitly. Equal y means the closing line
            // would be horizontal and count zero, which also covers the very first move.
            if (movy != cury)
                crossings += crossingsForLine(x, y, curx, cury, movx, movy);
            movx = curx = coords[0];
            movy = cury = coords[1];
            break;
        case VRNPathSegmentLineTo:
            crossings += crossingsForLine(x, y, curx, cury, coords[0], coords[1]);
            curx = coords[0];
            cury = coords[1];
            break;
        case VRNPathSegmentCurveTo:
            crossings += crossingsForCubic(x, y, curx, cury, coords);
            curx = coords[4];
            cury = coords[5];
            break;
        case VRNPathSegmentClose:
            if (movy != cury)
                crossings += crossingsForLine(x, y, curx, cury, movx, movy);
            // Going back to the subpath's start keeps the next move, or the end of the path, from
            // adding the closing line a second time.
            curx = movx;
            cury = movy;
            break;
        default:
            break;
        }
    }
    // The last subpath may end without a close segment; it is counted as if closed.
    if (movy != cury)
        crossings += crossingsForLine(x, y, curx, cury, movx, movy);
    return crossings;
}

VRNCurvePtr VRNCurve::curveWithDirection(qint64 direction) const
{
    // shared_from_this needs the piece to be owned by a shared_ptr already, as the insert
    // functions arrange with make_shared.
    if (direction == m_direction)
        return shared_from_this();
    return getReversedCurve();
}

double VRNCurve::firstValidRoot(const double *roots, int numroots)
{
    for (int i = 0; i < numroots; ++i) {
        if (roots[i] >= 0 && roots[i] <= 1)
            return roots[i];
    }
    // The fallback is also a valid root, so a caller cannot tell "none found" from a root at the
    // top of a piece.
    return 0;
}

int VRNCurve::orderOfX1(double x1, double x2)
{
    if (x1 < x2)
        return -1;
    if (x1 > x2)
        return 1;
    return 0;
}

double VRNCurve::XforY(double) const
{
    return 0;
}
double VRNCurve::TforY(double) const
{
    return 0;
}
double VRNCurve::XforT(double) const
{
    return 0;
}
double VRNCurve::YforT(double) const
{
    return 0;
}
double VRNCurve::dXforT(double, int) const
{
    return 0;
}
double VRNCurve::dYforT(double, int) const
{
    return 0;
}
double VRNCurve::nextVertical(double, double) const
{
    return 0;
}
VRNCurvePtr VRNCurve::getReversedCurve() const
{
    // Without an override, curveWithDirection answers null for the opposite direction.
    return nullptr;
}

VRNCurvePtr VRNCurve::getSubCurveWithYStart(double, double, qint64) const
{
    return nullptr;
}

VRNCurvePtr VRNCurve::getSubCurveWithYStart(double ystart, double yend) const
{
    // Keeps the piece's own direction and forwards to the virtual three-argument form, so a
    // subclass overrides only that one.
    return getSubCurveWithYStart(ystart, yend, m_direction);
}

platform::Rect VRNCurve::enlargeRect(const platform::Rect &rect) const
{
    return rect;
}

qint64 VRNCurve::getSegment(double *) const
{
    // A value outside the kinds 0, 1 and 2 marks a piece that has no segment form; the buffer is
    // left untouched.
    return std::numeric_limits<qint64>::max();
}

QString VRNCurve::description() const
{
    // Start and end are printed in the piece's own direction, so a Decreasing piece shows its
    // lower end first.
    return QStringLiteral("<Curve order %1 direction %2: (%3, %4) => (%5, %6)>")
        .arg(getOrder())
        .arg(m_direction)
        .arg(getX0())
        .arg(getY0())
        .arg(getX1())
        .arg(getY1());
}

qint64 VRNCurve::crossingsForPoint(const platform::Point &point) const
{
    // Top included, bottom excluded: where one piece ends and the next begins below it, the shared
    // y belongs to the lower piece alone.
    if (point.y >= getYTop() && point.y < getYBot()) {
        // The x bounds settle most points before XforY is needed. With x from 2 to 6, a point at 1
        // counts at once, a point at 7 never does, and a point at 4 needs the exact x.
        if (point.x < getXMax() && (point.x < getXMin() || point.x < XforY(point.y)))
            return 1;
    }
    return 0;
}

bool VRNCurve::accumulateCrossings(VRNCrossings &c) const
{
    const double xhi = c.xHi();
    // The piece lies at or beyond the right edge over its whole height, so it neither enters nor
    // passes on the left.
    if (getXMin() >= xhi)
        return false;
    const double xlo = c.xLo();
    const double ylo = c.yLo();
    const double yhi = c.yHi();
    const double y0 = getYTop();
    const double y1 = getYBot();
    double tstart, ystart, tend, yend;
    // The piece is cut to the rectangle's y range first, so that only x remains to be tested. An
    // uncut end keeps its exact parameter, 0 or 1, instead of a computed one.
    if (y0 < ylo) {
        if (y1 <= ylo)
            return false;
        ystart = ylo;
        tstart = TforY(ylo);
    } else {
        if (y0 >= yhi)
            return false;
        ystart = y0;
        tstart = 0;
    }
    if (y1 > yhi) {
        yend = yhi;
        tend = TforY(yhi);
    } else {
        yend = y1;
        tend = 1;
    }
    bool hitLo = false;
    bool hitHi = false;
    // nextVertical answers tend after at most two vertical tangents.
    for (int pass = 0; pass < MaximumOrderingPasses; ++pass) {
        // Between vertical tangents x changes in one direction only, so sampling the start, each
        // tangent and the end finds the extremes of x.
        const double x = XforT(tstart);
        if (x < xhi) {
            // The piece enters if a sample lies strictly between the edges, or if samples fall on
            // both sides. With edges 2 and 8, samples 1 and then 9 mean it crossed the rectangle
            // in between. An x equal to an edge counts as outside.
            if (hitHi || x > xlo)
                return true;
            hitLo = true;
        } else {
            if (hitLo)
                return true;
            hitHi = true;
        }
        // Tested after the sample, so that the end at tend is examined too.
        if (tstart >= tend)
            break;
        tstart = nextVertical(tstart, tend);
    }
    // Every sample was at or left of the left edge, so the cut stretch is recorded with the
    // piece's direction for the winding rule.
    if (hitLo)
        c.recordYStart(ystart, yend, m_direction);
    return false;
}

int VRNCurve::compareTo(const VRNCurve &that, double *yrange) const
{
    const double y0 = yrange[0];
    // The order can hold no further than the bottom of the shorter piece. A range of 1 to 9
    // against bottoms at 6 and 8 becomes 1 to 6.
    double y1 = std::min({yrange[1], getYBot(), that.getYBot()});
    if (y1 <= yrange[0])
        internalError(
            QStringLiteral("ordering two pieces: the range [%1, %2] ends at %3, not below "
                           "its start (pieces %4 and %5)")
                .arg(yrange[0])
                .arg(yrange[1])
                .arg(y1)
                .arg(description(), that.description()));
    yrange[1] = y1;
    if (getXMax() <= that.getXMin()) {
        // Reached when this piece's largest x is no more than the other's smallest. If its
        // smallest also equals the other's largest, all four bounds are one x: both pieces are
        // vertical on the same line and coincide.
        if (getXMin() == that.getXMax())
            return 0;
        return -1;
    }
    if (getXMin() >= that.getXMax())
        return 1;

    double s0 = TforY(y0);
    double ys0 = YforT(s0);
    // TforY can land slightly above the wanted y through rounding. The refinement moves the
    // parameter down the piece, so that the spans compared below do not begin before the range.
    if (ys0 < y0) {
        s0 = refineTforY(s0, ys0, y0);
        ys0 = YforT(s0);
    }
    double s1 = TforY(y1);
    if (YforT(s1) < y0)
        s1 = refineTforY(s1, YforT(s1), y0);
    double t0 = that.TforY(y0);
    double yt0 = that.YforT(t0);
    if (yt0 < y0) {
        t0 = that.refineTforY(t0, yt0, y0);
        yt0 = that.YforT(t0);
    }
    double t1 = that.TforY(y1);
    if (that.YforT(t1) < y0)
        t1 = that.refineTforY(t1, that.YforT(t1), y0);
    double xs0 = XforT(s0);
    double xt0 = that.XforT(t0);
    const double scale = std::max(std::abs(y0), std::abs(y1));
    const double ymin = std::max(scale * RelativeYResolution, SmallestYStep);

    // Pieces starting at the same x cannot be ordered there. The walk goes down until they part,
    // and a stretch on which they stay together is itself the answer 0.
    if (fairlyClose(xs0, xt0)) {
        double bump = ymin;
        const double maxbump =
            std::min(ymin * MaximumBumpInSteps, (y1 - y0) * MaximumBumpFractionOfRange);
        double y = y0 + bump;
        int steps = 0;
        while (y <= y1) {
            if (fairlyClose(XforY(y), that.XforY(y))) {
                // Doubling crosses a long shared stretch quickly. Over the range 0 to 1 the step
                // grows from 1e-14 to its cap of 0.1 in about 44 doublings.
                bump *= 2;
                if (bump > maxbump)
                    bump = maxbump;
            } else {
                // The pieces parted within the last step. Going back to the last matching y and
                // halving the step closes in on the place where they part.
                y -= bump;
                for (;;) {
                    bump /= 2;
                    const double newy = y + bump;
                    // The step has become too small to change y, so the parting point is known as
                    // finely as a double allows.
                    if (newy <= y)
                        break;
                    if (fairlyClose(XforY(newy), that.XforY(newy)))
                        y = newy;
                }
                break;
            }
            const double newy = y + bump;
            if (newy <= y || ++steps > BumpLimit) {
                // The step no longer moves y (a range of a few units in the
                // last place): the pieces are as close as can be told to the end.
                y = y1;
                break;
            }
            y = newy;
        }
        // Some shared stretch was found, so the pieces coincide down to y and the range ends
        // there. If y never left y0, they part at once and the order is found below.
        if (y > y0) {
            if (y < y1)
                yrange[1] = y;
            return 0;
        }
    }

    // Each pass moves s0 or t0 past a vertical tangent (at most two per piece)
    // or leaves the loop.
    for (int pass = 0; pass < MaximumOrderingPasses && s0 < s1 && t0 < t1; ++pass) {
        // Each span runs to the next vertical tangent or to the end of the range, so x is
        // monotonic within it. findIntersect relies on this when it bounds a span by its end
        // points.
        const double sh = nextVertical(s0, s1);
        const double xsh = XforT(sh);
        const double ysh = YforT(sh);
        const double th = that.nextVertical(t0, t1);
        const double xth = that.XforT(th);
        const double yth = that.YforT(th);
        try {
            // A crossing found here has already cut yrange[1] down to it, so what remains is the
            // part above the crossing, where one order holds.
            if (findIntersect(that, yrange, ymin, 0, 0, s0, xs0, ys0, sh, xsh, ysh, t0, xt0, yt0,
                              th, xth, yth))
                break;
        } catch (const platform::Exception &exception) {
            // The pieces are taken as coinciding over the range.
            platform::log(QStringLiteral("Ordering two pieces over y %1 to %2 failed (%3); "
                                         "spans y %4 to %5 and %6 to %7, resolution %8")
                              .arg(yrange[0])
                              .arg(yrange[1])
                              .arg(exception.reason())
                              .arg(ys0)
                              .arg(ysh)
                              .arg(yt0)
                              .arg(yth)
                              .arg(ymin));
            return 0;
        }
        // No crossing was found in these spans, and the one ending higher is used up first. If it
        // ends inside the range, the order is settled only that far: ends at 3 and 5 in the range
        // 1 to 9 leave 1 to 3.
        if (ysh < yth) {
            if (ysh > yrange[0]) {
                if (ysh < yrange[1])
                    yrange[1] = ysh;
                break;
            }
            // The span ended at or above the start of the range and so says nothing about it; the
            // next pass takes up the piece after the tangent.
            s0 = sh;
            xs0 = xsh;
            ys0 = ysh;
        } else {
            if (yth > yrange[0]) {
                if (yth < yrange[1])
                    yrange[1] = yth;
                break;
            }
            t0 = th;
            xt0 = xth;
            yt0 = yth;
        }
    }
    // The middle lies away from the ends, where the pieces may touch. For the range 1 to 3 the x
    // values at 2 are compared; 4 against 6 gives -1.
    const double ymid = (yrange[0] + yrange[1]) / 2;
    return orderOfX1(XforY(ymid), that.XforY(ymid));
}

bool VRNCurve::findIntersect(const VRNCurve &that, double *yrange, double, int, int, double s0,
                             double xs0, double ys0, double s1, double xs1, double ys1, double t0,
                             double xt0, double yt0, double t1, double xt1, double yt1) const
{
    // Each search starts with a full budget. It is passed on by reference, so all branches of the
    // recursion draw on the same count.
    int budget = FindIntersectBudget;
    return findIntersectBounded(that, yrange, budget, s0, xs0, ys0, s1, xs1, ys1, t0, xt0, yt0, t1,
                                xt1, yt1);
}

bool VRNCurve::findIntersectBounded(const VRNCurve &that, double *yrange, int &budget, double s0,
                                    double xs0, double ys0, double s1, double xs1, double ys1,
                                    double t0, double xt0, double yt0, double t1, double xt1,
                                    double yt1) const
{
    if (--budget < 0)
        return false;
    // Spans whose y ranges, or x ranges in the next test, do not meet cannot cross. Testing the
    // end points suffices because x and y are both monotonic within a span.
    if (ys0 > yt1 || yt0 > ys1)
        return false;
    if (std::min(xs0, xs1) > std::max(xt0, xt1) || std::max(xs0, xs1) < std::min(xt0, xt1))
        return false;
    // A full span of 1 is halved ten times, to 1/1024, before it falls below the limit and is
    // treated as a chord.
    if (s1 - s0 > MinimumParameterSpan) {
        const double s = (s0 + s1) / 2;
        const double xs = XforT(s);
        const double ys = YforT(s);
        if (s == s0 || s == s1)
            noProgress("this", s0, s1);
        if (t1 - t0 > MinimumParameterSpan) {
            const double t = (t0 + t1) / 2;
            const double xt = that.XforT(t);
            const double yt = that.YforT(t);
            if (t == t0 || t == t1)
                noProgress("the other", t0, t1);
            // The four pairings of halves are tried from the top down, upper with upper first and
            // lower with lower last, since the search wants the first crossing. The y comparisons
            // skip pairs that cannot overlap.
            if (ys >= yt0 && yt >= ys0 &&
                findIntersectBounded(that, yrange, budget, s0, xs0, ys0, s, xs, ys, t0, xt0, yt0, t,
                                     xt, yt))
                return true;
            if (ys >= yt && findIntersectBounded(that, yrange, budget, s0, xs0, ys0, s, xs, ys, t,
                                                 xt, yt, t1, xt1, yt1))
                return true;
            if (yt >= ys && findIntersectBounded(that, yrange, budget, s, xs, ys, s1, xs1, ys1, t0,
                                                 xt0, yt0, t, xt, yt))
                return true;
            if (ys1 >= yt && yt1 >= ys &&
                findIntersectBounded(that, yrange, budget, s, xs, ys, s1, xs1, ys1, t, xt, yt, t1,
                                     xt1, yt1))
                return true;
        } else {
            // The other span is already short enough, so only this piece is divided, again upper
            // half first.
            if (ys >= yt0 && findIntersectBounded(that, yrange, budget, s0, xs0, ys0, s, xs, ys, t0,
                                                  xt0, yt0, t1, xt1, yt1))
                return true;
            if (yt1 >= ys && findIntersectBounded(that, yrange, budget, s, xs, ys, s1, xs1, ys1, t0,
                                                  xt0, yt0, t1, xt1, yt1))
                return true;
        }
    } else if (t1 - t0 > MinimumParameterSpan) {
        const double t = (t0 + t1) / 2;
        const double xt = that.XforT(t);
        const double yt = that.YforT(t);
        if (t == t0 || t == t1)
            noProgress("the other", t0, t1);
        if (yt >= ys0 && findIntersectBounded(that, yrange, budget, s0, xs0, ys0, s1, xs1, ys1, t0,
                                              xt0, yt0, t, xt, yt))
            return true;
        if (ys1 >= yt && findIntersectBounded(that, yrange, budget, s0, xs0, ys0, s1, xs1, ys1, t,
                                              xt, yt, t1, xt1, yt1))
            return true;
    } else {
        // Both spans are now nearly straight, so their chords are intersected. The chords (0, 0)
        // to (2, 2) and (2, 0) to (0, 2) give det -8, s 0.5 and t 0.5, which is the point (1, 1).
        const double xlk = xs1 - xs0;
        const double ylk = ys1 - ys0;
        const double xnm = xt1 - xt0;
        const double ynm = yt1 - yt0;
        const double xmk = xt0 - xs0;
        const double ymk = yt0 - ys0;
        const double det = xnm * ylk - ynm * xlk;
        // Zero means parallel chords, or one without length, which have no single crossing point.
        if (det != 0) {
            const double detinv = 1 / det;
            double s = (xnm * ymk - ynm * xmk) * detinv;
            double t = (xlk * ymk - ylk * xmk) * detinv;
            if (s >= 0 && s <= 1 && t >= 0 && t <= 1) {
                // s and t were fractions of the chords; they are mapped back to parameters of the
                // whole pieces before the curves are evaluated.
                s = s0 + s * (s1 - s0);
                t = t0 + t * (t1 - t0);
                if (s < 0 || s > 1 || t < 0 || t > 1)
                    platform::log(QStringLiteral("Crossing search: chord crossing at s %1, t %2 "
                                                 "lies outside the pieces")
                                      .arg(s)
                                      .arg(t));
                // The chords only approximate the pieces, so the two y values may differ slightly
                // and their mean is used.
                const double y = (YforT(s) + that.YforT(t)) / 2;
                // The crossing must lie strictly below the start. One at yrange[0] itself would
                // leave an empty range, and the caller could not move on.
                if (y <= yrange[1] && y > yrange[0]) {
                    yrange[1] = y;
                    return true;
                }
            }
        }
    }
    return false;
}

double VRNCurve::refineTforY(double t0, double, double y0) const
{
    double t1 = 1;
    for (int i = 0; i < BisectionLimit; ++i) {
        // Halves between t0, whose y is above y0, and t1. t1 moves only to parameters whose y is
        // past y0, so the result does not fall back above the wanted height. The search ends when
        // no double lies between the two.
        const double th = (t0 + t1) / 2;
        if (th == t0 || th == t1)
            return t1;
        const double y = YforT(th);
        if (y < y0)
            t0 = th;
        else if (y > y0)
            t1 = th;
        else
            return t1;
    }
    return t1;
}

bool VRNCurve::fairlyClose(double a, double b)
{
    // The tolerance grows with the values: around x 1000 a difference below 1e-7 counts as equal,
    // around x 1 it must be below 1e-10.
    return std::abs(a - b) < std::max(std::abs(a), std::abs(b)) * FairlyCloseTolerance;
}
