/*
 * Runs boolean operations and offsetting on paths by turning them into integer polygons, handing
 * those to the Clipper library and turning the answer back into a path. Both kinds of operation go
 * the same way: scale, flatten, round, execute, rebuild, scale down. The scale has to be the same
 * in both directions, and an offset distance must be scaled along with the coordinates. Range
 * errors are raised during the conversion to integers and caught in the two functions that run the
 * library, which log them and return an empty path.
 */
#include "AppKitExtensions/BezierPathClipper.h"

#include "Runtime/Exception.h"
#include "Runtime/Log.h"

#include <cmath>

namespace VRNAppKit {

namespace {

// Flattening tolerance in scaled units (a thousandth of a path unit), in
// single precision as the path class keeps it.
constexpr double ClipperFlatness = static_cast<double>(0.01f);

// Largest magnitude of a scaled coordinate handed to the clipper; well inside
// its range, so that its products stay exact.
constexpr double MaximumCoordinate = 1e15;

ClipperLib::IntPoint integerPoint(const platform::Point &p)
{
    // The check has to come before the rounding, since llround has no defined result for NaN,
    // infinity or values that do not fit its type.
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || std::abs(p.x) > MaximumCoordinate ||
        std::abs(p.y) > MaximumCoordinate)
        platform::raise(platform::InvalidArgumentException,
                        QStringLiteral("path coordinate out of the clipper's range"));
    // Rounds to the nearest integer, halves away from zero. At scale 10 a coordinate of 1.26
    // arrives as 12.6, becomes 13 and returns as 1.3.
    return ClipperLib::IntPoint(static_cast<ClipperLib::cInt>(std::llround(p.x)),
                                static_cast<ClipperLib::cInt>(std::llround(p.y)));
}

} // namespace

ClipperLib::Paths getPolygonsForBezierPath(const platform::BezierPath &path, double scale)
{
    // Scaling comes before flattening, so the tolerance applies to the enlarged path. In the other
    // order the chords' deviation would be enlarged together with the coordinates.
    const platform::BezierPath flattened =
        path.transformed(platform::AffineTransform::scaling(scale, scale))
            .bezierPathByFlatteningPath(ClipperFlatness);
    // Every subpath is a polygon of its own, so that holes and separate parts
    // keep their shape; a polygon is implicitly closed.
    ClipperLib::Paths polygons;
    // Room for the three points of a curve element; move-to and line-to elements are read from the
    // first entry only.
    platform::Point points[3];
    for (int i = 0; i < flattened.elementCount(); ++i) {
        const platform::PathElement kind = flattened.elementAt(i, points);
        switch (kind) {
        case platform::PathElement::MoveTo:
            polygons.emplace_back();
            polygons.back().push_back(integerPoint(points[0]));
            break;
        case platform::PathElement::LineTo:
            // Drawing without a move-to before it opens a polygon, as back() on an empty list is
            // undefined.
            if (polygons.empty())
                polygons.emplace_back();
            polygons.back().push_back(integerPoint(points[0]));
            break;
        case platform::PathElement::CurveTo:
            // Not left by flattening; the end point stands for the curve.
            if (polygons.empty())
                polygons.emplace_back();
            // The end point of a curve is the third entry, after its two control points.
            polygons.back().push_back(integerPoint(points[2]));
            break;
        case platform::PathElement::ClosePath:
            break;
        }
    }
    return polygons;
}

platform::BezierPath getBezierPathForPolygons(const ClipperLib::Paths &polygons, double scale)
{
    platform::BezierPath path;
    for (const ClipperLib::Path &polygon : polygons) {
        // An empty polygon has no first point to move to and leaves no trace in the result.
        if (polygon.empty())
            continue;
        path.moveTo(
            platform::Point(static_cast<double>(polygon[0].X), static_cast<double>(polygon[0].Y)));
        if (polygon.size() < 2)
            continue;
        for (std::size_t i = 1; i < polygon.size(); ++i)
            path.lineTo(platform::Point(static_cast<double>(polygon[i].X),
                                        static_cast<double>(polygon[i].Y)));
        path.closePath();
    }
    // Up to here the path holds the clipper's integers; one transform at the end brings all points
    // back. The scale must not be 0. The path is a new one and takes nothing but coordinates from
    // the polygons.
    path.transformUsingAffineTransform(platform::AffineTransform::scaling(1 / scale, 1 / scale));
    return path;
}

platform::BezierPath bezierPathByApplyingBooleanOperation(const platform::BezierPath &path,
                                                          unsigned operation,
                                                          const platform::BezierPath &other)
{
    // Refuses numbers beyond the four clip types, because the cast below would otherwise hand the
    // library a value outside its enumeration. Being unsigned, the operation needs no lower check.
    if (operation > BezierPathClipXor)
        return {};
    try {
        const ClipperLib::Paths subject = getPolygonsForBezierPath(path, BezierPathClipperScale);
        const ClipperLib::Paths clip = getPolygonsForBezierPath(other, BezierPathClipperScale);
        ClipperLib::Clipper clipper;
        // The roles matter for the difference, where the clip polygons are taken away from the
        // subject. The last argument marks the polygons as closed, so open subpaths take part as
        // areas too.
        clipper.AddPaths(subject, ClipperLib::ptSubject, true);
        clipper.AddPaths(clip, ClipperLib::ptClip, true);
        ClipperLib::Paths solution;
        // With the even-odd rule on both sides, a subpath inside another cuts a hole whichever way
        // it is drawn.
        if (!clipper.Execute(static_cast<ClipperLib::ClipType>(operation), solution,
                             ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd))
            return {};
        return getBezierPathForPolygons(solution, BezierPathClipperScale);
    } catch (const std::exception &exception) {
        // Also reached when a coordinate is refused during the conversion, so callers get an empty
        // path and a log entry instead of an exception.
        platform::log(
            QStringLiteral("Path clipping failed: %1").arg(QString::fromUtf8(exception.what())));
        return {};
    }
}

platform::BezierPath bezierPathByIntersectingPath(const platform::BezierPath &path,
                                                  const platform::BezierPath &other)
{
    return bezierPathByApplyingBooleanOperation(path, BezierPathClipIntersection, other);
}

platform::BezierPath bezierPathByUnionWithPath(const platform::BezierPath &path,
                                               const platform::BezierPath &other)
{
    return bezierPathByApplyingBooleanOperation(path, BezierPathClipUnion, other);
}

platform::BezierPath bezierPathByDifferenceWithPath(const platform::BezierPath &path,
                                                    const platform::BezierPath &other)
{
    // The only one of the four operations where swapping the operands changes the resulting area.
    return bezierPathByApplyingBooleanOperation(path, BezierPathClipDifference, other);
}

platform::BezierPath bezierPathByXORWithPath(const platform::BezierPath &path,
                                             const platform::BezierPath &other)
{
    return bezierPathByApplyingBooleanOperation(path, BezierPathClipXor, other);
}

platform::BezierPath bezierPathWithOffset(const platform::BezierPath &path, double offset,
                                          platform::LineJoinStyle joinStyle, double miterLimit)
{
    // Returns early to keep curves and attributes: any other offset goes through the polygons,
    // which turns curves into straight pieces and rebuilds the path from coordinates alone.
    if (offset == 0)
        return path;
    // The limit applies to the scaled distance, so offsets up to 1e14 path units pass. NaN and
    // infinity are stopped by the first test.
    if (!std::isfinite(offset) || std::abs(offset * BezierPathClipperScale) > MaximumCoordinate) {
        platform::log(
            QStringLiteral("Path offsetting refused: offset %1 out of range").arg(offset));
        return {};
    }
    ClipperLib::JoinType joinType;
    switch (joinStyle) {
    case platform::LineJoinStyle::Miter:
        joinType = ClipperLib::jtMiter;
        break;
    case platform::LineJoinStyle::Round:
        joinType = ClipperLib::jtRound;
        break;
    default:
        joinType = ClipperLib::jtSquare;
        break;
    }
    try {
        const ClipperLib::Paths polygons = getPolygonsForBezierPath(path, BezierPathClipperScale);
        // The miter limit is a ratio and is therefore passed on without scaling, unlike the
        // offset.
        ClipperLib::ClipperOffset clipperOffset(miterLimit);
        clipperOffset.AddPaths(polygons, joinType, ClipperLib::etClosedPolygon);
        ClipperLib::Paths solution;
        // The distance must be in the clipper's units: an offset of 2.5 is executed as 25.
        clipperOffset.Execute(solution, offset * BezierPathClipperScale);
        return getBezierPathForPolygons(solution, BezierPathClipperScale);
    } catch (const std::exception &exception) {
        platform::log(
            QStringLiteral("Path offsetting failed: %1").arg(QString::fromUtf8(exception.what())));
        return {};
    }
}

platform::BezierPath bezierPathWithOffset(const platform::BezierPath &path, double offset)
{
    return bezierPathWithOffset(path, offset, path.lineJoinStyle(), path.miterLimit());
}

bool isClosed(const platform::BezierPath &path)
{
    // One closed subpath is enough, even if others are open; an empty path counts as not closed.
    for (int i = 0; i < path.elementCount(); ++i) {
        if (path.elementAt(i) == platform::PathElement::ClosePath)
            return true;
    }
    return false;
}

} // namespace VRNAppKit
