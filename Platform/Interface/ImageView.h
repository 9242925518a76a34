#pragma once

#include "Interface/View.h"

#include <QImage>

namespace platform {

// Shows an image, scaled proportionally down to fit the bounds (never up)
// and centred; nothing without one.
class ImageView : public View
{
    PLATFORM_OBJECT(ImageView, View)

    ImageView() = default;
    explicit ImageView(const Rect &frame) : View(frame) {}

    QImage image() const { return m_image; }
    // Redraws the view.
    void setImage(const QImage &image);
    // Where the image is drawn now (view coordinates); ZeroRect without one.
    Rect imageRect() const;

    bool isFlipped() const override { return true; }
    void drawRect(const Rect &dirtyRect, GraphicsContext &context) override;

private:
    QImage m_image;
};

} // namespace platform
