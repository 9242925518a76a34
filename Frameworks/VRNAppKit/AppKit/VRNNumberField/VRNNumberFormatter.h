#pragma once

#include "AppKit/VRNMeasurement/VRNMeasurementLib.h"
#include "Runtime/Object.h"

#include <QString>

#include <optional>

// The number formatter of numeric entries: shows a value with the unit
// abbreviation (or a degree, resolution or percent sign), in the user's
// locale without thousands separators, and reads typed text back leniently
// (the suffix may be typed or left out). A multiplier converts between the
// model value and the shown one: shown = value x multiplier.
class VRNNumberFormatter : public platform::Object
{
    PLATFORM_OBJECT(VRNNumberFormatter, platform::Object)

    enum Style : std::uint64_t {
        PlainUnitStyle = 0,   // number with the unit abbreviation
        DecimalUnitStyle = 1, // decimal number with the unit abbreviation
        CurrencyStyle = 2,
        PercentStyle = 3,
        ScientificStyle = 4,
        SpellOutStyle = 5,
        DegreeStyle = 6,     // decimal number with the degree sign
        ResolutionStyle = 7, // decimal number with the resolution sign
    };

    VRNNumberFormatter();
    ~VRNNumberFormatter() override;

    std::uint64_t numberStyle() const { return m_style; }
    // Styles above 7 are stored and change nothing else. For styles 0 and 1
    // the suffixes are those of the unit type at this moment (none for units
    // without abbreviation).
    void setNumberStyle(std::uint64_t style);
    // Stored only: the suffix follows at the next setNumberStyle().
    qint64 unitType() const { return m_unitType; }
    void setUnitType(qint64 unitType) { m_unitType = unitType; }

    int minimumFractionDigits() const { return m_minimumFractionDigits; }
    void setMinimumFractionDigits(int digits);
    int maximumFractionDigits() const { return m_maximumFractionDigits; }
    void setMaximumFractionDigits(int digits);
    std::optional<double> minimum() const { return m_minimum; }
    void setMinimum(std::optional<double> value) { m_minimum = value; }
    std::optional<double> maximum() const { return m_maximum; }
    void setMaximum(std::optional<double> value) { m_maximum = value; }
    // Null: 1, or 100 in percent style.
    std::optional<double> multiplier() const { return m_multiplier; }
    void setMultiplier(std::optional<double> value) { m_multiplier = value; }

    QString positiveSuffix() const { return m_positiveSuffix; }
    void setPositiveSuffix(const QString &suffix) { m_positiveSuffix = suffix; }
    QString negativeSuffix() const { return m_negativeSuffix; }
    void setNegativeSuffix(const QString &suffix) { m_negativeSuffix = suffix; }

    QString stringForValue(double value) const;
    // Empty text gives the minimum, or 0 without one. Other text must be a
    // number (with or without the suffix) within the minimum and maximum;
    // otherwise false with a message in *error.
    bool getValueForString(const QString &text, double *value, QString *error = nullptr) const;

    // The abbreviation of a unit type, the unit suffix of styles 0 and 1.
    static QString suffixForUnitType(qint64 unitType);
    // The localized degree and resolution signs.
    static QString degreeSign();
    static QString resolutionSign();

private:
    double effectiveMultiplier() const;
    QString numberText(double shown) const;

    std::uint64_t m_style = PlainUnitStyle;
    // The last style of 0 to 7, which decides how numbers are written.
    std::uint64_t m_formatStyle = PlainUnitStyle;
    qint64 m_unitType = VRNUnitNumberType;
    int m_minimumFractionDigits = 0;
    int m_maximumFractionDigits = 0;
    std::optional<double> m_minimum;
    std::optional<double> m_maximum;
    std::optional<double> m_multiplier;
    QString m_positiveSuffix;
    QString m_negativeSuffix;
    QString m_currencyPrefix;
    QString m_styleSuffix; // the sign that the style itself adds (percent)
};
