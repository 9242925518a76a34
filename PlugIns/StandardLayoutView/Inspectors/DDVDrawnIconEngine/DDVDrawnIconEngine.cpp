/*
 * Turns a drawing function into a QIcon that stays sharp at different sizes and pixel ratios.
 * paint() and pixmap() both go through scaledPixmap(), which has render() run the drawing into a
 * transparent image and fades the result for disabled icons. Nothing is cached here, so the
 * function runs again for each request.
 */
#include "DDVDrawnIconEngine.h"

#include "Graphics/CairoContext.h"

#include <QPainter>
#include <QPixmap>

#include <algorithm>

DDVDrawnIconEngine::DDVDrawnIconEngine(const QSizeF &points, Drawing drawing)
    : m_points(points), m_drawing(std::move(drawing))
{
}

QIcon DDVDrawnIconEngine::icon(const QSizeF &points, Drawing drawing)
{
    // The QIcon takes ownership of the engine.
    return QIcon(new DDVDrawnIconEngine(points, std::move(drawing)));
}

QImage DDVDrawnIconEngine::render(const QSize &pixels) const
{
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Guards the divisions below against a zero size, and the call against an empty function,
    // which would throw.
    if (pixels.isEmpty() || m_points.isEmpty() || !m_drawing)
        return image;
    // The smaller ratio keeps the whole drawing inside. For 16 by 16 points in 64 by 32 pixels the
    // scale is min(4, 2) = 2, and the drawing moves right by (32 - 16) / 2 = 8 points and up by 0.
    const double scale =
        std::min(pixels.width() / m_points.width(), pixels.height() / m_points.height());
    platform::CairoContext context(image, scale, false, true);
    // Centred in the image (the base space has y upwards, in points).
    context.translateCTM((pixels.width() / scale - m_points.width()) / 2,
                         (pixels.height() / scale - m_points.height()) / 2);
    context.saveGState();
    m_drawing(context);
    context.restoreGState();
    return image;
}

void DDVDrawnIconEngine::paint(QPainter *painter, const QRect &rect, QIcon::Mode mode,
                               QIcon::State state)
{
    // Renders at the device's pixels: a 16 by 16 rect at ratio 2 gets a 32 by 32 pixel image.
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const QPixmap shown = scaledPixmap(rect.size(), mode, state, ratio);
    painter->drawPixmap(rect, shown);
}

QPixmap DDVDrawnIconEngine::pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state)
{
    return scaledPixmap(size, mode, state, 1.0);
}

QPixmap DDVDrawnIconEngine::scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State,
                                         qreal scale)
{
    QImage image = render(size * scale);
    if (mode == QIcon::Disabled) {
        // Disabled: the same drawing at reduced opacity.
        QImage faded(image.size(), QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined contents, so it is cleared before the translucent drawing
        // goes on top.
        faded.fill(Qt::transparent);
        QPainter painter(&faded);
        painter.setOpacity(0.4);
        painter.drawImage(0, 0, image);
        painter.end();
        image = faded;
    }
    QPixmap pixmap = QPixmap::fromImage(image);
    // Marks the pixels as dense, so the pixmap keeps its requested size in logical units.
    pixmap.setDevicePixelRatio(scale);
    return pixmap;
}

QSize DDVDrawnIconEngine::actualSize(const QSize &size, QIcon::Mode, QIcon::State)
{
    return size;
}

QIconEngine *DDVDrawnIconEngine::clone() const
{
    return new DDVDrawnIconEngine(m_points, m_drawing);
}
