/*
 * Draws a row of segments from a theme in place of the buttons that make up the control's widget.
 * drawWithFrame strokes the outline, clips to it and goes through the segments, each of which
 * paints its gradient, its divider and then its image and label. The number of segments, their
 * labels and the selection belong to the control, while the cell holds images, scaling and style.
 * The control puts an event filter on each button, which holds back the button's own painting as
 * long as the cell has a theme.
 */
#include "QORTSegmentedCell.h"

#include "AppKit/QORStringDrawing/QORStringDrawing.h"
#include "AppKit/QORThemes/QORNamedGradients.h"
#include "AppKit/QORThemes/QORThemeDrawing.h"
#include "AppKit/QORThemes/QORThemeManager.h"
#include "AppKit/QORThemes/QORThemedCellCoding.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"

#include "Graphics/GraphicsContext.h"
#include "Interface/SegmentedControl.h"
#include "Runtime/Log.h"

#include <QAbstractButton>
#include <QEvent>
#include <QWidget>

#include <algorithm>
#include <cmath>

using platform::GraphicsContext;
using platform::Rect;
using platform::View;

PLATFORM_DEFINE_CLASS(QORTSegmentedCell, [](platform::Class &) {})
PLATFORM_DEFINE_CLASS(QORTSegmentedControl, [](platform::Class &) {})

void QORTSegmentedCell::setSegmentStyle(unsigned style)
{
    // An unsupported style is logged and dropped, and the cell keeps the style it had.
    if (style != Rounded && style != SmallSquare) {
        platform::log(
            QStringLiteral("Warning: unsupported segment style for:%1").arg(objectClass().name()));
        return;
    }
    m_segmentStyle = style;
}

namespace {
const QString kSegmentStyle = QStringLiteral("SegmentedCellStyle");
const QString kControlSize = QStringLiteral("SegmentedCellControlSize");
const QString kBackgroundStyle = QStringLiteral("SegmentedCellBackgroundStyle");
} // namespace

void QORTSegmentedCell::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    // The segments' images and their scaling are not written, so a decoded cell needs them set
    // again; copy() does carry them over.
    qor::encodeCellData(*this, coder);
    coder.encodeInt64(m_segmentStyle, kSegmentStyle);
    coder.encodeInt64(m_controlSize, kControlSize);
    coder.encodeInt64(m_backgroundStyle, kBackgroundStyle);
    qor::encodeThemeKey(m_themeKey, coder);
}

bool QORTSegmentedCell::initWithCoder(platform::KeyedUnarchiver &coder)
{
    if (!qor::decodeCellData(*this, coder))
        return false;
    // Starting from Rounded gives a known result when the key is absent or setSegmentStyle refuses
    // the stored number.
    m_segmentStyle = Rounded;
    if (coder.containsValueForKey(kSegmentStyle))
        setSegmentStyle(qor::decodeUnsigned(coder, kSegmentStyle));
    m_controlSize = qor::decodeUnsigned(coder, kControlSize);
    m_backgroundStyle = long(coder.decodeInt64(kBackgroundStyle));
    m_themeKey = qor::decodeThemeKey(coder);
    m_highlighted = false;
    return !coder.hasFailed();
}

std::shared_ptr<QORTSegmentedCell> QORTSegmentedCell::copy() const
{
    auto cell = platform::create<QORTSegmentedCell>();
    qor::copyCellData(*this, *cell);
    cell->m_segmentStyle = m_segmentStyle;
    // The sizes recorded while drawing are not copied, so the copy works them out again from the
    // images.
    cell->m_images = m_images;
    cell->m_scaling = m_scaling;
    cell->m_controlSize = m_controlSize;
    cell->m_backgroundStyle = m_backgroundStyle;
    cell->setThemeKey(m_themeKey);
    return cell;
}

int QORTSegmentedCell::segmentCount() const
{
    // Without a segmented control the cell has no segments, and loops over the count do nothing.
    if (auto *control = dynamic_cast<platform::SegmentedControl *>(controlView()))
        return control->segmentCount();
    return 0;
}

QString QORTSegmentedCell::labelForSegment(int segment) const
{
    if (auto *control = dynamic_cast<platform::SegmentedControl *>(controlView()))
        return control->labelForSegment(segment);
    return {};
}

platform::Size QORTSegmentedCell::drawnImageSizeForSegment(int segment) const
{
    const platform::Image image = m_images.value(segment);
    // A size recorded by an earlier drawing takes precedence over the image's own size.
    return m_scaledSizes.value(segment, platform::Size(image.width(), image.height()));
}

bool QORTSegmentedCell::hasText() const
{
    for (int i = 0; i < segmentCount(); ++i)
        if (!labelForSegment(i).isEmpty())
            return true;
    return false;
}

QORThemePtr QORTSegmentedCell::theme() const
{
    return QORThemeManager::themeFor(m_themeKey);
}

bool QORTSegmentedCell::drawsItself() const
{
    return bool(theme());
}

Rect QORTSegmentedCell::drawingRectForBounds(const Rect &bounds) const
{
    const QORThemePtr t = theme();
    // With shadows the row gives up 3 points each way and leaves most of the free height at the
    // larger y. Bounds of 100 by 24 at the origin become 97 by 21 at 1.5, 0.5, with 2.5 points
    // left over there. The half points also keep the outline on whole pixels.
    if (t && t->applyShadows())
        return {bounds.minX() + 1.5, bounds.minY() + 0.5, bounds.size.width - 3,
                bounds.size.height - 3};
    // Half a point in, so one-point outlines fall on whole pixels.
    return bounds.insetBy(0.5, 0.5);
}

Rect QORTSegmentedCell::rectForSegment(int segment, const Rect &frame) const
{
    // Counting at least one segment avoids a division by zero. The widths are equal and not
    // rounded: 97 points and 4 segments give 24.25 each, so segment 2 starts 48.5 points into the
    // frame.
    const int count = std::max(1, segmentCount());
    const double width = frame.size.width / count;
    return {frame.minX() + width * segment, frame.minY(), width, frame.size.height};
}

void QORTSegmentedCell::drawWithFrame(const Rect &frame, View &view, GraphicsContext &context)
{
    const QORThemePtr t = theme();
    if (!t)
        return;
    const Rect r = drawingRectForBounds(frame);
    const platform::BezierPath outline = m_segmentStyle == Rounded
                                             ? platform::BezierPath::withRoundedRect(r, 4, 4)
                                             : platform::BezierPath::withRect(r);
    // The shadow is meant for the outline alone. It is dropped with this saved state before the
    // segments are drawn, or their gradients, images and labels would cast it too.
    context.saveGState();
    if (isEnabled() && t->applyShadows())
        if (const auto shadow = t->dropShadowForBackgroundStyle(m_backgroundStyle))
            context.setShadow(shadow->offset, shadow->blurRadius, shadow->color);
    const platform::Color stroke = t->strokeColorForStateMask(0);
    // Without a valid stroke colour nothing is drawn, segments included. The state saved above
    // must still be restored before leaving.
    if (!stroke.isValid()) {
        context.restoreGState();
        return;
    }
    context.setStrokeColor(stroke);
    context.setLineWidth(1);
    context.beginPath();
    context.addPath(outline);
    context.strokePath();
    context.restoreGState();
    context.saveGState();
    // Segments are plain rectangles, so the clip keeps the first and last from painting over the
    // rounded corners.
    context.beginPath();
    context.addPath(outline);
    context.clip();
    for (int i = 0; i < segmentCount(); ++i)
        drawSegment(i, rectForSegment(i, r).intersected(r), view, context);
    context.restoreGState();
}

void QORTSegmentedCell::drawSegment(int segment, const Rect &s, View &view,
                                    GraphicsContext &context)
{
    const QORThemePtr t = theme();
    // Disabled comes before selected: in a disabled control the selected segment gets the same
    // gradient as the others.
    const unsigned gradientMask = !isEnabled() ? 1u : (segment == selectedSegment() ? 4u : 0u);
    if (const QORGradientRef gradient = t->gradientForStateMask(gradientMask))
        qor::drawGradientInRect(context, *gradient, s, 90);
    // The divider stands on the segment's far edge, so the last segment has none: three segments
    // have dividers after 0 and 1.
    if (segment != segmentCount() - 1) {
        const platform::Color stroke = t->strokeColorForStateMask(0);
        if (stroke.isValid()) {
            context.saveGState();
            context.setStrokeColor(stroke);
            context.setLineWidth(1);
            context.beginPath();
            context.moveTo(s.maxX(), s.minY());
            context.lineTo(s.maxX(), s.maxY());
            context.strokePath();
            context.restoreGState();
        }
    }
    drawInteriorForSegment(segment, s, view, context);
}

void QORTSegmentedCell::drawInteriorForSegment(int segment, const Rect &s, View &view,
                                               GraphicsContext &context)
{
    const QORThemePtr t = theme();
    // This mask follows the cell's highlighted flag, not the selection, so text colour and image
    // opacity are the same for each segment in one drawing.
    const unsigned mask = (isEnabled() ? 0u : 1u) | (m_highlighted ? 4u : 0u);
    const double alpha = t->alphaValueForStateMask(mask);
    qor::StringAttributes attributes;
    attributes.font = qor::systemFontOfSize(qor::controlFontSize(m_controlSize));
    attributes.color = t->textColorForBackgroundStyle(m_backgroundStyle, mask);
    const QString label = labelForSegment(segment);
    const platform::Size labelSize = qor::sizeOfString(label, attributes.font);
    platform::Image image = m_images.value(segment);
    const platform::Size current = drawnImageSizeForSegment(segment);
    double imageW = current.width;
    double imageH = current.height;
    // Scaling 0 fits the image to the segment's height less 4, upwards as well as downwards, and
    // the width follows in whole points. In a segment 21 high, a 32 by 16 image becomes 34 by 17.
    if (!image.isNull() && imageScalingForSegment(segment) == 0 && imageH > 0) {
        // Scaled in place: the segment keeps the new size.
        const double height = std::max(1.0, s.size.height - 4);
        imageW = std::max(1.0, std::round(imageW * height / imageH));
        imageH = height;
        // The next drawing starts from this size, not from the image's own. At the same height the
        // result stays the same; after a change of height the new width is worked out from the
        // rounded one.
        m_scaledSizes.insert(segment, {imageW, imageH});
    }
    platform::Point labelOrigin;
    if (!image.isNull()) {
        Rect imageRect;
        if (!label.isEmpty()) {
            // Image, a gap of 5 and label are centred as one group. In a segment from 0 to 100, an
            // image 17 wide and a label 38 wide take 60, so the image starts at 20 and the label
            // at 42.
            const double x = s.minX() + s.size.width / 2 - (imageW + labelSize.width + 5) / 2;
            imageRect = {x, s.midY() - imageH / 2, imageW, imageH};
            labelOrigin = {x + imageW + 5, s.midY() - labelSize.height / 2};
        } else {
            // The label origin can stay unset here, because an empty label is not drawn.
            imageRect = {s.midX() - imageW / 2, s.midY() - imageH / 2, imageW, imageH};
        }
        qor::drawImageUpright(context, image, imageRect, view.isFlipped(), alpha);
    } else {
        labelOrigin = {std::max(3.0, s.midX() - labelSize.width / 2),
                       s.midY() - labelSize.height / 2};
    }
    if (!label.isEmpty())
        qor::drawString(context, label, attributes, labelOrigin, view.isFlipped());
}

// --- the control

namespace {

// Keeps the segments' buttons from painting while the theme draws the row,
// and repaints the row when a button changes.
class SegmentPaintBlocker : public QObject
{
public:
    SegmentPaintBlocker(QORTSegmentedControl *control, QObject *parent)
        : QObject(parent), m_control(control)
    {
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The theme is checked at each event, so setting or clearing the key works without
        // installing or removing filters.
        auto cell = m_control->themedCell();
        const bool themed = cell && cell->drawsItself();
        if (!themed)
            return false;
        // Returning true ends the event here, so the button never gets to paint itself over the
        // themed row.
        if (event->type() == QEvent::Paint)
            return true;
        // The button still receives the click, since the filter returns false. Only the row can
        // show the change, and update() just schedules its repaint, which comes after the button
        // has handled the event.
        if (event->type() == QEvent::MouseButtonPress ||
            event->type() == QEvent::MouseButtonRelease)
            if (auto *widget = m_control->controlWidget())
                widget->update();
        (void)watched;
        return false;
    }

private:
    // Not owned, and used without a null check, so the control must stay alive as long as its
    // buttons can still receive events.
    QORTSegmentedControl *m_control;
};

} // namespace

void QORTSegmentedControl::init()
{
    // Set before the base class's init, so that it works with the themed cell from the start.
    m_cell = platform::create<QORTSegmentedCell>();
    platform::SegmentedControl::init();
}

std::shared_ptr<QORTSegmentedCell> QORTSegmentedControl::themedCell() const
{
    // Null for a cell of another class; the event filter then lets the buttons paint themselves.
    return std::dynamic_pointer_cast<QORTSegmentedCell>(cell());
}

void QORTSegmentedControl::updateWidgetFromCell()
{
    // The base class goes first, so that the search below sees the buttons as it leaves them.
    platform::SegmentedControl::updateWidgetFromCell();
    QWidget *row = controlWidget();
    if (!row)
        return;
    for (QAbstractButton *button : row->findChildren<QAbstractButton *>()) {
        // This method can run many times. The property marks buttons that already have a filter;
        // without it each run would add another one.
        if (button->property("qorPaintBlocked").toBool())
            continue;
        // The button is the filter's parent and deletes it along with itself.
        button->installEventFilter(new SegmentPaintBlocker(this, button));
        button->setProperty("qorPaintBlocked", true);
    }
    row->update();
}
