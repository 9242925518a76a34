#pragma once

#include "AppKit/Area/VRNBezierArea.h"
#include "AppKit/Area/VRNPathIteratorProtocol.h"
#include "Geometry/BezierPath.h"

#include <QStringList>

#include <cmath>

namespace areatest {

// The signed area enclosed by an outline, from the contour integral of x dy
// over its segments (every subpath closed by a straight line). A cubic's
// x(t) y'(t) has degree 5, so three-point Gauss-Legendre quadrature is exact.
// Counter-clockwise loops (y up) count positive.
inline double signedArea(VRNPathIteratorProtocol &iterator)
{
    static const double nodes[3] = {0.5 - 0.5 * std::sqrt(0.6), 0.5, 0.5 + 0.5 * std::sqrt(0.6)};
    static const double weights[3] = {5.0 / 18, 8.0 / 18, 5.0 / 18};
    double sum = 0;
    double sx = 0, sy = 0, cx = 0, cy = 0;
    double c[6];
    auto line = [&](double x1, double y1) {
        sum += (cx + x1) / 2 * (y1 - cy);
        cx = x1;
        cy = y1;
    };
    for (;;) {
        const qint64 kind = iterator.nextWithCooBuffer(c);
        if (kind == VRNPathSegmentEnd)
            break;
        if (kind == VRNPathSegmentMoveTo) {
            line(sx, sy);
            sx = cx = c[0];
            sy = cy = c[1];
        } else if (kind == VRNPathSegmentLineTo) {
            line(c[0], c[1]);
        } else if (kind == VRNPathSegmentCurveTo) {
            const double x[4] = {cx, c[0], c[2], c[4]};
            const double y[4] = {cy, c[1], c[3], c[5]};
            for (int i = 0; i < 3; ++i) {
                const double t = nodes[i], u = 1 - t;
                const double xt = u * u * u * x[0] + 3 * u * u * t * x[1] + 3 * u * t * t * x[2] +
                                  t * t * t * x[3];
                const double dy =
                    3 * (u * u * (y[1] - y[0]) + 2 * u * t * (y[2] - y[1]) + t * t * (y[3] - y[2]));
                sum += weights[i] * xt * dy;
            }
            cx = c[4];
            cy = c[5];
        } else if (kind == VRNPathSegmentClose) {
            line(sx, sy);
        }
    }
    line(sx, sy);
    return sum;
}

// The area of an area object's region. Its loops run clockwise (y up) around
// the region and counter-clockwise around holes.
inline double areaOf(const VRNBezierArea &area)
{
    auto iterator = area.pathIteratorWithTransform(nullptr);
    return -signedArea(*iterator);
}

inline platform::BezierPath square(double x, double y, double size)
{
    return platform::BezierPath::withRect(platform::Rect(x, y, size, size));
}

inline platform::BezierPath circle(double cx, double cy, double r)
{
    return platform::BezierPath::withOvalInRect(platform::Rect(cx - r, cy - r, 2 * r, 2 * r));
}

} // namespace areatest
