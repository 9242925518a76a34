/*
 * Builds the mouse cursors of the framework. An accessor for a named cursor asks its own cache
 * slot; when that is empty, the resource folder is read, its glyph and parameters are loaded, and
 * the glyph is drawn at scales 1 and 2, outlined, shadowed and joined with the hot spot into one
 * cursor. Arrows with an adornment use no resources and draw both scales directly. Sizes and
 * offsets are kept in points and multiplied by the scale just before drawing, so both images show
 * the same shape, while the shadow helpers work purely in pixels.
 */
#include "AppKit/Cursors/VRNCursors.h"

#include "AppKitExtensions/BezierPathShapes.h"
#include "Foundation/Bundle.h"
#include "Foundation/FileWrapper.h"
#include "Foundation/PropertyList.h"
#include "Geometry/BezierPath.h"
#include "Graphics/CairoContext.h"
#include "Graphics/ImageRep.h"
#include "Graphics/PDFImageRep.h"
#include "Interface/Cursor.h"
#include "Interface/Event.h"
#include "Interface/View.h"
#include "Runtime/Error.h"
#include "Runtime/Log.h"

#include <QDir>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

using namespace platform;

namespace VRNAppKit {

namespace {

// A missing key or a value that is no number counts as 0, so a cursor folder may leave parameters
// out: without blur and offsets the shadow is sharp and lies straight under the glyph.
double number(const QVariantMap &parameters, const char *key)
{
    const QVariant value = parameters.value(QLatin1String(key));
    bool ok = false;
    const double d = value.toDouble(&ok);
    return ok ? d : 0;
}

// The shadow colour: four numbers (red, green, blue, alpha), else black at
// half opacity.
QColor shadowColor(const QVariantMap &parameters)
{
    // A missing entry becomes an empty list and so takes the default as well. Components outside 0
    // to 1 are clamped, so 1.4 counts as 1.
    const QVariantList list = parameters.value(QStringLiteral("shadowcolor")).toList();
    if (list.size() != 4)
        return QColor::fromRgbF(0, 0, 0, 0.5);
    auto c = [&](int i) { return float(std::clamp(list[i].toDouble(), 0.0, 1.0)); };
    return QColor::fromRgbF(c(0), c(1), c(2), c(3));
}

// A soft shadow of an image's shape: its alpha, blurred (three box passes,
// close to a Gaussian whose spread matches the blur radius), in one colour.
QImage shadowOf(const QImage &source, double radius, const QColor &color)
{
    QImage alpha(source.size(), QImage::Format_Alpha8);
    for (int y = 0; y < source.height(); ++y) {
        // The pixels are read as 32-bit ARGB values, so the source must have such a format;
        // drawWithShadow passes a premultiplied one. Only the alpha is taken, which premultiplying
        // leaves unchanged.
        const QRgb *in = reinterpret_cast<const QRgb *>(source.constScanLine(y));
        uchar *out = alpha.scanLine(y);
        for (int x = 0; x < source.width(); ++x)
            out[x] = uchar(qAlpha(in[x]));
    }
    // The box reaches this many pixels to each side, so a window is 2 * box + 1 wide: a radius of
    // 3 gives 2 and a window of 5 pixels. A radius below 1 gives 0 and leaves the alpha sharp.
    const int box = std::max(0, int(std::lround(radius / 2)));
    if (box > 0) {
        // Each pass runs along rows or columns of the alpha bytes in place:
        // one pointer and a step, not a scan line looked up per pixel.
        uchar *const bits = alpha.bits();
        // QImage pads its rows to a multiple of 4 bytes, so the step between rows is not the
        // width: 18 alpha pixels take 20 bytes.
        const qsizetype stride = alpha.bytesPerLine();
        std::vector<int> line;
        // One box blur along rows or columns, done with a running sum, so its cost does not grow
        // with the radius. With a box of 1, the values 0 0 255 0 0 become 0 85 85 85 0.
        auto pass = [&](bool horizontal) {
            const int outer = horizontal ? alpha.height() : alpha.width();
            const int inner = horizontal ? alpha.width() : alpha.height();
            const qsizetype outerStep = horizontal ? stride : 1;
            const qsizetype innerStep = horizontal ? 1 : stride;
            line.assign(size_t(inner), 0);
            for (int o = 0; o < outer; ++o) {
                uchar *const start = bits + o * outerStep;
                // The line is copied first because the results overwrite the pixels in place,
                // while the sum must still subtract original values that lie behind the current
                // pixel.
                for (int i = 0; i < inner; ++i)
                    line[size_t(i)] = start[i * innerStep];
                // The sum starts as the window around pixel 0. Pixels beyond the ends count as 0
                // although the divisor stays the full window, so a shape that touches the edge
                // fades there.
                int sum = 0;
                for (int i = -box; i <= box; ++i)
                    sum += (i >= 0 && i < inner) ? line[size_t(i)] : 0;
                for (int i = 0; i < inner; ++i) {
                    start[i * innerStep] = uchar(sum / (2 * box + 1));
                    const int leaving = i - box, entering = i + box + 1;
                    if (leaving >= 0)
                        sum -= line[size_t(leaving)];
                    if (entering < inner)
                        sum += line[size_t(entering)];
                }
            }
        };
        for (int i = 0; i < 3; ++i) {
            pass(true);
            pass(false);
        }
    }
    const int red = color.red(), green = color.green(), blue = color.blue();
    const int colorAlpha = color.alpha();
    QImage shadow(source.size(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < shadow.height(); ++y) {
        const uchar *a = alpha.constScanLine(y);
        QRgb *out = reinterpret_cast<QRgb *>(shadow.scanLine(y));
        for (int x = 0; x < shadow.width(); ++x) {
            // The blurred coverage is scaled by the colour's own alpha: 200 with a colour alpha of
            // 128 gives 100. The result must then be premultiplied to match the format of the
            // shadow image.
            const int alphaValue = a[x] * colorAlpha / 255;
            out[x] = qPremultiply(qRgba(red, green, blue, alphaValue));
        }
    }
    return shadow;
}

// Draws an image with a shadow of its shape under it.
void drawWithShadow(QPainter &painter, const QRectF &target, const QImage &image, double radius,
                    const QColor &color, const QPointF &offset)
{
    // The shadow needs room to spread beyond the image.
    const int pad = int(std::ceil(radius)) + 1;
    QImage padded(image.width() + 2 * pad, image.height() + 2 * pad,
                  QImage::Format_ARGB32_Premultiplied);
    // The pixels of a new QImage are undefined, and any alpha left in the border would be blurred
    // into the shadow.
    padded.fill(Qt::transparent);
    {
        // The painter lives in its own block so that painting has ended before shadowOf reads the
        // pixels.
        QPainter p(&padded);
        p.drawImage(pad, pad, image);
    }
    const QImage shadow = shadowOf(padded, radius, color);
    // The image may be stretched into the target, so the padding is stretched by the same factors
    // and the shadow stays aligned with the shape. An image 14 pixels wide drawn 18 wide with a
    // pad of 3 has its shadow start 3 * 18 / 14, about 3.9 pixels, left of the target, before the
    // offset is added.
    const double sx = target.width() / image.width();
    const double sy = target.height() / image.height();
    painter.drawImage(QRectF(target.x() - pad * sx + offset.x(), target.y() - pad * sy + offset.y(),
                             padded.width() * sx, padded.height() * sy),
                      shadow);
    painter.drawImage(target, image);
}

} // namespace

int cursorImageMargin(const QVariantMap &parameters)
{
    // Halves round away from zero, so a blur of 2.5 gives a margin of 5 and a blur of 3 gives 5
    // too.
    return int(std::lround(number(parameters, "blur") + 2));
}

// Works in two stages, each in an image of its own: the outline image is 1 point larger than the
// glyph on every side, and the result adds the margin for the drop shadow. A glyph of 16 x 16
// points with a blur of 3 has an outline of 18 x 18 and a result of 26 x 26 points, which is 52 x
// 52 pixels at scale 2.
QImage cursorImageRepresentation(const QImage &glyph, const Size &glyphSize, double scale,
                                 const QVariantMap &parameters)
{
    const double w = glyphSize.width, h = glyphSize.height;
    const double blur = number(parameters, "blur");
    const double dx = number(parameters, "shadowoffsetx");
    const double dy = number(parameters, "shadowoffsety");
    const int m = cursorImageMargin(parameters);

    // Outline stage: the inner part of the glyph stretched a little, with a
    // white halo, turned all white; then the glyph over it with the same halo.
    QImage outline(int(std::lround((w + 2) * scale)), int(std::lround((h + 2) * scale)),
                   QImage::Format_ARGB32_Premultiplied);
    outline.fill(Qt::transparent);
    {
        QPainter painter(&outline);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF all(0, 0, outline.width(), outline.height());
        const QRectF inner(1 * scale, 1 * scale, (w - 2) * scale, (h - 2) * scale);
        // Dropping 1 point at each side and stretching the rest over the whole outline image
        // enlarges the shape: for a 16 point glyph, 14 points are spread over 18.
        const QImage part = glyph.copy(inner.toRect());
        drawWithShadow(painter, all, part, 1.5 * scale, Qt::white, {});
        // SourceAtop recolours what is already drawn and keeps its alpha, so the shape and its
        // halo turn white while the empty surroundings stay transparent.
        painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        painter.fillRect(all, Qt::white);
        // The mode must go back before the glyph is drawn, since SourceAtop would cut the glyph
        // and its halo to the alpha already there.
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        drawWithShadow(painter, all, glyph, 1.5 * scale, Qt::white, {});
    }

    // Shadow stage: the outlined glyph at (m - 1, m - 1) with the drop
    // shadow (the offset's y grows upwards, the image's downwards).
    QImage result(int(std::lround((w + 2 * m) * scale)), int(std::lround((h + 2 * m) * scale)),
                  QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    {
        QPainter painter(&result);
        // The outline is 1 point larger than the glyph at each side, so starting at m - 1 puts the
        // glyph's own area at m. With m = 5 and a 16 point glyph the target spans 4 to 22 of 26
        // points.
        const QRectF target((m - 1) * scale, (m - 1) * scale, (w + 2) * scale, (h + 2) * scale);
        drawWithShadow(painter, target, outline, blur * scale, shadowColor(parameters),
                       QPointF(dx * scale, -dy * scale));
    }
    // Set only after painting: a QPainter on an image with a device pixel ratio scales its
    // coordinates by it, and the ones above are multiplied by the scale already.
    result.setDevicePixelRatio(scale);
    return result;
}

namespace {

// The glyph of a cursor folder: its size in points and a drawing of it into
// a transparent image at a scale (pixels per point).
struct Glyph
{
    Size size;
    // The closure holds what it draws from, so it stays usable after glyphOf has returned. It
    // expects an image that is already cleared and sized for the scale.
    std::function<void(QImage &image, double scale)> draw;
};

// A one-page PDF ("cursor.pdf") or an SVG drawing ("cursor.svg"); the PDF
// wins when a folder holds both. Nothing for a missing, empty or unreadable
// glyph.
std::optional<Glyph> glyphOf(const QMap<QString, FileWrapperPtr> &children)
{
    // Once a PDF is present the SVG is not tried, even when the PDF turns out to be empty or
    // unreadable.
    if (const FileWrapperPtr pdf = children.value(QStringLiteral("cursor.pdf"))) {
        const QByteArray data = pdf->regularFileContents();
        if (data.isEmpty())
            return std::nullopt;
        Error error;
        const PDFImageRepPtr page = PDFImageRep::fromData(data, 0, &error);
        if (!page) {
            log(QStringLiteral("Cannot read cursor glyph: %1").arg(error.localizedDescription()));
            return std::nullopt;
        }
        const Size size = page->bounds().size;
        // The page is captured as a shared pointer, which keeps it alive for both renderings.
        return Glyph{size, [page, size](QImage &image, double scale) {
                         // y-up points over the image, as the page expects.
                         CairoContext context(image, scale);
                         page->drawInRect(context, Rect(Point(), size));
                     }};
    }
    const FileWrapperPtr svg = children.value(QStringLiteral("cursor.svg"));
    if (!svg)
        return std::nullopt;
    const QByteArray data = svg->regularFileContents();
    if (data.isEmpty())
        return std::nullopt;
    auto renderer = std::make_shared<QSvgRenderer>(data);
    if (!renderer->isValid())
        return std::nullopt;
    const QSizeF size = renderer->defaultSize();
    return Glyph{Size(size.width(), size.height()), [renderer](QImage &image, double) {
                     // The scale is not needed here: the renderer fits the drawing to the whole
                     // image, whose pixel size includes the scale.
                     QPainter painter(&image);
                     renderer->render(&painter);
                 }};
}

} // namespace

CursorPtr cursorWithDirectoryFileWrapper(const FileWrapper &folder)
{
    const auto &children = folder.fileWrappers();
    const FileWrapperPtr infoWrapper = children.value(QStringLiteral("info.plist"));
    if (!infoWrapper)
        return nullptr;
    const std::optional<Glyph> glyph = glyphOf(children);
    // Both sides must be positive, as they become image dimensions. Writing the test as a negated
    // comparison also rejects a NaN size.
    if (!glyph || !(glyph->size.width > 0 && glyph->size.height > 0))
        return nullptr;
    Error error;
    const QVariant info = PropertyList::read(infoWrapper->regularFileContents(), nullptr, &error);
    // A property list that reads well but has something other than a dictionary at its root is
    // refused too.
    if (!info.isValid() || info.typeId() != QMetaType::QVariantMap) {
        log(QStringLiteral("%1").arg(error.localizedDescription()));
        return nullptr;
    }
    const QVariantMap parameters = info.toMap();
    QImage images[2];
    for (int i = 0; i < 2; ++i) {
        const double scale = i + 1;
        // Each scale is rounded by itself, so a width of 17.5 points gives 18 pixels at scale 1
        // and 35 at scale 2.
        QImage image(int(std::lround(glyph->size.width * scale)),
                     int(std::lround(glyph->size.height * scale)),
                     QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        glyph->draw(image, scale);
        images[i] = cursorImageRepresentation(image, glyph->size, scale, parameters);
    }
    // Hot-spot values are whole points (fractions dropped).
    const Point hotSpot(std::trunc(number(parameters, "hotx")),
                        std::trunc(number(parameters, "hoty")));
    return std::make_shared<Cursor>(images[0], images[1], hotSpot);
}

// There are two kinds of failure: a folder that cannot be found or read gives the arrow, while
// readable contents that make no cursor give null, so callers must be ready for null.
CursorPtr createCursorForResource(const QString &name)
{
    auto bundle = Bundle::bundleWithIdentifier(QStringLiteral("org.vrn.VRNAppKit"));
    const QString folder = bundle ? bundle->resourcePath() + QStringLiteral("/cursors") : QString();
    if (folder.isEmpty() || !QDir(folder).exists()) {
        log(QStringLiteral("Cannot find cursor folder in resources"));
        return Cursor::arrowCursor();
    }
    // An empty name would address the cursor folder itself, and a name with a slash something
    // other than one of its direct entries.
    if (name.isEmpty() || name.contains(QLatin1Char('/'))) {
        log(QStringLiteral("Cannot create cursor for resource:%1").arg(name));
        return Cursor::arrowCursor();
    }
    const QString path = folder + QLatin1Char('/') + name;
    Error error;
    FileWrapperPtr wrapper = FileWrapper::readFromPath(path, &error);
    // A plain file of that name can be read as a wrapper as well, but it has no children to take a
    // glyph from, so it is treated as a failure.
    if (!wrapper || !wrapper->isDirectory()) {
        log(QStringLiteral("Cannot create cursor for URL:%1 Error:%2")
                .arg(QUrl::fromLocalFile(path).toString(), error.localizedDescription()));
        return Cursor::arrowCursor();
    }
    return cursorWithDirectoryFileWrapper(*wrapper);
}

namespace {

// One cache entry per named cursor: the first cursor that is not null.
CursorPtr cached(CursorPtr &slot, const char *name)
{
    // The slot belongs to the calling accessor. A null result leaves it empty, so the next call
    // reads the folder again; a fallback arrow fills it like any other cursor and stays for the
    // process.
    if (!slot)
        slot = createCursorForResource(QLatin1String(name));
    return slot;
}

} // namespace

// Each expansion has its own static slot, so the cursors are loaded independently and only when
// first asked for.
#define NAMED_CURSOR(function, folder)                                                             \
    CursorPtr function()                                                                           \
    {                                                                                              \
        static CursorPtr cursor;                                                                   \
        return cached(cursor, folder);                                                             \
    }

NAMED_CURSOR(zoomInCursor, "zoomin")
NAMED_CURSOR(zoomOutCursor, "zoomout")
NAMED_CURSOR(grayOpenHandCursor, "opengrayhand")
NAMED_CURSOR(grayClosedHandCursor, "closedgrayhand")
NAMED_CURSOR(rotateCursor1, "rotate1")
NAMED_CURSOR(rotateCursor2, "rotate2")
NAMED_CURSOR(rotateCursor3, "rotate3")
NAMED_CURSOR(rotateCursor4, "rotate4")
NAMED_CURSOR(rotateCursor5, "rotate5")
NAMED_CURSOR(rotateCursor6, "rotate6")
NAMED_CURSOR(rotateCursor7, "rotate7")
NAMED_CURSOR(rotateCursor8, "rotate8")
NAMED_CURSOR(createFrameCursor, "createframe")
NAMED_CURSOR(createLineFrameCursor, "createlineframe")
NAMED_CURSOR(createPolylineFrameCursor, "createpolylineframe")
NAMED_CURSOR(createFreelineFrameCursor, "createfreelineframe")
NAMED_CURSOR(createFrameFromPasteboardCursor, "createframefrompasteboard")
NAMED_CURSOR(createTextFrameCursor, "createtextframe")
NAMED_CURSOR(convertToTextFrameCursor, "converttotextframe")
NAMED_CURSOR(pathEditCursor, "editpath")
NAMED_CURSOR(pathEditMinusCursor, "editpathminus")
NAMED_CURSOR(pathEditPlusCursor, "editpathplus")
NAMED_CURSOR(pathConvertCursor, "editpathconvert")
NAMED_CURSOR(insertLeftCursor, "insertleft")
NAMED_CURSOR(insertRightCursor, "insertright")
NAMED_CURSOR(moveGrabpointCursor, "moveleftrighttopbottom")
NAMED_CURSOR(moveGrabpoint45DegreesRotatedCursor, "moveleftrighttopbottomrotated")
NAMED_CURSOR(resizeGrabpointLeftRightCursor, "resizeleftright")
NAMED_CURSOR(resizeGrabpointTopBottomCursor, "resizetopbottom")
NAMED_CURSOR(resizeGrabpointLeftTopRightBottomCursor, "resizelefttoprightbottom")
NAMED_CURSOR(resizeGrabpointLeftBottomRightTopCursor, "resizeleftbottomrighttop")
NAMED_CURSOR(pipingCursor, "piping")
NAMED_CURSOR(openPipingCursor, "openpiping")
NAMED_CURSOR(createPasteFrameCursor, "insertpaste")
NAMED_CURSOR(createPipedTextFrameCursor, "createpipedtextframe")
NAMED_CURSOR(createPipedTextFramesCursor, "createpipedtextframes")

#undef NAMED_CURSOR

CursorPtr pasteAndPlaceCursor()
{
    return createPasteFrameCursor();
}

CursorPtr hollowArrowCursor()
{
    return Cursor::arrowCursor();
}

CursorPtr createTableFrameCursor()
{
    return Cursor::crosshairCursor();
}

CursorPtr centerPointCursor()
{
    return arrowCursorWithAdornment(4);
}

// --- arrows with an adornment

namespace {

// The arrow, drawn here (the desktop's arrow cursor has no image to take):
// 12 x 19 points in a 16 x 22 point image, its tip at (1, 1).
constexpr double arrowWidth = 16, arrowHeight = 22;
// Must stay equal to the first point of the path in drawArrow, or clicks would land beside the
// visible tip.
const Point arrowHotSpot(1, 1);

// The stroke comes after the fill because it is centred on the outline: its inner half covers the
// edge of the fill, and the full line width stays visible.
void fillAndStroke(GraphicsContext &context, const BezierPath &path, const Color &fill,
                   const Color &stroke, double lineWidth)
{
    context.setFillColor(fill);
    context.fillPath(path);
    context.setStrokeColor(stroke);
    context.setLineWidth(lineWidth);
    context.addPath(path);
    context.strokePath();
}

void drawArrow(GraphicsContext &context)
{
    // In flipped coordinates (y down).
    BezierPath arrow;
    // The path starts at the tip, goes down the left edge, around the tail and back along the
    // slanted right edge when it closes.
    arrow.moveTo({1, 1});
    arrow.lineTo({1, 17});
    arrow.lineTo({5, 13.5});
    arrow.lineTo({8, 20});
    arrow.lineTo({10.5, 19});
    arrow.lineTo({7.5, 12.5});
    arrow.lineTo({12.5, 12.5});
    arrow.closePath();
    fillAndStroke(context, arrow, Color::black(), Color::white(), 1);
}

} // namespace

void drawArrowAdornment(int adornment, const Rect &rect)
{
    // The drawing goes to whatever context is current, so the caller must have set one up; without
    // one nothing is drawn.
    GraphicsContext *context = GraphicsContext::current();
    if (!context)
        return;
    const Color lightGray = Color::deviceGray(2.0 / 3.0);
    switch (adornment) {
    case 1: {
        BezierPath square;
        square.appendRect(rect);
        fillAndStroke(*context, square, Color::black(), lightGray, 1);
        break;
    }
    case 2:
    // Both circles share the path and differ only in their colours.
    case 3: {
        BezierPath circle;
        circle.appendOvalInRect(rect);
        if (adornment == 2)
            fillAndStroke(*context, circle, Color::black(), lightGray, 1);
        else
            fillAndStroke(*context, circle, Color::white(), Color::deviceGray(0.5), 1);
        break;
    }
    case 4:
        fillAndStroke(*context, bezierPathWithCropMarkInRect(rect), Color::black(), lightGray, 1);
        break;
    default:
        break;
    }
}

CursorPtr arrowCursorWithAdornment(int adornment)
{
    QImage images[2];
    for (int i = 0; i < 2; ++i) {
        const double scale = i + 1;
        // The image is 19 x 25 points, or 38 x 50 pixels at scale 2. The adornment's rectangle
        // runs from (10, 16) to (16, 22), which leaves 3 points at the right and bottom for its
        // stroke and shadow.
        auto context = CairoContext::forBitmap(int((arrowWidth + 3) * scale),
                                               int((arrowHeight + 3) * scale), scale, true);
        // drawArrowAdornment takes no context argument and draws into the current one, so the
        // bitmap has to be current while it runs.
        GraphicsContextScope scope(*context);
        drawArrow(*context);
        // Set after the arrow is drawn, so the shadow and the hard, unsmoothed edges apply to the
        // adornment alone.
        context->setShadow({1, -1}, 3, Color::deviceGray(1, 0.65));
        context->setShouldAntialias(false);
        drawArrowAdornment(adornment, Rect(arrowWidth - 6, arrowHeight - 6, 6, 6));
        images[i] = context->image().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        images[i].setDevicePixelRatio(scale);
    }
    return std::make_shared<Cursor>(images[0], images[1], arrowHotSpot);
}

// --- events

Size scaledDeltaForView(const Event &event, const View &view)
{
    // Only the amounts are taken from the conversion, as a flipped view can turn the sign of the
    // height. If a view halves the units, a movement of (10, -4) gives (5, -2) whether or not it
    // is flipped.
    const Size converted = view.convertSizeFromView(Size(event.deltaX(), event.deltaY()), nullptr);
    return {event.deltaX() < 0 ? -std::abs(converted.width) : std::abs(converted.width),
            event.deltaY() < 0 ? -std::abs(converted.height) : std::abs(converted.height)};
}

} // namespace VRNAppKit
