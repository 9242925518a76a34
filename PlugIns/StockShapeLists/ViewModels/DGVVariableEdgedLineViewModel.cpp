/*
 * Publishes the bend of the line as an inset with a unit type, a fraction and a length in points.
 * All six accessors pass the same Length description to the shared helpers, which read and write
 * one stored type and value. The fraction can be set only while the type is percent and the points
 * only while it is points; setInsetType converts between them.
 */
#include "DGVVariableEdgedLineViewModel.h"

#include "DGVShapeParameters.h"

namespace {

const DGVShapeParameters::Length edgedLineInsetLength{
    StockShapeKeys::InsetType, StockShapeKeys::InsetValue, DGVShapeParameters::ReferenceSide::Width,
    "insetType"};

} // namespace

PLATFORM_DEFINE_CLASS(DGVVariableEdgedLineViewModel, [](platform::Class &c) {
    DGVShapeParameters::addProperty(c, QStringLiteral("insetType"),
                                    &DGVVariableEdgedLineViewModel::insetType,
                                    &DGVVariableEdgedLineViewModel::setInsetType);
    DGVShapeParameters::addProperty(c, QStringLiteral("insetInPercent"),
                                    &DGVVariableEdgedLineViewModel::insetInPercent,
                                    &DGVVariableEdgedLineViewModel::setInsetInPercent);
    DGVShapeParameters::addProperty(c, QStringLiteral("insetInPoints"),
                                    &DGVVariableEdgedLineViewModel::insetInPoints,
                                    &DGVVariableEdgedLineViewModel::setInsetInPoints);
})

quint64 DGVVariableEdgedLineViewModel::insetType() const
{
    return DGVShapeParameters::type(*this, edgedLineInsetLength);
}

void DGVVariableEdgedLineViewModel::setInsetType(quint64 type)
{
    DGVShapeParameters::setType(*this, edgedLineInsetLength, type);
}

double DGVVariableEdgedLineViewModel::insetInPercent() const
{
    return DGVShapeParameters::fraction(*this, edgedLineInsetLength);
}

void DGVVariableEdgedLineViewModel::setInsetInPercent(double fraction)
{
    DGVShapeParameters::setFraction(*this, edgedLineInsetLength, fraction);
}

double DGVVariableEdgedLineViewModel::insetInPoints() const
{
    return DGVShapeParameters::points(*this, edgedLineInsetLength);
}

void DGVVariableEdgedLineViewModel::setInsetInPoints(double points)
{
    DGVShapeParameters::setPoints(*this, edgedLineInsetLength, points);
}
