#pragma once

#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"

class KPLTableCellRepresentation;
using KPLTableCellRepresentationPtr = std::shared_ptr<KPLTableCellRepresentation>;

// Bits of a cell's flags.
enum : quint64 {
    // When the row is resized the cell keeps its width; only its height follows.
    KPLTableCellFixedWidth = 1,
};

// One cell of a table row: its own bounds, centred on its origin
// ({-w/2, -h/2, w, h}) and placed in the row by its transform's translation,
// a type number that the table's handler gives meaning to, flags, and at
// most one representation placed in it (its content), centred in the cell.
//
// A content representation without content of its own; its controller is
// a KPLTableCellController, its view a KPLTableCellView.
//
// Archived under "bounds" (rectangle string), "cellflags" and "celltype"
// after the content representation's keys.
class KPLTableCellRepresentation : public KPLContentRepresentation
{
    PLATFORM_OBJECT(KPLTableCellRepresentation, KPLContentRepresentation)

    KPLTableCellRepresentation() = default;

    void init() override;
    void initWithBounds(const platform::Rect &bounds);
    static KPLTableCellRepresentationPtr
    tableCellRepresentationWithBounds(const platform::Rect &bounds);
    QString controllerClassName() const override;

    // The stored bounds; the resize mode is not used.
    platform::Rect bounds() const override { return m_bounds; }
    void setBounds(const platform::Rect &bounds, KPLTransformMode resizeMode) override;
    // The bounds with the content's transformed oversize.
    platform::Rect boundsOversize() const override;

    platform::Size cellSize() const { return pathBounds().size; }
    // Keeps the cell centred on its origin; an equal size changes nothing.
    void setCellSize(const platform::Size &size);

    // Stored without edit flag or announcement.
    quint64 cellType() const { return m_cellType; }
    void setCellType(quint64 type) { m_cellType = type; }
    quint64 cellFlags() const { return m_cellFlags; }
    void setCellFlags(quint64 flags) { m_cellFlags = flags; }
    // With state true the bits are set only when none of them is set yet;
    // with false they are cleared when any is set. A mask of 0 does nothing.
    void changeCellFlag(quint64 mask, bool state);
    bool checkCellFlag(quint64 mask) const { return (m_cellFlags & mask) != 0; }

    // The first sub-representation, or null.
    KPLRepresentationPtr cellContent() const;
    // Replaces the content (null removes it) and centres the new one on the
    // cell's origin; its geometry then follows the cell.
    void setCellContent(const KPLRepresentationPtr &content);

    platform::ObjectPtr copyWithZone(void *zone, QORReferenceTable &refTable, QORCopySpec copySpec,
                                     QORCopySpec subCopySpec) override;
    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver &coder) override;

private:
    platform::Rect m_bounds;
    quint64 m_cellFlags = 0;
    quint64 m_cellType = 0;
};
