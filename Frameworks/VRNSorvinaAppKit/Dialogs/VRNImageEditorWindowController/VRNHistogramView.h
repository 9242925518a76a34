#pragma once

#include "Interface/View.h"

#include <QImage>

// Shows a histogram picture stretched over a dark ground. Main thread.
class VRNHistogramView : public platform::View
{
    PLATFORM_OBJECT(VRNHistogramView, platform::View)

    VRNHistogramView() = default;
    explicit VRNHistogramView(const platform::Rect &frame) : platform::View(frame) {}

    const QImage &image() const { return m_image; }
    void setImage(const QImage &image);

    void drawRect(const platform::Rect &dirtyRect, platform::GraphicsContext &context) override;

private:
    QImage m_image;
};
