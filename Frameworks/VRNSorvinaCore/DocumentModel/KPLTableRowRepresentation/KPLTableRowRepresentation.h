#pragma once

#include "DocumentModel/KPLTableCellRepresentation/KPLTableCellRepresentation.h"

class KPLTableRowRepresentation;
using KPLTableRowRepresentationPtr = std::shared_ptr<KPLTableRowRepresentation>;

// One row of a table: a horizontal strip whose sub-representations of the
// cell kind are its cells, left to right, centred on the row's x axis. It
// lays its cells out side by side and spreads a new size over them, keeping
// fixed-width cells at their width. Its bounds are the union of its cells'.
// A content representation without content; its controller is a
// KPLTableRowController, its view a KPLTableRowView.
class KPLTableRowRepresentation : public KPLContentRepresentation
{
    PLATFORM_OBJECT(KPLTableRowRepresentation, KPLContentRepresentation)

    KPLTableRowRepresentation() = default;

    // n equal cells over the rectangle (centres at B.x + (i + 1/2) w, 0); an
    // empty row for n = 0.
    static KPLTableRowRepresentationPtr
    tableRowRepresentationWithBounds(const platform::Rect &bounds, qint64 cells);
    QString controllerClassName() const override;

    QList<KPLTableCellRepresentationPtr> cells() const;
    // Null beyond the cells.
    KPLTableCellRepresentationPtr cellAtIndex(qint64 index) const;
    qint64 countOfCells() const;
    // At a cell index (among the cells only).
    void insertCell(const KPLTableCellRepresentationPtr &cell, qint64 index);
    void removeCellAtIndex(qint64 index);

    // Side by side without gaps, centred on the row's origin.
    void tile();
    // The union of the cells' transformed bounds; the zero rectangle without cells.
    platform::Rect bounds() const override;
    // Spreads the new size over the cells (fixed-width cells keep their
    // width) and places them from the rectangle's x. The resize mode is not
    // used.
    void setBounds(const platform::Rect &bounds, KPLTransformMode resizeMode) override;
    platform::Rect boundsOversize() const override;
    double totalWidthOfFixWidthCells() const;
};
