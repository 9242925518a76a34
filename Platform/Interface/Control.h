#pragma once

#include "Graphics/Color.h"
#include "Interface/View.h"
#include "Text/TextView.h"

#include <QPointer>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

class QWidget;

namespace platform {

class Control;

// Turns a control's object value into text and back (numbers with units,
// dates ...). A text control shows stringForObjectValue and parses what the
// user typed with getObjectValue.
class Formatter
{
public:
    virtual ~Formatter() = default;
    virtual QString stringForObjectValue(const QVariant &value) const = 0;
    // False (with a message) when the text does not make a value.
    virtual bool getObjectValue(QVariant *value, const QString &string,
                                QString *errorDescription) const = 0;
};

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
    QObject *m_painter = nullptr;
    bool m_updating = false;
};

enum class ButtonType { MomentaryPushIn = 7, PushOnPushOff = 1, Switch = 3, Radio = 4, Toggle = 2 };

// Push, check (switch), radio and toggle buttons.
class Button : public Control
{
    PLATFORM_OBJECT(Button, Control)

    Button() = default;
    Button(const Rect &frame, const QString &title, ButtonType type = ButtonType::MomentaryPushIn)
        : Control(frame), m_type(type), m_initialTitle(title)
    {
    }
    QString title() const { return m_cell->title(); }
    void setTitle(const QString &title);
    ButtonType buttonType() const { return m_type; }
    // 0 off, 1 on, -1 mixed.
    long state() const { return integerValue(); }
    void setState(long state) { setIntegerValue(state); }
    // Return presses it (the default button of a dialog).
    void setKeyEquivalentReturn(bool on);
    void performClick(Object *sender);

protected:
    QWidget *makeWidget(QWidget *parent) override;
    void updateWidgetFromCell() override;

private:
    ButtonType m_type = ButtonType::MomentaryPushIn;
    QString m_initialTitle;
};

class TextField;

// Told about the editing of a text field in its window's field editor. Every
// method is optional.
class ControlTextEditingDelegate
{
public:
    virtual ~ControlTextEditingDelegate() = default;
    virtual bool controlTextShouldBeginEditing(Control &, TextView &) { return true; }
    virtual bool controlTextShouldEndEditing(Control &, TextView &) { return true; }
    virtual void controlTextDidBeginEditing(Control &, TextView &) {}
    virtual void controlTextDidChange(Control &, TextView &) {}
    virtual void controlTextDidEndEditing(Control &, TextView &, TextMovement) {}
    // A command of the field editor; true when handled here.
    virtual bool controlTextViewDoCommandBySelector(Control &, TextView &, const QString &)
    {
        return false;
    }
    // Completion candidates for the partial word; *index the one offered.
    virtual QStringList controlTextViewCompletions(Control &, TextView &, const QStringList &words,
                                                   const Range &, long *)
    {
        return words;
    }
};

// A one-line text field; the action goes when editing ends (Return, or the
// field loses focus), with each change when continuous.
//
// A click or Tab focus into the field edits it in its window's shared field
// editor (Window::fieldEditor), which lies over the field while it edits:
// Return, Tab, Backtab and a loss of focus end editing and commit the text
// through the formatter (text the formatter refuses keeps editing), Escape
// ends editing and restores the value. While editing, the field is the field
// editor's delegate.
class TextField : public Control, public TextViewDelegate
{
    PLATFORM_OBJECT(TextField, Control)

    TextField() = default;
    explicit TextField(const Rect &frame) : Control(frame) {}
    ~TextField() override;

    ControlTextEditingDelegate *delegate() const { return m_delegate; }
    void setDelegate(ControlTextEditingDelegate *delegate) { m_delegate = delegate; }
    // The field editor while the field is being edited, else null.
    TextView *currentEditor() const { return m_editor.get(); }
    // Starts editing with all of the text selected; false when the field is
    // not editable, not enabled or not in a window.
    bool selectText(Object *sender);
    // Ends editing without taking the edited text.
    void abortEditing();
    // Takes the edited text now (through the formatter) and goes on editing;
    // false when the formatter refuses it.
    bool validateEditing();

    // The field editor's delegate.
    bool textShouldBeginEditing(TextView &) override;
    bool textShouldEndEditing(TextView &) override;
    void textDidBeginEditing(TextView &) override;
    void textDidChange(TextView &) override;
    void textDidEndEditing(TextView &, TextMovement movement) override;
    bool textViewDoCommandBySelector(TextView &, const QString &command) override;
    QStringList textViewCompletions(TextView &, const QStringList &words,
                                    const Range &partialWordRange, long *index) override;
    bool isEditable() const { return m_editable; }
    void setEditable(bool editable);
    QString placeholderString() const { return m_placeholder; }
    void setPlaceholderString(const QString &text);
    // A label: a field neither editable nor selectable lets clicks through
    // to the view behind it and never takes the keyboard.
    bool isSelectable() const { return m_selectable; }
    void setSelectable(bool selectable);
    // The frame around the text, the background behind it and the text's
    // colour (the style's when unset).
    bool isBezeled() const { return m_bezeled; }
    void setBezeled(bool bezeled);
    bool drawsBackground() const { return m_drawsBackground; }
    void setDrawsBackground(bool draws);
    Color textColor() const { return m_textColor; }
    void setTextColor(const Color &color);
    // Called with the text when editing ends, before the action goes.
    std::function<void(TextField &)> didEndEditing;

protected:
    QWidget *makeWidget(QWidget *parent) override;
    void updateWidgetFromCell() override;
    // Where the field editor lies while the field edits (view coordinates).
    virtual Rect editingFrame() const;

private:
    friend class FieldEditingFilter;
    void endEditing();
    // Puts the window's field editor over the field; selects all, or places
    // the insertion point at a point of the field (view coordinates).
    bool beginFieldEditing(bool selectAll, const Point *at);
    // Parses the text through the formatter; false when it refuses.
    bool parse(const QString &text, QVariant *value) const;
    void moveFocusAfterEditing(TextMovement movement);
    bool m_editable = true;
    bool m_selectable = true;
    bool m_bezeled = true;
    bool m_drawsBackground = true;
    enum LookFlag : unsigned {
        LookSelectable = 1,
        LookBezel = 2,
        LookBackground = 4,
        LookTextColor = 8
    };
    unsigned m_lookSet = 0; // the look's parts set through the setters
    Color m_textColor = Color::black();
    QString m_placeholder;
    ControlTextEditingDelegate *m_delegate = nullptr;
    std::shared_ptr<TextView> m_editor; // while editing
    QObject *m_filter = nullptr;
};

class MenuItem;

// The items of a pop-up button (menu items: title, tag, represented object)
// and which one is selected: its value is the index of the selected item (-1
// without items). Item changes show on the cell's control.
class PopUpButtonCell : public Cell
{
    PLATFORM_OBJECT(PopUpButtonCell, Cell)

    void init() override;
    void addItemWithTitle(const QString &title);
    void addItemsWithTitles(const QStringList &titles);
    void removeAllItems();
    QStringList itemTitles() const;
    int numberOfItems() const { return int(m_items.size()); }
    int indexOfSelectedItem() const { return int(integerValue()); }
    void selectItemAtIndex(int index) { setIntegerValue(index); }
    QString titleOfSelectedItem() const;

    // The items themselves. An item given is kept as it is (not copied).
    void addItem(const std::shared_ptr<MenuItem> &item);
    void insertItem(const std::shared_ptr<MenuItem> &item, int index);
    // Removes an item; the selection follows its item, or moves to the next
    // one (the last one) when its own item goes.
    void removeItemAtIndex(int index);
    const std::vector<std::shared_ptr<MenuItem>> &itemArray() const { return m_items; }
    std::shared_ptr<MenuItem> itemAtIndex(int index) const;
    std::shared_ptr<MenuItem> selectedItem() const { return itemAtIndex(indexOfSelectedItem()); }
    int indexOfItem(const MenuItem *item) const;
    // -1 when none.
    int indexOfItemWithTag(long tag) const;
    int indexOfItemWithTitle(const QString &title) const;
    // An equal represented object (see indexOfItemWithRepresentedObjectIdenticalTo
    // in the interface extensions for the very same object).
    int indexOfItemWithRepresentedObject(const QVariant &object) const;
    void selectItemWithTag(long tag);

protected:
    // A pop-up cell that replaces another on a control takes over its items.
    void takeOverFromCell(const Cell &previous) override;

private:
    void storeSelection(int index);

    std::vector<std::shared_ptr<MenuItem>> m_items;
};

// A pop-up button: its cell's items on a Qt combo box. A title set on an
// item shows after the next refresh of the button. Its cell is always a
// PopUpButtonCell.
class PopUpButton : public Control
{
    PLATFORM_OBJECT(PopUpButton, Control)

    PopUpButton() = default;
    explicit PopUpButton(const Rect &frame) : Control(frame) {}
    void init() override;

    PopUpButtonCell &popUpCell() const { return static_cast<PopUpButtonCell &>(*m_cell); }

    // Forwarded to the cell.
    void addItemWithTitle(const QString &title) { popUpCell().addItemWithTitle(title); }
    void addItemsWithTitles(const QStringList &titles) { popUpCell().addItemsWithTitles(titles); }
    void removeAllItems() { popUpCell().removeAllItems(); }
    QStringList itemTitles() const { return popUpCell().itemTitles(); }
    int numberOfItems() const { return popUpCell().numberOfItems(); }
    int indexOfSelectedItem() const { return popUpCell().indexOfSelectedItem(); }
    void selectItemAtIndex(int index) { popUpCell().selectItemAtIndex(index); }
    QString titleOfSelectedItem() const { return popUpCell().titleOfSelectedItem(); }
    void addItem(const std::shared_ptr<MenuItem> &item) { popUpCell().addItem(item); }
    void insertItem(const std::shared_ptr<MenuItem> &item, int index)
    {
        popUpCell().insertItem(item, index);
    }
    void removeItemAtIndex(int index) { popUpCell().removeItemAtIndex(index); }
    const std::vector<std::shared_ptr<MenuItem>> &itemArray() const
    {
        return popUpCell().itemArray();
    }
    std::shared_ptr<MenuItem> itemAtIndex(int index) const
    {
        return popUpCell().itemAtIndex(index);
    }
    std::shared_ptr<MenuItem> selectedItem() const { return popUpCell().selectedItem(); }
    int indexOfItem(const MenuItem *item) const { return popUpCell().indexOfItem(item); }
    int indexOfItemWithTag(long tag) const { return popUpCell().indexOfItemWithTag(tag); }
    int indexOfItemWithTitle(const QString &title) const
    {
        return popUpCell().indexOfItemWithTitle(title);
    }
    int indexOfItemWithRepresentedObject(const QVariant &object) const
    {
        return popUpCell().indexOfItemWithRepresentedObject(object);
    }
    void selectItemWithTag(long tag) { popUpCell().selectItemWithTag(tag); }

protected:
    bool acceptsCell(const Cell &cell) const override;
    QWidget *makeWidget(QWidget *parent) override;
    void updateWidgetFromCell() override;
};

// A slider between a minimum and a maximum (doubles).
class Slider : public Control
{
    PLATFORM_OBJECT(Slider, Control)

    Slider() = default;
    explicit Slider(const Rect &frame) : Control(frame) {}
    double minValue() const { return m_min; }
    void setMinValue(double value);
    double maxValue() const { return m_max; }
    void setMaxValue(double value);

protected:
    QWidget *makeWidget(QWidget *parent) override;
    void updateWidgetFromCell() override;

private:
    double m_min = 0;
    double m_max = 1;
};

// Up and down arrows that step a number between a minimum and a maximum.
class Stepper : public Control
{
    PLATFORM_OBJECT(Stepper, Control)

    Stepper() = default;
    explicit Stepper(const Rect &frame) : Control(frame) {}
    double minValue() const { return m_min; }
    void setMinValue(double value);
    double maxValue() const { return m_max; }
    void setMaxValue(double value);
    double increment() const { return m_increment; }
    void setIncrement(double value);
    bool valueWraps() const { return m_wraps; }
    void setValueWraps(bool wraps);

protected:
    QWidget *makeWidget(QWidget *parent) override;
    void updateWidgetFromCell() override;

private:
    double m_min = 0;
    double m_max = 59;
    double m_increment = 1;
    bool m_wraps = false;
};

// A row of segments; the value is the selected segment's index (-1: none).
class SegmentedControl : public Control
{
    PLATFORM_OBJECT(SegmentedControl, Control)

    SegmentedControl() = default;
    explicit SegmentedControl(const Rect &frame) : Control(frame) {}
    void setSegmentCount(int count);
    int segmentCount() const { return int(m_labels.size()); }
    void setLabel(const QString &label, int segment);
    QString labelForSegment(int segment) const { return m_labels.value(segment); }
    int selectedSegment() const { return int(integerValue()); }
    void setSelectedSegment(int segment) { setIntegerValue(segment); }

protected:
    QWidget *makeWidget(QWidget *parent) override;
    void updateWidgetFromCell() override;

private:
    void rebuild();
    QStringList m_labels;
};

// A colour swatch; a click opens the colour panel (the desktop's colour
// dialog) and each colour chosen there becomes the value and sends the action.
class ColorWell : public Control
{
    PLATFORM_OBJECT(ColorWell, Control)

    ColorWell() = default;
    explicit ColorWell(const Rect &frame) : Control(frame) {}
    Color color() const { return m_color; }
    void setColor(const Color &color);
    // Opens the colour panel for this well.
    void activate(bool exclusive);

protected:
    QWidget *makeWidget(QWidget *parent) override;
    void updateWidgetFromCell() override;

private:
    Color m_color = Color::white();
};

} // namespace platform
