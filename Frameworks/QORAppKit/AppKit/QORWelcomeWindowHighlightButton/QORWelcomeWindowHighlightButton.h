#pragma once

#include "Graphics/Image.h"
#include "Interface/Button.h"
#include "Interface/Control.h"

// The cell of an image-and-title button of the welcome window: a rounded
// light-grey highlight shows only while the pointer is over the button.
class QORWelcomeWindowHighlightButtonCell : public platform::Cell
{
    PLATFORM_OBJECT(QORWelcomeWindowHighlightButtonCell, platform::Cell)

    const platform::Image &image() const { return m_image; }
    void setImage(const platform::Image &image) { m_image = image; }
    // Whether the pointer is inside; the button keeps it up to date.
    bool isMouseInside() const;
    void setMouseInside(bool inside) { m_mouseInside = inside; }

    platform::Rect drawingRectForBounds(const platform::Rect &bounds) const;
    platform::Rect imageRectForBounds(const platform::Rect &bounds) const;
    platform::Rect titleRectForBounds(const platform::Rect &bounds) const;

    bool drawsItself() const override { return true; }
    void drawWithFrame(const platform::Rect &frame, platform::View &view,
                       platform::GraphicsContext &context) override;
    void drawBezelWithFrame(const platform::Rect &frame, platform::View &view,
                            platform::GraphicsContext &context);
    void drawInteriorWithFrame(const platform::Rect &frame, platform::View &view,
                               platform::GraphicsContext &context) override;

private:
    platform::Image m_image;
    bool m_mouseInside = false;
};

class QORWelcomeWindowHighlightButton : public platform::Button
{
    PLATFORM_OBJECT(QORWelcomeWindowHighlightButton, platform::Button)

    QORWelcomeWindowHighlightButton() = default;
    QORWelcomeWindowHighlightButton(const platform::Rect &frame, const QString &title)
        : platform::Button(frame, title)
    {
    }
    void init() override;
    std::shared_ptr<QORWelcomeWindowHighlightButtonCell> highlightCell() const;
};
