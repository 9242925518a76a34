/*
 * Edits paths through partcodes, integers that name one point of one element: (element + 1) * 4
 * plus the point's index in the element, so values below 4 name nothing. Moving a point changes
 * the path in place and takes related points along, partly by calling itself. Deleting, inserting,
 * stripping and removing build a new path element by element with the attributes of the old one.
 * Moves and tangents rely on the searches that find where a subpath starts, ends and closes. The
 * constraint angle and the nesting depth are shared by all paths.
 */
#include "AppKitExtensions/BezierPathEditing.h"

#include "AppKitExtensions/BezierPathElements.h"
#include "AppKitExtensions/BezierPathHitTesting.h"
#include "AppKitExtensions/BezierPathMeasurement.h"
#include "Categories/GeometryExtensions.h"

#include <cmath>
#include <numbers>

using platform::BezierPath;
using platform::PathElement;
using platform::Point;

namespace VRNAppKit {

namespace {

// In radians: pi / 12 is 15 degrees.
double s_constraintAngle = std::numbers::pi / 12;
// How deep moveControlPointPartcode is nested: 1 for the user's own move.
int s_moveDepth = 0;

// Counting in the destructor keeps the depth balanced on every return from the move, however deep
// the nesting.
struct DepthGuard
{
    DepthGuard() { ++s_moveDepth; }
    ~DepthGuard() { --s_moveDepth; }
};

// Partcode 10 gives 10 >> 2 = 2, so element 1; partcodes 0 to 3 give -1.
int elementOf(int partcode)
{
    return (partcode >> 2) - 1;
}

// Whether the partcode names a point the element has.
bool validPartcode(const BezierPath &path, int partcode)
{
    const int e = elementOf(partcode);
    if (partcode < 4 || e >= path.elementCount())
        return false;
    // The low two bits must be an index the element really has: partcode 9 asks for point 1 of
    // element 1, which exists in a curve-to but not in a line-to.
    return (partcode & 3) < BezierPath::pointCount(path.elementAt(e));
}

// A curve-to stores its end point last, at index 2, behind its two control points; the other kinds
// use index 0.
int onPathPartcode(const BezierPath &path, int element)
{
    return path.elementAt(element) == PathElement::CurveTo
               ? partcodeForElementControlPoint(element, 2)
               : partcodeForElement(element);
}

// Shifts a point relative to where it is now; a partcode that names no point is ignored, so
// callers need not check first.
void movePointBy(BezierPath &path, int partcode, const Point &delta)
{
    if (validPartcode(path, partcode))
        setControlPoint(path, controlPointForPartcode(path, partcode) + delta, partcode);
}

// Turns target about reference onto a multiple of the constraint angle and keeps its distance.
// With 15 degrees, a direction of 22 leaves a remainder of 7 and becomes 15, while 23 leaves 8,
// more than half a step, and becomes 30. A step of zero or less returns target unchanged.
Point constrain(const Point &target, const Point &reference)
{
    const double c = s_constraintAngle;
    const double a = std::atan2(target.y - reference.y, target.x - reference.x);
    const double d = std::hypot(target.x - reference.x, target.y - reference.y);
    if (!(c > 0))
        return target;
    const double r = std::fmod(a, c);
    double snapped = a - r;
    if (r > c / 2)
        snapped += c;
    return {reference.x + d * std::cos(snapped), reference.y + d * std::sin(snapped)};
}

} // namespace

int partcodeForElement(int element)
{
    return (element + 1) * 4;
}

// Point 2 of element 1 is 1 * 4 + 4 + 2 = 10. The mask keeps a larger point number from spilling
// into the element part.
int partcodeForElementControlPoint(int element, int point)
{
    return element * 4 + 4 + (point & 3);
}

PathElement elementTypeForPartcode(const BezierPath &path, int partcode)
{
    const int e = elementOf(partcode);
    // An out-of-range partcode also answers MoveTo, so the result alone does not tell whether the
    // element exists.
    if (e < 0 || e >= path.elementCount())
        return PathElement::MoveTo;
    return path.elementAt(e);
}

bool isOnPathPartcode(const BezierPath &path, int partcode)
{
    if (partcode < 4 || elementOf(partcode) >= path.elementCount())
        return false;
    // The low bits matter for a curve-to only, where index 2 is the end point.
    return !(path.elementAt(elementOf(partcode)) == PathElement::CurveTo && (partcode & 3) != 2);
}

// Judges the path as a whole: one close-path anywhere makes it false, and the ends of inner
// subpaths do not count.
bool isOpenEndPoint(const BezierPath &path, int partcode)
{
    if (isPathClosed(path))
        return false;
    return partcode == 4 || partcode == partcodeForLastPoint(path);
}

bool isHeadOrTailPoint(const BezierPath &path, int element)
{
    if (subpathContainingElementIsClosed(path, element))
        return false;
    return element == subpathStartingElementForElement(path, element) ||
           element == subpathEndingElementForElement(path, element);
}

// For three elements ending in a curve-to this is 3 * 4 + 2 = 14, point 2 of element 2. An empty
// path gives 0, which names no point.
int partcodeForLastPoint(const BezierPath &path)
{
    const int count = path.elementCount();
    if (count > 0 && path.elementAt(count - 1) == PathElement::CurveTo)
        return count * 4 + 2;
    return count * 4;
}

Point controlPointForPartcode(const BezierPath &path, int partcode)
{
    if (!validPartcode(path, partcode))
        return {};
    // The path keeps its points in one flat array, so the element's first index plus the low two
    // bits finds the point.
    return path.points()[path.pointIndexOfElement(elementOf(partcode)) + (partcode & 3)];
}

void setControlPoint(BezierPath &path, const Point &point, int partcode)
{
    if (!validPartcode(path, partcode))
        return;
    const int e = elementOf(partcode);
    Point pts[3];
    // The element's points are written back as a set, so the current ones are read first to keep
    // those not being changed.
    path.elementAt(e, pts);
    pts[partcode & 3] = point;
    path.setAssociatedPoints(pts, e);
}

// The fixed point a constrained move is measured from. A curve's second control point uses the
// curve's own end, its first control point and end use the point before the curve, and the path's
// first point uses element 1.
Point referencePointForConstrainedPartcode(const BezierPath &path, int partcode)
{
    const int e = elementOf(partcode);
    if (e < 0 || e >= path.elementCount())
        return {};
    if (partcode == 4)
        return path.elementCount() > 1 ? onPathPoint(path, 1) : onPathPoint(path, 0);
    if (partcode & 1)
        return onPathPoint(path, e);
    return e > 0 ? onPathPoint(path, e - 1) : onPathPoint(path, e);
}

// Moves one point and whatever belongs to it. On-path points carry their adjacent control points
// by the same delta; a control point moved with the Smooth option turns the one on the other side
// of its on-path point. An invalid partcode changes nothing.
void moveControlPointPartcode(BezierPath &path, int partcode, const Point &point, int options)
{
    if (!validPartcode(path, partcode))
        return;
    const int count = path.elementCount();
    int e = elementOf(partcode);
    PathElement kind = path.elementAt(e);
    const bool closed = subpathContainingElementIsClosed(path, e);
    Point old = controlPointForPartcode(path, partcode);
    // Outside the path this is empty, which compares unequal to every kind, so the neighbour tests
    // below need no range checks.
    auto kindAt = [&](int i) {
        return i >= 0 && i < count ? std::optional(path.elementAt(i)) : std::nullopt;
    };
    std::optional<PathElement> next = kindAt(e + 1);
    std::optional<PathElement> previous = kindAt(e - 1);
    // Must come before the depth tests: it makes the outermost call see 1 and nested calls 2 or
    // more, which stops start and end point from moving each other endlessly.
    DepthGuard depth;

    // The last on-path point of a closed subpath lying on its first point:
    // move the subpath's move-to instead.
    if (s_moveDepth == 1 && isOnPathPartcode(path, partcode) && closed &&
        next == PathElement::ClosePath) {
        const int move = subpathStartingElementForElement(path, e);
        if (move >= 0 && onPathPoint(path, move) == old) {
            // All values taken from the old partcode are renewed together, since the rest of the
            // method works from them. closed still holds, as the same close-path follows the
            // move-to.
            e = move;
            partcode = partcodeForElement(move);
            kind = PathElement::MoveTo;
            old = onPathPoint(path, move);
            next = kindAt(e + 1);
            previous = kindAt(e - 1);
        }
    }

    Point target = point;
    // Comes after the switch to the move-to, so the reference point belongs to the point that
    // really moves.
    if (options & ControlPointMoveConstrain)
        target = constrain(target, referencePointForConstrainedPartcode(path, partcode));
    if (kind == PathElement::ClosePath)
        return;
    // Taken from the constrained target, so the points carried along shift exactly as far as the
    // moved one.
    const Point delta = target - old;
    const int k = partcode & 3;

    // Puts the opposite control point on the line through target and anchor, on the far side. With
    // the anchor at (0, 0), target (3, 4) and an opposite point 10 away, it lands at (-6, -8);
    // with the Mirror option the distance is copied too, giving (-3, -4).
    auto placeOpposite = [&](const Point &anchor, int oppositePartcode) {
        Point placed;
        if (options & ControlPointMoveMirror) {
            placed = colinearPointForPoint(target, anchor);
        } else {
            const Point o = controlPointForPartcode(path, oppositePartcode);
            placed =
                colinearPointForPoint(target, anchor, std::hypot(o.x - anchor.x, o.y - anchor.y));
        }
        setControlPoint(path, placed, oppositePartcode);
    };

    if (kind == PathElement::MoveTo || kind == PathElement::LineTo) {
        setControlPoint(path, target, partcode);
        // The next curve's first control point belongs to this on-path point; shifting both keeps
        // the tangent there.
        if (next == PathElement::CurveTo)
            movePointBy(path, partcodeForElementControlPoint(e + 1, 0), delta);
        // The start of a closed subpath may be stored more than once. The copies are found by
        // comparing with old, because the move-to itself already lies at target.
        if (s_moveDepth == 1 && (options & ControlPointMoveSmooth) && closed &&
            kind == PathElement::MoveTo) {
            const int end = subpathEndingElementForElement(path, e);
            if (end > 0 && path.elementAt(end) == PathElement::ClosePath) {
                if (onPathPoint(path, end - 1) == old)
                    moveControlPointPartcode(path, onPathPartcode(path, end - 1), target, options);
                // A move-to placed on the start point after the close-path has to follow as well.
                if (end + 1 < count && path.elementAt(end + 1) != PathElement::ClosePath &&
                    onPathPoint(path, end + 1) == old)
                    moveControlPointPartcode(path, onPathPartcode(path, end + 1), target, options);
            } else if (end >= 0 && end != e && onPathPoint(path, end) == old) {
                moveControlPointPartcode(path, onPathPartcode(path, end), target, options);
            }
        }
        return;
    }

    // A curve-to.
    if (k == 2) {
        if (options & ControlPointMoveWithEndPoint) {
            const int first = partcodeForElementControlPoint(e, 0);
            // Uses the full move rather than a plain shift, so that with Smooth the control point
            // on the previous curve is realigned too.
            moveControlPointPartcode(path, first, controlPointForPartcode(path, first) + delta,
                                     options & ~ControlPointMoveWithEndPoint);
        }
        // The control points on both sides of the end point get the same delta, which leaves the
        // tangents there as they were.
        if (next == PathElement::CurveTo)
            movePointBy(path, partcodeForElementControlPoint(e + 1, 0), delta);
        movePointBy(path, partcodeForElementControlPoint(e, 1), delta);
        setControlPoint(path, target, partcode);
        return;
    }
    if (k == 0 && (options & ControlPointMoveSmooth)) {
        if (previous == PathElement::CurveTo) {
            placeOpposite(onPathPoint(path, e - 1), partcodeForElementControlPoint(e - 1, 1));
        } else if (previous == PathElement::MoveTo && closed) {
            // The curve is the first of its subpath, so its neighbour across the start point is
            // the last element before the close-path.
            const int last = subpathEndingElementForElement(path, e, SubpathSearchSkipClosePath);
            if (last >= 0 && path.elementAt(last) == PathElement::CurveTo)
                placeOpposite(onPathPoint(path, e - 1), partcodeForElementControlPoint(last, 1));
        }
    } else if (k == 1 && (options & ControlPointMoveSmooth)) {
        if (next == PathElement::CurveTo) {
            placeOpposite(onPathPoint(path, e), partcodeForElementControlPoint(e + 1, 0));
        } else if (closed &&
                   subpathEndingElementForElement(path, e, SubpathSearchBeforeClosePath) == e) {
            // The reverse wrap: the last curve before the close-path is paired with the first
            // element after the move-to.
            const int first = subpathStartingElementForElement(path, e, SubpathSearchSkipClosePath);
            if (first >= 0 && first < count && path.elementAt(first) == PathElement::CurveTo)
                placeOpposite(onPathPoint(path, e), partcodeForElementControlPoint(first, 0));
        }
    }
    setControlPoint(path, target, partcode);
}

// Removes the whole element whose on-path point is named; control points and invalid partcodes
// give an unchanged copy.
BezierPath deleteControlPointForPartcode(const BezierPath &path, int partcode)
{
    const int e = elementOf(partcode);
    if (partcode < 4 || e >= path.elementCount() || !isOnPathPartcode(path, partcode))
        return path;
    BezierPath result;
    result.copyAttributesFrom(path);
    const Point deletedFirst = firstPointOfElement(path, e);
    Point pts[3];
    for (int i = 0; i < path.elementCount(); ++i) {
        if (i == e)
            continue;
        const PathElement kind = path.elementAt(i, pts);
        // A path has to begin with a move-to, so when element 0 goes, element 1 is reduced to its
        // on-path point and becomes the new start.
        if (e == 0 && i == 1) {
            const Point p = onPathPoint(path, 1);
            result.moveTo(p);
        } else if (i == e + 1 && kind == PathElement::CurveTo) {
            // The following curve now starts at an earlier point, and takes the deleted element's
            // first point as its first control point in place of its own.
            pts[0] = deletedFirst;
            appendElement(result, kind, pts, "-deleteControlPointForPartcode:");
        } else {
            appendElement(result, kind, pts, "-deleteControlPointForPartcode:");
        }
    }
    return result;
}

// Splits the element hit by p at parameter t. Types 1 and 3 turn the first part of a split curve
// into a line, types 2 and 3 turn both parts of a split straight segment into curves; otherwise
// the parts keep their kind.
std::optional<BezierPath> insertControlPointAtPoint(const BezierPath &path, const Point &p,
                                                    double tolerance, int type)
{
    double t = 0;
    const int e = elementHitByPoint(path, p, tolerance, &t);
    // A segment starts at the point of the element before it, so element 0 cannot be split.
    if (e < 1)
        return std::nullopt;
    BezierPath result;
    result.copyAttributesFrom(path);
    Point pts[3];
    Point subpathStart;
    const char *operation = "-insertControlPointAtPoint:";
    for (int i = 0; i < path.elementCount(); ++i) {
        const PathElement kind = path.elementAt(i, pts);
        if (kind == PathElement::MoveTo)
            subpathStart = pts[0];
        if (i != e) {
            appendElement(result, kind, pts, operation);
            continue;
        }
        const Point p0 = onPathPoint(path, e - 1);
        if (kind == PathElement::CurveTo) {
            const Point curve[4] = {p0, pts[0], pts[1], pts[2]};
            Point left[4], right[4];
            // left[3] is the split point where both parts meet; the inner points of left and right
            // are the control points that keep the original shape.
            VRNSubdivideBezierAtT(curve, left, right, t);
            if (type == 1 || type == 3)
                result.lineTo(left[3]);
            else
                result.curveTo(left[3], left[1], left[2]);
            result.curveTo(right[3], right[1], right[2]);
        } else if (kind == PathElement::LineTo || kind == PathElement::ClosePath) {
            // A close-path draws a segment back to the subpath's start, so it can be split like a
            // line.
            const Point end = kind == PathElement::ClosePath ? subpathStart : pts[0];
            const Point s = QORInterpolate(p0, end, t);
            if (type == 2 || type == 3) {
                // Control points at a quarter and three quarters lie on the segment, so the curve
                // stays straight: from (0, 0) to (4, 0) they are (1, 0) and (3, 0).
                result.curveTo(s, QORInterpolate(p0, s, 0.25), QORInterpolate(p0, s, 0.75));
                result.curveTo(end, QORInterpolate(s, end, 0.25), QORInterpolate(s, end, 0.75));
            } else {
                result.lineTo(s);
                result.lineTo(end);
            }
            // Both parts were added as explicit elements, so closing again is what keeps the
            // subpath closed.
            if (kind == PathElement::ClosePath)
                closePathOrLog(result, operation);
        } else {
            appendElement(result, kind, pts, operation);
        }
    }
    return result;
}

double constraintAngle()
{
    return s_constraintAngle;
}

// Applies to later constrained moves on every path; zero or less turns snapping off.
void setConstraintAngle(double radians)
{
    s_constraintAngle = radians;
}

// Point reflection: (5, 5) about (2, 3) gives (-1, 1).
Point colinearPointForPoint(const Point &p, const Point &centre)
{
    return centre * 2 - p;
}

// Keeps only the direction of p, in single precision, and takes the distance from radius. When p
// equals centre the angle is pi, so the result lies radius to the left.
Point colinearPointForPoint(const Point &p, const Point &centre, double radius)
{
    const double a =
        std::atan2(static_cast<float>(p.y - centre.y), static_cast<float>(p.x - centre.x)) +
        std::numbers::pi;
    return {centre.x + radius * std::cos(a), centre.y + radius * std::sin(a)};
}

void colineariseVertex(const Point points[3], Point *cpA, Point *cpB)
{
    // The points are copied before anything is written, so cpA and cpB may point into the input
    // array.
    const Point a = points[0], v = points[1], b = points[2];
    // The shared tangent is the mean of the two slopes, turned by pi to point back from the
    // vertex: slopes of 0 and 90 degrees give 45, then 225. cpA goes that way, cpB the opposite
    // way, each at its old distance from the vertex.
    const double h = std::numbers::pi + (QORSlope(a, v) + QORSlope(v, b)) / 2;
    const Point direction{std::cos(h), std::sin(h)};
    if (cpA)
        *cpA = v + direction * std::hypot(a.x - v.x, a.y - v.y);
    if (cpB)
        *cpB = v - direction * std::hypot(b.x - v.x, b.y - v.y);
}

bool subpathContainingElementIsClosed(const BezierPath &path, int element)
{
    const auto kinds = path.elementKinds();
    // Starts at the element itself, so a close-path before it is not seen; a negative element
    // starts at 0.
    for (int i = std::max(element, 0); i < static_cast<int>(kinds.size()); ++i) {
        if (PathElement(kinds[i]) == PathElement::ClosePath)
            return true;
    }
    return false;
}

bool isPathClosed(const BezierPath &path)
{
    return subpathContainingElementIsClosed(path, 0);
}

int subpathStartingElementForElement(const BezierPath &path, int element, int searchFlags)
{
    if (element < 0)
        return -1;
    const int move = path.moveToIndexForElement(element);
    if (move < 0)
        return -1;
    // Gives the first element after the move-to. It can equal the element count when the move-to
    // is last, so callers check the range.
    if (searchFlags & SubpathSearchSkipClosePath)
        return path.elementCount() < 2 ? -1 : move + 1;
    return move;
}

// For move-to, line-to, curve-to, close-path, element 1 gives 3 without flags and 2 with either
// flag. An open subpath ends just before the next move-to or at the last element.
int subpathEndingElementForElement(const BezierPath &path, int element, int searchFlags)
{
    const int count = path.elementCount();
    if (element < 0 || element >= count)
        return -1;
    // Starting on the move-to itself would end the search at once, one element too early.
    int i = path.elementAt(element) == PathElement::MoveTo ? element + 1 : element;
    for (; i < count; ++i) {
        const PathElement kind = path.elementAt(i);
        if (kind == PathElement::MoveTo)
            return i - 1;
        if (kind != PathElement::ClosePath)
            continue;
        if (searchFlags & SubpathSearchBeforeClosePath)
            return i - 1;
        if (searchFlags & SubpathSearchSkipClosePath) {
            // Prefers a drawing element right after the close-path, then the one right before it;
            // with neither, the search goes on.
            if (i + 1 < count && path.elementAt(i + 1) != PathElement::MoveTo)
                return i + 1;
            if (i > 0 && path.elementAt(i - 1) != PathElement::MoveTo)
                return i - 1;
        }
        // Without flags a closed subpath ends with its close-path.
        if (!(searchFlags & (SubpathSearchSkipClosePath | SubpathSearchBeforeClosePath)))
            return i;
    }
    return count - 1;
}

double tangentAtStartOfSubpath(const BezierPath &path, int element)
{
    const int s = subpathStartingElementForElement(path, element);
    if (s < 0 || s + 1 >= path.elementCount())
        return 0;
    const Point a = firstPointOfElement(path, s), b = firstPointOfElement(path, s + 1);
    // Measured backwards and turned by pi, so angles run up to 2 pi: a segment pointing straight
    // up gives pi / 2, one pointing right 2 pi. The 0 above stands for no segment.
    return std::atan2(static_cast<float>(a.y - b.y), static_cast<float>(a.x - b.x)) +
           std::numbers::pi;
}

double tangentAtEndOfSubpath(const BezierPath &path, int element)
{
    const int b = subpathEndingElementForElement(path, element);
    if (b < 0)
        return 0;
    Point pts[3];
    auto angle = [](const Point &from, const Point &to) {
        return static_cast<double>(
            std::atan2(static_cast<float>(to.y - from.y), static_cast<float>(to.x - from.x)));
    };
    if (path.elementAt(b, pts) == PathElement::CurveTo)
        return angle(pts[1], pts[2]);
    if (b < 1)
        return 0;
    // For a close-path the segment back to the subpath start.
    return angle(onPathPoint(path, b - 1), onPathPoint(path, b));
}

BezierPath bezierPathByRemovingTrailingElements(const BezierPath &path, int count)
{
    BezierPath result;
    result.copyAttributesFrom(path);
    Point pts[3];
    // A negative count removes nothing; one as large as the path leaves an empty path that still
    // has the attributes.
    const int keep = path.elementCount() - std::max(count, 0);
    for (int i = 0; i < keep; ++i) {
        const PathElement kind = path.elementAt(i, pts);
        appendElement(result, kind, pts, "-bezierPathByRemovingTrailingElements:");
    }
    return result;
}

BezierPath bezierPathByStrippingRedundantElements(const BezierPath &path)
{
    BezierPath result;
    result.copyAttributesFrom(path);
    Point previous{-1, -1};
    Point pts[3];
    const int count = path.elementCount();
    for (int i = 0; i < count; ++i) {
        const PathElement kind = path.elementAt(i, pts);
        switch (kind) {
        case PathElement::MoveTo:
            // A move-to at the very end draws nothing and is dropped.
            if (i < count - 1)
                result.moveTo(pts[0]);
            previous = pts[0];
            break;
        case PathElement::LineTo:
            // A line to the current point has no length and is left out.
            if (pts[0] != previous)
                appendElement(result, kind, pts, "-bezierPathByStrippingRedundantElements");
            previous = pts[0];
            break;
        case PathElement::CurveTo:
            if (pts[0] == previous && pts[1] == previous && pts[2] == previous) {
                // a curve that goes nowhere
            } else if ((pts[0] == pts[2] && pts[1] == pts[2]) ||
                       (pts[0] == previous && pts[1] == pts[2])) {
                // Both control points lie on the ends of the segment, so the curve is straight and
                // its end point alone describes it.
                appendElement(result, PathElement::LineTo, &pts[2],
                              "-bezierPathByStrippingRedundantElements");
            } else {
                appendElement(result, kind, pts, "-bezierPathByStrippingRedundantElements");
            }
            previous = pts[2];
            break;
        case PathElement::ClosePath:
            closePathOrLog(result, "-bezierPathByStrippingRedundantElements");
            break;
        }
    }
    return result;
}

BezierPath bezierPathByRemovingElementAtIndex(const BezierPath &path, int index)
{
    if (index < 0 || index >= path.elementCount())
        return path;
    return bezierPathByRemovingElementsAtIndexes(path, platform::IndexSet(index));
}

BezierPath bezierPathByRemovingElementsAtIndexes(const BezierPath &path,
                                                 const platform::IndexSet &indexes)
{
    const int count = path.elementCount();
    // One index outside the path rejects the whole request and returns an unchanged copy.
    if (indexes.count() > 0 && (indexes.firstIndex() < 0 || indexes.lastIndex() >= count))
        return path;
    BezierPath result;
    result.copyAttributesFrom(path);
    bool afterGap = false;
    Point subpathStart, lastRecorded;
    Point pts[3];
    const char *operation = "-bezierPathByRemovingElementsAtIndexes:";
    for (int i = 0; i < count; ++i) {
        const PathElement kind = path.elementAt(i, pts);
        if (kind == PathElement::MoveTo)
            subpathStart = lastRecorded = pts[0];
        if (indexes.contains(i)) {
            afterGap = true;
            const Point gap = kind == PathElement::ClosePath ? lastRecorded : onPathPoint(path, i);
            // A move-to stands in for the removed element, so the next one still starts where it
            // did.
            result.moveTo(gap);
            lastRecorded = gap;
            continue;
        }
        if (kind == PathElement::ClosePath && afterGap) {
            // A close-path would now return to the gap's move-to instead of the original start.
            // Removing element 1 from (0, 0), (10, 0), (10, 10), close leaves a line from (10, 10)
            // to (0, 0) at the end.
            appendElement(result, PathElement::LineTo, &subpathStart, operation);
            continue;
        }
        appendElement(result, kind, pts, operation);
    }
    return result;
}

// Equal paths give equal sums, but equal sums do not prove equal paths: coordinates are rounded to
// whole numbers and XOR ignores their order.
quint64 checksum(const BezierPath &path)
{
    const int count = path.elementCount();
    quint64 sum = (quint64(count) << 5) ^ 0x95DD8B3u;
    Point pts[3];
    for (int i = 0; i < count; ++i) {
        // Clears what the previous element left, so slots this one does not fill add nothing.
        pts[0] = pts[1] = pts[2] = Point();
        const PathElement kind = path.elementAt(i, pts);
        if (kind == PathElement::ClosePath && i > 0)
            pts[0] = firstPointOfElement(path, i - 1);
        sum ^= quint64(kind) << 10;
        for (const Point &p : pts)
            sum ^= quint64(std::lround(p.x)) ^ quint64(std::lround(p.y));
    }
    return sum;
}

} // namespace VRNAppKit
