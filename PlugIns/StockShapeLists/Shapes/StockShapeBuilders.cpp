/*
 * Turns a shape identifier and a map of parameters into a Bezier path. build picks the builder and
 * reads the parameters by key; the builders turn percentages into points themselves, since each
 * measures them against a different length. The polygon, the star and the stacked lines are drawn
 * at unit size and then stretched by scaleShapeToBounds, while arcs are drawn around the origin
 * from their radii. The stretching transforms the whole path and a partial arc joins on to what
 * the path already holds, so build needs an empty path to start from.
 */
#include "StockShapeBuilders.h"

#include "Geometry/AffineTransform.h"

#include <algorithm>
#include <cmath>
#include <numbers>

using platform::BezierPath;
using platform::Point;
using platform::Rect;

namespace {

// √½: the radius of the polygons and stars before they are fitted.
constexpr double unitRadius = 0.7071067811865476;

// Any stored value other than points counts as percent.
ShapeParameterType typeOf(const QVariantMap &attributes, const QString &key)
{
    return attributes.value(key).toUInt() == ShapeParameterTypePt ? ShapeParameterTypePt
                                                                  : ShapeParameterTypePercent;
}

// A missing or non-numeric value reads as 0, which the builders then treat as no inset, no radius
// or angle 0.
double numberOf(const QVariantMap &attributes, const QString &key)
{
    return attributes.value(key).toDouble();
}

// Keeps the low 16 bits only, so the count lies between 0 and 65535 and 65541 comes out as 5.
// Minimums are left to the builders.
int countOf(const QVariantMap &attributes, const QString &key)
{
    return int(quint16(attributes.value(key).toUInt()));
}

// A percentage is taken of the reference, so 25 with a reference of 80 gives 20; points pass
// through unchanged. The result is not limited to the reference.
double inPoints(ShapeParameterType type, double value, double reference)
{
    return type == ShapeParameterTypePercent ? value * reference / 100 : value;
}

void closedPolygon(BezierPath &path, std::initializer_list<Point> points)
{
    path.appendPoints(std::span<const Point>(points.begin(), points.size()));
    path.closePath();
}

// Starts a contour of its own, so it can be called twice on one path, but leaves the closing to
// the caller. The apex lies on the origin.y edge.
void appendTriangleIn(BezierPath &path, const Rect &r)
{
    path.moveTo({r.midX(), r.origin.y});
    path.lineTo({r.origin.x, r.maxY()});
    path.lineTo({r.maxX(), r.maxY()});
    path.lineTo({r.midX(), r.origin.y});
}

// Each inset comes off both sides: a width of 100 with dx 20 leaves 60, and dx 50 leaves nothing.
Rect insetRect(const Rect &r, double dx, double dy)
{
    return {r.origin.x + dx, r.origin.y + dy, r.size.width - 2 * dx, r.size.height - 2 * dy};
}

} // namespace

// Returns false for an identifier it has no builder for and leaves the path untouched. The arc
// cases do not pass the bounds on, so their result stays centred on the origin.
bool StockShapeBuilders::build(BezierPath &path, qint64 shapeIdentifier,
                               const QVariantMap &attributes, const Rect &bounds)
{
    using namespace StockShapeKeys;
    const QVariantMap &p = attributes;
    switch (shapeIdentifier) {
    case StockShapeRoundedRect:
        createRoundedRect(path, typeOf(p, RadiusType), p.value(InvertArcs).toBool(),
                          numberOf(p, RadiusValue), bounds);
        return true;
    case StockShapeArc:
    case StockShapeArcLine:
        createArc(path, shapeIdentifier == StockShapeArcLine, numberOf(p, StartAngle),
                  numberOf(p, EndAngle), numberOf(p, XRadius), numberOf(p, YRadius));
        return true;
    case StockShapeFlattenRect:
        createFlattenedRect(path, typeOf(p, InsetType), typeOf(p, InsetLineType),
                            numberOf(p, InsetValue), numberOf(p, InsetLineValue), bounds);
        return true;
    case StockShapeCorner:
    case StockShapeDoubleRect:
    case StockShapeDoubleTriangle: {
        // These three builders share one signature, so a single call serves them all; a change to
        // one signature has to be made to all three.
        const auto builder = shapeIdentifier == StockShapeCorner       ? &createCorner
                             : shapeIdentifier == StockShapeDoubleRect ? &createDoubleRect
                                                                       : &createDoubleTriangle;
        builder(path, typeOf(p, XInsetType), typeOf(p, YInsetType), numberOf(p, XInsetValue),
                numberOf(p, YInsetValue), bounds);
        return true;
    }
    case StockShapeRoundedCorner:
        createRoundedCorner(path, p.value(Convex).toBool(), bounds);
        return true;
    case StockShapeDoubleCircle: {
        const double start = numberOf(p, StartAngle), end = numberOf(p, EndAngle);
        const double inset = numberOf(p, InsetValue);
        createDoubleArc(path, typeOf(p, InsetType), start, end, numberOf(p, XRadius),
                        numberOf(p, YRadius), inset, inset);
        // A full ring fills the rectangle; a partial one keeps its centre.
        if (isFullTurn(start, end))
            scaleShapeToBounds(path, false, bounds);
        return true;
    }
    case StockShapeMultiCornered:
        createMultiCornered(path, countOf(p, NumberOfCorners), bounds);
        return true;
    case StockShapeStar:
        createStar(path, countOf(p, NumberOfRays), numberOf(p, InteriorRadiusInPercent), bounds);
        return true;
    case StockShapeMultiLine:
        createMultiLine(path, countOf(p, LineNumber), p.value(AltDir).toBool(), bounds);
        return true;
    case StockShapeVariableEdgedLine:
        createEdgedLine(path, typeOf(p, InsetType), numberOf(p, InsetValue), bounds);
        return true;
    default:
        return false;
    }
}

// Equal angles mean a whole turn, not an empty arc. Other spans of 360 degrees, such as 90 to 450,
// count only once the caller has brought them into range.
bool StockShapeBuilders::isFullTurn(double start, double end)
{
    return start == end || (start == 0 && end == 360);
}

// Appends an elliptical arc around the origin. A full turn becomes a separate oval, for which
// lineToCenter and the direction do not matter.
void StockShapeBuilders::appendAdjustedArc(BezierPath &path, bool lineToCenter, bool clockwise,
                                           double start, double end, double rx, double ry)
{
    if (isFullTurn(start, end)) {
        path.appendOvalInRect({-rx, -ry, 2 * rx, 2 * ry});
        return;
    }
    // The arc is made on the unit circle and then scaled, so the angles are those before scaling:
    // 45 degrees with radii 100 and 50 ends near (70.7, 35.4), not on the diagonal.
    BezierPath arc;
    arc.appendArc({0, 0}, 1, start, end, clockwise);
    if (lineToCenter)
        arc.lineTo({0, 0});
    arc.transformUsingAffineTransform(platform::AffineTransform::scaling(rx, ry));
    if (path.isEmpty()) {
        path.appendPath(arc);
        return;
    }
    // With a contour already under way, a line leads to the arc's first point and the remaining
    // elements are replayed one by one. Appending the arc as a path would start a new contour, and
    // the band of createDoubleArc would fall into two pieces.
    Point points[3];
    arc.elementAt(0, points);
    path.lineTo(points[0]);
    for (int index = 1; index < arc.elementCount(); ++index) {
        const platform::PathElement kind = arc.elementAt(index, points);
        switch (kind) {
        case platform::PathElement::MoveTo:
            path.moveTo(points[0]);
            break;
        case platform::PathElement::LineTo:
            path.lineTo(points[0]);
            break;
        case platform::PathElement::CurveTo:
            // curveTo takes the end point first, whereas the element lists it last, after the two
            // control points.
            path.curveTo(points[2], points[0], points[1]);
            break;
        case platform::PathElement::ClosePath:
            path.closePath();
            break;
        }
    }
}

// Stretches each axis on its own, so proportions are not kept, and then matches the centres. With
// flip the shape is also mirrored vertically.
void StockShapeBuilders::scaleShapeToBounds(BezierPath &path, bool flip, const Rect &rect)
{
    if (path.isEmpty())
        return;
    const Rect p = path.bounds();
    // A path without width or height keeps its size on that axis, which avoids a division by zero.
    const double sx = p.size.width != 0 ? rect.size.width / p.size.width : 1;
    double sy = p.size.height != 0 ? rect.size.height / p.size.height : 1;
    if (flip)
        sy = -sy;
    path.transformUsingAffineTransform(platform::AffineTransform::scaling(sx, sy));
    // Measured again because scaling works from the origin and so moves the path, and flipping
    // moves it to the other side.
    const Rect q = path.bounds();
    path.transformUsingAffineTransform(
        platform::AffineTransform::translation(rect.midX() - q.midX(), rect.midY() - q.midY()));
}

void StockShapeBuilders::createRoundedRect(BezierPath &path, ShapeParameterType radiusType,
                                           bool invert, double radius, const Rect &bounds)
{
    const double x = bounds.origin.x, y = bounds.origin.y, X = bounds.maxX(), Y = bounds.maxY();
    // Percentages refer to the shorter side: 25 percent in 200 by 80 gives a radius of 20, and 50
    // percent turns the short sides into half circles.
    const double r = inPoints(radiusType, radius, std::min(bounds.size.width, bounds.size.height));
    if (!invert) {
        // Starting in the middle of an edge gives the first arc a straight run to be tangent to.
        // Each arc call also draws the line leading up to it, and closing adds the last half edge.
        path.moveTo({bounds.midX(), y});
        path.appendArcFromPoint({x, y}, {x, Y}, r);
        path.appendArcFromPoint({x, Y}, {X, Y}, r);
        path.appendArcFromPoint({X, Y}, {X, y}, r);
        path.appendArcFromPoint({X, y}, {x, y}, r);
        path.closePath();
        return;
    }
    // Here the tangents meet at a point r inside each corner, so the arc is centred on the corner
    // itself and curves inwards. Each lineTo must stop exactly where the next arc begins.
    path.moveTo({x, y + r});
    path.lineTo({x, Y - r});
    path.appendArcFromPoint({x + r, Y - r}, {x + r, Y}, r);
    path.lineTo({X - r, Y});
    path.appendArcFromPoint({X - r, Y - r}, {X, Y - r}, r);
    path.lineTo({X, y + r});
    path.appendArcFromPoint({X - r, y + r}, {X - r, y}, r);
    path.lineTo({x + r, y});
    path.appendArcFromPoint({x + r, y + r}, {x, y + r}, r);
    path.closePath();
}

void StockShapeBuilders::createArc(BezierPath &path, bool isLine, double start, double end,
                                   double rx, double ry)
{
    // A start of 360 becomes 0 while an end of 360 stays, so 360 to 360 is still a full turn. Only
    // one turn is taken off.
    if (start >= 360)
        start -= 360;
    if (end > 360)
        end -= 360;
    // The closed form runs through the centre and becomes a pie slice; the line form stays an open
    // arc.
    appendAdjustedArc(path, !isLine, false, start, end, rx, ry);
    if (!isLine)
        path.closePath();
}

void StockShapeBuilders::createFlattenedRect(BezierPath &path, ShapeParameterType insetType,
                                             ShapeParameterType lineInsetType, double inset,
                                             double lineInset, const Rect &bounds)
{
    const double x = bounds.origin.x, y = bounds.origin.y, X = bounds.maxX(), Y = bounds.maxY();
    const double a = inPoints(insetType, inset, std::min(bounds.size.width, bounds.size.height));
    // The line inset is measured against the corner cut, not the bounds. In 200 by 80 at the
    // origin, an inset of 25 percent gives a = 20 and a line inset of 50 percent gives b = 10; the
    // corner at (0, 80) then runs (0, 60), (10, 60), (20, 70), (20, 80).
    const double b = inPoints(lineInsetType, lineInset, a);
    if (a == 0) {
        path.appendRect(bounds);
        path.closePath();
        return;
    }
    // Chooses the corner: 0 cuts straight across, and a line inset of a or more gives a square
    // notch, where the two inner points fall together and are listed once. Values between give a
    // notch with a slanted inner edge.
    const double m = std::min(a, b);
    path.moveTo({x, y + a});
    path.lineTo({x, Y - a});
    if (m == 0)
        path.appendPoints(std::initializer_list<Point>{
            {x + a, Y}, {X - a, Y}, {X, Y - a}, {X, y + a}, {X - a, y}, {x + a, y}});
    else if (m == a)
        path.appendPoints(std::initializer_list<Point>{{x + a, Y - a},
                                                       {x + a, Y},
                                                       {X - a, Y},
                                                       {X - a, Y - a},
                                                       {X, Y - a},
                                                       {X, y + a},
                                                       {X - a, y + a},
                                                       {X - a, y},
                                                       {x + a, y},
                                                       {x + a, y + a}});
    else
        path.appendPoints(std::initializer_list<Point>{{x + b, Y - a},
                                                       {x + a, Y - b},
                                                       {x + a, Y},
                                                       {X - a, Y},
                                                       {X - a, Y - b},
                                                       {X - b, Y - a},
                                                       {X, Y - a},
                                                       {X, y + a},
                                                       {X - b, y + a},
                                                       {X - a, y + b},
                                                       {X - a, y},
                                                       {x + a, y},
                                                       {x + a, y + b},
                                                       {x + b, y + a}});
    path.lineTo({x, y + a});
    path.closePath();
}

void StockShapeBuilders::createCorner(BezierPath &path, ShapeParameterType xType,
                                      ShapeParameterType yType, double xInset, double yInset,
                                      const Rect &bounds)
{
    const double xi = inPoints(xType, xInset, bounds.size.width);
    const double yi = inPoints(yType, yInset, bounds.size.height);
    // With both insets at zero the two arms would have no thickness and nothing would be filled,
    // so the whole rectangle is drawn instead.
    if (xi == 0 && yi == 0) {
        path.appendRect(bounds);
        path.closePath();
        return;
    }
    const double x = bounds.origin.x, y = bounds.origin.y, X = bounds.maxX(), Y = bounds.maxY();
    // An L whose arms lie along the maxX and maxY edges, xi and yi thick. In 200 by 100 at the
    // origin, insets of 50 and 40 put the inner corner at (150, 60).
    closedPolygon(
        path, {{X - xi, y}, {X - xi, Y - yi}, {x, Y - yi}, {x, Y}, {X, Y}, {X, y}, {X - xi, y}});
}

void StockShapeBuilders::createRoundedCorner(BezierPath &path, bool convex, const Rect &bounds)
{
    // Built apart from the given path in a 1 by 1 square, so that the transform moves only this
    // shape. Bounds that are not square turn the circular arc into an elliptical one.
    BezierPath unit;
    if (convex) {
        unit.moveTo({0, 1});
        unit.appendArcFromPoint({1, 1}, {1, 0}, 1);
        unit.lineTo({0, 0});
        unit.lineTo({0, 1});
    } else {
        // The arc is centred on (1, 1), which leaves the sliver between it and the corner at (0,
        // 0); the convex form is a quarter disc centred on (0, 0).
        unit.moveTo({0, 0});
        unit.lineTo({0, 1});
        unit.appendArcFromPoint({0, 0}, {1, 0}, 1);
        unit.lineTo({0, 0});
    }
    unit.closePath();
    unit.transformUsingAffineTransform(
        {bounds.size.width, 0, 0, bounds.size.height, bounds.origin.x, bounds.origin.y});
    path.appendPath(unit);
}

void StockShapeBuilders::createDoubleArc(BezierPath &path, ShapeParameterType insetType,
                                         double start, double end, double rx, double ry,
                                         double insetX, double insetY)
{
    // Even-odd filling makes the inner oval of a full ring a hole, although both ovals are drawn
    // the same way round.
    path.setWindingRule(platform::WindingRule::EvenOdd);
    if (start > 360)
        start -= 360;
    if (end > 360)
        end -= 360;
    // Percentages refer to each axis's own radius: 20 percent of radii 100 and 50 gives inner
    // radii 80 and 40.
    const double tx = insetType == ShapeParameterTypePercent ? insetX * rx / 100 : insetX;
    const double ty = insetType == ShapeParameterTypePercent ? insetY * ry / 100 : insetY;
    // Keeps the inner arc from growing past the outer one: a negative inset gives a ring of no
    // width.
    const double irx = std::min(rx, rx - tx), iry = std::min(ry, ry - ty);
    if (isFullTurn(start, end)) {
        appendAdjustedArc(path, false, false, start, end, rx, ry);
        appendAdjustedArc(path, false, false, start, end, irx, iry);
        return;
    }
    appendAdjustedArc(path, false, false, start, end, rx, ry);
    // The inner arc runs back from end to start, and appendAdjustedArc joins it to the outer one
    // with a line. Closing adds the other end, which makes a single band.
    appendAdjustedArc(path, false, true, end, start, irx, iry);
    path.closePath();
}

void StockShapeBuilders::createDoubleRect(BezierPath &path, ShapeParameterType xType,
                                          ShapeParameterType yType, double xInset, double yInset,
                                          const Rect &bounds)
{
    const double xi = inPoints(xType, xInset, bounds.size.width);
    const double yi = inPoints(yType, yInset, bounds.size.height);
    path.setWindingRule(platform::WindingRule::EvenOdd);
    path.appendRect(bounds);
    // Without an inset the second rectangle would coincide with the first, and even-odd filling
    // would cancel both and leave the shape empty.
    if (xi != 0 || yi != 0)
        path.appendRect(insetRect(bounds, xi, yi));
    path.closePath();
}

void StockShapeBuilders::createDoubleTriangle(BezierPath &path, ShapeParameterType xType,
                                              ShapeParameterType yType, double xInset,
                                              double yInset, const Rect &bounds)
{
    const double xi = inPoints(xType, xInset, bounds.size.width);
    const double yi = inPoints(yType, yInset, bounds.size.height);
    path.setWindingRule(platform::WindingRule::EvenOdd);
    appendTriangleIn(path, bounds);
    // As with the double rectangle, a second triangle of equal size would cancel the fill. The
    // first contour is closed before the next one begins.
    if (xi != 0 || yi != 0) {
        path.closePath();
        appendTriangleIn(path, insetRect(bounds, xi, yi));
    }
    path.closePath();
}

void StockShapeBuilders::createMultiCornered(BezierPath &path, int corners, const Rect &bounds)
{
    // Fewer than four corners are raised to four.
    const int n = std::max(corners, 4);
    for (int i = 0; i < n; ++i) {
        const double angle = 2 * std::numbers::pi * i / n;
        // Sine for x and cosine for y put the first corner on the vertical axis. The flip below
        // then brings it to the origin.y edge, where the triangle has its apex.
        const Point corner{unitRadius * std::sin(angle), unitRadius * std::cos(angle)};
        if (i == 0)
            path.moveTo(corner);
        else
            path.lineTo(corner);
    }
    path.closePath();
    scaleShapeToBounds(path, true, bounds);
}

void StockShapeBuilders::createStar(BezierPath &path, int rays, double interiorPercent,
                                    const Rect &bounds)
{
    const int n = std::max(rays, 3);
    const double half = std::numbers::pi / n;
    // The cosine scales the inner radius to the distance of a side's middle in the polygon through
    // the tips, so 100 percent gives that plain polygon and 0 draws the inner points into the
    // centre. Five rays at 50 percent give about 0.286.
    const double inner = unitRadius * interiorPercent / 100 * std::cos(half);
    for (int k = 0; k < n; ++k) {
        // Tips lie at even multiples of the half step and inner points at odd ones, so each inner
        // point falls midway between two tips.
        const Point outer{unitRadius * std::sin(2 * k * half), unitRadius * std::cos(2 * k * half)};
        if (k == 0)
            path.moveTo(outer);
        else
            path.lineTo(outer);
        path.lineTo({inner * std::sin((2 * k + 1) * half), inner * std::cos((2 * k + 1) * half)});
    }
    path.closePath();
    scaleShapeToBounds(path, true, bounds);
}

void StockShapeBuilders::createMultiLine(BezierPath &path, int lines, bool alternate,
                                         const Rect &bounds)
{
    if (lines <= 0)
        return;
    // A single line would make the divisor below zero, so it is drawn directly along the origin.y
    // edge.
    if (lines == 1) {
        path.moveTo(bounds.origin);
        path.lineTo({bounds.maxX(), bounds.origin.y});
        return;
    }
    bool reversed = false;
    for (int i = 0; i < lines; ++i) {
        // Spreads the lines evenly from 0 to 1: five lie at 0, 0.25, 0.5, 0.75 and 1. The width of
        // 0.5 has no effect on the result, as fitting stretches it to the bounds.
        const double y = double(i) / (lines - 1);
        path.moveTo({reversed ? 0.5 : 0, y});
        path.lineTo({reversed ? 0 : 0.5, y});
        // Swaps the start and end of every second line; its position stays the same.
        if (alternate)
            reversed = !reversed;
    }
    scaleShapeToBounds(path, false, bounds);
}

void StockShapeBuilders::createEdgedLine(BezierPath &path, ShapeParameterType insetType,
                                         double inset, const Rect &bounds)
{
    // The bend stops at the far side: in a width of 200, 25 percent puts it 50 in and 150 percent
    // puts it at 200. The path stays open, with both ends on the maxY edge.
    const double e = std::min(inPoints(insetType, inset, bounds.size.width), bounds.size.width);
    path.moveTo({bounds.origin.x, bounds.maxY()});
    path.lineTo({bounds.origin.x + e, bounds.origin.y});
    path.lineTo({bounds.maxX(), bounds.maxY()});
}
