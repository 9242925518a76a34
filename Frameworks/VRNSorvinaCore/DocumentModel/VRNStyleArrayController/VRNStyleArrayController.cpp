/*
 * Feeds a table with the names of a manager's styles and lets the user reorder them by dragging. A
 * drag writes row numbers to the pasteboard; the drop reads them back, checks them, and turns them
 * into single moves, each with its own undo step. The table's entry point groups those steps, then
 * reloads and selects the moved rows. The manager is fetched afresh in each call and may be gone,
 * in which case the list is empty and drops are refused.
 */
#include "VRNStyleArrayController.h"

#include "Foundation/PropertyList.h"
#include "Interface/DraggingInfo.h"
#include "Interface/Pasteboard.h"
#include "Interface/View.h"

VRNStyleArrayController::VRNStyleArrayController(const KPLGenericStyleManagerPtr &manager,
                                                 const platform::UndoManagerPtr &undoManager)
    : m_manager(manager), m_undoManager(undoManager)
{
}

int VRNStyleArrayController::numberOfRowsInTableView(platform::TableView &)
{
    const KPLGenericStyleManagerPtr manager = styleManager();
    return manager ? int(manager->countOfStyles()) : 0;
}

QVariant VRNStyleArrayController::objectValueForTableColumn(platform::TableView &,
                                                            platform::TableColumn *, int row)
{
    const KPLGenericStyleManagerPtr manager = styleManager();
    if (!manager || row < 0 || row >= manager->countOfStyles())
        return {};
    return manager->styles().at(row)->name();
}

bool VRNStyleArrayController::writeRowsToPasteboard(const platform::IndexSet &rows,
                                                    platform::Pasteboard &pasteboard)
{
    const KPLGenericStyleManagerPtr manager = styleManager();
    if (!manager)
        return true;
    QVariantList list;
    for (qint64 row : rows.indexes())
        list.append(row);
    pasteboard.clearContents();
    // The type comes from the manager, and acceptDrop must ask for the same one to find the rows
    // again.
    pasteboard.setData(platform::PropertyList::write(list, platform::PropertyListFormat::XML),
                       manager->movedRowsPboardType());
    return true;
}

bool VRNStyleArrayController::validateDrop(bool fromSameTable, int) const
{
    return fromSameTable;
}

bool VRNStyleArrayController::acceptDrop(bool fromSameTable, const platform::Pasteboard &pasteboard,
                                         int row, platform::Range *selection)
{
    const KPLGenericStyleManagerPtr manager = styleManager();
    if (!fromSameTable || !manager)
        return false;
    return acceptDrop(true, pasteboard.dataForType(manager->movedRowsPboardType()), row, selection);
}

// Checks everything before the first move, so a refused drop changes nothing: the data must be a
// list, hold at least one usable row, and have its highest row within the styles. The selection is
// written only on success.
bool VRNStyleArrayController::acceptDrop(bool fromSameTable, const QByteArray &rowData, int row,
                                         platform::Range *selection)
{
    const KPLGenericStyleManagerPtr manager = styleManager();
    if (!fromSameTable || !manager)
        return false;
    const QVariant rows = platform::PropertyList::read(rowData);
    if (rows.userType() != QMetaType::QVariantList)
        return false;
    const platform::IndexSet indexes = indexSetFromRows(rows.toList());
    const qint64 count = manager->countOfStyles();
    if (indexes.isEmpty() || indexes.lastIndex() >= count)
        return false;
    // The count itself is a valid drop row, meaning after the last style. With five styles, -1
    // becomes 0 and 8 becomes 5.
    const qint64 drop = std::clamp<qint64>(row, 0, count);
    moveObjectsInArrangedObjectsFromIndexes(indexes, drop);
    // The moved rows end up side by side. Dropping rows 1 and 4 at row 3 has one row above the
    // drop, so the selection starts at 2 and covers two rows.
    if (selection)
        *selection = platform::Range(drop - rowsAboveRow(drop, indexes), indexes.count());
    return true;
}

// The indexes must be walked from the highest down, or the corrections below go wrong. For a b c d
// e with rows 1 and 4 dropped at 3, e moves from 4 to 3, then b from 1 to 2, giving a c b e d: the
// moved rows keep their order.
void VRNStyleArrayController::moveObjectsInArrangedObjectsFromIndexes(
    const platform::IndexSet &indexes, qint64 index)
{
    qint64 insertAt = index;
    qint64 below = 0;
    indexes.enumerateIndexes(
        [&](qint64 i, bool &) {
            // Taking out a row above the target shifts the target up by one, so the row lands at
            // insertAt - 1 and the next one goes before it.
            if (i < insertAt) {
                moveStyleFromArrangedIndex(i, insertAt - 1);
                --insertAt;
            } else {
                // Every row already brought up from below has pushed the remaining ones down by
                // one, hence the added count. Rows 3 and 4 dropped at 1 both move from 4 to 1.
                moveStyleFromArrangedIndex(i + below, insertAt);
                ++below;
            }
        },
        true);
}

namespace {

// One undoable move of the manager's style at `from` to the index `to` of
// the list after the move. The undo step holds the manager and the undo
// manager weakly and no controller, so it outlives the list that made it;
// with the manager gone it does nothing.
void moveStyleInManager(const std::weak_ptr<KPLGenericStyleManager> &weakManager,
                        const std::weak_ptr<platform::UndoManager> &weakUndo, qint64 from,
                        qint64 to)
{
    const KPLGenericStyleManagerPtr manager = weakManager.lock();
    // Both ends are checked against the list as it is now, since an undo step may run after the
    // number of styles has changed.
    if (!manager || from < 0 || from >= manager->countOfStyles() || to < 0 ||
        to >= manager->countOfStyles())
        return;
    if (const platform::UndoManagerPtr undo = weakUndo.lock()) {
        // Registered with the ends swapped; running the step calls this function again, which
        // registers the opposite move in its turn.
        undo->registerUndo(manager.get(), [weakManager, weakUndo, from, to] {
            moveStyleInManager(weakManager, weakUndo, to, from);
        });
        // The opposite step keeps the name of the step it reverses.
        const QString name = undo->isUndoing() ? undo->undoActionName() : undo->redoActionName();
        if (!name.isEmpty())
            undo->setActionName(name);
    }
    // The manager's move keeps the current style current; a protected style
    // moves like any other and is never listed twice. The manager counts the
    // destination in the list before the move.
    manager->moveStyleFromIndex(from, from < to ? to + 1 : to);
}

} // namespace

void VRNStyleArrayController::moveStyleFromArrangedIndex(qint64 from, qint64 to)
{
    moveStyleInManager(m_manager, m_undoManager, from, to);
}

// Entries that aren't numbers, or are negative, are dropped silently. The set also removes
// duplicates and the order in which the rows were written.
platform::IndexSet VRNStyleArrayController::indexSetFromRows(const QVariantList &rows)
{
    platform::IndexSet set;
    for (const QVariant &row : rows) {
        bool ok = false;
        const qint64 value = row.toLongLong(&ok);
        if (ok && value >= 0)
            set.add(value);
    }
    return set;
}

qint64 VRNStyleArrayController::rowsAboveRow(qint64 row, const platform::IndexSet &indexes)
{
    qint64 count = 0;
    for (qint64 index : indexes.indexes()) {
        // Strictly less: a dragged row that is itself the drop row doesn't shift the selection.
        if (index < row)
            ++count;
    }
    return count;
}

bool VRNStyleArrayController::writeRowsWithIndexes(platform::TableView &,
                                                   const platform::IndexSet &rows,
                                                   platform::Pasteboard &pasteboard)
{
    return styleManager() && writeRowsToPasteboard(rows, pasteboard);
}

unsigned VRNStyleArrayController::validateDrop(platform::TableView &tableView,
                                               const platform::DraggingInfo &,
                                               platform::TableView *source, int row)
{
    return validateDrop(source == &tableView, row) ? platform::DragOperationMove
                                                   : platform::DragOperationNone;
}

bool VRNStyleArrayController::acceptDrop(platform::TableView &tableView,
                                         const platform::DraggingInfo &info,
                                         platform::TableView *source, int row)
{
    const KPLGenericStyleManagerPtr manager = styleManager();
    if (source != &tableView || !manager)
        return false;
    const platform::UndoManagerPtr undo = m_undoManager.lock();
    // The single moves of one drag undo together.
    if (undo)
        undo->beginUndoGrouping();
    platform::Range selection;
    const bool moved =
        acceptDrop(true, info.dataForType(manager->movedRowsPboardType()), row, &selection);
    if (undo)
        undo->endUndoGrouping();
    // The reload comes before the selection, which is given in row numbers of the new order. It
    // also runs after a refused drop.
    tableView.reloadData();
    if (moved)
        tableView.selectRowIndexes(platform::IndexSet(selection), false);
    return moved;
}
