/*
 * Builds line-end outlines from fixed unit-space coordinates and returns each as a fresh path.
 * Straight-sided shapes hand their corners to one helper, which joins them in order and closes the
 * path on request; the rectangle and oval derive from the same unit rectangle. No method keeps
 * state, so they can be called in any order.
 */
#include "AppKit/VRNShapeFactory/VRNShapeFactory.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <numbers>

using platform::BezierPath;
using platform::Point;
using platform::Rect;

namespace {

BezierPath polyline(std::initializer_list<Point> points, bool closed)
{
    BezierPath path;
    path.appendPoints(std::span<const Point>(points.begin(), points.size()));
    if (closed)
        path.closePath();
    return path;
}

} // namespace

VRNShapeFactory &VRNShapeFactory::sharedFactory()
{
    static VRNShapeFactory factory;
    return factory;
}

Rect VRNShapeFactory::rectOfUnitSize()
{
    return Rect(-0.5, -0.5, 1, 1);
}

BezierPath VRNShapeFactory::rect()
{
    return BezierPath::withRect(rectOfUnitSize());
}

BezierPath VRNShapeFactory::oval()
{
    return BezierPath::withOvalInRect(rectOfUnitSize());
}

BezierPath VRNShapeFactory::arrowhead()
{
    return polyline({{-0.5, 0}, {0.5, -0.5}, {0.5, 0.5}}, true);
}

BezierPath VRNShapeFactory::arrowTailFeather()
{
    return arrowTailFeatherWithRake(0.5);
}

BezierPath VRNShapeFactory::arrowTailFeatherWithRake(double rake)
{
    // Half the limited rake: 0.5 gives a = 0.25, so the notch lies at (-0.25, 0) and the cut
    // corners at x = 0.25.
    const double a = rake < 0 ? 0 : std::min(rake, 1.0) * 0.5;
    return polyline(
        {{a - 0.5, 0}, {-0.5, -0.5}, {0.5 - a, -0.5}, {0.5, 0}, {0.5 - a, 0.5}, {-0.5, 0.5}}, true);
}

BezierPath VRNShapeFactory::inflectedArrowhead()
{
    return polyline({{-0.5, 0}, {0.5, -0.5}, {0.25, 0}, {0.5, 0.5}}, true);
}

BezierPath VRNShapeFactory::curvedArrowhead()
{
    // Sides of 1.5 at ±20 degrees; the back bows towards the tip, its control
    // points 0.3 inside the barb ends in x and y.
    const Point lower{0.9095389311788626, -0.5130302149885031};
    const Point upper{0.9095389311788626, 0.5130302149885031};
    BezierPath path = polyline({lower, {-0.5, 0}, upper}, false);
    // The path was left open at the upper barb, so the curve starts there; the end point is passed
    // first, then the control points in order of travel.
    path.curveTo(lower, {0.6095389311788626, 0.2130302149885031},
                 {0.6095389311788626, -0.2130302149885031});
    path.closePath();
    return path;
}

BezierPath VRNShapeFactory::bluntedAngleArrowhead()
{
    // Barb ends are 1.5 * cos 45° - 0.5 = 0.5607 and ±1.5 * sin 45° = ±1.0607.
    return polyline({{0.5606601717798214, -1.0606601717798212},
                     {-0.5, 0},
                     {0.5606601717798214, 1.0606601717798212}},
                    false);
}

BezierPath VRNShapeFactory::angleArrowhead()
{
    return polyline({{0.799038105676658, -0.7499999999999999},
                     {-0.5, 0},
                     {0.799038105676658, 0.7499999999999999}},
                    false);
}

BezierPath VRNShapeFactory::regularPolygon(int n)
{
    BezierPath path;
    path.moveTo({0.5, 0});
    // With n = 4 the corners are (0.5, 0), (0, 0.5), (-0.5, 0), (0, -0.5). For n of 0 or less the
    // body never runs, so nothing is divided by zero.
    for (int i = 0; i < n; ++i) {
        // The corner angles are taken in single precision.
        const float angle = static_cast<float>(i * 2 * std::numbers::pi / n);
        path.lineTo({0.5 * std::cos(angle), 0.5 * std::sin(angle)});
    }
    path.lineTo({0.5, 0});
    path.closePath();
    return path;
}
