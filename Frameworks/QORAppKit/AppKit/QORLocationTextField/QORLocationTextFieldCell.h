#pragma once

#include "Interface/Control.h"

#include <QImage>
#include <QUrl>

// The cell of a location field: its layout, its hit-testing and its drawing.
// The field's frame is divided into the icon area at the left (the side
// width wide), the text area, and, when the reload button shows, the button
// area at the right (the side width wide too). The cell draws the bezel, the
// URL's text, the icon, the translucent loading bar and the reload/stop
// button itself.
class QORLocationTextFieldCell : public platform::Cell
{
    PLATFORM_OBJECT(QORLocationTextFieldCell, platform::Cell)

public:
    // What a point of the field hits (bits, combinable).
    enum HitResult : unsigned {
        CellHitNone = 0,
        CellHitContentArea = 1,
        CellHitEditableTextArea = 2,
        CellHitTrackableArea = 4,
    };
    // How an image is fitted into a box.
    enum ImageScaling {
        ImageScaleProportionallyDown = 0,
        ImageScaleAxesIndependently = 1,
        ImageScaleNone = 2,
        ImageScaleProportionallyUpOrDown = 3,
    };

    QUrl reflectedURL() const { return m_reflectedURL; }
    void setReflectedURL(const QUrl &url) { m_reflectedURL = url; }
    QImage image() const { return m_image; }
    void setImage(const QImage &image) { m_image = image; }
    // The loading progress, clamped to 0..1; crossing 0 swaps the button's
    // image between reload and stop. 0 is idle.
    double progressValue() const { return m_progress; }
    void setProgressValue(double value);
    QString reloadAction() const { return m_reloadAction; }
    void setReloadAction(const QString &action) { m_reloadAction = action; }
    QString cancelAction() const { return m_cancelAction; }
    void setCancelAction(const QString &action) { m_cancelAction = action; }
    bool showsReloadButton() const { return m_showsReloadButton; }
    void setShowsReloadButton(bool on) { m_showsReloadButton = on; }
    bool showsSearchButton() const { return m_showsSearchButton; }
    void setShowsSearchButton(bool on) { m_showsSearchButton = on; }
    bool isBezeled() const { return m_bezeled; }
    void setBezeled(bool bezeled) { m_bezeled = bezeled; }
    bool drawsBackground() const { return m_drawsBackground; }
    void setDrawsBackground(bool draws) { m_drawsBackground = draws; }

    // The reload/stop button: its title is the sign it shows ("\u21BB"
    // reload, "\u2715" stop); it is highlighted while pressed.
    std::shared_ptr<platform::Cell> reloadOrCancelButtonCell() const { return m_buttonCell; }
    bool isButtonHighlighted() const { return m_buttonHighlighted; }
    void setButtonHighlighted(bool on) { m_buttonHighlighted = on; }
    bool isButtonHovered() const { return m_buttonHovered; }
    void setButtonHovered(bool on) { m_buttonHovered = on; }

    // 20 points bezeled, 25 not.
    double sideWidth() const { return m_bezeled ? 20 : 25; }
    platform::Rect titleRectForBounds(const platform::Rect &frame) const;
    // The title rectangle's x and width with the frame's y and height.
    platform::Rect textAreaRectForBounds(const platform::Rect &frame) const;
    platform::Rect imageRectForBounds(const platform::Rect &frame) const;
    // The zero rectangle while the button is hidden.
    platform::Rect reloadButtonRectForBounds(const platform::Rect &frame) const;
    // A point of the control (its own coordinates) in a frame.
    unsigned hitTestForPoint(const platform::Point &point, const platform::Rect &frame) const;
    static platform::Size scaleImageWithSize(const platform::Size &imageSize,
                                             const platform::Size &boxSize, int scalingType);

    bool drawsItself() const override { return true; }
    void drawWithFrame(const platform::Rect &cellFrame, platform::View &controlView,
                       platform::GraphicsContext &context) override;
    void drawInteriorWithFrame(const platform::Rect &cellFrame, platform::View &controlView,
                               platform::GraphicsContext &context) override;

    // The images every location field shares: reload, stop, search,
    // network, and the busy bar.
    static const QImage &reloadImage();
    static const QImage &cancelImage();
    static const QImage &searchImage();
    static const QImage &networkImage();
    static const QImage &busyIndicatorImage();

    void init() override;

private:
    QUrl m_reflectedURL;
    QImage m_image;
    double m_progress = 0;
    std::shared_ptr<platform::Cell> m_buttonCell;
    QString m_reloadAction;
    QString m_cancelAction;
    bool m_showsReloadButton = true;
    bool m_showsSearchButton = true;
    bool m_bezeled = true;
    bool m_drawsBackground = true;
    bool m_buttonHighlighted = false;
    bool m_buttonHovered = false;
};
