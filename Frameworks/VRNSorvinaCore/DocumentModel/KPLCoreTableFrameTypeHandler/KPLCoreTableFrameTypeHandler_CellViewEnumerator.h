#pragma once

#include "DocumentModel/KPLCoreTableFrameTypeHandler/KPLCoreTableCellRectWalker.h"

#include <memory>

class KPLCoreTableFrameTypeHandler;
class KPXAbstractView;

// Cell views of a table's view in an index rectangle, row by row and left to
// right, whose representation has the type asked for (0: any type). Holds
// the table view and the handler.
class KPLCoreTableFrameTypeHandler_CellViewEnumerator
{
public:
    KPLCoreTableFrameTypeHandler_CellViewEnumerator(std::shared_ptr<KPXAbstractView> tableView,
                                                    KPLCoreTableFrameTypeHandler &handler,
                                                    quint64 cellType,
                                                    const platform::Rect &cellRect);
    // Null at the end.
    std::shared_ptr<KPXAbstractView> nextObject();

private:
    std::shared_ptr<KPXAbstractView> m_tableView;
    KPLCoreTableFrameTypeHandler &m_handler;
    KPLCoreTableCellRectWalker m_walker;
    quint64 m_cellType;
};
