/*
 * Draws a pop-up button from a theme found by key: highlight, image, title, arrows and optional
 * lines along the sides. drawWithFrame paints the highlight and passes on to
 * drawInteriorWithFrame, which does the rest; each returns at once when there is no theme. What
 * gets painted follows from a state mask built from the enabled and highlighted states, while the
 * arrows add the window's state to it. The button creates the themed cell in init and forwards its
 * theme settings to that cell.
 */
#include "QORTPopUpButtonCell.h"

#include "AppKit/QORStringDrawing/QORStringDrawing.h"
#include "AppKit/QORThemes/QORNamedGradients.h"
#include "AppKit/QORThemes/QORThemeDrawing.h"
#include "AppKit/QORThemes/QORThemeManager.h"
#include "AppKit/QORThemes/QORThemedCellCoding.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"

#include "Graphics/GraphicsContext.h"
#include "Interface/PopUpButton.h"
#include "Interface/Window.h"

#include <QAbstractItemView>
#include <QComboBox>

#include <algorithm>

using platform::Color;
using platform::GraphicsContext;
using platform::Rect;
using platform::View;

PLATFORM_DEFINE_CLASS(QORTPopUpButtonCell, [](platform::Class &) {})
PLATFORM_DEFINE_CLASS(QORTPopUpButton, [](platform::Class &) {})

void QORTPopUpButtonCell::setBordered(bool bordered)
{
    // A cell without a border has to show its highlight through the background, so bit 8 is
    // switched on with it. The bit stays set when the border comes back: a mask of 1 becomes 9 and
    // remains 9 after setBordered(true).
    m_bordered = bordered;
    if (!m_bordered && !(m_highlightsBy & 8))
        m_highlightsBy |= 8;
}

namespace {
const QString kPullsDown = QStringLiteral("PopUpCellPullsDown");
const QString kHighlightBgMode = QStringLiteral("highlightBgMode");
} // namespace

void QORTPopUpButtonCell::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    qor::encodeCellData(*this, coder);
    encodeButtonCellData(coder);
    coder.encodeBool(m_pullsDown, kPullsDown);
    qor::encodeThemeKey(m_themeKey, coder);
    coder.encodeInt64(qint64(m_highlightBackgroundMode), kHighlightBgMode);
}

bool QORTPopUpButtonCell::initWithCoder(platform::KeyedUnarchiver &coder)
{
    if (!qor::decodeCellData(*this, coder))
        return false;
    decodeButtonCellData(coder);
    m_pullsDown = coder.decodeBool(kPullsDown);
    m_themeKey = qor::decodeThemeKey(coder);
    // The stored number is converted by a function instead of a plain cast to the enum.
    m_highlightBackgroundMode =
        highlightBackgroundModeFromNumber(qor::decodeUnsigned(coder, kHighlightBgMode));
    // Neither value is in the archive, so both return to their defaults, whatever the cell held
    // before decoding.
    m_borderSideMask = 0;
    m_highlighted = false;
    return !coder.hasFailed();
}

std::shared_ptr<QORTPopUpButtonCell> QORTPopUpButtonCell::copy() const
{
    // The side mask and the highlighted flag are not carried over; the copy starts with the
    // defaults of a new cell.
    auto cell = platform::create<QORTPopUpButtonCell>();
    qor::copyCellData(*this, *cell);
    cell->copyButtonCellData(*this);
    cell->m_pullsDown = m_pullsDown;
    cell->setThemeKey(m_themeKey);
    cell->setHighlightBackgroundMode(m_highlightBackgroundMode);
    return cell;
}

bool QORTPopUpButtonCell::isHighlighted() const
{
    // The flag set by hand wins. Otherwise the cell counts as highlighted as long as the combo
    // box's list is open, which needs a control whose widget is a QComboBox.
    if (m_highlighted)
        return true;
    if (auto *control = controlView())
        if (auto *combo = qobject_cast<QComboBox *>(control->controlWidget()))
            return combo->view() && combo->view()->isVisible();
    return false;
}

unsigned QORTPopUpButtonCell::stateMask() const
{
    // Bit 1 means disabled and bit 4 highlighted. They are independent, so a disabled cell with
    // its flag set gives 5.
    return (isEnabled() ? 0u : 1u) | (isHighlighted() ? 4u : 0u);
}

unsigned QORTPopUpButtonCell::arrowStateMask() const
{
    unsigned mask = stateMask();
    auto *control = controlView();
    const auto window = control ? control->window() : nullptr;
    // A cell without a control, or whose control is in no window, is treated as being in an
    // inactive window.
    if (!window || !window->isKeyWindow())
        mask |= QORThemeStateInactiveWindow;
    return mask;
}

QORThemePtr QORTPopUpButtonCell::theme() const
{
    // Nothing is cached here, so a changed key takes effect at the next call.
    return QORThemeManager::themeFor(m_themeKey);
}

bool QORTPopUpButtonCell::drawsItself() const
{
    // The answer has to match the theme checks in the drawing methods, which paint nothing without
    // a theme.
    return bool(theme());
}

double QORTPopUpButtonCell::arrowColumnWidth() const
{
    // Sizes other than 1 and 2 use the widest column. A cell without a border takes 10 points less
    // at each size.
    switch (m_controlSize) {
    case 1:
        return m_bordered ? 18 : 8;
    case 2:
        return m_bordered ? 15 : 5;
    default:
        return m_bordered ? 21 : 11;
    }
}

Rect QORTPopUpButtonCell::imageRectForBounds(const Rect &bounds) const
{
    // The glow needs free space around the image, so the rectangle shrinks on each side: bounds of
    // 35 by 35 are inset by 10 and leave 15 by 15. This case comes before the null check and can
    // return a rectangle without an image, so the drawing code tests the image itself.
    if (m_imagePosition == 1 && !m_bordered && (m_highlightsBy & 8) &&
        m_highlightBackgroundMode == QORHighlightBackgroundMode::Glow)
        return bounds.insetBy(bounds.size.width / 3.5, bounds.size.height / 3.5);
    if (m_image.isNull() || m_imagePosition == 0)
        return platform::ZeroRect;
    const Rect area = bounds.insetBy(3, 2);
    // The image is never enlarged. In bounds of 46 by 20 the area is 40 by 16, and a 32 by 32
    // image gets scale 0.5 and becomes 16 by 16. The null check above keeps zero sizes out of the
    // divisions.
    const double scale =
        std::min({1.0, area.size.width / m_image.width(), area.size.height / m_image.height()});
    const double w = m_image.width() * scale;
    const double h = m_image.height() * scale;
    if (m_imagePosition == 1)
        return {area.midX() - w / 2, area.midY() - h / 2, w, h};
    return {area.minX(), area.midY() - h / 2, w, h};
}

void QORTPopUpButtonCell::drawWithFrame(const Rect &frame, View &view, GraphicsContext &context)
{
    const QORThemePtr t = theme();
    if (!t)
        return;
    // Bezel: only the highlighted background.
    if (isHighlighted() && (m_highlightsBy & 8))
        drawHighlightedBackground(stateMask(), frame, view, context);
    drawInteriorWithFrame(frame, view, context);
}

void QORTPopUpButtonCell::drawHighlightedBackground(unsigned mask, const Rect &frame, View &view,
                                                    GraphicsContext &context)
{
    // The theme is used unchecked here, so callers must have made sure that there is one.
    const QORThemePtr t = theme();
    // The clip, the shadow and the fill colour set below end with the matching restore and don't
    // affect the image, title and arrows drawn later.
    context.saveGState();
    context.clipToRect(frame);
    // Each mode paints nothing when the theme has no gradient or no valid colour for the state.
    if (m_highlightBackgroundMode == QORHighlightBackgroundMode::GradientBackground) {
        if (const QORGradientRef gradient = t->gradientForStateMask(mask))
            qor::drawGradientInRect(context, *gradient, frame, t->gradientAngleForStateMask(mask));
    } else if (m_highlightBackgroundMode == QORHighlightBackgroundMode::Glow) {
        const Rect imageRect = imageRectForBounds(frame);
        Color glow = t->fillColorForStateMask(mask);
        if (m_backgroundStyle == QORBackgroundStyleDark)
            glow = qor::blendedColor(glow, Color::white(), 0.9);
        if (!m_image.isNull() && glow.isValid()) {
            // With no offset the shadow spreads evenly around the image and forms the glow. Its
            // blur is half the shorter side, 7.5 for a 15 by 15 image, and the clip cuts it off at
            // the frame.
            context.setShadow({0, 0}, std::min(imageRect.size.width, imageRect.size.height) / 2,
                              glow);
            qor::drawImageUpright(context, m_image, imageRect, view.isFlipped(), 1.0);
        }
    } else if (m_highlightBackgroundMode == QORHighlightBackgroundMode::Fill) {
        const Color fill = t->fillColorForStateMask(mask);
        if (fill.isValid()) {
            context.setFillColor(fill);
            context.fillRect(frame);
        }
    }
    context.restoreGState();
}

void QORTPopUpButtonCell::drawInteriorWithFrame(const Rect &frame, View &view,
                                                GraphicsContext &context)
{
    const QORThemePtr t = theme();
    if (!t)
        return;
    const unsigned mask = stateMask();
    // A bordered cell gets its highlight only from drawWithFrame. One without a border also paints
    // it here, so that it appears when the interior is drawn on its own.
    if ((mask & 4) && !m_bordered && (m_highlightsBy & 8))
        drawHighlightedBackground(mask, frame, view, context);
    const Rect imageRect = imageRectForBounds(frame);
    if (!m_image.isNull() && m_imagePosition != 0)
        qor::drawImageUpright(context, m_image, imageRect, view.isFlipped(),
                              isEnabled() ? 1.0 : 0.5);
    if (m_imagePosition != 1) {
        // The title starts 4 points after the image, or 6 points into the frame when the image
        // rectangle is empty. An image 16 wide in a frame at 0 spans 3 to 19, so the title starts
        // at 23.
        const double left = imageRect.size.width > 0 ? imageRect.maxX() + 4 : frame.minX() + 6;
        qor::StringAttributes attributes;
        attributes.font = qor::systemFontOfSize(qor::controlFontSize(m_controlSize));
        // The title keeps the platform's text colour, dimmed when disabled.
        attributes.color = t->textColorForBackgroundStyle(m_backgroundStyle, mask);
        // The cell's own title is only the fallback for a cell that is not in a pop-up button.
        QString text = title();
        if (auto *popUp = dynamic_cast<platform::PopUpButton *>(controlView()))
            text = popUp->titleOfSelectedItem();
        const platform::Size size = qor::sizeOfString(text, attributes.font);
        qor::drawString(context, text, attributes, {left, frame.midY() - size.height / 2},
                        view.isFlipped());
    }
    drawArrowsInRect(frame, context);
    if (m_borderSideMask == 0)
        return;
    const QORGradientRef lines = t->borderSideGradientForStateMask(mask);
    if (!lines)
        return;
    const Rect r = frame;
    if (m_borderSideMask & 1)
        qor::drawGradientInRect(context, *lines, {r.minX(), r.minY() + 2, 1, r.size.height - 4},
                                90);
    if (m_borderSideMask & 2)
        qor::drawGradientInRect(context, *lines, {r.maxX() - 1, r.minY() + 2, 1, r.size.height - 4},
                                90);
    if (m_borderSideMask & 4)
        qor::drawGradientInRect(context, *lines, {r.minX() + 2, r.minY(), r.size.width - 4, 1}, 90);
    if (m_borderSideMask & 8)
        qor::drawGradientInRect(context, *lines, {r.minX() + 2, r.maxY() - 1, r.size.width - 4, 1},
                                90);
}

void QORTPopUpButtonCell::drawArrowsInRect(const Rect &rect, GraphicsContext &context)
{
    const QORThemePtr t = theme();
    if (!t)
        return;
    const unsigned mask = arrowStateMask();
    // The arrows are centred in the column at the right edge. A bordered cell of default size in a
    // rectangle from 0 to 100 has a column of 21 from 79, so cx is 89.5.
    const double d = arrowColumnWidth();
    const double a = rect.maxX() - d;
    const double cx = a + d / 2;
    const double cy = rect.midY();
    const bool mini = m_controlSize == 2;
    context.saveGState();
    context.setFillColor(t->textColorForBackgroundStyle(m_backgroundStyle, mask));
    auto triangle = [&](double x1, double y1, double x2, double y2, double x3, double y3) {
        context.beginPath();
        context.moveTo(x1, y1);
        context.lineTo(x2, y2);
        context.lineTo(x3, y3);
        context.closePath();
        context.fillPath();
    };
    // A pull-down gets a single triangle with its tip at the larger y, 7 wide and 5 high, or 5 by
    // 3 for size 2.
    if (m_pullsDown) {
        const double p = mini ? 2.5 : 3.5;
        const double q = mini ? 1.5 : 2.5;
        triangle(cx - p, cy - q, cx + p, cy - q, cx, cy + q);
    } else {
        // Otherwise two triangles point away from each other. At the larger sizes q is 2 and g is
        // 6: the bases lie 2 points from the middle and the tips 6, so each is 5 wide and 4 high.
        const double p = mini ? 2 : 2.5;
        const double q = mini ? 1.5 : 2;
        const double g = 2 * q + 2;
        triangle(cx - p, cy - q, cx + p, cy - q, cx, cy - g);
        triangle(cx - p, cy + q, cx + p, cy + q, cx, cy + g);
    }
    context.restoreGState();
}

// --- the button

void QORTPopUpButton::init()
{
    // The themed cell is set before the base class's init, so that init already finds it in place.
    m_cell = platform::create<QORTPopUpButtonCell>();
    platform::PopUpButton::init();
}

std::shared_ptr<QORTPopUpButtonCell> QORTPopUpButton::themedCell() const
{
    // Null when the button's cell is of another class; the setters below then do nothing.
    return std::dynamic_pointer_cast<QORTPopUpButtonCell>(cell());
}

void QORTPopUpButton::setThemeKey(const QString &key)
{
    if (auto c = themedCell())
        c->setThemeKey(key);
}

void QORTPopUpButton::setHighlightBackgroundMode(QORHighlightBackgroundMode mode)
{
    if (auto c = themedCell())
        c->setHighlightBackgroundMode(mode);
}

void QORTPopUpButton::setBorderSideMask(unsigned mask)
{
    if (auto c = themedCell())
        c->setBorderSideMask(mask);
}
