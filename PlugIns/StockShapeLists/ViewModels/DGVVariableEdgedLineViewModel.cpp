#include "DGVVariableEdgedLineViewModel.h"

#include "DGVShapeParameters.h"

namespace {

const DGVShapeParameters::Length insetLength{StockShapeKeys::InsetType, StockShapeKeys::InsetValue,
                                             DGVShapeParameters::ReferenceSide::Width, "insetType"};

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
    return DGVShapeParameters::type(*this, insetLength);
}

void DGVVariableEdgedLineViewModel::setInsetType(quint64 type)
{
    DGVShapeParameters::setType(*this, insetLength, type);
}

double DGVVariableEdgedLineViewModel::insetInPercent() const
{
    return DGVShapeParameters::fraction(*this, insetLength);
}

void DGVVariableEdgedLineViewModel::setInsetInPercent(double fraction)
{
    DGVShapeParameters::setFraction(*this, insetLength, fraction);
}

double DGVVariableEdgedLineViewModel::insetInPoints() const
{
    return DGVShapeParameters::points(*this, insetLength);
}

void DGVVariableEdgedLineViewModel::setInsetInPoints(double points)
{
    DGVShapeParameters::setPoints(*this, insetLength, points);
}
