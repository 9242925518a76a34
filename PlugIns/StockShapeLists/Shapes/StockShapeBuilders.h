#pragma once

#include "StockShapeTable.h"

// The outlines of the parametric stock shapes, built into an empty path for
// the rectangle B = (x, y, w, h) in the shape's own space (angles in degrees,
// counter-clockwise from the positive x axis). Values are not clamped except
// where noted: the editors keep them in sensible ranges.
class StockShapeBuilders
{
public:
    // Runs the build step of a parametric identifier with its parameters;
    // false for an identifier without a builder. Arcs and rings are built
    // with the radii handed in (see the path builder's resize mode).
    static bool build(platform::BezierPath &path, qint64 shapeIdentifier,
                      const QVariantMap &attributes, const platform::Rect &bounds);

    // An elliptic arc around the origin (the whole ellipse when start equals
    // end or for 0 to 360), joined to what the path already holds by a line.
    static void appendAdjustedArc(platform::BezierPath &path, bool lineToCenter, bool clockwise,
                                  double start, double end, double rx, double ry);
    // Scales and moves the path so that its bounds fill the rectangle,
    // flipped vertically when asked. A side of zero extent is not scaled.
    static void scaleShapeToBounds(platform::BezierPath &path, bool flip,
                                   const platform::Rect &rect);

    static void createRoundedRect(platform::BezierPath &path, ShapeParameterType radiusType,
                                  bool invert, double radius, const platform::Rect &bounds);
    static void createArc(platform::BezierPath &path, bool isLine, double start, double end,
                          double rx, double ry);
    static void createFlattenedRect(platform::BezierPath &path, ShapeParameterType insetType,
                                    ShapeParameterType lineInsetType, double inset,
                                    double lineInset, const platform::Rect &bounds);
    static void createCorner(platform::BezierPath &path, ShapeParameterType xType,
                             ShapeParameterType yType, double xInset, double yInset,
                             const platform::Rect &bounds);
    static void createRoundedCorner(platform::BezierPath &path, bool convex,
                                    const platform::Rect &bounds);
    static void createDoubleArc(platform::BezierPath &path, ShapeParameterType insetType,
                                double start, double end, double rx, double ry, double insetX,
                                double insetY);
    static void createDoubleRect(platform::BezierPath &path, ShapeParameterType xType,
                                 ShapeParameterType yType, double xInset, double yInset,
                                 const platform::Rect &bounds);
    static void createDoubleTriangle(platform::BezierPath &path, ShapeParameterType xType,
                                     ShapeParameterType yType, double xInset, double yInset,
                                     const platform::Rect &bounds);
    // At least 4 corners.
    static void createMultiCornered(platform::BezierPath &path, int corners,
                                    const platform::Rect &bounds);
    // At least 3 rays.
    static void createStar(platform::BezierPath &path, int rays, double interiorPercent,
                           const platform::Rect &bounds);
    // One line lies on the minimum-y edge; none gives an empty path.
    static void createMultiLine(platform::BezierPath &path, int lines, bool alternate,
                                const platform::Rect &bounds);
    static void createEdgedLine(platform::BezierPath &path, ShapeParameterType insetType,
                                double inset, const platform::Rect &bounds);

    // Whether a ring or arc with these angles is the whole ellipse.
    static bool isFullTurn(double start, double end);
};
