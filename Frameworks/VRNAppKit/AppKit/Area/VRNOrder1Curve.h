/*
 * Models a line of an outline as a piece running downward in y, whichever way the outline travels
 * along it. The Top and Bot getters read the stored points directly, while X0, Y0, X1 and Y1 swap
 * them unless the direction is Increasing. Queries by t follow the stored order, so t is 0 at the
 * top even on a decreasing piece.
 */
#pragma once

#include "AppKit/Area/VRNCurve.h"

// A line piece from its top point p0 to its bottom point p1 (p0.y < p1.y).
class VRNOrder1Curve : public VRNCurve
{
public:
    // The top point first.
    VRNOrder1Curve(const platform::Point &p0, const platform::Point &p1, qint64 direction);
    static VRNCurvePtr order1CurveWithPoint(const platform::Point &p0, const platform::Point &p1,
                                            qint64 direction);

    int getOrder() const override { return 1; }
    double getXTop() const override { return m_p0.x; }
    double getYTop() const override { return m_p0.y; }
    double getXBot() const override { return m_p1.x; }
    double getYBot() const override { return m_p1.y; }
    double getXMin() const override { return m_xMin; }
    double getXMax() const override { return m_xMax; }
    // For stored points (0, 0) and (4, 8) and a decreasing direction, travel starts at (4, 8) and
    // ends at (0, 0).
    double getX0() const override { return direction() == Increasing ? m_p0.x : m_p1.x; }
    double getY0() const override { return direction() == Increasing ? m_p0.y : m_p1.y; }
    double getX1() const override { return direction() == Increasing ? m_p1.x : m_p0.x; }
    double getY1() const override { return direction() == Increasing ? m_p1.y : m_p0.y; }
    // Not clamped: a y outside the piece extrapolates along the line.
    double XforY(double y) const override;
    // Not clamped either: on a piece from y 0 to 8, y 2 gives 0.25 and y 10 gives 1.25.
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
    bool accumulateCrossings(VRNCrossings &crossings) const override;
    // Closed form against another line; the general search otherwise.
    int compareTo(const VRNCurve &that, double *yrange) const override;

private:
    // The constructor does not sort the points, so passing the lower one first would break the
    // order the methods assume.
    platform::Point m_p0;
    platform::Point m_p1;
    // Computed once from the two points; code that changed a point would have to refresh both
    // bounds.
    double m_xMin;
    double m_xMax;
};
