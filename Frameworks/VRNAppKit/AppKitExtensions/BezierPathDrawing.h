#pragma once

// Drawing paths at device size into the current graphics context: help lines
// (guides, outlines, rulers) stay one device pixel wide and handles keep their
// pixel size at every zoom, rotation and flip. Nothing is drawn when the
// calling thread has no current context.

#include "Geometry/BezierPath.h"

namespace VRNAppKit {

// strokeAsHelpPathWithLineWidth(path, 0, false).
void strokeAsHelpPath(const platform::BezierPath &path);
// fillAsHelpPathWithAntiAliasing(path, false).
void fillAsHelpPath(const platform::BezierPath &path);

// Strokes the path where it lies on the device, with a line width in device
// pixels (0: the thinnest line the device draws). The path follows the zoom,
// the line width does not. A path without elements, or whose bounds have zero
// width and zero height, draws nothing. With antiAliasing false, anti-aliasing
// is off while drawing and on afterwards (whatever it was before). The
// graphics state is not saved; the transform is put back.
void strokeAsHelpPathWithLineWidth(const platform::BezierPath &path, double lineWidth,
                                   bool antiAliasing);
// The same, filling with the path's winding rule.
void fillAsHelpPathWithAntiAliasing(const platform::BezierPath &path, bool antiAliasing);

// Strokes a handle shape given in device pixels around (0, 0), centred on the
// device position of a point of the current user space. The path keeps the
// given line width afterwards. Runs inside a saved graphics state.
void strokeAsGrabpointAtPoint(platform::BezierPath &path, const platform::Point &point,
                              double lineWidth, bool antiAliasing);
// The same, filling.
void fillAsGrabpointAtPoint(const platform::BezierPath &path, const platform::Point &point,
                            bool antiAliasing);

} // namespace VRNAppKit
