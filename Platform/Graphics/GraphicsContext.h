#pragma once

#include "Geometry/AffineTransform.h"
#include "Geometry/BezierPath.h"
#include "Geometry/Point.h"
#include "Geometry/Rect.h"
#include "Graphics/Color.h"
#include "Graphics/Gradient.h"

#include <vector>

namespace platform {

class Image;
struct GlyphRun;
struct PlacedPDFPage;

// How a drawn colour combines with what lies below. The numbers are those the
// blend-mode menu and archives store.
enum class BlendMode {
    Normal = 0,
    Multiply = 1,
    Screen = 2,
    Overlay = 3,
    Darken = 4,
    Lighten = 5,
    ColorDodge = 6,
    ColorBurn = 7,
    SoftLight = 8,
    HardLight = 9,
    Difference = 10,
    Exclusion = 11,
    Hue = 12,
    Saturation = 13,
    Color = 14,
    Luminosity = 15,
};

// The abstract drawing destination, with one model for every backend (the
// Cairo context for screen and bitmaps, the PDF writer for PDF files and
// printing):
//
// - User space: coordinates in points, y growing upwards, mapped to the device
//   by the current transformation matrix (CTM). The base space is the user
//   space the context starts with (a page's default user space).
// - Graphics state: CTM, clip, colours, line attributes, alpha, blend mode,
//   shadow and anti-aliasing; saveGState/restoreGState keep a stack of them.
//   Beginning and ending a transparency layer also saves and restores.
// - Paths are built in the current user space (each point is mapped by the CTM
//   in force when it is added), then filled, stroked or used as clip. Painting
//   and clipping consume the path.
//
// A context is used from one thread at a time. Each thread has a current
// context (current()), set for the length of a drawing pass with a
// GraphicsContextScope.
class GraphicsContext
{
public:
    virtual ~GraphicsContext();

    // The current context of the calling thread (null when none). It is not
    // owned: the code that makes a context current keeps it alive while it is.
    static GraphicsContext *current();
    static void setCurrent(GraphicsContext *context);

    // --- kind
    // True for the PDF writer (and printing, which goes through it).
    virtual bool isPDFContext() const { return false; }
    // True for contexts that draw to the screen (as opposed to a bitmap that is
    // exported, a PDF or a printer).
    virtual bool isDrawingToScreen() const { return false; }

    // --- graphics state
    virtual void saveGState() = 0;
    // Restoring more often than saving is ignored.
    virtual void restoreGState() = 0;

    // --- transformation
    virtual AffineTransform ctm() const = 0;
    // Prepends the transform to the CTM: user-space points are mapped by it
    // first, then by the former CTM.
    virtual void concatCTM(const AffineTransform &transform) = 0;
    void translateCTM(double tx, double ty);
    void scaleCTM(double sx, double sy);
    void rotateCTM(double radians);

    // --- path building (current user space)
    virtual void beginPath() = 0;
    virtual void moveTo(double x, double y) = 0;
    virtual void lineTo(double x, double y) = 0;
    virtual void curveTo(double c1x, double c1y, double c2x, double c2y, double x, double y) = 0;
    virtual void closePath() = 0;
    virtual bool isPathEmpty() const = 0;
    void moveTo(const Point &p);
    void lineTo(const Point &p);
    void curveTo(const Point &c1, const Point &c2, const Point &p);
    // A closed subpath: origin, +x, +y, -x (counter-clockwise in y-up space).
    void addRect(const Rect &rect);
    // Adds the path's elements (its line attributes are not applied; see
    // fillPath(const BezierPath&) below). As moveTo, lineTo, curveTo and
    // closePath would, element by element; a context may add them in one go.
    virtual void addPath(const BezierPath &path);

    // --- painting (each consumes the current path)
    virtual void fillPath(WindingRule rule = WindingRule::NonZero) = 0;
    virtual void strokePath() = 0;
    // Intersects the clip with the current path.
    virtual void clip(WindingRule rule = WindingRule::NonZero) = 0;
    // The bounding box of the clip in user space; an empty rectangle when
    // the context cannot tell (drawing then assumes everything may show).
    virtual Rect clipBoundingBox() const { return Rect(); }
    void fillRect(const Rect &rect);
    void strokeRect(const Rect &rect);
    // Does nothing while rectangle clipping is locked (see below).
    void clipToRect(const Rect &rect);
    // Process-wide: while locked, clipToRect() of every context leaves the
    // clip (and the current path) alone, so drawing code that clips to its
    // own bounds draws within a clip that its caller set. Not nested: one
    // unlock ends every lock. Meant for the drawing thread.
    static void setRectClippingLocked(bool locked);
    static bool isRectClippingLocked();
    // Convenience for a path object: fills with its winding rule, or strokes
    // with its line width, cap, join, miter limit and dash (inside a saved
    // graphics state, so those attributes do not stay set).
    void fillPath(const BezierPath &path);
    virtual void strokePath(const BezierPath &path);
    void clipToPath(const BezierPath &path);
    // The same in a colour of its own, leaving the context's fill and stroke
    // colours as they were (as drawn inside a saved graphics state).
    virtual void strokePathInColor(const BezierPath &path, const Color &color);
    virtual void fillPathInColor(const BezierPath &path, const Color &color);

    // --- line attributes (user-space units at the time of stroking)
    // A width of 0 is the thinnest line the device can draw.
    virtual void setLineWidth(double width) = 0;
    virtual void setLineCap(LineCapStyle cap) = 0;
    virtual void setLineJoin(LineJoinStyle join) = 0;
    virtual void setMiterLimit(double limit) = 0;
    // An empty list of lengths means a solid line.
    virtual void setLineDash(double phase, const std::vector<double> &lengths) = 0;
    // Maximum distance, in device pixels, of flattened curves from the true curve.
    virtual void setFlatness(double flatness) = 0;

    // --- colour
    // An invalid colour paints nothing.
    virtual void setFillColor(const Color &color) = 0;
    virtual void setStrokeColor(const Color &color) = 0;
    virtual Color fillColor() const = 0;
    virtual Color strokeColor() const = 0;
    void setFillAndStrokeColor(const Color &color);
    // Constant opacity 0..1 applied to everything painted, multiplied with
    // the colours' own alpha.
    virtual void setAlpha(double alpha) = 0;
    virtual void setBlendMode(BlendMode mode) = 0;
    virtual BlendMode blendMode() const = 0;

    // --- anti-aliasing (screen and bitmaps; the PDF writer ignores it)
    virtual void setShouldAntialias(bool on) = 0;
    virtual bool shouldAntialias() const = 0;

    // --- gradients, clipped to the current clip (the path is left alone)
    virtual void drawLinearGradient(const Gradient &gradient, const Point &start, const Point &end,
                                    GradientDrawingOptions options = 0) = 0;
    virtual void drawRadialGradient(const Gradient &gradient, const Point &startCenter,
                                    double startRadius, const Point &endCenter, double endRadius,
                                    GradientDrawingOptions options = 0) = 0;

    // --- images: the whole image stretched over the rectangle (top row at the
    // rectangle's maximum y)
    virtual void drawImage(const Rect &rect, const Image &image) = 0;

    // --- a placed PDF page in its own coordinates (see PlacedPDFPage)
    virtual void drawPDFPage(const PlacedPDFPage &page) = 0;

    // --- text: glyphs filled with the fill colour
    virtual void drawGlyphRun(const GlyphRun &run) = 0;

    // --- shadows: everything painted afterwards casts a shadow offset (in base
    // space units) and blurred by the radius, in the colour; an invalid colour
    // or clearShadow() turns shadows off
    virtual void setShadow(const Size &offset, double blur, const Color &color) = 0;
    void clearShadow();

    // --- transparency layers: drawing between begin and end is composited
    // as one group with the alpha, blend mode and shadow in force at begin;
    // inside, those start as normal, 1 and none. Layers nest.
    virtual void beginTransparencyLayer() = 0;
    virtual void endTransparencyLayer() = 0;

protected:
    // The path's line width, cap, join, mitre limit and dash set on the
    // context, and the path made the current path: a stroke's set-up.
    void beginStrokeOfPath(const BezierPath &path);

    GraphicsContext() = default;
    GraphicsContext(const GraphicsContext &) = delete;
    GraphicsContext &operator=(const GraphicsContext &) = delete;
};

// Makes a context the calling thread's current context for its lifetime and
// puts the previous one back afterwards. Scopes nest.
class GraphicsContextScope
{
public:
    explicit GraphicsContextScope(GraphicsContext &context);
    ~GraphicsContextScope();
    GraphicsContextScope(const GraphicsContextScope &) = delete;
    GraphicsContextScope &operator=(const GraphicsContextScope &) = delete;

private:
    GraphicsContext *m_previous;
};

} // namespace platform
