#pragma once

#include "DocumentModel/KPLStyleManager/KPLGenericStyleManager.h"

#include "Foundation/UndoManager.h"
#include "Interface/TableView.h"
#include "Runtime/Range.h"

namespace platform {
class Pasteboard;
}

// The controller behind the style lists of the style dialogs: the rows of a
// table are a manager's styles (their names), and rows dragged within the
// same table reorder the manager's list, each single move an undoable
// operation of the document's undo manager.
//
// Not owned: the table; the manager and the undo manager are held weakly.
class VRNStyleArrayController : public platform::TableViewDataSource
{
public:
    VRNStyleArrayController(const KPLGenericStyleManagerPtr &manager,
                            const platform::UndoManagerPtr &undoManager);

    KPLGenericStyleManagerPtr styleManager() const { return m_manager.lock(); }

    // Table data: one row per style, its name in every column.
    int numberOfRowsInTableView(platform::TableView &tableView) override;
    QVariant objectValueForTableColumn(platform::TableView &tableView,
                                       platform::TableColumn *column, int row) override;

    // Dragging in a table: rows dragged within the table move there (one
    // undo step per drag), drops from anywhere else are refused; after a
    // drop the moved rows are selected.
    bool writeRowsWithIndexes(platform::TableView &tableView, const platform::IndexSet &rows,
                              platform::Pasteboard &pasteboard) override;
    unsigned validateDrop(platform::TableView &tableView, const platform::DraggingInfo &info,
                          platform::TableView *source, int row) override;
    bool acceptDrop(platform::TableView &tableView, const platform::DraggingInfo &info,
                    platform::TableView *source, int row) override;

    // Dragging: the rows (ascending) go to the pasteboard as a property list
    // under the manager's moved-rows type. Always succeeds.
    bool writeRowsToPasteboard(const platform::IndexSet &rows, platform::Pasteboard &pasteboard);
    // A drop from another table is refused (false); otherwise it is a move
    // that falls above the proposed row.
    bool validateDrop(bool fromSameTable, int proposedRow) const;
    // Moves the dragged rows to the drop row and answers the rows to select
    // afterwards; nothing (and false) for a drag from elsewhere or a
    // pasteboard without rows.
    bool acceptDrop(bool fromSameTable, const platform::Pasteboard &pasteboard, int row,
                    platform::Range *selection);
    // The same with the dragged rows as written to the pasteboard.
    bool acceptDrop(bool fromSameTable, const QByteArray &rowData, int row,
                    platform::Range *selection);
    void moveObjectsInArrangedObjectsFromIndexes(const platform::IndexSet &indexes, qint64 index);
    // One undoable move to the index `to` of the list after the move; the
    // undo is the opposite move, which needs the manager but not this
    // controller.
    void moveStyleFromArrangedIndex(qint64 from, qint64 to);

    static platform::IndexSet indexSetFromRows(const QVariantList &rows);
    static qint64 rowsAboveRow(qint64 row, const platform::IndexSet &indexes);

private:
    std::weak_ptr<KPLGenericStyleManager> m_manager;
    std::weak_ptr<platform::UndoManager> m_undoManager;
};
