#pragma once

#include "Geometry/BezierPath.h"

// Line-end decorations in unit space: the reference rectangle is (-0.5, -0.5,
// 1, 1), centred on the origin, and arrow heads point towards -x with their
// tip at (-0.5, 0). Callers scale and turn the shapes themselves. Every shape
// is a new path.
class VRNShapeFactory
{
public:
    // The one shared instance of the process (made on first use, thread-safely).
    static VRNShapeFactory &sharedFactory();

    static platform::Rect rectOfUnitSize();
    static platform::BezierPath rect();
    static platform::BezierPath oval();
    // Closed triangle with the tip at (-0.5, 0) and the back edge at x = 0.5.
    static platform::BezierPath arrowhead();
    // arrowTailFeatherWithRake(0.5).
    static platform::BezierPath arrowTailFeather();
    // A closed six-corner feather whose notch and cut corners reach rake / 2
    // into the unit square (rake limited to 0..1).
    static platform::BezierPath arrowTailFeatherWithRake(double rake);
    static platform::BezierPath inflectedArrowhead();
    static platform::BezierPath curvedArrowhead();
    // Open: barbs of length 1.5 at ±45 degrees.
    static platform::BezierPath bluntedAngleArrowhead();
    // Open: barbs of length 1.5 at ±30 degrees.
    static platform::BezierPath angleArrowhead();
    // A closed polygon of n corners on the circle of radius 0.5 about the
    // origin, starting at (0.5, 0); the start point is repeated at the end.
    // n of 0 or less gives a move-to, a line back to it and a close-path.
    static platform::BezierPath regularPolygon(int n);

private:
    VRNShapeFactory() = default;
};
