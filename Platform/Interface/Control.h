#pragma once

#include "Interface/View.h"

#include <QPointer>
#include <QVariant>

#include <memory>

class QWidget;

namespace platform {

class Control;
class Formatter;
class TextView;

// The state and the drawing of a control. A control keeps one cell; the
// value, target, action and the other settings live in the cell, so a cell
// can be swapped for one of a subclass that draws itself.
//
// Drawing: by default the control's Qt widget draws in the desktop's style.
// A cell subclass that answers true from drawsItself replaces that drawing
// with its drawWithFrame, painted through a CairoContext in the control's
// (flipped) coordinates; the Qt widget still takes mouse, keyboard and
// accessibility.
class Cell : public Object
{
    PLATFORM_OBJECT(Cell, Object)

    QVariant objectValue() const { return m_value; }
    virtual void setObjectValue(const QVariant &value);
    QString stringValue() const;
    void setStringValue(const QString &value);
    double doubleValue() const { return m_value.toDouble(); }
    void setDoubleValue(double value) { setObjectValue(value); }
    long integerValue() const { return long(m_value.toLongLong()); }
    void setIntegerValue(long value) { setObjectValue(qlonglong(value)); }

    QString title() const { return m_title; }
    void setTitle(const QString &title);
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    bool isContinuous() const { return m_continuous; }
    void setContinuous(bool continuous) { m_continuous = continuous; }
    long tag() const { return m_tag; }
    void setTag(long tag) { m_tag = tag; }
    std::shared_ptr<Formatter> formatter() const { return m_formatter; }
    void setFormatter(const std::shared_ptr<Formatter> &formatter) { m_formatter = formatter; }

    ObjectPtr target() const { return m_target.lock(); }
    void setTarget(const ObjectPtr &target) { m_target = target; }
    QString action() const { return m_action; }
    void setAction(const QString &action) { m_action = action; }

    Control *controlView() const { return m_controlView; }

    // Whether drawWithFrame replaces the style's drawing (base: false).
    virtual bool drawsItself() const { return false; }
    // Whether drawWithFrame draws on top of the style's drawing, after it
    // (base: false); drawsItself wins when both are set.
    virtual bool drawsOverStyle() const { return false; }
    // The field editor a text control edits this cell's text in, when the
    // cell brings one of its own; null (the base) uses the window's shared
    // field editor.
    virtual std::shared_ptr<TextView> fieldEditorForView(View &controlView);
    virtual void drawWithFrame(const Rect &cellFrame, View &controlView, GraphicsContext &context);
    virtual void drawInteriorWithFrame(const Rect &cellFrame, View &controlView,
                                       GraphicsContext &context);

protected:
    // Called on a cell that replaces another on a control, after the common
    // values (value, title, target ...) were handed over; a subclass takes
    // over what else it shares with the previous cell.
    virtual void takeOverFromCell(const Cell &previous);

private:
    friend class Control;
    QVariant m_value;
    QString m_title;
    bool m_enabled = true;
    bool m_continuous = false;
    long m_tag = 0;
    std::shared_ptr<Formatter> m_formatter;
    std::weak_ptr<Object> m_target;
    QString m_action;
    Control *m_controlView = nullptr;
};

// A view that shows a standard control on a real Qt widget (so it looks and
// behaves like the desktop's own and reaches keyboard and accessibility
// tools) and sends its action through the application when the user works
// it: to its target, or along the action chain when it has none.
class Control : public View, public UserInterfaceItem
{
    PLATFORM_OBJECT(Control, View)

    Control() = default;
    explicit Control(const Rect &frame) : View(frame) {}
    ~Control() override;
    void init() override;

    std::shared_ptr<Cell> cell() const { return m_cell; }
    // The new cell takes over the values of the old one's control. A cell of
    // a kind the control cannot show is a caller's error (an Exception).
    void setCell(const std::shared_ptr<Cell> &cell);
    // The Qt widget inside the view's host.
    QWidget *controlWidget() const;

    // Forwarded to the cell.
    QVariant objectValue() const { return m_cell->objectValue(); }
    void setObjectValue(const QVariant &value);
    QString stringValue() const { return m_cell->stringValue(); }
    void setStringValue(const QString &value) { setObjectValue(value); }
    double doubleValue() const { return m_cell->doubleValue(); }
    void setDoubleValue(double value) { setObjectValue(value); }
    long integerValue() const { return m_cell->integerValue(); }
    void setIntegerValue(long value) { setObjectValue(qlonglong(value)); }
    bool isEnabled() const { return m_cell->isEnabled(); }
    void setEnabled(bool enabled);
    ObjectPtr target() const { return m_cell->target(); }
    void setTarget(const ObjectPtr &target) { m_cell->setTarget(target); }
    QString action() const override { return m_cell->action(); }
    void setAction(const QString &action) { m_cell->setAction(action); }
    long tag() const override { return m_cell->tag(); }
    // The tag is the cell's: View::setTag would leave tag() unchanged.
    void setTag(long tag) { m_cell->setTag(tag); }
    bool isContinuous() const { return m_cell->isContinuous(); }
    void setContinuous(bool continuous) { m_cell->setContinuous(continuous); }
    std::shared_ptr<Formatter> formatter() const { return m_cell->formatter(); }
    void setFormatter(const std::shared_ptr<Formatter> &formatter);

    // A cell whose state changed outside the setters above asks its control
    // to show it again.
    void cellDidChange() { refresh(); }

    // Sends the action through the application; false when nobody took it.
    bool sendAction(const QString &action, Object *to);
    bool acceptsFirstResponder() const override;
    bool isFlipped() const override { return true; }

protected:
    // Whether the control can work with a cell of that kind (the base: any).
    virtual bool acceptsCell(const Cell &cell) const;
    // Makes the Qt widget of this kind of control (the base: none).
    virtual QWidget *makeWidget(QWidget *parent);
    // Shows the cell's value in the widget, and takes it from the widget.
    virtual void updateWidgetFromCell();
    // Called by subclasses when the user changed the widget's value.
    void userChangedValue(const QVariant &value, bool final);
    // Shows the cell's state in the widget again (without sending anything).
    void refresh();
    // Sets the cell's value or title without refreshing the widget.
    void storeValue(const QVariant &value) { m_cell->m_value = value; }
    void storeTitle(const QString &title) { m_cell->m_title = title; }
    std::shared_ptr<Cell> m_cell;

private:
    friend class CellPainter;
    friend class Cell;
    QPointer<QWidget> m_widget;
    // Belongs to m_widget, so it goes with the widget whoever frees that.
    QPointer<QObject> m_painter;
    bool m_updating = false;
};

} // namespace platform
