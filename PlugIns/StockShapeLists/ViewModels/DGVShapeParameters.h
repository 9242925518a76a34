#pragma once

#include "Shapes/StockShapeTable.h"

#include "ViewModels/VRNKPLVectorShapeViewModel/VRNKPLVectorShapeViewModel.h"

// What the stock shapes' parameter view models share: typed reads of one
// parameter of the shape's current parameters, and writes that change a
// copy of all of them and hand it to setShapeCreatorAttributes (one
// undoable command and one rebuild per write).
//
// A length parameter is a unit type ("XInsetType", 0 points, 1 percent)
// and a value ("XInsetValue"); its points and fraction (1 = 100 percent)
// are converted through a reference side of the shape's current bounds.
namespace DGVShapeParameters {

enum class ReferenceSide { Width, Height, SmallerSide };

struct Length
{
    const QString &typeKey;
    const QString &valueKey;
    ReferenceSide side;
    // The name of the type property, for the assertion texts.
    const char *typeProperty;
};

// The reference side in points (0 without a shape).
double referenceLength(const VRNKPLVectorShapeViewModel &viewModel, ReferenceSide side);

quint64 type(const VRNKPLVectorShapeViewModel &viewModel, const Length &length);
// Type 1: value / 100; type 0: value / reference; other types 0. A zero
// reference gives 0.
double fraction(const VRNKPLVectorShapeViewModel &viewModel, const Length &length);
// Type 0: the value; other types: value / 100 x reference.
double points(const VRNKPLVectorShapeViewModel &viewModel, const Length &length);
// Nothing for the current type. Otherwise stores the type and converts the
// value, so the drawn length stays where the builder's percent base is the
// reference; with a zero reference a length in percent becomes 0.
void setType(VRNKPLVectorShapeViewModel &viewModel, const Length &length, quint64 type);
// Both require the matching unit type (an assertion failure otherwise).
void setFraction(VRNKPLVectorShapeViewModel &viewModel, const Length &length, double fraction);
void setPoints(VRNKPLVectorShapeViewModel &viewModel, const Length &length, double points);

// An angle reads as its whole degrees, truncated toward zero.
double angle(const VRNKPLVectorShapeViewModel &viewModel, const QString &key);
double number(const VRNKPLVectorShapeViewModel &viewModel, const QString &key);
quint64 count(const VRNKPLVectorShapeViewModel &viewModel, const QString &key);
bool flag(const VRNKPLVectorShapeViewModel &viewModel, const QString &key);
// Stores the value under the key, also when unchanged.
void setValue(VRNKPLVectorShapeViewModel &viewModel, const QString &key, const QVariant &value);

// Registers a parameter property, which changes whenever the shape's
// parameters do.
template <class C, class R, class A>
void addProperty(platform::Class &c, const QString &key, R (C::*getter)() const,
                 void (C::*setter)(A))
{
    c.addProperty(key, getter, setter);
    c.addKeyPathsAffecting(key, {QStringLiteral("shapeCreatorAttributes")});
}

} // namespace DGVShapeParameters
