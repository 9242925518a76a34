#pragma once

#include "Geometry/BezierPath.h"

class QImage;

// Traces the opaque part of a picture into an outline: the pixels whose
// alpha, as a percentage of full opacity, lies above the threshold (0 to
// 100) are selected, and the boundaries between selected and other pixels
// become closed polygons (holes wind the other way). The path is in the
// picture's pixel grid, one unit a pixel, origin at the top-left corner and
// y growing downwards; empty when no pixel is selected. Any thread.
class VRNAlphaTracer
{
public:
    static platform::BezierPath traceAlphaFromImage(const QImage &image, double threshold);
};
