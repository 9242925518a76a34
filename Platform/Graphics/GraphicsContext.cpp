/*
 * Supplies the shared helpers of a drawing context, the current context of each thread, and a
 * recorder that stores drawing for later. The helpers reduce rectangles, paths and coloured
 * strokes to the primitive virtual calls, so they work on whatever context implements those.
 * DrawingRecorder turns each call it accepts into a command, with larger arguments in side arrays,
 * and also tracks the state that drawing code may ask for. That state is a stack of layers, each
 * with a stack of saved levels, and neither stack may become empty. replay() walks the commands in
 * order and makes the same calls on another context.
 */
#include "Graphics/GraphicsContext.h"

#include "Graphics/DrawingRecorder.h"

#include <atomic>
#include <cmath>

namespace platform {

namespace {
// Each thread has its own current context, so drawing on a worker does not disturb the one set
// elsewhere. The pointer does not own the context.
thread_local GraphicsContext *currentContext = nullptr;
}

GraphicsContext::~GraphicsContext()
{
    // Keeps this thread from holding a pointer to a destroyed context. The variable is per thread,
    // so a context must not be destroyed while it is current on another one.
    if (currentContext == this)
        currentContext = nullptr;
}

GraphicsContext *GraphicsContext::current()
{
    return currentContext;
}

void GraphicsContext::setCurrent(GraphicsContext *context)
{
    currentContext = context;
}

void GraphicsContext::translateCTM(double tx, double ty)
{
    concatCTM(AffineTransform::translation(tx, ty));
}

void GraphicsContext::scaleCTM(double sx, double sy)
{
    concatCTM(AffineTransform::scaling(sx, sy));
}

void GraphicsContext::rotateCTM(double radians)
{
    concatCTM(AffineTransform::rotationByRadians(radians));
}

void GraphicsContext::moveTo(const Point &p)
{
    moveTo(p.x, p.y);
}

void GraphicsContext::lineTo(const Point &p)
{
    lineTo(p.x, p.y);
}

void GraphicsContext::curveTo(const Point &c1, const Point &c2, const Point &p)
{
    curveTo(c1.x, c1.y, c2.x, c2.y, p.x, p.y);
}

// Appends to the path being built and does not begin a new one, so several rectangles can be
// gathered into one fill or clip. For a rectangle of positive size the corners run anticlockwise
// with y upwards, which counts under the non-zero winding rule.
void GraphicsContext::addRect(const Rect &rect)
{
    moveTo(rect.minX(), rect.minY());
    lineTo(rect.maxX(), rect.minY());
    lineTo(rect.maxX(), rect.maxY());
    lineTo(rect.minX(), rect.maxY());
    closePath();
}

void GraphicsContext::addPath(const BezierPath &path)
{
    const int count = path.elementCount();
    // Room for the largest element: a curve has two control points and an end point.
    Point points[3];
    for (int i = 0; i < count; ++i) {
        switch (path.elementAt(i, points)) {
        case PathElement::MoveTo:
            moveTo(points[0]);
            break;
        case PathElement::LineTo:
            lineTo(points[0]);
            break;
        case PathElement::CurveTo:
            curveTo(points[0], points[1], points[2]);
            break;
        case PathElement::ClosePath:
            closePath();
            break;
        }
    }
}

void GraphicsContext::fillRect(const Rect &rect)
{
    // Starts a new path, so one that the caller was still building is not filled along with the
    // rectangle.
    beginPath();
    addRect(rect);
    fillPath();
}

void GraphicsContext::strokeRect(const Rect &rect)
{
    beginPath();
    addRect(rect);
    strokePath();
}

namespace {
std::atomic<bool> rectClippingLocked{false};
} // namespace

void GraphicsContext::setRectClippingLocked(bool locked)
{
    // The flag is shared by all threads, unlike the current context. Relaxed order is enough
    // because no other data is published through it.
    rectClippingLocked.store(locked, std::memory_order_relaxed);
}

bool GraphicsContext::isRectClippingLocked()
{
    return rectClippingLocked.load(std::memory_order_relaxed);
}

void GraphicsContext::clipToRect(const Rect &rect)
{
    // Leaves before beginPath(), so a locked call keeps the current path as well as the clip. Only
    // this method tests the lock: clip() and clipToPath() still clip.
    if (isRectClippingLocked())
        return;
    beginPath();
    addRect(rect);
    clip();
}

void GraphicsContext::fillPath(const BezierPath &path)
{
    beginPath();
    addPath(path);
    // The path's own winding rule is passed on; without it the call would fall back to the
    // non-zero default.
    fillPath(path.windingRule());
}

// Leaves the line attributes of the path set on the context, so the caller must save the state
// before and restore it after, as strokePath() does.
void GraphicsContext::beginStrokeOfPath(const BezierPath &path)
{
    setLineWidth(path.lineWidth());
    setLineCap(path.lineCapStyle());
    setLineJoin(path.lineJoinStyle());
    setMiterLimit(path.miterLimit());
    setLineDash(path.lineDashPhase(), path.lineDashPattern());
    beginPath();
    addPath(path);
}

void GraphicsContext::strokePath(const BezierPath &path)
{
    saveGState();
    beginStrokeOfPath(path);
    strokePath();
    restoreGState();
}

void GraphicsContext::strokePathInColor(const BezierPath &path, const Color &color)
{
    // The state is saved twice in all: here for the colours, and again inside strokePath() for the
    // line attributes. Both are back to their old values on return.
    saveGState();
    setFillAndStrokeColor(color);
    strokePath(path);
    restoreGState();
}

void GraphicsContext::fillPathInColor(const BezierPath &path, const Color &color)
{
    saveGState();
    setFillAndStrokeColor(color);
    fillPath(path);
    restoreGState();
}

void GraphicsContext::clipToPath(const BezierPath &path)
{
    beginPath();
    addPath(path);
    clip(path.windingRule());
}

void GraphicsContext::setFillAndStrokeColor(const Color &color)
{
    setFillColor(color);
    setStrokeColor(color);
}

void GraphicsContext::clearShadow()
{
    // There is no separate call for removing a shadow: a context has to take zero offset, zero
    // blur and a default colour as none.
    setShadow(Size(0, 0), 0, Color());
}

// Scopes must end in the reverse order of their making and on the same thread, since each puts
// back the pointer it found. The previous context must outlive the scope.
GraphicsContextScope::GraphicsContextScope(GraphicsContext &context)
    : m_previous(GraphicsContext::current())
{
    GraphicsContext::setCurrent(&context);
}

GraphicsContextScope::~GraphicsContextScope()
{
    GraphicsContext::setCurrent(m_previous);
}

// --- DrawingRecorder

DrawingRecorder::DrawingRecorder(const GraphicsContext &like)
    : m_pdf(like.isPDFContext()), m_screen(like.isDrawingToScreen())
{
    // Copies the answers once and keeps no reference to the context, so later changes to it are
    // not seen. Of a path already begun there, only its existence is noted; its elements are not
    // among the commands.
    Layer page;
    page.levels.push_back({like.ctm(), like.fillColor(), like.strokeColor(), like.blendMode(),
                           like.shouldAntialias()});
    page.hasPath = !like.isPathEmpty();
    m_layers.push_back(std::move(page));
}

DrawingRecorder::DrawingRecorder(bool pdfContext, bool drawingToScreen)
    : m_pdf(pdfContext), m_screen(drawingToScreen)
{
    // The blend mode and anti-aliasing are left out of the braces and take their defaults from
    // Level, normal and on.
    m_layers.push_back({{Level{AffineTransform(), Color::black(), Color::black()}}, false});
}

DrawingRecorder::~DrawingRecorder() = default;

void DrawingRecorder::recordNumbers(Op op, std::initializer_list<double> numbers)
{
    // The index is taken before the numbers are added, so it points at the first of them. After a
    // moveTo (2 numbers) and a curveTo (6), a lineTo gets index 8.
    m_commands.push_back({op, 0, uint32_t(m_numbers.size()), 0});
    m_numbers.insert(m_numbers.end(), numbers);
}

void DrawingRecorder::recordOperand(Op op, Operand operand, int argument)
{
    // The order matters here too: the size before the push is the index the operand will have.
    m_commands.push_back({op, argument, 0, uint32_t(m_operands.size())});
    m_operands.push_back(std::move(operand));
}

void DrawingRecorder::replay(GraphicsContext &context) const
{
    // Stands in when no call stored an operand, because indexing an empty vector would be
    // undefined even for commands that ignore it.
    static const Operand none;
    for (const Command &c : m_commands) {
        // Both indices are 0 for a command that stored nothing, so n and o may then belong to
        // another command. A case may read them only if its recording method filled them in.
        const double *n = m_numbers.data() + c.numbers;
        const Operand &o = m_operands.empty() ? none : m_operands[c.operand];
        switch (c.op) {
        case Op::Save:
            context.saveGState();
            break;
        case Op::Restore:
            context.restoreGState();
            break;
        case Op::ConcatCTM:
            // std::get throws std::bad_variant_access on a different type, so the type named in
            // each case must match the one its recording method stored.
            context.concatCTM(std::get<AffineTransform>(o));
            break;
        case Op::BeginPath:
            context.beginPath();
            break;
        case Op::MoveTo:
            context.moveTo(n[0], n[1]);
            break;
        case Op::LineTo:
            context.lineTo(n[0], n[1]);
            break;
        case Op::CurveTo:
            context.curveTo(n[0], n[1], n[2], n[3], n[4], n[5]);
            break;
        case Op::ClosePath:
            context.closePath();
            break;
        case Op::AddPath:
            context.addPath(std::get<BezierPath>(o));
            break;
        case Op::FillPath:
            // Enumerations travel as the integer argument and are cast back here.
            context.fillPath(WindingRule(c.argument));
            break;
        case Op::StrokePath:
            context.strokePath();
            break;
        case Op::StrokePathInColor: {
            const auto &call = std::get<PathInColorCall>(o);
            context.strokePathInColor(call.path, call.color);
            break;
        }
        case Op::Clip:
            context.clip(WindingRule(c.argument));
            break;
        case Op::LineWidth:
            context.setLineWidth(n[0]);
            break;
        case Op::LineCap:
            context.setLineCap(LineCapStyle(c.argument));
            break;
        case Op::LineJoin:
            context.setLineJoin(LineJoinStyle(c.argument));
            break;
        case Op::MiterLimit:
            context.setMiterLimit(n[0]);
            break;
        case Op::LineDash: {
            const auto &call = std::get<DashCall>(o);
            context.setLineDash(call.phase, call.lengths);
            break;
        }
        case Op::Flatness:
            context.setFlatness(n[0]);
            break;
        case Op::FillColor:
            context.setFillColor(std::get<Color>(o));
            break;
        case Op::StrokeColor:
            context.setStrokeColor(std::get<Color>(o));
            break;
        case Op::Alpha:
            context.setAlpha(n[0]);
            break;
        case Op::Blend:
            context.setBlendMode(BlendMode(c.argument));
            break;
        case Op::Antialias:
            context.setShouldAntialias(c.argument != 0);
            break;
        case Op::LinearGradient: {
            const auto &call = std::get<GradientCall>(o);
            context.drawLinearGradient(call.gradient, call.start, call.end, call.options);
            break;
        }
        case Op::RadialGradient: {
            const auto &call = std::get<GradientCall>(o);
            context.drawRadialGradient(call.gradient, call.start, call.startRadius, call.end,
                                       call.endRadius, call.options);
            break;
        }
        case Op::DrawImage: {
            const auto &call = std::get<ImageCall>(o);
            context.drawImage(call.rect, call.image);
            break;
        }
        case Op::DrawPDFPage:
            context.drawPDFPage(std::get<PlacedPDFPage>(o));
            break;
        case Op::DrawGlyphRun:
            context.drawGlyphRun(std::get<GlyphRun>(o));
            break;
        case Op::Shadow: {
            const auto &call = std::get<ShadowCall>(o);
            context.setShadow(call.offset, call.blur, call.color);
            break;
        }
        case Op::BeginLayer:
            context.beginTransparencyLayer();
            break;
        case Op::EndLayer:
            context.endTransparencyLayer();
            break;
        }
    }
}

void DrawingRecorder::saveGState()
{
    // Pushing a vector's own element is allowed even when the vector has to grow. The path flag
    // belongs to the layer, not the level, so saving and restoring leave it alone.
    m_layers.back().levels.push_back(level());
    record(Op::Save);
}

void DrawingRecorder::restoreGState()
{
    // Past the first level of the page or of a layer, as a PDF page ignores
    // it: nothing to replay either.
    if (m_layers.back().levels.size() <= 1)
        return;
    m_layers.back().levels.pop_back();
    record(Op::Restore);
}

AffineTransform DrawingRecorder::ctm() const
{
    return level().ctm;
}

void DrawingRecorder::concatCTM(const AffineTransform &transform)
{
    // The tracked matrix lets ctm() answer with no target at hand. The command keeps the transform
    // as given rather than the product, so replay combines it with whatever transform the target
    // has by then.
    level().ctm.prepend(transform);
    recordOperand(Op::ConcatCTM, transform);
}

void DrawingRecorder::beginPath()
{
    setHasPath(false);
    record(Op::BeginPath);
}

void DrawingRecorder::moveTo(double x, double y)
{
    setHasPath(true);
    recordNumbers(Op::MoveTo, {x, y});
}

void DrawingRecorder::lineTo(double x, double y)
{
    // Marks the path as present even without a moveTo before it.
    setHasPath(true);
    recordNumbers(Op::LineTo, {x, y});
}

void DrawingRecorder::curveTo(double c1x, double c1y, double c2x, double c2y, double x, double y)
{
    setHasPath(true);
    recordNumbers(Op::CurveTo, {c1x, c1y, c2x, c2y, x, y});
}

void DrawingRecorder::closePath()
{
    // The path flag stays as it is: closing adds no point, so an empty path is still reported as
    // empty.
    record(Op::ClosePath);
}

bool DrawingRecorder::isPathEmpty() const
{
    return !m_layers.back().hasPath;
}

void DrawingRecorder::addPath(const BezierPath &path)
{
    // One element other than a close is enough to make the path count as present, so the scan
    // stops there. An empty path, or one of closes alone, leaves the flag unchanged but is still
    // recorded.
    for (const uint8_t kind : path.elementKinds())
        if (static_cast<PathElement>(kind) != PathElement::ClosePath) {
            setHasPath(true);
            break;
        }
    recordOperand(Op::AddPath, path);
}

void DrawingRecorder::fillPath(WindingRule rule)
{
    // Filling uses up the path, so isPathEmpty() is true afterwards, as after a stroke or a clip.
    setHasPath(false);
    record(Op::FillPath, int(rule));
}

void DrawingRecorder::strokePath()
{
    setHasPath(false);
    record(Op::StrokePath);
}

void DrawingRecorder::strokePathInColor(const BezierPath &path, const Color &color)
{
    // Taken as a whole, as the context that is played into takes it; the
    // path it strokes is consumed.
    setHasPath(false);
    // The tracked colours are not touched, which matches the save and restore around the colour
    // change in the base class version.
    recordOperand(Op::StrokePathInColor, PathInColorCall{path, color});
}

void DrawingRecorder::clip(WindingRule rule)
{
    setHasPath(false);
    record(Op::Clip, int(rule));
}

void DrawingRecorder::setLineWidth(double width)
{
    recordNumbers(Op::LineWidth, {width});
}

void DrawingRecorder::setLineCap(LineCapStyle cap)
{
    record(Op::LineCap, int(cap));
}

void DrawingRecorder::setLineJoin(LineJoinStyle join)
{
    record(Op::LineJoin, int(join));
}

void DrawingRecorder::setMiterLimit(double limit)
{
    recordNumbers(Op::MiterLimit, {limit});
}

void DrawingRecorder::setLineDash(double phase, const std::vector<double> &lengths)
{
    // The lengths are copied into the command, so the caller's vector may change or go away before
    // replay.
    recordOperand(Op::LineDash, DashCall{phase, lengths});
}

void DrawingRecorder::setFlatness(double flatness)
{
    recordNumbers(Op::Flatness, {flatness});
}

void DrawingRecorder::setFillColor(const Color &color)
{
    // The tracked value and the command have to change together: the first answers fillColor() and
    // is undone by a restore, the second is what the target receives.
    level().fill = color;
    recordOperand(Op::FillColor, color);
}

void DrawingRecorder::setStrokeColor(const Color &color)
{
    level().stroke = color;
    recordOperand(Op::StrokeColor, color);
}

Color DrawingRecorder::fillColor() const
{
    return level().fill;
}

Color DrawingRecorder::strokeColor() const
{
    return level().stroke;
}

void DrawingRecorder::setAlpha(double alpha)
{
    // Recorded without being tracked, since a context is not asked for its alpha.
    recordNumbers(Op::Alpha, {alpha});
}

void DrawingRecorder::setBlendMode(BlendMode mode)
{
    level().blend = mode;
    record(Op::Blend, int(mode));
}

BlendMode DrawingRecorder::blendMode() const
{
    return level().blend;
}

void DrawingRecorder::setShouldAntialias(bool on)
{
    // Tracked by level like the colours, so a restore brings back the earlier setting for
    // shouldAntialias().
    level().antialias = on;
    record(Op::Antialias, on ? 1 : 0);
}

bool DrawingRecorder::shouldAntialias() const
{
    return level().antialias;
}

void DrawingRecorder::drawLinearGradient(const Gradient &gradient, const Point &start,
                                         const Point &end, GradientDrawingOptions options)
{
    // The two zeros fill the radii, which replay does not read for a linear gradient.
    recordOperand(Op::LinearGradient, GradientCall{gradient, start, end, 0, 0, options});
}

void DrawingRecorder::drawRadialGradient(const Gradient &gradient, const Point &startCenter,
                                         double startRadius, const Point &endCenter,
                                         double endRadius, GradientDrawingOptions options)
{
    // GradientCall holds both centres before both radii, so the order here differs from that of
    // the parameters.
    recordOperand(Op::RadialGradient,
                  GradientCall{gradient, startCenter, endCenter, startRadius, endRadius, options});
}

void DrawingRecorder::drawImage(const Rect &rect, const Image &image)
{
    recordOperand(Op::DrawImage, ImageCall{rect, image});
}

void DrawingRecorder::drawPDFPage(const PlacedPDFPage &page)
{
    recordOperand(Op::DrawPDFPage, page);
}

void DrawingRecorder::drawGlyphRun(const GlyphRun &run)
{
    // The glyph positions are in the user space of the moment, so the run is only placed rightly
    // if it is replayed after the same transforms; keeping one ordered command list ensures that.
    recordOperand(Op::DrawGlyphRun, run);
}

void DrawingRecorder::setShadow(const Size &offset, double blur, const Color &color)
{
    recordOperand(Op::Shadow, ShadowCall{offset, blur, color});
}

void DrawingRecorder::beginTransparencyLayer()
{
    // Inside, alpha, blend mode and shadow start afresh; the rest is the
    // state at begin, with no path.
    Level inner = level();
    // Only the blend mode needs resetting, because a level does not track alpha or shadow.
    inner.blend = BlendMode::Normal;
    // The layer starts with a single level, so a restore inside it cannot undo a save made
    // outside. With two saves before the layer, a restore right after its begin is ignored.
    m_layers.push_back({{std::move(inner)}, false});
    record(Op::BeginLayer);
}

void DrawingRecorder::endTransparencyLayer()
{
    if (m_layers.size() <= 1)
        return; // no layer to end: ignored where it is played too
    // Drops all levels of the layer at once, including those of saves never restored in it, and
    // brings back the outer layer's state and path flag.
    m_layers.pop_back();
    record(Op::EndLayer);
}

} // namespace platform
