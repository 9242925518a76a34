/*
 * Publishes the horizontal and vertical inset of a corner shape, each as a unit type, a relative
 * value and a value in points. The three are views of one length, described by a constant below,
 * and DGVShapeParameters does the reading, converting and storing. No inset is kept in this class.
 * The derived view models add no properties, so a change here reaches their shapes too.
 */
#include "DGVCornerViewModel.h"

#include "DGVShapeParameters.h"

namespace {

// Ties together the keys for unit and value, the side that a relative inset is measured against,
// and the name of the type property. That name repeats the string registered below, so change both
// together.
const DGVShapeParameters::Length xInsetLength{
    StockShapeKeys::XInsetType, StockShapeKeys::XInsetValue,
    DGVShapeParameters::ReferenceSide::Width, "xInsetType"};
// Same layout, but measured against the height, so equal relative insets differ in points unless
// the shape is square.
const DGVShapeParameters::Length yInsetLength{
    StockShapeKeys::YInsetType, StockShapeKeys::YInsetValue,
    DGVShapeParameters::ReferenceSide::Height, "yInsetType"};

} // namespace

// Property names are plain strings; the compiler does not notice when one differs from its
// accessor.
PLATFORM_DEFINE_CLASS(DGVCornerViewModel, [](platform::Class &c) {
    DGVShapeParameters::addProperty(c, QStringLiteral("xInsetType"),
                                    &DGVCornerViewModel::xInsetType,
                                    &DGVCornerViewModel::setXInsetType);
    DGVShapeParameters::addProperty(c, QStringLiteral("xInsetInPercent"),
                                    &DGVCornerViewModel::xInsetInPercent,
                                    &DGVCornerViewModel::setXInsetInPercent);
    DGVShapeParameters::addProperty(c, QStringLiteral("xInsetInPoints"),
                                    &DGVCornerViewModel::xInsetInPoints,
                                    &DGVCornerViewModel::setXInsetInPoints);
    DGVShapeParameters::addProperty(c, QStringLiteral("yInsetType"),
                                    &DGVCornerViewModel::yInsetType,
                                    &DGVCornerViewModel::setYInsetType);
    DGVShapeParameters::addProperty(c, QStringLiteral("yInsetInPercent"),
                                    &DGVCornerViewModel::yInsetInPercent,
                                    &DGVCornerViewModel::setYInsetInPercent);
    DGVShapeParameters::addProperty(c, QStringLiteral("yInsetInPoints"),
                                    &DGVCornerViewModel::yInsetInPoints,
                                    &DGVCornerViewModel::setYInsetInPoints);
})

quint64 DGVCornerViewModel::xInsetType() const
{
    return DGVShapeParameters::type(*this, xInsetLength);
}

void DGVCornerViewModel::setXInsetType(quint64 type)
{
    DGVShapeParameters::setType(*this, xInsetLength, type);
}

double DGVCornerViewModel::xInsetInPercent() const
{
    return DGVShapeParameters::fraction(*this, xInsetLength);
}

// The value goes on unchanged, with no factor of 100 applied here in spite of the name.
void DGVCornerViewModel::setXInsetInPercent(double fraction)
{
    DGVShapeParameters::setFraction(*this, xInsetLength, fraction);
}

double DGVCornerViewModel::xInsetInPoints() const
{
    return DGVShapeParameters::points(*this, xInsetLength);
}

void DGVCornerViewModel::setXInsetInPoints(double points)
{
    DGVShapeParameters::setPoints(*this, xInsetLength, points);
}

quint64 DGVCornerViewModel::yInsetType() const
{
    return DGVShapeParameters::type(*this, yInsetLength);
}

void DGVCornerViewModel::setYInsetType(quint64 type)
{
    DGVShapeParameters::setType(*this, yInsetLength, type);
}

double DGVCornerViewModel::yInsetInPercent() const
{
    return DGVShapeParameters::fraction(*this, yInsetLength);
}

void DGVCornerViewModel::setYInsetInPercent(double fraction)
{
    DGVShapeParameters::setFraction(*this, yInsetLength, fraction);
}

double DGVCornerViewModel::yInsetInPoints() const
{
    return DGVShapeParameters::points(*this, yInsetLength);
}

void DGVCornerViewModel::setYInsetInPoints(double points)
{
    DGVShapeParameters::setPoints(*this, yInsetLength, points);
}
