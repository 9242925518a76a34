#pragma once

#include "Foundation/Coding.h"
#include "Runtime/Object.h"

#include <QLocale>

#include <optional>

// Writes sizes of data as text with a unit ("12.5 MB", "3 bytes").
//
// Two independent choices: the scale factors (1024-based when
// usesIECBinaryPrefixesForCalculation, else 1000-based) and the unit names
// ("KiB" when usesIECBinaryPrefixesForDisplay, else "KB"). The defaults show
// 1024-based values with the names "KB", "MB" and so on. A count equal to a
// scale factor stays with the smaller prefix (1048576 bytes: "1,024 KB").
//
// Archived under the keys "displaysInTermsOfBytes",
// "usesIECBinaryPrefixesForCalculation", "usesIECBinaryPrefixesForDisplay"
// and "numberFormatter" (a dictionary of the number formatter's settings).
class QORUnitOfInformationFormatter : public platform::Object, public platform::Coding
{
    PLATFORM_OBJECT(QORUnitOfInformationFormatter, platform::Object)

    // Unit prefixes: 0 kilo, 1 mega, 2 giga, 3 tera, 4 peta, 5 exa.
    // Units of stringFromNumber(number, unit): sizes in bits.
    enum Unit : qint64 { Bit = 0, Nibble = 1, Byte = 2, Word16 = 3, Word32 = 4 };

    // How numbers are written: decimal, grouped, rounded to a multiple of
    // roundingIncrement, at most maximumFractionDigits after the point, no
    // trailing zeros; in locale, or the current default locale when unset.
    struct NumberFormatter
    {
        double roundingIncrement = double(0.01f);
        int maximumFractionDigits = 3;
        bool usesGroupingSeparator = true;
        std::optional<QLocale> locale;

        QString stringFromNumber(double value) const;
        bool operator==(const NumberFormatter &) const = default;
    };

    bool displaysInTermsOfBytes() const { return m_displaysInTermsOfBytes; }
    void setDisplaysInTermsOfBytes(bool on) { m_displaysInTermsOfBytes = on; }
    bool usesIECBinaryPrefixesForCalculation() const { return m_iecForCalculation; }
    void setUsesIECBinaryPrefixesForCalculation(bool on) { m_iecForCalculation = on; }
    bool usesIECBinaryPrefixesForDisplay() const { return m_iecForDisplay; }
    void setUsesIECBinaryPrefixesForDisplay(bool on) { m_iecForDisplay = on; }
    NumberFormatter &numberFormatter() { return m_numberFormatter; }
    const NumberFormatter &numberFormatter() const { return m_numberFormatter; }

    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver &coder) override;

    // For a number, stringFromNumberOfBits; for anything else a null QString.
    QString stringForObjectValue(const QVariant &object) const;
    QString stringFromNumberOfBits(double bits) const;
    // The number's integer part in the unit; a null QString for an unknown
    // unit.
    QString stringFromNumber(const QVariant &number, qint64 unit) const;
    // The number's integer part times the prefix's scale factor, in the unit.
    QString stringFromNumber(const QVariant &number, qint64 unit, qint64 prefix) const;
    // The number as it is with "bytes" or "bits", unscaled.
    QString nativeStringFromNumber(const QVariant &number) const;

    // 1024 (or 1000) to the power prefix + 1; prefixes beyond 0..5 are
    // clamped into that range.
    double scaleFactorForPrefix(qint64 prefix) const;
    // The largest prefix from 5 down to 1 whose scale factor the count
    // exceeds, else 0.
    qint64 prefixForInteger(quint64 count) const;

private:
    QString format(const QString &number, const QString &unitWord) const;

    bool m_displaysInTermsOfBytes = true;
    bool m_iecForCalculation = true;
    bool m_iecForDisplay = false;
    NumberFormatter m_numberFormatter;
};
