#pragma once

#include "AppKit/Area/VRNCurve.h"
#include "AppKit/Area/VRNPathIteratorProtocol.h"
#include "Geometry/AffineTransform.h"

#include <optional>

// Iterates an area's loops as path segments: per loop a move, the loop's
// pieces, a connecting line wherever two pieces do not meet exactly, and a
// close. The iterator keeps the list of pieces it was made with. Its winding
// rule is always non-zero.
class VRNBezierAreaIterator : public VRNPathIteratorProtocol
{
public:
    explicit VRNBezierAreaIterator(VRNCurveList curves);
    VRNBezierAreaIterator(VRNCurveList curves, const platform::AffineTransform *transform);

    unsigned windingRule() const override { return VRNWindingRuleNonZero; }
    qint64 nextWithPointBuffer(platform::Point *points) override;
    qint64 nextWithCooBuffer(double *coords) override;

private:
    void prepareForNext();

    VRNCurveList m_curves;
    std::optional<platform::AffineTransform> m_transform;
    const VRNCurve *m_prevcurve = nullptr;
    const VRNCurve *m_thiscurve = nullptr;
    qint64 m_index = 0;
};
