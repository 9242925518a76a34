#include "Interface/Control.h"

#include "Graphics/CairoContext.h"
#include "Interface/Application.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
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

// --- painting a cell that draws itself

// Paints the control's widget through its cell instead of the style.
class CellPainter : public QObject
{
public:
    explicit CellPainter(Control *control) : m_control(control) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || !m_control->m_cell ||
            !m_control->m_cell->drawsItself())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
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
        return true;
    }

private:
    Control *m_control;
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

void Control::setCell(const std::shared_ptr<Cell> &cell)
{
    if (!cell || cell == m_cell)
        return;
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

QWidget *TextField::makeWidget(QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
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
    if (!edit)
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
    if (edit->text() != text)
        edit->setText(text);
    edit->setReadOnly(!m_editable);
    edit->setPlaceholderText(m_placeholder);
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

// --- pop-up button

QWidget *PopUpButton::makeWidget(QWidget *parent)
{
    auto *combo = new QComboBox(parent);
    storeValue(qlonglong(-1));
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
    if (current != m_titles) {
        combo->clear();
        combo->addItems(m_titles);
    }
    combo->setCurrentIndex(int(m_cell->integerValue()));
}

void PopUpButton::addItemWithTitle(const QString &title)
{
    m_titles.append(title);
    if (m_titles.size() == 1 && integerValue() < 0)
        storeValue(qlonglong(0));
    refresh();
}

void PopUpButton::addItemsWithTitles(const QStringList &titles)
{
    for (const QString &title : titles)
        addItemWithTitle(title);
}

void PopUpButton::removeAllItems()
{
    m_titles.clear();
    storeValue(qlonglong(-1));
    refresh();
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

namespace {

QColor toQColor(const Color &color)
{
    const auto rgba = color.toRGBA();
    return QColor::fromRgbF(float(rgba.red), float(rgba.green), float(rgba.blue),
                            float(rgba.alpha));
}

} // namespace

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
