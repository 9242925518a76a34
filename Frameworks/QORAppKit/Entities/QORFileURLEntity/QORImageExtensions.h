#pragma once

#include <QColor>
#include <QImage>
#include <QSize>
#include <QUrl>

// Image helpers for previews and thumbnails.
class QORImageExtensions
{
public:
    // A copy as wide as maxSize's width, keeping the image's proportions (the
    // height asked for is not consulted); null for an empty or null image.
    static QImage thumbnailImageWithMaxSize(const QImage &image, const QSize &maxSize);
    // The image in the file reduced as above, its description set to the file's
    // name without extension; null when the file cannot be read as an image.
    static QImage thumbnailImageWithContentsOfURL(const QUrl &url, const QSize &maxSize);
    // A copy at size (the image's own for an empty size) painted over with
    // the colour where the image is opaque.
    static QImage tintedImage(const QImage &image, const QColor &color, const QSize &size);
};
