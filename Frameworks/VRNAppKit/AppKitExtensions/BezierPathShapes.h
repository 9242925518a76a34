#pragma once

// Printer's marks, crosses and straight lines, and snapping a dragged point
// to the standard angles.

#include "Geometry/BezierPath.h"

namespace VRNAppKit {

// Two strokes along the rectangle's edges from the corner with the handle
// index (4 origin corner, 5 maximum x and minimum y, 6 maximum corner, 7
// minimum x and maximum y); an empty path for any other index.
platform::BezierPath bezierPathWithBleedMarkInRect(const platform::Rect &rect,
                                                   unsigned originPointIndex);
// A registration mark: the ovals in the rectangle inset by a quarter and by a
// third of its size, a cross inside the smaller one and four ticks from the
// rectangle's edges to the larger one.
platform::BezierPath bezierPathWithCropMarkInRect(const platform::Rect &rect);
// A vertical and a horizontal stroke through the centre, edge to edge.
platform::BezierPath bezierPathWithCrossInRect(const platform::Rect &rect);
// The two diagonals.
platform::BezierPath bezierPathWith45CrossInRect(const platform::Rect &rect);
platform::BezierPath bezierPathWithLineFrom(const platform::Point &a, const platform::Point &b);

// The end point turned about the start point onto the nearest multiple of 45
// degrees, at the dragged distance; directions below the x axis snap to -45,
// -90 and -135 degrees. A zero-length drag gives the start point.
platform::Point QORSnapPointToStandardAngles(const platform::Point &start,
                                             const platform::Point &end);

} // namespace VRNAppKit
