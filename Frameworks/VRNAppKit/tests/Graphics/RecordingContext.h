/*
 * Stands in for a real drawing surface so that tests can read back what was painted. Path calls
 * gather straight segments in one list; a fill or stroke copies that list into paints with the
 * colour and line width of the top state, then empties it. Saving duplicates the top state,
 * restoring drops it, and the setters change that top entry alone. Images, gradients, glyph runs,
 * shadows and alpha leave no trace, so a test cannot check them here.
 */
#pragma once

// A graphics context that records what is painted instead of drawing it:
// strokes and fills with the colour in force and the path's segments (in the
// user space they were given in), and the colours, blend modes and
// anti-aliasing set.

#include "Graphics/GraphicsContext.h"

#include <QList>

struct RecordedSegment
{
    platform::Point from, to;
    friend bool operator==(const RecordedSegment &, const RecordedSegment &) = default;
};

struct RecordedPaint
{
    enum Kind { Fill, Stroke } kind;
    platform::Color color;
    QList<RecordedSegment> segments;
    // Filled in for fills too, where it is merely the width in force at the time.
    double lineWidth;
};

class RecordingContext : public platform::GraphicsContext
{
public:
    // One default state has to exist from the start, because the state getters and setters work on
    // m_states.back().
    explicit RecordingContext(bool pdf = false) : m_pdf(pdf) { m_states.push_back(State()); }

    QList<RecordedPaint> paints;

    bool isPDFContext() const override { return m_pdf; }
    void saveGState() override { m_states.push_back(m_states.back()); }
    void restoreGState() override
    {
        // An unmatched restore is ignored: without a last state left, back() would run on an empty
        // list.
        if (m_states.size() > 1)
            m_states.pop_back();
    }
    platform::AffineTransform ctm() const override { return m_states.back().ctm; }
    void concatCTM(const platform::AffineTransform &t) override
    {
        // Starts from t and appends the old matrix. The order matters, since matrix products do
        // not commute.
        platform::AffineTransform m = t;
        m.append(m_states.back().ctm);
        m_states.back().ctm = m;
    }
    void beginPath() override { m_path.clear(); }
    // Moves the pen without recording a segment, so a path made of a lone moveTo still counts as
    // empty.
    void moveTo(double x, double y) override { m_current = m_start = {x, y}; }
    void lineTo(double x, double y) override
    {
        m_path.append({m_current, {x, y}});
        m_current = {x, y};
        m_hasPath = true;
    }
    // The control points are dropped: a curve is recorded as the straight line from the current
    // point to its end point.
    void curveTo(double, double, double, double, double x, double y) override { lineTo(x, y); }
    // Closing is recorded as an ordinary segment. For example moveTo(0, 0), lineTo(10, 0),
    // closePath() gives two: (0, 0) to (10, 0) and back.
    void closePath() override { lineTo(m_start.x, m_start.y); }
    bool isPathEmpty() const override { return m_path.isEmpty(); }
    void fillPath(platform::WindingRule = platform::WindingRule::NonZero) override
    {
        paints.append({RecordedPaint::Fill, m_states.back().fill, m_path, m_states.back().width});
        m_path.clear();
    }
    void strokePath() override
    {
        paints.append(
            {RecordedPaint::Stroke, m_states.back().stroke, m_path, m_states.back().width});
        m_path.clear();
    }
    using GraphicsContext::fillPath;
    using GraphicsContext::strokePath;
    // Uses up the path but keeps no clip, so later paints are recorded even where a clip would
    // hide them.
    void clip(platform::WindingRule = platform::WindingRule::NonZero) override { m_path.clear(); }
    void setLineWidth(double width) override { m_states.back().width = width; }
    void setLineCap(platform::LineCapStyle) override {}
    void setLineJoin(platform::LineJoinStyle) override {}
    void setMiterLimit(double) override {}
    void setLineDash(double, const std::vector<double> &) override {}
    void setFlatness(double) override {}
    void setFillColor(const platform::Color &color) override { m_states.back().fill = color; }
    void setStrokeColor(const platform::Color &color) override { m_states.back().stroke = color; }
    platform::Color fillColor() const override { return m_states.back().fill; }
    platform::Color strokeColor() const override { return m_states.back().stroke; }
    void setAlpha(double) override {}
    void setBlendMode(platform::BlendMode mode) override { m_states.back().blend = mode; }
    platform::BlendMode blendMode() const override { return m_states.back().blend; }
    void setShouldAntialias(bool on) override { m_states.back().antialias = on; }
    bool shouldAntialias() const override { return m_states.back().antialias; }
    void drawLinearGradient(const platform::Gradient &, const platform::Point &,
                            const platform::Point &, platform::GradientDrawingOptions) override
    {
    }
    void drawRadialGradient(const platform::Gradient &, const platform::Point &, double,
                            const platform::Point &, double,
                            platform::GradientDrawingOptions) override
    {
    }
    void drawImage(const platform::Rect &, const platform::Image &) override {}
    void drawPDFPage(const platform::PlacedPDFPage &) override {}
    void drawGlyphRun(const platform::GlyphRun &) override {}
    void setShadow(const platform::Size &, double, const platform::Color &) override {}
    void beginTransparencyLayer() override { saveGState(); }
    void endTransparencyLayer() override { restoreGState(); }

private:
    struct State
    {
        platform::AffineTransform ctm;
        platform::Color fill = platform::Color::black();
        platform::Color stroke = platform::Color::black();
        platform::BlendMode blend = platform::BlendMode::Normal;
        bool antialias = true;
        double width = 1;
    };
    bool m_pdf;
    QList<State> m_states;
    // Kept outside State, so saving and restoring leave the path under construction alone.
    QList<RecordedSegment> m_path;
    platform::Point m_current, m_start;
    bool m_hasPath = false;
};
