/*
 * Builds new paths out of existing ones and answers questions about their elements. The range
 * iteration walks a run of elements and hands each to a callback with its points and the state of
 * its subpath; copying a run is built on it. Splitting and locating subpaths rely on a move-to
 * opening a subpath that lasts until the next move-to. Element ranges hold the first index in
 * location and the index after the last one in length, so length is not a count here.
 */
#include "AppKitExtensions/BezierPathConstruction.h"

#include "AppKitExtensions/BezierPathElements.h"
#include "Runtime/Exception.h"

#include <algorithm>
#include <cmath>

using platform::BezierPath;
using platform::PathElement;
using platform::Point;
using platform::Range;
using platform::Rect;

namespace VRNAppKit {

namespace {

// More lines than this in one direction of a grid are taken for a mistake.
constexpr double kMaximumGridLines = 1e6;

// The last element of the subpath that the move-to at index opens.
int lastElementOfSubpath(const BezierPath &path, int moveIndex)
{
    const auto kinds = path.elementKinds();
    // The search starts behind the move-to and stops at the next one or at the end. For move,
    // line, line, move it gives 2 from index 0, and a lone move-to gives its own index.
    int i = moveIndex + 1;
    while (i < static_cast<int>(kinds.size()) && PathElement(kinds[i]) != PathElement::MoveTo)
        ++i;
    return i - 1;
}

} // namespace

BezierPath bezierPathWithAttributesFromPath(const BezierPath &path)
{
    BezierPath result;
    result.copyAttributesFrom(path);
    return result;
}

BezierPath bezierPathByIteratingElementsWithBlock(const BezierPath &path,
                                                  const ElementIterationBlock &block)
{
    // The element count serves as the end index, which here equals the number of elements because
    // the range starts at 0.
    return bezierPathByIteratingElementsInRange(path, Range(0, path.elementCount()), block);
}

BezierPath bezierPathByIteratingElementsInRange(const BezierPath &path, Range range,
                                                const ElementIterationBlock &block)
{
    PLATFORM_PARAMETER_ASSERT(block != nullptr);
    BezierPath result;
    if (path.isEmpty())
        return result;
    const qint64 count = path.elementCount();
    // Both ends are clamped on their own, so a range that reaches outside the path is cut down. If
    // the end is not above the start, the block is never called; the not-found range, with length
    // 0, thus gives an empty path.
    const int first = static_cast<int>(std::clamp<qint64>(range.location, 0, count));
    const int end = static_cast<int>(std::clamp<qint64>(range.length, 0, count));
    // Subpaths are counted from the start of the range, not of the path. Elements that come before
    // the first move-to in the range are reported with subpath -1 and as not closed, even if their
    // subpath is closed.
    int subpath = -1;
    bool closed = false;
    Point lastOnPathPoint;
    Point points[4];
    for (int i = first; i < end; ++i) {
        const PathElement kind = path.elementAt(i);
        if (kind == PathElement::MoveTo) {
            // The whole subpath is looked up in advance, also beyond the end of the range, so that
            // the block knows from the first element on whether it is closed and where it ends.
            const int last = lastElementOfSubpath(path, i);
            // A close-path always ends its subpath: the point before it is
            // the last one drawn to.
            closed = path.elementAt(last) == PathElement::ClosePath;
            lastOnPathPoint = onPathPoint(path, closed ? last - 1 : last);
            ++subpath;
        }
        if (kind == PathElement::CurveTo) {
            Point curve[3];
            path.elementAt(i, curve);
            // The block gets the point on the path first and the two control points after it,
            // while the path stores the end point last. Code that appends the element again must
            // turn the order back.
            points[0] = curve[2];
            points[1] = curve[0];
            points[2] = curve[1];
        } else {
            // Elements without control points repeat their point, so a block may read the first
            // three entries for every kind.
            points[0] = points[1] = points[2] = firstPointOfElement(path, i);
        }
        // The fourth entry is the last point on the path of the current subpath and stays the same
        // for all its elements.
        points[3] = lastOnPathPoint;
        block(result, i, kind, points, subpath, closed);
    }
    return result;
}

BezierPath subpathWithElementsInRange(const BezierPath &path, Range range)
{
    const qint64 count = path.elementCount();
    const qint64 first = std::clamp<qint64>(range.location, 0, count);
    // The comparison comes first and keeps elementAt from being called for an empty range or a
    // start at the element count.
    const bool needsMove = first < std::min<qint64>(range.length, count) &&
                           path.elementAt(static_cast<int>(first)) != PathElement::MoveTo;
    // A run that starts inside a subpath must begin where the element before it ended. For move,
    // line, line, line and the range (2, 4), the copy moves to the point of element 1 and then
    // adds elements 2 and 3.
    const Point start = first > 0 ? onPathPoint(path, static_cast<int>(first) - 1) : Point();
    return bezierPathByIteratingElementsInRange(
        path, range,
        [&](BezierPath &result, int index, PathElement kind, const Point points[4], int, bool) {
            // The index matches because the iteration clamps the location in the same way. The
            // move has to precede the first element, which would otherwise have no starting point.
            if (index == first && needsMove)
                result.moveTo(start);
            // Puts the control points back in front of the end point, the order in which curves
            // are read from a path.
            const Point curve[3] = {points[1], points[2], points[0]};
            appendElement(result, kind, kind == PathElement::CurveTo ? curve : points,
                          "-subpathWithElementsInRange:");
        });
}

std::vector<BezierPath> separateAssembledBezierPaths(const BezierPath &path)
{
    std::vector<BezierPath> result;
    const int count = path.elementCount();
    BezierPath *current = nullptr;
    Point points[3];
    for (int i = 0; i < count; ++i) {
        const PathElement kind = path.elementAt(i, points);
        switch (kind) {
        case PathElement::MoveTo:
            // A move-to as the very last element draws nothing and does not open a part of its
            // own; it is added to the part before it. Move, line, close, move thus gives one path,
            // not two. A path that is only a move-to still gives one part.
            if (i == count - 1 && count > 1 && current) {
                current->moveTo(points[0]);
            } else {
                result.push_back(bezierPathWithAttributesFromPath(path));
                // The pointer refers into the vector, and push_back may move its contents, so it
                // has to be taken anew after each push.
                current = &result.back();
                current->moveTo(points[0]);
            }
            break;
        case PathElement::LineTo:
        case PathElement::CurveTo:
            // Elements before the first move-to belong to no part and are left out.
            if (current)
                appendElement(*current, kind, points, "-separateAssembledBezierPaths");
            break;
        case PathElement::ClosePath:
            if (current && !current->isEmpty())
                current->closePath();
            break;
        }
    }
    return result;
}

Range elementRangeForAssembledPathAtIndex(const BezierPath &path, int n)
{
    if (n < 0)
        return Range(Range::NotFound, 0);
    const auto kinds = path.elementKinds();
    int subpath = -1;
    for (int i = 0; i < static_cast<int>(kinds.size()); ++i) {
        // The counter goes up only at a move-to, as the second operand is not evaluated otherwise.
        // For move, line, line, move, line and n = 1 the result is (3, 5), with 5 as the end
        // index; an n beyond the last subpath falls through to the not-found range.
        if (PathElement(kinds[i]) == PathElement::MoveTo && ++subpath == n)
            return Range(i, lastElementOfSubpath(path, i) + 1);
    }
    return Range(Range::NotFound, 0);
}

void appendBezierPathRemovingInitialMoveToPoint(BezierPath &path, const BezierPath &other)
{
    const auto kinds = other.elementKinds();
    const auto firstMove =
        std::find(kinds.begin(), kinds.end(), static_cast<uint8_t>(PathElement::MoveTo));
    Point points[3];
    // Starts behind the first move-to, so the first appended element continues from the current
    // end of path; later move-tos are kept. Without a move-to the start index lies beyond the
    // element count and nothing is appended.
    for (int i = static_cast<int>(firstMove - kinds.begin()) + 1; i < other.elementCount(); ++i) {
        const PathElement kind = other.elementAt(i, points);
        appendElement(path, kind, points, "-appendBezierPathRemovingInitialMoveToPoint:");
    }
}

void appendBezierPathWithRoundedRectangle(BezierPath &path, const Rect &rect, double radius)
{
    const double x = rect.origin.x, y = rect.origin.y;
    const double w = rect.size.width, h = rect.size.height;
    // Starts in the middle of the edge at y + h, away from the corners. Each arc call draws the
    // straight piece up to its corner as well, and the closing line completes the second half of
    // the first edge. The radius is passed on without a limit.
    path.moveTo({x + w / 2, y + h});
    path.appendArcFromPoint({x, y + h}, {x, y}, radius);
    path.appendArcFromPoint({x, y}, {x + w, y}, radius);
    path.appendArcFromPoint({x + w, y}, {x + w, y + h}, radius);
    path.appendArcFromPoint({x + w, y + h}, {x, y + h}, radius);
    path.closePath();
}

BezierPath gridPathForRect(const Rect &rect, double horizontalDistance, double verticalDistance,
                           const Point &origin)
{
    BezierPath path;
    // Lines at start, start ± k * step while they stay before end (or not
    // below it, going down), drawn by the callback.
    auto lines = [](double start, double step, double low, double high, auto &&draw) {
        // The limit is tested before drawing, so a direction with too many lines gets none at all
        // instead of a cut-off set.
        if (start < high && (high - start) / step <= kMaximumGridLines) {
            for (qint64 k = 0;; ++k) {
                // Positions are multiplied out from the start rather than summed up, which keeps
                // rounding errors from growing with k. For a start of 4, a step of 3 and the
                // bounds 0 and 10, this pass draws 4 and 7 and the one below 4 and 1.
                const double at = start + double(k) * step;
                if (!(at < high))
                    break;
                draw(at);
            }
        }
        if (start >= low && (start - low) / step <= kMaximumGridLines) {
            for (qint64 k = 0;; ++k) {
                const double at = start - double(k) * step;
                if (!(at >= low))
                    break;
                draw(at);
            }
        }
    };
    const double x = rect.origin.x, y = rect.origin.y;
    const double w = rect.size.width, h = rect.size.height;
    // The step must be positive, since it is a divisor and moves the loops towards their end. A
    // distance of 0 or less leaves out this set of lines; the other set is not affected.
    if (horizontalDistance > 0 && w > 0) {
        lines(origin.x, horizontalDistance, x, x + w, [&](double at) {
            path.moveTo({at, y});
            path.lineTo({at, y + h});
        });
    }
    if (verticalDistance > 0 && h > 0) {
        lines(origin.y, verticalDistance, y, y + h, [&](double at) {
            path.moveTo({x, at});
            path.lineTo({x + w, at});
        });
    }
    return path;
}

bool isRectangular(const BezierPath &path)
{
    if (path.isEmpty())
        return true;
    const auto kinds = path.elementKinds();
    if (std::find(kinds.begin(), kinds.end(), static_cast<uint8_t>(PathElement::CurveTo)) !=
        kinds.end())
        return false;
    // Without curves every point is a move-to or line-to point, and the
    // bounds are those of the points.
    const auto points = path.points();
    double minX = points[0].x, maxX = minX, minY = points[0].y, maxY = minY;
    for (const Point &p : points) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    // Every point has to lie on a corner of the bounds. The exact comparison works because the
    // bounds are copies of these same coordinates. An extra point at (2, 0) on the edge of a 4 by
    // 2 rectangle makes the answer false, and so does a rotation by 45 degrees.
    return std::all_of(points.begin(), points.end(), [&](const Point &p) {
        return (p.x == minX || p.x == maxX) && (p.y == minY || p.y == maxY);
    });
}

void getPathMoveToCount(const BezierPath &path, int *moveToCount, int *lineToCount,
                        int *curveToCount, int *closePathCount)
{
    int counts[4] = {0, 0, 0, 0};
    // The element kinds serve as indices, so the counts below depend on the numbering move, line,
    // curve, close from 0 to 3; the mask keeps the index within the array.
    for (uint8_t kind : path.elementKinds())
        ++counts[kind & 3];
    // Each result is optional; a null pointer skips it.
    if (moveToCount)
        *moveToCount = counts[0];
    if (lineToCount)
        *lineToCount = counts[1];
    if (curveToCount)
        *curveToCount = counts[2];
    if (closePathCount)
        *closePathCount = counts[3];
}

} // namespace VRNAppKit
