#pragma once

#include "AppKit/QORThemes/QORHighlightBackgroundMode.h"
#include "AppKit/QORThemes/QORTheme.h"
#include "AppKit/QORThemes/QORThemedCellCoding.h"

#include "Foundation/Coding.h"
#include "Geometry/BezierPath.h"
#include "Graphics/Image.h"
#include "Interface/Control.h"

// A button cell that draws with the theme stored under its key. Without a
// theme for the key (no key, or one the manager does not know) it draws
// nothing itself and the button keeps the desktop's look.
//
// The highlighted flag follows the button's widget while it is pressed, or
// can be set directly (mouse-over highlights).
class QORTButtonCell : public platform::Cell,
                       public platform::Coding,
                       public QORThemedObject,
                       public QORBackgroundStyleCell,
                       protected QORButtonCellData
{
    PLATFORM_OBJECT(QORTButtonCell, platform::Cell)

    // Highlight masks (highlightsBy) and state masks (showsStateBy).
    enum CellMask : unsigned {
        ContentsCellMask = 1,
        PushInCellMask = 2,
        ChangeGrayCellMask = 4,
        ChangeBackgroundCellMask = 8,
    };
    enum ImagePosition : unsigned { NoImage = 0, ImageOnly = 1, ImageLeft = 2, ImageRight = 3 };
    enum ControlSize : unsigned { Regular = 0, Small = 1, Mini = 2 };
    // The bezel styles the cell draws as a whole button; 0 is the plain
    // themed bezel and interior.
    enum BezelStyle : unsigned {
        PlainBezel = 0,
        RoundedBezel = 1,
        SmallSquareBezel = 10,
        TexturedRoundedBezel = 11,
        RoundRectBezel = 12,
        RecessedBezel = 13,
    };

    QORTButtonCell();

    // Archives keep the cell's data, the theme key, the button type and both
    // background modes; copies keep the same. Neither keeps the border side
    // mask. A decoded cell that is not bordered changes its background when
    // highlighted.
    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver &coder) override;
    std::shared_ptr<QORTButtonCell> copy() const;

    QString themeKey() const override { return m_themeKey; }
    void setThemeKey(const QString &key) override { m_themeKey = key; }
    unsigned buttonType() const { return m_buttonType; }
    // Records the type; a cell that is not bordered and does not change its
    // background when highlighted starts doing so.
    void setButtonType(unsigned type);
    QORHighlightBackgroundMode highlightBackgroundMode() const { return m_highlightBackgroundMode; }
    void setHighlightBackgroundMode(QORHighlightBackgroundMode mode)
    {
        m_highlightBackgroundMode = mode;
    }
    unsigned stateBackgroundMode() const { return m_stateBackgroundMode; }
    void setStateBackgroundMode(unsigned mode) { m_stateBackgroundMode = mode; }
    // 1 left, 2 right, 4 the edge at the drawing rectangle's y, 8 at y + height.
    unsigned borderSideMask() const { return m_borderSideMask; }
    void setBorderSideMask(unsigned mask) { m_borderSideMask = mask; }

    // The platform button cell's settings the themed drawing reads.
    unsigned highlightsBy() const { return m_highlightsBy; }
    void setHighlightsBy(unsigned mask) { m_highlightsBy = mask; }
    unsigned showsStateBy() const { return m_showsStateBy; }
    void setShowsStateBy(unsigned mask) { m_showsStateBy = mask; }
    bool isBordered() const { return m_bordered; }
    void setBordered(bool bordered) { m_bordered = bordered; }
    unsigned imagePosition() const { return m_imagePosition; }
    void setImagePosition(unsigned position) { m_imagePosition = position; }
    unsigned controlSize() const { return m_controlSize; }
    void setControlSize(unsigned size) { m_controlSize = size; }
    unsigned bezelStyle() const { return m_bezelStyle; }
    void setBezelStyle(unsigned style) { m_bezelStyle = style; }
    long backgroundStyle() const override { return m_backgroundStyle; }
    void setBackgroundStyle(long style) override { m_backgroundStyle = style; }
    const platform::Image &image() const { return m_image; }
    void setImage(const platform::Image &image) { m_image = image; }
    const platform::Image &alternateImage() const { return m_alternateImage; }
    void setAlternateImage(const platform::Image &image) { m_alternateImage = image; }
    QString alternateTitle() const { return m_alternateTitle; }
    void setAlternateTitle(const QString &title) { m_alternateTitle = title; }
    bool isHighlighted() const;
    void setHighlighted(bool highlighted) { m_highlighted = highlighted; }
    // 1 on, 0 off, -1 mixed (the cell's integer value).
    long state() const { return integerValue(); }
    bool isMouseIn() const { return m_isMouseIn; }

    // Recessed buttons light up while the pointer is over them.
    void mouseEntered();
    void mouseExited();

    // 1 when disabled, plus 4 when highlighted.
    unsigned stateMask() const;
    QORThemePtr theme() const;

    bool drawsItself() const override;
    void drawWithFrame(const platform::Rect &frame, platform::View &view,
                       platform::GraphicsContext &context) override;
    void drawBezelWithFrame(const platform::Rect &frame, platform::View &view,
                            platform::GraphicsContext &context);
    void drawInteriorWithFrame(const platform::Rect &frame, platform::View &view,
                               platform::GraphicsContext &context) override;
    // Draws the title (the alternate one where the masks say so) in the
    // theme's text colour and answers the rectangle it was given.
    platform::Rect drawTitle(const QString &title, const platform::Rect &frame,
                             platform::View &view, platform::GraphicsContext &context);
    void drawImage(const platform::Image &image, const platform::Rect &frame, platform::View &view,
                   platform::GraphicsContext &context);

    platform::Rect drawingRectForBounds(const platform::Rect &bounds) const;
    platform::Rect imageRectForBounds(const platform::Rect &bounds) const;
    platform::Rect titleRectForBounds(const platform::Rect &bounds) const;

    // The whole button in one bezel style (see BezelStyle).
    void drawTexturedRoundedButtonInFrame(const platform::Rect &frame, platform::View &view,
                                          platform::GraphicsContext &context);
    void drawRoundRectButtonInFrame(const platform::Rect &frame, platform::View &view,
                                    platform::GraphicsContext &context);
    void drawSmallSquareButtonInFrame(const platform::Rect &frame, platform::View &view,
                                      platform::GraphicsContext &context);
    void drawRoundedButtonInFrame(const platform::Rect &frame, platform::View &view,
                                  platform::GraphicsContext &context);
    void drawRecessedButtonInFrame(const platform::Rect &frame, platform::View &view,
                                   platform::GraphicsContext &context);
    void drawCheckInFrame(const platform::Rect &frame, bool isRadio, platform::View &view,
                          platform::GraphicsContext &context);

protected:
    void drawHighlightedBackground(unsigned mask, const platform::Rect &frame, platform::View &view,
                                   platform::GraphicsContext &context);
    const platform::Image &imageForStateMask(unsigned mask) const;

private:
    unsigned gradientMask() const;
    void strokeAndFill(const platform::BezierPath &path, const QORGradientRef &fill, bool shadow,
                       double firstStrokeWidth, platform::GraphicsContext &context);
    void drawTitleAndImage(const platform::Rect &titleRect, const platform::Rect &imageRect,
                           platform::View &view, platform::GraphicsContext &context);
    // The two styles that only fill a capsule: how far the capsule sits
    // inside the frame, and how much height it loses at regular and small
    // sizes.
    struct FillOnlyInsets
    {
        double edge;
        double regularHeightLoss;
        double smallHeightLoss;
    };
    void drawFillOnlyButton(const platform::Rect &frame, const FillOnlyInsets &insets,
                            const platform::Color &fill, platform::View &view,
                            platform::GraphicsContext &context);

    QString m_themeKey;
    unsigned m_buttonType = 0;
    QORHighlightBackgroundMode m_highlightBackgroundMode = QORHighlightBackgroundMode::Fill;
    unsigned m_stateBackgroundMode = 0;
    unsigned m_borderSideMask = 0;
    bool m_isMouseIn = false;

    unsigned m_showsStateBy = 0;
    unsigned m_bezelStyle = PlainBezel;
    platform::Image m_alternateImage;
    QString m_alternateTitle;
    bool m_highlighted = false;
};
