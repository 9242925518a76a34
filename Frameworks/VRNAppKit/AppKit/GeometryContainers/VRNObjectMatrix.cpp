/*
 * Keeps two independent lists, one for rows and one for columns. Storing an object overwrites one
 * slot in each, so a second object in the same row replaces the first there, whatever its column.
 */
#include "VRNObjectMatrix.h"

#include <cmath>

PLATFORM_DEFINE_CLASS(VRNObjectMatrix, [](platform::Class &) {})

namespace {
QVariantList slots(double extent)
{
    // An extent of 2.5 gives 3 slots; zero or a negative extent gives none.
    const qsizetype count = extent > 0 ? qsizetype(std::ceil(extent)) : 0;
    return QVariantList(count, VRNObjectMatrix::nullMarker());
}
} // namespace

std::shared_ptr<VRNObjectMatrix>
VRNObjectMatrix::objectMatrixWithIndexRect(const platform::Rect &rect)
{
    auto matrix = platform::create<VRNObjectMatrix>();
    matrix->initWithIndexRect(rect);
    return matrix;
}

void VRNObjectMatrix::initWithIndexRect(const platform::Rect &rect)
{
    m_indexRect = rect;
    m_rowArray = slots(rect.height());
    m_colArray = slots(rect.width());
}

QVariant VRNObjectMatrix::nullMarker()
{
    return QVariant::fromValue(nullptr);
}

void VRNObjectMatrix::setObjectForRowIndexColumnIndex(const QVariant &object, qsizetype row,
                                                      qsizetype column)
{
    const QVariant value = object.isValid() ? object : nullMarker();
    // Row and column are checked separately: row 1 with column -1 still stores in the row list.
    if (row >= 0 && row < m_rowArray.size())
        m_rowArray[row] = value;
    if (column >= 0 && column < m_colArray.size())
        m_colArray[column] = value;
}
