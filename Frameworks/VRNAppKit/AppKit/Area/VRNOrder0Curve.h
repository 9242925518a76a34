/*
 * Gives a move-to the interface of a curve, so that it can be handled through the same base type
 * as lines and cubics. Top and bottom, minimum and maximum, start and end all read the single
 * m_point. It is set at construction and not changed by any method here, which is why the
 * reversing and cutting methods can share the object instead of copying it.
 */
#pragma once

#include "AppKit/Area/VRNCurve.h"

// A single point: the start (move-to) of a loop of an area. Its direction is
// always 1.
class VRNOrder0Curve : public VRNCurve
{
public:
    explicit VRNOrder0Curve(const platform::Point &point);
    static VRNCurvePtr order0CurveWithPoint(const platform::Point &point);

    const platform::Point &point() const { return m_point; }

    int getOrder() const override { return 0; }
    double getXTop() const override { return m_point.x; }
    // Equal to getYBot, so nothing may divide by the height of this curve.
    double getYTop() const override { return m_point.y; }
    double getXBot() const override { return m_point.x; }
    double getYBot() const override { return m_point.y; }
    double getXMin() const override { return m_point.x; }
    double getXMax() const override { return m_point.x; }
    double getX0() const override { return m_point.x; }
    double getY0() const override { return m_point.y; }
    double getX1() const override { return m_point.x; }
    double getY1() const override { return m_point.y; }
    double XforY(double y) const override;
    double TforY(double y) const override;
    double XforT(double t) const override;
    double YforT(double t) const override;
    double dXforT(double t, int deriv) const override;
    double dYforT(double t, int deriv) const override;
    double nextVertical(double t0, double t1) const override;
    VRNCurvePtr getReversedCurve() const override;
    VRNCurvePtr getSubCurveWithYStart(double ystart, double yend, qint64 direction) const override;
    platform::Rect enlargeRect(const platform::Rect &rect) const override;
    // Writes the point to coords[0] and coords[1]; the result is 0, the order, and not the number
    // of points written.
    qint64 getSegment(double *coords) const override;
    bool accumulateCrossings(VRNCrossings &crossings) const override;
    bool isFinite() const override;

private:
    platform::Point m_point;
};
