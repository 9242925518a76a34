#pragma once

#include "DocumentModel/KPLContentPipe/KPLPipeableContentTypeProtocol.h"
#include "DocumentModel/KPLContentRepresentationController/KPLContentRepresentationViewSharing.h"
#include "DocumentModel/KPLCoreTableFrameTypeHandler/KPLCoreTableFrameTypeHandler.h"

#include "AppKit/GeometryContainers/VRNRectArray.h"
#include "Runtime/IndexSet.h"

class KPLContentPipe;
class KPLTableFrameTypeHandler;

// Where the handler keeps its state (attributes).
extern const QString KPLTableRowCountAttribute;    // "TabH:rowCount", on the content
extern const QString KPLTableColumnCountAttribute; // "TabH:colCount", on the content
// On each table representation (the part of the table it shows) and on the
// pipe (the whole table): an index rectangle as a rectangle string.
extern const QString KPLTableCellRectAttribute;      // "TabH:cellRect"
extern const QString KPLTableFlagsAttribute;         // "TabH:flags", on each representation
extern const QString KPLTableLayoutHolesAttribute;   // "TabH:layoutHoles", on the pipe
extern const QString KPLTableSelectedRectsAttribute; // "TabH:selRects", on the view sharing

// The content type handler of tables whose rows and columns may run through
// several linked frames (a content pipe): each frame shows an index
// rectangle of the whole table (x first column, y first row, width and
// height the numbers of columns and rows). The whole table's size is kept
// on the content, its index rectangle and the positions of frames whose
// layout is to be redone ("layout holes", stored as a list of positions) on
// the pipe, and the rectangle selection of cells on the pipe's view sharing.
//
// No document registers this content type by default. Editing hooks do
// nothing; table pipes can be neither split nor merged. Main thread only.
class KPLTableFrameTypeHandler : public KPLCoreTableFrameTypeHandler,
                                 public KPLPipeableContentTypeProtocol,
                                 public KPLContentRepresentationViewEditingProtocol,
                                 public KPLContentRepresentationViewSelectionProtocol,
                                 public KPLRectSelectionProtocol
{
    PLATFORM_OBJECT(KPLTableFrameTypeHandler, KPLCoreTableFrameTypeHandler)

    KPLTableFrameTypeHandler() = default;

    // ---- State
    using KPLCoreTableFrameTypeHandler::setNumberOfRows;
    quint64 numberOfRowsOfContent(const KPLContent &content) const;
    void setNumberOfRows(quint64 rows, KPLContent &content);
    quint64 numberOfColumnsOfContent(const KPLContent &content) const;
    void setNumberOfColumns(quint64 columns, KPLContent &content);
    platform::Rect cellRectOfContentRepresentation(const KPLRepresentation &representation) const;
    void setCellRect(const platform::Rect &cellRect, KPLRepresentation &representation);
    quint64 flagsOfTableContentRepresentation(const KPLRepresentation &representation) const;
    void setFlags(quint64 flags, KPLRepresentation &representation);
    platform::Rect cellRectOfContentPipe(const KPLContentPipe &pipe) const;
    void setCellRect(const platform::Rect &cellRect, KPLContentPipe &pipe);
    platform::IndexSet layoutHolesOfPipe(const KPLContentPipe &pipe) const;
    void setLayoutHolesOfPipe(KPLContentPipe &pipe, const platform::IndexSet &holes);

    // ---- Lifecycle: a new table content is 1 x 1
    void hasBeenAddedToObject(KPLObject *object) override;
    void initContent(KPLContent &content);
    bool isContentValid(KPLContent *) override { return true; }
    bool allowsEditingOfContentRepresentation(KPLContentRepresentation *) override { return false; }
    void processEditingOfSuperRepresentation(KPLRepresentation *,
                                             KPLContentRepresentation *) override
    {
    }
    // The frame shows the whole table first: {0, 0, columns, rows}.
    void initTableContentRepresentation(KPLContentRepresentation &table,
                                        const std::shared_ptr<KPLContent> &content,
                                        const platform::Rect &bounds, qint64 rows,
                                        qint64 columns) override;

    // ---- Pipes
    // 2 (empty) for an empty or unset index rectangle, 3 (overflow) for the
    // last frame of a pipe whose table has rows below it, else 1.
    KPLContentFlowState
    flowStateOfPipeableContentRepresentationView(KPXAbstractView *view) override;
    // 1 unless first, plus 2 unless last.
    unsigned
    flagsOfPipeableContentRepresentation(KPLContentRepresentation *representation) override;
    void setTypeDependentValuesToContentPipe(KPLContentPipe *pipe) override;
    std::shared_ptr<KPLContentPipe> mergeContentPipe(const std::shared_ptr<KPLContentPipe> &,
                                                     const std::shared_ptr<KPLContentPipe> &,
                                                     qint64 *, platform::Error *) override
    {
        return nullptr;
    }
    bool splitContentPipe(const std::shared_ptr<KPLContentPipe> &, qint64,
                          std::shared_ptr<KPLContentPipe> *, std::shared_ptr<KPLContentPipe> *,
                          unsigned, platform::Error *) override
    {
        return false;
    }
    qint64 contentCutIndexForContentRepresentationView(KPXAbstractView *, unsigned) override
    {
        return platform::Range::NotFound;
    }
    void contentPipeHasBeenInitedWithCoder(KPLContentPipe *, platform::KeyedUnarchiver &) override
    {
    }

    // ---- Editing: nothing to do
    void startEditingWithView(KPLContentRepresentationView *,
                              KPLContentRepresentationViewSharing *) override
    {
    }
    void stopEditingOfSharing(KPLContentRepresentationViewSharing *) override {}
    void pauseEditingOfSharing(KPLContentRepresentationViewSharing *) override {}
    void restartEditingOfSharing(KPLContentRepresentationViewSharing *) override {}
    void willChangeCurrentViewOfSharing(KPLContentRepresentationViewSharing *,
                                        KPLContentRepresentationView *) override
    {
    }
    void didChangeCurrentViewOfSharing(KPLContentRepresentationViewSharing *,
                                       KPLContentRepresentationView *) override
    {
    }

    // ---- Selection of cells (index rectangles of the whole table)
    std::shared_ptr<VRNRectArray>
    selectedRectArrayOfSharing(KPLContentRepresentationViewSharing *s);
    // Null stores a new empty array.
    void setSelectedRectArray(const std::shared_ptr<VRNRectArray> &rects,
                              KPLContentRepresentationViewSharing *sharing);
    void deselectAllOfSharing(KPLContentRepresentationViewSharing *sharing) override;
    void selectAllOfSharing(KPLContentRepresentationViewSharing *sharing) override;
    QList<platform::Rect> selectedRectsOfSharing(KPLContentRepresentationViewSharing *s) override;
    void setSelectedRects(const QList<platform::Rect> &rects,
                          KPLContentRepresentationViewSharing *sharing) override;
    void addSelectedRect(const platform::Rect &rect,
                         KPLContentRepresentationViewSharing *sharing) override;
    // The index must name a selected rectangle (else an assertion).
    void extendSelectedRectAtIndex(qint64 index, const platform::Point &point,
                                   KPLContentRepresentationViewSharing *sharing) override;
    qint64 indexOfSelectedRectAtPoint(const platform::Point &point,
                                      KPLContentRepresentationViewSharing *sharing) override;
    // The (column, row) of the cell under a point of the view.
    platform::Point pointForMouseLocation(const platform::Point &location,
                                          KPLContentRepresentationViewSharing *sharing,
                                          KPLContentRepresentationView *view) override;
    void selectPoint(const platform::Point &point,
                     KPLContentRepresentationViewSharing *sharing) override;
    void selectRow(qint64 row, KPLContentRepresentationViewSharing *sharing) override;
    void selectRows(const platform::IndexSet &rows,
                    KPLContentRepresentationViewSharing *sharing) override;
    // Only while exactly one rectangle is selected.
    void extendRowSelectionToIndex(qint64 row,
                                   KPLContentRepresentationViewSharing *sharing) override;
    void selectColumn(qint64 column, KPLContentRepresentationViewSharing *sharing) override;
    void selectColumns(const platform::IndexSet &columns,
                       KPLContentRepresentationViewSharing *sharing) override;
    void extendColumnSelectionToIndex(qint64 column,
                                      KPLContentRepresentationViewSharing *sharing) override;
    // The cells of the index rectangle (of the table shown by the view) in
    // the view's coordinates.
    platform::Rect cooRectForSelectedRect(const platform::Rect &indexRect,
                                          KPLContentRepresentationView *view) override;

    // ---- Other operations
    // The rectangles that meet the frame's index rectangle, cut to it and
    // made relative to its origin.
    std::shared_ptr<VRNRectArray>
    makeCellRectArray(const VRNRectArray &rects,
                      const KPLRepresentation &tableRepresentation) const;
    // One column at the index in every frame of every pipe of the content;
    // the frames from the first one changed become layout holes.
    void insertNumberOfColumns(quint64 count, double columnWidth, qint64 columnIndex,
                               KPLContent &content);
    void insertCellsByTableCellRectDescriptors(const QList<platform::ObjectPtr> &, KPLContent &) {}
    platform::ObjectPtr removeCellsByRectArray(const VRNRectArray &) { return nullptr; }
    // The positions from the representation's to the pipe's last.
    void invalidateTableContentRepresentationsOfPipe(KPLContentPipe &pipe,
                                                     const KPLContentRepresentation &from);
    // The grid as dotted grey help lines (phase 1), then the selected cells
    // in the focus colour.
    void drawHelplinesRect(const platform::Rect &rect, quint64 flags, int phase,
                           KPXAbstractView *view,
                           KPLContentRepresentation *representation) override;

private:
    // W: the whole table's index rectangle, from the sharing's pipe.
    platform::Rect wholeTableOfSharing(KPLContentRepresentationViewSharing *sharing) const;
    void replaceSelection(KPLContentRepresentationViewSharing *sharing,
                          const QList<platform::Rect> &rects);
};
