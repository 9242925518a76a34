#pragma once

#include "AppKit/QORThemes/QORHighlightBackgroundMode.h"
#include "AppKit/QORThemes/QORTheme.h"
#include "AppKit/QORThemes/QORThemedCellCoding.h"

#include "Foundation/Coding.h"
#include "Graphics/Image.h"
#include "Interface/PopUpButton.h"
#include "Interface/PopUpButtonCell.h"

// A pop-up button cell that draws with the theme stored under its key: the
// highlighted background, the image, the selected item's title and the
// arrows. Without a theme the pop-up keeps the desktop's look.
class QORTPopUpButtonCell : public platform::PopUpButtonCell,
                            public platform::Coding,
                            public QORThemedObject,
                            public QORBackgroundStyleCell,
                            protected QORButtonCellData
{
    PLATFORM_OBJECT(QORTPopUpButtonCell, platform::PopUpButtonCell)

    // Archives and copies keep the cell's data, the theme key and the
    // highlight mode, not the border side mask. A decoded cell that is not
    // bordered changes its background when highlighted.
    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver &coder) override;
    std::shared_ptr<QORTPopUpButtonCell> copy() const;

    QString themeKey() const override { return m_themeKey; }
    void setThemeKey(const QString &key) override { m_themeKey = key; }
    QORHighlightBackgroundMode highlightBackgroundMode() const { return m_highlightBackgroundMode; }
    void setHighlightBackgroundMode(QORHighlightBackgroundMode mode)
    {
        m_highlightBackgroundMode = mode;
    }
    unsigned borderSideMask() const { return m_borderSideMask; }
    void setBorderSideMask(unsigned mask) { m_borderSideMask = mask; }

    unsigned highlightsBy() const { return m_highlightsBy; }
    void setHighlightsBy(unsigned mask) { m_highlightsBy = mask; }
    bool isBordered() const { return m_bordered; }
    void setBordered(bool bordered);
    bool pullsDown() const { return m_pullsDown; }
    void setPullsDown(bool pullsDown) { m_pullsDown = pullsDown; }
    // 0 no image, 1 image only, 2 left, 3 right.
    unsigned imagePosition() const { return m_imagePosition; }
    void setImagePosition(unsigned position) { m_imagePosition = position; }
    unsigned controlSize() const { return m_controlSize; }
    void setControlSize(unsigned size) { m_controlSize = size; }
    long backgroundStyle() const override { return m_backgroundStyle; }
    void setBackgroundStyle(long style) override { m_backgroundStyle = style; }
    const platform::Image &image() const { return m_image; }
    void setImage(const platform::Image &image) { m_image = image; }
    bool isHighlighted() const;
    void setHighlighted(bool highlighted) { m_highlighted = highlighted; }

    unsigned stateMask() const;
    // The state mask of the arrows: plus 2 while the window is not the key window.
    unsigned arrowStateMask() const;
    QORThemePtr theme() const;

    platform::Rect imageRectForBounds(const platform::Rect &bounds) const;
    // The column at the right edge that holds the arrows.
    double arrowColumnWidth() const;

    bool drawsItself() const override;
    void drawWithFrame(const platform::Rect &frame, platform::View &view,
                       platform::GraphicsContext &context) override;
    void drawInteriorWithFrame(const platform::Rect &frame, platform::View &view,
                               platform::GraphicsContext &context) override;
    void drawArrowsInRect(const platform::Rect &rect, platform::GraphicsContext &context);

private:
    void drawHighlightedBackground(unsigned mask, const platform::Rect &frame, platform::View &view,
                                   platform::GraphicsContext &context);

    QString m_themeKey;
    QORHighlightBackgroundMode m_highlightBackgroundMode = QORHighlightBackgroundMode::Fill;
    unsigned m_borderSideMask = 0;
    bool m_pullsDown = false;
    bool m_highlighted = false;
};

// A pop-up button with a themed cell.
class QORTPopUpButton : public platform::PopUpButton
{
    PLATFORM_OBJECT(QORTPopUpButton, platform::PopUpButton)

    QORTPopUpButton() = default;
    explicit QORTPopUpButton(const platform::Rect &frame) : platform::PopUpButton(frame) {}
    void init() override;

    std::shared_ptr<QORTPopUpButtonCell> themedCell() const;
    void setThemeKey(const QString &key);
    void setHighlightBackgroundMode(QORHighlightBackgroundMode mode);
    void setBorderSideMask(unsigned mask);
};
