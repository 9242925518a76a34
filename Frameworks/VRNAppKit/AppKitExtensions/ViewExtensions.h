#pragma once

#include "Geometry/Rect.h"
#include "Runtime/Object.h"

#include <QList>
#include <QString>

namespace platform {
class OutlineView;
class SplitView;
class TableView;
} // namespace platform

// Extensions of the platform's tables, outlines and split views, and the
// type lookup of the workspace.
//
// Visibility, for the selection helpers: 0 leaves the scroll position alone,
// 1 scrolls just enough to show the selection, 2 centres it vertically when
// it fits in the visible area and otherwise shows its start.
//
// Loading the framework also gives every outline view the actions
// "moveLeft:", "moveRight:", "expandAll:" and "contractAll:" and its key
// handling (Option with the arrows opens or closes whole branches).
namespace VRNAppKit {

// --- tables
// The union of the selected rows' rectangles (the table's content
// coordinates); the zero rectangle without a selection.
platform::Rect rectOfSelectedRows(const platform::TableView &table);
void scrollSelectedRowsToVisibility(platform::TableView &table, unsigned visibility);

// --- outlines
// The item of the selected row when exactly one row is selected.
platform::ObjectPtr selectedItem(const platform::OutlineView &outline);
void setSelectedItem(platform::OutlineView &outline, const platform::ObjectPtr &item,
                     unsigned visibility = 0);
// The items of the selected rows, in row order.
QList<platform::ObjectPtr> selectedItems(const platform::OutlineView &outline);
// Selects the rows of these items (compared by identity), replacing the
// selection; an empty list changes nothing; items in collapsed branches stay
// unselected.
void setSelectedItems(platform::OutlineView &outline, const QList<platform::ObjectPtr> &items,
                      unsigned visibility = 0);
platform::ObjectPtr firstItem(platform::OutlineView &outline);
void expandAllItemsAtLevel(platform::OutlineView &outline, int level);
// Null stands for the invisible root (every top-level branch).
void expandItemAndChildren(platform::OutlineView &outline, const platform::ObjectPtr &item);
void collapseItemAndChildren(platform::OutlineView &outline, const platform::ObjectPtr &item);
void moveLeft(platform::OutlineView &outline);
void moveRight(platform::OutlineView &outline);
void expandAll(platform::OutlineView &outline);
void contractAll(platform::OutlineView &outline);
// Option with the right (left) arrow opens (closes) the selected items with
// all their descendants; true when the key was handled.
bool processKeyDownCharacter(platform::OutlineView &outline, char16_t key, unsigned modifierFlags);

// --- split views
int numberOfDividers(const platform::SplitView &splitView);
// From the subview at the index downwards, the first that is not collapsed
// (hidden): its right edge (vertical split) or its bottom edge; 0 when none.
double positionOfDividerAtIndex(const platform::SplitView &splitView, int index);

// --- workspace
// The preferred type identifier for a file-name extension.
QString typeForFilenameExtension(const QString &extension);

} // namespace VRNAppKit
