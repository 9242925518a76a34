/*
 * Paints the 16 by 16 icons that stand for a colour's kind or colour space model. Each icon is
 * drawn on its first request into a function-local static, and later calls hand out copies that
 * share its pixels. colorSpaceModelImage chooses the icon for a colour by testing its kinds in a
 * fixed order, and a null image means that no icon fits.
 */
#include "KPLColorImages.h"

#include "KPLColor.h"

#include "DocumentModel/KPLGradationColor/KPLGradationColor.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <functional>

namespace {

constexpr int ColorSpaceImageSize = 16;

// A fresh image of the list's icon size with the drawing's pen and
// antialiasing set up; the painter draws into the image until it goes.
QImage drawnColorSpaceImage(const std::function<void(QPainter &)> &draw)
{
    QImage image(ColorSpaceImageSize, ColorSpaceImageSize, QImage::Format_ARGB32_Premultiplied);
    // QImage leaves new pixels uninitialised, so they are cleared before antialiased edges blend
    // with them.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter);
    return image;
}

// The half-pixel offset keeps the 1 wide frame sharp: a line centred on 2.5 covers exactly pixel
// column 2, and one centred on 13.5 covers column 13.
const QRectF ColorSpaceImageSquare(2.5, 2.5, 11, 11);

// Callers draw the frame last, because their fills reach the middle of its line and would cover
// its inner half.
void frameSquare(QPainter &painter)
{
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(64, 64, 64), 1));
    painter.drawRect(ColorSpaceImageSquare);
}

// The square split into upright stripes of the colours, left to right.
QImage stripedSquare(const QList<QColor> &colors)
{
    return drawnColorSpaceImage([&colors](QPainter &painter) {
        const QRectF square = ColorSpaceImageSquare;
        // Three colours give stripes of 11 / 3, about 3.67, and four give 2.75, so inner edges may
        // fall within a pixel and are blended.
        const double width = square.width() / double(colors.size());
        painter.setPen(Qt::NoPen);
        for (qsizetype i = 0; i < colors.size(); ++i) {
            painter.setBrush(colors.at(i));
            painter.drawRect(
                QRectF(square.left() + width * double(i), square.top(), width, square.height()));
        }
        frameSquare(painter);
    });
}

} // namespace

QImage KPLColorImages::imageForColorSpaceModel(int model)
{
    switch (model) {
    case KPLColorSpaceModelGray: {
        static const QImage grey = drawnColorSpaceImage([](QPainter &painter) {
            QLinearGradient ramp(ColorSpaceImageSquare.topLeft(), ColorSpaceImageSquare.topRight());
            ramp.setColorAt(0, Qt::white);
            ramp.setColorAt(1, Qt::black);
            painter.setPen(Qt::NoPen);
            painter.setBrush(ramp);
            painter.drawRect(ColorSpaceImageSquare);
            frameSquare(painter);
        });
        return grey;
    }
    case KPLColorSpaceModelRGB: {
        static const QImage rgb =
            stripedSquare({QColor(230, 30, 30), QColor(30, 180, 30), QColor(30, 60, 230)});
        return rgb;
    }
    case KPLColorSpaceModelCMYK: {
        static const QImage cmyk = stripedSquare(
            {QColor(0, 174, 239), QColor(236, 0, 140), QColor(255, 242, 0), Qt::black});
        return cmyk;
    }
    default:
        return {};
    }
}

QImage KPLColorImages::transparentColorImage()
{
    static const QImage image = drawnColorSpaceImage([](QPainter &painter) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawRect(ColorSpaceImageSquare);
        painter.setPen(QPen(QColor(220, 0, 0), 1.5));
        painter.drawLine(ColorSpaceImageSquare.bottomLeft(), ColorSpaceImageSquare.topRight());
        frameSquare(painter);
    });
    return image;
}

QImage KPLColorImages::registrationColorImage()
{
    // The registration mark: a ring with its cross hairs.
    static const QImage image = drawnColorSpaceImage([](QPainter &painter) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Qt::black, 1.2));
        painter.drawEllipse(QPointF(8, 8), 4.5, 4.5);
        painter.drawLine(QPointF(8, 1), QPointF(8, 15));
        painter.drawLine(QPointF(1, 8), QPointF(15, 8));
    });
    return image;
}

QImage KPLColorImages::spotColorImage()
{
    // A drop of one ink.
    static const QImage image = drawnColorSpaceImage([](QPainter &painter) {
        QPainterPath drop;
        drop.moveTo(8, 1.5);
        drop.cubicTo(10.5, 6, 13, 8, 13, 10.5);
        // The arc runs on the circle of radius 5 around (8, 10.5). Angle 0 is (13, 10.5), where
        // the curve above ends, so no joining line appears; -180 sweeps clockwise through the
        // bottom to (3, 10.5), where the last curve starts.
        drop.arcTo(QRectF(3, 5.5, 10, 10), 0, -180);
        drop.cubicTo(3, 8, 5.5, 6, 8, 1.5);
        painter.setBrush(QColor(40, 70, 160));
        painter.setPen(QPen(QColor(20, 30, 80), 1));
        painter.drawPath(drop);
    });
    return image;
}

QImage KPLColorImages::colorSpaceModelImage(const KPLColor &color)
{
    // A gradation shows the model of the space it is drawn in.
    if (const auto *gradation = dynamic_cast<const KPLGradationColor *>(&color))
        return imageForColorSpaceModel(KPLColorSpaceModelOfSpace(gradation->drawingColorSpace()));
    // Transparency is tested before the kinds below, so a registration or spot colour with alpha 0
    // shows the transparent icon.
    if (color.isTransparent())
        return transparentColorImage();
    if (color.isRegistrationColor())
        return registrationColorImage();
    if (color.isSpotColor())
        return spotColorImage();
    // isStandardColor holds for the exact class KPLColor only, so a subclass not caught above ends
    // with the null image.
    if (color.isStandardColor())
        return imageForColorSpaceModel(color.colorSpaceModel());
    return {};
}
