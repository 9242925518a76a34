/*
 * Builds marks and lines as paths and snaps a dragged point to the standard angles. The path
 * makers share one helper that starts a new subpath for each stroke, so strokes that meet at a
 * corner or cross at the centre are not joined there. They compute coordinates directly from the
 * rectangle without checking its size. The snapping function builds no path and works only on the
 * vector between its two points.
 */
#include "AppKitExtensions/BezierPathShapes.h"

#include "AppKitExtensions/VectorFunctions.h"

#include <cmath>
#include <numbers>

using platform::BezierPath;
using platform::Point;
using platform::Rect;

namespace VRNAppKit {

namespace {

void addLine(BezierPath &path, const Point &a, const Point &b)
{
    path.moveTo(a);
    path.lineTo(b);
}

// The centre stays where it is, because opposite sides move in by the same amount: a dx of w / 4
// leaves half the width, a dx of w / 3 leaves a third.
Rect inset(const Rect &r, double dx, double dy)
{
    return Rect(r.origin.x + dx, r.origin.y + dy, r.size.width - 2 * dx, r.size.height - 2 * dy);
}

} // namespace

BezierPath bezierPathWithBleedMarkInRect(const Rect &rect, unsigned originPointIndex)
{
    const double x = rect.origin.x, y = rect.origin.y;
    const double w = rect.size.width, h = rect.size.height;
    BezierPath path;
    switch (originPointIndex) {
    case 4:
        addLine(path, {x, y}, {x, y + h});
        addLine(path, {x, y}, {x + w, y});
        break;
    case 5:
        addLine(path, {x + w, y}, {x, y});
        addLine(path, {x + w, y}, {x + w, y + h});
        break;
    case 6:
        addLine(path, {x + w, y + h}, {x + w, y});
        addLine(path, {x + w, y + h}, {x, y + h});
        break;
    case 7:
        addLine(path, {x, y + h}, {x, y});
        addLine(path, {x, y + h}, {x + w, y + h});
        break;
    default:
        break;
    }
    return path;
}

BezierPath bezierPathWithCropMarkInRect(const Rect &rect)
{
    const double x = rect.origin.x, y = rect.origin.y;
    const double w = rect.size.width, h = rect.size.height;
    const double u = x + w / 2, v = y + h / 2;
    // For a 120 by 120 rectangle at the origin, r1 spans 30 to 90 and r2 spans 40 to 80, so the
    // cross runs from 40 to 80 and the ticks cover 0 to 30 and 90 to 120.
    const Rect r1 = inset(rect, w / 4, h / 4);
    const Rect r2 = inset(rect, w / 3, h / 3);
    BezierPath path;
    path.appendOvalInRect(r1);
    path.appendOvalInRect(r2);
    addLine(path, {u, r2.minY()}, {u, r2.maxY()});
    addLine(path, {r2.minX(), v}, {r2.maxX(), v});
    addLine(path, {u, y}, {u, r1.minY()});
    addLine(path, {u, y + h}, {u, r1.maxY()});
    addLine(path, {x, v}, {r1.minX(), v});
    addLine(path, {x + w, v}, {r1.maxX(), v});
    return path;
}

BezierPath bezierPathWithCrossInRect(const Rect &rect)
{
    const double x = rect.origin.x, y = rect.origin.y;
    const double w = rect.size.width, h = rect.size.height;
    BezierPath path;
    addLine(path, {x + w / 2, y}, {x + w / 2, y + h});
    addLine(path, {x, y + h / 2}, {x + w, y + h / 2});
    return path;
}

BezierPath bezierPathWith45CrossInRect(const Rect &rect)
{
    const double x = rect.origin.x, y = rect.origin.y;
    const double w = rect.size.width, h = rect.size.height;
    BezierPath path;
    addLine(path, {x, y}, {x + w, y + h});
    addLine(path, {x, y + h}, {x + w, y});
    return path;
}

BezierPath bezierPathWithLineFrom(const Point &a, const Point &b)
{
    BezierPath path;
    addLine(path, a, b);
    return path;
}

Point QORSnapPointToStandardAngles(const Point &start, const Point &end)
{
    const Vector2 v = V2VectorForFloatLine(start, end);
    const double length = V2Length(v);
    // The negated comparison also catches a NaN length.
    if (!(length > 0))
        return start;
    const Vector2 axis{length, 0};
    // The branches below take this as an unsigned angle from 0 to 180; the direction of the turn
    // comes from side.
    const double degrees = V2Angle(v, axis) * 180 / std::numbers::pi;
    // Positive when v points below the x axis.
    const double side = V2VectorCrossProduct(v, axis);
    // Boundaries belong to the smaller angle; the tolerance keeps a drag made
    // exactly at a boundary there despite rounding in the angle.
    constexpr double tolerance = 1e-9;
    double snapped;
    if (degrees <= 22.5 + tolerance)
        snapped = 0;
    else if (degrees <= 67.5 + tolerance)
        snapped = 45;
    else if (degrees <= 112.5 + tolerance)
        snapped = 90;
    else if (degrees <= 157.5 + tolerance)
        snapped = 135;
    else
        snapped = 180;
    // A drag from (0, 0) to (10, -9) lies about 42 degrees off the axis, snaps to 45 and becomes
    // -45 here, which gives about (9.51, -9.51) at the unchanged distance of 13.45.
    if (side > 0)
        snapped = -snapped;
    const double radians = snapped * std::numbers::pi / 180;
    return {start.x + length * std::cos(radians), start.y + length * std::sin(radians)};
}

} // namespace VRNAppKit
