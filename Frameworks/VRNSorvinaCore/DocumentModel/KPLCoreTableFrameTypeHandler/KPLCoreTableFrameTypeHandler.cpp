/*
 * Edits a table that is kept as a tree: the table's sub-representations of the row class are its
 * rows, and the rows hold the cells. Row and column numbers are positions in those lists, looked
 * up afresh on each call, and the first row speaks for the table's column count and widths. Edits
 * change rows or cells first and then place them again, so that stacked rows plus the stored inset
 * make up the table's bounds, centred on its origin. Walks over an index rectangle and searches in
 * the matching view tree use the same numbering. Changing rows one by one leaves their placing to
 * the caller, who finishes with a tiling pass.
 */
#include "KPLCoreTableFrameTypeHandler.h"

#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLRepresentationController/KPLRepresentationController.h"
#include "DocumentModel/KPLRepresentationController/KPLRepresentationView.h"
#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"
#include "DocumentModel/KPLTableCellController/KPLTableCellView.h"
#include "DocumentModel/KPLTableRowController/KPLTableRowView.h"
#include "DocumentModel/KPLView/KPXAbstractView.h"

#include "AppKit/VRNAppKitExtensions/InterfaceExtensions.h"
#include "Runtime/CachedCast.h"

#include <algorithm>
#include <cmath>

// Key of the inset in the table's attributes. The value is the text form of a rectangle, so the
// reader and the writer below must keep to the same conversion pair.
const QString KPLCoreTableInsetAttribute = QStringLiteral("CoreTabH:inset");

PLATFORM_DEFINE_CLASS(KPLCoreTableFrameTypeHandler, [](platform::Class &c) { c.setVersion(1); })

namespace {

// The width and height a new column or row gets when there is none to copy.
constexpr double defaultCellExtent = 42;

// Gives a rectangle of this size whose middle is the origin: 100 by 40 becomes (-50, -20, 100,
// 40). Table geometry here is expressed this way, so a change of size moves opposite edges
// equally.
platform::Rect centredRect(const platform::Size &size)
{
    return {-size.width / 2, -size.height / 2, size.width, size.height};
}

} // namespace

// ---- Enumerators

bool KPLCoreTableCellRectWalker::next(qint64 *rowIndex, qint64 *columnIndex)
{
    // The conversion drops fractions, so the rectangle is expected to hold whole indexes.
    const qint64 x = qint64(m_cellRect.minX());
    const qint64 y = qint64(m_cellRect.minY());
    const qint64 columns = qint64(m_cellRect.size.width);
    const qint64 rows = qint64(m_cellRect.size.height);
    // A negative row index means the walk has not started, so the rectangle's first row must be
    // zero or more.
    if (m_rowIndex < 0) {
        m_rowIndex = y;
        m_colIndex = x;
    }
    // The width needs its own test, because the column step below would hand out a position before
    // noticing an empty row. An empty height is caught by the row test. The outputs are left
    // untouched when the walk is over.
    if (columns <= 0 || m_rowIndex >= y + rows)
        return false;
    *rowIndex = m_rowIndex;
    *columnIndex = m_colIndex;
    // Moves on after the outputs are written. For the rectangle (2, 1, 2, 2) the calls give row 1
    // columns 2 and 3, then row 2 columns 2 and 3; the row index is then 3 and the next call
    // returns false.
    if (++m_colIndex >= x + columns) {
        m_colIndex = x;
        ++m_rowIndex;
    }
    return true;
}

// The shared pointer keeps the table alive for as long as the enumerator exists. The cells are not
// copied beforehand, so inserting or removing rows or columns during the walk shifts what the
// remaining positions name.
KPLCoreTableFrameTypeHandler_CellEnumerator::KPLCoreTableFrameTypeHandler_CellEnumerator(
    KPLRepresentationPtr table, KPLCoreTableFrameTypeHandler &handler, quint64 cellType,
    const platform::Rect &cellRect)
    : m_table(std::move(table)), m_handler(handler), m_walker(cellRect), m_cellType(cellType)
{
}

// Skips positions that have no cell, so a rectangle reaching past the table or over a short row is
// no error. Null means the walk has ended, or that there was no table to begin with.
KPLTableCellRepresentationPtr KPLCoreTableFrameTypeHandler_CellEnumerator::nextObject()
{
    qint64 row = 0;
    qint64 column = 0;
    while (m_table && m_walker.next(&row, &column)) {
        KPLTableCellRepresentationPtr cell =
            m_handler.cellOfTableRepresentation(*m_table, column, row);
        // Type 0 is the wildcard here and accepts a cell of whatever type.
        if (cell && (m_cellType == 0 || cell->cellType() == m_cellType))
            return cell;
    }
    return nullptr;
}

KPLCoreTableFrameTypeHandler_CellViewEnumerator::KPLCoreTableFrameTypeHandler_CellViewEnumerator(
    std::shared_ptr<KPXAbstractView> tableView, KPLCoreTableFrameTypeHandler &handler,
    quint64 cellType, const platform::Rect &cellRect)
    : m_tableView(std::move(tableView)), m_handler(handler), m_walker(cellRect),
      m_cellType(cellType)
{
}

// Same walk as for cells, but over the view tree. A position without a view is passed over instead
// of ending the walk.
std::shared_ptr<KPXAbstractView> KPLCoreTableFrameTypeHandler_CellViewEnumerator::nextObject()
{
    qint64 row = 0;
    qint64 column = 0;
    while (m_tableView && m_walker.next(&row, &column)) {
        std::shared_ptr<KPXAbstractView> view =
            m_handler.cellViewAtRowIndex(row, column, *m_tableView);
        if (!view)
            continue;
        // Without a type filter the view is returned before its controller is looked at, so a view
        // with no representation behind it still counts.
        if (m_cellType == 0)
            return view;
        // The type belongs to the model cell, which is reached through the view's controller. A
        // view whose controller or representation is of another kind cannot match a type and is
        // skipped.
        auto *controller = platform::cachedCast<KPLRepresentationController>(view->controller());
        const auto cell = controller ? platform::cachedPointerCast<KPLTableCellRepresentation>(
                                           controller->representation())
                                     : nullptr;
        if (cell && cell->cellType() == m_cellType)
            return view;
    }
    return nullptr;
}

// ---- Inset and size

platform::Rect
KPLCoreTableFrameTypeHandler::insetOfTableRepresentation(const KPLRepresentation &table) const
{
    // The rectangle is used as four margins, not as an area: x is left, y is top, width is right
    // and height is bottom. A table without the attribute has no margins.
    const QVariant stored = table.attribute(KPLCoreTableInsetAttribute);
    return stored.isValid() ? platform::rectFromString(stored.toString()) : platform::Rect();
}

// Stores the margins and then fits the rows to them. Keep passes on the size measured before the
// change, so the rows absorb the difference; the other modes pass on the size measured afterwards.
void KPLCoreTableFrameTypeHandler::setInset(const platform::Rect &inset, KPLRepresentation &table,
                                            KPLTransformMode resizeMode)
{
    // Must be read before the attribute is written, since Keep needs the size under the old
    // margins.
    const platform::Rect before = table.pathBounds();
    table.setAttribute(KPLCoreTableInsetAttribute, platform::stringFromRect(inset));
    const platform::Rect after = table.pathBounds();
    KPLEditingScope scope(table);
    table.addEditFlag(KPLRepresentationEditPathBounds, KPLRepresentation::staticClass());
    setBoundsOfTable(centredRect(resizeMode != KPLTransformMode::Keep ? after.size : before.size),
                     table);
}

// Brings the table to the given counts by trimming or adding at the end. Columns are settled
// before rows are added, because a new row takes its number of cells from the first row. A count
// of zero or less changes nothing.
void KPLCoreTableFrameTypeHandler::setNumberOfRows(qint64 rows, qint64 columns,
                                                   KPLRepresentation &table,
                                                   KPLTransformMode resizeMode)
{
    if (rows <= 0 || columns <= 0)
        return;
    // Removes at the same index repeatedly, as the following row moves up into it: going from 5
    // rows to 3 removes index 3 twice.
    while (countOfRowsOfTableRepresentation(table) > rows)
        removeRowFromTableRepresentation(table, rows);
    while (countOfColumnsOfTableRepresentation(table) > columns) {
        const qint64 before = countOfColumnsOfTableRepresentation(table);
        removeColumnFromTableRepresentation(table, columns, resizeMode);
        if (countOfColumnsOfTableRepresentation(table) >= before)
            break; // a first row shorter than the others: nothing more to remove
    }
    // Columns are added once per missing one: a table without rows gains no
    // column from an insertion, and must not be asked forever.
    const qint64 presentColumns = countOfColumnsOfTableRepresentation(table);
    // New columns copy the last present width. It is read once before the loop, so the insertions
    // all receive the same value even if Keep narrows the columns in between.
    const double columnWidth = presentColumns > 0
                                   ? columnWidthOfTableRepresentation(table, presentColumns - 1)
                                   : defaultCellExtent;
    for (qint64 i = presentColumns; i < columns; ++i)
        insertColumnToTableRepresentation(table, i, columnWidth, resizeMode);
    const qint64 presentRows = countOfRowsOfTableRepresentation(table);
    // Read after the columns are settled, and likewise once for the rows that follow.
    const double rowHeight = presentRows > 0
                                 ? rowHeightOfTableRepresentation(table, presentRows - 1)
                                 : defaultCellExtent;
    for (qint64 i = presentRows; i < rows; ++i)
        insertRowToTableRepresentation(table, i, rowHeight, resizeMode);
    // Needed because removing and inserting rows leaves the others where they were; this closes
    // gaps and places the new rows. The cells have had their layout by now, so they are not tiled
    // again.
    tileRowsOfTableRepresentation(table, false);
}

// ---- Rows

KPLTableRowRepresentationPtr
KPLCoreTableFrameTypeHandler::createRowWithBounds(const platform::Rect &bounds, qint64 columns)
{
    return KPLTableRowRepresentation::tableRowRepresentationWithBounds(bounds, columns);
}

// Appends by inserting at the current count. The row is not moved, so a caller that adds several
// tiles them afterwards.
void KPLCoreTableFrameTypeHandler::addRowRepresentation(const KPLTableRowRepresentationPtr &row,
                                                        KPLRepresentation &table)
{
    insertRowRepresentation(row, countOfRowsOfTableRepresentation(table), table);
}

void KPLCoreTableFrameTypeHandler::insertRowRepresentation(const KPLTableRowRepresentationPtr &row,
                                                           qint64 index, KPLRepresentation &table)
{
    // The index goes together with the row class, as it does in rowRepresentationAtIndex. Both
    // must use the same class for an index to name the same row.
    table.insertSubRepresentation(row, index, &KPLTableRowRepresentation::staticClass());
}

// Inserts a row and, under Keep, first shrinks the present rows to make room for it. The new row
// is not placed here: tileRowsOfTableRepresentation has to follow.
void KPLCoreTableFrameTypeHandler::insertRowToTableRepresentation(KPLRepresentation &table,
                                                                  qint64 rowIndex, double rowHeight,
                                                                  KPLTransformMode resizeMode)
{
    // A table without rows reports zero columns, yet a row needs at least one cell.
    const qint64 columns = std::max<qint64>(1, countOfColumnsOfTableRepresentation(table));
    const QList<KPLTableRowRepresentationPtr> rows = rowRepresentations(table);
    if (resizeMode == KPLTransformMode::Keep) {
        const double height = table.pathBounds().size.height;
        // With no inset, a table 100 high and a new row of 25 give 100 / 125 = 0.8: the old rows
        // shrink to 80 together, the new one to 20, and the sum is still 100. The test avoids
        // dividing by zero when both heights cancel out or are zero.
        const double factor = height + rowHeight != 0 ? height / (height + rowHeight) : 1.0;
        for (const KPLTableRowRepresentationPtr &row : rows) {
            const platform::Rect b = row->pathBounds();
            row->setPathBounds({b.minX(), b.minY(), b.size.width, b.size.height * factor},
                               KPLTransformMode::Keep);
        }
        rowHeight *= factor;
    }
    platform::Rect bounds;
    // The new row takes its width from the last row, whatever index it goes to. Its bounds are
    // read after the shrinking above.
    if (!rows.isEmpty()) {
        const platform::Rect last = rows.last()->pathBounds();
        bounds = {last.minX(), last.minY(), last.size.width, rowHeight};
    } else {
        // The first row fills what the margins leave of the table, so the height passed in is not
        // used in this case.
        const platform::Rect outer = table.pathBounds();
        const platform::Rect inset = insetOfTableRepresentation(table);
        bounds = centredRect({outer.size.width - inset.minX() - inset.size.width,
                              outer.size.height - inset.minY() - inset.size.height});
    }
    insertRowRepresentation(createRowWithBounds(bounds, columns), rowIndex, table);
}

// An index outside the table does nothing. The remaining rows keep their places, so the gap stays
// until the rows are tiled.
void KPLCoreTableFrameTypeHandler::removeRowFromTableRepresentation(KPLRepresentation &table,
                                                                    qint64 rowIndex)
{
    if (const KPLTableRowRepresentationPtr row = rowRepresentationAtIndex(rowIndex, table))
        table.removeSubRepresentationIdenticalTo(row.get());
}

qint64
KPLCoreTableFrameTypeHandler::countOfRowsOfTableRepresentation(const KPLRepresentation &table) const
{
    return table.subRepresentationCountWithClass(&KPLTableRowRepresentation::staticClass());
}

// Returns a separate list of shared pointers, so callers can change rows or the table while
// looping over it. The class filter is what makes the static cast valid.
QList<KPLTableRowRepresentationPtr>
KPLCoreTableFrameTypeHandler::rowRepresentations(const KPLRepresentation &table) const
{
    QList<KPLTableRowRepresentationPtr> rows;
    for (const KPLRepresentationPtr &representation :
         table.subRepresentationsOfClass(&KPLTableRowRepresentation::staticClass()))
        rows << std::static_pointer_cast<KPLTableRowRepresentation>(representation);
    return rows;
}

KPLTableRowRepresentationPtr
KPLCoreTableFrameTypeHandler::rowRepresentationAtIndex(qint64 index,
                                                       const KPLRepresentation &table) const
{
    // This range check serves the row, column and cell lookups built on it, which may therefore be
    // given an index outside the table and answer with null or zero.
    if (index < 0 || index >= countOfRowsOfTableRepresentation(table))
        return nullptr;
    return std::static_pointer_cast<KPLTableRowRepresentation>(
        table.subRepresentationAtIndex(index, &KPLTableRowRepresentation::staticClass()));
}

double KPLCoreTableFrameTypeHandler::rowHeightOfTableRepresentation(const KPLRepresentation &table,
                                                                    qint64 rowIndex) const
{
    const KPLTableRowRepresentationPtr row = rowRepresentationAtIndex(rowIndex, table);
    return row ? row->pathBounds().size.height : 0;
}

// Stacks the rows without gaps, their total height centred on the table's origin. It moves rows
// but does not resize them itself.
void KPLCoreTableFrameTypeHandler::tileRowsOfTableRepresentation(KPLRepresentation &table,
                                                                 bool doCellTiling)
{
    const QList<KPLTableRowRepresentationPtr> rows = rowRepresentations(table);
    // Cells are laid out first, so that the heights summed below are those the rows have
    // afterwards.
    if (doCellTiling)
        for (const KPLTableRowRepresentationPtr &row : rows)
            row->tile();
    const platform::Rect inset = insetOfTableRepresentation(table);
    double total = 0;
    for (const KPLTableRowRepresentationPtr &row : rows)
        total += row->pathBounds().size.height;
    double y = -total / 2;
    // Uneven side margins shift the rows sideways by half their difference: left 10 and right 4
    // give 3. This agrees with where setBoundsOfTable puts a row that fills the width between the
    // margins.
    const double x = (inset.minX() - inset.size.width) / 2;
    for (const KPLTableRowRepresentationPtr &row : rows) {
        const double height = row->pathBounds().size.height;
        // A row is placed by its centre. Heights 20, 30 and 50 start at y = -50 and give the
        // centres -40, -15 and 25.
        row->translateTo({x, y + height / 2}, KPLTransformMode::Carry);
        y += height;
    }
}

// ---- Columns

void KPLCoreTableFrameTypeHandler::forEachRowKeepingBounds(
    KPLRepresentation &table, KPLTransformMode resizeMode,
    const std::function<void(const KPLTableRowRepresentationPtr &)> &change,
    const std::function<void(const KPLTableRowRepresentationPtr &)> &laidOut)
{
    // Shared frame of the column edits: change a row, lay out its cells, restore its size if
    // asked, then report. A row is finished before the next is begun, so the two callbacks may
    // hand over a cell in a captured variable.
    for (const KPLTableRowRepresentationPtr &row : rowRepresentations(table)) {
        // Has to be taken before the change, as it is what Keep restores after tiling.
        const platform::Rect rowBounds = row->pathBounds();
        change(row);
        row->tile();
        // Keep holds the row's size: the cells share the old width.
        if (resizeMode == KPLTransformMode::Keep)
            row->setPathBounds(rowBounds, KPLTransformMode::Keep);
        // Runs once the row has its final size. Callers with nothing to report may leave this
        // callback out.
        if (laidOut)
            laidOut(row);
    }
}

void KPLCoreTableFrameTypeHandler::insertColumnToTableRepresentation(KPLRepresentation &table,
                                                                     qint64 columnIndex,
                                                                     double columnWidth,
                                                                     KPLTransformMode resizeMode)
{
    // Holds the cell of the row being worked on, carrying it from the insertion to the notice
    // after layout.
    KPLTableCellRepresentationPtr cell;
    forEachRowKeepingBounds(
        table, resizeMode,
        [&](const KPLTableRowRepresentationPtr &row) {
            const platform::Rect rowBounds = row->pathBounds();
            // The cell takes its row's height, so rows of different heights stay as they are. Its
            // x position is provisional, since the row is tiled right after the insertion.
            cell = KPLTableCellRepresentation::tableCellRepresentationWithBounds(
                {-columnWidth / 2, rowBounds.minY(), columnWidth, rowBounds.size.height});
            // The first hook runs before the row has the cell, the second after the row was laid
            // out. Both run once per row, with a different cell in each.
            willInsertTableCellRepresentation(cell.get(), row.get(), columnIndex, &table);
            row->insertCell(cell, columnIndex);
        },
        [&](const KPLTableRowRepresentationPtr &row) {
            didInsertTableCellRepresentation(cell.get(), row.get(), columnIndex, &table);
        });
}

QList<KPLTableCellRepresentationPtr>
KPLCoreTableFrameTypeHandler::removeColumnFromTableRepresentation(KPLRepresentation &table,
                                                                  qint64 columnIndex,
                                                                  KPLTransformMode resizeMode)
{
    // Collects the removed cells from the top row down. The list may be shorter than the number of
    // rows, and is empty if no row has this column.
    QList<KPLTableCellRepresentationPtr> removed;
    KPLTableCellRepresentationPtr cell;
    forEachRowKeepingBounds(
        table, resizeMode,
        [&](const KPLTableRowRepresentationPtr &row) {
            cell = row->cellAtIndex(columnIndex);
            // A row too short for the column leaves the variable null, which also suppresses the
            // notice below. The row is still tiled.
            if (!cell)
                return;
            willRemoveTableCellRepresentation(cell.get(), row.get(), columnIndex, &table);
            row->removeCellAtIndex(columnIndex);
            removed << cell;
        },
        [&](const KPLTableRowRepresentationPtr &row) {
            // The cell has left its row by now; the shared pointers held here keep it valid for
            // the hook.
            if (cell)
                didRemoveTableCellRepresentation(cell.get(), row.get(), columnIndex, &table);
        });
    return removed;
}

double
KPLCoreTableFrameTypeHandler::columnWidthOfTableRepresentation(const KPLRepresentation &table,
                                                               qint64 columnIndex) const
{
    // The width is that of the first row's cell, even if other rows differ. It is zero when there
    // is no row or no such cell.
    const KPLTableRowRepresentationPtr first = rowRepresentationAtIndex(0, table);
    const KPLTableCellRepresentationPtr cell = first ? first->cellAtIndex(columnIndex) : nullptr;
    return cell ? cell->pathBounds().size.width : 0;
}

void KPLCoreTableFrameTypeHandler::setColumnWithOfTableRepresentation(KPLRepresentation &table,
                                                                      qint64 columnIndex,
                                                                      double width,
                                                                      KPLTransformMode resizeMode)
{
    // Under Keep the row returns to its old width after the cell was resized, so the requested
    // width then sets the cell's share of the row and need not be its final width.
    forEachRowKeepingBounds(table, resizeMode, [&](const KPLTableRowRepresentationPtr &row) {
        if (const KPLTableCellRepresentationPtr cell = row->cellAtIndex(columnIndex)) {
            const platform::Rect b = cell->pathBounds();
            cell->setBounds({b.minX(), b.minY(), width, b.size.height}, KPLTransformMode::Keep);
        }
    });
}

// Counts the first row's cells, so longer or shorter rows below go unnoticed. A table without rows
// has zero columns.
qint64 KPLCoreTableFrameTypeHandler::countOfColumnsOfTableRepresentation(
    const KPLRepresentation &table) const
{
    const KPLTableRowRepresentationPtr first = rowRepresentationAtIndex(0, table);
    return first ? first->countOfCells() : 0;
}

// ---- Cells

KPLTableCellRepresentationPtr
KPLCoreTableFrameTypeHandler::cellOfTableRepresentation(const KPLRepresentation &table,
                                                        qint64 columnIndex, qint64 rowIndex) const
{
    // The column comes before the row in this parameter list, while the content and view lookups
    // take the row first. Both are plain integers, so the compiler does not catch a swap.
    const KPLTableRowRepresentationPtr row = rowRepresentationAtIndex(rowIndex, table);
    return row ? row->cellAtIndex(columnIndex) : nullptr;
}

platform::Size KPLCoreTableFrameTypeHandler::cellSizeOfTableRepresentation(
    const KPLRepresentation &table, qint64 columnIndex, qint64 rowIndex) const
{
    const KPLTableCellRepresentationPtr cell =
        cellOfTableRepresentation(table, columnIndex, rowIndex);
    return cell ? cell->pathBounds().size : platform::Size();
}

void KPLCoreTableFrameTypeHandler::setCellSizeOfTableRepresentation(KPLRepresentation &table,
                                                                    qint64 columnIndex,
                                                                    qint64 rowIndex,
                                                                    const platform::Size &size)
{
    // Passes the size to this one cell and tiles nothing itself. A position without a cell is
    // ignored.
    if (const KPLTableCellRepresentationPtr cell =
            cellOfTableRepresentation(table, columnIndex, rowIndex))
        cell->setCellSize(size);
}

KPLRepresentationPtr KPLCoreTableFrameTypeHandler::contentOfCellRepresentationAtRowIndex(
    qint64 rowIndex, qint64 columnIndex, const KPLRepresentation &table) const
{
    const KPLTableCellRepresentationPtr cell =
        cellOfTableRepresentation(table, columnIndex, rowIndex);
    // Null can mean that the position has no cell or that the cell has no content.
    return cell ? cell->cellContent() : nullptr;
}

void KPLCoreTableFrameTypeHandler::setContentOfCellRepresentationAtRowIndex(
    qint64 rowIndex, qint64 columnIndex, KPLRepresentation &table,
    const KPLRepresentationPtr &content)
{
    // If there is no cell at the position, the content is not stored and the caller is not told.
    if (const KPLTableCellRepresentationPtr cell =
            cellOfTableRepresentation(table, columnIndex, rowIndex))
        cell->setCellContent(content);
}

void KPLCoreTableFrameTypeHandler::setCellTypesOfTableRepresentation(KPLRepresentation &table,
                                                                     const platform::Rect &cellRect,
                                                                     quint64 type)
{
    // The enumerator wants a shared pointer, which the table supplies for itself. Filter 0 visits
    // the cells whatever type they have so far, and positions outside the table are skipped.
    KPLCoreTableFrameTypeHandler_CellEnumerator cells(
        std::static_pointer_cast<KPLRepresentation>(table.selfObject()), *this, 0, cellRect);
    while (const KPLTableCellRepresentationPtr cell = cells.nextObject())
        cell->setCellType(type);
}

KPLCoreTableFrameTypeHandler_CellEnumerator
KPLCoreTableFrameTypeHandler::cellRepresentationEnumeratorForTableRepresentation(
    const KPLRepresentationPtr &table, quint64 cellType, const platform::Rect &cellRect)
{
    return KPLCoreTableFrameTypeHandler_CellEnumerator(table, *this, cellType, cellRect);
}

// Turns an area in the table's coordinates into a rectangle of indexes, as the enumerators and the
// matrix expect it. An empty result means that no row, or no cell of the type, lies wholly inside.
platform::Rect KPLCoreTableFrameTypeHandler::cellRectOfTableRepresentation(
    const KPLRepresentation &table, const platform::Rect &rect, quint64 cellType) const
{
    const QList<KPLTableRowRepresentationPtr> rows = rowRepresentations(table);
    qint64 firstRow = -1;
    qint64 lastRow = -1;
    for (qint64 i = 0; i < rows.size(); ++i) {
        const platform::Rect b = rows.at(i)->transformedBounds();
        // A row counts when its full height is covered; its width is not tested. With rows at -50
        // to -30, -30 to 0 and 0 to 50, an area from -35 to 60 takes rows 1 and 2.
        if (rect.minY() <= b.minY() && rect.maxY() >= b.maxY()) {
            if (firstRow < 0)
                firstRow = i;
            lastRow = i;
        }
    }
    if (firstRow < 0)
        return {};
    // The columns are judged by the first covered row alone and then apply to the whole result.
    const KPLTableRowRepresentationPtr &row = rows.at(firstRow);
    // Cell bounds are relative to their row, so the area has to be brought into the row's
    // coordinates before they are compared.
    const platform::Rect inRow = vrnappkit::transformRect(row->inverseTransform(), rect);
    qint64 firstColumn = -1;
    qint64 lastColumn = -1;
    const QList<KPLTableCellRepresentationPtr> cells = row->cells();
    for (qint64 i = 0; i < cells.size(); ++i) {
        const KPLTableCellRepresentationPtr &cell = cells.at(i);
        const platform::Rect b = cell->transformedBounds();
        // The type must match exactly. Unlike in the enumerators, 0 is no wildcard here.
        if (inRow.containsRect(b) && cell->cellType() == cellType) {
            if (firstColumn < 0)
                firstColumn = i;
            lastColumn = i;
        }
    }
    if (firstColumn < 0)
        return {};
    // The span runs from the first to the last match, so cells of other types in between are
    // included. Columns 0 to 2 in rows 1 to 2 give (0, 1, 3, 2).
    return {double(firstColumn), double(firstRow), double(lastColumn - firstColumn + 1),
            double(lastRow - firstRow + 1)};
}

std::shared_ptr<VRNObjectMatrix>
KPLCoreTableFrameTypeHandler::cellMatrixForCellRect(const platform::Rect &cellRect,
                                                    const KPLRepresentation &table) const
{
    auto matrix = VRNObjectMatrix::objectMatrixWithIndexRect(cellRect);
    const qint64 x = qint64(cellRect.minX());
    const qint64 y = qint64(cellRect.minY());
    // Cells are stored by their offset within the rectangle: for one starting at column 2, row 1,
    // that table cell goes to (0, 0). Positions without a cell are not set.
    for (qint64 r = 0; r < qint64(cellRect.size.height); ++r)
        for (qint64 c = 0; c < qint64(cellRect.size.width); ++c)
            if (const KPLTableCellRepresentationPtr cell =
                    cellOfTableRepresentation(table, x + c, y + r))
                matrix->setObjectForRowIndexColumnIndex(platform::toVariant(cell), r, c);
    return matrix;
}

// ---- Views

std::shared_ptr<KPXAbstractView>
KPLCoreTableFrameTypeHandler::rowViewAtIndex(qint64 index, const KPXAbstractView &tableView) const
{
    // The index counts subviews of this kind, so it agrees with the model's row index as long as
    // the row views stand in row order.
    const QList<KPXAbstractViewPtr> rows =
        tableView.subviewsOfKind(&KPLContentRepresentationView::staticClass());
    return index >= 0 && index < rows.size() ? rows.at(index) : nullptr;
}

std::shared_ptr<KPXAbstractView>
KPLCoreTableFrameTypeHandler::cellViewAtRowIndex(qint64 rowIndex, qint64 columnIndex,
                                                 const KPXAbstractView &tableView) const
{
    const std::shared_ptr<KPXAbstractView> row = rowViewAtIndex(rowIndex, tableView);
    if (!row)
        return nullptr;
    const QList<KPXAbstractViewPtr> cells =
        row->subviewsOfKind(&KPLContentRepresentationView::staticClass());
    return columnIndex >= 0 && columnIndex < cells.size() ? cells.at(columnIndex) : nullptr;
}

std::shared_ptr<KPXAbstractView>
KPLCoreTableFrameTypeHandler::viewOfContentOfCellView(const KPXAbstractView &cellView) const
{
    // The first representation view inside the cell's view is taken as its content; an empty cell
    // gives null.
    const QList<KPXAbstractViewPtr> views =
        cellView.subviewsOfKind(&KPLRepresentationView::staticClass());
    return views.isEmpty() ? nullptr : views.first();
}

// Compares by identity and answers with the position among the row views. A view from elsewhere
// gives Range::NotFound, so test for that constant instead of for a negative number.
qint64 KPLCoreTableFrameTypeHandler::rowIndexOfRowView(const KPXAbstractView *rowView,
                                                       const KPXAbstractView &tableView) const
{
    const QList<KPXAbstractViewPtr> rows =
        tableView.subviewsOfKind(&KPLTableRowView::staticClass());
    for (qsizetype i = 0; i < rows.size(); ++i)
        if (rows.at(i).get() == rowView)
            return i;
    return platform::Range::NotFound;
}

qint64 KPLCoreTableFrameTypeHandler::columnIndexOfCellView(const KPXAbstractView *cellView,
                                                           const KPXAbstractView &rowView) const
{
    const QList<KPXAbstractViewPtr> cells =
        rowView.subviewsOfKind(&KPLTableCellView::staticClass());
    for (qsizetype i = 0; i < cells.size(); ++i)
        if (cells.at(i).get() == cellView)
            return i;
    return platform::Range::NotFound;
}

KPLCoreTableFrameTypeHandler_CellViewEnumerator
KPLCoreTableFrameTypeHandler::cellViewEnumeratorForTableView(
    const std::shared_ptr<KPXAbstractView> &tableView, quint64 cellType,
    const platform::Rect &cellRect)
{
    return KPLCoreTableFrameTypeHandler_CellViewEnumerator(tableView, *this, cellType, cellRect);
}

// ---- Content hooks

platform::Rect
KPLCoreTableFrameTypeHandler::boundsOfContent(KPLContent *content,
                                              KPLContentRepresentation *representation)
{
    // The content is checked for validity, but the size comes from the rows of the representation.
    if (!representation || !isContentValid(content))
        return {};
    return boundsOfTable(*representation);
}

void KPLCoreTableFrameTypeHandler::setBoundsOfContent(const platform::Rect &bounds, KPLContent *,
                                                      KPLContentRepresentation *representation)
{
    // The content is not needed, since the geometry lies in the representation's rows.
    if (representation)
        setBoundsOfTable(bounds, *representation);
}

void KPLCoreTableFrameTypeHandler::initContentRepresentation(
    KPLContentRepresentation *representation, KPLContent *content, KPLShapeRepresentation *shape)
{
    if (!representation)
        return;
    // Without a shape the table starts as one cell of no size. A later resize from zero inner size
    // divides the new height evenly instead of scaling.
    const platform::Rect bounds = shape ? shape->pathBounds() : platform::Rect();
    initTableContentRepresentation(
        *representation,
        content ? std::static_pointer_cast<KPLContent>(content->selfObject()) : nullptr, bounds, 1,
        1);
}

// ---- Geometry of the table

platform::Rect KPLCoreTableFrameTypeHandler::boundsOfTable(const KPLRepresentation &table) const
{
    // Measures the rows where they stand, so they must be tiled first: rows that overlap would
    // make the table too small, and gaps would make it too large.
    platform::Rect rows;
    for (const KPLTableRowRepresentationPtr &row : rowRepresentations(table))
        rows = rows.united(row->transformedBounds());
    const platform::Rect inset = insetOfTableRepresentation(table);
    // Uses the size of the union and drops its position. Rows covering 100 by 60 with margins of
    // 10 at the sides and 5 above and below give (-60, -35, 120, 70).
    return centredRect({rows.size.width + inset.minX() + inset.size.width,
                        rows.size.height + inset.minY() + inset.size.height});
}

// Fits the rows into the new size and stacks them again. The origin of the given bounds is not
// used, and a table without rows is left alone.
void KPLCoreTableFrameTypeHandler::setBoundsOfTable(const platform::Rect &bounds,
                                                    KPLRepresentation &table)
{
    const platform::Rect old = table.pathBounds();
    const platform::Rect inset = insetOfTableRepresentation(table);
    const double left = inset.minX(), top = inset.minY();
    const double right = inset.size.width, bottom = inset.size.height;
    // The table's wish to edit without display is handed on to its rows, which open their own edit
    // brackets below.
    const bool withoutDisplay = table.editFlagsForClass(KPLRepresentation::staticClass()) &
                                KPLRepresentationEditWithoutDisplay;
    const QList<KPLTableRowRepresentationPtr> rows = rowRepresentations(table);
    if (rows.isEmpty())
        return;
    const double innerWidth = old.size.width - (left + right);
    const double innerHeight = old.size.height - (top + bottom);
    QList<platform::Rect> rowBounds;
    if (innerWidth != 0 && innerHeight != 0) {
        // The margins keep their size, so the factors compare the inner areas. From width 220 to
        // 420 with margins of 10 the factor is 400 / 200 = 2, not 420 / 220.
        const double sx = (bounds.size.width - (left + right)) / innerWidth;
        const double sy = (bounds.size.height - (top + bottom)) / innerHeight;
        for (const KPLTableRowRepresentationPtr &row : rows) {
            const platform::Rect b = row->pathBounds();
            rowBounds << platform::Rect{b.minX() * sx, b.minY() * sy, b.size.width * sx,
                                        b.size.height * sy};
        }
    } else {
        // With no inner extent in one direction there is nothing to scale from, so the rows share
        // the height equally: three rows in 90 get 30 each.
        for (qsizetype i = 0; i < rows.size(); ++i)
            rowBounds << platform::Rect{0, 0, bounds.size.width,
                                        bounds.size.height / double(rows.size())};
    }
    // Starts below the top margin, measured from the upper edge of the centred bounds.
    double y = top - bounds.size.height / 2;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const KPLTableRowRepresentationPtr &row = rows.at(i);
        const platform::Rect &b = rowBounds.at(i);
        row->beginEditingWithoutNeedingDisplay(withoutDisplay);
        row->setPathBounds(b, KPLTransformMode::Keep);
        // The row's own bounds after its cells were spread.
        const platform::Rect placed = row->pathBounds();
        // Sizing comes before moving, because the centre is worked out from the size the row
        // really took. A row 100 wide in a table of 120 with a left margin of 10 lands at 50 + 10
        // - 60 = 0.
        row->translateTo(
            {placed.size.width / 2 + left - bounds.size.width / 2, y + placed.size.height / 2},
            KPLTransformMode::Carry);
        row->endEditing();
        // Advances by the height the row has now, not the one requested, so the next row joins
        // without a gap.
        y += placed.size.height;
    }
}

void KPLCoreTableFrameTypeHandler::initTableContentRepresentation(
    KPLContentRepresentation &table, const std::shared_ptr<KPLContent> &content,
    const platform::Rect &bounds, qint64 rows, qint64 columns)
{
    // Done before rows are added: on a table without rows setBoundsOfTable returns early, and just
    // the margins are stored.
    setInset({}, table, KPLTransformMode::Carry);
    if (rows > 0) {
        // The rows share the height equally, and the test above keeps this from dividing by zero.
        // Rows are appended, so the table is expected to have none yet.
        const double rowHeight = bounds.size.height / double(rows);
        for (qint64 i = 0; i < rows; ++i)
            addRowRepresentation(
                createRowWithBounds(centredRect({bounds.size.width, rowHeight}), columns), table);
        // Adding does not place the rows, so they are stacked here in one pass.
        tileRowsOfTableRepresentation(table, false);
    }
    table.setHasParentDependentGeometry(true);
    // Without content the table keeps whatever content it has.
    if (content)
        table.setContent(content);
}
