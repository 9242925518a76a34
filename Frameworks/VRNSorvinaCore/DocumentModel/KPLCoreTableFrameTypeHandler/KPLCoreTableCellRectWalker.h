#pragma once

#include "Geometry/Rect.h"

// The positions of an index rectangle, row by row and left to right
// (indexes as whole numbers).
class KPLCoreTableCellRectWalker
{
public:
    explicit KPLCoreTableCellRectWalker(const platform::Rect &cellRect) : m_cellRect(cellRect) {}
    // The next position; false after the last.
    bool next(qint64 *rowIndex, qint64 *columnIndex);

private:
    platform::Rect m_cellRect;
    qint64 m_rowIndex = -1;
    qint64 m_colIndex = -1;
};
