/*
 * Answers the curve queries for a curve that is one point. Position queries ignore their argument,
 * derivatives are 0, and reversing or cutting yields the same object. A point spans no y stretch,
 * so accumulateCrossings tests it against the box and records nothing.
 */
#include "AppKit/Area/VRNOrder0Curve.h"

#include "AppKit/Area/VRNCrossings.h"

#include <cmath>

VRNOrder0Curve::VRNOrder0Curve(const platform::Point &point) : VRNCurve(Increasing), m_point(point)
{
}

VRNCurvePtr VRNOrder0Curve::order0CurveWithPoint(const platform::Point &point)
{
    return std::make_shared<VRNOrder0Curve>(point);
}

double VRNOrder0Curve::XforY(double) const
{
    return m_point.x;
}
double VRNOrder0Curve::TforY(double) const
{
    return 0;
}
double VRNOrder0Curve::XforT(double) const
{
    return m_point.x;
}
double VRNOrder0Curve::YforT(double) const
{
    return m_point.y;
}
double VRNOrder0Curve::dXforT(double, int) const
{
    return 0;
}
double VRNOrder0Curve::dYforT(double, int) const
{
    return 0;
}
double VRNOrder0Curve::nextVertical(double, double t1) const
{
    // There is no vertical turn to stop at, so the whole interval is returned.
    return t1;
}

VRNCurvePtr VRNOrder0Curve::getReversedCurve() const
{
    // Hands out this very object, which must therefore already be owned by a shared_ptr, as
    // order0CurveWithPoint arranges.
    return shared_from_this();
}

VRNCurvePtr VRNOrder0Curve::getSubCurveWithYStart(double, double, qint64) const
{
    return shared_from_this();
}

platform::Rect VRNOrder0Curve::enlargeRect(const platform::Rect &rect) const
{
    return extendRect(rect, m_point.x, m_point.y);
}

qint64 VRNOrder0Curve::getSegment(double *coords) const
{
    coords[0] = m_point.x;
    coords[1] = m_point.y;
    return 0;
}

bool VRNOrder0Curve::isFinite() const
{
    return std::isfinite(m_point.x) && std::isfinite(m_point.y);
}

bool VRNOrder0Curve::accumulateCrossings(VRNCrossings &c) const
{
    // The tests are strict: a point on the border of the box does not count as inside.
    return m_point.x > c.xLo() && m_point.x < c.xHi() && m_point.y > c.yLo() && m_point.y < c.yHi();
}
