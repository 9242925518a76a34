#pragma once

#include "Geometry/Point.h"
#include "Geometry/Rect.h"

#include <QString>

#include <memory>
#include <vector>

class VRNCurve;
class VRNCrossings;
class VRNPathIteratorProtocol;

// Pieces are immutable once built (apart from the solve cache of cubic
// pieces), so lists of several areas may share them.
using VRNCurvePtr = std::shared_ptr<const VRNCurve>;
using VRNCurveList = std::vector<VRNCurvePtr>;

// Name of the exceptions (platform::Exception) that report a broken invariant
// of the area engine.
extern const QString VRNAreaInternalErrorException; // "internal error"

// Edge tags: how a crossing of a sweep band bounds the result.
inline constexpr qint64 VRNEdgeTagEnter = 1; // the result begins at it (to its right)
inline constexpr qint64 VRNEdgeTagExit = -1; // the result ends at it
inline constexpr qint64 VRNEdgeTagNone = 0;  // it bounds nothing, or its chain end is used up
// The state of an area operator between two crossings of a band.
inline constexpr qint64 VRNAreaStateInside = 1;
inline constexpr qint64 VRNAreaStateOutside = -1;
// Curve tags: the operand of a sweep an edge belongs to.
inline constexpr qint64 VRNCurveTagLeft = 0;
inline constexpr qint64 VRNCurveTagRight = 1;

// One y-monotonic piece of an outline: a single point (order 0, the start of a
// loop), a line (order 1) or a cubic Bézier segment (order 3).
//
// "Top" is the end with the smaller y, "bottom" the end with the larger y; the
// parameter t runs from 0 at the top to 1 at the bottom. The direction is 1
// when the outline ran from top to bottom, -1 when it ran upwards.
class VRNCurve : public std::enable_shared_from_this<VRNCurve>
{
public:
    static constexpr qint64 Increasing = 1;
    static constexpr qint64 Decreasing = -1;

    explicit VRNCurve(qint64 direction);
    virtual ~VRNCurve();
    VRNCurve(const VRNCurve &) = delete;
    VRNCurve &operator=(const VRNCurve &) = delete;

    // Building pieces into a list ----------------------------------------------

    // Appends an order-0 piece at the point.
    static void insertMove(VRNCurveList &curves, const platform::Point &point);
    // Appends a line from the upper to the lower point (direction 1 when the
    // start is the upper one); nothing when both points have the same y.
    static void insertLine(VRNCurveList &curves, const platform::Point &from,
                           const platform::Point &to);
    // Appends the cubic from start through coords (control 1, control 2, end as
    // six doubles), cut into y-monotonic pieces in drawing order.
    static void insertCubic(VRNCurveList &curves, const platform::Point &start,
                            const double *coords);

    // Signed crossing counts of an outline with the rightward ray from (x, y).
    static qint64 crossingsForLine(double x, double y, double x0, double y0, double x1, double y1);
    static qint64 crossingsForCubic(double x, double y, double x0, double y0, const double *coords);
    static qint64 crossingsForPath(VRNPathIteratorProtocol &iterator, double x, double y);

    // Queries ------------------------------------------------------------------

    qint64 direction() const { return m_direction; }
    // The receiver itself when its direction is the one asked for, else its
    // reverse.
    VRNCurvePtr curveWithDirection(qint64 direction) const;

    // The first root v with 0 <= v <= 1, else 0.
    static double firstValidRoot(const double *roots, int numroots);
    // -1 when x1 < x2, 1 when x1 > x2, else 0.
    static int orderOfX1(double x1, double x2);

    virtual int getOrder() const { return 0; }
    virtual double getXTop() const { return 0; }
    virtual double getYTop() const { return 0; }
    virtual double getXBot() const { return 0; }
    virtual double getYBot() const { return 0; }
    virtual double getXMin() const { return 0; }
    virtual double getXMax() const { return 0; }
    // Start and end in the piece's own direction.
    virtual double getX0() const { return 0; }
    virtual double getY0() const { return 0; }
    virtual double getX1() const { return 0; }
    virtual double getY1() const { return 0; }
    virtual double XforY(double y) const;
    virtual double TforY(double y) const;
    virtual double XforT(double t) const;
    virtual double YforT(double t) const;
    virtual double dXforT(double t, int deriv) const;
    virtual double dYforT(double t, int deriv) const;
    // The next parameter after t0 and before t1 where dx/dt = 0, else t1.
    virtual double nextVertical(double t0, double t1) const;
    virtual VRNCurvePtr getReversedCurve() const;
    // The part between two y values of the piece, with the given direction.
    virtual VRNCurvePtr getSubCurveWithYStart(double ystart, double yend, qint64 direction) const;
    VRNCurvePtr getSubCurveWithYStart(double ystart, double yend) const;
    // The rectangle grown to hold the piece.
    virtual platform::Rect enlargeRect(const platform::Rect &rect) const;
    // Writes the piece as a path segment (points as x, y pairs) and answers its
    // kind: 0 move, 1 line, 2 cubic.
    virtual qint64 getSegment(double *coords) const;
    virtual bool isSingular() const { return false; }
    // Every coordinate of the piece is finite.
    virtual bool isFinite() const { return true; }
    virtual bool isHorizontal() const { return false; }
    virtual QString description() const;

    // 1 when the piece crosses the rightward ray from (x, y), else 0.
    qint64 crossingsForPoint(const platform::Point &point) const;
    // True when the piece enters the accumulator's rectangle; otherwise records
    // the stretch over which it passes left of the rectangle.
    virtual bool accumulateCrossings(VRNCrossings &crossings) const;

    // Left-to-right order of this piece against another over yrange (y0, y1),
    // narrowing yrange[1] to where the answer stops holding: -1 left of it,
    // 1 right of it, 0 coinciding. A yrange that cannot progress raises
    // "internal error".
    virtual int compareTo(const VRNCurve &that, double *yrange) const;
    // Subdivision search for the first crossing of the two spans below
    // yrange[0]; narrows yrange[1] to it and answers true when found.
    bool findIntersect(const VRNCurve &that, double *yrange, double ymin, int slevel, int tlevel,
                       double s0, double xs0, double ys0, double s1, double xs1, double ys1,
                       double t0, double xt0, double yt0, double t1, double xt1, double yt1) const;
    // Bisection for the parameter whose y is y0, starting above it at t0.
    double refineTforY(double t0, double yt0, double y0) const;
    // |a - b| below 1e-10 times the larger magnitude.
    static bool fairlyClose(double a, double b);

protected:
    // Raises "internal error" with the reason.
    [[noreturn]] static void internalError(const QString &reason);
    // rect grown just enough to hold (x, y).
    static platform::Rect extendRect(const platform::Rect &rect, double x, double y);

private:
    bool findIntersectBounded(const VRNCurve &that, double *yrange, int &budget, double s0,
                              double xs0, double ys0, double s1, double xs1, double ys1, double t0,
                              double xt0, double yt0, double t1, double xt1, double yt1) const;

    qint64 m_direction;
};
