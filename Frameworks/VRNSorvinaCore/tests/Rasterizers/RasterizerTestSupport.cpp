/*
 * Supplies the styles, frames and canvases that rasterizer tests draw with, and turns the drawings
 * into images whose pixels can be checked. A test makes a Frame and passes a callback to
 * drawToImage or drawToPDF. The callback can draw through the context it is handed or through the
 * current one, because both helpers make their context current while it runs. The PDF route writes
 * a file, which renderPDF reads back through Poppler.
 */
#include "RasterizerTestSupport.h"

#include "AppKitExtensions/BezierPathMeasurement.h"

#include "PDF/PDFContext.h"
#include "PDF/PDFDataConsumer.h"
#include "Text/Font.h"
#include "Text/TextAttributes.h"

#include "TestSupport.h"

#include <QFile>

#include <cmath>

namespace rastertests {

PLATFORM_DEFINE_CLASS(RasterTestColor, [](platform::Class &) {})
PLATFORM_DEFINE_CLASS(TestGradation, [](platform::Class &) {})
PLATFORM_DEFINE_CLASS(TestLineEnd, [](platform::Class &) {})
PLATFORM_DEFINE_CLASS(TestTextStyle, [](platform::Class &) {})
PLATFORM_DEFINE_CLASS(TestShadowStyle, [](platform::Class &) {})
PLATFORM_DEFINE_CLASS(RasterTestShape, [](platform::Class &) {})

std::shared_ptr<RasterTestColor> RasterTestColor::with(const platform::Color &color)
{
    auto object = platform::create<RasterTestColor>();
    object->color = color;
    return object;
}

void TestGradation::drawGradationInRect(platform::GraphicsContext &gc, const platform::Rect &rect,
                                        const platform::ObjectPtr &) const
{
    const platform::Gradient gradient = platform::Gradient::fromColors(
        platform::ColorSpace::deviceGray(),
        {platform::Color::deviceGray(1), platform::Color::deviceGray(0)});
    // The axis runs at mid height, so the grey changes with x alone: white at minX, black at maxX.
    gc.drawLinearGradient(gradient, {rect.minX(), rect.midY()}, {rect.maxX(), rect.midY()});
}

namespace {

platform::BezierPath head(const platform::Point &tip, double angle, double width)
{
    // The length equals what trimLengthForLineWidth takes off the line, so the shortened line
    // stops at the base of the triangle. A tip at (100, 50) with angle 0 and width 2 gives a base
    // centre of (94, 50) and corners at (94, 53) and (94, 47).
    const double length = 3 * width;
    const platform::Point back(tip.x - length * std::cos(angle), tip.y - length * std::sin(angle));
    const platform::Point normal(-std::sin(angle) * width * 1.5, std::cos(angle) * width * 1.5);
    platform::BezierPath path;
    path.moveTo(tip);
    path.lineTo({back.x + normal.x, back.y + normal.y});
    path.lineTo({back.x - normal.x, back.y - normal.y});
    path.closePath();
    return path;
}

} // namespace

platform::BezierPath TestLineEnd::lineEndForPathStart(const platform::BezierPath &path,
                                                      double width) const
{
    double slope = 0;
    const platform::Point start = VRNAppKit::pointOnPathAtLength(path, 0, &slope);
    // At length 0 the slope points into the path, so half a turn makes the head point outwards. At
    // the path's end the slope already points outwards and is used as it is.
    return head(start, slope + M_PI, width);
}

platform::BezierPath TestLineEnd::lineEndForPathEnd(const platform::BezierPath &path,
                                                    double width) const
{
    double slope = 0;
    const double length = VRNAppKit::length(path);
    const platform::Point end = VRNAppKit::pointOnPathAtLength(path, length, &slope);
    return head(end, slope, width);
}

platform::AttributeDictionary TestTextStyle::textAttributes() const
{
    platform::AttributeDictionary attributes;
    // Where the font is not found the dictionary stays empty and no default takes its place.
    if (auto font = platform::Font::matchingFamily(QStringLiteral("DejaVu Sans"), pointSize))
        attributes.insert(platform::FontAttributeName, QVariant::fromValue(*font));
    return attributes;
}

void RasterTestShape::drawForRasterizer(platform::GraphicsContext &gc, const KPLRenderingContext &,
                                        quint64)
{
    gc.saveGState();
    gc.setFillColor(fill);
    gc.fillPath(path);
    gc.restoreGState();
}

void RasterTestShape::drawRect(const platform::Rect &, quint64, int phase, KPXAbstractView *)
{
    // Painting in one phase only keeps the fill from being laid down again when a view asks for
    // further phases.
    if (phase != 0)
        return;
    if (platform::GraphicsContext *gc = platform::GraphicsContext::current()) {
        gc->saveGState();
        gc->setFillColor(fill);
        gc->fillPath(path);
        gc->restoreGState();
    }
}

std::shared_ptr<RasterTestShape> RasterTestShape::withRect(const platform::Rect &rect)
{
    auto shape = platform::create<RasterTestShape>();
    shape->path = platform::BezierPath::withRect(rect);
    return shape;
}

Frame frameWithRect(const platform::Rect &rect)
{
    Frame frame;
    frame.shape = RasterTestShape::withRect(rect);
    frame.view = frame.shape->createViewTreeForDocumentView(nullptr);
    return frame;
}

QImage drawToImage(int width, int height,
                   const std::function<void(platform::GraphicsContext &)> &draw,
                   double pixelsPerPoint)
{
    auto context = platform::CairoContext::forBitmap(int(width * pixelsPerPoint),
                                                     int(height * pixelsPerPoint), pixelsPerPoint);
    // White stays the fill colour when the callback starts, so a callback that sets no colour of
    // its own fills in white on white.
    context->setFillColor(platform::Color::white());
    context->fillRect(platform::Rect(0, 0, width, height));
    {
        platform::GraphicsContextScope scope(*context);
        draw(*context);
    }
    return context->image().convertToFormat(QImage::Format_ARGB32);
}

QString drawToPDF(const QString &name, int width, int height,
                  const std::function<void(platform::GraphicsContext &)> &draw)
{
    QByteArray data;
    platform::PDFContext::Options options;
    options.writer.deterministic = true;
    {
        platform::PDFContext context(platform::PDFDataConsumer::forData(&data), options);
        context.beginPage(platform::Rect(0, 0, width, height));
        {
            platform::GraphicsContextScope scope(context);
            draw(context);
        }
        // The PDF has to be closed before its bytes are saved; if that fails the caller gets a
        // null string instead of a path.
        if (!context.close())
            return {};
    }
    return testsupport::saveTemporary(data, name);
}

QImage renderPDF(const QString &path)
{
    QStringList options;
    const QString profile = QStringLiteral("/usr/share/color/icc/ghostscript/default_cmyk.icc");
    if (QFile::exists(profile))
        options << QStringLiteral("-defaultcmykprofile") << profile;
    return testsupport::renderPDFWithPoppler(path, options);
}

int channelDistance(QRgb a, QRgb b)
{
    // The largest difference of the three channels decides, and alpha is ignored: (30, 0, 225)
    // against (0, 0, 255) gives 30.
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b))});
}

} // namespace rastertests
