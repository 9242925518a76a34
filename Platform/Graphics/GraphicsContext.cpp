#include "Graphics/GraphicsContext.h"

#include <atomic>
#include <cmath>

namespace platform {

namespace {
thread_local GraphicsContext *currentContext = nullptr;
}

GraphicsContext::~GraphicsContext()
{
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
    rectClippingLocked.store(locked, std::memory_order_relaxed);
}

bool GraphicsContext::isRectClippingLocked()
{
    return rectClippingLocked.load(std::memory_order_relaxed);
}

void GraphicsContext::clipToRect(const Rect &rect)
{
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
    fillPath(path.windingRule());
}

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
    setShadow(Size(0, 0), 0, Color());
}

GraphicsContextScope::GraphicsContextScope(GraphicsContext &context)
    : m_previous(GraphicsContext::current())
{
    GraphicsContext::setCurrent(&context);
}

GraphicsContextScope::~GraphicsContextScope()
{
    GraphicsContext::setCurrent(m_previous);
}

} // namespace platform
