/*
 * Draws a round close mark and keeps its look in step with the mouse and the window. The button
 * installs a cell and an event filter on its widget; the filter sets the cell's rollover flag and
 * asks for a repaint. On drawing, the cell combines that flag with the button's down state and the
 * window's main state to choose a shade of grey.
 */
#include "AppKit/GenericEditorSystem/VRNCloseButton.h"

#include "Graphics/GraphicsContext.h"
#include "Interface/Button.h"
#include "Interface/Window.h"

#include <QAbstractButton>
#include <QEvent>
#include <QWidget>

#include <cmath>

using namespace platform;

PLATFORM_DEFINE_CLASS(VRNCloseButtonCell, [](Class &) {})
PLATFORM_DEFINE_CLASS(VRNCloseButton, [](Class &) {})

namespace {

// Follows the mouse over the button's widget for the cell's rollover state.
class RolloverFilter : public QObject
{
public:
    // The parent owns the filter, while the cell is held weakly, so the filter does not keep a
    // replaced cell alive.
    RolloverFilter(QObject *parent, std::weak_ptr<VRNCloseButtonCell> cell)
        : QObject(parent), m_cell(std::move(cell))
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (auto cell = m_cell.lock()) {
            if (event->type() == QEvent::Enter)
                cell->mouseEntered();
            else if (event->type() == QEvent::Leave)
                cell->mouseExited();
            // The flag alone changes nothing on screen, so the widget is repainted after it is
            // set.
            if (event->type() == QEvent::Enter || event->type() == QEvent::Leave)
                if (auto *widget = qobject_cast<QWidget *>(watched))
                    widget->update();
        }
        // False lets the event go on to the widget, which still needs it for its own hover
        // handling.
        return false;
    }

private:
    std::weak_ptr<VRNCloseButtonCell> m_cell;
};

} // namespace

Rect VRNCloseButtonCell::imageRectForBounds(const Rect &bounds)
{
    // Rounding the origin keeps the mark on whole coordinates: in bounds 21 wide starting at 0,
    // (21 - 12) / 2 = 4.5 gives x = 5. Bounds smaller than the mark give an origin outside them.
    const double x = std::round(bounds.origin.x + (bounds.size.width - ImageSize) / 2);
    const double y = std::round(bounds.origin.y + (bounds.size.height - ImageSize) / 2);
    return Rect(x, y, ImageSize, ImageSize);
}

bool VRNCloseButtonCell::isInMainWindow() const
{
    Control *control = controlView();
    // Without a control or a window the answer is false, and the mark gets the inactive shade.
    auto window = control ? control->window() : nullptr;
    return window && window->isMainWindow();
}

VRNCloseButtonCell::Look VRNCloseButtonCell::currentLook() const
{
    Control *control = controlView();
    auto *button = control ? qobject_cast<QAbstractButton *>(control->controlWidget()) : nullptr;
    // Pressed is tested first because the mouse is normally over the button while it is held down.
    if (button && button->isDown())
        return Look::Pressed;
    return m_rollover ? Look::Rollover : Look::Normal;
}

void VRNCloseButtonCell::drawWithFrame(const Rect &cellFrame, View &controlView,
                                       GraphicsContext &context)
{
    drawInteriorWithFrame(cellFrame, controlView, context);
}

void VRNCloseButtonCell::drawInteriorWithFrame(const Rect &cellFrame, View &,
                                               GraphicsContext &context)
{
    drawMark(context, imageRectForBounds(cellFrame), isInMainWindow(), currentLook());
}

void VRNCloseButtonCell::drawMark(GraphicsContext &context, const Rect &rect, bool active,
                                  Look look)
{
    // Lower values are darker: an active pressed mark gets 0.55 - 0.3 = 0.25, an inactive one
    // under the mouse 0.75 - 0.15 = 0.6.
    double shade = active ? 0.55 : 0.75;
    if (look == Look::Rollover)
        shade -= 0.15;
    else if (look == Look::Pressed)
        shade -= 0.3;
    context.saveGState();
    const double r = rect.size.width / 2;
    const double cx = rect.midX(), cy = rect.midY();
    // Distance of the control points that makes four cubic curves approximate a circle; for a 12
    // point mark r is 6 and k about 3.31.
    const double k = 0.5523 * r;
    context.beginPath();
    context.moveTo(cx + r, cy);
    context.curveTo(cx + r, cy + k, cx + k, cy + r, cx, cy + r);
    context.curveTo(cx - k, cy + r, cx - r, cy + k, cx - r, cy);
    context.curveTo(cx - r, cy - k, cx - k, cy - r, cx, cy - r);
    context.curveTo(cx + k, cy - r, cx + r, cy - k, cx + r, cy);
    context.closePath();
    context.setFillColor(Color::deviceGray(shade));
    context.fillPath();
    // Half the extent of the cross, kept inside the disc: with r = 6 its arms reach 2.7 points
    // from the centre on each axis.
    const double d = r * 0.45;
    context.beginPath();
    context.moveTo(cx - d, cy - d);
    context.lineTo(cx + d, cy + d);
    context.moveTo(cx - d, cy + d);
    context.lineTo(cx + d, cy - d);
    context.setStrokeColor(Color::deviceGray(1));
    context.setLineWidth(1.5);
    context.strokePath();
    context.restoreGState();
}

void VRNCloseButton::init()
{
    // The base class is set up first, then its cell is replaced. Without a control widget no
    // filter is installed and the rollover flag stays as it is.
    Button::init();
    auto cell = create<VRNCloseButtonCell>();
    setCell(cell);
    if (QWidget *widget = controlWidget()) {
        widget->setAttribute(Qt::WA_Hover);
        widget->installEventFilter(new RolloverFilter(widget, cell));
    }
}
