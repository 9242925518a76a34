#pragma once

#include "DocumentModel/KPLContentType/KPLContentTypeHandler.h"
#include "DocumentModel/KPLCoreTableFrameTypeHandler/KPLCoreTableFrameTypeHandler_CellEnumerator.h"
#include "DocumentModel/KPLCoreTableFrameTypeHandler/KPLCoreTableFrameTypeHandler_CellViewEnumerator.h"
#include "DocumentModel/KPLTableRowRepresentation/KPLTableRowRepresentation.h"

#include "AppKit/GeometryContainers/VRNObjectMatrix.h"

#include <QList>

#include <functional>

class KPLCoreTableFrameTypeHandler;
class KPXAbstractView;

// The attribute of a table representation that holds its inset, a
// rectangle string read as four insets: x left, y top (before the first
// row), width right, height bottom (after the last row).
extern const QString KPLCoreTableInsetAttribute; // "CoreTabH:inset"

// Lays a content out as a grid: the table representation holds rows
// (KPLTableRowRepresentation, top to bottom in list order) and each row its
// cells (left to right). A column is the cells at one index of every row;
// the column count is the first row's cell count. Rows and cells are
// centred on their own origins and placed by their translation.
//
// Cells are addressed by index rectangles: x the first column, y the first
// row, width the number of columns, height the number of rows. Indexes
// beyond what exists give null, 0, the zero size or the zero rectangle;
// nothing here reports errors.
//
// The base of the text frame and table frame handlers; it has no content
// type of its own and its contents are never valid (its content bounds are
// the zero rectangle).
//
// The operations take the table representation; the content hooks
// (boundsOfContent, setBoundsOfContent, initContentRepresentation) forward
// to boundsOfTable, setBoundsOfTable and initTableContentRepresentation.
class KPLCoreTableFrameTypeHandler : public KPLContentTypeHandler
{
    PLATFORM_OBJECT(KPLCoreTableFrameTypeHandler, KPLContentTypeHandler)

    KPLCoreTableFrameTypeHandler() = default;

    // ---- Inset and size
    platform::Rect insetOfTableRepresentation(const KPLRepresentation &table) const;
    // Stores the inset and gives the table the size it had (Keep) or the
    // size the inset gives it (Carry).
    void setInset(const platform::Rect &inset, KPLRepresentation &table,
                  KPLTransformMode resizeMode);
    // Nothing happens when either number is 0.
    void setNumberOfRows(qint64 rows, qint64 columns, KPLRepresentation &table,
                         KPLTransformMode resizeMode);

    // ---- Rows
    static KPLTableRowRepresentationPtr createRowWithBounds(const platform::Rect &bounds,
                                                            qint64 columns);
    void addRowRepresentation(const KPLTableRowRepresentationPtr &row, KPLRepresentation &table);
    void insertRowRepresentation(const KPLTableRowRepresentationPtr &row, qint64 index,
                                 KPLRepresentation &table);
    // With resize mode Keep the table keeps its height: the rows (and the new
    // one) are scaled to make room. Does not tile.
    void insertRowToTableRepresentation(KPLRepresentation &table, qint64 rowIndex, double rowHeight,
                                        KPLTransformMode resizeMode);
    void removeRowFromTableRepresentation(KPLRepresentation &table, qint64 rowIndex);
    qint64 countOfRowsOfTableRepresentation(const KPLRepresentation &table) const;
    QList<KPLTableRowRepresentationPtr> rowRepresentations(const KPLRepresentation &table) const;
    KPLTableRowRepresentationPtr rowRepresentationAtIndex(qint64 index,
                                                          const KPLRepresentation &table) const;
    double rowHeightOfTableRepresentation(const KPLRepresentation &table, qint64 rowIndex) const;
    // Centres the stack of rows on the table's origin, between the left and
    // right insets.
    void tileRowsOfTableRepresentation(KPLRepresentation &table, bool doCellTiling);

    // ---- Columns
    void insertColumnToTableRepresentation(KPLRepresentation &table, qint64 columnIndex,
                                           double columnWidth, KPLTransformMode resizeMode);
    // The removed cells, one per row that had one, in row order.
    QList<KPLTableCellRepresentationPtr>
    removeColumnFromTableRepresentation(KPLRepresentation &table, qint64 columnIndex,
                                        KPLTransformMode resizeMode);
    double columnWidthOfTableRepresentation(const KPLRepresentation &table,
                                            qint64 columnIndex) const;
    void setColumnWithOfTableRepresentation(KPLRepresentation &table, qint64 columnIndex,
                                            double width, KPLTransformMode resizeMode);
    qint64 countOfColumnsOfTableRepresentation(const KPLRepresentation &table) const;

    // ---- Cells
    KPLTableCellRepresentationPtr cellOfTableRepresentation(const KPLRepresentation &table,
                                                            qint64 columnIndex,
                                                            qint64 rowIndex) const;
    KPLTableCellRepresentationPtr
    cellRepresentationOfTableRepresentation(const KPLRepresentation &table, qint64 rowIndex,
                                            qint64 columnIndex) const
    {
        return cellOfTableRepresentation(table, columnIndex, rowIndex);
    }
    platform::Size cellSizeOfTableRepresentation(const KPLRepresentation &table, qint64 columnIndex,
                                                 qint64 rowIndex) const;
    void setCellSizeOfTableRepresentation(KPLRepresentation &table, qint64 columnIndex,
                                          qint64 rowIndex, const platform::Size &size);
    KPLRepresentationPtr
    contentOfCellRepresentationAtRowIndex(qint64 rowIndex, qint64 columnIndex,
                                          const KPLRepresentation &table) const;
    void setContentOfCellRepresentationAtRowIndex(qint64 rowIndex, qint64 columnIndex,
                                                  KPLRepresentation &table,
                                                  const KPLRepresentationPtr &content);
    void setCellTypesOfTableRepresentation(KPLRepresentation &table, const platform::Rect &cellRect,
                                           quint64 type);
    KPLCoreTableFrameTypeHandler_CellEnumerator cellRepresentationEnumeratorForTableRepresentation(
        const KPLRepresentationPtr &table, quint64 cellType, const platform::Rect &cellRect);
    // The index rectangle of the rows that lie vertically inside the
    // rectangle (table coordinates) and of the cells of the type that lie
    // wholly inside it; the zero rectangle when there are none.
    platform::Rect cellRectOfTableRepresentation(const KPLRepresentation &table,
                                                 const platform::Rect &rect,
                                                 quint64 cellType) const;
    // Slot (r, c) holds the cell at row y + r, column x + c; missing cells
    // leave the matrix's null marker.
    std::shared_ptr<VRNObjectMatrix> cellMatrixForCellRect(const platform::Rect &cellRect,
                                                           const KPLRepresentation &table) const;

    // Around every cell insertion and removal of the column operations.
    virtual void willInsertTableCellRepresentation(KPLTableCellRepresentation *,
                                                   KPLTableRowRepresentation *,
                                                   qint64 /*columnIndex*/, KPLRepresentation *)
    {
    }
    virtual void didInsertTableCellRepresentation(KPLTableCellRepresentation *,
                                                  KPLTableRowRepresentation *,
                                                  qint64 /*columnIndex*/, KPLRepresentation *)
    {
    }
    virtual void willRemoveTableCellRepresentation(KPLTableCellRepresentation *,
                                                   KPLTableRowRepresentation *,
                                                   qint64 /*columnIndex*/, KPLRepresentation *)
    {
    }
    virtual void didRemoveTableCellRepresentation(KPLTableCellRepresentation *,
                                                  KPLTableRowRepresentation *,
                                                  qint64 /*columnIndex*/, KPLRepresentation *)
    {
    }

    // ---- Views: the table's view holds the row views, each row view its
    // cell views (content representation views, in the order of the rows
    // and cells); null beyond them.
    std::shared_ptr<KPXAbstractView> rowViewAtIndex(qint64 index,
                                                    const KPXAbstractView &tableView) const;
    std::shared_ptr<KPXAbstractView> cellViewAtRowIndex(qint64 rowIndex, qint64 columnIndex,
                                                        const KPXAbstractView &tableView) const;
    // The first representation view inside a cell view (its content's view).
    std::shared_ptr<KPXAbstractView> viewOfContentOfCellView(const KPXAbstractView &cellView) const;
    // Positions among the row views of the table view and the cell views of
    // a row view; Range::NotFound when absent.
    qint64 rowIndexOfRowView(const KPXAbstractView *rowView,
                             const KPXAbstractView &tableView) const;
    qint64 columnIndexOfCellView(const KPXAbstractView *cellView,
                                 const KPXAbstractView &rowView) const;
    KPLCoreTableFrameTypeHandler_CellViewEnumerator
    cellViewEnumeratorForTableView(const std::shared_ptr<KPXAbstractView> &tableView,
                                   quint64 cellType, const platform::Rect &cellRect);

    // ---- Content hooks: a table's content bounds are those of its grid
    // (the zero rectangle for a content that is not valid); new bounds are
    // spread over the grid; a new table is one cell over the shape.
    platform::Rect boundsOfContent(KPLContent *content,
                                   KPLContentRepresentation *representation) override;
    void setBoundsOfContent(const platform::Rect &bounds, KPLContent *content,
                            KPLContentRepresentation *representation) override;
    void initContentRepresentation(KPLContentRepresentation *representation, KPLContent *content,
                                   KPLShapeRepresentation *shape) override;

    // ---- Geometry of the table
    // The union of the rows' transformed bounds grown by the insets,
    // centred on the origin.
    platform::Rect boundsOfTable(const KPLRepresentation &table) const;
    // Scales the rows to the new size inside the insets (when the inner area
    // has no width or height, every row gets the full width and an equal
    // share of the height) and stacks them from the top inset, left-aligned
    // to the left inset.
    void setBoundsOfTable(const platform::Rect &bounds, KPLRepresentation &table);
    // Zero insets, then rows x columns equal cells over the bounds; the
    // table's geometry then follows its parent; then the content (when
    // given) is set.
    virtual void initTableContentRepresentation(KPLContentRepresentation &table,
                                                const std::shared_ptr<KPLContent> &content,
                                                const platform::Rect &bounds, qint64 rows,
                                                qint64 columns);

private:
    // For each row: the change, the row tiled, (resize mode Keep) its former
    // bounds given back, then laidOut when given.
    void forEachRowKeepingBounds(
        KPLRepresentation &table, KPLTransformMode resizeMode,
        const std::function<void(const KPLTableRowRepresentationPtr &)> &change,
        const std::function<void(const KPLTableRowRepresentationPtr &)> &laidOut = {});
};
