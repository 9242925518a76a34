#pragma once

// Length units of the user interface and conversions between them. Lengths
// in the document model are typographic points (1/72 inch); these functions
// convert single values, points, sizes and rectangles between the units and
// give each unit's identifier, localized name and abbreviation.

#include "Geometry/Point.h"
#include "Geometry/Rect.h"
#include "Geometry/Size.h"

#include <QString>
#include <QVariantList>

#include <array>
#include <cstdint>

using VRNUnitType = std::uint64_t;

enum : VRNUnitType {
    VRNUnitPointType = 0,
    VRNUnitMeterType = 1,
    VRNUnitCentimeterType = 2,
    VRNUnitMillimeterType = 3,
    VRNUnitInchType = 4,
    // A plain value without unit: never converted.
    VRNUnitNumberType = 255,
};

// The selectable length units, in menu order (the number type is not one).
extern const std::array<VRNUnitType, 5> unittypes;

// Converts a length through points. Zero stays zero; an undefined source unit
// is taken as points, an undefined target unit gives 0.
double VRNConvertFloatUnit(VRNUnitType from, VRNUnitType to, double value);
platform::Point VRNConvertNSPointUnit(VRNUnitType from, VRNUnitType to, const platform::Point &p);
platform::Size VRNConvertNSSizeUnit(VRNUnitType from, VRNUnitType to, const platform::Size &s);
platform::Rect VRNConvertNSRectUnit(VRNUnitType from, VRNUnitType to, const platform::Rect &r);

// Units per point as a number formatter's multiplier when the bound value is
// in points. These are single-precision factors, coarser than the conversion
// above: use them only as formatter multipliers. 1.0 for points, numbers and
// undefined units.
double VRNMultiplierForUnit(VRNUnitType unit);

// "VRNUnitPointType" ... "VRNUnitInchType", "VRNUnitNumberType"; empty (null)
// for other values.
QString VRNUnitTypeAsString(VRNUnitType unit);
// Localized name and abbreviation of a length unit (string table
// "VRNMeasurementLibNames" of this framework); null for the number type and
// every other value.
QString VRNUnitName(VRNUnitType unit);
QString VRNUnitShortcutName(VRNUnitType unit);

// Numbers 0 to 4, the source of unit menus.
QVariantList VRNArrayOfUnitTypes();

// Finds the length unit whose abbreviation a text names once digits, white
// space and punctuation are removed; stores it in *unit and answers true,
// else leaves *unit alone and answers false.
bool searchForShortcutName(const QString &text, VRNUnitType *unit);
