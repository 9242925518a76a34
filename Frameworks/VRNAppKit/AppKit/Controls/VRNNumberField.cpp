/*
 * Couples a text field to a number formatter that turns its double value into text with a unit and
 * back. init() installs the formatter through an adapter, listens for changes of the application's
 * units and reports finished edits. A key filter on the widget turns arrow keys into a stepSize()
 * and passes it to changeValueBy(). The setters for unit, number style and normalization all work
 * on the same formatter and then refresh the display.
 */
#include "VRNNumberField.h"

#include "AppKit/VRNMeasurement/VRNApplicationMeasurementCenter.h"
#include "AppKit/VRNMeasurement/VRNMeasurementLib.h"

#include "Interface/Application.h"
#include "Interface/Formatter.h"
#include "Interface/TextField.h"

#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>

PLATFORM_DEFINE_CLASS(VRNNumberField, [](platform::Class &) {})

namespace {

// Shows and reads the field's value through its number formatter.
class NumberFormatterAdapter : public platform::Formatter
{
public:
    explicit NumberFormatterAdapter(std::shared_ptr<VRNNumberFormatter> formatter)
        : m_formatter(std::move(formatter))
    {
    }
    QString stringForObjectValue(const QVariant &value) const override
    {
        // An empty string is no number (a bound field showing its
        // placeholder), not zero.
        if (!value.isValid() ||
            (value.metaType() == QMetaType::fromType<QString>() && value.toString().isEmpty()))
            return QString();
        return m_formatter->stringForValue(value.toDouble());
    }
    bool getObjectValue(QVariant *value, const QString &string, QString *error) const override
    {
        double number = 0;
        // Text that the formatter rejects leaves *value untouched.
        if (!m_formatter->getValueForString(string, &number, error))
            return false;
        *value = number;
        return true;
    }

private:
    std::shared_ptr<VRNNumberFormatter> m_formatter;
};

bool isLengthUnit(qint64 unit)
{
    // Guards the casts to VRNUnitType wherever a multiplier or a conversion is asked for.
    return unit >= 0 && unit <= 4;
}

// Steps with the arrow keys while the field has the keyboard.
class StepKeys : public QObject
{
public:
    explicit StepKeys(VRNNumberField *field, QObject *parent) : QObject(parent), m_field(field) {}
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_Up && key->key() != Qt::Key_Down)
            return false;
        // Tested before Shift, so Option-Shift-Up is swallowed as well.
        if (key->modifiers() & Qt::AltModifier)
            return true; // beginning or end of the paragraph: nothing to do
        const bool large = key->modifiers() & Qt::ShiftModifier;
        const double step = m_field->stepSize(large);
        m_field->changeValueBy(key->key() == Qt::Key_Up ? step : -step);
        return true;
    }

private:
    // Not owned; the field must be alive whenever its widget gets a key.
    VRNNumberField *m_field;
};

} // namespace

VRNNumberField::~VRNNumberField()
{
    // Set only by init(), so a field that never ran it has nothing to remove.
    if (m_observer)
        platform::NotificationCenter::defaultCenter()->removeObserver(m_observer);
}

void VRNNumberField::init()
{
    // Made before the base init(), because unitType(), setMinimum() and others use the formatter
    // without a null check.
    m_formatter = platform::create<VRNNumberFormatter>();
    platform::TextField::init();
    setFormatter(std::make_shared<NumberFormatterAdapter>(m_formatter));
    // A value that is already there is kept; otherwise the field starts at 0.
    if (objectValue().isNull() || !objectValue().isValid())
        setDoubleValue(0);
    // The observer holds the field weakly. A shared pointer in the lambda would keep the field
    // alive, and the destructor that removes the observer would never run.
    std::weak_ptr<VRNNumberField> weak =
        std::static_pointer_cast<VRNNumberField>(shared_from_this());
    m_observer = platform::NotificationCenter::defaultCenter()->addObserver(
        VRNAppUnitDidChangeNotification, nullptr, [weak](const platform::NotificationPtr &n) {
            if (auto self = weak.lock())
                self->appUnitDidChange(n);
        });
    didEndEditing = [](platform::TextField &field) {
        auto &self = static_cast<VRNNumberField &>(field);
        // Looked up at each edit, so the owner may set valueChanged after init().
        if (self.valueChanged)
            self.valueChanged(self.doubleValue());
    };
}

QWidget *VRNNumberField::makeWidget(QWidget *parent)
{
    QWidget *widget = platform::TextField::makeWidget(parent);
    // The widget is the filter's parent and deletes it.
    if (widget)
        widget->installEventFilter(new StepKeys(this, widget));
    return widget;
}

void VRNNumberField::setFieldStyle(unsigned style)
{
    m_fieldStyle = style;
    updateFieldStyling();
}

void VRNNumberField::updateFieldStyling()
{
    if (m_fieldStyle == 0)
        return;
    // Styles 1 to 4 are the app unit type plus one: style 3 (line) asks for type 2. Higher styles
    // take type 0.
    const qint64 appUnit = m_fieldStyle <= 4 ? qint64(m_fieldStyle) - 1 : 0;
    const VRNUnitType unit = VRNApplicationMeasurementCenter::sharedApplicationMeasurementCenter()
                                 ->measurementUnitTypeForAppUnitType(appUnit);
    setUnitType(unit);
    setNumberStyle(1);
}

void VRNNumberField::appUnitDidChange(const platform::NotificationPtr &notification)
{
    if (m_fieldStyle < 1 || m_fieldStyle > 4)
        return;
    // A change of type 1 concerns style 2 alone; fields of other styles keep their unit.
    if (notification->userInfo().value(VRNAppUnitTypeKey).toLongLong() == qint64(m_fieldStyle) - 1)
        updateFieldStyling();
}

void VRNNumberField::setNormalizeToPointUnitType(bool normalize)
{
    if (normalize == m_normalize)
        return;
    m_normalize = normalize;
    // A plain number has no length to convert, so its multiplier is left alone.
    if (m_normalize && m_formatter->unitType() != VRNUnitNumberType)
        m_formatter->setMultiplier(VRNMultiplierForUnit(VRNUnitType(m_formatter->unitType())));
    refresh();
}

void VRNNumberField::setUnitType(qint64 unitType)
{
    if (unitType == m_formatter->unitType())
        return;
    // Also from the number type: the multiplier must match the unit shown.
    if (m_normalize && isLengthUnit(unitType))
        m_formatter->setMultiplier(VRNMultiplierForUnit(VRNUnitType(unitType)));
    m_formatter->setUnitType(unitType);
    m_formatter->setNumberStyle(m_formatter->numberStyle());
    refresh();
}

void VRNNumberField::setNumberStyle(std::uint64_t style)
{
    m_formatter->setNumberStyle(style);
    refresh();
}

double VRNNumberField::stepSize(bool large) const
{
    // As floats these widen to slightly more than their decimal values: 0.1f becomes about
    // 0.1000000015.
    const float small = 0.1f;
    const float tiny = 0.01f;
    double step = 1;
    if (m_formatter->unitType() == VRNUnitNumberType)
        step = m_formatter->numberStyle() == 3 ? (large ? double(small) : double(tiny))
                                               : (large ? 10 : 1);
    else
        step = large ? 1 : double(small);
    // The step was chosen in the unit shown, but a normalized value is in points. With a unit of
    // 72 points, a large step of 1 adds 72 to the value.
    if (m_normalize && isLengthUnit(m_formatter->unitType()))
        step = VRNConvertFloatUnit(VRNUnitType(m_formatter->unitType()), VRNUnitPointType, step);
    return step;
}

void VRNNumberField::changeValueBy(double amount)
{
    double value = doubleValue() + amount;
    // Stepping stays within the limits that typed values must keep to.
    if (const auto minimum = m_formatter->minimum())
        value = std::max(value, *minimum);
    // Applied last, so the maximum wins if the limits cross. With a maximum of 100, a step of 1
    // from 99.5 ends at 100.
    if (const auto maximum = m_formatter->maximum())
        value = std::min(value, *maximum);
    // The change is announced by hand around the assignment, so that observers of stringValue
    // learn of a step.
    willChangeValueForKey(QStringLiteral("stringValue"));
    setDoubleValue(value);
    didChangeValueForKey(QStringLiteral("stringValue"));
    if (!action().isEmpty())
        sendAction(action(), target().get());
    // Receives the clamped value, after the action, and is called even when a limit kept the value
    // where it was.
    if (valueChanged)
        valueChanged(value);
}
