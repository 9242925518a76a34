#pragma once

#include "AppKit/Area/VRNCurve.h"

// A y-monotonic cubic Bézier piece from its top (x0, y0) through the control
// points (cx0, cy0), (cx1, cy1) to its bottom (x1, y1).
//
// The piece caches the last three y-to-t solutions; that cache is its only
// mutable state, so a piece is used from one thread at a time.
class VRNOrder3Curve : public VRNCurve
{
public:
    // Controls above the top are clamped to the top's y and controls below the
    // bottom to the bottom's y.
    VRNOrder3Curve(const platform::Point &start, const platform::Point &ctr0,
                   const platform::Point &ctr1, const platform::Point &end, qint64 direction);
    static VRNCurvePtr order3CurveFrom(const platform::Point &start, const platform::Point &ctr0,
                                       const platform::Point &ctr1, const platform::Point &end,
                                       qint64 direction);

    // Appends the cubic (whose end is not above its start) as y-monotonic
    // pieces in drawing order. tmp has room for 23 doubles of scratch.
    static void insert(VRNCurveList &curves, double *tmp, double x0, double y0, double cx0,
                       double cy0, double cx1, double cy1, double x1, double y1, qint64 direction);
    // Appends one piece, reversed when its start lies below its end, dropped
    // when both ends have the same y.
    static void addInstance(VRNCurveList &curves, double x0, double y0, double cx0, double cy0,
                            double cx1, double cy1, double x1, double y1, qint64 direction);
    // Power-basis coefficients of one coordinate, constant term first.
    static void getEqn(double *eqn, double c0, double cp0, double cp1, double c1);
    // The parameters strictly inside (0, 1) where the coordinate turns, in the
    // order found, written to the front of ret (3 doubles); answers their number.
    static int getHorizontalParams(double c0, double cp0, double cp1, double c1, double *ret);
    // De Casteljau split at t of the cubic at coords[pos..pos+7]: the left half
    // to pos..pos+7, the right half to pos+6..pos+13.
    static void split(double *coords, int pos, double t);
    // Roots of eqn[0] + eqn[1] t + eqn[2] t^2 (res may be eqn); -1 when the
    // equation is degenerate.
    static int solveQuadratic(const double *eqn, double *res);
    // Roots of the cubic eqn (constant first); res may be eqn.
    static int solveCubic(const double *eqn, double *res);
    static void fixRoots(double *res, const double *eqn);
    static double solveEqn(const double *eqn, int order, double t);
    static double findZero(double t, double target, const double *eqn);
    // -2 below low, -1 at low, 0 inside, 1 at high, 2 above high.
    static int getTag(double coord, double low, double high);

    int getOrder() const override { return 3; }
    double getXTop() const override { return m_x0; }
    double getYTop() const override { return m_y0; }
    double getXBot() const override { return m_x1; }
    double getYBot() const override { return m_y1; }
    double getXMin() const override { return m_xmin; }
    double getXMax() const override { return m_xmax; }
    double getX0() const override { return direction() == Increasing ? m_x0 : m_x1; }
    double getY0() const override { return direction() == Increasing ? m_y0 : m_y1; }
    double getX1() const override { return direction() == Increasing ? m_x1 : m_x0; }
    double getY1() const override { return direction() == Increasing ? m_y1 : m_y0; }
    double getCX0() const { return direction() == Increasing ? m_cx0 : m_cx1; }
    double getCY0() const { return direction() == Increasing ? m_cy0 : m_cy1; }
    double getCX1() const { return direction() == Increasing ? m_cx1 : m_cx0; }
    double getCY1() const { return direction() == Increasing ? m_cy1 : m_cy0; }
    double XforY(double y) const override;
    // Raises "internal error" for a y outside the piece.
    double TforY(double y) const override;
    double XforT(double t) const override;
    double YforT(double t) const override;
    double dXforT(double t, int deriv) const override;
    double dYforT(double t, int deriv) const override;
    double nextVertical(double t0, double t1) const override;
    VRNCurvePtr getReversedCurve() const override;
    VRNCurvePtr getSubCurveWithYStart(double ystart, double yend, qint64 direction) const override;
    platform::Rect enlargeRect(const platform::Rect &rect) const override;
    qint64 getSegment(double *coords) const override;
    bool isSingular() const override;
    bool isHorizontal() const override;
    bool isFinite() const override;
    QString description() const override;

    // Newton steps with a bisection fallback from t towards the parameter whose
    // y is target; -1 when t starts far outside [0, 1] or ends beyond 1.
    double refineA(double a, double b, double c, double target, double t) const;

private:
    double m_x0, m_y0, m_cx0, m_cy0, m_cx1, m_cy1, m_x1, m_y1;
    double m_xmin, m_xmax;
    double m_xcoeff[4];
    double m_ycoeff[4];
    mutable double m_TforY[3];
    mutable double m_YforT[3];
};
