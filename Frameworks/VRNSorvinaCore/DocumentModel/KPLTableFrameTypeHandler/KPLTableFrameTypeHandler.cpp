/*
 * Runs tables whose state lives in attributes of other objects: counts on the content, cell rects
 * on representations and pipes, layout holes on pipes, and the selection on the data shared by
 * views. Cell rects and selections are in index units, with x and width counting columns and y and
 * height counting rows. The pipe's rect stands for the whole table and feeds the row and column
 * selection methods. Mouse locations become indexes by way of row and cell views, and drawing
 * turns index rects back into view coordinates through the cell views.
 */
#include "KPLTableFrameTypeHandler.h"

#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLContentPipe/KPLContentPipe.h"
#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLContentRepresentationController/KPLContentRepresentationView.h"
#include "DocumentModel/KPLContentType/KPLContentType.h"
#include "DocumentModel/KPLRepresentationController/KPLRepresentationController.h"
#include "DocumentModel/KPLTableCellController/KPLTableCellView.h"
#include "DocumentModel/KPLTableRowController/KPLTableRowView.h"

#include "AppKitExtensions/BezierPathDrawing.h"

#include "Graphics/GraphicsContext.h"
#include "Runtime/CachedCast.h"
#include "Runtime/Exception.h"

#include <algorithm>

PLATFORM_DEFINE_CLASS(KPLTableFrameTypeHandler, [](platform::Class &c) {
    c.setVersion(1);
    c.setClassSide(std::make_shared<KPLObjectTypeHandlerClassSide>(KPLObjectTypeHandlerClassSide{
        QStringLiteral("KPLTableContentType"), &KPLContentType::staticClass()}));
})

const QString KPLTableRowCountAttribute = QStringLiteral("TabH:rowCount");
const QString KPLTableColumnCountAttribute = QStringLiteral("TabH:colCount");
// Used on two kinds of object with different meaning: on a representation it is the part of the
// table shown there, on a pipe it is the whole table.
const QString KPLTableCellRectAttribute = QStringLiteral("TabH:cellRect");
const QString KPLTableFlagsAttribute = QStringLiteral("TabH:flags");
const QString KPLTableLayoutHolesAttribute = QStringLiteral("TabH:layoutHoles");
const QString KPLTableSelectedRectsAttribute = QStringLiteral("TabH:selRects");

namespace {

platform::Rect tableRectAttribute(const KPLObject &object)
{
    // An attribute that was not set yields an empty rect without any parsing, which callers read
    // as showing no cells.
    const QVariant value = object.attribute(KPLTableCellRectAttribute);
    return value.isValid() ? platform::rectFromString(value.toString()) : platform::Rect{};
}

// The representation a content representation view shows.
KPLContentRepresentation *tableRepresentationOfView(const KPXAbstractView *view)
{
    // Gives null for a null view and for a controller or representation of another kind, so
    // callers have one check to make.
    auto *controller =
        view ? platform::cachedCast<KPLRepresentationController>(view->controller()) : nullptr;
    return controller
               ? platform::cachedCast<KPLContentRepresentation>(controller->representation().get())
               : nullptr;
}

} // namespace

// ---- State

quint64 KPLTableFrameTypeHandler::numberOfRowsOfContent(const KPLContent &content) const
{
    // An attribute that is not set converts to 0, so content that has not been initialized counts
    // as having no rows.
    return content.attribute(KPLTableRowCountAttribute).toULongLong();
}

void KPLTableFrameTypeHandler::setNumberOfRows(quint64 rows, KPLContent &content)
{
    content.setAttribute(KPLTableRowCountAttribute, rows);
}

quint64 KPLTableFrameTypeHandler::numberOfColumnsOfContent(const KPLContent &content) const
{
    return content.attribute(KPLTableColumnCountAttribute).toULongLong();
}

void KPLTableFrameTypeHandler::setNumberOfColumns(quint64 columns, KPLContent &content)
{
    content.setAttribute(KPLTableColumnCountAttribute, columns);
}

platform::Rect
KPLTableFrameTypeHandler::cellRectOfContentRepresentation(const KPLRepresentation &r) const
{
    return tableRectAttribute(r);
}

void KPLTableFrameTypeHandler::setCellRect(const platform::Rect &cellRect,
                                           KPLRepresentation &representation)
{
    representation.setAttribute(KPLTableCellRectAttribute, platform::stringFromRect(cellRect));
}

quint64 KPLTableFrameTypeHandler::flagsOfTableContentRepresentation(
    const KPLRepresentation &representation) const
{
    return representation.attribute(KPLTableFlagsAttribute).toULongLong();
}

void KPLTableFrameTypeHandler::setFlags(quint64 flags, KPLRepresentation &representation)
{
    representation.setAttribute(KPLTableFlagsAttribute, flags);
}

platform::Rect KPLTableFrameTypeHandler::cellRectOfContentPipe(const KPLContentPipe &pipe) const
{
    return tableRectAttribute(pipe);
}

void KPLTableFrameTypeHandler::setCellRect(const platform::Rect &cellRect, KPLContentPipe &pipe)
{
    pipe.setAttribute(KPLTableCellRectAttribute, platform::stringFromRect(cellRect));
}

platform::IndexSet KPLTableFrameTypeHandler::layoutHolesOfPipe(const KPLContentPipe &pipe) const
{
    platform::IndexSet holes;
    // Rebuilds the set from a plain list of indexes; a missing attribute converts to an empty list
    // and so to no holes.
    for (const QVariant &position : pipe.attribute(KPLTableLayoutHolesAttribute).toList())
        holes.add(position.toLongLong());
    return holes;
}

void KPLTableFrameTypeHandler::setLayoutHolesOfPipe(KPLContentPipe &pipe,
                                                    const platform::IndexSet &holes)
{
    QVariantList positions;
    // Ranges are written out index by index, so holes from 2 to 4 are stored as 2, 3, 4.
    for (const qint64 position : holes.indexes())
        positions.append(position);
    pipe.setAttribute(KPLTableLayoutHolesAttribute, positions);
}

// ---- Lifecycle

void KPLTableFrameTypeHandler::hasBeenAddedToObject(KPLObject *object)
{
    // Objects that are not content are ignored. For content, the counts are set back to one row
    // and one column even if it already had others, so real counts must be set after the handler
    // is added.
    if (auto *content = platform::cachedCast<KPLContent>(object))
        initContent(*content);
}

void KPLTableFrameTypeHandler::initContent(KPLContent &content)
{
    setNumberOfRows(1, content);
    setNumberOfColumns(1, content);
}

void KPLTableFrameTypeHandler::initTableContentRepresentation(
    KPLContentRepresentation &table, const std::shared_ptr<KPLContent> &content,
    const platform::Rect &bounds, qint64 rows, qint64 columns)
{
    // Columns go into the width and rows into the height: 3 rows and 4 columns give {0, 0, 4, 3}.
    // The rect is set before the base initializer so that it is in place while that runs.
    setCellRect({0, 0, double(columns), double(rows)}, table);
    KPLCoreTableFrameTypeHandler::initTableContentRepresentation(table, content, bounds, rows,
                                                                 columns);
}

// ---- Pipes

KPLContentFlowState
KPLTableFrameTypeHandler::flowStateOfPipeableContentRepresentationView(KPXAbstractView *view)
{
    const KPLContentRepresentation *representation = tableRepresentationOfView(view);
    const platform::Rect r =
        representation ? cellRectOfContentRepresentation(*representation) : platform::Rect{};
    const double notFound = double(platform::Range::NotFound);
    // A missing representation has an empty rect and leaves here, which is what makes the
    // dereference below valid. An origin of NotFound also means that no cells are placed; both
    // sides of the comparison are the same integer converted to double, so equality is exact.
    if (r.size.width == 0 || r.size.height == 0 || r.origin.x == notFound || r.origin.y == notFound)
        return KPLContentFlowStateEmpty;
    const auto pipe = representation->contentPipe();
    // Only the last representation on the pipe can overflow, since an earlier one is continued by
    // the next. In a table of 10 rows, a last part starting at row 4 with 3 rows ends at 7, and 10
    // > 7 means overflow; with 6 rows it ends at 10 and everything fits.
    if (pipe &&
        pipe->indexOfPipedContentRepresentation(representation) ==
            pipe->countOfPipedContentRepresentations() - 1 &&
        cellRectOfContentPipe(*pipe).size.height > r.origin.y + r.size.height)
        return KPLContentFlowStateOverflow;
    return KPLContentFlowStateShowsContent;
}

unsigned KPLTableFrameTypeHandler::flagsOfPipeableContentRepresentation(
    KPLContentRepresentation *representation)
{
    const auto pipe = representation ? representation->contentPipe() : nullptr;
    if (!pipe)
        return 0;
    const qint64 index = pipe->indexOfPipedContentRepresentation(representation);
    // Bit 1 says that the representation is not the first on its pipe, bit 2 that it is not the
    // last. Three members get 2, 3 and 1 in order, and a sole member gets 0.
    unsigned flags = 0;
    if (index != 0)
        flags |= 1;
    if (index != pipe->countOfPipedContentRepresentations() - 1)
        flags |= 2;
    return flags;
}

void KPLTableFrameTypeHandler::setTypeDependentValuesToContentPipe(KPLContentPipe *pipe)
{
    if (!pipe)
        return;
    const auto content = pipe->content();
    const double columns = content ? double(numberOfColumnsOfContent(*content)) : 0;
    const double rows = content ? double(numberOfRowsOfContent(*content)) : 0;
    // This is a snapshot of the counts. The count setters do not update it, so it has to be set
    // again after the table's size changes, or whole-table selections keep the old extent. A pipe
    // without content gets an empty rect.
    setCellRect({0, 0, columns, rows}, *pipe);
    // The empty set drops any holes recorded earlier on this pipe.
    setLayoutHolesOfPipe(*pipe, {});
}

// ---- Selection

std::shared_ptr<VRNRectArray>
KPLTableFrameTypeHandler::selectedRectArrayOfSharing(KPLContentRepresentationViewSharing *sharing)
{
    if (!sharing)
        return nullptr;
    // The getter creates and stores an empty array on first use, so the result is null only for a
    // null sharing. Callers change the returned array in place, which relies on the attribute
    // holding that same object.
    auto rects = platform::objectFromVariant<VRNRectArray>(
        sharing->attribute(KPLTableSelectedRectsAttribute));
    if (!rects) {
        rects = VRNRectArray::integerRectArray();
        sharing->setAttribute(KPLTableSelectedRectsAttribute, platform::toVariant(rects));
    }
    return rects;
}

void KPLTableFrameTypeHandler::setSelectedRectArray(const std::shared_ptr<VRNRectArray> &rects,
                                                    KPLContentRepresentationViewSharing *sharing)
{
    // Null is stored as a new empty array, which is how deselectAllOfSharing clears the selection.
    if (sharing)
        sharing->setAttribute(
            KPLTableSelectedRectsAttribute,
            platform::toVariant(rects ? rects : VRNRectArray::integerRectArray()));
}

platform::Rect
KPLTableFrameTypeHandler::wholeTableOfSharing(KPLContentRepresentationViewSharing *sharing) const
{
    // Without a sharing or a pipe the table counts as empty. Otherwise the extent is the one last
    // stored on the pipe, not one computed from the content's counts.
    const auto pipe = sharing ? sharing->contentPipe() : nullptr;
    return pipe ? cellRectOfContentPipe(*pipe) : platform::Rect{};
}

void KPLTableFrameTypeHandler::replaceSelection(KPLContentRepresentationViewSharing *sharing,
                                                const QList<platform::Rect> &rects)
{
    // Clearing installs a fresh array, so one obtained earlier from selectedRectArrayOfSharing no
    // longer reflects the selection. The new rects are then added to the installed array one at a
    // time.
    deselectAllOfSharing(sharing);
    for (const platform::Rect &rect : rects)
        addSelectedRect(rect, sharing);
}

void KPLTableFrameTypeHandler::deselectAllOfSharing(KPLContentRepresentationViewSharing *sharing)
{
    setSelectedRectArray(nullptr, sharing);
}

void KPLTableFrameTypeHandler::selectAllOfSharing(KPLContentRepresentationViewSharing *sharing)
{
    replaceSelection(sharing, {wholeTableOfSharing(sharing)});
}

QList<platform::Rect>
KPLTableFrameTypeHandler::selectedRectsOfSharing(KPLContentRepresentationViewSharing *sharing)
{
    const auto rects = selectedRectArrayOfSharing(sharing);
    return rects ? rects->rects() : QList<platform::Rect>{};
}

void KPLTableFrameTypeHandler::setSelectedRects(const QList<platform::Rect> &rects,
                                                KPLContentRepresentationViewSharing *sharing)
{
    // The array is filled before it is installed, so the attribute changes once, straight from the
    // old selection to the finished new one.
    auto array = VRNRectArray::integerRectArray();
    for (const platform::Rect &rect : rects)
        array->addRect(rect);
    setSelectedRectArray(array, sharing);
}

void KPLTableFrameTypeHandler::addSelectedRect(const platform::Rect &rect,
                                               KPLContentRepresentationViewSharing *sharing)
{
    if (const auto rects = selectedRectArrayOfSharing(sharing))
        rects->addRect(rect);
}

void KPLTableFrameTypeHandler::extendSelectedRectAtIndex(
    qint64 index, const platform::Point &point, KPLContentRepresentationViewSharing *sharing)
{
    const auto rects = selectedRectArrayOfSharing(sharing);
    if (!rects)
        return;
    // The index must name an existing rect; with an empty selection every index fails.
    PLATFORM_ASSERT(index >= 0 && index < rects->count(),
                    QStringLiteral("index < [selectedRects count]"));
    rects->extendRectAtIndexToPoint(index, point);
}

qint64
KPLTableFrameTypeHandler::indexOfSelectedRectAtPoint(const platform::Point &point,
                                                     KPLContentRepresentationViewSharing *sharing)
{
    const auto rects = selectedRectArrayOfSharing(sharing);
    // A null sharing answers NotFound, the same value pointForMouseLocation uses for a missing
    // index.
    return rects ? rects->indexOfRectAtPoint(point) : platform::Range::NotFound;
}

platform::Point
KPLTableFrameTypeHandler::pointForMouseLocation(const platform::Point &location,
                                                KPLContentRepresentationViewSharing *,
                                                KPLContentRepresentationView *view)
{
    if (!view)
        return {};
    // The search goes in two steps, first the row under the location and then the cell inside that
    // row. Where several views are hit, the last one in the list is used.
    const auto rows = view->subviewsOfKindAtPoint(&KPLTableRowView::staticClass(), location, 1153);
    if (rows.isEmpty())
        return {double(platform::Range::NotFound), double(platform::Range::NotFound)};
    const KPXAbstractViewPtr &rowView = rows.last();
    const qint64 row = rowIndexOfRowView(rowView.get(), *view);
    // The cell search runs on the row view, so the location must first be converted to that view's
    // coordinates.
    const platform::Point inRow = view->convertPointToView(location, rowView.get());
    const auto cells =
        rowView->subviewsOfKindAtPoint(&KPLTableCellView::staticClass(), inRow, 1153);
    // A location inside a row but beside its cells keeps the valid row and marks only the column
    // as NotFound, so callers must test both coordinates.
    const qint64 column = cells.isEmpty() ? platform::Range::NotFound
                                          : columnIndexOfCellView(cells.last().get(), *rowView);
    // The column is x and the row is y, as in the cell rects: a hit in row 2, column 1 gives {1,
    // 2}.
    return {double(column), double(row)};
}

void KPLTableFrameTypeHandler::selectPoint(const platform::Point &point,
                                           KPLContentRepresentationViewSharing *sharing)
{
    // One cell is a rect of one by one index units: column 3, row 1 becomes {3, 1, 1, 1}.
    replaceSelection(sharing, {{point.x, point.y, 1, 1}});
}

void KPLTableFrameTypeHandler::selectRow(qint64 row, KPLContentRepresentationViewSharing *sharing)
{
    const platform::Rect whole = wholeTableOfSharing(sharing);
    // The row spans all columns: row 2 of a table with 5 columns becomes {0, 2, 5, 1}.
    replaceSelection(sharing, {{0, double(row), whole.size.width, 1}});
}

void KPLTableFrameTypeHandler::selectRows(const platform::IndexSet &rows,
                                          KPLContentRepresentationViewSharing *sharing)
{
    const platform::Rect whole = wholeTableOfSharing(sharing);
    QList<platform::Rect> rects;
    // Each row contributes its own rect; neighbouring rows are not joined here. An empty set
    // clears the selection.
    for (const qint64 row : rows.indexes())
        rects.append({0, double(row), whole.size.width, 1});
    replaceSelection(sharing, rects);
}

void KPLTableFrameTypeHandler::extendRowSelectionToIndex(
    qint64 row, KPLContentRepresentationViewSharing *sharing)
{
    const auto rects = selectedRectArrayOfSharing(sharing);
    // Extending needs exactly one rect to grow; an empty selection or one of several rects is left
    // as it is.
    if (!rects || rects->count() != 1)
        return;
    // The point names a cell, so the last column is the width minus 1: with 5 columns and row 6 it
    // is {4, 6}.
    rects->extendRectAtIndexToPoint(0, {wholeTableOfSharing(sharing).size.width - 1, double(row)});
}

void KPLTableFrameTypeHandler::selectColumn(qint64 column,
                                            KPLContentRepresentationViewSharing *sharing)
{
    const platform::Rect whole = wholeTableOfSharing(sharing);
    // The counterpart of selectRow: column 3 of a table with 10 rows becomes {3, 0, 1, 10}.
    replaceSelection(sharing, {{double(column), 0, 1, whole.size.height}});
}

void KPLTableFrameTypeHandler::selectColumns(const platform::IndexSet &columns,
                                             KPLContentRepresentationViewSharing *sharing)
{
    const platform::Rect whole = wholeTableOfSharing(sharing);
    QList<platform::Rect> rects;
    for (const qint64 column : columns.indexes())
        rects.append({double(column), 0, 1, whole.size.height});
    replaceSelection(sharing, rects);
}

void KPLTableFrameTypeHandler::extendColumnSelectionToIndex(
    qint64 column, KPLContentRepresentationViewSharing *sharing)
{
    const auto rects = selectedRectArrayOfSharing(sharing);
    // As with rows, only a selection of one rect can be extended.
    if (!rects || rects->count() != 1)
        return;
    // Here the last row is the fixed coordinate: 10 rows give a y of 9.
    rects->extendRectAtIndexToPoint(0,
                                    {double(column), wholeTableOfSharing(sharing).size.height - 1});
}

platform::Rect KPLTableFrameTypeHandler::cooRectForSelectedRect(const platform::Rect &indexRect,
                                                                KPLContentRepresentationView *view)
{
    if (!view)
        return {};
    // The helper takes the row before the column, while a rect's x is the column, so the calls
    // below pass y first. Path bounds are in the cell's own coordinates and are converted to the
    // view's; a missing cell view yields an empty rect.
    const auto rectOfCell = [&](qint64 row, qint64 column) -> platform::Rect {
        const auto cell = cellViewAtRowIndex(row, column, *view);
        return cell ? cell->convertRectToView(cell->pathBounds(), view) : platform::Rect{};
    };
    const qint64 x = qint64(indexRect.origin.x);
    const qint64 y = qint64(indexRect.origin.y);
    const platform::Rect first = rectOfCell(y, x);
    // A single cell needs no second lookup, since its first and last corners are the same cell.
    if (indexRect.size.width < 2 && indexRect.size.height < 2)
        return first;
    // The two opposite corner cells are enough to span the block. For {1, 2, 3, 2} they are row 2,
    // column 1 and row 3, column 3; the minus 1 turns a count into the last index.
    return first.united(
        rectOfCell(y + qint64(indexRect.size.height) - 1, x + qint64(indexRect.size.width) - 1));
}

// ---- Other operations

std::shared_ptr<VRNRectArray>
KPLTableFrameTypeHandler::makeCellRectArray(const VRNRectArray &rects,
                                            const KPLRepresentation &tableRepresentation) const
{
    auto relative = VRNRectArray::integerRectArray();
    const platform::Rect shown = cellRectOfContentRepresentation(tableRepresentation);
    for (const platform::Rect &rect : rects.rects()) {
        // Rects wholly outside the shown part are skipped, so the result can hold fewer rects than
        // the input and its indexes need not match.
        if (!rect.intersects(shown))
            continue;
        platform::Rect part = rect.intersected(shown);
        // Subtracting the shown origin makes the part relative to this representation. With {0, 4,
        // 5, 3} shown, {1, 3, 2, 3} is cut to {1, 4, 2, 2} and becomes {1, 0, 2, 2}.
        part.origin.x -= shown.origin.x;
        part.origin.y -= shown.origin.y;
        relative->addRect(part);
    }
    return relative;
}

void KPLTableFrameTypeHandler::insertNumberOfColumns(quint64, double columnWidth,
                                                     qint64 columnIndex, KPLContent &content)
{
    for (const KPLObjectPtr &object : content.contentPipes()) {
        auto pipe = platform::cachedPointerCast<KPLContentPipe>(object);
        if (!pipe)
            continue;
        // The list is a copy, so the loop does not depend on the pipe's own list while columns are
        // inserted. Every member gets the column because each shows a part of the same table.
        const auto members = pipe->pipedContentRepresentations();
        for (const auto &representation : members)
            insertColumnToTableRepresentation(*representation, columnIndex, columnWidth,
                                              KPLTransformMode::Carry);
        // Starting from the first member marks the whole pipe for layout; an empty pipe has no
        // first member to pass.
        if (!members.isEmpty())
            invalidateTableContentRepresentationsOfPipe(*pipe, *members.first());
    }
}

void KPLTableFrameTypeHandler::invalidateTableContentRepresentationsOfPipe(
    KPLContentPipe &pipe, const KPLContentRepresentation &from)
{
    const qint64 first = pipe.indexOfPipedContentRepresentation(&from);
    const qint64 count = pipe.countOfPipedContentRepresentations();
    // A representation that is not on this pipe has no valid index, and the pipe is then left
    // unchanged.
    if (first < 0 || first >= count)
        return;
    platform::IndexSet holes = layoutHolesOfPipe(pipe);
    // The range takes a start and a length, and everything after the start is included because
    // later parts continue the earlier ones. From index 2 of 5 members it is (2, 3), that is 2, 3
    // and 4. Holes already recorded are kept.
    holes.add(platform::Range(first, count - first));
    setLayoutHolesOfPipe(pipe, holes);
}

void KPLTableFrameTypeHandler::drawHelplinesRect(const platform::Rect &, quint64, int phase,
                                                 KPXAbstractView *view,
                                                 KPLContentRepresentation *representation)
{
    platform::GraphicsContext *gc = platform::GraphicsContext::current();
    // Drawing happens in phase 1 alone, and needs both a representation and a current graphics
    // context.
    if (phase != 1 || !representation || !gc)
        return;
    gc->saveGState();
    gc->setStrokeColor(platform::Color::deviceGray(0.5));
    platform::BezierPath grid;
    platform::Rect lastRow;
    for (const KPLTableRowRepresentationPtr &row : rowRepresentations(*representation)) {
        const platform::Rect r = row->transformedBounds();
        // Each row draws just its edge at minY, which also separates it from the row before. The
        // far edge is added once, after the loop, from lastRow.
        grid.moveTo({r.minX(), r.minY()});
        grid.lineTo({r.maxX(), r.minY()});
        platform::Rect c;
        for (const KPLTableCellRepresentationPtr &cell : row->cells()) {
            // The cell's transformed bounds are in the row's coordinates; the row's transform
            // brings them into those of the row bounds, so both sets of lines meet.
            c = row->transformRect(cell->transformedBounds());
            grid.moveTo({c.minX(), c.minY()});
            grid.lineTo({c.minX(), c.maxY()});
        }
        // After the loop c still holds the last cell, whose far side closes the row: three cells
        // give four vertical lines.
        grid.moveTo({c.maxX(), c.minY()});
        grid.lineTo({c.maxX(), c.maxY()});
        lastRow = r;
    }
    grid.moveTo({lastRow.minX(), lastRow.maxY()});
    grid.lineTo({lastRow.maxX(), lastRow.maxY()});
    // The dash belongs to the path and must be set before it is stroked.
    grid.setLineDash({1, 1}, 0);
    VRNAppKit::strokeAsHelpPath(grid);
    gc->restoreGState();

    // The selected cells, in the colour of keyboard focus.
    auto *contentView = platform::cachedCast<KPLContentRepresentationView>(view);
    // The grid has been drawn and the graphics state restored by now, so a view of another kind,
    // or one without shared data, just shows no selection outline.
    const auto sharing = contentView ? contentView->sharedData() : nullptr;
    if (!sharing)
        return;
    gc->saveGState();
    gc->setStrokeColor(platform::Color::deviceRGB(0.23, 0.46, 0.86));
    // Selected rects are in index units, so each is turned into view coordinates before it is
    // outlined.
    for (const platform::Rect &selected : selectedRectsOfSharing(sharing.get()))
        VRNAppKit::strokeAsHelpPath(
            platform::BezierPath::withRect(cooRectForSelectedRect(selected, contentView)));
    gc->restoreGState();
}
