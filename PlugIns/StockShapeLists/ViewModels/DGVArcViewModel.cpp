/*
 * Publishes the start and end angle of an arc as named properties. The class keeps no copy of
 * them: each accessor passes itself and a key to DGVShapeParameters.
 */
#include "DGVArcViewModel.h"

#include "DGVShapeParameters.h"

PLATFORM_DEFINE_CLASS(DGVArcViewModel, [](platform::Class &c) {
    DGVShapeParameters::addProperty(c, QStringLiteral("startAngle"), &DGVArcViewModel::startAngle,
                                    &DGVArcViewModel::setStartAngle);
    DGVShapeParameters::addProperty(c, QStringLiteral("endAngle"), &DGVArcViewModel::endAngle,
                                    &DGVArcViewModel::setEndAngle);
})

double DGVArcViewModel::startAngle() const
{
    return DGVShapeParameters::angle(*this, StockShapeKeys::StartAngle);
}

void DGVArcViewModel::setStartAngle(double value)
{
    // The angle is handed on as given; no range is checked or wrapped here.
    DGVShapeParameters::setValue(*this, StockShapeKeys::StartAngle, value);
}

double DGVArcViewModel::endAngle() const
{
    return DGVShapeParameters::angle(*this, StockShapeKeys::EndAngle);
}

void DGVArcViewModel::setEndAngle(double value)
{
    DGVShapeParameters::setValue(*this, StockShapeKeys::EndAngle, value);
}
