/*
 * Turns paths, text, images and gradients into drawing calls on a graphics context, using free
 * functions that keep no state between calls. Steps that change the context's colours, clip,
 * shadow, alpha or transform sit between saveGState and restoreGState, so the caller's settings
 * survive. Labels take a longer path: the text is measured with a QFont, painted by Qt into a
 * double-resolution image, and that image is drawn into the context, turned over first when the
 * context is flipped. Measuring and painting must use the same font, or the text would not fit its
 * image.
 */
#include "AppKit/VRNControlDrawing/VRNControlDrawing.h"

#include "Graphics/ColorSpace.h"
#include "Graphics/Image.h"
#include "Text/Font.h"
#include "Text/TextAttributes.h"

#include <QFontMetricsF>
#include <QGuiApplication>

#include <algorithm>
#include <cmath>

using namespace platform;

void VRNFillWithInnerShadow(GraphicsContext &context, const BezierPath &path, const Color &color)
{
    context.saveGState();
    context.setFillColor(color);
    context.fillPath(path);
    // Clipping hides the black frame itself, which lies outside the shape, and leaves only the
    // shadow it casts inward.
    context.clipToPath(path);
    // A frame around the shape, filled with its hole: only its shadow falls
    // inside the shape.
    const Rect box = path.bounds();
    // Negative insets grow the box by 10 on each side, so a 20 by 20 shape gets a 40 by 40 frame,
    // well beyond the reach of a shadow with blur 1.
    BezierPath frame = BezierPath::withRect(box.insetBy(-10, -10));
    frame.appendPath(path);
    // Under even-odd, a point inside a simple shape is enclosed twice, by rectangle and path, and
    // stays unfilled, whichever way the path runs.
    frame.setWindingRule(WindingRule::EvenOdd);
    // Set only after the colour fill, which therefore casts no shadow of its own.
    context.setShadow(Size(0.1, 0.1), 1, Color::deviceGray(0, 1));
    context.setFillColor(Color::deviceGray(0, 1));
    context.fillPath(frame);
    context.restoreGState();
}

void VRNStrokePath(GraphicsContext &context, const BezierPath &path, const Color &color,
                   double lineWidth)
{
    context.saveGState();
    context.setStrokeColor(color);
    context.setLineWidth(lineWidth);
    context.beginPath();
    context.addPath(path);
    context.strokePath();
    context.restoreGState();
}

void VRNStrokeAsHelpPath(GraphicsContext &context, const BezierPath &path, const Color &color)
{
    context.saveGState();
    context.setShouldAntialias(false);
    context.setStrokeColor(color);
    // One device pixel, whatever the scale.
    const AffineTransform ctm = context.ctm();
    // The root of the determinant's size is the mean scale; rotation leaves it alone and abs
    // covers a flipped axis. With m11 = 2 and m22 = -2 it is 2, giving a width of 0.5. A collapsed
    // matrix gives 0, hence the fallback to 1.
    const double scale = std::sqrt(std::abs(ctm.m11 * ctm.m22 - ctm.m12 * ctm.m21));
    context.setLineWidth(scale > 0 ? 1 / scale : 1);
    context.beginPath();
    context.addPath(path);
    context.strokePath();
    context.restoreGState();
}

Color VRNDarkGrayColor()
{
    return Color::calibratedGray(1.0 / 3.0);
}

Color VRNGrayColor()
{
    return Color::calibratedGray(0.5);
}

Color VRNLightGrayColor()
{
    return Color::calibratedGray(2.0 / 3.0);
}

namespace {

// Rounds to a whole pixel size of at least 1, because QFont rejects zero and below: 9.6 gives 10,
// 0.3 gives 1.
QFont labelFont(double pointSize)
{
    QFont font = QGuiApplication::font();
    // Our points are pixels at scale 1.
    font.setPixelSize(std::max(1, int(std::lround(pointSize))));
    return font;
}

} // namespace

Size VRNLabelSize(const QString &text, double pointSize)
{
    const QFontMetricsF metrics(labelFont(pointSize));
    // Rounded up so that a fractional advance or height does not cut off the last pixels: 12.3 by
    // 14.1 becomes 13 by 15.
    return Size(std::ceil(metrics.horizontalAdvance(text)), std::ceil(metrics.height()));
}

Size VRNLabelSizeWithFont(const QString &text, const QFont &font)
{
    const QFontMetricsF metrics(font);
    return Size(std::ceil(metrics.horizontalAdvance(text)), std::ceil(metrics.height()));
}

void VRNDrawLabelWithFont(GraphicsContext &context, const QString &text, const Point &point,
                          const QFont &font, bool flipped, const QColor &color)
{
    if (text.isEmpty())
        return;
    const Size size = VRNLabelSizeWithFont(text, font);
    const QImage image = VRNMakeInterfaceImage(size, [&](QPainter &painter) {
        painter.setFont(font);
        painter.setPen(color);
        painter.drawText(QRectF(0, 0, size.width, size.height), Qt::AlignLeft | Qt::AlignTop, text);
    });
    VRNDrawInterfaceImage(context, image, Rect(point, size), flipped);
}

QFont VRNLabelFontForAttributes(const QVariantMap &attributes, double fallbackPointSize)
{
    const QVariant value = attributes.value(FontAttributeName);
    // A missing attribute yields an invalid QVariant, which converts to nothing, so it takes this
    // fallback too.
    if (!value.canConvert<Font>())
        return labelFont(fallbackPointSize);
    const Font font = value.value<Font>();
    if (!font.isValid())
        return labelFont(fallbackPointSize);
    // Starting from the interface font keeps its family or style wherever the attribute's font
    // names none.
    QFont label = labelFont(font.pointSize());
    if (!font.familyName().isEmpty())
        label.setFamily(font.familyName());
    if (!font.styleName().isEmpty())
        label.setStyleName(font.styleName());
    return label;
}

QColor VRNLabelColorForAttributes(const QVariantMap &attributes, const QColor &fallback)
{
    const QVariant value = attributes.value(ForegroundColorAttributeName);
    if (!value.canConvert<Color>())
        return fallback;
    const RGBA rgba = value.value<Color>().toRGBA();
    return QColor::fromRgbF(float(rgba.red), float(rgba.green), float(rgba.blue),
                            float(rgba.alpha));
}

QVariantMap VRNLabelAttributesOfSize(double pointSize)
{
    const QFont interface = labelFont(pointSize);
    if (const auto font = Font::matchingFamily(interface.family(), pointSize))
        return {{FontAttributeName, QVariant::fromValue(*font)}};
    // Without a matching font the map is empty, and VRNLabelFontForAttributes then uses its
    // caller's fallback size.
    return {};
}

void VRNDrawLabel(GraphicsContext &context, const QString &text, const Point &point,
                  double pointSize, bool flipped, const QColor &color)
{
    if (text.isEmpty())
        return;
    const Size size = VRNLabelSize(text, pointSize);
    const QImage image = VRNMakeInterfaceImage(size, [&](QPainter &painter) {
        painter.setFont(labelFont(pointSize));
        painter.setPen(color);
        painter.drawText(QRectF(0, 0, size.width, size.height), Qt::AlignLeft | Qt::AlignTop, text);
    });
    VRNDrawInterfaceImage(context, image, Rect(point, size), flipped);
}

QImage VRNMakeInterfaceImage(const Size &points, const std::function<void(QPainter &)> &paint)
{
    // At least one pixel each way, since a QPainter cannot paint on an empty image: 10.3 by 0
    // points gives 21 by 1 pixels.
    QImage image(std::max(1, int(std::ceil(points.width * 2))),
                 std::max(1, int(std::ceil(points.height * 2))),
                 QImage::Format_ARGB32_Premultiplied);
    // Must precede the painter, which takes its scale from this ratio and so lets the callback
    // work in points.
    image.setDevicePixelRatio(2);
    // A new QImage holds uninitialised pixels, which would show wherever the callback paints
    // nothing.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    paint(painter);
    return image;
}

void VRNDrawInterfaceImage(GraphicsContext &context, const QImage &image, const Rect &rect,
                           bool flipped, double fraction)
{
    if (image.isNull())
        return;
    context.saveGState();
    context.setAlpha(fraction);
    if (flipped) {
        // drawImage stands the image upright in y-up space: flip it back.
        context.translateCTM(0, rect.minY() + rect.maxY());
        // Together the two steps map y to minY + maxY - y, which turns the rectangle over onto
        // itself: for 10 to 30, y = 10 lands on 30.
        context.scaleCTM(1, -1);
    }
    context.drawImage(rect, Image::fromQImage(image));
    context.restoreGState();
}

QImage VRNTintedImage(const QImage &image, const QColor &color)
{
    QImage tinted = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&tinted);
    // SourceIn replaces the colour but multiplies its alpha by the pixel's: an opaque tint on a
    // half-transparent pixel stays half transparent.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    // The painter counts in points, so the size is divided by the pixel ratio: 26 pixels at ratio
    // 2 are filled as 13.
    painter.fillRect(QRectF(QPointF(0, 0), tinted.deviceIndependentSize()), color);
    return tinted;
}

Gradient VRNGrayBarGradient()
{
    return Gradient::fromColors(ColorSpace::deviceGray(),
                                {Color::deviceGray(0.80), Color::deviceGray(0.92)});
}

Gradient VRNLightGrayBarGradient()
{
    return Gradient::fromColors(ColorSpace::deviceGray(),
                                {Color::deviceGray(0.90), Color::deviceGray(0.97)});
}

void VRNDrawGradientInRect(GraphicsContext &context, const Gradient &gradient, const Rect &rect,
                           double angle)
{
    if (!gradient.isValid() || rect.isEmpty())
        return;
    const double radians = angle * M_PI / 180;
    const double dx = std::cos(radians), dy = std::sin(radians);
    // The extent of the rectangle along the direction, through its centre.
    const double half = (std::abs(dx) * rect.width() + std::abs(dy) * rect.height()) / 2;
    // The axis runs through the centre and is just long enough for the end colours to meet the
    // outermost corners. For 100 by 20 at 90 degrees, half is 10 and the line goes from minY to
    // maxY.
    const Point c(rect.midX(), rect.midY());
    context.saveGState();
    context.clipToRect(rect);
    context.drawLinearGradient(gradient, Point(c.x - dx * half, c.y - dy * half),
                               Point(c.x + dx * half, c.y + dy * half));
    context.restoreGState();
}
