/*
 * Publishes the number of corners of a polygon as a property, read and written through
 * DGVShapeParameters without a copy in this class.
 */
#include "DGVMultiCorneredViewModel.h"

#include "DGVShapeParameters.h"

PLATFORM_DEFINE_CLASS(DGVMultiCorneredViewModel, [](platform::Class &c) {
    DGVShapeParameters::addProperty(c, QStringLiteral("numberOfCorners"),
                                    &DGVMultiCorneredViewModel::numberOfCorners,
                                    &DGVMultiCorneredViewModel::setNumberOfCorners);
})

quint64 DGVMultiCorneredViewModel::numberOfCorners() const
{
    return DGVShapeParameters::count(*this, StockShapeKeys::NumberOfCorners);
}

void DGVMultiCorneredViewModel::setNumberOfCorners(quint64 value)
{
    // Stored as an unsigned 64-bit variant; small counts, zero included, pass through unchecked
    // here.
    DGVShapeParameters::setValue(*this, StockShapeKeys::NumberOfCorners,
                                 QVariant::fromValue<quint64>(value));
}
