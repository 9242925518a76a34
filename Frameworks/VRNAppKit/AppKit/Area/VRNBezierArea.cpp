/*
 * Turns outlines into normalised lists of pieces and combines such lists. An outline is read
 * through a path iterator by curvesFromIterator, which closes its subpaths and runs a winding
 * operator with an empty right operand, so the stored pieces describe the region itself and no
 * longer depend on a winding rule. The set operations pass two stored lists to an area operator
 * through apply. An operation builds its result in a local list, moves it into the member only on
 * success and then drops the cached bounds.
 */
#include "AppKit/Area/VRNBezierArea.h"

#include "AppKit/Area/VRNAddAreaOperator.h"
#include "AppKit/Area/VRNBezierAreaIterator.h"
#include "AppKit/Area/VRNBezierPathIterator.h"
#include "AppKit/Area/VRNEvenOddWindAreaOperator.h"
#include "AppKit/Area/VRNIntAreaOperator.h"
#include "AppKit/Area/VRNNonZeroWindAreaOperator.h"
#include "AppKit/Area/VRNSubAreaOperator.h"
#include "AppKit/Area/VRNXorAreaOperator.h"
#include "Runtime/Exception.h"
#include "Runtime/Log.h"

#include <cmath>
#include <exception>

namespace {

void logFailure(const char *operation, const std::exception &exception)
{
    // A platform exception carries a name and a reason; any other exception has only the text of
    // what().
    const auto *platformException = dynamic_cast<const platform::Exception *>(&exception);
    const QString reason =
        platformException
            ? QStringLiteral("%1: %2").arg(platformException->name(), platformException->reason())
            : QString::fromUtf8(exception.what());
    platform::log(QStringLiteral("VRNBezierArea %1 failed, area left unchanged (%2)")
                      .arg(QString::fromLatin1(operation), reason));
}

platform::BezierPath pathFromIterator(VRNPathIteratorProtocol &iterator)
{
    platform::BezierPath path;
    path.setWindingRule(iterator.windingRule() == VRNWindingRuleEvenOdd
                            ? platform::WindingRule::EvenOdd
                            : platform::WindingRule::NonZero);
    // The largest segment is a cubic with three points: two control points, then the end point.
    platform::Point points[3];
    for (;;) {
        const qint64 kind = iterator.nextWithPointBuffer(points);
        if (kind == VRNPathSegmentEnd)
            break;
        switch (kind) {
        case VRNPathSegmentMoveTo:
            path.moveTo(points[0]);
            break;
        case VRNPathSegmentLineTo:
            path.lineTo(points[0]);
            break;
        case VRNPathSegmentCurveTo:
            // The buffer holds the end point last, while curveTo takes it first.
            path.curveTo(points[2], points[0], points[1]);
            break;
        case VRNPathSegmentClose:
            path.closePath();
            break;
        default:
            break;
        }
    }
    return path;
}

// A shape made of an iterator handed out once (for transforming an area
// through the same reading as any other outline).
class TransformedAreaShape : public VRNShapeProtocol
{
public:
    TransformedAreaShape(const VRNCurveList &curves, const platform::AffineTransform &transform)
        : m_curves(curves), m_transform(transform)
    {
    }
    std::unique_ptr<VRNPathIteratorProtocol>
    pathIteratorWithTransform(const platform::AffineTransform *) const override
    {
        // The argument is ignored because the transform was fixed at construction; the area's
        // constructor passes null here.
        return std::make_unique<VRNBezierAreaIterator>(m_curves, &m_transform);
    }
    std::unique_ptr<VRNPathIteratorProtocol>
    pathIteratorWithTransform(const platform::AffineTransform *transform, double) const override
    {
        return pathIteratorWithTransform(transform);
    }

private:
    // A reference, so the source list must outlive this object. createTransformedArea uses it only
    // as a temporary within one expression.
    const VRNCurveList &m_curves;
    platform::AffineTransform m_transform;
};

} // namespace

VRNBezierArea::VRNBezierArea() = default;

VRNBezierArea::VRNBezierArea(const VRNShapeProtocol &shape)
{
    // The pieces of another area are already normalised, so no sweep is needed. Its cached bounds
    // are not taken along; they are computed again on demand.
    if (const auto *area = dynamic_cast<const VRNBezierArea *>(&shape)) {
        m_curves = area->m_curves;
        return;
    }
    std::unique_ptr<VRNPathIteratorProtocol> iterator = shape.pathIteratorWithTransform(nullptr);
    // A shape that answers no iterator gives an empty area.
    if (iterator)
        initWithIterator(*iterator);
}

VRNBezierArea::VRNBezierArea(const platform::BezierPath &path)
{
    VRNBezierPathIterator iterator(path);
    initWithIterator(iterator);
}

// Reads the whole outline into raw pieces, then reduces them to the boundary of the enclosed
// region. start is the first point of the current subpath and current is the pen position; both
// must be kept up to date, since each piece is inserted from current.
VRNCurveList VRNBezierArea::curvesFromIterator(VRNPathIteratorProtocol &iterator)
{
    const unsigned windingRule = iterator.windingRule();
    VRNCurveList curves;
    platform::Point start;
    platform::Point current;
    double coords[6];
    for (;;) {
        const qint64 kind = iterator.nextWithCooBuffer(coords);
        if (kind == VRNPathSegmentEnd)
            break;
        int count = 0;
        if (kind == VRNPathSegmentMoveTo || kind == VRNPathSegmentLineTo)
            count = 2;
        else if (kind == VRNPathSegmentCurveTo)
            count = 6;
        // Only the coordinates that this kind of segment fills are checked, because the rest of
        // the buffer may be unset or left from an earlier segment. A close has none to check.
        for (int i = 0; i < count; ++i) {
            if (!std::isfinite(coords[i]))
                platform::raise(VRNAreaInternalErrorException,
                                QStringLiteral("the outline has a coordinate that is not finite"));
        }
        switch (kind) {
        case VRNPathSegmentMoveTo:
            // A move ends the previous subpath, so that one is closed first, while start still
            // holds its first point. After an explicit close, current equals start and this line
            // has no length.
            VRNCurve::insertLine(curves, current, start);
            start = current = platform::Point(coords[0], coords[1]);
            VRNCurve::insertMove(curves, start);
            break;
        case VRNPathSegmentLineTo: {
            const platform::Point to(coords[0], coords[1]);
            VRNCurve::insertLine(curves, current, to);
            current = to;
            break;
        }
        case VRNPathSegmentCurveTo:
            VRNCurve::insertCubic(curves, current, coords);
            current = platform::Point(coords[4], coords[5]);
            break;
        case VRNPathSegmentClose:
            VRNCurve::insertLine(curves, current, start);
            // Segments that follow a close without a new move continue from the start of the
            // closed subpath.
            current = start;
            break;
        default:
            break;
        }
    }
    // The last subpath may end without a close.
    VRNCurve::insertLine(curves, current, start);
    if (windingRule == VRNWindingRuleEvenOdd)
        return VRNEvenOddWindAreaOperator().calculateWithLeft(curves, {});
    return VRNNonZeroWindAreaOperator().calculateWithLeft(curves, {});
}

void VRNBezierArea::initWithIterator(VRNPathIteratorProtocol &iterator)
{
    // A constructor has no result to report failure through, so the exception is caught here and
    // the area ends up empty.
    try {
        m_curves = curvesFromIterator(iterator);
    } catch (const std::exception &exception) {
        logFailure("construction", exception);
        m_curves.clear();
    }
    invalidateBounds();
}

bool VRNBezierArea::apply(VRNGenericAreaOperator &op, const VRNBezierArea &other,
                          const char *operation)
{
    try {
        // The result is complete before m_curves is replaced, so an exception leaves the area as
        // it was, and other may be this same area.
        VRNCurveList result = op.calculateWithLeft(m_curves, other.m_curves);
        m_curves = std::move(result);
    } catch (const std::exception &exception) {
        logFailure(operation, exception);
        return false;
    }
    invalidateBounds();
    return true;
}

bool VRNBezierArea::add(const VRNBezierArea &other)
{
    // The temporary operator lives until the end of the full expression, so the reference given to
    // apply stays valid throughout the call.
    return apply(*VRNAddAreaOperator::createOperator(), other, "add");
}

bool VRNBezierArea::subtract(const VRNBezierArea &other)
{
    return apply(*VRNSubAreaOperator::createOperator(), other, "subtract");
}

bool VRNBezierArea::intersect(const VRNBezierArea &other)
{
    return apply(*VRNIntAreaOperator::createOperator(), other, "intersect");
}

bool VRNBezierArea::exclusiveOr(const VRNBezierArea &other)
{
    return apply(*VRNXorAreaOperator::createOperator(), other, "exclusiveOr");
}

void VRNBezierArea::reset()
{
    m_curves = VRNCurveList();
    invalidateBounds();
}

bool VRNBezierArea::isPolygonal() const
{
    // Moves have order 0 and lines order 1, so only curves fail the test. An empty area counts as
    // polygonal.
    for (const VRNCurvePtr &curve : m_curves) {
        if (curve->getOrder() > 1)
            return false;
    }
    return true;
}

bool VRNBezierArea::isRectangular() const
{
    const std::size_t size = m_curves.size();
    if (size == 0)
        return true;
    // A rectangle is a move and two vertical sides; anything shorter is no
    // region at all.
    if (size != 3)
        return false;
    // Horizontal sides are not stored as pieces. The rectangle from (0, 0) to (4, 2) is a move and
    // the sides x = 0 and x = 4, both running from y = 0 to y = 2.
    const VRNCurve &c1 = *m_curves[1];
    const VRNCurve &c2 = *m_curves[2];
    if (c1.getOrder() != 1 || c2.getOrder() != 1)
        return false;
    // The comparison is exact: a side that rounding has tilted even slightly is not accepted as
    // vertical.
    if (c1.getXTop() != c1.getXBot() || c2.getXTop() != c2.getXBot())
        return false;
    return c1.getYTop() == c2.getYTop() && c1.getYBot() == c2.getYBot();
}

bool VRNBezierArea::isSingular() const
{
    const std::size_t size = m_curves.size();
    if (size < 3)
        return true;
    if (m_curves[0]->getOrder() != 0) {
        platform::log(QStringLiteral("VRNBezierArea isSingular: first bezier path command has "
                                     "to be a moveTo command!"));
        return false;
    }
    // Each loop begins with an order-0 piece, so a further one means a second loop.
    for (std::size_t i = 1; i < size; ++i) {
        if (m_curves[i]->getOrder() == 0)
            return false;
    }
    return true;
}

platform::Rect VRNBezierArea::getCachedBounds() const
{
    if (m_cachedBounds)
        return *m_cachedBounds;
    platform::Rect r = platform::ZeroRect;
    if (!m_curves.empty()) {
        // Starting from the first point, not from the zero rectangle, keeps the origin out of the
        // bounds of a region that lies away from it.
        r = platform::Rect(m_curves[0]->getX0(), m_curves[0]->getY0(), 0, 0);
        for (std::size_t i = 1; i < m_curves.size(); ++i)
            r = m_curves[i]->enlargeRect(r);
    }
    // The member is mutable so that this const method can fill it. Code that replaces the pieces
    // through setCurves has to call invalidateBounds, or the old rectangle is answered again.
    m_cachedBounds = r;
    return r;
}

bool VRNBezierArea::equalToArea(const VRNBezierArea *other) const
{
    if (other == this)
        return true;
    if (!other)
        return false;
    try {
        // Equal regions leave nothing in their exclusive-or, so the two lists need not match piece
        // by piece. A failed sweep counts as not equal.
        return VRNXorAreaOperator().calculateWithLeft(m_curves, other->m_curves).empty();
    } catch (const std::exception &exception) {
        logFailure("equalToArea", exception);
        return false;
    }
}

bool VRNBezierArea::transform(const platform::AffineTransform &transform)
{
    try {
        // A rotation or shear can break the y-monotonic form of the pieces, so the transformed
        // outline is normalised again rather than mapped piece by piece.
        VRNBezierAreaIterator iterator(m_curves, &transform);
        VRNCurveList result = curvesFromIterator(iterator);
        m_curves = std::move(result);
    } catch (const std::exception &exception) {
        logFailure("transform", exception);
        return false;
    }
    invalidateBounds();
    return true;
}

VRNBezierArea VRNBezierArea::createTransformedArea(const platform::AffineTransform &transform) const
{
    // The wrapper is not a VRNBezierArea, so the constructor does not take its shortcut for areas
    // but reads and normalises the transformed outline.
    return VRNBezierArea(TransformedAreaShape(m_curves, transform));
}

std::unique_ptr<VRNPathIteratorProtocol>
VRNBezierArea::pathIteratorWithTransform(const platform::AffineTransform *transform) const
{
    return std::make_unique<VRNBezierAreaIterator>(m_curves, transform);
}

std::unique_ptr<VRNPathIteratorProtocol>
VRNBezierArea::pathIteratorWithTransform(const platform::AffineTransform *transform, double) const
{
    // The transform comes before the flattening, so the flatness applies to the transformed size
    // of the curves. The local path may go out of scope because the iterator copies it.
    const platform::BezierPath flattened = bezierPath(transform).bezierPathByFlatteningPath();
    return std::make_unique<VRNBezierPathIterator>(flattened);
}

platform::BezierPath VRNBezierArea::bezierPath(const platform::AffineTransform *transform) const
{
    VRNBezierAreaIterator iterator(m_curves, transform);
    return pathFromIterator(iterator);
}
