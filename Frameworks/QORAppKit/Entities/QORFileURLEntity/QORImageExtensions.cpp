/*
 * Makes reduced and tinted copies of images by painting them onto a fresh transparent canvas,
 * leaving the source untouched. Loading from a URL reads the file and passes the image through the
 * same scaling, so a failed read arrives there as a null image and comes back as one.
 */
#include "QORImageExtensions.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPainter>

#include <cmath>

QImage QORImageExtensions::thumbnailImageWithMaxSize(const QImage &image, const QSize &maxSize)
{
    if (image.isNull() || image.width() == 0 || image.height() == 0 || maxSize.width() <= 0)
        return QImage();
    const int width = maxSize.width();
    // A 4000 by 3000 image at width 200 becomes 150 high. The minimum of 1 keeps a very flat
    // image, such as 1000 by 1 at width 100, from rounding to no height.
    const int height = qMax(1, int(std::lround(double(width) * image.height() / image.width())));
    QImage result(width, height, QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(QRect(0, 0, width, height), image);
    return result;
}

QImage QORImageExtensions::thumbnailImageWithContentsOfURL(const QUrl &url, const QSize &maxSize)
{
    if (!url.isLocalFile())
        return QImage();
    QImageReader reader(url.toLocalFile());
    const QImage image = reader.read();
    QImage result = thumbnailImageWithMaxSize(image, maxSize);
    if (!result.isNull()) {
        const QString name = QFileInfo(url.toLocalFile()).fileName();
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        result.setText(QStringLiteral("Description"), dot > 0 ? name.left(dot) : name);
    }
    return result;
}

QImage QORImageExtensions::tintedImage(const QImage &image, const QColor &color, const QSize &size)
{
    if (image.isNull())
        return QImage();
    // A size with either side at zero or below counts as empty. A given size is filled exactly,
    // even if that stretches the image.
    const QSize target = size.isEmpty() ? image.size() : size;
    QImage result(target, QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(QPoint(0, 0), target), image);
    // SourceAtop keeps the alpha already painted, so transparent areas stay clear and soft edges
    // stay soft.
    painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    painter.fillRect(QRect(QPoint(0, 0), target), color);
    return result;
}
