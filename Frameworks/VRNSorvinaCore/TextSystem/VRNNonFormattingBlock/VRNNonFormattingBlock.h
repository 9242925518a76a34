#pragma once

#include "Geometry/BezierPath.h"
#include "Geometry/Rect.h"

// One piece of a line band that text must not use: a part of a flow-around
// area inside the band, or a part of the band outside an area that text flows
// inside (invertedFlow). Its bounds are taken once, when it is made.
class VRNNonFormattingBlock
{
public:
    VRNNonFormattingBlock(platform::BezierPath subPath, bool invertedFlow);
    // A rectangular block; its path is the rectangle's.
    VRNNonFormattingBlock(const platform::Rect &rect, bool invertedFlow);

    const platform::BezierPath &subPath() const { return m_subPath; }
    const platform::Rect &cachedBounds() const { return m_cachedBounds; }
    bool invertedFlow() const { return m_invertedFlow; }

    // -1 when the other block lies further right (greater x), 1 when further
    // left, 0 at the same x. compareByYPosition does the same with y.
    int compareByXPosition(const VRNNonFormattingBlock &other) const;
    int compareByYPosition(const VRNNonFormattingBlock &other) const;

private:
    platform::BezierPath m_subPath;
    platform::Rect m_cachedBounds;
    bool m_invertedFlow = false;
};
