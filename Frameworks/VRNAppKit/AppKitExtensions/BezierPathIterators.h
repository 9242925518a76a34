#pragma once

// Paths read from path iterators, and iterators over paths.

#include "AppKit/Area/VRNBezierPathIterator.h"
#include "AppKit/Area/VRNShapeProtocol.h"
#include "Geometry/BezierPath.h"

#include <memory>

namespace VRNAppKit {

// A new path of the iterator's segments (read to the end), with the stroke
// attributes of attributesFrom when it is not null. A close on an empty path
// is dropped with a log line; unknown segment kinds are skipped.
platform::BezierPath
bezierPathWithPathIterator(VRNPathIteratorProtocol &iterator,
                           const platform::BezierPath *attributesFrom = nullptr);

std::unique_ptr<VRNBezierPathIterator> pathIterator(const platform::BezierPath &path);
std::unique_ptr<VRNBezierPathIterator>
pathIteratorWithTransform(const platform::BezierPath &path,
                          const platform::AffineTransform &transform);
// An iterator over the path flattened with the flatness (unless it is 0 or
// not finite) and reversed when asked, then transformed.
std::unique_ptr<VRNBezierPathIterator>
pathIteratorWithTransform(const platform::BezierPath &path,
                          const platform::AffineTransform &transform, double flatness,
                          bool reversePath = false);

// A path seen as a shape, for the code that takes shapes. Keeps its own copy.
class VRNBezierPathShape : public VRNShapeProtocol
{
public:
    explicit VRNBezierPathShape(platform::BezierPath path) : m_path(std::move(path)) {}

    const platform::BezierPath &path() const { return m_path; }

    std::unique_ptr<VRNPathIteratorProtocol>
    pathIteratorWithTransform(const platform::AffineTransform *transform) const override;
    std::unique_ptr<VRNPathIteratorProtocol>
    pathIteratorWithTransform(const platform::AffineTransform *transform,
                              double flatness) const override;

private:
    platform::BezierPath m_path;
};

} // namespace VRNAppKit
