/*
 * Makes a text frame out of a table whose columns alternate between text cells and narrow bar
 * cells, and ties the text itself to the content behind the table. The text storage, alpha
 * fraction and blend mode are attributes of the content, the hyphenation factor belongs to the
 * content pipe, and the text cell rectangle, bar width and flags sit on the table. Column edits
 * read that rectangle, insert or remove columns, write it back, tile the rows and then fill new
 * text cells with containers. The containers, listed in flow order, are what a layout manager
 * receives when it is attached to a pipe. A shared flag keeps frame and table from resizing each
 * other in a loop.
 */
#include "KPLTextFrameTypeHandler.h"

#include "KPLTextFrameTypeHandler.KeyValueAccess.h"

#include "VRNSorvinaCore.h"

#include "TextSystem/VRNLayoutManager/VRNLayoutManager.h"
#include "TextSystem/VRNTextContainer/VRNTextContainer.h"
#include "TextSystem/VRNTextStorage/VRNTextStorage.h"

#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLContentPipe/KPLContentPipe.h"
#include "DocumentModel/KPLContentType/KPLContentType.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"
#include "DocumentModel/KPLTableCellRepresentation/KPLTableCellRepresentation.h"
#include "DocumentModel/KPLTableRowRepresentation/KPLTableRowRepresentation.h"
#include "Foundation/VRNErrorTracker/VRNErrorTracker.h"

#include "AppKit/VRNAppKitExtensions/InterfaceExtensions.h"
#include "AppKit/VRNContext/VRNContext.h"
#include "AppKitExtensions/BezierPathDrawing.h"
#include "DocumentModel/KPLContentRepresentationController/KPLContentRepresentationView.h"

#include "Foundation/Bundle.h"
#include "Geometry/GeometryStrings.h"
#include "Graphics/GraphicsContext.h"
#include "Runtime/CachedCast.h"
#include "Runtime/Log.h"

#include <QLocale>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>

using namespace platform;

// The key-value properties are added while the class registers, so they exist once the handler
// class does. The class side ties the handler to the KPLTextContentType key, the same key under
// which textStoragesOfDocument looks up the text contents of a document.
PLATFORM_DEFINE_CLASS(KPLTextFrameTypeHandler, [](Class &c) {
    c.setVersion(1);
    TextFrameTypeHandler_KeyValueAccess::registerProperties();
    c.setClassSide(std::make_shared<KPLObjectTypeHandlerClassSide>(KPLObjectTypeHandlerClassSide{
        QStringLiteral("KPLTextContentType"), &KPLContentType::staticClass()}));
})

const QString KPLTextFrameTextAttribute = QStringLiteral("TH:Text");
const QString KPLTextFrameFractionAttribute = QStringLiteral("TH:Fraction");
const QString KPLTextFrameBlendModeAttribute = QStringLiteral("TH:BlendMode");
// Stored on the content pipe, not on the content or the table, so the factor belongs to the whole
// chain of frames that the pipe feeds.
const QString KPLTextFrameHyphenationFactorAttribute = QStringLiteral("TH:hyphenationFactor");
// Stored on the table as a rectangle string counted in cells, not points: x and width are columns,
// y and height are rows. Bar columns count too, so three text columns in one row give {0, 0, 5,
// 1}.
const QString KPLTextFrameTextCellRectAttribute = QStringLiteral("TH:textCellRect");
const QString KPLTextFrameBarWidthAttribute = QStringLiteral("TH:barWidth");
const QString KPLTextFrameFlagsAttribute = QStringLiteral("TH:flags");
const QString KPLTextFrameLegacyLayoutManagerAttribute = QStringLiteral("TH:layoutManager");

namespace {

// Written to a table when it is initialised. It is not a fallback for reading: a table without the
// attribute answers a bar width of 0.
constexpr double DefaultBarWidth = 12.0;
// Used only as the answer for a pipe that has no factor of its own; reading it stores nothing in
// the pipe.
constexpr float DefaultHyphenationFactor = 0.9f;
// Set while the frame and its table are brought into step.
bool frameSyncInProgress = false;

const QString ColumnNumberKey = QStringLiteral("textColumnNumber");
const QString ColumnWidthKey = QStringLiteral("textColumnWidth");
const QString MultiColumnKey = QStringLiteral("isMultiColumnTextFrame");

} // namespace

// Answers null when no handler is registered for the class or when the registered one is of
// another kind, which is why the static methods here test the result before using it.
KPLTextFrameTypeHandler *KPLTextFrameTypeHandler::sharedHandler()
{
    return dynamic_cast<KPLTextFrameTypeHandler *>(
        KPLObjectTypeHandler::sharedTypeHandler(staticClass()).get());
}

// ---- The content and its text

std::shared_ptr<VRNTextStorage>
KPLTextFrameTypeHandler::textStorageOfContent(const KPLContent *content) const
{
    return content
               ? objectFromVariant<VRNTextStorage>(content->attribute(KPLTextFrameTextAttribute))
               : nullptr;
}

// Swaps, sets or removes the text, depending on which of the old and the new storage exist. The
// old storage gives up its owner before the new one takes the content as its owner. Passing null
// removes the attribute. Setting the storage that is already there returns early, so neither the
// owner nor the content's owners hear of it.
void KPLTextFrameTypeHandler::setTextStorage(const std::shared_ptr<VRNTextStorage> &storage,
                                             KPLContent *content)
{
    if (!content)
        return;
    const auto current = textStorageOfContent(content);
    if (current == storage)
        return;
    if (current)
        current->setOwner(nullptr);
    if (storage && current)
        replaceStorageOfContent(content, storage);
    else if (storage)
        content->setAttribute(KPLTextFrameTextAttribute, toVariant(storage));
    else
        content->removeAttribute(KPLTextFrameTextAttribute);
    if (storage)
        storage->setOwner(std::static_pointer_cast<KPLObject>(content->selfObject()));
    content->informOwnersAboutChange();
}

// Moves the layout managers from the old storage to the new one and leaves the owners of both
// storages to the caller. Without a current storage it hands over to setTextStorage, which comes
// back here only when both storages exist, so the two cannot call each other endlessly. The new
// storage must not be null when the old one has layout managers.
void KPLTextFrameTypeHandler::replaceStorageOfContent(
    KPLContent *content, const std::shared_ptr<VRNTextStorage> &storage)
{
    const auto current = textStorageOfContent(content);
    if (!current) {
        setTextStorage(storage, content);
        return;
    }
    // The laid-out frames keep their layout managers.
    const auto managers = current->layoutManagers();
    // The loop runs over a copy of the list, because removeLayoutManager changes the storage's own
    // list. The copied shared pointers also keep each manager alive between its removal and its
    // addition to the new storage.
    for (const auto &manager : managers) {
        current->removeLayoutManager(manager.get());
        storage->addLayoutManager(manager);
    }
    content->setAttribute(KPLTextFrameTextAttribute, toVariant(storage));
}

QString KPLTextFrameTypeHandler::localeIdentifierOfContent(const KPLContent *content) const
{
    const auto storage = textStorageOfContent(content);
    return storage ? storage->localeIdentifier() : QString();
}

void KPLTextFrameTypeHandler::setLocaleIdentifier(const QString &identifier, KPLContent *content)
{
    const auto storage = textStorageOfContent(content);
    if (!storage)
        return;
    storage->setLocaleIdentifier(identifier);
    if (!storage->layoutManagers().empty())
        storage->layoutManagers().back()->invalidateLayoutForCharacterRange(
            Range(0, storage->length()));
    content->informOwnersAboutChange();
}

float KPLTextFrameTypeHandler::hyphenationFactorOfContentPipe(const KPLContentPipe &pipe) const
{
    const QVariant value = pipe.attribute(KPLTextFrameHyphenationFactorAttribute);
    return value.isValid() ? value.toFloat() : DefaultHyphenationFactor;
}

// The factor is kept on the pipe and also pushed to the layout managers that exist now. Managers
// attached later take it from the pipe in attachLayoutManagerToContentPipe, so both steps are
// needed for old and new managers to agree.
void KPLTextFrameTypeHandler::setHyphenationFactor(float factor, KPLContentPipe &pipe)
{
    pipe.setAttribute(KPLTextFrameHyphenationFactorAttribute, double(factor));
    if (const auto content = pipe.content()) {
        if (const auto storage = textStorageOfContent(content.get()))
            for (const auto &manager : storage->layoutManagers())
                manager->setHyphenationFactor(factor);
        content->informOwnersAboutChange();
    }
}

QVariant KPLTextFrameTypeHandler::textFractionOfContent(const KPLContent *content) const
{
    return content ? content->attribute(KPLTextFrameFractionAttribute) : QVariant();
}

// An invalid variant removes the attribute, which displayWillBegin then reads as a fraction of 1.
// A valid one is stored as a double; its range is not checked here.
void KPLTextFrameTypeHandler::setTextFraction(const QVariant &fraction, KPLContent *content)
{
    if (!content)
        return;
    if (fraction.isValid())
        content->setAttribute(KPLTextFrameFractionAttribute, fraction.toDouble());
    else
        content->removeAttribute(KPLTextFrameFractionAttribute);
    content->informOwnersAboutChange();
}

// This getter writes: the first read of a content without a blend mode stores -1 in it, which is
// why it takes a non-const content. The value -1 stands for no blend mode of its own, and
// displayWillBegin leaves the context's mode alone for it. Unlike setBlendMode, this write does
// not inform the content's owners.
QVariant KPLTextFrameTypeHandler::blendModeOfContent(KPLContent *content) const
{
    if (!content)
        return {};
    QVariant mode = content->attribute(KPLTextFrameBlendModeAttribute);
    if (!mode.isValid()) {
        mode = qint64(-1);
        content->setAttribute(KPLTextFrameBlendModeAttribute, mode);
    }
    return mode;
}

void KPLTextFrameTypeHandler::setBlendMode(const QVariant &mode, KPLContent *content)
{
    if (!content)
        return;
    if (mode.isValid())
        content->setAttribute(KPLTextFrameBlendModeAttribute, mode.toLongLong());
    else
        content->removeAttribute(KPLTextFrameBlendModeAttribute);
    content->informOwnersAboutChange();
}

// Gives a content a fresh, empty text and full opacity. Run on a content that already has a text,
// it replaces that text, and setTextStorage carries the layout managers over to the new one.
void KPLTextFrameTypeHandler::initContent(KPLContent *content)
{
    auto storage = VRNTextStorage::textStorage();
    // Under a locale that names no language (C, POSIX: servers, containers)
    // new text would have none, so nothing to hyphenate or spell it with:
    // it takes English (United States), which has both. Under any other
    // locale it follows the user's language.
    if (QLocale().language() == QLocale::C)
        storage->setLocaleIdentifier(QStringLiteral("en_US"));
    setTextStorage(storage, content);
    setTextFraction(1.0, content);
}

// ---- The table

Rect KPLTextFrameTypeHandler::textCellRectOfContentRepresentation(
    const KPLRepresentation &table) const
{
    // A table without the attribute answers an empty rectangle, which the methods here take as
    // having no text cells.
    const QVariant value = table.attribute(KPLTextFrameTextCellRectAttribute);
    return value.isValid() ? rectFromString(value.toString()) : Rect();
}

void KPLTextFrameTypeHandler::setTextCellRect(const Rect &rect, KPLRepresentation &table)
{
    table.setAttribute(KPLTextFrameTextCellRectAttribute, stringFromRect(rect));
}

double
KPLTextFrameTypeHandler::barWidthOfContentRepresentation(const KPLRepresentation &table) const
{
    return table.attribute(KPLTextFrameBarWidthAttribute).toDouble();
}

// Negative, infinite and NaN widths are ignored; 0 is accepted. The width is stored for columns
// added later and also applied to the bar cells that exist now. With fixed text columns the frame
// changes its width by the difference; otherwise the old bounds are put back. Three columns of 100
// with bars of 12 make 324; bars of 20 would make 340, which is then brought back to 324.
void KPLTextFrameTypeHandler::setBarWidth(double width, KPLContentRepresentation &table)
{
    if (!std::isfinite(width) || width < 0)
        return;
    // The bounds must be read before the bar cells change, since tiling the rows afterwards can
    // alter the width of the table.
    const Rect savedBounds = table.pathBounds();
    const bool fixed = flagsOfTextContentRepresentation(table) & KPLTextFrameFixedColumnWidth;
    KPLEditingScope scope(table);
    table.addEditFlag(KPLRepresentationEditPathBounds, KPLRepresentation::staticClass());
    table.setAttribute(KPLTextFrameBarWidthAttribute, width);
    KPLCoreTableCellRectWalker walker(textCellRectOfContentRepresentation(table));
    qint64 row = 0, column = 0;
    while (walker.next(&row, &column))
        if (const auto cell = cellOfTableRepresentation(table, column, row);
            cell && cell->cellType() == KPLTextFrameBarCell)
            cell->setCellSize({width, cell->cellSize().height});
    tileRowsOfTableRepresentation(table, true);
    // The text columns absorb the change unless their width is fixed.
    if (!fixed)
        table.setPathBounds(savedBounds, KPLTransformMode::Keep);
}

quint64
KPLTextFrameTypeHandler::flagsOfTextContentRepresentation(const KPLRepresentation &table) const
{
    return table.attribute(KPLTextFrameFlagsAttribute).toULongLong();
}

void KPLTextFrameTypeHandler::setFlags(quint64 flags, KPLRepresentation &table)
{
    table.setAttribute(KPLTextFrameFlagsAttribute, flags);
}

// The transform mode follows the fixed-width flag in the same way as in removeTextColumns: Carry
// when the text columns keep their width, Keep when they may be stretched or squeezed.
void KPLTextFrameTypeHandler::setInsetOfContentRepresentation(const Rect &inset,
                                                              KPLRepresentation &table)
{
    setInset(inset, table,
             (flagsOfTextContentRepresentation(table) & KPLTextFrameFixedColumnWidth)
                 ? KPLTransformMode::Carry
                 : KPLTransformMode::Keep);
}

// Counts the text cells in the first row of the text cell rectangle and skips the bars between
// them. With {0, 0, 5, 1} it looks at columns 0 to 4 and finds text at 0, 2 and 4, so it answers
// 3. Without such a row the answer is 0.
quint64 KPLTextFrameTypeHandler::textColumnNumberOfContentRepresentation(
    const KPLRepresentation &table) const
{
    const Rect r = textCellRectOfContentRepresentation(table);
    const KPLTableRowRepresentationPtr row = rowRepresentationAtIndex(qint64(r.minY()), table);
    if (!row)
        return 0;
    quint64 count = 0;
    for (qint64 x = qint64(r.minX()); x < qint64(r.maxX()); ++x)
        if (const auto cell = row->cellAtIndex(x); cell && cell->cellType() == KPLTextFrameTextCell)
            ++count;
    return count;
}

// Sends the notifications on the frame's shape representation rather than on the table. Call it
// with the same keys before and after a change, first with did false and then with did true, so
// that observers get matched pairs. A table without a shape has nobody to tell.
void KPLTextFrameTypeHandler::announceColumnChange(KPLContentRepresentation &table,
                                                   const QStringList &keys, bool did)
{
    const auto shape = table.shapeRepresentation();
    if (!shape)
        return;
    for (const QString &key : keys) {
        if (did)
            shape->didChangeValueForKey(key);
        else
            shape->willChangeValueForKey(key);
    }
}

// Works out the difference to the present count and appends or removes that many text columns.
// Going from 2 to 4 appends two, each as wide as the column at the right edge; going from 3 to 1
// removes two. The column width is announced along with the count, because in a frame without
// fixed columns the widths change to make room.
void KPLTextFrameTypeHandler::setTextColumnNumber(KPLContentRepresentation &table, quint64 count)
{
    // A frame always keeps one column.
    count = std::max<quint64>(count, 1);
    const QStringList keys{MultiColumnKey, ColumnWidthKey, ColumnNumberKey};
    announceColumnChange(table, keys, false);
    {
        // The block ends the editing scope before the did-change notifications go out, so
        // observers read the table after the edit is closed.
        KPLEditingScope scope(table);
        table.addEditFlag(KPLRepresentationEditPathBounds, KPLRepresentation::staticClass());
        const qint64 current = qint64(textColumnNumberOfContentRepresentation(table));
        const qint64 difference = qint64(count) - current;
        if (difference > 0)
            appendTextColumns(difference, table, textColAppendWidth(table));
        else if (difference < 0 && current > 1)
            removeTextColumns(-difference, table);
    }
    announceColumnChange(table, keys, true);
}

// ---- Text containers

KPLTextContainerRepresentationPtr
KPLTextFrameTypeHandler::textContainerRepresentationOfCell(const KPLRepresentationPtr &cell)
{
    // A null cell, a cell of another kind and a cell whose content is not a text container all
    // answer null. Callers can therefore pass the result of a cell lookup straight in.
    auto *tableCell = dynamic_cast<KPLTableCellRepresentation *>(cell.get());
    return tableCell
               ? std::dynamic_pointer_cast<KPLTextContainerRepresentation>(tableCell->cellContent())
               : nullptr;
}

KPLTextContainerRepresentationPtr
KPLTextFrameTypeHandler::textContainerRepresentationAtRowIndex(const KPLRepresentation &table,
                                                               qint64 row, qint64 column) const
{
    return textContainerRepresentationOfCell(cellOfTableRepresentation(table, column, row));
}

KPLCoreTableFrameTypeHandler_CellEnumerator
KPLTextFrameTypeHandler::textCellEnumeratorForContentRepresentation(
    const KPLRepresentationPtr &table, quint64 cellType)
{
    return cellRepresentationEnumeratorForTableRepresentation(
        table, cellType, textCellRectOfContentRepresentation(*table));
}

namespace {

// The objects of a list that are of a kind, in list order.
template <qsizetype N>
void collectObjectsOfKind(const KPLObject &owner, const platform::Class &kind,
                          QVarLengthArray<const KPLObjectPtr *, N> &into)
{
    // Collects pointers to the shared pointers inside the owner's own list, which avoids copying
    // them. They stay valid only while that list is unchanged, so nothing may add or remove
    // objects while the result is in use. An owner without downlinks adds nothing.
    if (const KPLObjectList *listed = owner.downlinks())
        for (const KPLObjectPtr &object : *listed)
            if (object->isKindOf(kind))
                into.append(&object);
}

// The text containers of a table's text cells, in text flow order: the cells
// of the text cell rectangle row by row and left to right. Each row's cells
// are read once rather than looked up cell by cell.
void appendTextContainerRepresentationsOfTable(const KPLTextFrameTypeHandler &handler,
                                               const KPLRepresentation &table,
                                               QList<KPLTextContainerRepresentationPtr> &into)
{
    // The containers are appended to whatever the list already holds, which lets the callers
    // gather several tables into one list in table order.
    const Rect cellRect = handler.textCellRectOfContentRepresentation(table);
    const qint64 x = qint64(cellRect.minX());
    const qint64 y = qint64(cellRect.minY());
    const qint64 columns = qint64(cellRect.size.width);
    const qint64 rowCount = qint64(cellRect.size.height);
    if (columns <= 0 || rowCount <= 0)
        return;
    QVarLengthArray<const KPLObjectPtr *, 4> rows;
    collectObjectsOfKind(table, KPLTableRowRepresentation::staticClass(), rows);
    QVarLengthArray<const KPLObjectPtr *, 8> cells;
    // The loops are bounded both by the rectangle and by the rows and cells that exist. A
    // rectangle that reaches past the table yields fewer containers instead of an out-of-range
    // access, and a negative origin starts at 0.
    for (qint64 row = std::max<qint64>(y, 0); row < y + rowCount && row < rows.size(); ++row) {
        cells.clear();
        collectObjectsOfKind(**rows[row], KPLTableCellRepresentation::staticClass(), cells);
        for (qint64 column = std::max<qint64>(x, 0); column < x + columns && column < cells.size();
             ++column) {
            // The static cast holds because collectObjectsOfKind let through only objects of the
            // table cell kind.
            const auto *cell =
                static_cast<const KPLTableCellRepresentation *>(cells[column]->get());
            if (cell->cellType() != KPLTextFrameTextCell)
                continue;
            // The cell's content: its first sub-representation.
            QVarLengthArray<const KPLObjectPtr *, 1> content;
            collectObjectsOfKind(*cell, KPLRepresentation::staticClass(), content);
            // A text cell that is empty, or whose first sub-representation is not a text
            // container, is passed over without leaving a gap. Positions in the result therefore
            // match column numbers only when each text cell has its container.
            if (!content.isEmpty())
                if (auto container = platform::cachedPointerCast<KPLTextContainerRepresentation>(
                        *content.first()))
                    into << container;
        }
    }
}

} // namespace

QList<KPLTextContainerRepresentationPtr>
KPLTextFrameTypeHandler::textContainerRepresentationsOfContentRepresentation(
    const KPLRepresentation &table)
{
    QList<KPLTextContainerRepresentationPtr> containers;
    if (const KPLTextFrameTypeHandler *handler = sharedHandler())
        appendTextContainerRepresentationsOfTable(*handler, table, containers);
    return containers;
}

QList<KPLTextContainerRepresentationPtr>
KPLTextFrameTypeHandler::textContainerRepresentationsOfContentRepresentations(
    const QList<KPLContentRepresentationPtr> &tables)
{
    QList<KPLTextContainerRepresentationPtr> containers;
    const KPLTextFrameTypeHandler *handler = sharedHandler();
    for (const KPLContentRepresentationPtr &table : tables)
        if (table && handler)
            appendTextContainerRepresentationsOfTable(*handler, *table, containers);
    return containers;
}

// Lists the containers table by table in the order of the pipe's representations, and in flow
// order within each table. Attaching a layout manager adds text containers in this same order, so
// it decides where the text runs next.
QList<KPLTextContainerRepresentationPtr>
KPLTextFrameTypeHandler::textContainerRepresentationsOfContentPipe(const KPLContentPipe &pipe)
{
    return textContainerRepresentationsOfContentRepresentations(pipe.pipedContentRepresentations());
}

// The indexes are positions in the pipe's full container list, not in the list passed in. For a
// pipe with containers A, B, C and D, asking for D and B gives 1 and 3. Containers that belong to
// another pipe are ignored.
IndexSet KPLTextFrameTypeHandler::indexesOfTextContainerRepresentations(
    const QList<KPLTextContainerRepresentationPtr> &list, const KPLContentPipe &pipe)
{
    IndexSet indexes;
    const auto all = textContainerRepresentationsOfContentPipe(pipe);
    for (qsizetype i = 0; i < all.size(); ++i)
        if (list.contains(all[i]))
            indexes.add(i);
    return indexes;
}

// ---- Cells and column widths

bool KPLTextFrameTypeHandler::contentRepresentationHasIdenticalTextCellSizes(
    const KPLRepresentation &table, Size *size) const
{
    // The cell in the bottom right corner of the rectangle is the yardstick for the others. Its
    // size is written out before the comparison, so the caller gets it even when the answer is
    // false. Bar cells do not take part.
    const Rect r = textCellRectOfContentRepresentation(table);
    const auto last = cellOfTableRepresentation(table, qint64(r.maxX()) - 1, qint64(r.maxY()) - 1);
    const Size lastSize = last ? last->pathBounds().size : Size();
    if (size)
        *size = lastSize;
    KPLCoreTableCellRectWalker walker(r);
    qint64 row = 0, column = 0;
    while (walker.next(&row, &column)) {
        const auto cell = cellOfTableRepresentation(table, column, row);
        if (cell && cell->cellType() == KPLTextFrameTextCell && cell->pathBounds().size != lastSize)
            return false;
    }
    return true;
}

// Gives the text cells one common size and leaves the bars alone. The frame is not held to its old
// bounds afterwards, so its size follows from the new cells.
void KPLTextFrameTypeHandler::setTextCellSizes(KPLContentRepresentation &table, const Size &size)
{
    KPLEditingScope scope(table);
    table.addEditFlag(KPLRepresentationEditPathBounds, KPLRepresentation::staticClass());
    KPLCoreTableCellRectWalker walker(textCellRectOfContentRepresentation(table));
    qint64 row = 0, column = 0;
    while (walker.next(&row, &column)) {
        const auto cell = cellOfTableRepresentation(table, column, row);
        // The new bounds are centred on the cell's own origin: 100 by 50 becomes {-50, -25, 100,
        // 50}. The rows are tiled after the loop to put the resized cells side by side again.
        if (cell && cell->cellType() == KPLTextFrameTextCell)
            cell->setPathBounds({-size.width / 2, -size.height / 2, size.width, size.height},
                                KPLTransformMode::Keep);
    }
    tileRowsOfTableRepresentation(table, true);
}

// Fills only text cells that have no text container yet, so running it again changes nothing. It
// finds the cells through the stored rectangle and takes each container's size from its cell, so
// both must be up to date before the call.
void KPLTextFrameTypeHandler::fixTextCellContent(KPLContentRepresentation &table)
{
    const auto pipe = table.contentPipe();
    KPLCoreTableCellRectWalker walker(textCellRectOfContentRepresentation(table));
    qint64 row = 0, column = 0;
    while (walker.next(&row, &column)) {
        const auto cell = cellOfTableRepresentation(table, column, row);
        if (!cell || cell->cellType() != KPLTextFrameTextCell ||
            textContainerRepresentationOfCell(cell))
            continue;
        auto container = KPLTextContainerRepresentation::representationWithSize(cell->cellSize());
        cell->setCellContent(container);
        // A column made inside a pipe belongs to it at once.
        if (pipe)
            container->setAssociatedContentPipe(pipe);
    }
}

// Answers the width of the column at the right edge of the text cell rectangle, so that a new
// column matches its neighbour.
double KPLTextFrameTypeHandler::textColAppendWidth(const KPLRepresentation &table) const
{
    const Rect r = textCellRectOfContentRepresentation(table);
    return columnWidthOfTableRepresentation(table, qint64(r.maxX()) - 1);
}

void KPLTextFrameTypeHandler::appendTextColumnsToFitInWidth(KPLContentRepresentation &table,
                                                            double width)
{
    // The first test keeps a zero width out of the division, and the second keeps infinity and NaN
    // out of the conversion to an integer. The count is rounded down: 250 over columns of 100
    // gives 2, and 76 gives none.
    const double columnWidth = textColAppendWidth(table);
    if (columnWidth <= 0 || !std::isfinite(width))
        return;
    const qint64 count = qint64(std::floor(width / columnWidth));
    if (count > 0)
        appendTextColumns(count, table, columnWidth);
}

// Adds pairs of one bar and one text column at the right edge. With fixed columns the frame grows
// by the width of the pairs; otherwise the old bounds are restored and the columns share the
// space. The containers are made last, when the cells have their final size.
void KPLTextFrameTypeHandler::appendTextColumns(qint64 count, KPLContentRepresentation &table,
                                                double textCellWidth)
{
    if (count <= 0)
        return;
    const Rect savedBounds = table.pathBounds();
    const bool fixed = flagsOfTextContentRepresentation(table) & KPLTextFrameFixedColumnWidth;
    const double barWidth = barWidthOfContentRepresentation(table);
    Rect r = textCellRectOfContentRepresentation(table);
    // The lambda holds the rectangle by reference, so it sees the growth made in the loop below.
    // Bar cells get the fixed-width flag so that resizing falls on the text columns; text cells
    // have their flags cleared.
    const auto markColumn = [&](qint64 column, quint64 type) {
        for (qint64 row = qint64(r.minY()); row < qint64(r.maxY()); ++row)
            if (const auto cell = cellOfTableRepresentation(table, column, row)) {
                cell->setCellType(type);
                cell->setCellFlags(type == KPLTextFrameBarCell ? quint64(KPLTableCellFixedWidth)
                                                               : 0);
            }
    };
    // The rectangle must grow after each insertion and before the marking, because the new column
    // is addressed as its last one. Starting from {0, 0, 3, 1}, the bar goes in at column 3 and
    // the text at column 4, which leaves {0, 0, 5, 1}.
    for (qint64 i = 0; i < count; ++i) {
        insertColumnToTableRepresentation(table, qint64(r.maxX()), barWidth,
                                          KPLTransformMode::Carry);
        r.size.width += 1;
        markColumn(qint64(r.maxX()) - 1, KPLTextFrameBarCell);
        insertColumnToTableRepresentation(table, qint64(r.maxX()), textCellWidth,
                                          KPLTransformMode::Carry);
        r.size.width += 1;
        markColumn(qint64(r.maxX()) - 1, KPLTextFrameTextCell);
    }
    // The grown rectangle has to be stored before the calls below, since fixTextCellContent reads
    // it from the table and would otherwise miss the new cells.
    setTextCellRect(r, table);
    tileRowsOfTableRepresentation(table, false);
    // This goes through the handler's own setBoundsOfContent, which announces the changed column
    // width. Inside setTextColumnNumber that makes a nested pair of notifications for the same
    // key.
    if (!fixed)
        setBoundsOfContent(savedBounds, table.content().get(), &table);
    fixTextCellContent(table);
}

// Takes text columns away from the right, each together with the bar before it. The last column
// stays whatever the count: asking for nine out of three stops when the rectangle is one cell
// wide.
void KPLTextFrameTypeHandler::removeTextColumns(qint64 count, KPLContentRepresentation &table)
{
    const KPLTransformMode mode =
        (flagsOfTextContentRepresentation(table) & KPLTextFrameFixedColumnWidth)
            ? KPLTransformMode::Carry
            : KPLTransformMode::Keep;
    Rect r = textCellRectOfContentRepresentation(table);
    // Two table columns go for each text column. With {0, 0, 5, 1} and a count of 1, columns 4 and
    // 3 are removed and {0, 0, 3, 1} remains. The rectangle is stored after each removal, so it
    // matches the table at every step.
    for (qint64 i = 0; i < 2 * count && r.size.width > 1; ++i) {
        const qint64 column = qint64(r.maxX()) - 1;
        // The text of a removed column flows on into the next container.
        for (const auto &cell : removeColumnFromTableRepresentation(table, column, mode))
            if (const auto container = textContainerRepresentationOfCell(cell))
                container->setAssociatedContentPipe(nullptr);
        r.size.width -= 1;
        setTextCellRect(r, table);
    }
    tileRowsOfTableRepresentation(table, false);
}

// Resizes a frame with fixed column widths by changing the number of columns. The height is taken
// from the requested size, but the width is whatever the resulting columns add up to. An unchanged
// width does nothing here; setBoundsOfContent handles that case itself.
void KPLTextFrameTypeHandler::adjustTextColumnCountForNewTableSize(KPLContentRepresentation &table,
                                                                   const Size &size)
{
    const Rect current = table.pathBounds();
    if (size.width > current.width()) {
        appendTextColumnsToFitInWidth(table, size.width - current.width());
        const Rect now = boundsOfContent(table.content().get(), &table);
        // Calls the base class directly, because this class's own setBoundsOfContent can lead back
        // into this method for a frame with fixed columns. The bounds are read again first, since
        // the appended columns have changed the width.
        KPLCoreTableFrameTypeHandler::setBoundsOfContent(
            {-now.width() / 2, -size.height / 2, now.width(), size.height}, table.content().get(),
            &table);
    } else if (size.width < current.width()) {
        Rect cut = current;
        cut.size.width = size.width;
        // Finds the text cells that the narrower outline still covers, limited to the present text
        // cell rectangle. The two tests that follow keep at least one column and one row, so that
        // even a tiny size leaves a place for text.
        Rect keep = cellRectOfTableRepresentation(table, cut, KPLTextFrameTextCell)
                        .intersected(textCellRectOfContentRepresentation(table));
        if (keep.size.width <= 0)
            keep.size.width = 1;
        if (keep.size.height <= 0)
            keep.size.height = 1;
        const Rect r = textCellRectOfContentRepresentation(table);
        // Runs from right to left so that the indexes of the columns still to be removed stay
        // valid. If {0, 0, 3, 1} is kept out of {0, 0, 5, 1}, it removes column 4 and then column
        // 3. Their containers leave the pipe, so no text is laid out in them any more.
        for (qint64 column = qint64(r.maxX()) - 1; column >= qint64(keep.maxX()); --column)
            for (const auto &cell :
                 removeColumnFromTableRepresentation(table, column, KPLTransformMode::Carry))
                if (const auto container = textContainerRepresentationOfCell(cell))
                    container->setAssociatedContentPipe(nullptr);
        setTextCellRect(keep, table);
        tileRowsOfTableRepresentation(table, false);
        const Rect now = boundsOfContent(table.content().get(), &table);
        KPLCoreTableFrameTypeHandler::setBoundsOfContent(
            {-now.width() / 2, -size.height / 2, now.width(), size.height}, table.content().get(),
            &table);
    }
}

// ---- Content type handler

void KPLTextFrameTypeHandler::initTableContentRepresentation(
    KPLContentRepresentation &table, const std::shared_ptr<KPLContent> &content, const Rect &bounds,
    qint64 rows, qint64 columns)
{
    setFlags(0, table);
    table.setAttribute(KPLTextFrameBarWidthAttribute, DefaultBarWidth);
    // Turns a number of text columns into a number of table columns by counting the bars between
    // them: 3 becomes 5 and 2 becomes 3. One column needs no bar, and 0 or a negative number is
    // raised to 1.
    const qint64 tableColumns = columns < 2 ? std::max<qint64>(columns, 1) : 2 * columns - 1;
    // The base class gets no content here. The content is set at the end, once the cells have
    // their types and the text cell rectangle is stored.
    KPLCoreTableFrameTypeHandler::initTableContentRepresentation(table, nullptr, bounds, rows,
                                                                 tableColumns);
    bool text = true;
    for (const KPLTableRowRepresentationPtr &row : rowRepresentations(table)) {
        for (const KPLTableCellRepresentationPtr &cell : row->cells()) {
            cell->setCellType(text ? KPLTextFrameTextCell : KPLTextFrameBarCell);
            if (!text) {
                // The bar takes its width at once and is flagged as fixed, so that later changes
                // of the table's width are left to the text columns.
                cell->setCellSize({DefaultBarWidth, cell->cellSize().height});
                cell->setCellFlags(KPLTableCellFixedWidth);
            }
            text = !text;
        }
        row->tile();
    }
    setTextCellRect({0, 0, double(tableColumns), double(rows)}, table);
    if (content)
        table.setContent(content);
}

// The base class has to set up the table first, since the text containers are put into cells that
// must already exist. The shape may be null; then only its clipping flag is left out.
void KPLTextFrameTypeHandler::initContentRepresentation(KPLContentRepresentation *representation,
                                                        KPLContent *content,
                                                        KPLShapeRepresentation *shape)
{
    if (!representation)
        return;
    KPLCoreTableFrameTypeHandler::initContentRepresentation(representation, content, shape);
    fixTextCellContent(*representation);
    // Text frames do not clip their text.
    if (shape)
        shape->changeRepresentationFlag(KPLRepresentationOutlineIsClippingPath, false);
}

// Takes one of three ways. Without fixed columns the base class resizes the table and a new column
// width is announced. With fixed columns and the same width, as when only the height changes, the
// base class does it without any announcement. With fixed columns and another width, columns are
// added or removed and the new count is announced.
void KPLTextFrameTypeHandler::setBoundsOfContent(const Rect &bounds, KPLContent *content,
                                                 KPLContentRepresentation *table)
{
    if (!table)
        return;
    const bool fixed = flagsOfTextContentRepresentation(*table) & KPLTextFrameFixedColumnWidth;
    if (!fixed) {
        announceColumnChange(*table, {ColumnWidthKey}, false);
        KPLCoreTableFrameTypeHandler::setBoundsOfContent(bounds, content, table);
        announceColumnChange(*table, {ColumnWidthKey}, true);
    } else if (bounds.width() == table->pathBounds().width()) {
        KPLCoreTableFrameTypeHandler::setBoundsOfContent(bounds, content, table);
    } else {
        const QStringList keys{ColumnNumberKey, MultiColumnKey};
        announceColumnChange(*table, keys, false);
        adjustTextColumnCountForNewTableSize(*table, bounds.size);
        announceColumnChange(*table, keys, true);
    }
}

// Brings the frame's outline to the table's bounds after an edit of the table;
// processEditingOfSuperRepresentation covers the other direction. It does nothing while the shape
// is itself being edited, while a sync is running, or when the table's bounds are empty or already
// match.
void KPLTextFrameTypeHandler::processEditingForContentRepresentation(
    KPLContentRepresentation *table)
{
    if (!table || frameSyncInProgress)
        return;
    const auto shape = table->shapeRepresentation();
    if (!shape || shape->isEditing())
        return;
    const Rect tableBounds = table->pathBounds();
    if (tableBounds == shape->pathBounds() || tableBounds.isEmpty())
        return;
    // The flag is set before the shape is edited, because ending that edit can call back into this
    // handler, which would start the sync again. It is shared by all text frames, so it also holds
    // back syncs of other frames until this one is done.
    frameSyncInProgress = true;
    shape->beginEditing();
    if (shape->editFlagsForClass(KPLRepresentation::staticClass()) == 0)
        shape->addEditFlag(KPLRepresentationEditPathBounds, KPLRepresentation::staticClass());
    shape->setPathBoundsKeepingPoint(4, KPLTransformMode::Carry, tableBounds);
    shape->endEditing();
    frameSyncInProgress = false;
}

// Runs when the frame around the table has been edited. First the table is offered the frame's
// size, then the frame takes whatever bounds the table settled on, so the table has the last word.
void KPLTextFrameTypeHandler::processEditingOfSuperRepresentation(KPLRepresentation *shape,
                                                                  KPLContentRepresentation *table)
{
    if (!shape || !table || frameSyncInProgress)
        return;
    frameSyncInProgress = true;
    // A frame whose outline was resized before its table followed gives the
    // table its size first; the table may then snap to whole columns.
    const Rect shapeBounds = shape->pathBounds();
    if (table->pathBounds().size != shapeBounds.size && !shapeBounds.isEmpty())
        shape->updateSubRepresentationsGeometry(shapeBounds, table->pathBounds(),
                                                KPLTransformMode::Carry);
    // The bounds are read again because the table may not have taken the size it was offered.
    // Fixed columns of 100 with bars of 12 make 324; offered 400, the extra 76 holds no further
    // column, the table stays at 324 and the frame returns to that width.
    const Rect tableBounds = table->pathBounds();
    if (tableBounds != shape->pathBounds() && !tableBounds.isEmpty())
        shape->setPathBoundsKeepingPoint(4, KPLTransformMode::Carry, tableBounds);
    frameSyncInProgress = false;
}

// Prepares the current graphics context in phase 0, before the contents are drawn. The alpha and
// blend mode are set without saving the graphics state here, so they stay in force for the drawing
// that follows.
void KPLTextFrameTypeHandler::displayWillBegin(quint64, int phase, KPXAbstractView *view,
                                               KPLContentRepresentation *table)
{
    if (phase != 0 || !view || !table)
        return;
    const auto content = table->content();
    if (!content || !isContentValid(content.get()))
        return;
    GraphicsContext *context = GraphicsContext::current();
    if (!context)
        return;
    const QVariant fraction = textFractionOfContent(content.get());
    const std::shared_ptr<VRNContext> drawing = VRNContext::currentContext();
    const QVariant inherited = drawing ? drawing->stateForKey(QStringLiteral("alpha")) : QVariant();
    const double alpha = inherited.isValid() ? inherited.toDouble() : 1.0;
    // The text's own fraction is multiplied by the alpha of the surrounding drawing, so nested
    // transparency adds up: a fraction of 0.5 inside an alpha of 0.8 gives 0.4. A missing value on
    // either side counts as 1.
    context->setAlpha((fraction.isValid() ? fraction.toDouble() : 1.0) * alpha);
    const qint64 mode = blendModeOfContent(content.get()).toLongLong();
    if (mode >= 0)
        context->setBlendMode(BlendMode(mode));
}

// Lets the base class draw first and then, in phase 1, adds dotted guides along the rows and
// columns. The guides are an editing aid: they are left out when drawing for output, and otherwise
// appear only with the help-line flag or while the frame's view is selected.
void KPLTextFrameTypeHandler::drawContentsRect(const Rect &rect, quint64 flags, int phase,
                                               KPXAbstractView *view,
                                               KPLContentRepresentation *table)
{
    KPLCoreTableFrameTypeHandler::drawContentsRect(rect, flags, phase, view, table);
    constexpr quint64 ForOutput = 0x10000000;
    constexpr quint64 ShowHelpLines = 0x40;
    if (phase != 1 || !table || !view || (flags & ForOutput))
        return;
    auto *contentView = dynamic_cast<KPLContentRepresentationView *>(view);
    const auto shapeView = contentView ? contentView->shapeRepresentationView() : nullptr;
    const bool selected = shapeView && shapeView->isSelected();
    if (!(flags & ShowHelpLines) && !selected)
        return;
    GraphicsContext *context = GraphicsContext::current();
    if (!context)
        return;
    const QList<KPLTableRowRepresentationPtr> rows = rowRepresentations(*table);
    if (rows.isEmpty())
        return;
    BezierPath lines;
    // Each row gives its top edge and the last row also its bottom edge. Vertical lines come from
    // the cells of the first row only, again with one closing line. One row with five cells thus
    // makes two horizontal and six vertical lines.
    for (const KPLTableRowRepresentationPtr &row : rows) {
        const Rect b = row->transformedBounds();
        lines.moveTo({b.minX(), b.minY()});
        lines.lineTo({b.maxX(), b.minY()});
    }
    const Rect last = rows.back()->transformedBounds();
    lines.moveTo({last.minX(), last.maxY()});
    lines.lineTo({last.maxX(), last.maxY()});
    const KPLTableRowRepresentationPtr first = rows.front();
    const Rect firstBounds = first->transformedBounds();
    const QList<KPLTableCellRepresentationPtr> cells = first->cells();
    for (const KPLTableCellRepresentationPtr &cell : cells) {
        // The cell's bounds are in the coordinates of its row, so they go through the row's
        // transform before they are combined with the row's own bounds, which are already
        // transformed.
        const Rect c = vrnappkit::transformRect(first->transform(), cell->transformedBounds());
        lines.moveTo({c.minX(), firstBounds.minY()});
        lines.lineTo({c.minX(), firstBounds.maxY()});
    }
    if (!cells.isEmpty()) {
        const Rect c =
            vrnappkit::transformRect(first->transform(), cells.back()->transformedBounds());
        lines.moveTo({c.maxX(), firstBounds.minY()});
        lines.lineTo({c.maxX(), firstBounds.maxY()});
    }
    context->saveGState();
    context->setStrokeColor(Color::deviceGray(0.5));
    lines.setLineDash({1, 1}, 0);
    VRNAppKit::strokeAsHelpPath(lines);
    context->restoreGState();
}

// A content receives its empty text at the moment this handler is added to it. Objects of other
// kinds are left alone.
void KPLTextFrameTypeHandler::hasBeenAddedToObject(KPLObject *object)
{
    if (auto *content = dynamic_cast<KPLContent *>(object))
        initContent(content);
}

bool KPLTextFrameTypeHandler::isContentEmpty(KPLContent *content)
{
    const auto storage = textStorageOfContent(content);
    return !storage || storage->length() == 0;
}

// The storage's owner follows the content in and out of the document model: it is set here and
// cleared in kplContentWillBeRemovedFromDocumentModel. This also gives an owner to a text that
// contentHasBeenCopied put into a copy without setting one.
void KPLTextFrameTypeHandler::kplContentHasBeenAddedToDocumentModel(KPLContent *content,
                                                                    KPLObject *model)
{
    Super::kplContentHasBeenAddedToDocumentModel(content, model);
    if (const auto storage = textStorageOfContent(content))
        storage->setOwner(std::static_pointer_cast<KPLObject>(content->selfObject()));
}

void KPLTextFrameTypeHandler::kplContentWillBeRemovedFromDocumentModel(KPLContent *content,
                                                                       KPLObject *model)
{
    Super::kplContentWillBeRemovedFromDocumentModel(content, model);
    if (const auto storage = textStorageOfContent(content))
        storage->setOwner(nullptr);
}

// A content read without its text is only reported in the log; loading goes on with the base
// class. Other methods here cope with it, since they treat a missing storage as no text.
void KPLTextFrameTypeHandler::contentHasBeenInitedWithCoder(KPLContent *content,
                                                            KeyedUnarchiver &coder)
{
    if (!textStorageOfContent(content))
        platform::log(QStringLiteral("Warning: No text storage found for content:%1")
                          .arg(content ? content->description() : QString()));
    Super::contentHasBeenInitedWithCoder(content, coder);
}

// Reference copies, which are specs 1 and 4 here, go on sharing the original's storage. For other
// copies the new storage is written straight into the attribute. Going through setTextStorage
// would take the owner away from the shared storage and move its layout managers to the copy,
// which would detach the original's frames from their text.
void KPLTextFrameTypeHandler::contentHasBeenCopied(KPLContent *original, QORCopySpec copySpec,
                                                   KPLContent *copy)
{
    const bool referenceCopy = copySpec == 1 || copySpec == 4;
    const auto storage = textStorageOfContent(copy);
    if (!referenceCopy && !storage)
        platform::log(QStringLiteral("Warning: No text storage found for content"));
    // A copy that still holds the original's text would change with it: it
    // gets a text of its own.
    if (!referenceCopy && storage && storage == textStorageOfContent(original))
        copy->setAttribute(KPLTextFrameTextAttribute,
                           toVariant(std::static_pointer_cast<Object>(storage->copyStorage())));
    Super::contentHasBeenCopied(original, copySpec, copy);
}

QString KPLTextFrameTypeHandler::pasteActionName() const
{
    return QStringLiteral("Paste Text");
}

QString KPLTextFrameTypeHandler::importActionName() const
{
    return QStringLiteral("Import Text File");
}

// A lookup that gives back the key itself counts as not found and answers a null string, so
// callers can tell a missing name from a real one.
QString KPLTextFrameTypeHandler::presentableContentRepresentationPropertyNameForKey(
    const QString &key) const
{
    const QString name =
        VRNSorvinaCore::localizedString(key, QStringLiteral("KPLTextFrameTypeHandler"));
    return name == key ? QString() : name;
}

// ---- Document-wide lists

QList<std::shared_ptr<VRNTextStorage>>
KPLTextFrameTypeHandler::textStoragesOfDocument(const KPLObject &model)
{
    // Each storage is listed once even when several contents share it, as reference copies do. The
    // list stays empty when the model is not a KPLDoc or has no text content type.
    QList<std::shared_ptr<VRNTextStorage>> storages;
    const auto *doc = dynamic_cast<const KPLDoc *>(&model);
    const auto type = doc ? doc->contentTypeForKey(KPLTextContentType) : nullptr;
    KPLTextFrameTypeHandler *handler = sharedHandler();
    if (!type || !handler)
        return storages;
    for (const KPLObjectPtr &object : type->allObjects()) {
        auto *content = dynamic_cast<KPLContent *>(object.get());
        // An object of the wrong kind is reported and skipped, so one bad entry does not hide the
        // texts of the rest.
        if (!content) {
            VRN_REPORT_ERROR(object, &staticClass(),
                             QStringLiteral("typed segment of type KPLTextFrameTypeHandler is not "
                                            "a KPLContent segment. It should be."));
            continue;
        }
        if (auto storage = handler->textStorageOfContent(content);
            storage && !storages.contains(storage))
            storages << storage;
    }
    return storages;
}

// Relies on each storage being listed once, so the managers of a shared text are not repeated.
// Layout managers that are not VRNLayoutManager objects are left out.
QList<std::shared_ptr<VRNLayoutManager>>
KPLTextFrameTypeHandler::layoutManagersOfDocument(const KPLObject &model)
{
    QList<std::shared_ptr<VRNLayoutManager>> managers;
    for (const auto &storage : textStoragesOfDocument(model))
        for (const auto &manager : storage->layoutManagers())
            if (auto layoutManager = std::dynamic_pointer_cast<VRNLayoutManager>(manager))
                managers << layoutManager;
    return managers;
}

// Answers null when the manager could not be attached, for example because the pipe has no content
// or its content has no text.
std::shared_ptr<VRNLayoutManager>
KPLTextFrameTypeHandler::makeLayoutManagerForContentPipe(KPLContentPipe &pipe)
{
    auto manager = create<VRNLayoutManager>();
    return attachLayoutManagerToContentPipe(manager, pipe) ? manager : nullptr;
}

// Sets the manager up fully before the storage learns of it: first the hyphenation factor, then
// one text container for each container of the pipe in flow order. Adding it to the storage last
// means that layout starts with all its containers in place. The containers are appended, so the
// manager should come without any. On false, neither the manager nor the storage has been changed.
bool KPLTextFrameTypeHandler::attachLayoutManagerToContentPipe(
    const std::shared_ptr<VRNLayoutManager> &manager, KPLContentPipe &pipe)
{
    KPLTextFrameTypeHandler *handler = sharedHandler();
    const auto content = pipe.content();
    const auto storage = handler ? handler->textStorageOfContent(content.get()) : nullptr;
    if (!storage || !manager)
        return false;
    manager->setHyphenationFactor(handler->hyphenationFactorOfContentPipe(pipe));
    for (const KPLTextContainerRepresentationPtr &container :
         textContainerRepresentationsOfContentPipe(pipe))
        manager->addTextContainer(container->makeTextContainer());
    storage->addLayoutManager(manager);
    return true;
}
