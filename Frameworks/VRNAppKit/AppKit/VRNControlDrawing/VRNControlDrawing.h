#pragma once

#include "Geometry/BezierPath.h"
#include "Graphics/Color.h"
#include "Graphics/Gradient.h"
#include "Graphics/GraphicsContext.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QVariantMap>

#include <functional>

// Drawing steps shared by the framework's hand-drawn controls.

// Fills the path with the colour, then casts a black inner shadow (offset
// (0.1, 0.1), blur 1) inside it, clipped to the path.
void VRNFillWithInnerShadow(platform::GraphicsContext &context, const platform::BezierPath &path,
                            const platform::Color &color);

// Strokes the path at the line width in the colour.
void VRNStrokePath(platform::GraphicsContext &context, const platform::BezierPath &path,
                   const platform::Color &color, double lineWidth);

// The thinnest device line along the path, without anti-aliasing (guide and
// tick lines).
void VRNStrokeAsHelpPath(platform::GraphicsContext &context, const platform::BezierPath &path,
                         const platform::Color &color);

// The platform's greys of control drawing.
platform::Color VRNDarkGrayColor();  // 1/3
platform::Color VRNGrayColor();      // 1/2
platform::Color VRNLightGrayColor(); // 2/3

// A one-line label in the interface font of the point size, drawn with its
// top-left corner at the point in a flipped context, or its bottom-left
// corner in an unflipped one.
void VRNDrawLabel(platform::GraphicsContext &context, const QString &text,
                  const platform::Point &point, double pointSize, bool flipped,
                  const QColor &color = Qt::black);
// The label's size in points.
platform::Size VRNLabelSize(const QString &text, double pointSize);
// The same in a font of its own (its pixel size taken as points).
void VRNDrawLabelWithFont(platform::GraphicsContext &context, const QString &text,
                          const platform::Point &point, const QFont &font, bool flipped,
                          const QColor &color = Qt::black);
platform::Size VRNLabelSizeWithFont(const QString &text, const QFont &font);
// The font and colour of a label given as text attributes: the Font under
// the font attribute (the interface font of the fallback size without one)
// and the Color under the foreground colour attribute (else the fallback).
QFont VRNLabelFontForAttributes(const QVariantMap &attributes, double fallbackPointSize);
QColor VRNLabelColorForAttributes(const QVariantMap &attributes, const QColor &fallback);
// Text attributes holding the interface font of the point size (the
// tool-tips font when it is the mini control size, 9 points).
QVariantMap VRNLabelAttributesOfSize(double pointSize);

// An interface image drawn in code at twice its size in points, for crisp
// drawing on any screen; the painter works in points.
QImage VRNMakeInterfaceImage(const platform::Size &points,
                             const std::function<void(QPainter &)> &paint);
// Draws an interface image into a rectangle of an unflipped (y up) or flipped
// context, upright either way.
void VRNDrawInterfaceImage(platform::GraphicsContext &context, const QImage &image,
                           const platform::Rect &rect, bool flipped, double fraction = 1.0);
// The image with every painted pixel in the colour, keeping its alpha.
QImage VRNTintedImage(const QImage &image, const QColor &color);

// The bar gradients of rulers and small controls, from the bottom colour to
// the top colour: the grey bar and the light grey bar (inactive windows).
platform::Gradient VRNGrayBarGradient();
platform::Gradient VRNLightGrayBarGradient();
// Draws the gradient across the rectangle at an angle in degrees (0 left to
// right, 90 bottom to top in y-up space), clipped to the current clip.
void VRNDrawGradientInRect(platform::GraphicsContext &context, const platform::Gradient &gradient,
                           const platform::Rect &rect, double angle);
