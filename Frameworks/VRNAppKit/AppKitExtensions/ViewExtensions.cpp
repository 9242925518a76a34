/*
 * Adds selection, scrolling and branch handling to table and outline views, and small lookups for
 * split views and file types. Selections are handled as row indexes where rectangles are needed
 * and as item pointers where rows may shift, as when whole trees open or close. Tables and
 * outlines share one scrolling helper, fed with the union of the row rectangles. The branch
 * functions walk the tree through the outline's data source. An initialiser at the end registers
 * the actions and the key handler on the outline view class.
 */
#include "AppKitExtensions/ViewExtensions.h"

#include "Foundation/TypeIdentifier.h"
#include "Interface/Event.h"
#include "Interface/OutlineView.h"
#include "Interface/SplitView.h"
#include "Interface/TableView.h"

#include <algorithm>
#include <functional>
#include <unordered_set>

using namespace platform;

namespace VRNAppKit {

namespace {

// Scrolls a rectangle of an item view's content by the visibility rule.
template <class ItemView>
void scrollToVisibility(ItemView &view, Rect selection, unsigned visibility)
{
    // The zero rectangle means that no row is selected; going on with it would scroll towards the
    // content's origin.
    if (visibility == 0 || selection == Rect())
        return;
    if (visibility == 1) {
        view.scrollContentRectToVisible(selection);
        return;
    }
    if (visibility != 2)
        return;
    // A selection that is already wholly visible stays where it is, even when it is off centre.
    const Rect visible = view.visibleContentRect();
    if (visible.containsRect(selection))
        return;
    // Centring pads the rectangle to the full visible height. With 100 visible and a selection
    // from 200 to 220, spare is 80 and the rectangle becomes 160 to 260, with the selection in its
    // middle. A selection taller than the view is cut to the visible height instead, keeping its
    // top.
    const double spare = visible.height() - selection.height();
    if (spare > 0)
        selection = Rect(selection.minX(), selection.minY() - spare / 2, selection.width(),
                         selection.height() + spare);
    else
        selection.size.height = visible.height();
    view.scrollContentRectToVisible(selection);
}

// No rows give the zero rectangle, which scrollToVisibility ignores.
Rect unionOfRows(const std::function<Rect(int)> &rectOfRow, const IndexSet &rows)
{
    Rect result;
    for (qint64 row : rows.indexes())
        result = result.united(rectOfRow(int(row)));
    return result;
}

} // namespace

Rect rectOfSelectedRows(const TableView &table)
{
    return unionOfRows([&](int row) { return table.rectOfRow(row); }, table.selectedRowIndexes());
}

void scrollSelectedRowsToVisibility(TableView &table, unsigned visibility)
{
    scrollToVisibility(table, rectOfSelectedRows(table), visibility);
}

ObjectPtr selectedItem(const OutlineView &outline)
{
    const IndexSet rows = outline.selectedRowIndexes();
    return rows.count() == 1 ? outline.itemAtRow(int(rows.firstIndex())) : nullptr;
}

void setSelectedItem(OutlineView &outline, const ObjectPtr &item, unsigned visibility)
{
    // Null clears the selection here, because setSelectedItems would take an empty list as a
    // request to change nothing.
    if (!item) {
        outline.selectRowIndexes(IndexSet(), false);
        return;
    }
    setSelectedItems(outline, {item}, visibility);
}

QList<ObjectPtr> selectedItems(const OutlineView &outline)
{
    QList<ObjectPtr> items;
    for (qint64 row : outline.selectedRowIndexes().indexes())
        if (ObjectPtr item = outline.itemAtRow(int(row)))
            items.append(item);
    return items;
}

void setSelectedItems(OutlineView &outline, const QList<ObjectPtr> &items, unsigned visibility)
{
    if (items.isEmpty())
        return;
    // Raw pointers are enough for the lookup, since the list keeps the objects alive during the
    // call.
    std::unordered_set<const Object *> wanted;
    for (const ObjectPtr &item : items)
        wanted.insert(item.get());
    // Walks the rows rather than the items, so an item without a row is passed over. When none of
    // the items has a row, the empty set still replaces the selection and clears it.
    IndexSet rows;
    const int count = outline.numberOfRows();
    for (int row = 0; row < count; ++row)
        if (wanted.count(outline.itemAtRow(row).get()))
            rows.add(row);
    outline.selectRowIndexes(rows, false);
    scrollToVisibility(outline, unionOfRows([&](int row) { return outline.rectOfRow(row); }, rows),
                       visibility);
}

ObjectPtr firstItem(OutlineView &outline)
{
    OutlineViewDataSource *source = outline.dataSource();
    if (!source || source->numberOfChildrenOfItem(outline, nullptr) < 1)
        return nullptr;
    return source->childOfItem(outline, 0, nullptr);
}

void expandAllItemsAtLevel(OutlineView &outline, int level)
{
    // The row count is read again on each pass because expanding a branch adds rows below it.
    // Those new rows lie deeper than level and are skipped when the loop reaches them.
    for (int row = 0; row < outline.numberOfRows(); ++row) {
        if (outline.levelForRow(row) != level)
            continue;
        const ObjectPtr item = outline.itemAtRow(row);
        if (item && outline.isExpandable(item) && !outline.isItemExpanded(item))
            outline.expandItem(item);
    }
}

namespace {

// Asks the data source instead of the rows, so children of collapsed branches are found too. A
// null item asks for the top level.
QList<ObjectPtr> childrenOf(OutlineView &outline, const ObjectPtr &item)
{
    QList<ObjectPtr> children;
    OutlineViewDataSource *source = outline.dataSource();
    if (!source)
        return children;
    const int count = source->numberOfChildrenOfItem(outline, item);
    for (int i = 0; i < count; ++i)
        children.append(source->childOfItem(outline, i, item));
    return children;
}

} // namespace

void expandItemAndChildren(OutlineView &outline, const ObjectPtr &item)
{
    if (item && !outline.isExpandable(item))
        return;
    // Works from the top down: a branch is opened before its children are visited. The recursion
    // ends at items that cannot be expanded.
    if (item)
        outline.expandItem(item);
    for (const ObjectPtr &child : childrenOf(outline, item))
        expandItemAndChildren(outline, child);
}

void collapseItemAndChildren(OutlineView &outline, const ObjectPtr &item)
{
    if (item && !outline.isExpandable(item))
        return;
    // Works from the bottom up, last child first and the item itself last, so nested branches are
    // collapsed themselves and not merely hidden inside a closed parent.
    const QList<ObjectPtr> children = childrenOf(outline, item);
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        collapseItemAndChildren(outline, *it);
    if (item)
        outline.collapseItem(item);
}

namespace {

// selectedItems returns a list of its own, so f may open or close branches, and so shift rows,
// while the loop runs.
void forSelectedExpandable(OutlineView &outline, const std::function<void(const ObjectPtr &)> &f)
{
    for (const ObjectPtr &item : selectedItems(outline))
        if (outline.isExpandable(item))
            f(item);
}

} // namespace

void moveLeft(OutlineView &outline)
{
    forSelectedExpandable(outline, [&](const ObjectPtr &item) { outline.collapseItem(item); });
}

void moveRight(OutlineView &outline)
{
    forSelectedExpandable(outline, [&](const ObjectPtr &item) { outline.expandItem(item); });
}

void expandAll(OutlineView &outline)
{
    // Row numbers change when branches open, so the selection is remembered by item and looked up
    // again afterwards.
    const QList<ObjectPtr> selected = selectedItems(outline);
    expandItemAndChildren(outline, nullptr);
    setSelectedItems(outline, selected);
}

void contractAll(OutlineView &outline)
{
    // Selected items inside closed branches have no row afterwards and drop out of the selection;
    // if no others were selected, it ends up empty.
    const QList<ObjectPtr> selected = selectedItems(outline);
    collapseItemAndChildren(outline, nullptr);
    setSelectedItems(outline, selected);
}

bool processKeyDownCharacter(OutlineView &outline, char16_t key, unsigned modifierFlags)
{
    // Other modifiers held together with Option make no difference.
    if (!(modifierFlags & AlternateKeyMask))
        return false;
    if (key == RightArrowFunctionKey) {
        forSelectedExpandable(outline,
                              [&](const ObjectPtr &item) { expandItemAndChildren(outline, item); });
        return true;
    }
    if (key == LeftArrowFunctionKey) {
        forSelectedExpandable(
            outline, [&](const ObjectPtr &item) { collapseItemAndChildren(outline, item); });
        return true;
    }
    return false;
}

int numberOfDividers(const SplitView &splitView)
{
    // The size becomes an int before the subtraction, since an unsigned 0 - 1 would wrap round.
    // Three subviews give 2, none gives 0.
    return std::max(0, int(splitView.subviews().size()) - 1);
}

double positionOfDividerAtIndex(const SplitView &splitView, int index)
{
    const auto &subviews = splitView.subviews();
    if (index < 0)
        return 0;
    // An index past the end starts at the last subview. For index 1 with subview 1 hidden and
    // subview 0 ending at 120, the result is 120.
    for (int i = std::min(index, int(subviews.size()) - 1); i >= 0; --i) {
        const ViewPtr &view = subviews[size_t(i)];
        if (view->isHidden())
            continue;
        return splitView.isVertical() ? view->frame().maxX() : view->frame().maxY();
    }
    return 0;
}

QString typeForFilenameExtension(const QString &extension)
{
    return TypeIdentifier::identifierForFilenameExtension(extension);
}

namespace {

// Outline views get the actions and the key handling of this framework.
const bool outlineExtensionsInstalled = [] {
    // Runs during static initialisation; the bool exists to trigger it. The casts below rely on
    // the actions being registered on the outline view class, so that the receiver is an outline
    // view.
    auto &cls = const_cast<Class &>(OutlineView::staticClass());
    cls.addAction(QStringLiteral("moveLeft:"),
                  [](Object &o, Object *) { moveLeft(static_cast<OutlineView &>(o)); });
    cls.addAction(QStringLiteral("moveRight:"),
                  [](Object &o, Object *) { moveRight(static_cast<OutlineView &>(o)); });
    cls.addAction(QStringLiteral("expandAll:"),
                  [](Object &o, Object *) { expandAll(static_cast<OutlineView &>(o)); });
    cls.addAction(QStringLiteral("contractAll:"),
                  [](Object &o, Object *) { contractAll(static_cast<OutlineView &>(o)); });
    OutlineView::defaultKeyDownHandler() = processKeyDownCharacter;
    return true;
}();

} // namespace

} // namespace VRNAppKit
