/*
 * Implements a straight piece stored from top to bottom, with the travel direction kept apart as a
 * sign. Position queries interpolate between the two stored points, and cutting or reversing
 * leaves this piece unchanged. accumulateCrossings clips the piece to a box and either reports a
 * hit or records the y stretch it spans on the left. compareTo tells which of two lines lies
 * further left and how far down that order holds. The methods that divide by the height need p0.y
 * and p1.y to differ.
 */
#include "AppKit/Area/VRNOrder1Curve.h"

#include "AppKit/Area/VRNCrossings.h"

#include <algorithm>
#include <cmath>

VRNOrder1Curve::VRNOrder1Curve(const platform::Point &p0, const platform::Point &p1,
                               qint64 direction)
    : VRNCurve(direction), m_p0(p0), m_p1(p1), m_xMin(std::min(p0.x, p1.x)),
      m_xMax(std::max(p0.x, p1.x))
{
}

VRNCurvePtr VRNOrder1Curve::order1CurveWithPoint(const platform::Point &p0,
                                                 const platform::Point &p1, qint64 direction)
{
    return std::make_shared<VRNOrder1Curve>(p0, p1, direction);
}

double VRNOrder1Curve::XforY(double y) const
{
    // Returning the stored x at the ends avoids rounding, so pieces that share an end point still
    // meet there.
    if (m_p0.x == m_p1.x || y == m_p0.y)
        return m_p0.x;
    if (y == m_p1.y)
        return m_p1.x;
    return m_p0.x + (m_p1.x - m_p0.x) * (y - m_p0.y) / (m_p1.y - m_p0.y);
}

double VRNOrder1Curve::TforY(double y) const
{
    return (y - m_p0.y) / (m_p1.y - m_p0.y);
}

double VRNOrder1Curve::XforT(double t) const
{
    return m_p0.x + t * (m_p1.x - m_p0.x);
}

double VRNOrder1Curve::YforT(double t) const
{
    return m_p0.y + t * (m_p1.y - m_p0.y);
}

double VRNOrder1Curve::dXforT(double t, int deriv) const
{
    switch (deriv) {
    case 0:
        return XforT(t);
    case 1:
        return m_p1.x - m_p0.x;
    default:
        return 0;
    }
}

double VRNOrder1Curve::dYforT(double t, int deriv) const
{
    switch (deriv) {
    case 0:
        return YforT(t);
    case 1:
        return m_p1.y - m_p0.y;
    default:
        return 0;
    }
}

double VRNOrder1Curve::nextVertical(double, double t1) const
{
    return t1;
}

VRNCurvePtr VRNOrder1Curve::getReversedCurve() const
{
    // The points stay in top-first order; the sign alone expresses the reversal.
    return std::make_shared<VRNOrder1Curve>(m_p0, m_p1, -direction());
}

VRNCurvePtr VRNOrder1Curve::getSubCurveWithYStart(double ystart, double yend,
                                                  qint64 direction) const
{
    if (ystart == m_p0.y && yend == m_p1.y)
        return curveWithDirection(direction);
    if (m_p0.x == m_p1.x)
        return std::make_shared<VRNOrder1Curve>(platform::Point(m_p0.x, ystart),
                                                platform::Point(m_p1.x, yend), direction);
    // For a line from (0, 0) to (10, 20) cut from y 5 to 15, num is -10 and denom -20, so x runs
    // from 2.5 to 7.5. ystart and yend are stored as given, not recomputed.
    const double num = m_p0.x - m_p1.x;
    const double denom = m_p0.y - m_p1.y;
    const double xstart = m_p0.x + (ystart - m_p0.y) * num / denom;
    const double xend = m_p0.x + (yend - m_p0.y) * num / denom;
    return std::make_shared<VRNOrder1Curve>(platform::Point(xstart, ystart),
                                            platform::Point(xend, yend), direction);
}

platform::Rect VRNOrder1Curve::enlargeRect(const platform::Rect &rect) const
{
    return extendRect(extendRect(rect, m_p0.x, m_p0.y), m_p1.x, m_p1.y);
}

qint64 VRNOrder1Curve::getSegment(double *coords) const
{
    // This is the end in travel order, which for a decreasing piece is the top point.
    coords[0] = getX1();
    coords[1] = getY1();
    return 1;
}

bool VRNOrder1Curve::isSingular() const
{
    return getX0() == getX1() && getY0() == getY1();
}

bool VRNOrder1Curve::isHorizontal() const
{
    return getY0() == getY1();
}

bool VRNOrder1Curve::isFinite() const
{
    return std::isfinite(m_p0.x) && std::isfinite(m_p0.y) && std::isfinite(m_p1.x) &&
           std::isfinite(m_p1.y);
}

bool VRNOrder1Curve::accumulateCrossings(VRNCrossings &c) const
{
    const double xlo = c.xLo();
    const double ylo = c.yLo();
    const double xhi = c.xHi();
    const double yhi = c.yHi();
    // Wholly to the right of the box: it neither enters it nor counts as a crossing on its left.
    if (m_xMin >= xhi)
        return false;
    double xstart, ystart, xend, yend;
    // Clip to the y range of the box. A piece that merely touches the upper or lower border spans
    // no height inside and is dropped.
    if (m_p0.y < ylo) {
        if (m_p1.y <= ylo)
            return false;
        ystart = ylo;
        xstart = XforY(ylo);
    } else {
        if (m_p0.y >= yhi)
            return false;
        ystart = m_p0.y;
        xstart = m_p0.x;
    }
    if (m_p1.y > yhi) {
        yend = yhi;
        xend = XforY(yhi);
    } else {
        yend = m_p1.y;
        xend = m_p1.x;
    }
    if (xstart >= xhi && xend >= xhi)
        return false;
    // After the test above, a clipped end right of xlo means the line passes through the box.
    if (xstart > xlo || xend > xlo)
        return true;
    // For a box from 0 to 10 both ways and a line from (-5, -5) to (-1, 15), the clipped x values
    // are -4 and -2, so the stretch 0 to 10 is recorded.
    c.recordYStart(ystart, yend, direction());
    return false;
}

int VRNOrder1Curve::compareTo(const VRNCurve &other, double *yrange) const
{
    // The exact type match is what permits the static_cast below.
    if (typeid(other) != typeid(VRNOrder1Curve))
        return VRNCurve::compareTo(other, yrange);
    const auto &c1 = static_cast<const VRNOrder1Curve &>(other);
    if (yrange[0] >= yrange[1])
        internalError(QStringLiteral("ordering two lines: the range [%1, %2] is empty on entry")
                          .arg(yrange[0])
                          .arg(yrange[1]));
    // The order can be told no further down than where the shorter line ends, and the caller gets
    // this limit back in yrange[1].
    yrange[1] = std::min({yrange[1], m_p1.y, c1.m_p1.y});
    if (yrange[0] >= yrange[1])
        internalError(QStringLiteral("ordering two lines: the range from %1 ends at %2, not below "
                                     "where it starts (the lines end there)")
                          .arg(yrange[0])
                          .arg(yrange[1]));
    // The x bounds do not overlap, so no crossing needs computing. The result is 0 only if both
    // lines are vertical at the same x, since then all four bounds are equal.
    if (m_xMax <= c1.m_xMin)
        return m_xMin == c1.m_xMax ? 0 : -1;
    if (m_xMin >= c1.m_xMax)
        return 1;
    const double dxa = m_p1.x - m_p0.x;
    const double dya = m_p1.y - m_p0.y;
    const double dxb = c1.m_p1.x - c1.m_p0.x;
    const double dyb = c1.m_p1.y - c1.m_p0.y;
    // Zero when the lines are parallel; they keep one order, so any shared y serves for the
    // comparison.
    const double denom = dxb * dya - dxa * dyb;
    double y;
    if (denom != 0) {
        const double num =
            (m_p0.x - c1.m_p0.x) * dya * dyb - m_p0.y * dxa * dyb + c1.m_p0.y * dxb * dya;
        y = num / denom;
        // For (0, 0) to (10, 10) against (10, 0) to (0, 10), y is 5. With a range of 0 to 10,
        // yrange[1] becomes 5 and the lines are compared at y 0, as x 0 against 10. With a range
        // of 5 to 10 the crossing is already passed, so they are compared at the lower shared end,
        // as x 10 against 0.
        if (y <= yrange[0]) {
            y = std::min(m_p1.y, c1.m_p1.y);
        } else {
            if (y < yrange[1])
                yrange[1] = y;
            y = std::max(m_p0.y, c1.m_p0.y);
        }
    } else {
        y = std::max(m_p0.y, c1.m_p0.y);
    }
    return orderOfX1(XforY(y), c1.XforY(y));
}
