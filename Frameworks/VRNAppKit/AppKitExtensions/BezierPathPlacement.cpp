/*
 * Walks a path by arc length to place objects, motif copies or links, and scans a shape with
 * horizontal lines to find room for text. Placement measures the path once, checks the number of
 * steps before the first factory or delegate call, then gets its points from pointOnPathAtLength.
 * The text functions rest on sorted crossings that are even in number, read in pairs as the left
 * and right edge of a run. Nothing is kept between calls.
 */
#include "AppKitExtensions/BezierPathPlacement.h"

#include "AppKitExtensions/BezierPathMeasurement.h"
#include "Categories/GeometryExtensions.h"
#include "Runtime/Exception.h"

#include <algorithm>
#include <cmath>
#include <numbers>

using platform::AffineTransform;
using platform::BezierPath;
using platform::PathElement;
using platform::Point;
using platform::Rect;

namespace VRNAppKit {

namespace {

constexpr double kMaximumPlacements = 1e6;
// The flatness of the sections, in points.
constexpr double kSectionFlatness = 5;

// Called before the other arguments are checked, so a null factory raises even when the path or
// interval would give none.
[[noreturn]] void raiseMissingFactory()
{
    platform::raise(
        platform::InvalidArgumentException,
        QStringLiteral("Factory object (null) does not implement the required protocol"));
}

// The number of steps of the given size from start up to and including end;
// 0 when there are none, -1 for more than the bound.
qint64 stepCount(double start, double step, double end)
{
    // The negated test also catches NaN at either end.
    if (!(end >= start))
        return 0;
    // The end itself counts: from 0 in steps of 10 there are 3 steps up to 25 and 4 up to 30. The
    // step must be above 0, which the callers check.
    const double steps = std::floor((end - start) / step) + 1;
    // The bound is tested while the value is still a double, because converting one too large for
    // qint64 is undefined.
    return steps > kMaximumPlacements ? -1 : static_cast<qint64>(steps);
}

} // namespace

std::optional<std::vector<QVariant>> placeObjectsOnPathAtInterval(const BezierPath &path,
                                                                  double interval,
                                                                  PathPlacementFactory *factory,
                                                                  const QVariant &userInfo)
{
    if (!factory)
        raiseMissingFactory();
    // Written as a negation so that a NaN interval is refused as well.
    if (!(interval > 0) || path.elementCount() < 2)
        return std::nullopt;
    const double total = length(path);
    const qint64 count = stepCount(0, interval, total);
    if (count < 0)
        return std::nullopt;
    std::vector<QVariant> placed;
    for (qint64 k = 0; k < count; ++k) {
        // Multiplying instead of adding up the interval keeps rounding errors from growing along
        // the path.
        const double position = double(k) * interval;
        double slope = 0;
        const Point point = pointOnPathAtLength(path, position, &slope);
        QVariant object = factory->placeObjectAtPoint(point, path, position, slope, userInfo);
        // An invalid QVariant means that nothing was placed there. It is left out, so an index in
        // the result need not match the step number k.
        if (object.isValid())
            placed.push_back(std::move(object));
    }
    return placed;
}

std::optional<BezierPath> bezierPathWithObjectsOnPathAtInterval(const BezierPath &path,
                                                                double interval,
                                                                PathPlacementFactory *factory,
                                                                const QVariant &userInfo)
{
    const auto placed = placeObjectsOnPathAtInterval(path, interval, factory, userInfo);
    // Here none and an empty list both give none, unlike in placeObjectsOnPathAtInterval.
    if (!placed || placed->empty())
        return std::nullopt;
    BezierPath result;
    for (const QVariant &object : *placed) {
        // The type must match exactly. Objects of other types are passed over, so the result is an
        // empty path when objects were placed but none of them is a path.
        if (object.metaType() == QMetaType::fromType<BezierPath>())
            result.appendPath(object.value<BezierPath>());
    }
    return result;
}

std::optional<BezierPath> bezierPathWithPath(const BezierPath &path, const BezierPath &motif,
                                             double interval, double phase, bool alternate,
                                             PathTaperDelegate *taperDelegate)
{
    if (!(interval > 0) || path.elementCount() < 2)
        return std::nullopt;
    const double total = length(path);
    // A negative phase adds steps before the path: a phase of -10, an interval of 10 and a total
    // of 25 give -10, 0, 10 and 20, and the first two both land on the path's first point.
    const qint64 count = stepCount(phase, interval, total);
    if (count < 0)
        return std::nullopt;
    BezierPath result;
    for (qint64 k = 0; k < count; ++k) {
        const double position = phase + double(k) * interval;
        double slope = 0;
        const Point point = pointOnPathAtLength(path, position, &slope);
        if (alternate && (k % 2))
            slope += std::numbers::pi;
        // Moving, turning and scaling do not commute, so changing the order of these calls would
        // put the copies elsewhere.
        AffineTransform transform;
        transform.translate(point.x, point.y);
        transform.rotateByRadians(slope);
        if (taperDelegate) {
            const double s = taperDelegate->taperFactorAtDistance(position, path, total);
            transform.scale(s, s);
        }
        result.appendPath(motif.transformed(transform));
    }
    return result;
}

std::optional<BezierPath> bezierPathWithPath(const BezierPath &path, const BezierPath &motif,
                                             double interval)
{
    return bezierPathWithPath(path, motif, interval, 0, false, nullptr);
}

std::optional<std::vector<QVariant>>
placeLinksOnPathWithEvenLinkLength(const BezierPath &path, double evenLength, double oddLength,
                                   PathLinkFactory *factory, const QVariant &userInfo)
{
    if (!factory)
        raiseMissingFactory();
    if (!(oddLength > 0) || !(evenLength > 0) || path.elementCount() < 2)
        return std::nullopt;
    const double total = length(path);
    // The shorter link gives an upper limit for the count, and the loop below has no limit of its
    // own. The check is strict: with lengths 1 and 100 on a path of 1,500,000 it gives none,
    // though the chain would need only about 30,000 links.
    if (stepCount(0, std::min(evenLength, oddLength), total) < 0)
        return std::nullopt;
    Point from = firstPoint(path);
    double travelled = 0;
    std::vector<QVariant> links;
    for (int n = 0;; ++n) {
        const double link = n % 2 ? oddLength : evenLength;
        // Tested before the link is placed, so a remainder shorter than the next link stays
        // uncovered. With 10 and 5 on a length of 25, links end at 10, 15 and 25, and the next
        // would reach 35.
        if (travelled + link > total)
            break;
        travelled += link;
        const Point target = pointOnPathAtLength(path, travelled, nullptr);
        // The direction is taken in single precision.
        const float angle = static_cast<float>(std::atan2(target.y - from.y, target.x - from.x));
        // The target sets the direction alone. The link keeps its exact length, so on a bend its
        // end leaves the path.
        const Point to{from.x + link * std::cos(angle), from.y + link * std::sin(angle)};
        QVariant object = factory->placeLinkFromPoint(from, to, path, n, userInfo);
        if (object.isValid())
            links.push_back(std::move(object));
        // The chain moves on even when the factory placed nothing, which leaves a gap instead of
        // shifting later links.
        from = to;
    }
    return links;
}

std::optional<std::vector<QVariant>> placeLinksOnPathWithLinkLength(const BezierPath &path,
                                                                    double length,
                                                                    PathLinkFactory *factory,
                                                                    const QVariant &userInfo)
{
    return placeLinksOnPathWithEvenLinkLength(path, length, length, factory, userInfo);
}

int SortPointsHorizontally(const Point &a, const Point &b)
{
    if (a.x < b.x)
        return -1;
    if (a.x > b.x)
        return 1;
    return 0;
}

std::vector<Point> intersectingPointsWithHorizontalLineAtY(const BezierPath &path, double y)
{
    std::vector<Point> crossings;
    if (path.isEmpty() || !std::isfinite(y))
        return crossings;
    const Rect bounds = path.bounds();
    if (y < bounds.minY() || y > bounds.maxY())
        return crossings;
    // The margin of 1 gives a path without width or height an area, and keeps crossings that
    // rounding moves just past the bounds. For bounds from 0 to 100 the scan line runs from -2 to
    // 102.
    const Rect grown = bounds.insetBy(-1, -1);
    const BezierPath flat = path.bezierPathByFlatteningPath(kSectionFlatness);

    const Point scanStart{grown.minX() - 1, y}, scanEnd{grown.maxX() + 1, y};
    auto cross = [&](const Point &a, const Point &b) {
        const Point p = QORPointIntersection2(a, b, scanStart, scanEnd);
        if (p != QORNotFoundPoint && grown.containsPoint(p))
            crossings.push_back(p);
    };
    Point current, start;
    for (int i = 0; i < flat.elementCount(); ++i) {
        Point p[3];
        switch (flat.elementAt(i, p)) {
        case PathElement::MoveTo:
            current = start = p[0];
            break;
        case PathElement::LineTo:
            cross(current, p[0]);
            current = p[0];
            break;
        case PathElement::CurveTo: // not left after flattening
            current = p[2];
            break;
        case PathElement::ClosePath:
            // The closing segment has to be tested like a drawn one, or a closed shape would lose
            // a crossing on that side.
            cross(current, start);
            current = start;
            break;
        }
    }
    std::stable_sort(crossings.begin(), crossings.end(), [](const Point &a, const Point &b) {
        return SortPointsHorizontally(a, b) < 0;
    });
    // Callers read the crossings in pairs and depend on an even count. Of 10, 40 and 70 the last
    // is dropped.
    if (crossings.size() % 2)
        crossings.pop_back();
    return crossings;
}

std::vector<Rect> lineFragmentRectsForFixedLineheight(const BezierPath &path, double lineHeight)
{
    PLATFORM_ASSERT(lineHeight > 0,
                    QStringLiteral("lineheight must be positive and greater than 0"));
    std::vector<Rect> rects;
    if (path.isEmpty())
        return rects;
    const Rect bounds = path.bounds();
    const double bottom = bounds.minY();
    // Bounds 50 high and lines of 20 give 3 scan lines, at 1, 20 and 40 above the bottom, and so
    // at most two bands; the rest above 40 is too low for a line.
    const double lines = std::floor(bounds.size.height / lineHeight) + 1;
    std::vector<Point> previous;
    double previousY = bottom + 1;
    for (qint64 i = 0; i < static_cast<qint64>(lines); ++i) {
        const double y = i == 0 ? bottom + 1 : bottom + double(i) * lineHeight;
        const std::vector<Point> current = intersectingPointsWithHorizontalLineAtY(path, y);
        // A band needs crossings at both of its scan lines.
        if (i > 0 && !previous.empty() && !current.empty()) {
            const size_t runs = std::max(previous.size(), current.size());
            double left = 0;
            for (size_t j = 0; j < runs; ++j) {
                // Both counts are even, so wrapping round the shorter list still pairs left edges
                // with left edges. With 10, 90 below and 10, 40, 60, 90 above, the runs are 10 to
                // 40 and 60 to 90.
                const double a = previous[j % previous.size()].x;
                const double c = current[j % current.size()].x;
                if (j % 2 == 0) {
                    left = std::max(a, c);
                    continue;
                }
                // The larger left and the smaller right edge fit both scan lines. Where the runs
                // do not overlap, right is less than left and the width passed on is negative.
                const double right = std::min(a, c);
                const Rect rect =
                    QORNormalizedRect(Rect(left, previousY, right - left, lineHeight));
                const Rect inner = rect.insetBy(1, 1);
                // Only the corners are tested, so an outline that cuts in between them is not
                // noticed.
                if (path.containsPoint({inner.minX(), inner.minY()}) &&
                    path.containsPoint({inner.maxX(), inner.minY()}) &&
                    path.containsPoint({inner.maxX(), inner.maxY()}) &&
                    path.containsPoint({inner.minX(), inner.maxY()}))
                    rects.push_back(rect);
            }
        }
        if (!current.empty())
            previous = current;
        previousY = y;
    }
    return rects;
}

Rect lineFragmentRectForProposedRect(const BezierPath &path, const Rect &proposed, Rect *remaining,
                                     double datumOffset)
{
    // An offset of 0 gives 0.5, the middle. For a rectangle at y 100 and 20 high, 0.25 gives 0.75
    // and a probe at 115; offsets above 0.5 stay at the top.
    const double factor = datumOffset < -0.5 ? 0 : std::min(0.5, datumOffset) + 0.5;
    const double probe = proposed.origin.y + factor * proposed.size.height;
    const std::vector<Point> crossings = intersectingPointsWithHorizontalLineAtY(path, probe);
    // Adding to k instead of subtracting from size() keeps an empty list from wrapping the
    // unsigned value.
    for (size_t k = 0; k + 1 < crossings.size(); k += 2) {
        const Point a = crossings[k], b = crossings[k + 1];
        // A run that begins left of the proposed x is skipped even if it reaches past it: with
        // crossings 10, 40, 60, 90 and x 20, the result runs from 60 to 90.
        if (a.x >= proposed.origin.x) {
            if (remaining) {
                *remaining = proposed;
                // The width is not reduced, so the right edge moves along with the origin.
                remaining->origin.x = b.x;
            }
            return Rect(a.x, proposed.origin.y, b.x - a.x, proposed.size.height);
        }
    }
    if (remaining)
        *remaining = Rect();
    return Rect();
}

} // namespace VRNAppKit
