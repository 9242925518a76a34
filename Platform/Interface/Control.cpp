#include "Interface/Control.h"

#include "Graphics/CairoContext.h"
#include "Interface/Application.h"
#include "Interface/ColorPanel.h"
#include "Interface/Menu.h"
#include "Interface/Window.h"
#include "Runtime/Exception.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QToolButton>

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace platform {

PLATFORM_DEFINE_CLASS(Cell, [](Class &) {})
PLATFORM_DEFINE_CLASS(Control, [](Class &) {})
PLATFORM_DEFINE_CLASS(Button, [](Class &cls) {
    cls.addAction(QStringLiteral("performClick:"), &Button::performClick);
})
PLATFORM_DEFINE_CLASS(TextField, [](Class &) {})
PLATFORM_DEFINE_CLASS(PopUpButtonCell, [](Class &) {})
PLATFORM_DEFINE_CLASS(PopUpButton, [](Class &) {})
PLATFORM_DEFINE_CLASS(Slider, [](Class &) {})
PLATFORM_DEFINE_CLASS(Stepper, [](Class &) {})
PLATFORM_DEFINE_CLASS(SegmentedControl, [](Class &) {})
PLATFORM_DEFINE_CLASS(ColorWell, [](Class &) {})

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
    explicit CellPainter(Control *control) : m_control(control) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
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
        static_cast<QObject *>(widget)->event(event);
        m_painting = false;
        paintCell(widget);
        return true;
    }

    // Paints the cell through Cairo onto the widget.
    void paintCell(QWidget *widget)
    {
        const double dpr = widget->devicePixelRatioF();
        QImage image(int(std::ceil(widget->width() * dpr)), int(std::ceil(widget->height() * dpr)),
                     QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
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
    if (m_cell)
        m_cell->m_controlView = nullptr;
    if (QCoreApplication::instance() && !QCoreApplication::closingDown())
        delete m_painter;
}

void Control::init()
{
    View::init();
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
        m_painter = new CellPainter(this);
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
    if (!acceptsCell(*cell))
        raise(InvalidArgumentException,
              QStringLiteral("A %1 cannot work with a %2").arg(className(), cell->className()));
    if (m_cell) {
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
    refresh();
}

bool Control::sendAction(const QString &action, Object *to)
{
    auto *app = Application::instance();
    if (action.isEmpty() || !app)
        return false;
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
    if (m_updating)
        return;
    m_updating = true;
    updateWidgetFromCell();
    if (m_widget) {
        m_widget->setEnabled(m_cell->isEnabled());
        if (m_cell->drawsItself())
            m_widget->update();
    }
    m_updating = false;
}

void Control::userChangedValue(const QVariant &value, bool final)
{
    if (m_updating)
        return;
    m_cell->m_value = value;
    if (final || m_cell->isContinuous()) {
        auto target = m_cell->target();
        sendAction(m_cell->action(), target.get());
    }
}

// --- button

QWidget *Button::makeWidget(QWidget *parent)
{
    QAbstractButton *button = nullptr;
    switch (m_type) {
    case ButtonType::Switch:
        button = new QCheckBox(parent);
        break;
    case ButtonType::Radio:
        button = new QRadioButton(parent);
        break;
    default:
        button = new QPushButton(parent);
        button->setCheckable(m_type == ButtonType::PushOnPushOff || m_type == ButtonType::Toggle);
        break;
    }
    storeTitle(m_initialTitle);
    storeValue(qlonglong(0));
    if (m_type == ButtonType::Switch || m_type == ButtonType::Radio ||
        m_type == ButtonType::PushOnPushOff || m_type == ButtonType::Toggle)
        QObject::connect(button, &QAbstractButton::clicked, button, [this, button](bool checked) {
            (void)button;
            userChangedValue(qlonglong(checked ? 1 : 0), true);
        });
    else
        QObject::connect(button, &QAbstractButton::clicked, button,
                         [this] { userChangedValue(objectValue(), true); });
    return button;
}

void Button::updateWidgetFromCell()
{
    auto *button = qobject_cast<QAbstractButton *>(controlWidget());
    if (!button)
        return;
    button->setText(m_cell->title());
    if (button->isCheckable())
        button->setChecked(m_cell->integerValue() != 0);
    if (auto *check = qobject_cast<QCheckBox *>(button)) {
        check->setTristate(m_cell->integerValue() < 0);
        check->setCheckState(m_cell->integerValue() < 0    ? Qt::PartiallyChecked
                             : m_cell->integerValue() != 0 ? Qt::Checked
                                                           : Qt::Unchecked);
    }
}

void Button::setTitle(const QString &title)
{
    m_cell->setTitle(title);
}

void Button::setKeyEquivalentReturn(bool on)
{
    if (auto *push = qobject_cast<QPushButton *>(controlWidget())) {
        push->setDefault(on);
        push->setAutoDefault(on);
    }
}

void Button::performClick(Object *)
{
    if (auto *button = qobject_cast<QAbstractButton *>(controlWidget()))
        button->click();
}

// --- text field

// Starts field editing when the user clicks or tabs into a text field's line
// edit, and hands the click to the field editor.
class FieldEditingFilter : public QObject
{
public:
    FieldEditingFilter(TextField *field, QObject *parent) : QObject(parent), m_field(field) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *edit = qobject_cast<QLineEdit *>(watched);
        if (!edit)
            return false;
        switch (event->type()) {
        case QEvent::FocusIn: {
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            if (!m_field->m_editor &&
                (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason))
                m_field->beginFieldEditing(true, nullptr);
            return false;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() != Qt::LeftButton)
                return false;
            const QPointF local = edit->mapTo(m_field->widget(), mouse->position());
            const Point at(local.x(), local.y());
            if (!m_field->m_editor)
                return m_field->beginFieldEditing(false, &at);
            return true;
        }
        default:
            return false;
        }
    }

private:
    TextField *m_field;
};

TextField::~TextField()
{
    if (m_editor && m_editor->delegate() == this)
        m_editor->setDelegate(nullptr);
}

bool TextField::parse(const QString &text, QVariant *value) const
{
    *value = text;
    if (auto formatter = m_cell->formatter()) {
        QVariant parsed;
        QString error;
        if (!formatter->getObjectValue(&parsed, text, &error))
            return false;
        *value = parsed;
    }
    return true;
}

bool TextField::beginFieldEditing(bool selectAll, const Point *at)
{
    auto win = window();
    if (!win || !m_editable || !isEnabled())
        return false;
    if (m_editor)
        return true;
    std::shared_ptr<TextView> editor = m_cell->fieldEditorForView(*this);
    if (!editor)
        editor = win->fieldEditor(true, this);
    if (!editor)
        return false;
    // Another field still editing gives the editor up first.
    if (editor->delegate() && editor->delegate() != this && !win->endEditingFor(nullptr))
        return false;
    if (m_delegate && !m_delegate->controlTextShouldBeginEditing(*this, *editor))
        return false;
    m_editor = editor;
    editor->setFieldEditor(true);
    editor->setDelegate(this);
    editor->setString(m_cell->stringValue());
    editor->setFrame(editingFrame());
    addSubview(editor);
    if (!win->makeFirstResponder(editor)) {
        editor->setDelegate(nullptr);
        editor->removeFromSuperview();
        m_editor.reset();
        return false;
    }
    if (selectAll || !at) {
        editor->setSelectedRange(Range(0, editor->string().size()));
    } else {
        const Point inEditor = editor->convertPointFromView(*at, this);
        editor->setSelectedRange(Range(editor->characterIndexForInsertionAtPoint(inEditor), 0));
    }
    return true;
}

Rect TextField::editingFrame() const
{
    const Rect field = bounds();
    return Rect(3, 2, std::max(0.0, field.size.width - 6), std::max(0.0, field.size.height - 4));
}

bool TextField::selectText(Object *)
{
    if (m_editor) {
        m_editor->setSelectedRange(Range(0, m_editor->string().size()));
        return true;
    }
    return beginFieldEditing(true, nullptr);
}

void TextField::abortEditing()
{
    if (!m_editor)
        return;
    auto editor = m_editor;
    editor->setDelegate(nullptr);
    m_editor.reset();
    editor->removeFromSuperview();
    refresh();
}

bool TextField::validateEditing()
{
    if (!m_editor)
        return true;
    QVariant value;
    if (!parse(m_editor->string(), &value))
        return false;
    storeValue(value);
    return true;
}

bool TextField::textShouldBeginEditing(TextView &view)
{
    return !m_delegate || m_delegate->controlTextShouldBeginEditing(*this, view);
}

bool TextField::textShouldEndEditing(TextView &view)
{
    QVariant value;
    if (!parse(view.string(), &value))
        return false;
    return !m_delegate || m_delegate->controlTextShouldEndEditing(*this, view);
}

void TextField::textDidBeginEditing(TextView &view)
{
    if (m_delegate)
        m_delegate->controlTextDidBeginEditing(*this, view);
}

void TextField::textDidChange(TextView &view)
{
    if (m_delegate)
        m_delegate->controlTextDidChange(*this, view);
    if (isContinuous())
        userChangedValue(view.string(), false);
}

void TextField::textDidEndEditing(TextView &view, TextMovement movement)
{
    auto editor = m_editor;
    view.setDelegate(nullptr);
    // Escape keeps the value as it was.
    if (movement != TextMovement::Cancel) {
        QVariant value;
        if (parse(view.string(), &value))
            storeValue(value);
    }
    // Told and sent while the editor still stands in the responder chain.
    if (m_delegate)
        m_delegate->controlTextDidEndEditing(*this, view, movement);
    if (movement != TextMovement::Cancel) {
        if (didEndEditing)
            didEndEditing(*this);
        userChangedValue(objectValue(), true);
    }
    if (movement == TextMovement::Return && editor && editor->superview().get() == this) {
        // Return takes the value and goes on with a new editing session on
        // the formatted text, all selected.
        refresh();
        editor->setDelegate(this);
        editor->setString(m_cell->stringValue());
        editor->setSelectedRange(Range(0, editor->string().size()));
        return;
    }
    m_editor.reset();
    if (editor)
        editor->removeFromSuperview();
    refresh(); // shows the formatted value
    moveFocusAfterEditing(movement);
}

void TextField::moveFocusAfterEditing(TextMovement movement)
{
    auto win = window();
    QWidget *edit = controlWidget();
    if (!win || !edit || movement == TextMovement::Other)
        return;
    if (movement == TextMovement::Tab || movement == TextMovement::Backtab) {
        // The next (previous) widget that takes the focus by Tab.
        const bool forward = movement == TextMovement::Tab;
        QWidget *next = forward ? edit->nextInFocusChain() : edit->previousInFocusChain();
        while (next && next != edit &&
               !((next->focusPolicy() & Qt::TabFocus) && next->isVisible() && next->isEnabled() &&
                 next->window() == edit->window()))
            next = forward ? next->nextInFocusChain() : next->previousInFocusChain();
        win->makeFirstResponder(nullptr);
        if (next)
            next->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return;
    }
    // Return and Escape leave the window without a text being edited.
    win->makeFirstResponder(nullptr);
}

bool TextField::textViewDoCommandBySelector(TextView &view, const QString &command)
{
    return m_delegate && m_delegate->controlTextViewDoCommandBySelector(*this, view, command);
}

QStringList TextField::textViewCompletions(TextView &view, const QStringList &words,
                                           const Range &partialWordRange, long *index)
{
    if (!m_delegate)
        return words;
    return m_delegate->controlTextViewCompletions(*this, view, words, partialWordRange, index);
}

QWidget *TextField::makeWidget(QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    m_filter = new FieldEditingFilter(this, edit);
    edit->installEventFilter(m_filter);
    QObject::connect(edit, &QLineEdit::editingFinished, edit, [this] { endEditing(); });
    QObject::connect(edit, &QLineEdit::textEdited, edit, [this](const QString &text) {
        if (isContinuous())
            userChangedValue(text, false);
    });
    return edit;
}

void TextField::endEditing()
{
    auto *edit = qobject_cast<QLineEdit *>(controlWidget());
    // While the field editor edits, the line edit only shows the value.
    if (!edit || m_editor)
        return;
    QVariant value = edit->text();
    if (auto formatter = m_cell->formatter()) {
        QVariant parsed;
        QString error;
        if (formatter->getObjectValue(&parsed, edit->text(), &error))
            value = parsed;
    }
    storeValue(value);
    if (didEndEditing)
        didEndEditing(*this);
    userChangedValue(objectValue(), true);
    refresh(); // shows the formatted value
}

void TextField::updateWidgetFromCell()
{
    auto *edit = qobject_cast<QLineEdit *>(controlWidget());
    if (!edit)
        return;
    const QString text = m_cell->stringValue();
    if (edit->text() != text) {
        edit->setText(text);
        // A text wider than the field shows its beginning, as a label
        // reads; editing places its own insertion point.
        if (!edit->hasFocus())
            edit->setCursorPosition(0);
    }
    edit->setReadOnly(!m_editable);
    edit->setPlaceholderText(m_placeholder);
    // The look set through the setters below; a field that never used them
    // keeps whatever its widget was given.
    if (m_lookSet & LookSelectable) {
        const bool label = !m_editable && !m_selectable;
        edit->setAttribute(Qt::WA_TransparentForMouseEvents, label);
        edit->setFocusPolicy(label ? Qt::NoFocus : Qt::StrongFocus);
    }
    if (m_lookSet & LookBezel)
        edit->setFrame(m_bezeled);
    if (m_lookSet & (LookBackground | LookTextColor)) {
        QPalette palette = edit->palette();
        const QPalette standard = QApplication::palette(edit);
        if (m_lookSet & LookBackground)
            palette.setBrush(QPalette::Base, m_drawsBackground ? standard.brush(QPalette::Base)
                                                               : QBrush(Qt::transparent));
        if (m_lookSet & LookTextColor) {
            const RGBA rgb = m_textColor.toRGBA();
            palette.setColor(QPalette::Text, QColor::fromRgbF(float(rgb.red), float(rgb.green),
                                                              float(rgb.blue), float(rgb.alpha)));
        }
        edit->setPalette(palette);
    }
}

void TextField::setSelectable(bool selectable)
{
    m_selectable = selectable;
    m_lookSet |= LookSelectable;
    refresh();
}

void TextField::setBezeled(bool bezeled)
{
    m_bezeled = bezeled;
    m_lookSet |= LookBezel;
    refresh();
}

void TextField::setDrawsBackground(bool draws)
{
    m_drawsBackground = draws;
    m_lookSet |= LookBackground;
    refresh();
}

void TextField::setTextColor(const Color &color)
{
    m_textColor = color;
    m_lookSet |= LookTextColor;
    refresh();
}

void TextField::setEditable(bool editable)
{
    m_editable = editable;
    refresh();
}

void TextField::setPlaceholderString(const QString &text)
{
    m_placeholder = text;
    refresh();
}

// --- pop-up button cell

void PopUpButtonCell::init()
{
    Cell::init();
    Cell::setObjectValue(qlonglong(-1));
}

void PopUpButtonCell::storeSelection(int index)
{
    Cell::setObjectValue(qlonglong(index));
}

void PopUpButtonCell::takeOverFromCell(const Cell &previous)
{
    if (const auto *popUp = dynamic_cast<const PopUpButtonCell *>(&previous);
        popUp && m_items.empty())
        m_items = popUp->m_items;
    // The selection handed over must name one of the items.
    if (indexOfSelectedItem() >= numberOfItems() || indexOfSelectedItem() < -1 ||
        (indexOfSelectedItem() < 0 && numberOfItems() > 0))
        storeSelection(numberOfItems() > 0 ? 0 : -1);
}

QStringList PopUpButtonCell::itemTitles() const
{
    QStringList titles;
    titles.reserve(qsizetype(m_items.size()));
    for (const auto &item : m_items)
        titles << item->title();
    return titles;
}

QString PopUpButtonCell::titleOfSelectedItem() const
{
    const auto item = selectedItem();
    return item ? item->title() : QString();
}

void PopUpButtonCell::addItemWithTitle(const QString &title)
{
    addItem(std::make_shared<MenuItem>(title, QString()));
}

void PopUpButtonCell::addItemsWithTitles(const QStringList &titles)
{
    for (const QString &title : titles)
        addItemWithTitle(title);
}

void PopUpButtonCell::addItem(const std::shared_ptr<MenuItem> &item)
{
    insertItem(item, numberOfItems());
}

void PopUpButtonCell::insertItem(const std::shared_ptr<MenuItem> &item, int index)
{
    if (!item)
        return;
    index = std::clamp(index, 0, numberOfItems());
    m_items.insert(m_items.begin() + index, item);
    const int selected = indexOfSelectedItem();
    if (selected < 0) {
        if (numberOfItems() == 1)
            storeSelection(0);
    } else if (selected >= index)
        storeSelection(selected + 1);
    if (Control *control = controlView())
        control->cellDidChange();
}

void PopUpButtonCell::removeItemAtIndex(int index)
{
    if (index < 0 || index >= numberOfItems())
        return;
    m_items.erase(m_items.begin() + index);
    int selected = indexOfSelectedItem();
    if (selected > index)
        --selected;
    else if (selected == index)
        selected = std::min(index, numberOfItems() - 1);
    storeSelection(selected);
    if (Control *control = controlView())
        control->cellDidChange();
}

void PopUpButtonCell::removeAllItems()
{
    m_items.clear();
    storeSelection(-1);
}

std::shared_ptr<MenuItem> PopUpButtonCell::itemAtIndex(int index) const
{
    return index >= 0 && index < numberOfItems() ? m_items[size_t(index)] : nullptr;
}

int PopUpButtonCell::indexOfItem(const MenuItem *item) const
{
    for (int i = 0; i < numberOfItems(); ++i)
        if (m_items[size_t(i)].get() == item)
            return i;
    return -1;
}

int PopUpButtonCell::indexOfItemWithTag(long tag) const
{
    for (int i = 0; i < numberOfItems(); ++i)
        if (m_items[size_t(i)]->tag() == tag)
            return i;
    return -1;
}

int PopUpButtonCell::indexOfItemWithTitle(const QString &title) const
{
    for (int i = 0; i < numberOfItems(); ++i)
        if (m_items[size_t(i)]->title() == title)
            return i;
    return -1;
}

int PopUpButtonCell::indexOfItemWithRepresentedObject(const QVariant &object) const
{
    for (int i = 0; i < numberOfItems(); ++i)
        if (m_items[size_t(i)]->representedObject() == object)
            return i;
    return -1;
}

void PopUpButtonCell::selectItemWithTag(long tag)
{
    const int index = indexOfItemWithTag(tag);
    if (index >= 0)
        selectItemAtIndex(index);
}

// --- pop-up button

void PopUpButton::init()
{
    if (!m_cell)
        m_cell = create<PopUpButtonCell>();
    else if (!acceptsCell(*m_cell))
        raise(InvalidArgumentException,
              QStringLiteral("A pop-up button needs a pop-up button cell, not a %1")
                  .arg(m_cell->className()));
    Control::init();
}

bool PopUpButton::acceptsCell(const Cell &cell) const
{
    return cell.isKindOf(PopUpButtonCell::staticClass());
}

QWidget *PopUpButton::makeWidget(QWidget *parent)
{
    auto *combo = new QComboBox(parent);
    QObject::connect(combo, &QComboBox::activated, combo,
                     [this](int index) { userChangedValue(qlonglong(index), true); });
    return combo;
}

void PopUpButton::updateWidgetFromCell()
{
    auto *combo = qobject_cast<QComboBox *>(controlWidget());
    if (!combo)
        return;
    QStringList current;
    for (int i = 0; i < combo->count(); ++i)
        current << combo->itemText(i);
    const QStringList titles = itemTitles();
    if (current != titles) {
        combo->clear();
        combo->addItems(titles);
    }
    combo->setCurrentIndex(int(m_cell->integerValue()));
}

// --- slider

namespace {
constexpr int sliderSteps = 10000;
}

QWidget *Slider::makeWidget(QWidget *parent)
{
    auto *slider = new QSlider(Qt::Horizontal, parent);
    slider->setRange(0, sliderSteps);
    storeValue(0.0);
    auto value = [this, slider] {
        return m_min + (m_max - m_min) * slider->value() / double(sliderSteps);
    };
    QObject::connect(slider, &QSlider::valueChanged, slider, [this, slider, value] {
        if (slider->isSliderDown())
            userChangedValue(value(), false);
        else
            userChangedValue(value(), true);
    });
    QObject::connect(slider, &QSlider::sliderReleased, slider,
                     [this, value] { userChangedValue(value(), true); });
    return slider;
}

void Slider::updateWidgetFromCell()
{
    auto *slider = qobject_cast<QSlider *>(controlWidget());
    if (!slider)
        return;
    if (frame().height() > frame().width())
        slider->setOrientation(Qt::Vertical);
    const double span = m_max - m_min;
    const double position = span != 0 ? (m_cell->doubleValue() - m_min) / span : 0;
    const QSignalBlocker block(slider);
    slider->setValue(int(std::lround(std::clamp(position, 0.0, 1.0) * sliderSteps)));
}

void Slider::setMinValue(double value)
{
    m_min = value;
    refresh();
}

void Slider::setMaxValue(double value)
{
    m_max = value;
    refresh();
}

// --- stepper

QWidget *Stepper::makeWidget(QWidget *parent)
{
    auto *spin = new QDoubleSpinBox(parent);
    spin->setDecimals(6);
    spin->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    storeValue(0.0);
    QObject::connect(spin, &QDoubleSpinBox::valueChanged, spin,
                     [this](double value) { userChangedValue(value, true); });
    return spin;
}

void Stepper::updateWidgetFromCell()
{
    auto *spin = qobject_cast<QDoubleSpinBox *>(controlWidget());
    if (!spin)
        return;
    const QSignalBlocker block(spin);
    spin->setRange(m_min, m_max);
    spin->setSingleStep(m_increment);
    spin->setWrapping(m_wraps);
    spin->setValue(m_cell->doubleValue());
}

void Stepper::setMinValue(double value)
{
    m_min = value;
    refresh();
}

void Stepper::setMaxValue(double value)
{
    m_max = value;
    refresh();
}

void Stepper::setIncrement(double value)
{
    m_increment = value;
    refresh();
}

void Stepper::setValueWraps(bool wraps)
{
    m_wraps = wraps;
    refresh();
}

// --- segmented control

QWidget *SegmentedControl::makeWidget(QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *group = new QButtonGroup(row);
    group->setExclusive(true);
    QObject::connect(group, &QButtonGroup::idClicked, row,
                     [this](int id) { userChangedValue(qlonglong(id), true); });
    storeValue(qlonglong(-1));
    return row;
}

void SegmentedControl::rebuild()
{
    QWidget *row = controlWidget();
    if (!row)
        return;
    auto *group = row->findChild<QButtonGroup *>();
    for (QAbstractButton *button : group->buttons()) {
        group->removeButton(button);
        delete button;
    }
    for (int i = 0; i < m_labels.size(); ++i) {
        auto *button = new QToolButton(row);
        button->setCheckable(true);
        button->setText(m_labels[i]);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        group->addButton(button, i);
        row->layout()->addWidget(button);
    }
    refresh();
}

void SegmentedControl::updateWidgetFromCell()
{
    QWidget *row = controlWidget();
    if (!row)
        return;
    auto *group = row->findChild<QButtonGroup *>();
    if (auto *button = group->button(int(m_cell->integerValue())))
        button->setChecked(true);
}

void SegmentedControl::setSegmentCount(int count)
{
    count = std::max(0, count);
    while (m_labels.size() < count)
        m_labels.append(QString());
    while (m_labels.size() > count)
        m_labels.removeLast();
    rebuild();
}

void SegmentedControl::setLabel(const QString &label, int segment)
{
    if (segment < 0 || segment >= m_labels.size())
        return;
    m_labels[segment] = label;
    rebuild();
}

// --- colour well

QWidget *ColorWell::makeWidget(QWidget *parent)
{
    auto *button = new QPushButton(parent);
    QObject::connect(button, &QPushButton::clicked, button, [this] { activate(true); });
    return button;
}

void ColorWell::updateWidgetFromCell()
{
    auto *button = qobject_cast<QPushButton *>(controlWidget());
    if (!button)
        return;
    button->setStyleSheet(
        QStringLiteral("background-color: %1;").arg(toQColor(m_color).name(QColor::HexArgb)));
}

void ColorWell::setColor(const Color &color)
{
    m_color = color;
    storeValue(toQColor(color));
    refresh();
}

void ColorWell::activate(bool)
{
    auto *dialog = new QColorDialog(toQColor(m_color), widget());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setOption(QColorDialog::ShowAlphaChannel);
    QObject::connect(dialog, &QColorDialog::currentColorChanged, dialog, [this](const QColor &c) {
        m_color = Color::deviceRGB(c.redF(), c.greenF(), c.blueF(), c.alphaF());
        refresh();
        userChangedValue(c, true);
    });
    dialog->show();
}

} // namespace platform
