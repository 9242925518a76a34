#pragma once

#include "AppKit/Area/VRNCurve.h"
#include "AppKit/Area/VRNShapeProtocol.h"
#include "Geometry/AffineTransform.h"
#include "Geometry/BezierPath.h"
#include "Geometry/Rect.h"

#include <optional>

class VRNGenericAreaOperator;

// A closed plane region held exactly, as an ordered list of y-monotonic pieces:
// each loop is an order-0 piece (its start) followed by its line and cubic
// pieces in drawing order, closing back to the start. Regions combine by
// union, difference, intersection and exclusive-or.
//
// The operations never let an internal error of the engine escape: a failing
// operation logs one line, leaves the area as it was and answers false.
class VRNBezierArea : public VRNShapeProtocol
{
public:
    VRNBezierArea();
    // The region enclosed by the shape's outline under its winding rule (every
    // open subpath closed by a straight line); another area's pieces are shared
    // without recomputing. An outline the engine cannot handle (for instance
    // with coordinates that are not finite) gives an empty area and a log line.
    explicit VRNBezierArea(const VRNShapeProtocol &shape);
    // The same for a path.
    explicit VRNBezierArea(const platform::BezierPath &path);

    // The receiver becomes the result; the argument does not change.
    bool add(const VRNBezierArea &other);
    bool subtract(const VRNBezierArea &other);
    bool intersect(const VRNBezierArea &other);
    bool exclusiveOr(const VRNBezierArea &other);
    void reset();

    bool isEmpty() const { return m_curves.empty(); }
    // No piece of order above 1.
    bool isPolygonal() const;
    // An axis-aligned rectangle (or nothing).
    bool isRectangular() const;
    // At most one loop.
    bool isSingular() const;

    void invalidateBounds() { m_cachedBounds.reset(); }
    // The bounding rectangle, computed once until the pieces change; the zero
    // rectangle for an empty area.
    platform::Rect getCachedBounds() const;
    // True when both areas cover the same region (null: false).
    bool equalToArea(const VRNBezierArea *other) const;

    // Replaces the region by its transformed image.
    bool transform(const platform::AffineTransform &transform);
    // The transformed image as a new area (empty, and logged, on failure).
    VRNBezierArea createTransformedArea(const platform::AffineTransform &transform) const;

    const VRNCurveList &curves() const { return m_curves; }
    // Does not drop the cached bounds.
    void setCurves(VRNCurveList curves) { m_curves = std::move(curves); }

    std::unique_ptr<VRNPathIteratorProtocol>
    pathIteratorWithTransform(const platform::AffineTransform *transform) const override;
    // Flattened at the path class's default flatness; the flatness argument is
    // not used.
    std::unique_ptr<VRNPathIteratorProtocol>
    pathIteratorWithTransform(const platform::AffineTransform *transform,
                              double flatness) const override;

    // The region as a path (non-zero winding rule), optionally transformed.
    platform::BezierPath bezierPath(const platform::AffineTransform *transform = nullptr) const;

private:
    // The normalised pieces of an outline; raises on an internal error.
    static VRNCurveList curvesFromIterator(VRNPathIteratorProtocol &iterator);
    void initWithIterator(VRNPathIteratorProtocol &iterator);
    bool apply(VRNGenericAreaOperator &op, const VRNBezierArea &other, const char *operation);

    VRNCurveList m_curves;
    mutable std::optional<platform::Rect> m_cachedBounds;
};
