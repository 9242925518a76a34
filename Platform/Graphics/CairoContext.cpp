/*
 * Carries out drawing calls on Cairo: paths, colours, gradients, images, PDF pages, text, shadows
 * and layers. A stack of State records runs in step with Cairo's own save stack, so the two must
 * be pushed and popped together. Alpha, blend mode, colours and shadow wait in State and reach
 * Cairo at paint time, mainly through paint(), which runs a drawing step and hands it the alpha to
 * use. Plain opaque drawing goes through setOpaqueSource(). Shadows and pattern cells are measured
 * in the base matrix fixed at set-up; converted images and font faces are cached across contexts.
 */
#include "Graphics/CairoContext.h"

#include "Graphics/GlyphRun.h"
#include "Graphics/Image.h"
#include "Graphics/Pattern.h"
#include "Graphics/PictureReading.h"
#include "Graphics/PlacedPDFPage.h"
#include "Graphics/PopplerLibrary.h"
#include "PDF/PDFFileModule.h"
#include "Runtime/Log.h"

#include <QFileInfo>
#include <QHash>
#include <QUrl>

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <list>
#include <mutex>

namespace platform {

namespace {

// Cairo takes its arguments as xx, yx, xy, yy, x0, y0, so m12 is the share of x in the new y. With
// (2, 0, 0, -2, 0, 100) the point (5, 10) lands at (10, 80).
cairo_matrix_t toCairo(const AffineTransform &t)
{
    cairo_matrix_t m;
    cairo_matrix_init(&m, t.m11, t.m12, t.m21, t.m22, t.tX, t.tY);
    return m;
}

// Must read the fields in the order toCairo() writes them; with yx and xy swapped, a rotation
// would come back turned the other way.
AffineTransform fromCairo(const cairo_matrix_t &m)
{
    return AffineTransform(m.xx, m.yx, m.xy, m.yy, m.x0, m.y0);
}

cairo_operator_t operatorFor(BlendMode mode)
{
    switch (mode) {
    case BlendMode::Normal:
        return CAIRO_OPERATOR_OVER;
    case BlendMode::Multiply:
        return CAIRO_OPERATOR_MULTIPLY;
    case BlendMode::Screen:
        return CAIRO_OPERATOR_SCREEN;
    case BlendMode::Overlay:
        return CAIRO_OPERATOR_OVERLAY;
    case BlendMode::Darken:
        return CAIRO_OPERATOR_DARKEN;
    case BlendMode::Lighten:
        return CAIRO_OPERATOR_LIGHTEN;
    case BlendMode::ColorDodge:
        return CAIRO_OPERATOR_COLOR_DODGE;
    case BlendMode::ColorBurn:
        return CAIRO_OPERATOR_COLOR_BURN;
    case BlendMode::SoftLight:
        return CAIRO_OPERATOR_SOFT_LIGHT;
    case BlendMode::HardLight:
        return CAIRO_OPERATOR_HARD_LIGHT;
    case BlendMode::Difference:
        return CAIRO_OPERATOR_DIFFERENCE;
    case BlendMode::Exclusion:
        return CAIRO_OPERATOR_EXCLUSION;
    case BlendMode::Hue:
        return CAIRO_OPERATOR_HSL_HUE;
    case BlendMode::Saturation:
        return CAIRO_OPERATOR_HSL_SATURATION;
    case BlendMode::Color:
        return CAIRO_OPERATOR_HSL_COLOR;
    case BlendMode::Luminosity:
        return CAIRO_OPERATOR_HSL_LUMINOSITY;
    }
    // Reached by a value that no case lists, which then paints like Normal.
    return CAIRO_OPERATOR_OVER;
}

// The rule is part of Cairo's graphics state and governs both cairo_fill and cairo_clip. Callers
// outside a cairo_save put the former rule back themselves where it must not linger.
void setFillRule(cairo_t *cr, WindingRule rule)
{
    cairo_set_fill_rule(cr, rule == WindingRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD
                                                         : CAIRO_FILL_RULE_WINDING);
}

// Box blur of an A8 surface, three passes each way (close to a Gaussian of
// the given radius in pixels).
void blurAlpha(cairo_surface_t *surface, double radius)
{
    // r is the reach of the box to each side: a radius of 4 gives r 2 and a box of 5 pixels. A
    // radius below 1 rounds to 0 and leaves the surface sharp.
    const int r = int(std::lround(radius / 2));
    if (r < 1)
        return;
    // Pending drawing has to reach the pixels before they are read directly, and the mark_dirty
    // call at the end tells Cairo that they have changed behind its back.
    cairo_surface_flush(surface);
    const int w = cairo_image_surface_get_width(surface);
    const int h = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    unsigned char *data = cairo_image_surface_get_data(surface);
    // Holds the unblurred values of one row or column, because the result is written in place
    // while the running sum still needs the old values behind it. Sized for the longer side, so
    // that it serves both directions.
    std::vector<int> line(size_t(std::max(w, h)));
    auto pass = [&](int count, int length, auto at) {
        for (int i = 0; i < count; ++i) {
            for (int j = 0; j < length; ++j)
                line[size_t(j)] = *at(i, j);
            int sum = 0;
            for (int j = -r; j <= r; ++j)
                sum += line[size_t(std::clamp(j, 0, length - 1))];
            for (int j = 0; j < length; ++j) {
                *at(i, j) = (unsigned char)(sum / (2 * r + 1));
                sum += line[size_t(std::clamp(j + r + 1, 0, length - 1))];
                sum -= line[size_t(std::clamp(j - r, 0, length - 1))];
            }
        }
    };
    for (int k = 0; k < 3; ++k) {
        // Rows first, then columns: two one-way blurs together make a square box.
        pass(h, w, [&](int y, int x) { return data + y * stride + x; });
        pass(w, h, [&](int x, int y) { return data + y * stride + x; });
    }
    cairo_surface_mark_dirty(surface);
}

// Gives the caller a new surface to destroy. On failure this is Cairo's error surface and not
// null, so the status has to be checked before use.
cairo_surface_t *surfaceFromQImage(const QImage &source)
{
    const QImage image = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    cairo_surface_t *surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.width(), image.height());
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
        return surface;
    cairo_surface_flush(surface);
    unsigned char *data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    // Copied row by row because the two strides may differ. Both formats hold premultiplied 32-bit
    // pixels in the machine's byte order, so the bytes need no conversion.
    for (int y = 0; y < image.height(); ++y)
        memcpy(data + y * stride, image.constScanLine(y), size_t(image.width()) * 4);
    cairo_surface_mark_dirty(surface);
    return surface;
}

// Display surfaces of images, kept for the images drawn most recently so that
// redrawing a view does not convert its images again. An entry holds the
// image's pixel data (shared, not copied), so the data it is keyed by stays
// alive and unique while cached. Returns a new reference, or null.
cairo_surface_t *displaySurface(const Image &image)
{
    struct SurfaceRelease
    {
        void operator()(cairo_surface_t *surface) const { cairo_surface_destroy(surface); }
    };
    // The data, alpha, colour space, dimensions and bit depth together decide whether an entry
    // fits, since the same bytes can be read as a different picture under another width or colour
    // space.
    struct Entry
    {
        QByteArray data;
        // Compared by address alone, so the entry has to hold it: otherwise the address could pass
        // to another alpha plane while the entry is still listed.
        QByteArray alpha;
        ColorSpacePtr space;
        int width, height, bits;
        std::unique_ptr<cairo_surface_t, SurfaceRelease> surface; // the cache's reference
        // Size of the converted surface only; the image data that the entry keeps alive is not
        // counted against the limit.
        qint64 bytes;
    };
    // Guards the list, the index and the byte count together. It is not held during the conversion
    // below, so a slow image does not hold up other threads that only look one up.
    static std::mutex mutex;
    static std::list<Entry> entries; // most recent first
    // The entries by pixel-data address, so that a view of many images finds
    // each one without walking the list.
    static QMultiHash<const char *, std::list<Entry>::iterator> index;
    static qint64 cachedBytes = 0;
    constexpr qint64 limit = 128 * 1024 * 1024;
    {
        std::lock_guard guard(mutex);
        for (auto found = index.constFind(image.data().constData());
             found != index.constEnd() && found.key() == image.data().constData(); ++found) {
            const auto it = found.value();
            if (it->data.size() == image.data().size() &&
                it->alpha.constData() == image.alpha().constData() && it->width == image.width() &&
                it->height == image.height() && it->bits == image.bitsPerComponent() &&
                equalColorSpaces(it->space, image.colorSpace())) {
                // splice moves the node without invalidating its iterator, so the index stays
                // right although the entry is now at the front.
                entries.splice(entries.begin(), entries, it);
                // The caller gets a reference of its own and may go on using the surface even if
                // the entry is evicted meanwhile.
                return cairo_surface_reference(it->surface.get());
            }
        }
    }
    const QImage converted = image.toQImage();
    if (converted.isNull())
        return nullptr;
    cairo_surface_t *surface = surfaceFromQImage(converted);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    // Widened before multiplying, so that large dimensions do not overflow int. 2000 by 2000
    // pixels come to 16,000,000 bytes and are kept; 4000 by 3000 come to 48,000,000, above a
    // quarter of the limit (33,554,432), and are converted afresh each time.
    const qint64 bytes = qint64(image.width()) * image.height() * 4;
    if (bytes > limit / 4)
        return surface; // too large to keep
    std::lock_guard guard(mutex);
    // The entry takes an extra reference; the one from creating the surface goes to the caller.
    entries.push_front(Entry{
        image.data(), image.alpha(), image.colorSpace(), image.width(), image.height(),
        image.bitsPerComponent(),
        std::unique_ptr<cairo_surface_t, SurfaceRelease>(cairo_surface_reference(surface)), bytes});
    index.insert(entries.front().data.constData(), entries.begin());
    cachedBytes += bytes;
    // Evicts from the least recently used end. The index pair must go first, while the entry can
    // still supply its key and iterator. The new entry survives, as by itself it is at most a
    // quarter of the limit.
    while (cachedBytes > limit && !entries.empty()) {
        const auto last = std::prev(entries.end());
        index.remove(last->data.constData(), last);
        cachedBytes -= last->bytes;
        entries.pop_back();
    }
    return surface;
}

// Cairo font faces for (file, face index), made once and kept for the process.
cairo_font_face_t *fontFace(const QString &file, int index)
{
    static std::mutex mutex;
    static FT_Library library = nullptr;
    static QHash<QString, cairo_font_face_t *> faces;
    // Only the address of this key matters to Cairo: it names the slot under which the FreeType
    // face is attached below.
    static const cairo_user_data_key_t key{};
    std::lock_guard guard(mutex);
    const QString cacheKey = file + QLatin1Char('#') + QString::number(index);
    auto found = faces.constFind(cacheKey);
    if (found != faces.constEnd())
        return found.value();
    cairo_font_face_t *result = nullptr;
    // A failed start leaves library null, so the next font that is not cached yet tries again.
    if (!library && FT_Init_FreeType(&library) != 0)
        library = nullptr;
    FT_Face face = nullptr;
    if (library && FT_New_Face(library, QFile::encodeName(file).constData(), index, &face) == 0) {
        result = cairo_ft_font_face_create_for_ft_face(face, 0);
        // The Cairo face uses the FreeType face without owning it. Attaching it as user data ties
        // the two lifetimes together: the FreeType face is closed when the Cairo face goes. If
        // attaching fails, both are released by hand, the Cairo face first.
        if (cairo_font_face_set_user_data(result, &key, face, [](void *f) {
                FT_Done_Face(static_cast<FT_Face>(f));
            }) != CAIRO_STATUS_SUCCESS) {
            cairo_font_face_destroy(result);
            FT_Done_Face(face);
            result = nullptr;
        }
    }
    // Failures are stored too, as null, so a font that cannot be opened is not tried again for
    // every run of text. A file that appears later under the same path is therefore not noticed.
    faces.insert(cacheKey, result);
    return result;
}

// The page's chosen box and rotation; false (logged when the file is to
// blame) when they cannot be had.
bool pageGeometry(const PlacedPDFPage &page, PDFPageGeometry *geometry)
{
    QString failure;
    const PDFFileFunctions *functions = pdfFileFunctions(&failure);
    if (!functions) {
        log(QStringLiteral("Cannot draw the PDF file %1: %2").arg(page.filePath, failure));
        return false;
    }
    // The box is passed on by its number, which works only while both enumerations count alike;
    // this pins the value of Art at compile time.
    static_assert(int(PDFBox::Art) == int(PDFImportedDocument::Box::Art));
    if (functions->pageGeometry(page.filePath, page.pageIndex,
                                PDFImportedDocument::Box(int(page.box)), geometry, &failure))
        return true;
    // An empty text means that there is nothing to report, and the page is skipped silently. Page
    // indexes count from 0 and the message from 1, so index 0 is logged as page 1.
    if (!failure.isEmpty())
        log(QStringLiteral("Cannot read the PDF page %1 of %2: %3")
                .arg(page.pageIndex + 1)
                .arg(page.filePath, failure));
    return false;
}

} // namespace

// Takes its own reference, so the caller still has to release the one it holds. The matrix found
// on the context now becomes the base, so a transform meant to belong to the base has to be set
// before this.
CairoContext::CairoContext(cairo_t *cairo, bool drawingToScreen)
    : m_cairo(cairo_reference(cairo)), m_drawingToScreen(drawingToScreen)
{
    cairo_matrix_t m;
    cairo_get_matrix(m_cairo, &m);
    setUp(fromCairo(m));
}

CairoContext::CairoContext(QImage &target, double pixelsPerPoint, bool flipped,
                           bool drawingToScreen)
    : m_drawingToScreen(drawingToScreen)
{
    // An unsuitable target gets a private surface of one pixel instead, so that later calls still
    // have a valid context to work on; the target itself is left untouched.
    if (target.format() != QImage::Format_ARGB32_Premultiplied || target.isNull()) {
        m_ownSurface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
        m_cairo = cairo_create(m_ownSurface);
        setUp(AffineTransform());
        return;
    }
    // Cairo draws straight into the image's own memory, without a copy. The image must outlive
    // this context and must not be resized or reassigned while it is in use.
    cairo_surface_t *surface =
        cairo_image_surface_create_for_data(target.bits(), CAIRO_FORMAT_ARGB32, target.width(),
                                            target.height(), int(target.bytesPerLine()));
    m_cairo = cairo_create(surface);
    // The Cairo context holds its own reference, and m_ownSurface stays null, so image() returns a
    // null image for this kind of context.
    cairo_surface_destroy(surface);
    const double s = pixelsPerPoint > 0 ? pixelsPerPoint : 1.0;
    // Flipped space runs downwards like the pixel rows. Otherwise y is turned over and shifted by
    // the height: with 100 rows at 2 pixels per point, y 0 falls on the bottom edge (100) and y 50
    // on the top (0).
    setUp(flipped ? AffineTransform(s, 0, 0, s, 0, 0)
                  : AffineTransform(s, 0, 0, -s, 0, double(target.height())));
}

// Takes over the caller's references to both the surface and the context, and the destructor
// releases them. A caller that needs the surface afterwards has to add a reference first, as
// createPatternSource() does.
CairoContext::CairoContext(cairo_surface_t *surface, cairo_t *cairo, const AffineTransform &base,
                           bool drawingToScreen)
    : m_ownSurface(surface), m_cairo(cairo), m_drawingToScreen(drawingToScreen)
{
    setUp(base);
}

std::unique_ptr<CairoContext> CairoContext::forBitmap(int widthPixels, int heightPixels,
                                                      double pixelsPerPoint, bool flipped)
{
    // Dimensions below 1 are raised to 1. The surface belongs to the new context, which is what
    // lets image() read the result.
    cairo_surface_t *surface = cairo_image_surface_create(
        CAIRO_FORMAT_ARGB32, std::max(1, widthPixels), std::max(1, heightPixels));
    cairo_t *cr = cairo_create(surface);
    const double s = pixelsPerPoint > 0 ? pixelsPerPoint : 1.0;
    const AffineTransform base = flipped ? AffineTransform(s, 0, 0, s, 0, 0)
                                         : AffineTransform(s, 0, 0, -s, 0, double(heightPixels));
    return std::unique_ptr<CairoContext>(new CairoContext(surface, cr, base, false));
}

// Each constructor has to run this once, after m_cairo is set: it pushes the bottom State that
// state() relies on. The line width is set explicitly because Cairo's own default is 2.
void CairoContext::setUp(const AffineTransform &base)
{
    m_base = base;
    cairo_matrix_t m = toCairo(base);
    cairo_set_matrix(m_cairo, &m);
    cairo_set_line_width(m_cairo, 1.0);
    cairo_set_miter_limit(m_cairo, 10.0);
    m_states.push_back(State());
}

CairoContext::~CairoContext()
{
    // Otherwise the current context would be left pointing at a destroyed object.
    if (GraphicsContext::current() == this)
        GraphicsContext::setCurrent(nullptr);
    cairo_destroy(m_cairo);
    if (m_ownSurface)
        cairo_surface_destroy(m_ownSurface);
}

QImage CairoContext::image() const
{
    if (!m_ownSurface)
        return QImage();
    cairo_surface_flush(m_ownSurface);
    const int w = cairo_image_surface_get_width(m_ownSurface);
    const int h = cairo_image_surface_get_height(m_ownSurface);
    // This QImage only borrows the surface's memory. Converting to the unpremultiplied format
    // makes a separate copy, so the returned image stays valid after the context is gone or draws
    // on.
    QImage result(cairo_image_surface_get_data(m_ownSurface), w, h,
                  cairo_image_surface_get_stride(m_ownSurface),
                  QImage::Format_ARGB32_Premultiplied);
    return result.convertToFormat(QImage::Format_ARGB32);
}

// --- graphics state

void CairoContext::saveGState()
{
    cairo_save(m_cairo);
    State copy = state();
    // A save made inside a layer copies the layer's state. Without clearing the mark,
    // restoreGState() would refuse to undo that save, and endTransparencyLayer() would stop at it
    // too early.
    copy.isLayer = false;
    m_states.push_back(copy);
}

void CairoContext::restoreGState()
{
    // The bottom state stays for the life of the context. A layer's state is left for
    // endTransparencyLayer(), because its Cairo group has to be popped before the matching
    // cairo_restore.
    if (m_states.size() <= 1 || state().isLayer)
        return;
    m_states.pop_back();
    cairo_restore(m_cairo);
}

Rect CairoContext::clipBoundingBox() const
{
    double x1, y1, x2, y2;
    // The extents come in the current user space, so the same clip gives other numbers after the
    // CTM changes. An empty clip gives an empty rectangle.
    cairo_clip_extents(m_cairo, &x1, &y1, &x2, &y2);
    return x2 > x1 && y2 > y1 ? Rect(x1, y1, x2 - x1, y2 - y1) : Rect();
}

AffineTransform CairoContext::ctm() const
{
    cairo_matrix_t m;
    cairo_get_matrix(m_cairo, &m);
    return fromCairo(m);
}

void CairoContext::concatCTM(const AffineTransform &transform)
{
    cairo_matrix_t m = toCairo(transform);
    // Inverting is only a test for singularity, but it overwrites m, which is why the matrix is
    // built again below.
    cairo_status_t status = cairo_matrix_invert(&m);
    if (status != CAIRO_STATUS_SUCCESS)
        return; // a singular matrix would put the Cairo context in an error state
    m = toCairo(transform);
    // The new transform applies to coordinates before the existing ones: under a scale of 2,
    // adding a translation by 10 moves the origin by 20 device pixels.
    cairo_transform(m_cairo, &m);
}

// --- path

void CairoContext::beginPath()
{
    cairo_new_path(m_cairo);
}

void CairoContext::moveTo(double x, double y)
{
    cairo_move_to(m_cairo, x, y);
}

void CairoContext::lineTo(double x, double y)
{
    if (!cairo_has_current_point(m_cairo))
        cairo_move_to(m_cairo, x, y);
    else
        cairo_line_to(m_cairo, x, y);
}

void CairoContext::curveTo(double c1x, double c1y, double c2x, double c2y, double x, double y)
{
    // With no current point the curve starts at its first control point.
    if (!cairo_has_current_point(m_cairo))
        cairo_move_to(m_cairo, c1x, c1y);
    cairo_curve_to(m_cairo, c1x, c1y, c2x, c2y, x, y);
}

void CairoContext::closePath()
{
    cairo_close_path(m_cairo);
}

bool CairoContext::isPathEmpty() const
{
    cairo_path_t *path = cairo_copy_path(m_cairo);
    const bool empty = path->num_data == 0;
    cairo_path_destroy(path);
    return empty;
}

// --- painting

bool CairoContext::setSource(const Color &color, double *paintAlpha)
{
    // On success the colour's alpha is handed back through paintAlpha and is not part of the
    // source, so callers multiply it with the state's alpha themselves: 0.5 and 0.5 paint at 0.25.
    // On failure neither the source nor paintAlpha has been changed.
    if (!color.isValid())
        return false;
    if (color.colorSpace()->kind() == ColorSpace::Kind::Pattern) {
        if (!color.pattern())
            return false;
        cairo_pattern_t *pattern = createPatternSource(*color.pattern());
        if (!pattern)
            return false;
        cairo_set_source(m_cairo, pattern);
        // The context keeps its own reference to the source, so the one from creating the pattern
        // can go at once.
        cairo_pattern_destroy(pattern);
        *paintAlpha = color.alpha();
        return true;
    }
    const RGBA rgba = color.toRGBA();
    cairo_set_source_rgb(m_cairo, rgba.red, rgba.green, rgba.blue);
    *paintAlpha = rgba.alpha;
    return true;
}

void CairoContext::paint(const std::function<void(double alpha)> &step)
{
    // Runs step inside a save, so that a source, clip or matrix it sets does not outlast the call.
    // With a shadow, step draws into a group first, because the shadow is made from the finished
    // shape. The state's alpha is applied within the group, so the group is painted at full
    // strength and its shadow fades along with it.
    const State &s = state();
    const cairo_operator_t op = operatorFor(s.blend);
    if (!s.shadowColor.isValid()) {
        cairo_save(m_cairo);
        cairo_set_operator(m_cairo, op);
        step(s.alpha);
        cairo_restore(m_cairo);
        return;
    }
    cairo_push_group(m_cairo);
    step(s.alpha);
    cairo_pattern_t *group = cairo_pop_group(m_cairo);
    cairo_save(m_cairo);
    // Set after the group is closed, so the blend mode acts between the finished group and what
    // lies beneath it.
    cairo_set_operator(m_cairo, op);
    // The shadow goes down first so that the content covers it.
    drawShadow(group);
    cairo_set_source(m_cairo, group);
    cairo_paint(m_cairo);
    cairo_restore(m_cairo);
    cairo_pattern_destroy(group);
}

void CairoContext::drawShadow(cairo_pattern_t *group)
{
    const State &s = state();
    // Device-space bounds of what may be drawn, grown by the blur.
    double x1, y1, x2, y2;
    cairo_clip_extents(m_cairo, &x1, &y1, &x2, &y2);
    double xs[4] = {x1, x2, x2, x1}, ys[4] = {y1, y1, y2, y2};
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    // All four corners are mapped because under a rotated CTM the user-space box is no longer
    // upright on the device, and two corners would not give its bounds.
    for (int i = 0; i < 4; ++i) {
        cairo_user_to_device(m_cairo, &xs[i], &ys[i]);
        minX = std::min(minX, xs[i]);
        maxX = std::max(maxX, xs[i]);
        minY = std::min(minY, ys[i]);
        maxY = std::max(maxY, ys[i]);
    }
    // Mean scale of the base matrix: at 2 pixels per point the determinant is 4 in size and the
    // scale 2, so a blur of 3 becomes 6 pixels.
    const double scale = std::sqrt(std::abs(m_base.determinant()));
    const double blur = s.shadowBlur * scale;
    // Uses the base and not the CTM, so shadows keep their direction and length when the drawing
    // is rotated or scaled. In an unflipped base at 2 pixels per point, an offset of (0, -3) comes
    // to (0, 6), six pixels down.
    const Point offset = m_base.transformVector(Point(s.shadowOffset.width, s.shadowOffset.height));
    // The shadow of content at p lands at p + offset: sample the content
    // from the area the shadow can cover, shifted back.
    const int x0 = int(std::floor(minX - std::abs(offset.x) - blur));
    const int y0 = int(std::floor(minY - std::abs(offset.y) - blur));
    // Grown on both sides by offset and blur: a clip 100 pixels wide with an offset of 6 and a
    // blur of 4 gives 100 + 2 * 10 + 1 = 121. The extra pixel makes up for rounding the origin
    // down.
    const int w = int(std::ceil(maxX - minX + 2 * (std::abs(offset.x) + blur))) + 1;
    const int h = int(std::ceil(maxY - minY + 2 * (std::abs(offset.y) + blur))) + 1;
    // A mask this large is not made: the shadow is left out and paint() still draws the content.
    if (w <= 0 || h <= 0 || w > 16384 || h > 16384)
        return;
    // An A8 surface keeps alpha only, so the shadow takes the shape and opacity of the content but
    // none of its colours.
    cairo_surface_t *mask = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    cairo_t *mc = cairo_create(mask);
    cairo_matrix_t groupMatrix;
    // The group's matrix fits the user space of m_cairo. The mask is drawn in device pixels, so
    // the identity stands in for it meanwhile. The old matrix must be put back, because paint()
    // uses the group as its source right after this.
    cairo_pattern_get_matrix(group, &groupMatrix);
    cairo_matrix_t identity;
    cairo_matrix_init_identity(&identity);
    cairo_pattern_set_matrix(group, &identity);
    // Brings device pixel (x0, y0) to the mask's corner (0, 0).
    cairo_translate(mc, -x0, -y0);
    cairo_set_source(mc, group);
    cairo_paint(mc);
    cairo_destroy(mc);
    cairo_pattern_set_matrix(group, &groupMatrix);
    blurAlpha(mask, blur);

    const RGBA color = s.shadowColor.toRGBA();
    cairo_save(m_cairo);
    cairo_identity_matrix(m_cairo);
    cairo_set_source_rgba(m_cairo, color.red, color.green, color.blue, color.alpha);
    // Under the identity matrix the mask is placed in device pixels, at its own origin plus the
    // offset. The operator is still the blend mode that paint() set.
    cairo_mask_surface(m_cairo, mask, x0 + offset.x, y0 + offset.y);
    cairo_restore(m_cairo);
    cairo_surface_destroy(mask);
}

const std::shared_ptr<const Color> &CairoContext::blackColor()
{
    static const auto black = std::make_shared<const Color>(Color::black());
    return black;
}

bool CairoContext::setOpaqueSource(const Color &color)
{
    // Lets callers skip paint() when it would add nothing: no shadow, Normal blending, full alpha
    // and a plain opaque colour. False means that the source is unchanged and the caller must take
    // the general route. Cairo's operator is checked as well, because the short route draws with
    // whatever operator is set, and a context passed in from outside may carry another.
    const State &s = state();
    if (s.shadowColor.isValid() || s.blend != BlendMode::Normal || s.alpha < 1 ||
        !color.isValid() || color.colorSpace()->kind() == ColorSpace::Kind::Pattern ||
        cairo_get_operator(m_cairo) != CAIRO_OPERATOR_OVER)
        return false;
    const RGBA rgba = color.toRGBA();
    if (rgba.alpha < 1)
        return false;
    cairo_set_source_rgb(m_cairo, rgba.red, rgba.green, rgba.blue);
    return true;
}

namespace {

// The line attributes of a Cairo context, put back as they were when the
// scope ends.
class SavedLineAttributes
{
public:
    // Keeps the state's width as well as Cairo's, since setLineWidth() stores the raw value in one
    // and a clamped value in the other. The state's width is held by reference, so the State it
    // belongs to must stay in place until the scope ends.
    SavedLineAttributes(cairo_t *cairo, double &stateWidth)
        : m_cairo(cairo), m_stateWidth(stateWidth), m_savedStateWidth(stateWidth),
          m_width(cairo_get_line_width(cairo)), m_cap(cairo_get_line_cap(cairo)),
          m_join(cairo_get_line_join(cairo)), m_miter(cairo_get_miter_limit(cairo)),
          m_dashes(size_t(cairo_get_dash_count(cairo)))
    {
        if (!m_dashes.empty())
            cairo_get_dash(cairo, m_dashes.data(), &m_offset);
    }
    ~SavedLineAttributes()
    {
        m_stateWidth = m_savedStateWidth;
        cairo_set_line_width(m_cairo, m_width);
        cairo_set_line_cap(m_cairo, m_cap);
        cairo_set_line_join(m_cairo, m_join);
        cairo_set_miter_limit(m_cairo, m_miter);
        // With no saved dashes the count is 0, which switches dashing off again.
        cairo_set_dash(m_cairo, m_dashes.data(), int(m_dashes.size()), m_offset);
    }
    SavedLineAttributes(const SavedLineAttributes &) = delete;
    SavedLineAttributes &operator=(const SavedLineAttributes &) = delete;

private:
    cairo_t *m_cairo;
    double &m_stateWidth;
    double m_savedStateWidth;
    double m_width;
    cairo_line_cap_t m_cap;
    cairo_line_join_t m_join;
    double m_miter;
    std::vector<double> m_dashes;
    double m_offset = 0;
};

} // namespace

void CairoContext::strokePath(const BezierPath &path)
{
    // Taken before beginStrokeOfPath(), so that what is saved are the attributes from before this
    // path.
    SavedLineAttributes saved(m_cairo, state().lineWidth);
    beginStrokeOfPath(path);
    strokePath();
}

void CairoContext::strokePathInColor(const BezierPath &path, const Color &color)
{
    // The width is tested first, so a hairline goes to the general route before the source is
    // touched: a width of 0 needs the one-pixel handling in strokePath().
    if (path.lineWidth() <= 0 || !setOpaqueSource(color)) {
        GraphicsContext::strokePathInColor(path, color);
        return;
    }
    SavedLineAttributes saved(m_cairo, state().lineWidth);
    beginStrokeOfPath(path);
    cairo_stroke(m_cairo);
}

void CairoContext::fillPathInColor(const BezierPath &path, const Color &color)
{
    if (!setOpaqueSource(color)) {
        GraphicsContext::fillPathInColor(path, color);
        return;
    }
    beginPath();
    addPath(path);
    // No cairo_save surrounds this short route, so the fill rule has to be put back by hand.
    const cairo_fill_rule_t rule = cairo_get_fill_rule(m_cairo);
    setFillRule(m_cairo, path.windingRule());
    cairo_fill(m_cairo);
    cairo_set_fill_rule(m_cairo, rule);
}

void CairoContext::fillPath(WindingRule rule)
{
    if (setOpaqueSource(*state().fill)) {
        // An opaque colour: filled from the current path as it stands.
        const cairo_fill_rule_t saved = cairo_get_fill_rule(m_cairo);
        setFillRule(m_cairo, rule);
        cairo_fill(m_cairo);
        cairo_set_fill_rule(m_cairo, saved);
        return;
    }
    // The path is not covered by cairo_save, so it is taken out here and added again inside the
    // step. The copy holds user-space coordinates and must be appended under the same CTM. Both
    // routes leave the current path empty.
    cairo_path_t *path = cairo_copy_path(m_cairo);
    cairo_new_path(m_cairo);
    if (path->num_data > 0) {
        const Color &color = *state().fill;
        paint([&](double alpha) {
            double colorAlpha = 1;
            if (!setSource(color, &colorAlpha))
                return;
            cairo_append_path(m_cairo, path);
            setFillRule(m_cairo, rule);
            if (alpha * colorAlpha >= 1) {
                // Opaque: filled straight, without a clip mask of the path.
                cairo_fill(m_cairo);
                return;
            }
            // cairo_fill has no alpha argument, so a translucent fill clips to the path and paints
            // the source through it: a state alpha of 0.5 and a colour alpha of 0.8 paint at 0.4.
            cairo_clip(m_cairo);
            cairo_paint_with_alpha(m_cairo, alpha * colorAlpha);
        });
    }
    cairo_path_destroy(path);
}

void CairoContext::strokePath()
{
    // A width of 0 or less means a hairline, which needs the device matrix and so cannot take the
    // short route.
    if (state().lineWidth > 0 && setOpaqueSource(*state().stroke)) {
        cairo_stroke(m_cairo);
        return;
    }
    cairo_path_t *path = cairo_copy_path(m_cairo);
    cairo_new_path(m_cairo);
    if (path->num_data > 0) {
        const Color &color = *state().stroke;
        const bool hairline = state().lineWidth <= 0;
        paint([&](double alpha) {
            double colorAlpha = 1;
            // An opaque stroke goes straight to the surface; a translucent
            // one through a group, so that where the stroke crosses itself
            // it is not darker.
            if (alpha * colorAlpha >= 1 && color.isValid() &&
                color.colorSpace()->kind() != ColorSpace::Kind::Pattern &&
                color.toRGBA().alpha >= 1) {
                setSource(color, &colorAlpha);
                cairo_append_path(m_cairo, path);
                // The path is already appended and fixed on the device, so changing the matrix now
                // affects only the pen: a width of 1 becomes one device pixel at any zoom.
                if (hairline) {
                    cairo_identity_matrix(m_cairo);
                    cairo_set_line_width(m_cairo, 1.0);
                }
                cairo_stroke(m_cairo);
                return;
            }
            // The group covers only the whole device pixels the stroke can
            // touch, so that a translucent stroke costs its own area and not
            // that of the clip (a whole window on screen).
            cairo_append_path(m_cairo, path);
            // Kept because the hairline case switches to the identity to measure, while the path
            // and a pattern source must later be set under the user's matrix.
            cairo_matrix_t user;
            cairo_get_matrix(m_cairo, &user);
            if (hairline) {
                cairo_identity_matrix(m_cairo);
                cairo_set_line_width(m_cairo, 1.0);
            }
            double x1, y1, x2, y2;
            cairo_stroke_extents(m_cairo, &x1, &y1, &x2, &y2);
            double xs[4] = {x1, x2, x2, x1}, ys[4] = {y1, y1, y2, y2};
            double minX = HUGE_VAL, minY = HUGE_VAL, maxX = -HUGE_VAL, maxY = -HUGE_VAL;
            for (int i = 0; i < 4; ++i) {
                cairo_user_to_device(m_cairo, &xs[i], &ys[i]);
                minX = std::min(minX, xs[i]);
                maxX = std::max(maxX, xs[i]);
                minY = std::min(minY, ys[i]);
                maxY = std::max(maxY, ys[i]);
            }
            cairo_new_path(m_cairo);
            // Written as a negation so that extents that are not numbers end here as well: they
            // fail each comparison and leave the bounds at their starting infinities.
            if (!(minX <= maxX && minY <= maxY))
                return; // nothing to stroke
            cairo_identity_matrix(m_cairo);
            // One spare pixel on each side: bounds from 10.4 to 20.2 give a rectangle from 9 with
            // a width of 21 - 10 + 2 = 13, up to 22.
            cairo_rectangle(m_cairo, std::floor(minX) - 1, std::floor(minY) - 1,
                            std::ceil(maxX) - std::floor(minX) + 2,
                            std::ceil(maxY) - std::floor(minY) + 2);
            // Has to come before cairo_push_group, which sizes the group's surface by the clip in
            // force.
            cairo_clip(m_cairo);
            cairo_set_matrix(m_cairo, &user);
            cairo_push_group(m_cairo);
            if (!setSource(color, &colorAlpha)) {
                // The group is open already, so it must be popped and thrown away even when there
                // is nothing to draw.
                cairo_pattern_destroy(cairo_pop_group(m_cairo));
                return;
            }
            cairo_append_path(m_cairo, path);
            if (hairline) {
                // The thinnest line the device draws: one pixel.
                cairo_identity_matrix(m_cairo);
                cairo_set_line_width(m_cairo, 1.0);
            }
            cairo_stroke(m_cairo);
            cairo_pop_group_to_source(m_cairo);
            // The stroke was drawn opaque into the group, and both alphas are applied here once,
            // to the whole of it.
            cairo_paint_with_alpha(m_cairo, alpha * colorAlpha);
        });
    }
    cairo_path_destroy(path);
}

void CairoContext::clip(WindingRule rule)
{
    // A clip can only narrow the one in force; restoreGState() brings the wider one back.
    // cairo_clip also uses up the current path.
    setFillRule(m_cairo, rule);
    cairo_clip(m_cairo);
}

// --- line attributes

void CairoContext::setLineWidth(double width)
{
    // The state keeps the width as given, because strokePath() recognises a hairline by a value of
    // 0 or less, while Cairo gets no negative width.
    state().lineWidth = width;
    cairo_set_line_width(m_cairo, std::max(width, 0.0));
}

void CairoContext::setLineCap(LineCapStyle cap)
{
    cairo_set_line_cap(m_cairo, cap == LineCapStyle::Round    ? CAIRO_LINE_CAP_ROUND
                                : cap == LineCapStyle::Square ? CAIRO_LINE_CAP_SQUARE
                                                              : CAIRO_LINE_CAP_BUTT);
}

void CairoContext::setLineJoin(LineJoinStyle join)
{
    cairo_set_line_join(m_cairo, join == LineJoinStyle::Round   ? CAIRO_LINE_JOIN_ROUND
                                 : join == LineJoinStyle::Bevel ? CAIRO_LINE_JOIN_BEVEL
                                                                : CAIRO_LINE_JOIN_MITER);
}

void CairoContext::setMiterLimit(double limit)
{
    // The ratio of miter length to line width is at least 1 at any join, so a lower limit would
    // have no further effect.
    cairo_set_miter_limit(m_cairo, std::max(limit, 1.0));
}

void CairoContext::setLineDash(double phase, const std::vector<double> &lengths)
{
    // Cairo refuses negative lengths and all-zero patterns: draw solid then.
    bool usable = !lengths.empty();
    double total = 0;
    for (double length : lengths) {
        usable = usable && length >= 0;
        total += length;
    }
    // {0, 0} and {4, -1} both end up solid. {4, 2} with a phase of 1 is used as it is and begins
    // with a dash of 3, the first unit being skipped.
    if (!usable || total <= 0) {
        cairo_set_dash(m_cairo, nullptr, 0, 0);
        return;
    }
    cairo_set_dash(m_cairo, lengths.data(), int(lengths.size()), phase);
}

void CairoContext::setFlatness(double flatness)
{
    // The tolerance is the distance in device units by which a flattened curve may stray. The
    // floor keeps a value of 0 from asking for endless subdivision.
    cairo_set_tolerance(m_cairo, std::max(flatness, 0.01));
}

// --- colour

void CairoContext::setFillColor(const Color &color)
{
    // A new object replaces the old one instead of changing it, because saved states share the
    // pointer and must keep their own colour for restoreGState().
    state().fill = std::make_shared<const Color>(color);
}

void CairoContext::setStrokeColor(const Color &color)
{
    state().stroke = std::make_shared<const Color>(color);
}

Color CairoContext::fillColor() const
{
    return *state().fill;
}

Color CairoContext::strokeColor() const
{
    return *state().stroke;
}

void CairoContext::setAlpha(double alpha)
{
    // Replaces the state's alpha and does not multiply with it; nesting comes from transparency
    // layers.
    state().alpha = std::clamp(alpha, 0.0, 1.0);
}

void CairoContext::setBlendMode(BlendMode mode)
{
    state().blend = mode;
}

BlendMode CairoContext::blendMode() const
{
    return state().blend;
}

void CairoContext::setShouldAntialias(bool on)
{
    // Kept twice, in the state for reading back and in Cairo for drawing; a save and restore
    // covers both. Opaque glyphs set their own antialiasing in drawGlyphRun().
    state().antialias = on;
    cairo_set_antialias(m_cairo, on ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
}

bool CairoContext::shouldAntialias() const
{
    return state().antialias;
}

// --- gradients

namespace {

// Colour stops in sRGB. Spaces other than device grey and RGB are sampled
// between stops so that the ramp follows interpolation in the gradient's own
// space.
void addStops(cairo_pattern_t *pattern, const Gradient &gradient)
{
    const auto &stops = gradient.stops();
    const auto kind = gradient.colorSpace()->kind();
    const bool exact = kind == ColorSpace::Kind::DeviceRGB || kind == ColorSpace::Kind::DeviceGray;
    auto add = [&](double location) {
        const RGBA c = gradient.colorAt(location).toRGBA();
        cairo_pattern_add_color_stop_rgba(pattern, location, c.red, c.green, c.blue, c.alpha);
    };
    for (size_t i = 0; i < stops.size(); ++i) {
        // Fifteen samples go between each pair of stops: from 0 to 0.5 the first lies at 0.03125.
        // Cairo blends in a straight line between them, which keeps the error small. The first
        // stop has no predecessor and so no samples.
        if (i > 0 && !exact) {
            const double a = stops[i - 1].location;
            const double b = stops[i].location;
            for (int k = 1; k < 16; ++k)
                add(a + (b - a) * k / 16.0);
        }
        // Taken from the stop itself and not from colorAt(), which can give only one colour for a
        // location, while two stops at the same place make a hard edge.
        const RGBA c = Color(gradient.colorSpace(), stops[i].components, stops[i].alpha).toRGBA();
        cairo_pattern_add_color_stop_rgba(pattern, stops[i].location, c.red, c.green, c.blue,
                                          c.alpha);
    }
}

} // namespace

void CairoContext::drawLinearGradient(const Gradient &gradient, const Point &start,
                                      const Point &end, GradientDrawingOptions options)
{
    if (!gradient.isValid())
        return;
    const bool before = options & GradientDrawsBeforeStart;
    const bool after = options & GradientDrawsAfterEnd;
    paint([&](double alpha) {
        cairo_pattern_t *pattern = cairo_pattern_create_linear(start.x, start.y, end.x, end.y);
        addStops(pattern, gradient);
        // Cairo pads both ends or neither. When only one side is wanted, both are padded and the
        // other is clipped off below.
        cairo_pattern_set_extend(pattern, before || after ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_NONE);
        if (before != after) {
            // Clip away the side that must stay empty.
            double x1, y1, x2, y2;
            cairo_clip_extents(m_cairo, &x1, &y1, &x2, &y2);
            // Long enough to cover the clip from the start point in any direction: its diagonal,
            // plus the gradient's length, plus the distance to one of its corners. A clip of 30 by
            // 40 at the start point and a gradient 30 long give 50 + 30 + 0 = 80.
            const double reach = std::hypot(x2 - x1, y2 - y1) +
                                 std::hypot(end.x - start.x, end.y - start.y) +
                                 std::hypot(x1 - start.x, y1 - start.y);
            const double angle = std::atan2(end.y - start.y, end.x - start.x);
            const double length = std::hypot(end.x - start.x, end.y - start.y);
            cairo_save(m_cairo);
            // In this turned frame the gradient runs along x from 0 to length. Without the part
            // before the start the rectangle begins at 0; otherwise it ends at length.
            cairo_translate(m_cairo, start.x, start.y);
            cairo_rotate(m_cairo, angle);
            if (!before)
                cairo_rectangle(m_cairo, 0, -reach, reach, 2 * reach);
            else
                cairo_rectangle(m_cairo, -reach, -reach, reach + length, 2 * reach);
            // The restore has to come before the clip. The path is not part of the saved state and
            // survives it, whereas a clip made inside would be undone.
            cairo_restore(m_cairo);
            cairo_clip(m_cairo);
        }
        cairo_set_source(m_cairo, pattern);
        cairo_paint_with_alpha(m_cairo, alpha);
        cairo_pattern_destroy(pattern);
    });
}

void CairoContext::drawRadialGradient(const Gradient &gradient, const Point &startCenter,
                                      double startRadius, const Point &endCenter, double endRadius,
                                      GradientDrawingOptions options)
{
    if (!gradient.isValid())
        return;
    paint([&](double alpha) {
        // Radii below 0 are raised to 0, which makes that circle a point.
        cairo_pattern_t *pattern =
            cairo_pattern_create_radial(startCenter.x, startCenter.y, std::max(startRadius, 0.0),
                                        endCenter.x, endCenter.y, std::max(endRadius, 0.0));
        addStops(pattern, gradient);
        cairo_pattern_set_extend(pattern, options ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_NONE);
        cairo_set_source(m_cairo, pattern);
        cairo_paint_with_alpha(m_cairo, alpha);
        cairo_pattern_destroy(pattern);
    });
}

// --- images

void CairoContext::drawImage(const Rect &rect, const Image &image)
{
    // A width or height of 0 would make the scale below singular and put the Cairo context in an
    // error state.
    if (image.isNull() || rect.width() == 0 || rect.height() == 0)
        return;
    if (isPictureByRows(image)) {
        // A large PNG read from its header is decoded at the size it is
        // drawn here, with its transparency.
        double wideX = rect.width(), wideY = 0, highX = 0, highY = rect.height();
        cairo_user_to_device_distance(m_cairo, &wideX, &wideY);
        cairo_user_to_device_distance(m_cairo, &highX, &highY);
        // The larger of the two scales is used, so that neither direction has too few pixels. An
        // image of 4000 by 2000 drawn over 400 by 100 device pixels gives 0.1 and 0.05, so the
        // long side is decoded at 400.
        const double factor = std::max(std::hypot(wideX, wideY) / image.width(),
                                       std::hypot(highX, highY) / image.height());
        const int longSide = int(std::ceil(std::max(image.width(), image.height()) * factor));
        Image shown = Image::fromQImage(
            readScaledPicture(image.encodedData(), std::max(longSide, 1), QString()));
        if (shown.isNull())
            return;
        // The decoded copy is a new image, so the setting has to be carried over before it is
        // drawn.
        shown.setInterpolates(image.interpolates());
        drawImage(rect, shown);
        return;
    }
    cairo_surface_t *surface = displaySurface(image);
    if (!surface)
        return;
    paint([&](double alpha) {
        // Image rows run downwards and user space upwards, so the origin moves to the top edge and
        // y is turned over. For an image of 100 by 50 in the rectangle (0, 0, 200, 100), pixel
        // corner (0, 0) lands at (0, 100) and (100, 50) at (200, 0).
        cairo_translate(m_cairo, rect.minX(), rect.maxY());
        cairo_scale(m_cairo, rect.width() / image.width(), -rect.height() / image.height());
        cairo_set_source_surface(m_cairo, surface, 0, 0);
        cairo_pattern_t *source = cairo_get_source(m_cairo);
        // Repeats the border pixels outwards so that smoothing does not mix transparency into the
        // edges. The source then has no end, which is why the clip to the image's own area
        // follows.
        cairo_pattern_set_extend(source, CAIRO_EXTEND_PAD);
        cairo_pattern_set_filter(source,
                                 image.interpolates() ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
        cairo_rectangle(m_cairo, 0, 0, image.width(), image.height());
        cairo_clip(m_cairo);
        cairo_paint_with_alpha(m_cairo, alpha);
    });
    // Returns the reference that displaySurface() handed out; a cached surface lives on through
    // the cache's own.
    cairo_surface_destroy(surface);
}

// --- placed PDF pages

void CairoContext::drawPDFPage(const PlacedPDFPage &page)
{
    if (!page.isValid())
        return;
    PDFPageGeometry geometry;
    if (!pageGeometry(page, &geometry))
        return;
    static std::mutex popplerMutex; // poppler documents are not thread-safe
    // Held until the method returns, so opening, rendering and releasing the document all happen
    // under it.
    std::lock_guard guard(popplerMutex);
    // Poppler takes a URI and not a path: the path is made absolute and special characters are
    // encoded, a space as %20.
    const QByteArray uri =
        QUrl::fromLocalFile(QFileInfo(page.filePath).absoluteFilePath()).toEncoded();
    QString unavailable;
    const PopplerLibrary *poppler = PopplerLibrary::shared(&unavailable);
    if (!poppler) {
        log(QStringLiteral("Cannot draw the PDF file %1: %2").arg(page.filePath, unavailable));
        return;
    }
    GError *error = nullptr;
    PopplerDocument *document = poppler->documentNewFromFile(uri.constData(), nullptr, &error);
    if (!document) {
        log(QStringLiteral("Cannot open the PDF file %1: %2")
                .arg(page.filePath, QString::fromUtf8(error ? error->message : "unknown error")));
        if (error)
            g_error_free(error);
        return;
    }
    PopplerPage *popplerPage = poppler->documentPage(document, page.pageIndex);
    if (popplerPage) {
        PopplerRectangle crop;
        poppler->pageCropBox(popplerPage, &crop);
        // The corners may come in either order, and the matrices below need the least and greatest
        // values.
        const double cx1 = std::min(crop.x1, crop.x2), cx2 = std::max(crop.x1, crop.x2);
        const double cy1 = std::min(crop.y1, crop.y2), cy2 = std::max(crop.y1, crop.y2);
        paint([&](double alpha) {
            // Clipped before the matrix changes, since the box is given in the page's own
            // coordinates. Poppler draws by the crop box, so the clip is what limits the result to
            // the chosen box.
            cairo_rectangle(m_cairo, geometry.box[0], geometry.box[1],
                            geometry.box[2] - geometry.box[0], geometry.box[3] - geometry.box[1]);
            cairo_clip(m_cairo);
            // poppler renders the (rotated) crop box y-down from its top-left
            // corner; map that back onto the page's own coordinates.
            cairo_matrix_t toPage;
            // With a crop box from (0, 0) to (600, 800) and no rotation, the rendered corner (0,
            // 0) goes to (0, 800), the top left of the page. At 90 it goes to (0, 0), because a
            // page turned clockwise shows its bottom left corner at the top left.
            switch (geometry.rotate) {
            case 90:
                cairo_matrix_init(&toPage, 0, 1, 1, 0, cx1, cy1);
                break;
            case 180:
                cairo_matrix_init(&toPage, -1, 0, 0, 1, cx2, cy1);
                break;
            case 270:
                cairo_matrix_init(&toPage, 0, -1, -1, 0, cx2, cy2);
                break;
            default:
                cairo_matrix_init(&toPage, 1, 0, 0, -1, cx1, cy2);
                break;
            }
            cairo_transform(m_cairo, &toPage);
            // Rendering a page paints many overlapping objects. Gathered in a group they fade as
            // one picture, and the extra surface is spent only when alpha calls for it.
            if (alpha < 1)
                cairo_push_group(m_cairo);
            poppler->pageRender(popplerPage, m_cairo);
            if (alpha < 1) {
                cairo_pop_group_to_source(m_cairo);
                cairo_paint_with_alpha(m_cairo, alpha);
            }
        });
        g_object_unref(popplerPage);
    }
    g_object_unref(document);
}

// --- text

void CairoContext::drawGlyphRun(const GlyphRun &run)
{
    if (run.isEmpty() || run.fontSize <= 0)
        return;
    // Borrowed from the cache, which keeps it for the process, so it is not released here.
    cairo_font_face_t *face = fontFace(run.fontFile, run.faceIndex);
    if (!face)
        return;
    // Glyph 0 stands for characters the font has no glyph of: like the PDF
    // writer, which shows it invisibly, the screen draws nothing for it.
    constexpr quint32 NotDefGlyph = 0;
    std::vector<cairo_glyph_t> glyphs;
    glyphs.reserve(size_t(run.glyphs.size()));
    for (qsizetype i = 0; i < run.glyphs.size(); ++i) {
        if (run.glyphs[i] == NotDefGlyph)
            continue;
        // A glyph without a position of its own is placed at the origin.
        const Point p = i < run.positions.size() ? run.positions[i] : Point();
        glyphs.push_back(cairo_glyph_t{run.glyphs[i], p.x, p.y});
    }
    if (glyphs.empty())
        return;
    const Color &color = *state().fill;
    paint([&](double alpha) {
        double colorAlpha = 1;
        if (!setSource(color, &colorAlpha))
            return;
        cairo_set_font_face(m_cairo, face);
        // Font space is y-down in Cairo; user space grows upwards.
        cairo_matrix_t fontMatrix;
        cairo_matrix_init_scale(&fontMatrix, run.fontSize, -run.fontSize);
        cairo_set_font_matrix(m_cairo, &fontMatrix);
        // Opaque text goes through Cairo's glyph cache, unhinted so that it
        // keeps the outlines' shapes and positions; translucent text paints
        // through its outlines as a clip (each run's outlines are then
        // flattened and scan-converted anew, several times the cost).
        if (alpha * colorAlpha >= 1) {
            cairo_font_options_t *options = cairo_font_options_create();
            cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
            cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
            // Grey antialiasing uses plain coverage, without the coloured fringes of subpixel
            // rendering.
            cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
            cairo_set_font_options(m_cairo, options);
            cairo_font_options_destroy(options);
            cairo_show_glyphs(m_cairo, glyphs.data(), int(glyphs.size()));
            return;
        }
        cairo_glyph_path(m_cairo, glyphs.data(), int(glyphs.size()));
        cairo_clip(m_cairo);
        cairo_paint_with_alpha(m_cairo, alpha * colorAlpha);
    });
}

// --- shadows and layers

void CairoContext::setShadow(const Size &offset, double blur, const Color &color)
{
    State &s = state();
    s.shadowOffset = offset;
    s.shadowBlur = std::max(blur, 0.0);
    // An invalid colour turns the shadow off, as paint() tests for just that. A pattern colour
    // does the same, because drawShadow() needs a single RGBA value.
    s.shadowColor = color.isValid() && color.colorSpace()->kind() != ColorSpace::Kind::Pattern
                        ? color
                        : Color();
}

void CairoContext::beginTransparencyLayer()
{
    // Content inside the layer starts with full alpha, Normal blending and no shadow; the outer
    // values are applied once to the whole when the layer ends. Two overlapping shapes in a layer
    // at 0.5 thus fade as one. The order of save, state and group is undone in reverse by
    // endTransparencyLayer().
    cairo_save(m_cairo);
    State layer = state();
    layer.isLayer = true;
    layer.alpha = 1;
    layer.blend = BlendMode::Normal;
    layer.shadowColor = Color();
    m_states.push_back(layer);
    cairo_push_group(m_cairo);
}

void CairoContext::endTransparencyLayer()
{
    // Unbalanced saves inside the layer end with it.
    while (m_states.size() > 1 && !state().isLayer) {
        m_states.pop_back();
        cairo_restore(m_cairo);
    }
    // No layer was open; the loop above has then already undone every save down to the bottom
    // state.
    if (m_states.size() <= 1)
        return;
    cairo_pattern_t *group = cairo_pop_group(m_cairo);
    // The layer's state goes before paint() runs, so that the alpha, blend mode and shadow used
    // there are those from outside the layer.
    m_states.pop_back();
    cairo_restore(m_cairo);
    paint([&](double alpha) {
        cairo_set_source(m_cairo, group);
        cairo_paint_with_alpha(m_cairo, alpha);
    });
    cairo_pattern_destroy(group);
}

// --- patterns

cairo_pattern_t *CairoContext::createPatternSource(const Pattern &pattern)
{
    // The sign of a step does not matter for a repeating grid. A step of 0 gives no cell to
    // repeat, so null is returned and setSource() reports failure.
    const double xStep = std::abs(pattern.xStep());
    const double yStep = std::abs(pattern.yStep());
    if (xStep <= 0 || yStep <= 0)
        return nullptr;
    // Pattern space -> device space.
    AffineTransform toDevice = pattern.matrix();
    // The base is used and not the CTM, so the pattern stays anchored while the drawing is moved
    // or scaled.
    toDevice.append(m_base);
    double scale = std::sqrt(std::abs(toDevice.determinant()));
    if (!(scale > 0))
        return nullptr;
    // Bounds the cell to about 2048 pixels on its longer side: for a step of 5000 the scale is
    // held near 0.41, and Cairo enlarges the cell when it paints.
    scale = std::clamp(scale, 1e-3, 2048.0 / std::max(xStep, yStep) + 1e-9);
    const int w = std::max(1, int(std::ceil(xStep * scale)));
    const int h = std::max(1, int(std::ceil(yStep * scale)));
    // The scale is worked out again from the whole pixels, so that a step fills the cell exactly
    // and the repeats do not drift. A step of 10.3 at scale 2 needs 20.6 pixels, gets 21 and is
    // drawn at about 2.04.
    const double sx = w / xStep;
    const double sy = h / yStep;
    const Rect &b = pattern.bounds();
    // One cell, y-up pattern space -> y-down pixels.
    const AffineTransform cellBase(sx, 0, 0, -sy, -b.minX() * sx, (b.minY() + yStep) * sy);
    cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t *cr = cairo_create(surface);
    {
        CairoContext cell(surface, cr, cellBase, m_drawingToScreen);
        cairo_surface_reference(surface); // the cell context releases one reference
        // The cell is one step in size and the drawing is limited to the bounds, so where the
        // bounds are smaller than the step, transparent gaps remain between the repeats.
        cell.clipToRect(b);
        pattern.drawCell(cell);
    }
    cairo_pattern_t *result = cairo_pattern_create_for_surface(surface);
    cairo_surface_destroy(surface);
    cairo_pattern_set_extend(result, CAIRO_EXTEND_REPEAT);
    cairo_pattern_set_filter(result, CAIRO_FILTER_GOOD);
    // Cairo wants user space -> pattern (pixel) space.
    AffineTransform pixelToDevice = cellBase.inverted();
    pixelToDevice.append(toDevice);
    AffineTransform userToPixel = ctm();
    userToPixel.append(pixelToDevice.inverted());
    cairo_matrix_t m = toCairo(userToPixel);
    cairo_pattern_set_matrix(result, &m);
    return result;
}

} // namespace platform
