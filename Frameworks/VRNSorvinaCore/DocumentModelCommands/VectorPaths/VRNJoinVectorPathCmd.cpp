/*
 * Joins two open end points of vector outlines. doDirectModifications asks joinedShape for the new
 * outline and hands it to the base class to set. joinedShape turns the selection into two element
 * indexes of one path, first combining the outlines when two frames are involved, and joinElements
 * splits that path into sub-paths. Ends of the same sub-path go to joinEnds, which also closes it;
 * ends of different ones go to joinPaths, which leaves the result open. When one of these steps
 * gives no path, joinedShape refuses the descriptor and no outline is set.
 */
#include "VRNJoinVectorPathCmd.h"

#include "DocumentModelCommands/Generic/VRNCommandArguments.h"
#include "DocumentModelCommands/Generic/VRNStaticCommandName.h"

#include "AppKitExtensions/BezierPathConstruction.h"
#include "AppKitExtensions/BezierPathEditing.h"
#include "Runtime/CachedCast.h"

#include <cmath>

PLATFORM_DEFINE_CLASS(VRNJoinVectorPathCmd, [](platform::Class &) {})

namespace {

using platform::BezierPath;
using platform::PathElement;
using platform::Point;

// Partcode of the point an element ends at. A curve stores its two control points first, so its
// end point has index 2; the other kinds use index 0.
int onPathPartcode(const BezierPath &path, int element)
{
    return VRNAppKit::partcodeForElementControlPoint(
        element, path.elementAt(element) == PathElement::CurveTo ? 2 : 0);
}

// False for an index outside the path, so callers may ask about element 1 or the element after the
// last without a check of their own.
bool isCurve(const BezierPath &path, int element)
{
    return element >= 0 && element < path.elementCount() &&
           path.elementAt(element) == PathElement::CurveTo;
}

bool hasClose(const BezierPath &path)
{
    for (int i = 0; i < path.elementCount(); ++i)
        if (path.elementAt(i) == PathElement::ClosePath)
            return true;
    return false;
}

// Decides between one shared point and a connecting segment. Type 1 merges at whatever distance,
// type 0 only within the tolerance, and other types do not merge. With type 0 and a tolerance of
// 2, ends at (0, 0) and (3, 4) are 5 apart and get a segment, while ends exactly 2 apart merge.
bool merges(quint64 joinType, double tolerance, const Point &a, const Point &b)
{
    if (joinType != 0)
        return joinType == 1;
    // Measured in single precision.
    const float distance = std::hypot(float(b.x - a.x), float(b.y - a.y));
    return float(tolerance) >= distance;
}

// Replaces the control points that are given; null means keep the present one. The element must be
// a curve, as its three points are read, changed and written back, which also preserves the end
// point.
void setCurveControlPoints(BezierPath &path, int element, const Point *control1,
                           const Point *control2)
{
    Point points[3];
    path.elementAt(element, points);
    if (control1)
        points[0] = *control1;
    if (control2)
        points[1] = *control2;
    path.setAssociatedPoints(points, element);
}

// The ends of an open path of one sub-path joined and closed.
std::optional<BezierPath> joinEnds(const BezierPath &subpath, quint64 joinType, double tolerance)
{
    const int last = subpath.elementCount() - 1;
    // A lone move-to has no second end to join, and a sub-path with a close element has no open
    // ends.
    if (last < 1 || hasClose(subpath) || !VRNAppKit::isHeadOrTailPoint(subpath, 0) ||
        !VRNAppKit::isHeadOrTailPoint(subpath, last))
        return std::nullopt;
    const Point start = subpath.endPointOfElement(0);
    const Point end = subpath.endPointOfElement(last);
    BezierPath result = subpath;
    if (merges(joinType, tolerance, start, end)) {
        // The tail moves onto the start, so the close below has no distance left to span.
        VRNAppKit::moveControlPointPartcode(result, onPathPartcode(result, last), start, 0);
    } else if (!isCurve(subpath, 1) && !isCurve(subpath, last)) {
        result.lineTo(start);
    } else {
        const int added = result.elementCount();
        // The connector is a curve as soon as a curve meets either end. Its control points are
        // then set from the neighbouring curves' handles; a straight neighbour leaves the control
        // point on its side as added here.
        result.curveTo(start, start, end);
        Point points[3];
        if (isCurve(subpath, last)) {
            subpath.elementAt(last, points);
            // points[1] is the last curve's second control point, the handle next to the end being
            // joined.
            const Point control1 = VRNAppKit::colinearPointForPoint(points[1], end);
            setCurveControlPoints(result, added, &control1, nullptr);
        }
        if (isCurve(subpath, 1)) {
            subpath.elementAt(1, points);
            // points[0] is the handle with which the first curve leaves the start.
            const Point control2 = VRNAppKit::colinearPointForPoint(points[0], start);
            setCurveControlPoints(result, added, nullptr, &control2);
        }
    }
    result.closePath();
    return result;
}

struct Subpath
{
    int first;
    int last;
};

// Splits the path into runs of element indexes in path order, both bounds included; an empty path
// gives an empty list.
QList<Subpath> subpathsOf(const BezierPath &path)
{
    QList<Subpath> subpaths;
    const int count = path.elementCount();
    for (int i = 0; i < count;) {
        const int end = VRNAppKit::subpathEndingElementForElement(path, i);
        // An end before i would keep the loop from moving forward, so the walk stops here.
        if (end < i)
            break;
        subpaths.append({i, end});
        i = end + 1;
    }
    return subpaths;
}

BezierPath elementsOf(const BezierPath &path, const Subpath &subpath)
{
    // The range runs from its location up to (not including) its length.
    return VRNAppKit::subpathWithElementsInRange(path, {subpath.first, subpath.last + 1});
}

} // namespace

QString VRNJoinVectorPathCmd::defaultName()
{
    static const VRNStaticCommandName name(QStringLiteral("ConnectVectorPaths"),
                                           QStringLiteral("KPLVectorPathCMDs"));
    return name.text();
}

std::optional<BezierPath> VRNJoinVectorPathCmd::joinPaths(const BezierPath &first,
                                                          const BezierPath &second,
                                                          quint64 joinType, double tolerance)
{
    // Both paths must be open throughout: a close element in an earlier sub-path rules a path out
    // too.
    if (first.isEmpty() || second.isEmpty() || VRNAppKit::isPathClosed(first) ||
        VRNAppKit::isPathClosed(second) || hasClose(first) || hasClose(second))
        return std::nullopt;
    const int last = first.elementCount() - 1;
    if (!VRNAppKit::isHeadOrTailPoint(first, last) || !VRNAppKit::isHeadOrTailPoint(second, 0))
        return std::nullopt;
    const Point end = first.endPointOfElement(last);
    const Point start = second.endPointOfElement(0);
    BezierPath result = first;
    if (merges(joinType, tolerance, end, start)) {
        BezierPath moved = second;
        // The first path's end stays put and the second's start comes to it. With its move-to
        // dropped, the second path continues from that shared point.
        VRNAppKit::moveControlPointPartcode(moved, onPathPartcode(moved, 0), end, 0);
        VRNAppKit::appendBezierPathRemovingInitialMoveToPoint(result, moved);
    } else if (!isCurve(first, last) && !isCurve(second, 1)) {
        result.lineTo(start);
        VRNAppKit::appendBezierPathRemovingInitialMoveToPoint(result, second);
    } else {
        // Index of the connecting curve. The second path loses its move-to, so its element 1 lands
        // at added + 1: after a first path of three elements, the connector is element 3 and the
        // second path's first segment is element 4.
        const int added = result.elementCount();
        result.curveTo(start, start, end);
        VRNAppKit::appendBezierPathRemovingInitialMoveToPoint(result, second);
        Point points[3];
        if (isCurve(first, last)) {
            first.elementAt(last, points);
            const Point control1 = VRNAppKit::colinearPointForPoint(points[1], end);
            setCurveControlPoints(result, added, &control1, nullptr);
        }
        // If the second path was only a move-to, nothing follows the connector and isCurve answers
        // false.
        if (isCurve(result, added + 1)) {
            result.elementAt(added + 1, points);
            const Point control2 = VRNAppKit::colinearPointForPoint(points[0], start);
            setCurveControlPoints(result, added, nullptr, &control2);
        }
    }
    return result;
}

std::optional<BezierPath> VRNJoinVectorPathCmd::joinElements(const BezierPath &path, int a, int b,
                                                             quint64 joinType, double tolerance)
{
    const int count = path.elementCount();
    // Equal indexes are one point, not a pair of ends.
    if (a == b || a < 0 || b < 0 || a >= count || b >= count ||
        !VRNAppKit::isHeadOrTailPoint(path, a) || !VRNAppKit::isHeadOrTailPoint(path, b))
        return std::nullopt;
    const QList<Subpath> subpaths = subpathsOf(path);
    qsizetype sa = -1;
    qsizetype sb = -1;
    for (qsizetype i = 0; i < subpaths.size(); ++i) {
        if (a >= subpaths.at(i).first && a <= subpaths.at(i).last)
            sa = i;
        if (b >= subpaths.at(i).first && b <= subpaths.at(i).last)
            sb = i;
    }
    if (sa < 0 || sb < 0)
        return std::nullopt;
    std::optional<BezierPath> joined;
    if (sa == sb) {
        joined = joinEnds(elementsOf(path, subpaths.at(sa)), joinType, tolerance);
    } else {
        BezierPath first = elementsOf(path, subpaths.at(sa));
        BezierPath second = elementsOf(path, subpaths.at(sb));
        // The selected points become the joining ends.
        if (a == subpaths.at(sa).first)
            first = first.bezierPathByReversingPath();
        // joinPaths connects the last point of first to the first point of second. With a = 0 in
        // elements 0 to 2 and b = 5 in elements 3 to 5, both are reversed, so first ends at a's
        // point and second begins at b's.
        if (b == subpaths.at(sb).last)
            second = second.bezierPathByReversingPath();
        joined = joinPaths(first, second, joinType, tolerance);
    }
    if (!joined)
        return std::nullopt;
    // The joined sub-path takes the place of the earlier of the two; the
    // other sub-paths stay in order.
    BezierPath result = VRNAppKit::bezierPathWithAttributesFromPath(path);
    // Joining sub-paths 0 and 2 of three gives the joined one followed by sub-path 1; index 2 adds
    // nothing.
    for (qsizetype i = 0; i < subpaths.size(); ++i) {
        if (i == std::min(sa, sb))
            result.appendPath(*joined);
        else if (i != sa && i != sb)
            result.appendPath(elementsOf(path, subpaths.at(i)));
    }
    return result;
}

bool VRNJoinVectorPathCmd::prepareWithElementSelectionDescriptor(
    const KPLVectorPathElementSelectionDescriptor &descriptor, platform::Error *error)
{
    QList<platform::ObjectPtr> frames;
    for (const KPLObjectPtr &frame : descriptor.shapeRepresentations())
        frames.append(frame);
    setItems(frames);
    const auto first = frames.isEmpty()
                           ? nullptr
                           : platform::cachedPointerCast<KPLShapeRepresentation>(frames.first());
    if (!first || !first->shape() || !first->shape()->isValid())
        return VRNRefuseCommandArgument(error, className(), QStringLiteral("descriptor"),
                                        QStringLiteral("it names no frame with a valid outline"));
    m_descriptor = descriptor;
    // Serves both as the outline that undo sets back and as the source joinedShape reads for a
    // single frame.
    m_oldVectorShape = first->shape();
    return true;
}

bool VRNJoinVectorPathCmd::verifyArguments(platform::Error *error)
{
    return VRNOutlineMergeCmd::verifyArguments(error) && !items().isEmpty();
}

KPLVectorShapePtr VRNJoinVectorPathCmd::joinedShape(platform::Error *error) const
{
    const QList<platform::ObjectPtr> frames = items();
    const QList<KPLVectorPathPtr> &paths = m_descriptor.vectorPaths();
    // Sets the error and yields null, so a refusal is a single return statement.
    const auto refuse = [&](const QString &reason) {
        VRNRefuseCommandArgument(error, className(), QStringLiteral("descriptor"), reason);
        return nullptr;
    };
    if (frames.size() == 1 && paths.size() == 1) {
        const platform::IndexSet indexes =
            m_descriptor.elementIndexesOfVectorPath(paths.first().get());
        const BezierPath &path = m_oldVectorShape->bezierPath();
        if (indexes.isEmpty() || VRNAppKit::isPathClosed(path))
            return refuse(QStringLiteral("it selects no two open ends"));
        // The lowest and highest selected elements count as the two ends, so a single selected
        // element gives equal indexes and is refused.
        const auto joined = joinElements(path, int(indexes.firstIndex()), int(indexes.lastIndex()),
                                         m_joinType, m_joinTolerance);
        if (!joined)
            return refuse(QStringLiteral("it selects no two open ends"));
        // The joined path goes into a copy, because the old shape must stay unchanged for undo.
        auto shape = std::static_pointer_cast<KPLVectorShape>(m_oldVectorShape->copy());
        shape->setBezierPath(VRNAppKit::bezierPathByStrippingRedundantElements(*joined));
        return shape;
    }
    if (frames.size() != 2 || paths.size() != 2)
        return refuse(QStringLiteral("it must name one or two frames, one path each"));
    QList<KPLShapeRepresentationPtr> shapes;
    for (const platform::ObjectPtr &frame : frames)
        if (auto shape = platform::cachedPointerCast<KPLShapeRepresentation>(frame))
            shapes.append(shape);
    const platform::IndexSet firstIndexes =
        m_descriptor.elementIndexesOfVectorPath(paths.at(0).get());
    const platform::IndexSet secondIndexes =
        m_descriptor.elementIndexesOfVectorPath(paths.at(1).get());
    if (shapes.size() != 2 || firstIndexes.isEmpty() || secondIndexes.isEmpty())
        return refuse(QStringLiteral("it selects no two open ends"));
    const KPLVectorShapePtr combined =
        KPLShapeRepresentation::resultingShapeForShapeRepresentations(shapes,
                                                                      KPLAreaOperationCombine);
    if (!combined)
        return refuse(QStringLiteral("the outlines cannot be combined"));
    const int a = int(firstIndexes.lastIndex());
    // The second outline follows the first in the combined path, so its indexes shift by the first
    // path's element count: after a path of four elements, element 0 becomes 4. This relies on the
    // descriptor listing paths and frames in the same order.
    const int b = int(secondIndexes.firstIndex()) + paths.at(0)->elementCount();
    const auto joined = joinElements(combined->bezierPath(), a, b, m_joinType, m_joinTolerance);
    if (!joined)
        return refuse(QStringLiteral("it selects no two open ends"));
    combined->setBezierPath(*joined);
    return combined;
}

bool VRNJoinVectorPathCmd::doDirectModifications(platform::Error *error)
{
    doNotify();
    // Joined only once: a later do sets the shape already made and does not join again.
    if (!m_newVectorShape)
        m_newVectorShape = joinedShape(error);
    if (!m_newVectorShape)
        return false;
    return redoDirectModifications(error);
}
