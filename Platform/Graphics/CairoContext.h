#pragma once

#include "Graphics/GraphicsContext.h"

#include <QImage>

#include <memory>
#include <vector>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo_pattern cairo_pattern_t;

namespace platform {

// The drawing context for the screen and for bitmaps, on Cairo.
//
// Colours are shown in sRGB: device grey and RGB as they are, CMYK,
// calibrated and ICC-based colours through lcms2, a separation as its
// alternate colour at the tint. Everything of the drawing model is rendered,
// shadows (blurred masks) and transparency layers (groups) included.
class CairoContext : public GraphicsContext
{
public:
    // Draws through an existing Cairo context (a reference is taken). Its
    // current matrix at this moment becomes the base space: the caller sets up
    // y-up points before, if wanted.
    explicit CairoContext(cairo_t *cairo, bool drawingToScreen = false);
    // Draws into a QImage of format ARGB32_Premultiplied (other formats are
    // refused: the context then draws nowhere). The base space has its origin
    // at the image's bottom-left corner, y up, pixelsPerPoint pixels per unit;
    // with flipped set, the origin is at the top-left and y grows downwards.
    // The image must outlive the context.
    CairoContext(QImage &target, double pixelsPerPoint = 1.0, bool flipped = false,
                 bool drawingToScreen = false);
    // A bitmap of its own (transparent at first), set up as above.
    static std::unique_ptr<CairoContext>
    forBitmap(int widthPixels, int heightPixels, double pixelsPerPoint = 1.0, bool flipped = false);
    ~CairoContext() override;

    cairo_t *cairo() const { return m_cairo; }
    // The bitmap of a context made by forBitmap (a copy, ARGB32 unpremultiplied
    // colours as QImage::Format_ARGB32); null for other contexts.
    QImage image() const;

    bool isDrawingToScreen() const override { return m_drawingToScreen; }

    void saveGState() override;
    void restoreGState() override;

    AffineTransform ctm() const override;
    Rect clipBoundingBox() const override;
    void concatCTM(const AffineTransform &transform) override;

    void beginPath() override;
    void moveTo(double x, double y) override;
    void lineTo(double x, double y) override;
    void curveTo(double c1x, double c1y, double c2x, double c2y, double x, double y) override;
    void closePath() override;
    bool isPathEmpty() const override;
    using GraphicsContext::curveTo;
    using GraphicsContext::lineTo;
    using GraphicsContext::moveTo;

    void fillPath(WindingRule rule = WindingRule::NonZero) override;
    void strokePath() override;
    // Line attributes set and put back without saving the whole state (the
    // clip included); opaque colours painted straight.
    void strokePath(const BezierPath &path) override;
    void strokePathInColor(const BezierPath &path, const Color &color) override;
    void fillPathInColor(const BezierPath &path, const Color &color) override;
    void clip(WindingRule rule = WindingRule::NonZero) override;
    using GraphicsContext::fillPath;
    using GraphicsContext::strokePath;

    void setLineWidth(double width) override;
    void setLineCap(LineCapStyle cap) override;
    void setLineJoin(LineJoinStyle join) override;
    void setMiterLimit(double limit) override;
    void setLineDash(double phase, const std::vector<double> &lengths) override;
    void setFlatness(double flatness) override;

    void setFillColor(const Color &color) override;
    void setStrokeColor(const Color &color) override;
    Color fillColor() const override;
    Color strokeColor() const override;
    void setAlpha(double alpha) override;
    void setBlendMode(BlendMode mode) override;
    BlendMode blendMode() const override;

    void setShouldAntialias(bool on) override;
    bool shouldAntialias() const override;

    void drawLinearGradient(const Gradient &gradient, const Point &start, const Point &end,
                            GradientDrawingOptions options = 0) override;
    void drawRadialGradient(const Gradient &gradient, const Point &startCenter, double startRadius,
                            const Point &endCenter, double endRadius,
                            GradientDrawingOptions options = 0) override;
    void drawImage(const Rect &rect, const Image &image) override;
    void drawPDFPage(const PlacedPDFPage &page) override;
    void drawGlyphRun(const GlyphRun &run) override;

    void setShadow(const Size &offset, double blur, const Color &color) override;
    void beginTransparencyLayer() override;
    void endTransparencyLayer() override;

private:
    struct State
    {
        // Shared between the saved states: saving copies no colour.
        std::shared_ptr<const Color> fill = blackColor();
        std::shared_ptr<const Color> stroke = blackColor();
        double alpha = 1;
        BlendMode blend = BlendMode::Normal;
        bool antialias = true;
        double lineWidth = 1;
        Size shadowOffset;
        double shadowBlur = 0;
        Color shadowColor;
        bool isLayer = false;
    };

    CairoContext(cairo_surface_t *surface, cairo_t *cairo, const AffineTransform &base,
                 bool drawingToScreen);
    void setUp(const AffineTransform &base);
    State &state() { return m_states.back(); }
    const State &state() const { return m_states.back(); }

    // Sets the colour as Cairo's source; false when it paints nothing.
    bool setSource(const Color &color, double *paintAlpha);
    static const std::shared_ptr<const Color> &blackColor();
    // When painting in the colour is a plain opaque paint (no shadow, no
    // group, normal blending, full alpha), sets it as Cairo's source for a
    // paint straight to the surface; false otherwise (nothing set).
    bool setOpaqueSource(const Color &color);
    // Runs a painting step with the current alpha, blend mode and shadow. The
    // step paints with the Normal operator; `step` gets the extra alpha that
    // it must apply itself (1 when the wrapper applies it through a group).
    void paint(const std::function<void(double alpha)> &step);
    void drawShadow(cairo_pattern_t *group);
    cairo_pattern_t *createPatternSource(const Pattern &pattern);

    cairo_surface_t *m_ownSurface = nullptr;
    cairo_t *m_cairo = nullptr;
    AffineTransform m_base;
    bool m_drawingToScreen = false;
    std::vector<State> m_states;
};

} // namespace platform
