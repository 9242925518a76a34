#pragma once

#include "Geometry/AffineTransform.h"
#include "Geometry/Point.h"
#include "Geometry/Rect.h"

#include <QMetaType>
#include <cstdint>
#include <span>
#include <vector>

namespace platform {

// Kinds of path elements; the numbers are stored in archives.
enum class PathElement : uint8_t { MoveTo = 0, LineTo = 1, CurveTo = 2, ClosePath = 3 };

enum class WindingRule { NonZero = 0, EvenOdd = 1 };
enum class LineCapStyle { Butt = 0, Round = 1, Square = 2 };
enum class LineJoinStyle { Miter = 0, Round = 1, Bevel = 2 };

// A path of move-to, line-to, cubic curve-to and close-path elements with the
// attributes that filling and stroking use. A value: copies are independent.
//
// A line-to or curve-to needs a current point: appending one to an empty path
// throws platform::Exception (GenericException). Appending a line-to or
// curve-to right after a close-path first inserts a move-to the start of the
// closed subpath, so every drawing element has a move-to before it in its
// subpath. A curve-to carries its points in the order first control point,
// second control point, end point.
class BezierPath
{
public:
    BezierPath();

    static BezierPath withRect(const Rect &rect);
    static BezierPath withOvalInRect(const Rect &rect);
    static BezierPath withRoundedRect(const Rect &rect, double xRadius, double yRadius);

    // Class-wide defaults, read when a path is created (flatness also by
    // bezierPathByFlatteningPath without an argument). They are settings of the
    // program, not arguments: an operation that needs another flatness passes it
    // to bezierPathByFlatteningPath instead of switching the class-wide one.
    static double defaultFlatness();
    static void setDefaultFlatness(double flatness);
    static double defaultLineWidth();
    static void setDefaultLineWidth(double width);
    static double defaultMiterLimit();
    static void setDefaultMiterLimit(double limit);
    static WindingRule defaultWindingRule();
    static void setDefaultWindingRule(WindingRule rule);
    static LineCapStyle defaultLineCapStyle();
    static void setDefaultLineCapStyle(LineCapStyle style);
    static LineJoinStyle defaultLineJoinStyle();
    static void setDefaultLineJoinStyle(LineJoinStyle style);

    // Construction.
    void moveTo(const Point &p);
    void lineTo(const Point &p);
    void curveTo(const Point &end, const Point &control1, const Point &control2);
    // Closes the current subpath; does nothing and gives false on an empty path.
    bool closePath();
    void relativeMoveTo(const Point &d) { moveTo(currentPoint() + d); }
    void relativeLineTo(const Point &d) { lineTo(currentPoint() + d); }
    void removeAllPoints();
    // Room for that many more elements and points (readers that know the
    // size ahead).
    void reserve(int elements, int points);

    void appendRect(const Rect &rect);
    void appendOvalInRect(const Rect &rect);
    void appendRoundedRect(const Rect &rect, double xRadius, double yRadius);
    // A polyline through the points; the first one is moved to on an empty path,
    // lined to otherwise.
    void appendPoints(std::span<const Point> points);
    // An arc of the circle about center from startAngle to endAngle (degrees),
    // counter-clockwise (increasing angles) unless clockwise is set. The arc's
    // start is moved to on an empty path and lined to otherwise (no line when
    // the current point already lies there).
    void appendArc(const Point &center, double radius, double startAngle, double endAngle,
                   bool clockwise = false);
    // An arc of the given radius tangent to the line from the current point to
    // point1 and to the line from point1 to point2, with a line from the current
    // point to where the arc begins. Collinear points or a radius of 0 give a
    // line to point1. Needs a current point.
    void appendArcFromPoint(const Point &point1, const Point &point2, double radius);
    // All elements of the other path, its move-tos included.
    void appendPath(const BezierPath &other);

    // Elements.
    int elementCount() const { return static_cast<int>(m_kinds.size()); }
    bool isEmpty() const { return m_kinds.empty(); }
    PathElement elementAt(int index) const { return static_cast<PathElement>(m_kinds[index]); }
    // Copies the element's points (1 for move and line, 3 for a curve, 0 for a
    // close) into points when not null.
    PathElement elementAt(int index, Point *points) const;
    // Replaces the points of an element; the kind stays.
    void setAssociatedPoints(const Point *points, int index);
    // The number of points an element of that kind carries.
    static int pointCount(PathElement kind);
    // The end point of element index; for a close-path, the start of its subpath.
    Point endPointOfElement(int index) const;
    // The index of the move-to that opened the subpath of element index
    // (-1 when there is none before it).
    int moveToIndexForElement(int index) const;
    // The end point of the last element (the subpath start after a close);
    // ZeroPoint for an empty path.
    Point currentPoint() const;

    // Contiguous storage, for fast walks: kinds, and all points in order.
    std::span<const uint8_t> elementKinds() const { return m_kinds; }
    std::span<const Point> points() const { return m_points; }
    // The index into points() of element index's first point.
    int pointIndexOfElement(int index) const { return static_cast<int>(m_pointIndex[index]); }

    // Geometry.
    // The tight bounds of what is drawn (curve extrema, not control points);
    // ZeroRect for an empty path.
    Rect bounds() const;
    // The bounds of every point, control points included.
    Rect controlPointBounds() const;
    // Inside by the path's winding rule; open subpaths count as closed.
    bool containsPoint(const Point &p) const;
    // Curves replaced by line-tos deviating at most flatness (in the path's
    // units; a flatness of 0 or less, or not a number, counts as the finest
    // one) from them. The attributes are kept.
    BezierPath bezierPathByFlatteningPath(double flatness) const;
    // With the class-wide default flatness.
    BezierPath bezierPathByFlatteningPath() const
    {
        return bezierPathByFlatteningPath(defaultFlatness());
    }
    // The same drawing run backwards: the subpaths in reverse order, each
    // starting where it ended; closed subpaths stay closed.
    BezierPath bezierPathByReversingPath() const;
    void transformUsingAffineTransform(const AffineTransform &transform);
    BezierPath transformed(const AffineTransform &transform) const;

    // Attributes.
    double lineWidth() const { return m_lineWidth; }
    void setLineWidth(double width) { m_lineWidth = width; }
    LineCapStyle lineCapStyle() const { return m_lineCap; }
    void setLineCapStyle(LineCapStyle style) { m_lineCap = style; }
    LineJoinStyle lineJoinStyle() const { return m_lineJoin; }
    void setLineJoinStyle(LineJoinStyle style) { m_lineJoin = style; }
    double miterLimit() const { return m_miterLimit; }
    void setMiterLimit(double limit) { m_miterLimit = limit; }
    double flatness() const { return m_flatness; }
    void setFlatness(double flatness) { m_flatness = flatness; }
    WindingRule windingRule() const { return m_windingRule; }
    void setWindingRule(WindingRule rule) { m_windingRule = rule; }
    // Dash lengths alternate drawn and skipped, in points; phase is where in
    // the pattern the path starts. An empty pattern draws solid lines.
    const std::vector<double> &lineDashPattern() const { return m_dashPattern; }
    double lineDashPhase() const { return m_dashPhase; }
    void setLineDash(std::vector<double> pattern, double phase);
    // Copies every attribute (not the elements) of another path.
    void copyAttributesFrom(const BezierPath &other);

    // Same elements, points and attributes.
    friend bool operator==(const BezierPath &a, const BezierPath &b) = default;

private:
    void append(PathElement kind, const Point *pts, int count);
    void ensureMoveAfterClose();

    std::vector<uint8_t> m_kinds;
    std::vector<uint32_t> m_pointIndex;
    std::vector<Point> m_points;
    int m_lastMoveIndex = -1;

    double m_lineWidth;
    LineCapStyle m_lineCap;
    LineJoinStyle m_lineJoin;
    double m_miterLimit;
    double m_flatness;
    WindingRule m_windingRule;
    std::vector<double> m_dashPattern;
    double m_dashPhase = 0;
};

// One cubic segment: start, first control point, second control point, end.
// The one place where cubics are evaluated and split; the path, its
// measurement and its editing all use these.
Point cubicPointAt(const Point cubic[4], double t);
// Splits the cubic at parameter t by de Casteljau: left runs from the start to
// the point at t, right from there to the end (both may alias nothing of cubic).
void splitCubicAt(const Point cubic[4], double t, Point left[4], Point right[4]);

} // namespace platform

// Paths travel inside QVariant (caches keyed by string).
Q_DECLARE_METATYPE(platform::BezierPath)
