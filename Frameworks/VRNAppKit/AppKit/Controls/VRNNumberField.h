#pragma once

#include "AppKit/VRNNumberField/VRNNumberFormatter.h"

#include "Foundation/NotificationCenter.h"
#include "Interface/TextField.h"

#include <functional>
#include <optional>

// A text field for numbers with units: it shows its value through a
// VRNNumberFormatter, can follow one of the user's unit choices (field
// style 1 page, 2 font, 3 line, 4 text ruler; 0 leaves the unit to the
// owner), and can keep its value in points while showing another unit
// (normalizeToPointUnitType).
//
// While it has the keyboard, Up and Down step the value (Shift: a large
// step), within the formatter's minimum and maximum; Option-Up and
// Option-Down are swallowed. A step sends the action like an edit does.
class VRNNumberField : public platform::TextField
{
    PLATFORM_OBJECT(VRNNumberField, platform::TextField)

    VRNNumberField() = default;
    explicit VRNNumberField(const platform::Rect &frame) : platform::TextField(frame) {}
    ~VRNNumberField() override;
    void init() override;

    std::shared_ptr<VRNNumberFormatter> numberFormatter() const { return m_formatter; }
    unsigned fieldStyle() const { return m_fieldStyle; }
    void setFieldStyle(unsigned style);
    bool normalizeToPointUnitType() const { return m_normalize; }
    void setNormalizeToPointUnitType(bool normalize);
    qint64 unitType() const { return m_formatter->unitType(); }
    void setUnitType(qint64 unitType);
    void setNumberStyle(std::uint64_t style);
    void setMinimum(std::optional<double> value) { m_formatter->setMinimum(value); }
    void setMaximum(std::optional<double> value) { m_formatter->setMaximum(value); }

    // The step sizes of the arrow keys, in the field's value units.
    double stepSize(bool large) const;
    // Steps the value (clamped to the minimum and maximum) and sends the action.
    void changeValueBy(double amount);

    // Called with the value after each change by the user (typing or stepping).
    std::function<void(double value)> valueChanged;

protected:
    QWidget *makeWidget(QWidget *parent) override;

private:
    void updateFieldStyling();
    void appUnitDidChange(const platform::NotificationPtr &notification);

    std::shared_ptr<VRNNumberFormatter> m_formatter;
    unsigned m_fieldStyle = 0;
    bool m_normalize = false;
    platform::NotificationCenter::ObserverToken m_observer{};
};
