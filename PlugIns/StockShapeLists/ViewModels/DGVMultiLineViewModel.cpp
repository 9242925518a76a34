/*
 * Publishes the number of parallel lines and their alternate direction switch as properties. Both
 * are read and written through DGVShapeParameters; the class holds no values itself.
 */
#include "DGVMultiLineViewModel.h"

#include "DGVShapeParameters.h"

PLATFORM_DEFINE_CLASS(DGVMultiLineViewModel, [](platform::Class &c) {
    DGVShapeParameters::addProperty(c, QStringLiteral("numberOfLines"),
                                    &DGVMultiLineViewModel::numberOfLines,
                                    &DGVMultiLineViewModel::setNumberOfLines);
    DGVShapeParameters::addProperty(c, QStringLiteral("altDirection"),
                                    &DGVMultiLineViewModel::altDirection,
                                    &DGVMultiLineViewModel::setAltDirection);
})

quint64 DGVMultiLineViewModel::numberOfLines() const
{
    // The stored key is LineNumber though the property is numberOfLines; it holds a count, not an
    // index.
    return DGVShapeParameters::count(*this, StockShapeKeys::LineNumber);
}

void DGVMultiLineViewModel::setNumberOfLines(quint64 value)
{
    // Fixes the variant's type to unsigned 64-bit; no lower limit is applied here.
    DGVShapeParameters::setValue(*this, StockShapeKeys::LineNumber,
                                 QVariant::fromValue<quint64>(value));
}

bool DGVMultiLineViewModel::altDirection() const
{
    return DGVShapeParameters::flag(*this, StockShapeKeys::AltDir);
}

void DGVMultiLineViewModel::setAltDirection(bool value)
{
    DGVShapeParameters::setValue(*this, StockShapeKeys::AltDir, value);
}
