/*
 * Draws a button with a picture at the left and its title beside it, on a grey rounded highlight
 * that depends on the pointer. The cell does the drawing: drawWithFrame asks isMouseInside whether
 * to paint the highlight, then paints the picture and the title. Their places build on one
 * another, the title's on the picture's and both on the inset drawing rectangle, so a change to
 * one moves the rest. The button's part is to install this cell and have its widget repaint on
 * hover.
 */
#include "QORWelcomeWindowHighlightButton.h"

#include "AppKit/QORStringDrawing/QORStringDrawing.h"
#include "AppKit/QORThemes/QORNamedGradients.h"
#include "AppKit/QORThemes/QORSystemColors.h"
#include "AppKit/QORThemes/QORThemeDrawing.h"

#include "Graphics/GraphicsContext.h"
#include "Interface/Button.h"

#include <QWidget>

#include <algorithm>

using platform::Rect;

PLATFORM_DEFINE_CLASS(QORWelcomeWindowHighlightButtonCell, [](platform::Class &) {})
PLATFORM_DEFINE_CLASS(QORWelcomeWindowHighlightButton, [](platform::Class &) {})

bool QORWelcomeWindowHighlightButtonCell::isMouseInside() const
{
    // The flag can only add to the answer: when it is false the widget is still asked, so clearing
    // it does not hide the highlight while the pointer is over the widget.
    if (m_mouseInside)
        return true;
    if (auto *control = controlView())
        if (QWidget *widget = control->controlWidget())
            return widget->underMouse();
    return false;
}

Rect QORWelcomeWindowHighlightButtonCell::drawingRectForBounds(const Rect &bounds) const
{
    // A frame of 300 by 50 at the origin leaves 270 by 40 at (15, 5).
    return bounds.insetBy(15, 5);
}

Rect QORWelcomeWindowHighlightButtonCell::imageRectForBounds(const Rect &bounds) const
{
    const Rect d = drawingRectForBounds(bounds);
    // An empty rectangle at the left edge keeps the title's place defined and avoids dividing by
    // the size of a null image.
    if (m_image.isNull())
        return {d.minX(), d.minY(), 0, d.size.height};
    // The 1.0 keeps small pictures from being enlarged. In a drawing rectangle of 270 by 40, a 64
    // by 64 picture gets min(1, 0.625, 4.2) = 0.625 and is drawn 40 by 40.
    const double scale =
        std::min({1.0, d.size.height / m_image.height(), d.size.width / m_image.width()});
    const double w = m_image.width() * scale;
    const double h = m_image.height() * scale;
    return {d.minX(), d.midY() - h / 2, w, h};
}

Rect QORWelcomeWindowHighlightButtonCell::titleRectForBounds(const Rect &bounds) const
{
    const Rect d = drawingRectForBounds(bounds);
    const Rect image = imageRectForBounds(bounds);
    // With the drawing rectangle at 15 and a picture 40 wide, the title starts at 15 + 40 + 15 =
    // 70; without a picture it starts at 30.
    const double x = image.minX() + image.size.width + 15;
    return {x, d.minY(), d.size.width - x, d.size.height};
}

void QORWelcomeWindowHighlightButtonCell::drawWithFrame(const Rect &frame, platform::View &view,
                                                        platform::GraphicsContext &context)
{
    // The highlight goes first, as it fills the whole frame and would cover the picture and the
    // title.
    if (isMouseInside())
        drawBezelWithFrame(frame, view, context);
    drawInteriorWithFrame(frame, view, context);
}

void QORWelcomeWindowHighlightButtonCell::drawBezelWithFrame(const Rect &frame,
                                                             platform::View &view,
                                                             platform::GraphicsContext &context)
{
    const platform::BezierPath shape = platform::BezierPath::withRoundedRect(frame, 10, 10);
    // The angle is reversed in a flipped view so that the gradient runs the same way on the
    // screen.
    qor::drawGradientInPath(context, *qor::lightGrayBarGradient(), shape,
                            view.isFlipped() ? 270 : 90);
    // The stroke colour and line width are set between save and restore, so they do not reach the
    // drawing that follows.
    context.saveGState();
    context.setStrokeColor(platform::Color::calibratedRGB(0.647, 0.694, 0.749));
    context.setLineWidth(1);
    context.beginPath();
    // A line is drawn half to each side of its path; half a point of inset keeps the 1 point
    // border inside the frame.
    context.addPath(platform::BezierPath::withRoundedRect(frame.insetBy(0.5, 0.5), 10, 10));
    context.strokePath();
    context.restoreGState();
}

void QORWelcomeWindowHighlightButtonCell::drawInteriorWithFrame(const Rect &frame,
                                                                platform::View &view,
                                                                platform::GraphicsContext &context)
{
    qor::drawImageUpright(context, m_image, imageRectForBounds(frame), view.isFlipped(), 1.0);
    qor::StringAttributes attributes;
    attributes.font = qor::systemFontOfSize(qor::systemFontSize());
    attributes.color = qor::systemColor::controlText();
    // In a flipped view the rectangle's origin is its top, so it serves as it is. Otherwise y
    // grows upwards, and the start is worked out from maxY with the font's metrics.
    const Rect t = titleRectForBounds(frame);
    // Lines from the top of the title rectangle.
    qor::drawString(context, title(), attributes,
                    view.isFlipped()
                        ? t.origin
                        : platform::Point(t.minX(), t.maxY() - attributes.font.metrics().ascender +
                                                        attributes.font.metrics().descender),
                    view.isFlipped());
}

void QORWelcomeWindowHighlightButton::init()
{
    // Set before the base class's init, so that init already runs with this cell in place.
    m_cell = platform::create<QORWelcomeWindowHighlightButtonCell>();
    platform::Button::init();
    // Hover repaints come from the widget's own enter and leave events.
    if (QWidget *widget = controlWidget())
        widget->setAttribute(Qt::WA_Hover, true);
}

std::shared_ptr<QORWelcomeWindowHighlightButtonCell>
QORWelcomeWindowHighlightButton::highlightCell() const
{
    // Null when the button has since been given a cell of another class.
    return std::dynamic_pointer_cast<QORWelcomeWindowHighlightButtonCell>(cell());
}
