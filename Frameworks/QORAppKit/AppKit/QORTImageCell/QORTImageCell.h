#pragma once

#include "AppKit/QORThemes/QORTheme.h"

#include "Foundation/Coding.h"
#include "Graphics/Image.h"
#include "Interface/Control.h"

// An image cell that dims its image by the theme's alpha for its background
// style. Without a theme the image is drawn as it is, scaled down to fit.
class QORTImageCell : public platform::Cell,
                      public platform::Coding,
                      public QORThemedObject,
                      public QORBackgroundStyleCell
{
    PLATFORM_OBJECT(QORTImageCell, platform::Cell)

    // Archives and copies keep the cell's data, the image, the background
    // style and the theme key.
    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver &coder) override;
    std::shared_ptr<QORTImageCell> copy() const;

    QString themeKey() const override { return m_themeKey; }
    void setThemeKey(const QString &key) override { m_themeKey = key; }
    const platform::Image &image() const { return m_image; }
    void setImage(const platform::Image &image) { m_image = image; }
    long backgroundStyle() const override { return m_backgroundStyle; }
    void setBackgroundStyle(long style) override { m_backgroundStyle = style; }
    QORThemePtr theme() const;

    bool drawsItself() const override { return true; }
    void drawInteriorWithFrame(const platform::Rect &frame, platform::View &view,
                               platform::GraphicsContext &context) override;

private:
    QString m_themeKey;
    platform::Image m_image;
    long m_backgroundStyle = 0;
};

// A view that shows one image through a themed image cell.
class QORTImageView : public platform::View
{
    PLATFORM_OBJECT(QORTImageView, platform::View)

    QORTImageView() = default;
    explicit QORTImageView(const platform::Rect &frame, bool flipped = false)
        : platform::View(frame), m_flipped(flipped)
    {
    }
    void init() override;
    std::shared_ptr<QORTImageCell> cell() const { return m_cell; }
    bool isFlipped() const override { return m_flipped; }
    void drawRect(const platform::Rect &dirtyRect, platform::GraphicsContext &context) override;

private:
    std::shared_ptr<QORTImageCell> m_cell;
    bool m_flipped = false;
};
