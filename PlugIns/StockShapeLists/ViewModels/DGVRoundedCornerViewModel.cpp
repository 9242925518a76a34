/*
 * Publishes the rounded corner's convex switch as the property isConvex; both accessors go
 * straight to the shape's parameters under one key, so this class holds no copy that could go
 * stale.
 */
#include "DGVRoundedCornerViewModel.h"

#include "DGVShapeParameters.h"

PLATFORM_DEFINE_CLASS(DGVRoundedCornerViewModel, [](platform::Class &c) {
    DGVShapeParameters::addProperty(c, QStringLiteral("isConvex"),
                                    &DGVRoundedCornerViewModel::isConvex,
                                    &DGVRoundedCornerViewModel::setIsConvex);
})

bool DGVRoundedCornerViewModel::isConvex() const
{
    return DGVShapeParameters::flag(*this, StockShapeKeys::Convex);
}

void DGVRoundedCornerViewModel::setIsConvex(bool value)
{
    DGVShapeParameters::setValue(*this, StockShapeKeys::Convex, value);
}
