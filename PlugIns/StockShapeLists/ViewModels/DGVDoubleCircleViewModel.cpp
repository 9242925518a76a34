/*
 * Publishes the angles and the thickness of a ring as named properties. The angles are single
 * stored values, while the thickness is one length seen as a unit type, a relative value and
 * points. The accessors hold no state and go through DGVShapeParameters with the shape's keys or
 * the length description below.
 */
#include "DGVDoubleCircleViewModel.h"

#include "DGVShapeParameters.h"

namespace {

// One thickness serves both directions, so it is measured against the smaller side: for a shape of
// 200 by 100 the reference is 100. The last string repeats the type property registered below and
// has to change with it.
const DGVShapeParameters::Length insetLength{StockShapeKeys::InsetType, StockShapeKeys::InsetValue,
                                             DGVShapeParameters::ReferenceSide::SmallerSide,
                                             "insetType"};

} // namespace

PLATFORM_DEFINE_CLASS(DGVDoubleCircleViewModel, [](platform::Class &c) {
    DGVShapeParameters::addProperty(c, QStringLiteral("startAngle"),
                                    &DGVDoubleCircleViewModel::startAngle,
                                    &DGVDoubleCircleViewModel::setStartAngle);
    DGVShapeParameters::addProperty(c, QStringLiteral("endAngle"),
                                    &DGVDoubleCircleViewModel::endAngle,
                                    &DGVDoubleCircleViewModel::setEndAngle);
    DGVShapeParameters::addProperty(c, QStringLiteral("insetType"),
                                    &DGVDoubleCircleViewModel::insetType,
                                    &DGVDoubleCircleViewModel::setInsetType);
    DGVShapeParameters::addProperty(c, QStringLiteral("insetInPercent"),
                                    &DGVDoubleCircleViewModel::insetInPercent,
                                    &DGVDoubleCircleViewModel::setInsetInPercent);
    DGVShapeParameters::addProperty(c, QStringLiteral("insetInPoints"),
                                    &DGVDoubleCircleViewModel::insetInPoints,
                                    &DGVDoubleCircleViewModel::setInsetInPoints);
})

double DGVDoubleCircleViewModel::startAngle() const
{
    // Uses the same keys as DGVArcViewModel, but this class does not derive from it, so a change
    // to how the arc handles its angles has to be repeated here.
    return DGVShapeParameters::angle(*this, StockShapeKeys::StartAngle);
}

void DGVDoubleCircleViewModel::setStartAngle(double value)
{
    DGVShapeParameters::setValue(*this, StockShapeKeys::StartAngle, value);
}

double DGVDoubleCircleViewModel::endAngle() const
{
    return DGVShapeParameters::angle(*this, StockShapeKeys::EndAngle);
}

void DGVDoubleCircleViewModel::setEndAngle(double value)
{
    DGVShapeParameters::setValue(*this, StockShapeKeys::EndAngle, value);
}

quint64 DGVDoubleCircleViewModel::insetType() const
{
    return DGVShapeParameters::type(*this, insetLength);
}

void DGVDoubleCircleViewModel::setInsetType(quint64 type)
{
    // Passes the whole length description, not just the type key, so the helper also has the value
    // key and reference side at hand when the unit changes.
    DGVShapeParameters::setType(*this, insetLength, type);
}

double DGVDoubleCircleViewModel::insetInPercent() const
{
    return DGVShapeParameters::fraction(*this, insetLength);
}

void DGVDoubleCircleViewModel::setInsetInPercent(double fraction)
{
    DGVShapeParameters::setFraction(*this, insetLength, fraction);
}

double DGVDoubleCircleViewModel::insetInPoints() const
{
    return DGVShapeParameters::points(*this, insetLength);
}

void DGVDoubleCircleViewModel::setInsetInPoints(double points)
{
    // Writes the same thickness as setInsetInPercent, so the later of the two calls decides.
    DGVShapeParameters::setPoints(*this, insetLength, points);
}
