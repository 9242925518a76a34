/*
 * Publishes the rounded rectangle's corner radius and its arc switch as properties over the
 * shape's parameters. The three radius properties share one Length description, so type, fraction
 * and points are views of the same stored pair. The setter for percent or points has to match the
 * current type, so a caller changes cornerRadiusType first and then writes the value.
 */
#include "DGVRoundedRectViewModel.h"

#include "DGVShapeParameters.h"

namespace {

// The smaller side is the base for percent: on a 200 by 100 shape a stored 25 percent reads as 25
// points. A Length keeps references to its two keys, so the key strings must outlive it.
const DGVShapeParameters::Length cornerRadiusLength{
    StockShapeKeys::RadiusType, StockShapeKeys::RadiusValue,
    DGVShapeParameters::ReferenceSide::SmallerSide, "cornerRadiusType"};

} // namespace

PLATFORM_DEFINE_CLASS(DGVRoundedRectViewModel, [](platform::Class &c) {
    DGVShapeParameters::addProperty(c, QStringLiteral("cornerRadiusType"),
                                    &DGVRoundedRectViewModel::cornerRadiusType,
                                    &DGVRoundedRectViewModel::setCornerRadiusType);
    DGVShapeParameters::addProperty(c, QStringLiteral("cornerRadiusInPercent"),
                                    &DGVRoundedRectViewModel::cornerRadiusInPercent,
                                    &DGVRoundedRectViewModel::setCornerRadiusInPercent);
    DGVShapeParameters::addProperty(c, QStringLiteral("cornerRadiusInPoints"),
                                    &DGVRoundedRectViewModel::cornerRadiusInPoints,
                                    &DGVRoundedRectViewModel::setCornerRadiusInPoints);
    DGVShapeParameters::addProperty(c, QStringLiteral("invertArcs"),
                                    &DGVRoundedRectViewModel::invertArcs,
                                    &DGVRoundedRectViewModel::setInvertArcs);
})

quint64 DGVRoundedRectViewModel::cornerRadiusType() const
{
    return DGVShapeParameters::type(*this, cornerRadiusLength);
}

void DGVRoundedRectViewModel::setCornerRadiusType(quint64 type)
{
    DGVShapeParameters::setType(*this, cornerRadiusLength, type);
}

double DGVRoundedRectViewModel::cornerRadiusInPercent() const
{
    return DGVShapeParameters::fraction(*this, cornerRadiusLength);
}

// Takes a fraction despite the property's name: 0.25 is stored as 25. Throws while the radius is
// in points.
void DGVRoundedRectViewModel::setCornerRadiusInPercent(double fraction)
{
    DGVShapeParameters::setFraction(*this, cornerRadiusLength, fraction);
}

double DGVRoundedRectViewModel::cornerRadiusInPoints() const
{
    return DGVShapeParameters::points(*this, cornerRadiusLength);
}

void DGVRoundedRectViewModel::setCornerRadiusInPoints(double points)
{
    DGVShapeParameters::setPoints(*this, cornerRadiusLength, points);
}

bool DGVRoundedRectViewModel::invertArcs() const
{
    return DGVShapeParameters::flag(*this, StockShapeKeys::InvertArcs);
}

void DGVRoundedRectViewModel::setInvertArcs(bool value)
{
    DGVShapeParameters::setValue(*this, StockShapeKeys::InvertArcs, value);
}
