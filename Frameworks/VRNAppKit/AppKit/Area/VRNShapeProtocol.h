#pragma once

#include "AppKit/Area/VRNPathIteratorProtocol.h"

#include <memory>

namespace platform {
struct AffineTransform;
}

// Anything that hands out an iterator over its outline.
class VRNShapeProtocol
{
public:
    virtual ~VRNShapeProtocol();

    // transform may be null (no transformation).
    virtual std::unique_ptr<VRNPathIteratorProtocol>
    pathIteratorWithTransform(const platform::AffineTransform *transform) const = 0;
    // An iterator over the outline flattened to straight segments.
    virtual std::unique_ptr<VRNPathIteratorProtocol>
    pathIteratorWithTransform(const platform::AffineTransform *transform,
                              double flatness) const = 0;
};
