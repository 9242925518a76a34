/*
 * Implements a cubic Bezier piece whose y grows with t from top to bottom, with the travel
 * direction kept as a sign. insert takes a whole cubic, splits it where its y turns and lets
 * addInstance store the parts. The constructor turns the control points into polynomial
 * coefficients, which the position and derivative methods evaluate. TforY inverts y through a
 * closed formula, refinement and, failing that, bisection; XforY and getSubCurveWithYStart build
 * on it. The inversion relies on y not turning within the piece.
 */
#include "AppKit/Area/VRNOrder3Curve.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr double TwoPi = 6.283185307179586;
constexpr double SmallestNormal = 2.2250738585072014e-308;
// Newton iterations converge in a handful of steps; past these limits the
// solvers settle for what they have (bisection ends by itself once the
// midpoint no longer differs from an end, after at most about 1100 halvings).
constexpr int NewtonLimit = 100;
constexpr int BisectionLimit = 2200;

} // namespace

VRNOrder3Curve::VRNOrder3Curve(const platform::Point &start, const platform::Point &ctr0,
                               const platform::Point &ctr1, const platform::Point &end,
                               qint64 direction)
    : VRNCurve(direction), m_x0(start.x), m_y0(start.y), m_cx0(ctr0.x), m_cy0(ctr0.y),
      m_cx1(ctr1.x), m_cy1(ctr1.y), m_x1(end.x), m_y1(end.y)
{
    // The slope of y is 3 * (cy0 - y0) at t 0 and 3 * (y1 - cy1) at t 1. The clamps keep both from
    // going negative, so y does not overshoot the piece at its ends.
    if (m_cy0 < m_y0)
        m_cy0 = m_y0;
    if (m_cy1 > m_y1)
        m_cy1 = m_y1;
    // Bounds of the control points, which can be wider than the curve: x values 0, 10, 10, 0 give
    // a maximum of 10, though the curve reaches just 7.5.
    m_xmin = std::min({m_x0, m_x1, m_cx0, m_cx1});
    m_xmax = std::max({m_x0, m_x1, m_cx0, m_cx1});
    getEqn(m_xcoeff, m_x0, m_cx0, m_cx1, m_x1);
    getEqn(m_ycoeff, m_y0, m_cy0, m_cy1, m_y1);
    // Starts the store of recent TforY answers with a true pair, t 0 at y0, so that a lookup
    // cannot match unset values.
    for (int i = 0; i < 3; ++i) {
        m_TforY[i] = 0;
        m_YforT[i] = m_y0;
    }
}

VRNCurvePtr VRNOrder3Curve::order3CurveFrom(const platform::Point &start,
                                            const platform::Point &ctr0,
                                            const platform::Point &ctr1, const platform::Point &end,
                                            qint64 direction)
{
    return std::make_shared<VRNOrder3Curve>(start, ctr0, ctr1, end, direction);
}

// Cuts a cubic at the turns of its y and appends the parts in travel order. It needs y0 <= y1,
// since a curve without turns is stored as passed. tmp is scratch space for at least 23 doubles: 3
// for parameters, then up to three parts of 8 values from index 3, neighbours sharing a point.
void VRNOrder3Curve::insert(VRNCurveList &curves, double *tmp, double x0, double y0, double cx0,
                            double cy0, double cx1, double cy1, double x1, double y1,
                            qint64 direction)
{
    if (y0 == cy0 && y0 == cy1 && y0 == y1)
        return;
    int numparams = getHorizontalParams(y0, cy0, cy1, y1, tmp);
    if (numparams == 0) {
        curves.push_back(std::make_shared<VRNOrder3Curve>(
            platform::Point(x0, y0), platform::Point(cx0, cy0), platform::Point(cx1, cy1),
            platform::Point(x1, y1), direction));
        return;
    }
    tmp[3] = x0;
    tmp[4] = y0;
    tmp[5] = cx0;
    tmp[6] = cy0;
    tmp[7] = cx1;
    tmp[8] = cy1;
    tmp[9] = x1;
    tmp[10] = y1;
    double t = tmp[0];
    // The solver does not sort its roots, and the second split needs the smaller one done first.
    if (numparams > 1 && t > tmp[1]) {
        tmp[0] = tmp[1];
        tmp[1] = t;
        t = tmp[0];
    }
    split(tmp, 3, t);
    if (numparams > 1) {
        // Rescales the second parameter to what is left after the first cut: 0.25 and 0.75 give
        // 0.5 / 0.75, about 0.667. Should both be equal, the cut falls at 0 and addInstance drops
        // the empty part.
        t = (tmp[1] - t) / (1 - t);
        split(tmp, 9, t);
    }
    int index = 3;
    // Parts start 6 values apart, in order of t. A decreasing curve is travelled from the far end,
    // so with two cuts it begins at index 15 and steps back.
    if (direction == Decreasing)
        index += numparams * 6;
    while (numparams >= 0) {
        addInstance(curves, tmp[index + 0], tmp[index + 1], tmp[index + 2], tmp[index + 3],
                    tmp[index + 4], tmp[index + 5], tmp[index + 6], tmp[index + 7], direction);
        --numparams;
        if (direction == Increasing)
            index += 6;
        else
            index -= 6;
    }
}

// A part whose y falls is stored from its other end with the direction negated, which restores y0
// < y1 and keeps the sense of travel. A part whose ends have equal y is dropped.
void VRNOrder3Curve::addInstance(VRNCurveList &curves, double x0, double y0, double cx0, double cy0,
                                 double cx1, double cy1, double x1, double y1, qint64 direction)
{
    if (y0 > y1) {
        curves.push_back(std::make_shared<VRNOrder3Curve>(
            platform::Point(x1, y1), platform::Point(cx1, cy1), platform::Point(cx0, cy0),
            platform::Point(x0, y0), -direction));
    } else if (y1 > y0) {
        curves.push_back(std::make_shared<VRNOrder3Curve>(
            platform::Point(x0, y0), platform::Point(cx0, cy0), platform::Point(cx1, cy1),
            platform::Point(x1, y1), direction));
    }
}

// Converts Bezier values to coefficients, constant term first: 0, 0, 1, 1 becomes 0, 0, 3, -2,
// that is 3t^2 - 2t^3.
void VRNOrder3Curve::getEqn(double *eqn, double c0, double cp0, double cp1, double c1)
{
    eqn[0] = c0;
    eqn[1] = (cp0 - c0) * 3.0;
    eqn[2] = (cp1 - cp0 - cp0 + c0) * 3.0;
    eqn[3] = c1 + (cp0 - cp1) * 3.0 - c0;
}

int VRNOrder3Curve::getHorizontalParams(double c0, double cp0, double cp1, double c1, double *ret)
{
    // Ordered values give a derivative that is nowhere negative, so there is no turn to cut at.
    if (c0 <= cp0 && cp0 <= cp1 && cp1 <= c1)
        return 0;
    // The order matters, as each line needs a value that the next one overwrites. The differences
    // then yield a third of the derivative: 0, 2, -1, 1 leaves 2, -3, 2, hence the coefficients 2,
    // -10, 10 and turns at about 0.724 and 0.276.
    c1 -= cp1;
    cp1 -= cp0;
    cp0 -= c0;
    ret[0] = cp0;
    ret[1] = (cp1 - cp0) * 2;
    ret[2] = (c1 - cp1 - cp1 + cp0);
    const int numroots = solveQuadratic(ret, ret);
    int j = 0;
    for (int i = 0; i < numroots; ++i) {
        const double t = ret[i];
        // A turn at 0 or 1 is an end of the curve and would cut off an empty part. A solver result
        // of -1 skips the loop and gives 0 turns.
        if (t > 0 && t < 1)
            ret[j++] = t;
    }
    return j;
}

// Cuts by repeated interpolation between neighbouring points (de Casteljau). The 8 values at pos
// become 14: the first part at pos, the second at pos + 6, sharing the cut point. All inputs are
// read before the writes, which overlap them.
void VRNOrder3Curve::split(double *coords, int pos, double t)
{
    double *c = coords + pos;
    const double x0 = c[0], y0 = c[1], cx0 = c[2], cy0 = c[3];
    const double cx1 = c[4], cy1 = c[5], x1 = c[6], y1 = c[7];
    const double x01 = x0 + (cx0 - x0) * t, y01 = y0 + (cy0 - y0) * t;
    const double x12 = cx0 + (cx1 - cx0) * t, y12 = cy0 + (cy1 - cy0) * t;
    const double x23 = cx1 + (x1 - cx1) * t, y23 = cy1 + (y1 - cy1) * t;
    const double x012 = x01 + (x12 - x01) * t, y012 = y01 + (y12 - y01) * t;
    const double x123 = x12 + (x23 - x12) * t, y123 = y12 + (y23 - y12) * t;
    const double xm = x012 + (x123 - x012) * t, ym = y012 + (y123 - y012) * t;
    c[0] = x0;
    c[1] = y0;
    c[2] = x01;
    c[3] = y01;
    c[4] = x012;
    c[5] = y012;
    c[6] = xm;
    c[7] = ym;
    c[8] = x123;
    c[9] = y123;
    c[10] = x23;
    c[11] = y23;
    c[12] = x1;
    c[13] = y1;
}

// Solves eqn[2] * t^2 + eqn[1] * t + eqn[0] = 0 for real roots, unsorted. The coefficients are
// read first, so res may be the same array as eqn.
int VRNOrder3Curve::solveQuadratic(const double *eqn, double *res)
{
    const double a = eqn[2];
    const double b = eqn[1];
    const double c = eqn[0];
    int roots = 0;
    if (a == 0.0) {
        // A constant has no definite roots; -1 sets this apart from an equation without real
        // roots, and loops up to the count still do nothing.
        if (b == 0.0)
            return -1;
        res[roots++] = -c / b;
    } else {
        double d = b * b - 4.0 * a * c;
        if (d < 0.0)
            return 0;
        d = std::sqrt(d);
        // Giving d the sign of b makes the sum below add magnitudes, which avoids cancellation.
        // For t^2 - 3t + 2, d becomes -1 and q is 2, so the roots come out as 2 and then 2 / 2 =
        // 1.
        if (b < 0.0)
            d = -d;
        const double q = (b + d) / -2.0;
        res[roots++] = q / a;
        // q is 0 just when b and d both are; the one root 0 is then already stored, and dividing
        // would fail.
        if (q != 0.0)
            res[roots++] = c / q;
    }
    return roots;
}

int VRNOrder3Curve::solveCubic(const double *eqnIn, double *res)
{
    double d = eqnIn[3];
    if (d == 0.0)
        return solveQuadratic(eqnIn, res);
    double eqn[4];
    // fixRoots needs the coefficients after the roots are written, so they are copied in case res
    // is the same array.
    std::memcpy(eqn, eqnIn, sizeof eqn);
    double a = eqn[2] / d;
    const double b = eqn[1] / d;
    const double c = eqn[0] / d;
    double Q = (a * a - 3.0 * b) / 9.0;
    const double R = (2.0 * a * a * a - 9.0 * a * b + 27.0 * c) / 54.0;
    const double R2 = R * R;
    const double Q3 = Q * Q * Q;
    a = a / 3.0;
    // Three distinct real roots, by the trigonometric form. For t^3 - 6t^2 + 11t - 6, R is 0 and
    // theta a quarter turn, which gives 1, 3, 2 in that order.
    if (R2 < Q3) {
        const double theta = std::acos(R / std::sqrt(Q3));
        Q = -2.0 * std::sqrt(Q);
        res[0] = Q * std::cos(theta / 3.0) - a;
        res[1] = Q * std::cos((theta + TwoPi) / 3.0) - a;
        res[2] = Q * std::cos((theta - TwoPi) / 3.0) - a;
        fixRoots(res, eqn);
        return 3;
    }
    double A = std::pow(std::abs(R) + std::sqrt(R2 - Q3), 0.3333333333333333);
    // A takes the sign opposite to R, so that the square root was added to the magnitude of R and
    // not subtracted from it.
    if (R >= 0.0)
        A = -A;
    // A is 0 when Q and R both are, a triple root at -a after the division by 3 above.
    const double B = A == 0.0 ? 0.0 : Q / A;
    res[0] = (A + B) - a;
    return 1;
}

// Rounding in the cosine form can push a root across 0 or 1, where callers decide whether it lies
// on the curve. Roots within 1e-5 of either end are therefore solved again on the polynomial
// itself.
void VRNOrder3Curve::fixRoots(double *res, const double *eqn)
{
    constexpr double Epsilon = 1e-5;
    for (int i = 0; i < 3; ++i) {
        const double t = res[i];
        if (std::abs(t) < Epsilon)
            res[i] = findZero(t, 0, eqn);
        else if (std::abs(t - 1) < Epsilon)
            res[i] = findZero(t, 1, eqn);
    }
}

// Horner's scheme, where order is the highest index: {1, 2, 3} at t 2 gives 3, then 8, then 17.
double VRNOrder3Curve::solveEqn(const double *eqn, int order, double t)
{
    double v = eqn[order];
    while (--order >= 0)
        v = v * t + eqn[order];
    return v;
}

// Newton's method that watches which side of target the root is on. It stops as soon as a step
// leads away from target, since t is then on the correct side already.
double VRNOrder3Curve::findZero(double t, double target, const double *eqn)
{
    const double slopeqn[3] = {eqn[1], 2 * eqn[2], 3 * eqn[3]};
    double origdelta = 0;
    const double origt = t;
    for (int i = 0; i < NewtonLimit; ++i) {
        const double slope = solveEqn(slopeqn, 2, t);
        if (slope == 0)
            return t;
        const double y = solveEqn(eqn, 3, t);
        if (y == 0)
            return t;
        const double delta = -(y / slope);
        if (origdelta == 0)
            origdelta = delta;
        if (t < target) {
            if (delta < 0)
                return t;
        } else if (t > target) {
            if (delta > 0)
                return t;
        } else {
            // t is exactly target but not a root, so the result is moved by the least amount
            // toward the root. With target 0 and a positive step it becomes a tiny positive value.
            return delta > 0 ? target + SmallestNormal : target - SmallestNormal;
        }
        const double newt = t + delta;
        if (t == newt)
            return t;
        // The steps changed sense, so the root lies between the first guess and t. If target is
        // not strictly between them, their midpoint is on the right side; otherwise the search
        // restarts from target.
        if (delta * origdelta < 0) {
            const int tag = origt < t ? getTag(target, origt, t) : getTag(target, t, origt);
            if (tag != 0)
                return (origt + t) / 2;
            t = target;
        } else {
            t = newt;
        }
    }
    return t;
}

// Places coord against an interval: -2 below, -1 on low, 0 strictly inside, 1 on high, 2 above. If
// low equals high, a match gives -1.
int VRNOrder3Curve::getTag(double coord, double low, double high)
{
    if (coord <= low)
        return coord < low ? -2 : -1;
    if (coord >= high)
        return coord > high ? 2 : 1;
    return 0;
}

double VRNOrder3Curve::XforY(double y) const
{
    if (y == m_y0)
        return m_x0;
    if (y == m_y1)
        return m_x1;
    return XforT(TforY(y));
}

double VRNOrder3Curve::TforY(double y) const
{
    if (y == m_y0)
        return 0;
    if (y == m_y1)
        return 1;
    // Repeated queries for the same y, such as XforY followed by a cut there, return the identical
    // t without solving again.
    for (int i = 0; i < 3; ++i) {
        if (y == m_YforT[i])
            return m_TforY[i];
    }
    if (y < m_y0 || y > m_y1)
        internalError(QStringLiteral("y %1 lies outside the cubic piece from y %2 to %3")
                          .arg(y)
                          .arg(m_y0)
                          .arg(m_y1));
    const double a0 = m_ycoeff[0];
    const double a1 = m_ycoeff[1];
    const double a2 = m_ycoeff[2];
    const double a3 = m_ycoeff[3];
    if (a3 == 0.0) {
        // With no cubic term, moving y into the constant leaves a quadratic; this path does not
        // store its answer.
        const double eqn[3] = {a0 - y, a1, a2};
        double res[2];
        const int numroots = solveQuadratic(eqn, res);
        return firstValidRoot(res, numroots);
    }
    const double a = a2 / a3;
    const double b = a1 / a3;
    const double c = (a0 - y) / a3;
    double Q = (a * a - 3.0 * b) / 9.0;
    const double R = (2.0 * a * a * a - 9.0 * a * b + 27.0 * c) / 54.0;
    const double R2 = R * R;
    const double Q3 = Q * Q * Q;
    const double a_3 = a / 3.0;
    double t;
    if (R2 < Q3) {
        const double theta = std::acos(R / std::sqrt(Q3));
        Q = -2.0 * std::sqrt(Q);
        // Tries the three roots in turn. A negative result means that the candidate is off the
        // piece, so the next is computed only when needed.
        t = refineA(a, b, c, y, Q * std::cos(theta / 3.0) - a_3);
        if (t < 0)
            t = refineA(a, b, c, y, Q * std::cos((theta + TwoPi) / 3.0) - a_3);
        if (t < 0)
            t = refineA(a, b, c, y, Q * std::cos((theta - TwoPi) / 3.0) - a_3);
    } else {
        double A = std::pow(std::abs(R) + std::sqrt(R2 - Q3), 0.3333333333333333);
        if (R >= 0.0)
            A = -A;
        const double B = A == 0.0 ? 0.0 : Q / A;
        t = refineA(a, b, c, y, (A + B) - a_3);
    }
    if (t < 0) {
        // No candidate held up, so halve the interval from 0 to 1; growing y tells which half
        // keeps the solution.
        double t0 = 0;
        double t1 = 1;
        for (int i = 0; i < BisectionLimit; ++i) {
            t = (t0 + t1) / 2;
            if (t == t0 || t == t1)
                break;
            const double yt = YforT(t);
            if (yt < y)
                t0 = t;
            else if (yt > y)
                t1 = t;
            else
                break;
        }
    }
    if (t >= 0) {
        // Shifts the older answers back and drops the oldest, always moving t and y together. This
        // const method thus changes the object, so one piece must not be queried from two threads
        // at once.
        m_TforY[2] = m_TforY[1];
        m_YforT[2] = m_YforT[1];
        m_TforY[1] = m_TforY[0];
        m_YforT[1] = m_YforT[0];
        m_TforY[0] = t;
        m_YforT[0] = y;
    }
    return t;
}

// Improves an approximate root until YforT hits target or doubles run out. A negative result
// rejects the candidate.
double VRNOrder3Curve::refineA(double, double, double, double target, double t) const
{
    // The margin of 0.1 admits a root that rounding has put slightly outside; anything further off
    // is another branch of the cubic.
    if (t < -0.1 || t > 1.1)
        return -1;
    double y = YforT(t);
    double t0, t1;
    // Brackets the solution between the estimate and one end of the piece, which works because y
    // grows with t.
    if (y < target) {
        t0 = t;
        t1 = 1;
    } else {
        t0 = 0;
        t1 = t;
    }
    bool useslope = true;
    int newtonSteps = 0;
    for (int i = 0; i < BisectionLimit && y != target; ++i) {
        if (useslope) {
            const double slope = dYforT(t, 1);
            if (slope == 0 || ++newtonSteps > NewtonLimit) {
                useslope = false;
                continue;
            }
            const double t2 = t + ((target - y) / slope);
            // A Newton step that stalls or leaves the bracket ends the use of slopes, and halving
            // finishes the search.
            if (t2 == t || t2 <= t0 || t2 >= t1) {
                useslope = false;
                continue;
            }
            t = t2;
        } else {
            const double t2 = (t0 + t1) / 2;
            if (t2 == t0 || t2 == t1)
                break;
            t = t2;
        }
        y = YforT(t);
        if (y < target)
            t0 = t;
        else if (y > target)
            t1 = t;
        else
            break;
    }
    return t > 1 ? -1 : t;
}

double VRNOrder3Curve::XforT(double t) const
{
    return (((m_xcoeff[3] * t) + m_xcoeff[2]) * t + m_xcoeff[1]) * t + m_xcoeff[0];
}

double VRNOrder3Curve::YforT(double t) const
{
    return (((m_ycoeff[3] * t) + m_ycoeff[2]) * t + m_ycoeff[1]) * t + m_ycoeff[0];
}

namespace {

// Derivative number deriv of a cubic with its constant term first; 0 is the value itself, and past
// the third it is 0.
double derivative(const double *c, double t, int deriv)
{
    switch (deriv) {
    case 0:
        return (((c[3] * t) + c[2]) * t + c[1]) * t + c[0];
    case 1:
        return ((2 * c[2]) + (3 * c[3] * t)) * t + c[1];
    case 2:
        return (2 * c[2]) + (6 * c[3] * t);
    case 3:
        return 6 * c[3];
    default:
        return 0;
    }
}

} // namespace

double VRNOrder3Curve::dXforT(double t, int deriv) const
{
    return derivative(m_xcoeff, t, deriv);
}

double VRNOrder3Curve::dYforT(double t, int deriv) const
{
    return derivative(m_ycoeff, t, deriv);
}

double VRNOrder3Curve::nextVertical(double t0, double t1) const
{
    double eqn[3] = {m_xcoeff[1], 2 * m_xcoeff[2], 3 * m_xcoeff[3]};
    const int numroots = solveQuadratic(eqn, eqn);
    // Each hit lowers t1, so the smallest root inside the interval wins whatever their order:
    // 0.724 and 0.276 within 0 to 1 give 0.276.
    for (int i = 0; i < numroots; ++i) {
        if (eqn[i] > t0 && eqn[i] < t1)
            t1 = eqn[i];
    }
    return t1;
}

VRNCurvePtr VRNOrder3Curve::getReversedCurve() const
{
    // The points keep their order, top first; the sign alone changes.
    return std::make_shared<VRNOrder3Curve>(
        platform::Point(m_x0, m_y0), platform::Point(m_cx0, m_cy0), platform::Point(m_cx1, m_cy1),
        platform::Point(m_x1, m_y1), -direction());
}

VRNCurvePtr VRNOrder3Curve::getSubCurveWithYStart(double ystart, double yend,
                                                  qint64 direction) const
{
    if (ystart == m_y0 && yend == m_y1)
        return curveWithDirection(direction);
    // Room for the 14 values that split produces from 8.
    double eqn[14];
    const double t0 = ystart <= m_y0 ? 0 : TforY(ystart);
    const double t1 = yend >= m_y1 ? 1 : TforY(yend);
    if (t0 < 0 || t1 < 0)
        internalError(
            QStringLiteral("the stretch from y %1 to %2 has no parameter on the cubic piece")
                .arg(ystart)
                .arg(yend));
    eqn[0] = m_x0;
    eqn[1] = m_y0;
    eqn[2] = m_cx0;
    eqn[3] = m_cy0;
    eqn[4] = m_cx1;
    eqn[5] = m_cy1;
    eqn[6] = m_x1;
    eqn[7] = m_y1;
    // Cuts off the lower end first, leaving the wanted front part in the first 8 values.
    if (t1 < 1)
        split(eqn, 0, t1);
    int i;
    if (t0 <= 0) {
        i = 0;
    } else {
        // t0 refers to the whole piece, but the array now ends at t1: for 0.25 and 0.75 the cut
        // falls at a third. The part behind it starts at index 6.
        split(eqn, 0, t0 / t1);
        i = 6;
    }
    // The requested y values replace the computed ones, so pieces cut at the same y join without a
    // rounding gap.
    return std::make_shared<VRNOrder3Curve>(
        platform::Point(eqn[i + 0], ystart), platform::Point(eqn[i + 2], eqn[i + 3]),
        platform::Point(eqn[i + 4], eqn[i + 5]), platform::Point(eqn[i + 6], yend), direction);
}

platform::Rect VRNOrder3Curve::enlargeRect(const platform::Rect &rect) const
{
    platform::Rect r = extendRect(rect, m_x0, m_y0);
    // Uses the points where x turns, not the control points, so the rectangle fits the curve
    // itself. y needs no such search, as its extremes are at the ends.
    double eqn[3] = {m_xcoeff[1], 2 * m_xcoeff[2], 3 * m_xcoeff[3]};
    const int numroots = solveQuadratic(eqn, eqn);
    for (int i = 0; i < numroots; ++i) {
        const double t = eqn[i];
        if (t > 0 && t < 1)
            r = extendRect(r, XforT(t), YforT(t));
    }
    return extendRect(r, m_x1, m_y1);
}

// Writes three points in travel order, the end last, without the start. The result is 2, so it
// cannot serve as a point count.
qint64 VRNOrder3Curve::getSegment(double *coords) const
{
    if (direction() == Increasing) {
        coords[0] = m_cx0;
        coords[1] = m_cy0;
        coords[2] = m_cx1;
        coords[3] = m_cy1;
        coords[4] = m_x1;
        coords[5] = m_y1;
    } else {
        coords[0] = m_cx1;
        coords[1] = m_cy1;
        coords[2] = m_cx0;
        coords[3] = m_cy0;
        coords[4] = m_x0;
        coords[5] = m_y0;
    }
    return 2;
}

bool VRNOrder3Curve::isHorizontal() const
{
    const double y = getY0();
    // Control values must match too: equal ends alone would allow a curve that bulges between
    // them.
    return y == getY1() && y == getCY0() && y == getCY1();
}

bool VRNOrder3Curve::isSingular() const
{
    const double x = getX0();
    return isHorizontal() && x == getX1() && x == getCX0() && x == getCX1();
}

bool VRNOrder3Curve::isFinite() const
{
    // One infinite or NaN coordinate is enough to reject the piece.
    for (double v : {m_x0, m_y0, m_cx0, m_cy0, m_cx1, m_cy1, m_x1, m_y1}) {
        if (!std::isfinite(v))
            return false;
    }
    return true;
}

QString VRNOrder3Curve::description() const
{
    // A single arg call with three texts fills the places in one pass, so a percent sign in the
    // base text is not substituted again.
    return QStringLiteral("%1 %2 %3")
        .arg(VRNCurve::description(), isSingular() ? QStringLiteral("(singular)") : QString(),
             isHorizontal() ? QStringLiteral("(horizontal)") : QString());
}
