/*
 * Ties a cell, which holds a control's state, to the Qt widget that shows it. Values set in code
 * go to the cell, whose setters call the control's refresh() to update the widget. Changes by the
 * user come in through userChangedValue, which stores them in the cell and may send the action;
 * m_updating keeps the two directions from feeding each other. CellPainter filters the widget's
 * paint events for cells that draw. init() must run before the forwarding accessors, because it
 * provides the cell they use.
 */
#include "Interface/Control.h"

#include "Graphics/CairoContext.h"
#include "Interface/Application.h"
#include "Interface/Formatter.h"
#include "Runtime/Exception.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <cairo.h>

#include <cmath>

namespace platform {

PLATFORM_DEFINE_CLASS(Cell, [](Class &) {})
PLATFORM_DEFINE_CLASS(Control, [](Class &) {})

// --- cell

void Cell::setObjectValue(const QVariant &value)
{
    m_value = value;
    if (m_controlView)
        m_controlView->refresh();
}

QString Cell::stringValue() const
{
    if (m_formatter && m_value.isValid())
        return m_formatter->stringForObjectValue(m_value);
    return m_value.toString();
}

// A formatter that parses the text supplies the value to store; without one, or when parsing
// fails, the text itself becomes the value.
void Cell::setStringValue(const QString &value)
{
    if (m_formatter) {
        QVariant parsed;
        QString error;
        if (m_formatter->getObjectValue(&parsed, value, &error)) {
            setObjectValue(parsed);
            return;
        }
    }
    setObjectValue(value);
}

void Cell::setTitle(const QString &title)
{
    m_title = title;
    if (m_controlView)
        m_controlView->refresh();
}

void Cell::setEnabled(bool enabled)
{
    m_enabled = enabled;
    if (m_controlView)
        m_controlView->refresh();
}

// The base hands the whole frame to the interior, so a subclass may override just
// drawInteriorWithFrame, or this method to draw a border as well.
void Cell::drawWithFrame(const Rect &cellFrame, View &controlView, GraphicsContext &context)
{
    drawInteriorWithFrame(cellFrame, controlView, context);
}

void Cell::drawInteriorWithFrame(const Rect &, View &, GraphicsContext &) {}

void Cell::takeOverFromCell(const Cell &) {}

std::shared_ptr<TextView> Cell::fieldEditorForView(View &)
{
    return nullptr;
}

// --- painting a cell that draws itself

// Paints the control's widget through its cell, instead of the style or on
// top of it.
class CellPainter : public QObject
{
public:
    // The widget is the parent, so it frees the painter. The control pointer is not owned, which
    // is why ~Control deletes a painter that is still there.
    CellPainter(Control *control, QWidget *widget) : QObject(widget), m_control(control) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // While the style paints, m_painting lets a paint event that reaches this filter pass on
        // to the widget.
        if (event->type() != QEvent::Paint || !m_control->m_cell || m_painting)
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        if (m_control->m_cell->drawsItself()) {
            paintCell(widget);
            return true;
        }
        if (!m_control->m_cell->drawsOverStyle())
            return false;
        // The style paints first (the widget's own handler, past this
        // filter), then the cell on top.
        m_painting = true;
        // The cast is needed because event() is public in QObject but protected in QWidget; the
        // virtual call still reaches the widget's own handler.
        static_cast<QObject *>(widget)->event(event);
        m_painting = false;
        paintCell(widget);
        return true;
    }

    // Paints the cell through Cairo onto the widget.
    void paintCell(QWidget *widget)
    {
        const double dpr = widget->devicePixelRatioF();
        // Rounded up so that a fractional ratio loses no edge: 101 points at 1.5 give 151.5, hence
        // 152 pixels.
        QImage image(int(std::ceil(widget->width() * dpr)), int(std::ceil(widget->height() * dpr)),
                     QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // Cairo draws straight into the image's memory, whose premultiplied format matches
        // CAIRO_FORMAT_ARGB32, so the image must outlive the surface.
        cairo_surface_t *surface =
            cairo_image_surface_create_for_data(image.bits(), CAIRO_FORMAT_ARGB32, image.width(),
                                                image.height(), int(image.bytesPerLine()));
        cairo_t *cr = cairo_create(surface);
        cairo_scale(cr, dpr, dpr);
        {
            // The control is flipped and fills its widget: its coordinates are
            // the widget's pixels.
            CairoContext context(cr, true);
            GraphicsContextScope scope(context);
            m_control->m_cell->drawWithFrame(m_control->bounds(), *m_control, context);
        }
        cairo_destroy(cr);
        // Pending Cairo drawing must reach the image before QPainter reads it.
        cairo_surface_flush(surface);
        cairo_surface_destroy(surface);
        QPainter painter(widget);
        painter.drawImage(QRectF(widget->rect()), image);
    }

private:
    Control *m_control;
    bool m_painting = false;
};

// --- control

Control::~Control()
{
    // Others may still hold the cell, so its back pointer is cleared; its setters then no longer
    // call into this control.
    if (m_cell)
        m_cell->m_controlView = nullptr;
    if (QCoreApplication::instance() && !QCoreApplication::closingDown())
        delete m_painter.data();
}

void Control::init()
{
    View::init();
    // A cell that is already in place is kept; otherwise a plain one is made.
    if (!m_cell)
        m_cell = create<Cell>();
    m_cell->m_controlView = this;
    auto *layout = new QHBoxLayout(widget());
    layout->setContentsMargins(0, 0, 0, 0);
    m_widget = makeWidget(widget());
    if (m_widget) {
        // The widget fills the view: the frame decides its size.
        m_widget->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
        layout->addWidget(m_widget);
        // The control's widget takes the keyboard; the view's host hands
        // focus to it.
        widget()->setFocusProxy(m_widget);
        m_painter = new CellPainter(this, m_widget);
        m_widget->installEventFilter(m_painter);
    }
    refresh();
}

QWidget *Control::controlWidget() const
{
    return m_widget;
}

bool Control::acceptsCell(const Cell &) const
{
    return true;
}

void Control::setCell(const std::shared_ptr<Cell> &cell)
{
    if (!cell || cell == m_cell)
        return;
    // Checked before anything is handed over, so a refused cell leaves the control as it was.
    if (!acceptsCell(*cell))
        raise(InvalidArgumentException,
              QStringLiteral("A %1 cannot work with a %2").arg(className(), cell->className()));
    if (m_cell) {
        // The fields are copied directly because the setters would refresh with a half-filled
        // cell.
        cell->m_value = m_cell->m_value;
        cell->m_title = m_cell->m_title;
        cell->m_enabled = m_cell->m_enabled;
        cell->m_continuous = m_cell->m_continuous;
        cell->m_tag = m_cell->m_tag;
        cell->m_formatter = m_cell->m_formatter;
        cell->m_target = m_cell->m_target;
        cell->m_action = m_cell->m_action;
        m_cell->m_controlView = nullptr;
        cell->takeOverFromCell(*m_cell);
    }
    m_cell = cell;
    m_cell->m_controlView = this;
    refresh();
    // refresh() asks for a repaint only when the cell draws itself. A change back to the style's
    // drawing, or to a cell that draws over it, needs this one.
    if (m_widget)
        m_widget->update();
}

void Control::setObjectValue(const QVariant &value)
{
    m_cell->setObjectValue(value);
}

void Control::setEnabled(bool enabled)
{
    m_cell->setEnabled(enabled);
}

void Control::setFormatter(const std::shared_ptr<Formatter> &formatter)
{
    m_cell->setFormatter(formatter);
    // The cell's setFormatter only stores the formatter, so the text it now produces must be shown
    // from here.
    refresh();
}

bool Control::sendAction(const QString &action, Object *to)
{
    auto *app = Application::instance();
    if (action.isEmpty() || !app)
        return false;
    // The action's handler may drop the last outside reference to this control; this one keeps it
    // alive until the call returns.
    auto keep = shared_from_this();
    return app->sendAction(action, to, this);
}

bool Control::acceptsFirstResponder() const
{
    return m_widget && m_widget->focusPolicy() != Qt::NoFocus && m_cell->isEnabled();
}

QWidget *Control::makeWidget(QWidget *)
{
    return nullptr;
}

void Control::updateWidgetFromCell()
{
    if (m_widget)
        m_widget->setEnabled(m_cell->isEnabled());
}

void Control::refresh()
{
    // Once Qt is gone (a control released by a static owner as the process
    // ends), its widget must not be touched: the cell keeps the value.
    if (m_updating || !QCoreApplication::instance())
        return;
    // Setting the widget can emit its change signals. While this flag is set userChangedValue
    // ignores them, so a value set in code is not sent as an action, and nested refreshes return
    // at once.
    m_updating = true;
    updateWidgetFromCell();
    if (m_widget) {
        m_widget->setEnabled(m_cell->isEnabled());
        // The widget's own properties may be unchanged, so it would not repaint by itself for a
        // new cell state.
        if (m_cell->drawsItself())
            m_widget->update();
    }
    m_updating = false;
}

// Stores the value without a refresh, since the widget already shows it. A change that is not
// final, such as a step within a drag, sends the action only if the cell is continuous.
void Control::userChangedValue(const QVariant &value, bool final)
{
    if (m_updating)
        return;
    m_cell->m_value = value;
    if (final || m_cell->isContinuous()) {
        // The cell holds its target weakly; this strong reference keeps it alive during the send.
        // A target that is gone gives null, as if none were set.
        auto target = m_cell->target();
        sendAction(m_cell->action(), target.get());
    }
}

} // namespace platform
