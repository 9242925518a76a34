#pragma once

#include <QImage>

namespace KPLRasterizing {

// Blurs the alpha channel of an image with a true Gaussian of standard
// deviation sigma (in pixels), in place. The image is converted to an 8-bit
// alpha image (QImage::Format_Alpha8) first when it is not one.
void gaussianBlurAlpha(QImage &image, double sigma);

} // namespace KPLRasterizing
