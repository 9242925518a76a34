#pragma once

#include "Graphics/GlyphRun.h"
#include "Graphics/GraphicsContext.h"
#include "Graphics/Image.h"
#include "Graphics/PlacedPDFPage.h"

#include <variant>
#include <vector>

namespace platform {

// A context that keeps the calls made to it, to be played into another
// context later, in the same order: drawing can then be done on one thread
// and written on another (a PDF page drawn on a worker thread and joined to
// the file in page order gives the bytes that drawing straight into the file
// gives).
//
// It stands in for the context it was made like: it answers what drawing
// code asks of a context (kind, CTM, colours, blend mode, anti-aliasing,
// whether the path is empty) as that context would from the state it had
// when the recorder was made, following the calls since. It takes the calls
// that context takes as one call (such as adding a whole path or stroking a
// path in a colour) as one call, so that replay hands the target the calls
// that drawing straight into it hands it. Shadows, clips and line attributes
// are only kept, never asked for. The recorder's first state level cannot be
// restored: a restore there is ignored, as a page's is. One thread at a time.
class DrawingRecorder : public GraphicsContext
{
public:
    // A recorder whose answers start as the context's current ones.
    explicit DrawingRecorder(const GraphicsContext &like);
    // A recorder standing for a context of that kind on a page just begun:
    // no transform, black, normal blend, anti-aliased, no path.
    DrawingRecorder(bool pdfContext, bool drawingToScreen);
    ~DrawingRecorder() override;

    // Makes the recorded calls on the context, in order. The recording is
    // kept (it may be played again).
    void replay(GraphicsContext &context) const;
    bool isEmpty() const { return m_commands.empty(); }
    size_t commandCount() const { return m_commands.size(); }

    bool isPDFContext() const override { return m_pdf; }
    bool isDrawingToScreen() const override { return m_screen; }

    void saveGState() override;
    void restoreGState() override;
    AffineTransform ctm() const override;
    void concatCTM(const AffineTransform &transform) override;

    void beginPath() override;
    void moveTo(double x, double y) override;
    void lineTo(double x, double y) override;
    void curveTo(double c1x, double c1y, double c2x, double c2y, double x, double y) override;
    void closePath() override;
    bool isPathEmpty() const override;
    void addPath(const BezierPath &path) override;
    using GraphicsContext::curveTo;
    using GraphicsContext::fillPath;
    using GraphicsContext::lineTo;
    using GraphicsContext::moveTo;
    using GraphicsContext::strokePath;

    void fillPath(WindingRule rule = WindingRule::NonZero) override;
    void strokePath() override;
    void strokePathInColor(const BezierPath &path, const Color &color) override;
    void clip(WindingRule rule = WindingRule::NonZero) override;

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
    // The state drawing code can ask for, by saved level.
    struct Level
    {
        AffineTransform ctm;
        Color fill;
        Color stroke;
        BlendMode blend = BlendMode::Normal;
        bool antialias = true;
    };
    // A transparency layer has a stack and a path of its own; the page is
    // the first.
    struct Layer
    {
        std::vector<Level> levels;
        bool hasPath = false;
    };

    enum class Op : uint8_t {
        Save,
        Restore,
        ConcatCTM,
        BeginPath,
        MoveTo,
        LineTo,
        CurveTo,
        ClosePath,
        AddPath,
        FillPath,
        StrokePath,
        StrokePathInColor,
        Clip,
        LineWidth,
        LineCap,
        LineJoin,
        MiterLimit,
        LineDash,
        Flatness,
        FillColor,
        StrokeColor,
        Alpha,
        Blend,
        Antialias,
        LinearGradient,
        RadialGradient,
        DrawImage,
        DrawPDFPage,
        DrawGlyphRun,
        Shadow,
        BeginLayer,
        EndLayer,
    };
    struct GradientCall
    {
        Gradient gradient;
        Point start, end;
        double startRadius = 0, endRadius = 0;
        GradientDrawingOptions options = 0;
    };
    struct ImageCall
    {
        Rect rect;
        Image image;
    };
    struct ShadowCall
    {
        Size offset;
        double blur = 0;
        Color color;
    };
    struct DashCall
    {
        double phase = 0;
        std::vector<double> lengths;
    };
    struct PathInColorCall
    {
        BezierPath path;
        Color color;
    };
    // Operands too large for the numbers kept beside each call, by kind.
    using Operand =
        std::variant<std::monostate, AffineTransform, BezierPath, Color, PathInColorCall,
                     GradientCall, ImageCall, PlacedPDFPage, GlyphRun, ShadowCall, DashCall>;
    // One call: its kind, an integer argument, the index of its first number
    // in m_numbers and of its operand in m_operands.
    struct Command
    {
        Op op;
        int argument = 0;
        uint32_t numbers = 0;
        uint32_t operand = 0;
    };

    void record(Op op, int argument = 0) { m_commands.push_back({op, argument, 0, 0}); }
    void recordNumbers(Op op, std::initializer_list<double> numbers);
    void recordOperand(Op op, Operand operand, int argument = 0);
    Level &level() { return m_layers.back().levels.back(); }
    const Level &level() const { return m_layers.back().levels.back(); }
    void setHasPath(bool on) { m_layers.back().hasPath = on; }

    bool m_pdf;
    bool m_screen;
    std::vector<Layer> m_layers;
    std::vector<Command> m_commands;
    std::vector<double> m_numbers;
    std::vector<Operand> m_operands;
};

} // namespace platform
