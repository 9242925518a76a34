#pragma once

#include <QPointF>
#include <QString>

namespace platform {

// A point in user space, in points; y grows upwards unless a view is flipped.
struct Point
{
    double x = 0;
    double y = 0;

    constexpr Point() = default;
    constexpr Point(double px, double py) : x(px), y(py) {}

    friend constexpr bool operator==(const Point &a, const Point &b) = default;
    friend constexpr Point operator+(const Point &a, const Point &b)
    {
        return {a.x + b.x, a.y + b.y};
    }
    friend constexpr Point operator-(const Point &a, const Point &b)
    {
        return {a.x - b.x, a.y - b.y};
    }
    friend constexpr Point operator*(const Point &a, double f) { return {a.x * f, a.y * f}; }
    friend constexpr Point operator*(double f, const Point &a) { return {a.x * f, a.y * f}; }
    friend constexpr Point operator/(const Point &a, double f) { return {a.x / f, a.y / f}; }
    constexpr Point operator-() const { return {-x, -y}; }
    Point &operator+=(const Point &o)
    {
        x += o.x;
        y += o.y;
        return *this;
    }
    Point &operator-=(const Point &o)
    {
        x -= o.x;
        y -= o.y;
        return *this;
    }

    // Component-wise, without any change of orientation.
    QPointF toQPointF() const { return {x, y}; }
    static Point fromQPointF(const QPointF &p) { return {p.x(), p.y()}; }
};

constexpr Point ZeroPoint{0, 0};

// True when both coordinates differ by at most the tolerance.
bool equalPoints(const Point &a, const Point &b, double tolerance);

// "{x, y}" with the shortest form of each number ("{1.5, -2}").
QString stringFromPoint(const Point &p);

// Reads the numbers of a string in order, ignoring what stands between them
// ("{1, 2}", "1 2", "(1;2)"); missing numbers are 0.
Point pointFromString(const QString &string);

} // namespace platform
