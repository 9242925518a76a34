#pragma once

#include "DocumentModel/KPLCoreTableFrameTypeHandler/KPLCoreTableCellRectWalker.h"
#include "DocumentModel/KPLTableRowRepresentation/KPLTableRowRepresentation.h"

class KPLCoreTableFrameTypeHandler;

// Cells of an index rectangle, row by row and left to right, that have the
// type asked for (0: any type). Holds the table and its handler.
class KPLCoreTableFrameTypeHandler_CellEnumerator
{
public:
    KPLCoreTableFrameTypeHandler_CellEnumerator(KPLRepresentationPtr table,
                                                KPLCoreTableFrameTypeHandler &handler,
                                                quint64 cellType, const platform::Rect &cellRect);
    // Null at the end.
    KPLTableCellRepresentationPtr nextObject();

private:
    KPLRepresentationPtr m_table;
    KPLCoreTableFrameTypeHandler &m_handler;
    KPLCoreTableCellRectWalker m_walker;
    quint64 m_cellType;
};
