/*
 * Turns a painted silhouette into a blurred 8-bit alpha bitmap with a base-space placement.
 * render() chooses a pixel scale, hands a Cairo context to the caller's painter, copies the
 * coverage into floats, blurs them and rounds them back to bytes. The path, fill, stroke and image
 * helpers draw into such a context and keep no state of their own. A path has to be appended
 * before fill() or stroke(), which consume it, and stroke() and paintImageSilhouette() leave the
 * context's matrix changed.
 */
#include "PDFShadowRenderer.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform {

namespace {

// One pass of a box blur along rows (or columns) of an 8-bit plane.
void boxBlur(std::vector<float> &plane, int width, int height, int radius, bool horizontal)
{
    if (radius <= 0)
        return;
    std::vector<float> line;
    int length = horizontal ? width : height;
    int lines = horizontal ? height : width;
    line.resize(size_t(length));
    for (int l = 0; l < lines; ++l) {
        auto at = [&](int i) -> float & {
            return horizontal ? plane[size_t(l) * width + i] : plane[size_t(i) * width + l];
        };
        // The window sum needs the unblurred values, so the line is copied before at() overwrites
        // it.
        for (int i = 0; i < length; ++i)
            line[size_t(i)] = at(i);
        double sum = 0;
        // The sum starts as the window around index 0, with samples outside the line counted as 0,
        // so the blur fades out at the borders.
        for (int i = -radius; i <= radius; ++i)
            sum += (i >= 0 && i < length) ? line[size_t(i)] : 0;
        for (int i = 0; i < length; ++i) {
            at(i) = float(sum / (2 * radius + 1));
            int out = i - radius, in = i + radius + 1;
            if (out >= 0)
                sum -= line[size_t(out)];
            if (in < length)
                sum += line[size_t(in)];
        }
    }
}

} // namespace

PDFShadowRenderer::Result PDFShadowRenderer::render(const Rect &bounds, const Size &offset,
                                                    double blur, double resolution,
                                                    const Painter &paint)
{
    Result result;
    // The comparisons are negated so that NaN fails them too. A rejected input gives the empty
    // result.
    if (!(bounds.width() >= 0 && bounds.height() >= 0) || !std::isfinite(bounds.minX()) ||
        !std::isfinite(bounds.minY()) || !std::isfinite(bounds.maxX()) ||
        !std::isfinite(bounds.maxY()) || !std::isfinite(blur) || !(resolution > 0))
        return result;
    const double sigma = std::max(blur, 0.0) / 2;
    // A Gaussian has almost faded out at three deviations, and one more unit leaves room for
    // rounding. A blur of 10 gives a sigma of 5 and a margin of 16.
    const double margin = std::ceil(3 * sigma) + 1;
    Rect area = bounds.insetBy(-margin, -margin);
    // Finite edges can still lie so far apart that their distance overflows.
    if (!std::isfinite(area.width()) || !std::isfinite(area.height()))
        return result;
    // From pixels per inch to pixels per base unit, 72 to the inch: a resolution of 144 gives a
    // scale of 2.
    double scale = std::min(resolution, 1e4) / 72.0;
    // Keep the bitmap within 16 million pixels, and each side within what an
    // image surface can have.
    constexpr double MaximumSide = 32767;
    double pixels = area.width() * area.height() * scale * scale;
    // The pixel count grows with the square of the scale, hence the root: 64 million pixels give a
    // factor of 0.5, which halves both sides.
    if (pixels > 16e6)
        scale *= std::sqrt(16e6 / pixels);
    scale = std::min({scale, MaximumSide / area.width(), MaximumSide / area.height()});
    // When the pixel count overflows to infinity, the factor above is 0 and so is the scale.
    if (!(scale > 0))
        return result; // a blur too large to show
    // Rounding up may step just past the limit, and a tiny area still needs one pixel.
    const int width = int(std::clamp(std::ceil(area.width() * scale), 1.0, MaximumSide));
    const int height = int(std::clamp(std::ceil(area.height() * scale), 1.0, MaximumSide));

    cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return result;
    }
    cairo_t *cr = cairo_create(surface);
    // Base space (y up) onto pixels (y down).
    cairo_matrix_t matrix;
    // Maps x to (x - minX) * scale and y to (maxY - y) * scale, so the top edge of the area falls
    // on row 0.
    cairo_matrix_init(&matrix, scale, 0, 0, -scale, -area.minX() * scale, area.maxY() * scale);
    cairo_set_matrix(cr, &matrix);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    paint(cr);
    cairo_destroy(cr);
    // Drawing has to be flushed before the pixels are read directly.
    cairo_surface_flush(surface);

    const unsigned char *data = cairo_image_surface_get_data(surface);
    // Cairo may pad rows for alignment, so the source steps by stride while the plane is packed by
    // width.
    int stride = cairo_image_surface_get_stride(surface);
    std::vector<float> plane(size_t(width) * height);
    bool any = false;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            unsigned char v = data[size_t(y) * stride + x];
            plane[size_t(y) * width + x] = v;
            any = any || v;
        }
    cairo_surface_destroy(surface);
    if (!any)
        return result;
    // Three box blurs approximate a Gaussian.
    // A box of width w has variance (w * w - 1) / 12; three passes add up.
    double sigmaPixels = sigma * scale;
    // Three passes of width 2r + 1 have variance r(r + 1), and this solves r(r + 1) = sigma
    // squared for r. A sigma of 2.5 pixels gives 2.05, rounded to 2. A radius of 0 makes boxBlur()
    // return at once.
    int radius = int(std::lround((std::sqrt(4 * sigmaPixels * sigmaPixels + 1) - 1) / 2));
    for (int pass = 0; pass < 3; ++pass) {
        boxBlur(plane, width, height, radius, true);
        boxBlur(plane, width, height, radius, false);
    }
    result.width = width;
    result.height = height;
    result.alpha.resize(qsizetype(width) * height);
    for (size_t i = 0; i < plane.size(); ++i)
        result.alpha[qsizetype(i)] = char(std::clamp(int(std::lround(plane[i])), 0, 255));
    // The size comes from the whole pixels, not from the area, so that a pixel keeps its exact
    // scale.
    result.placement = Rect(area.minX() + offset.width, area.minY() + offset.height, width / scale,
                            height / scale);
    // Row 0 is tied to the top of the area, so the excess from rounding up hangs below it. An area
    // 10.3 high at scale 1 has 11 rows, and its origin lies 11 below the top.
    result.placement.origin.y = area.maxY() + offset.height - height / scale;
    return result;
}

void PDFShadowRenderer::appendPath(cairo_t *cr, size_t count, const uint8_t *ops,
                                   const std::vector<Point> &points)
{
    // Index of the next unused point. A move or line takes one, a curve three and a close none, so
    // the points must hold at least that many for the given ops.
    size_t p = 0;
    for (size_t i = 0; i < count; ++i) {
        switch (ops[i]) {
        case 0:
            cairo_move_to(cr, points[p].x, points[p].y);
            ++p;
            break;
        case 1:
            cairo_line_to(cr, points[p].x, points[p].y);
            ++p;
            break;
        case 2:
            cairo_curve_to(cr, points[p].x, points[p].y, points[p + 1].x, points[p + 1].y,
                           points[p + 2].x, points[p + 2].y);
            p += 3;
            break;
        default:
            cairo_close_path(cr);
        }
    }
}

void PDFShadowRenderer::fill(cairo_t *cr, bool evenOdd)
{
    cairo_set_fill_rule(cr, evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    cairo_fill(cr);
}

void PDFShadowRenderer::stroke(cairo_t *cr, const AffineTransform &ctm, double width, int cap,
                               int join, double miterLimit, double dashPhase,
                               const std::vector<double> &dash)
{
    // The path is in base space; stroke it in user space by appending the CTM
    // after the path was built.
    cairo_matrix_t user;
    cairo_matrix_init(&user, ctm.m11, ctm.m12, ctm.m21, ctm.m22, ctm.tX, ctm.tY);
    // The inversion is only a test: a singular matrix would put the Cairo context into an error
    // state. It overwrites the matrix, which is why it is set up again below.
    if (cairo_matrix_invert(&user) != CAIRO_STATUS_SUCCESS)
        return;
    cairo_matrix_init(&user, ctm.m11, ctm.m12, ctm.m21, ctm.m22, ctm.tX, ctm.tY);
    // Cairo has already stored the path in device space, so this changes the pen and the dashes
    // but does not move the path.
    cairo_transform(cr, &user);
    cairo_set_line_width(cr, width > 0 ? width : 0.1);
    cairo_set_line_cap(cr, cap == 1   ? CAIRO_LINE_CAP_ROUND
                           : cap == 2 ? CAIRO_LINE_CAP_SQUARE
                                      : CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, join == 1   ? CAIRO_LINE_JOIN_ROUND
                            : join == 2 ? CAIRO_LINE_JOIN_BEVEL
                                        : CAIRO_LINE_JOIN_MITER);
    cairo_set_miter_limit(cr, miterLimit);
    if (!dash.empty())
        cairo_set_dash(cr, dash.data(), int(dash.size()), dashPhase);
    cairo_stroke(cr);
}

void PDFShadowRenderer::paintImageSilhouette(cairo_t *cr, const AffineTransform &place,
                                             const QByteArray &alpha, int width, int height)
{
    cairo_matrix_t m;
    cairo_matrix_init(&m, place.m11, place.m12, place.m21, place.m22, place.tX, place.tY);
    cairo_transform(cr, &m);
    // Without a full alpha plane the image counts as opaque, and its whole unit square is filled.
    if (alpha.size() < qsizetype(width) * height) {
        cairo_rectangle(cr, 0, 0, 1, 1);
        cairo_fill(cr);
        return;
    }
    cairo_surface_t *mask = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
    unsigned char *data = cairo_image_surface_get_data(mask);
    int stride = cairo_image_surface_get_stride(mask);
    for (int y = 0; y < height; ++y)
        std::memcpy(data + size_t(y) * stride, alpha.constData() + size_t(y) * width,
                    size_t(width));
    // Cairo has to be told that the pixels were changed behind its back.
    cairo_surface_mark_dirty(mask);
    // Image rows run top to bottom: the first row belongs at y = 1.
    cairo_scale(cr, 1.0 / width, -1.0 / height);
    // Row 0 becomes -height here and the scale turns that into y = 1, while the bottom edge, at
    // height, lands on y = 0.
    cairo_translate(cr, 0, -height);
    cairo_mask_surface(cr, mask, 0, 0);
    cairo_surface_destroy(mask);
}

} // namespace platform
