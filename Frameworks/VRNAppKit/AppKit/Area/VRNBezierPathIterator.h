#pragma once

#include "AppKit/Area/VRNPathIteratorProtocol.h"
#include "Geometry/AffineTransform.h"
#include "Geometry/BezierPath.h"

#include <optional>

// Iterates the elements of a path, optionally transformed. The iterator keeps
// its own copy of the path.
class VRNBezierPathIterator : public VRNPathIteratorProtocol
{
public:
    explicit VRNBezierPathIterator(const platform::BezierPath &path);
    VRNBezierPathIterator(const platform::BezierPath &path,
                          const platform::AffineTransform *transform);

    unsigned windingRule() const override;
    qint64 elementCount() const { return m_path.elementCount(); }
    // points may be null: the element's kind is still answered and the
    // iterator advances.
    qint64 nextWithPointBuffer(platform::Point *points) override;
    qint64 nextWithCooBuffer(double *coords) override;

private:
    quint64 m_curIdx = 0;
    platform::BezierPath m_path;
    std::optional<platform::AffineTransform> m_transform;
};
