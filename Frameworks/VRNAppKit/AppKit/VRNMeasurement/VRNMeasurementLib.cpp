/*
 * Converts lengths between units by way of points and looks up the names of units. The point, size
 * and rectangle versions apply VRNConvertFloatUnit() to each component. Identifier, name and
 * abbreviation come from one table behind infoFor(), and searchForShortcutName() goes the other
 * way, from an abbreviation to its unit.
 */
#include "VRNMeasurementLib.h"

#include "Foundation/Bundle.h"

const std::array<VRNUnitType, 5> unittypes = {VRNUnitPointType, VRNUnitMeterType,
                                              VRNUnitCentimeterType, VRNUnitMillimeterType,
                                              VRNUnitInchType};

namespace {

// A null name or shortcut key means that the unit has no localized text.
struct UnitInfo
{
    const char *identifier;
    const char *nameKey;
    const char *shortcutKey;
};

const UnitInfo *infoFor(VRNUnitType unit)
{
    static const UnitInfo lengths[] = {
        {"VRNUnitPointType", "VRNMeasurementLibPoint", "VRNMeasurementLibSCPoint"},
        {"VRNUnitMeterType", "VRNMeasurementLibMeter", "VRNMeasurementLibSCMeter"},
        {"VRNUnitCentimeterType", "VRNMeasurementLibCentimeter", "VRNMeasurementLibSCCentimeter"},
        {"VRNUnitMillimeterType", "VRNMeasurementLibMillimeter", "VRNMeasurementLibSCMillimeter"},
        {"VRNUnitInchType", "VRNMeasurementLibInch", "VRNMeasurementLibSCInch"},
    };
    static const UnitInfo number = {"VRNUnitNumberType", nullptr, nullptr};
    // The type is unsigned, so one upper bound is enough. The table rows must stay in the order of
    // the enum values 0 to 4, which index them directly.
    if (unit <= VRNUnitInchType)
        return &lengths[unit];
    if (unit == VRNUnitNumberType)
        return &number;
    return nullptr;
}

QString localized(const char *key)
{
    const auto bundle = platform::Bundle::bundleWithIdentifier(QStringLiteral("org.vrn.VRNAppKit"));
    const QString k = QString::fromLatin1(key);
    // If the bundle is not found, the key itself is returned and shows up as the text.
    return bundle ? bundle->localizedStringForKey(k, QString(),
                                                  QStringLiteral("VRNMeasurementLibNames"))
                  : k;
}

} // namespace

// First brings the value to points, then to the target. For 2.54 centimetres to inches: 2.54 /
// 0.0352777... = 72 points, and 72 / 72 = 1 inch.
double VRNConvertFloatUnit(VRNUnitType from, VRNUnitType to, double value)
{
    if (value == 0.0)
        return 0.0;
    double points = value;
    switch (from) {
    case VRNUnitMeterType:
        // The divisor is the length of one point in metres, 0.0254 / 72; the next two cases use
        // the same length in centimetres and millimetres.
        points = value / 0.00035277777777777776;
        break;
    case VRNUnitCentimeterType:
        points = value / 0.035277777777777776;
        break;
    case VRNUnitMillimeterType:
        points = value / 0.35277777777777775;
        break;
    case VRNUnitInchType:
        points = value * 72.0;
        break;
    // Points, plain numbers and undefined units keep their value.
    default:
        break;
    }
    switch (to) {
    case VRNUnitPointType:
    case VRNUnitNumberType:
        return points;
    case VRNUnitMeterType:
        return points * 0.0254 / 72.0;
    case VRNUnitCentimeterType:
        return points * 2.54 / 72.0;
    case VRNUnitMillimeterType:
        return points * 25.4 / 72.0;
    case VRNUnitInchType:
        return points / 72.0;
    default:
        return 0.0;
    }
}

platform::Point VRNConvertNSPointUnit(VRNUnitType from, VRNUnitType to, const platform::Point &p)
{
    return platform::Point(VRNConvertFloatUnit(from, to, p.x), VRNConvertFloatUnit(from, to, p.y));
}

platform::Size VRNConvertNSSizeUnit(VRNUnitType from, VRNUnitType to, const platform::Size &s)
{
    return platform::Size(VRNConvertFloatUnit(from, to, s.width),
                          VRNConvertFloatUnit(from, to, s.height));
}

platform::Rect VRNConvertNSRectUnit(VRNUnitType from, VRNUnitType to, const platform::Rect &r)
{
    // Units differ by a scale alone, with no offset, so origin and size can be converted
    // separately.
    return platform::Rect(VRNConvertNSPointUnit(from, to, r.origin),
                          VRNConvertNSSizeUnit(from, to, r.size));
}

double VRNMultiplierForUnit(VRNUnitType unit)
{
    switch (unit) {
    case VRNUnitMeterType:
        // The cast to float rounds the factor to single precision on purpose of the result type;
        // widening it to double does not bring the lost digits back.
        return double(float(0.0254 / 72.0));
    case VRNUnitCentimeterType:
        return double(float(2.54 / 72.0));
    case VRNUnitMillimeterType:
        return double(float(25.4 / 72.0));
    case VRNUnitInchType:
        return double(float(1.0 / 72.0));
    default:
        return 1.0;
    }
}

QString VRNUnitTypeAsString(VRNUnitType unit)
{
    const UnitInfo *info = infoFor(unit);
    return info ? QString::fromLatin1(info->identifier) : QString();
}

QString VRNUnitName(VRNUnitType unit)
{
    const UnitInfo *info = infoFor(unit);
    // The key is checked too, because the number type has a table row but no name.
    return info && info->nameKey ? localized(info->nameKey) : QString();
}

QString VRNUnitShortcutName(VRNUnitType unit)
{
    const UnitInfo *info = infoFor(unit);
    return info && info->shortcutKey ? localized(info->shortcutKey) : QString();
}

QVariantList VRNArrayOfUnitTypes()
{
    QVariantList result;
    for (VRNUnitType unit : unittypes)
        result.append(QVariant::fromValue<qulonglong>(unit));
    return result;
}

bool searchForShortcutName(const QString &text, VRNUnitType *unit)
{
    QString rest;
    // With "cm" as the localized abbreviation, "2.5 cm" is reduced to "cm" and matches. Signs such
    // as + are symbols, not punctuation, so they stay and prevent a match.
    for (const QChar c : text)
        if (!c.isDigit() && !c.isSpace() && !c.isPunct())
            rest.append(c);
    for (VRNUnitType candidate : unittypes) {
        const QString shortcut = VRNUnitShortcutName(candidate);
        // The comparison is exact, including case. The null check matters because Qt treats a null
        // and an empty string as equal, so a text of digits alone would otherwise match a missing
        // abbreviation.
        if (!shortcut.isNull() && rest == shortcut) {
            // Callers may pass null to learn only whether a unit was named.
            if (unit)
                *unit = candidate;
            return true;
        }
    }
    return false;
}
