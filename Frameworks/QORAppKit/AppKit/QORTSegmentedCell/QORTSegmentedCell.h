#pragma once

#include "AppKit/QORThemes/QORTheme.h"

#include "Foundation/Coding.h"
#include "Geometry/Size.h"
#include "Graphics/Image.h"
#include "Interface/Control.h"
#include "Interface/SegmentedControl.h"

#include <QHash>

// A segmented control's cell that draws the whole row with the theme stored
// under its key: an outline, a gradient per segment (the selected one lit),
// separators and the labels and images. Without a theme the control keeps
// the desktop's look.
class QORTSegmentedCell : public platform::Cell,
                          public platform::Coding,
                          public QORThemedObject,
                          public QORBackgroundStyleCell
{
    PLATFORM_OBJECT(QORTSegmentedCell, platform::Cell)

    enum SegmentStyle : unsigned { Rounded = 1, SmallSquare = 6 };

    // Archives and copies keep the cell's data (the selected segment), the
    // theme key, the segment style, the control size and the background
    // style; the segments' labels and images belong to the control.
    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver &coder) override;
    std::shared_ptr<QORTSegmentedCell> copy() const;

    QString themeKey() const override { return m_themeKey; }
    void setThemeKey(const QString &key) override { m_themeKey = key; }
    unsigned segmentStyle() const { return m_segmentStyle; }
    // Only the rounded and the small square styles are drawn; another style
    // is refused with a warning in the log.
    void setSegmentStyle(unsigned style);
    // Whether any segment has a label that is not empty.
    bool hasText() const;

    // Per segment: the image and its scaling (0: scaled down in place to
    // the segment's height - 4 when drawn).
    platform::Image imageForSegment(int segment) const { return m_images.value(segment); }
    void setImage(const platform::Image &image, int segment) { m_images.insert(segment, image); }
    unsigned imageScalingForSegment(int segment) const { return m_scaling.value(segment, 0); }
    void setImageScaling(unsigned scaling, int segment) { m_scaling.insert(segment, scaling); }
    // The size the segment's image was last drawn at (its own size until then).
    platform::Size drawnImageSizeForSegment(int segment) const;
    unsigned controlSize() const { return m_controlSize; }
    void setControlSize(unsigned size) { m_controlSize = size; }
    long backgroundStyle() const override { return m_backgroundStyle; }
    void setBackgroundStyle(long style) override { m_backgroundStyle = style; }
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted) { m_highlighted = highlighted; }

    int segmentCount() const;
    QString labelForSegment(int segment) const;
    int selectedSegment() const { return int(integerValue()); }
    QORThemePtr theme() const;

    platform::Rect drawingRectForBounds(const platform::Rect &bounds) const;
    // Equal shares of the frame's width.
    platform::Rect rectForSegment(int segment, const platform::Rect &frame) const;

    bool drawsItself() const override;
    void drawWithFrame(const platform::Rect &frame, platform::View &view,
                       platform::GraphicsContext &context) override;
    void drawSegment(int segment, const platform::Rect &frame, platform::View &view,
                     platform::GraphicsContext &context);
    void drawInteriorForSegment(int segment, const platform::Rect &frame, platform::View &view,
                                platform::GraphicsContext &context);

private:
    QString m_themeKey;
    unsigned m_segmentStyle = Rounded;
    QHash<int, platform::Image> m_images;
    QHash<int, unsigned> m_scaling;
    unsigned m_controlSize = 0;
    long m_backgroundStyle = 0;
    bool m_highlighted = false;
    QHash<int, platform::Size> m_scaledSizes;
};

// A segmented control with a themed cell; while the theme draws, the
// segments' own buttons take clicks but do not paint.
class QORTSegmentedControl : public platform::SegmentedControl
{
    PLATFORM_OBJECT(QORTSegmentedControl, platform::SegmentedControl)

    QORTSegmentedControl() = default;
    explicit QORTSegmentedControl(const platform::Rect &frame) : platform::SegmentedControl(frame)
    {
    }
    void init() override;
    std::shared_ptr<QORTSegmentedCell> themedCell() const;

protected:
    void updateWidgetFromCell() override;
};
