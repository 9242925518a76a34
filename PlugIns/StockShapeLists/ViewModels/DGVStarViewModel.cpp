/*
 * Publishes the star's ray count and inner radius as properties over the shape's parameters. The
 * count passes through unchanged, while the radius is stored in percent and handed out as a
 * fraction. Neither setter checks a range or depends on a unit type.
 */
#include "DGVStarViewModel.h"

#include "DGVShapeParameters.h"

PLATFORM_DEFINE_CLASS(DGVStarViewModel, [](platform::Class &c) {
    DGVShapeParameters::addProperty(c, QStringLiteral("numberOfRays"),
                                    &DGVStarViewModel::numberOfRays,
                                    &DGVStarViewModel::setNumberOfRays);
    DGVShapeParameters::addProperty(c, QStringLiteral("interiorRadiusInPercent"),
                                    &DGVStarViewModel::interiorRadiusInPercent,
                                    &DGVStarViewModel::setInteriorRadiusInPercent);
})

quint64 DGVStarViewModel::numberOfRays() const
{
    return DGVShapeParameters::count(*this, StockShapeKeys::NumberOfRays);
}

void DGVStarViewModel::setNumberOfRays(quint64 value)
{
    DGVShapeParameters::setValue(*this, StockShapeKeys::NumberOfRays,
                                 QVariant::fromValue<quint64>(value));
}

// The stored 50 reads as 0.5, and the setter multiplies by 100 again; both factors must change
// together.
double DGVStarViewModel::interiorRadiusInPercent() const
{
    return DGVShapeParameters::number(*this, StockShapeKeys::InteriorRadiusInPercent) / 100;
}

void DGVStarViewModel::setInteriorRadiusInPercent(double value)
{
    DGVShapeParameters::setValue(*this, StockShapeKeys::InteriorRadiusInPercent, value * 100);
}
