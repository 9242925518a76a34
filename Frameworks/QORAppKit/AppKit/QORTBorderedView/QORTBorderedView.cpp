/*
 * Paints a themed background and border lines, and keeps the look in step with the window's main
 * state. Moving between windows drops the observers on the old window and registers on the new
 * one; their notifications end in windowStateChanged, which asks for a redraw. drawRect then picks
 * the look through drawsActiveLook, builds the shape, fills it and strokes the border on top.
 * Separately, a dark theme is passed down to the controls below the view after loading and
 * whenever a subview is added, so the theme key has to be set before that.
 */
#include "QORTBorderedView.h"

#include "AppKit/QORThemes/QORNamedGradients.h"
#include "AppKit/QORThemes/QORThemeManager.h"

#include "Graphics/GraphicsContext.h"
#include "Interface/Control.h"
#include "Interface/Window.h"

#include <QWidget>

#include <algorithm>

using platform::BezierPath;
using platform::Color;
using platform::Point;
using platform::Rect;

PLATFORM_DEFINE_CLASS(QORTBorderedView, [](platform::Class &) {})

namespace qor {

void setBackgroundStyleOfDescendantControls(platform::View &view, long style)
{
    for (const platform::ViewPtr &sub : view.subviews()) {
        // Controls whose cell does not take a background style are passed over. The recursion
        // stands outside both tests, so controls nested below them, or below plain views, are
        // still reached.
        if (auto *control = dynamic_cast<platform::Control *>(sub.get()))
            if (auto *cell = dynamic_cast<QORBackgroundStyleCell *>(control->cell().get())) {
                cell->setBackgroundStyle(style);
                sub->setNeedsDisplay(true);
                // A control with a widget of its own needs that widget repainted too, besides the
                // view.
                if (control->controlWidget())
                    control->controlWidget()->update();
            }
        setBackgroundStyleOfDescendantControls(*sub, style);
    }
}

} // namespace qor

QORTBorderedView::~QORTBorderedView()
{
    // The registered callbacks capture this, so they must be gone before the view is.
    platform::NotificationCenter::defaultCenter()->removeObserver(this);
}

void QORTBorderedView::setIsActive(bool active)
{
    if (active == m_isActive)
        return;
    m_isActive = active;
    ++m_redrawRequests;
    setNeedsDisplay(true);
}

bool QORTBorderedView::drawsActiveLook() const
{
    if (!m_isActive)
        return false;
    // An inactive view looks inactive whatever its window does. The window counts only with
    // respectWindowState, and then having no window means the inactive look.
    if (!m_respectWindowState)
        return true;
    const auto w = window();
    return w && w->isMainWindow();
}

void QORTBorderedView::updateDarkControls()
{
    const QORThemePtr theme = QORThemeManager::themeFor(m_themeKey);
    // Just the dark style is pushed down; with another theme, or none, the controls keep the style
    // they have.
    if (theme && theme->backgroundStyle() == QORBackgroundStyleDark)
        qor::setBackgroundStyleOfDescendantControls(*this, QORBackgroundStyleDark);
}

void QORTBorderedView::awakeFromNib()
{
    updateDarkControls();
}

void QORTBorderedView::didAddSubview(platform::View *subview)
{
    platform::View::didAddSubview(subview);
    updateDarkControls();
}

void QORTBorderedView::viewWillMoveToWindow(platform::Window *newWindow)
{
    platform::View::viewWillMoveToWindow(newWindow);
    auto center = platform::NotificationCenter::defaultCenter();
    // window() is still the old window here, which is the sender the observers were registered
    // with.
    if (const auto current = window()) {
        center->removeObserver(this, platform::WindowDidBecomeMainNotification, current);
        center->removeObserver(this, platform::WindowDidResignMainNotification, current);
    }
}

void QORTBorderedView::viewDidMoveToWindow()
{
    platform::View::viewDidMoveToWindow();
    auto center = platform::NotificationCenter::defaultCenter();
    // Without a window every window's notifications are heard, as the
    // sender is then none.
    const platform::ObjectPtr sender = window();
    for (const QString &name :
         {platform::WindowDidBecomeMainNotification, platform::WindowDidResignMainNotification})
        center->addObserver(
            name, sender, [this](const platform::NotificationPtr &) { windowStateChanged(); },
            this);
}

void QORTBorderedView::windowStateChanged()
{
    ++m_redrawRequests;
    setNeedsDisplay(true);
}

void QORTBorderedView::drawRect(const Rect &, platform::GraphicsContext &context)
{
    const QORThemePtr t = QORThemeManager::themeFor(m_themeKey);
    // Without a theme nothing is drawn, not even the view's own gradients.
    if (!t)
        return;
    const Rect b = bounds();
    const double x = b.minX(), y = b.minY(), w = b.size.width, h = b.size.height;
    const bool active = drawsActiveLook();
    const unsigned mask = active ? 0 : QORThemeStateInactiveWindow;

    QORGradientRef gradient = active ? m_activeGradient : m_inactiveGradient;
    double angle = active ? m_activeAngle : m_inactiveAngle;
    const bool ownGradient = bool(gradient);
    // Gradient and angle are replaced together, so an angle set on the view has no effect on the
    // theme's gradient.
    if (!gradient) {
        gradient = t->gradientForStateMask(mask);
        angle = t->gradientAngleForStateMask(mask);
    }
    const Color fill = t->fillColorForStateMask(mask);

    BezierPath shape;
    BezierPath sidePath;
    // Runs up one side, round both far corners with radius 8 and back down, leaving the edge at
    // edgeY open. For bounds 0, 0, 100, 20 and RoundedMaxYPath it starts at (0, 0), rounds (0, 20)
    // and (100, 20) and ends at (100, 0). A fill closes the gap, a stroke does not.
    auto roundedOpen = [&](double edgeY, double farY) {
        BezierPath p;
        p.moveTo({x, edgeY});
        p.appendArcFromPoint({x, farY}, {x + w / 2, farY}, 8);
        p.appendArcFromPoint({x + w, farY}, {x + w, edgeY}, 8);
        p.lineTo({x + w, edgeY});
        return p;
    };
    // An empty shape means the plain rectangle. An empty sidePath means straight border lines,
    // which is also the case for RoundedPath.
    switch (m_pathStyle) {
    case RoundedPath:
        shape = BezierPath::withRoundedRect(b, 4, 4);
        break;
    case RoundedMaxYPath:
        shape = roundedOpen(y, y + h);
        if (m_borderSides & MaxYEdge)
            sidePath = shape;
        break;
    case RoundedMinYPath:
        shape = roundedOpen(y + h, y);
        if (m_borderSides & MinYEdge)
            sidePath = shape;
        break;
    default:
        break;
    }

    if (gradient) {
        context.saveGState();
        if (!shape.isEmpty())
            context.clipToPath(shape);
        if (ownGradient) {
            // The view's own gradient fades out from left to right, over a
            // black fade of the same mask.
            const QORGradientRef fadeMask =
                qor::makeGradient({Color::black(), Color::deviceGray(0, 0)}, {0, 1});
            qor::drawGradientInRect(context, *fadeMask, b, 0);
            // About one strip per point, between 1 and 512: a width of 200 gives 200 strips, a
            // width of 1000 gives 512 of about 1.95 each.
            const int strips = std::clamp(int(w), 1, 512);
            const double stripWidth = w / strips;
            for (int i = 0; i < strips; ++i) {
                // The fade is sampled at the middle of each strip, so four strips get alpha 0.875,
                // 0.625, 0.375 and 0.125.
                const double t0 = (i + 0.5) / strips;
                context.saveGState();
                context.setAlpha(1.0 - t0);
                // The whole gradient is drawn each time and cut to the strip, so its colours line
                // up across strips. Clips intersect, so without the restore below the next strip
                // would have nothing left to draw in.
                context.clipToRect({x + i * stripWidth, y, stripWidth, h});
                if (!shape.isEmpty())
                    qor::drawGradientInPath(context, *gradient, shape, angle);
                else
                    qor::drawGradientInRect(context, *gradient, b, angle);
                context.restoreGState();
            }
        } else if (!shape.isEmpty()) {
            qor::drawGradientInPath(context, *gradient, shape, angle);
        } else {
            qor::drawGradientInRect(context, *gradient, b, angle);
        }
        context.restoreGState();
    } else if (fill.isValid()) {
        context.setFillColor(fill);
        if (!shape.isEmpty()) {
            // The clip stays for the border lines.
            context.clipToPath(shape);
            context.fillPath(shape);
        } else {
            context.fillRect(b);
        }
    }

    Color border;
    switch (m_borderStyle) {
    case Stroke:
        border = t->strokeColorForStateMask(mask);
        break;
    case DarkStroke:
        border = t->darkStrokeColorForStateMask(mask);
        break;
    case Grid:
        border = t->gridColorForStateMask(mask);
        break;
    default:
        break;
    }
    if (!border.isValid())
        return;
    context.saveGState();
    context.setStrokeColor(border);
    if (!sidePath.isEmpty()) {
        context.setLineWidth(0);
        // Each side that is set strokes the whole open path, not one edge: sides 7 strokes it
        // three times, which shows with a translucent colour.
        for (unsigned bit : {4u, 8u, 1u, 2u})
            if (m_borderSides & bit) {
                context.beginPath();
                context.addPath(sidePath);
                context.strokePath();
            }
    } else {
        context.setLineWidth(1);
        auto line = [&](Point a, Point c) {
            context.beginPath();
            context.moveTo(a);
            context.lineTo(c);
            context.strokePath();
        };
        // The half-point inset keeps a line of width 1 inside the bounds: with y 0 and height 20
        // it is centred on 19.5 and covers 19 to 20.
        if (m_borderSides & MaxYEdge)
            line({x, y + h - 0.5}, {x + w, y + h - 0.5});
        if (m_borderSides & MinYEdge)
            line({x, y + 0.5}, {x + w, y + 0.5});
        if (m_borderSides & Left)
            line({x + 0.5, y}, {x + 0.5, y + h});
        if (m_borderSides & Right)
            line({x + w - 0.5, y}, {x + w - 0.5, y + h});
    }
    context.restoreGState();
}
