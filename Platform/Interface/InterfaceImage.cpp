/*
 * Turns an image file into a premultiplied QImage at a requested scale, choosing the SVG, PDF or
 * bitmap path by the file's suffix. Each path reports the size in points, produces about points
 * times scale pixels and sets the scale as device pixel ratio last. interfaceIcon runs this once
 * per scale and collects the results in one icon.
 */
#include "Interface/InterfaceImage.h"

#include "Graphics/PopplerLibrary.h"
#include "Runtime/Log.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
#include <QUrl>

#include <cairo.h>

#include <cmath>
#include <mutex>

namespace platform {

namespace {

QImage renderSVG(const QString &path, double scale, Size *pointSize)
{
    QSvgRenderer renderer(path);
    if (!renderer.isValid())
        return {};
    const QSizeF size = renderer.defaultSize();
    if (pointSize)
        *pointSize = Size(size.width(), size.height());
    // Rounded up so that a fractional size loses no edge: 10.2 points at scale 2 are 20.4 pixels
    // and get 21.
    QImage image(int(std::ceil(size.width() * scale)), int(std::ceil(size.height() * scale)),
                 QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    // Set only after painting, so that the painter above worked in plain pixels; set earlier, it
    // would scale the drawing a second time.
    image.setDevicePixelRatio(scale);
    return image;
}

QImage renderPDF(const QString &path, double scale, Size *pointSize)
{
    static std::mutex popplerMutex; // poppler documents are not thread-safe
    // Held until the function returns, so loading, rendering and releasing a document are all
    // serialised across threads.
    std::lock_guard guard(popplerMutex);
    const QByteArray uri = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded();
    const PopplerLibrary *poppler = PopplerLibrary::shared();
    if (!poppler)
        return {};
    GError *error = nullptr;
    PopplerDocument *document = poppler->documentNewFromFile(uri.constData(), nullptr, &error);
    if (!document) {
        if (error)
            g_error_free(error);
        return {};
    }
    QImage image;
    if (PopplerPage *page = poppler->documentPage(document, 0)) {
        double width = 0, height = 0;
        poppler->pageSize(page, &width, &height);
        if (pointSize)
            *pointSize = Size(width, height);
        image = QImage(int(std::ceil(width * scale)), int(std::ceil(height * scale)),
                       QImage::Format_ARGB32_Premultiplied);
        if (!image.isNull()) {
            image.fill(Qt::transparent);
            // Cairo draws straight into the QImage's memory, without a copy. That works because
            // both sides use premultiplied 32-bit ARGB and cairo is given the image's own row
            // length. The surface must be gone before the image is handed on.
            cairo_surface_t *surface = cairo_image_surface_create_for_data(
                image.bits(), CAIRO_FORMAT_ARGB32, image.width(), image.height(),
                int(image.bytesPerLine()));
            cairo_t *cr = cairo_create(surface);
            cairo_scale(cr, scale, scale);
            poppler->pageRender(page, cr);
            cairo_destroy(cr);
            cairo_surface_flush(surface);
            cairo_surface_destroy(surface);
            image.setDevicePixelRatio(scale);
        }
        g_object_unref(page);
    }
    g_object_unref(document);
    return image;
}

QImage renderBitmap(const QString &path, double scale, Size *pointSize)
{
    QString file = path;
    double fileScale = 1;
    if (scale >= 2) {
        const QFileInfo info(path);
        const QString doubled = info.path() + QLatin1Char('/') + info.completeBaseName() +
                                QStringLiteral("@2x.") + info.suffix();
        if (QFileInfo::exists(doubled)) {
            file = doubled;
            fileScale = 2;
        }
    }
    QImageReader reader(file);
    QImage image = reader.read();
    if (image.isNull())
        return {};
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Pixels of the file over the file's own scale: a 64 pixel wide "@2x" file is 32 points wide,
    // as is its 32 pixel plain version.
    const Size points(image.width() / fileScale, image.height() / fileScale);
    if (pointSize)
        *pointSize = points;
    // Resampled only when the file found does not match the scale: a plain 32 pixel file at scale
    // 2 is enlarged to 64 pixels, while an "@2x" file at scale 2 is used as it is.
    if (fileScale != scale)
        image = image.scaled(int(std::lround(points.width * scale)),
                             int(std::lround(points.height * scale)), Qt::IgnoreAspectRatio,
                             Qt::SmoothTransformation);
    image.setDevicePixelRatio(scale);
    return image;
}

} // namespace

QImage renderInterfaceImage(const QString &path, double scale, Size *pointSize)
{
    // Written as a negation so that NaN, like zero and negative scales, falls back to 1.
    if (!(scale > 0))
        scale = 1;
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("svg"))
        return renderSVG(path, scale, pointSize);
    if (suffix == QLatin1String("pdf"))
        return renderPDF(path, scale, pointSize);
    return renderBitmap(path, scale, pointSize);
}

QIcon interfaceIcon(const QString &path)
{
    QIcon icon;
    // A scale that fails to render is skipped, so an unreadable file ends as an icon without
    // pixmaps.
    for (double scale : {1.0, 2.0}) {
        const QImage image = renderInterfaceImage(path, scale);
        if (!image.isNull())
            icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

} // namespace platform
