#pragma once

#include <QIcon>
#include <QIconEngine>
#include <QSizeF>

#include <functional>

namespace platform {
class GraphicsContext;
}

// An icon drawn in code each time it is shown, at the resolution it is shown
// at: the drawing runs in the icon's own points, origin at the bottom left
// and y upwards, scaled uniformly into the requested size and centred.
class DDVDrawnIconEngine : public QIconEngine
{
public:
    using Drawing = std::function<void(platform::GraphicsContext &context)>;

    DDVDrawnIconEngine(const QSizeF &points, Drawing drawing);
    static QIcon icon(const QSizeF &points, Drawing drawing);

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override;
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QIconEngine *clone() const override;
    QString key() const override { return QStringLiteral("DDVDrawnIconEngine"); }

private:
    // The drawing rendered into an image of that many pixels.
    QImage render(const QSize &pixels) const;
    QSizeF m_points;
    Drawing m_drawing;
};
