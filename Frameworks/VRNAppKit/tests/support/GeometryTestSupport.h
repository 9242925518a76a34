#pragma once

#include "Geometry/BezierPath.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

namespace geometrytest {

// One element of a path as a test writes it: a kind and up to three points.
struct E
{
    platform::PathElement kind;
    std::vector<platform::Point> points;
};

inline E M(double x, double y)
{
    return {platform::PathElement::MoveTo, {{x, y}}};
}
inline E L(double x, double y)
{
    return {platform::PathElement::LineTo, {{x, y}}};
}
inline E C(platform::Point c1, platform::Point c2, platform::Point end)
{
    return {platform::PathElement::CurveTo, {c1, c2, end}};
}
inline E Z()
{
    return {platform::PathElement::ClosePath, {}};
}

inline platform::BezierPath makePath(std::initializer_list<E> elements)
{
    platform::BezierPath path;
    for (const E &e : elements) {
        switch (e.kind) {
        case platform::PathElement::MoveTo:
            path.moveTo(e.points[0]);
            break;
        case platform::PathElement::LineTo:
            path.lineTo(e.points[0]);
            break;
        case platform::PathElement::CurveTo:
            path.curveTo(e.points[2], e.points[0], e.points[1]);
            break;
        case platform::PathElement::ClosePath:
            path.closePath();
            break;
        }
    }
    return path;
}

// Compares the elements of a path with the expected ones, points within a tolerance.
inline void expectElements(const platform::BezierPath &path, std::initializer_list<E> expected,
                           double tolerance = 1e-9)
{
    ASSERT_EQ(path.elementCount(), static_cast<int>(expected.size()));
    int i = 0;
    for (const E &e : expected) {
        platform::Point p[3];
        EXPECT_EQ(path.elementAt(i, p), e.kind) << "element " << i;
        for (size_t k = 0; k < e.points.size(); ++k) {
            EXPECT_NEAR(p[k].x, e.points[k].x, tolerance) << "element " << i << " point " << k;
            EXPECT_NEAR(p[k].y, e.points[k].y, tolerance) << "element " << i << " point " << k;
        }
        ++i;
    }
}

// Signed area enclosed by a path, by the shoelace formula over a finely
// flattened copy; open subpaths count as closed.
double flattenedArea(const platform::BezierPath &path);

} // namespace geometrytest
