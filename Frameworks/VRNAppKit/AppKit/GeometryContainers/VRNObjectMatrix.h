#pragma once

#include "Geometry/Rect.h"
#include "Runtime/Object.h"

#include <QVariantList>

// One object slot per row and one per column of an index rectangle (width
// counts columns, height rows; fractional sizes round up). Empty slots hold
// the null marker.
class VRNObjectMatrix : public platform::Object
{
    PLATFORM_OBJECT(VRNObjectMatrix, platform::Object)

    VRNObjectMatrix() = default;
    static std::shared_ptr<VRNObjectMatrix> objectMatrixWithIndexRect(const platform::Rect &rect);
    void initWithIndexRect(const platform::Rect &rect);

    // What stands in an empty slot: a QVariant holding nullptr.
    static QVariant nullMarker();

    // Stores the object in the row list at the row and in the column list at
    // the column (both counted from 0); an invalid QVariant stores the null
    // marker. Indexes outside the lists are ignored.
    void setObjectForRowIndexColumnIndex(const QVariant &object, qsizetype row, qsizetype column);

    const platform::Rect &indexRect() const { return m_indexRect; }
    const QVariantList &rowArray() const { return m_rowArray; }
    const QVariantList &columnArray() const { return m_colArray; }

private:
    QVariantList m_rowArray;
    QVariantList m_colArray;
    platform::Rect m_indexRect;
};
