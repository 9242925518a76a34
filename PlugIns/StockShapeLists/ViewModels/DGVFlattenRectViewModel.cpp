/*
 * Publishes the two lengths that shape a rectangle with cut corners: how far the cut reaches along
 * the width and how deep it goes down the height. Each is offered as a unit type, a relative value
 * and points, all resting on one length description. The accessors only pick the description and
 * leave reading, converting and storing to DGVShapeParameters, so a mix-up of the two constants
 * would change the wrong length.
 */
#include "DGVFlattenRectViewModel.h"

#include "DGVShapeParameters.h"

namespace {

// Measured against the width. It uses the same InsetType and InsetValue keys as the ring, whose
// inset is taken against the smaller side, so the stored pair has a meaning only together with the
// shape it belongs to.
const DGVShapeParameters::Length flattenInsetLength{
    StockShapeKeys::InsetType, StockShapeKeys::InsetValue, DGVShapeParameters::ReferenceSide::Width,
    "insetType"};
// Measured against the height. The stored key says InsetLineType while the property is called
// lineInsetType; the word order differs, so neither can be derived from the other. The property
// name has to match the one registered below.
const DGVShapeParameters::Length lineInsetLength{
    StockShapeKeys::InsetLineType, StockShapeKeys::InsetLineValue,
    DGVShapeParameters::ReferenceSide::Height, "lineInsetType"};

} // namespace

// The two groups follow the same pattern and differ only in the line prefix, so take care to pair
// each name with the accessors of its own group.
PLATFORM_DEFINE_CLASS(DGVFlattenRectViewModel, [](platform::Class &c) {
    DGVShapeParameters::addProperty(c, QStringLiteral("insetType"),
                                    &DGVFlattenRectViewModel::insetType,
                                    &DGVFlattenRectViewModel::setInsetType);
    DGVShapeParameters::addProperty(c, QStringLiteral("insetInPercent"),
                                    &DGVFlattenRectViewModel::insetInPercent,
                                    &DGVFlattenRectViewModel::setInsetInPercent);
    DGVShapeParameters::addProperty(c, QStringLiteral("insetInPoints"),
                                    &DGVFlattenRectViewModel::insetInPoints,
                                    &DGVFlattenRectViewModel::setInsetInPoints);
    DGVShapeParameters::addProperty(c, QStringLiteral("lineInsetType"),
                                    &DGVFlattenRectViewModel::lineInsetType,
                                    &DGVFlattenRectViewModel::setLineInsetType);
    DGVShapeParameters::addProperty(c, QStringLiteral("lineInsetInPercent"),
                                    &DGVFlattenRectViewModel::lineInsetInPercent,
                                    &DGVFlattenRectViewModel::setLineInsetInPercent);
    DGVShapeParameters::addProperty(c, QStringLiteral("lineInsetInPoints"),
                                    &DGVFlattenRectViewModel::lineInsetInPoints,
                                    &DGVFlattenRectViewModel::setLineInsetInPoints);
})

quint64 DGVFlattenRectViewModel::insetType() const
{
    return DGVShapeParameters::type(*this, flattenInsetLength);
}

void DGVFlattenRectViewModel::setInsetType(quint64 type)
{
    DGVShapeParameters::setType(*this, flattenInsetLength, type);
}

double DGVFlattenRectViewModel::insetInPercent() const
{
    return DGVShapeParameters::fraction(*this, flattenInsetLength);
}

void DGVFlattenRectViewModel::setInsetInPercent(double fraction)
{
    // The value is passed on unchanged; neither a range check nor a factor of 100 is applied here.
    DGVShapeParameters::setFraction(*this, flattenInsetLength, fraction);
}

double DGVFlattenRectViewModel::insetInPoints() const
{
    return DGVShapeParameters::points(*this, flattenInsetLength);
}

void DGVFlattenRectViewModel::setInsetInPoints(double points)
{
    DGVShapeParameters::setPoints(*this, flattenInsetLength, points);
}

quint64 DGVFlattenRectViewModel::lineInsetType() const
{
    return DGVShapeParameters::type(*this, lineInsetLength);
}

void DGVFlattenRectViewModel::setLineInsetType(quint64 type)
{
    DGVShapeParameters::setType(*this, lineInsetLength, type);
}

double DGVFlattenRectViewModel::lineInsetInPercent() const
{
    return DGVShapeParameters::fraction(*this, lineInsetLength);
}

void DGVFlattenRectViewModel::setLineInsetInPercent(double fraction)
{
    DGVShapeParameters::setFraction(*this, lineInsetLength, fraction);
}

double DGVFlattenRectViewModel::lineInsetInPoints() const
{
    return DGVShapeParameters::points(*this, lineInsetLength);
}

void DGVFlattenRectViewModel::setLineInsetInPoints(double points)
{
    // Writes the same length as setLineInsetInPercent, so the later call decides.
    DGVShapeParameters::setPoints(*this, lineInsetLength, points);
}
