/*
 * Blurs 8-bit alpha in two one-dimensional passes, which for a Gaussian equal one pass with a
 * square kernel but cost far less at large radii. Pixels are copied to a float buffer, the row
 * pass fills a second buffer, and the column pass writes back into the first. Rounding to bytes
 * happens only at the end, so the passes add no rounding steps of their own.
 */
#include "KPLGaussianBlur.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace KPLRasterizing {

namespace {

std::vector<float> kernelFor(double sigma)
{
    // Three standard deviations hold nearly all the weight: sigma 1.5 gives ceil(4.5) = 5 and so
    // 11 weights.
    const int radius = std::max(1, int(std::ceil(3 * sigma)));
    std::vector<float> kernel(size_t(2 * radius + 1));
    double sum = 0;
    for (int i = -radius; i <= radius; ++i) {
        const double v = std::exp(-(i * i) / (2 * sigma * sigma));
        kernel[size_t(i + radius)] = float(v);
        sum += v;
    }
    // Scaling the weights to a sum of 1 keeps the alpha of a uniform area unchanged away from the
    // edges.
    for (float &v : kernel)
        v = float(v / sum);
    return kernel;
}

// One pass along rows (stride 1) or columns; values outside are transparent.
void convolve(const std::vector<float> &in, std::vector<float> &out, int width, int height,
              bool horizontal, const std::vector<float> &kernel)
{
    const int radius = int(kernel.size() / 2);
    const int lines = horizontal ? height : width;
    const int length = horizontal ? width : height;
    const size_t step = horizontal ? 1 : size_t(width);
    for (int line = 0; line < lines; ++line) {
        const size_t base = horizontal ? size_t(line) * size_t(width) : size_t(line);
        for (int i = 0; i < length; ++i) {
            // The window is cut at the edges without rescaling the weights, so alpha fades there.
            // With length 10, radius 5 and i = 2, j runs from 0 to 7 and the weights start at
            // index 3.
            const int from = std::max(0, i - radius);
            const int to = std::min(length - 1, i + radius);
            float sum = 0;
            for (int j = from; j <= to; ++j)
                sum += in[base + size_t(j) * step] * kernel[size_t(j - i + radius)];
            out[base + size_t(i) * step] = sum;
        }
    }
}

} // namespace

void gaussianBlurAlpha(QImage &image, double sigma)
{
    if (image.format() != QImage::Format_Alpha8)
        image = image.convertToFormat(QImage::Format_Alpha8);
    // Written as a negation so that a NaN sigma also returns. The conversion above has already
    // happened, so even sigma 0 leaves an Alpha8 image.
    if (!(sigma > 0) || image.isNull())
        return;
    const int width = image.width();
    const int height = image.height();
    std::vector<float> a(size_t(width) * size_t(height));
    std::vector<float> b(a.size());
    for (int y = 0; y < height; ++y) {
        // Copied row by row because image rows may be padded, while the buffer is packed.
        const uchar *row = image.constScanLine(y);
        for (int x = 0; x < width; ++x)
            a[size_t(y) * size_t(width) + size_t(x)] = row[x];
    }
    const std::vector<float> kernel = kernelFor(sigma);
    convolve(a, b, width, height, true, kernel);
    convolve(b, a, width, height, false, kernel);
    for (int y = 0; y < height; ++y) {
        uchar *row = image.scanLine(y);
        for (int x = 0; x < width; ++x)
            row[x] =
                uchar(std::clamp(std::lround(a[size_t(y) * size_t(width) + size_t(x)]), 0L, 255L));
    }
}

} // namespace KPLRasterizing
