#pragma once

#include "ViewModels/VRNKPLGenericStyleManagerViewModel/VRNKPLGenericStyleManagerViewModel.h"

#include "Commands/ApplicationCommands.h"

#include "Documents/Document.h"
#include "Geometry/Rect.h"
#include "Runtime/IndexSet.h"
#include "Runtime/Object.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

class QPoint;
class VRNDocumentEditorDocumentView;
class VRNDocumentEditorViewController;

namespace platform {
class Button;
class Error;
class Menu;
class TableView;
class TableViewDataSource;
class TableViewDelegate;
class View;
} // namespace platform

// What the inspector's list panes (styles, layers, pages) build and do
// alike.
namespace ddveditor {

// A list pane's table: several rows may be selected, and a double click
// sends the target "handleTableViewDoubleClick:".
std::shared_ptr<platform::TableView> listTable(const platform::Rect &frame,
                                               const platform::ObjectPtr &target,
                                               platform::TableViewDataSource *source,
                                               platform::TableViewDelegate *delegate);
// Stops the table asking a pane that goes.
void detachTable(platform::TableView *table);
// Reloads the table; the selected rows that are still there stay selected.
void reloadKeepingSelection(platform::TableView &table);

// Pops up the menu made for the row under the point (of the table's
// viewport; -1 for no row) and keeps it in `menu`. While it is open the row
// is the one acted on: setRow gets the row, and -1 once the chosen item has
// run. No menu shows without items.
void popUpRowMenu(platform::TableView &table, const QPoint &point,
                  const std::function<std::shared_ptr<platform::Menu>(int row)> &menuForRow,
                  std::shared_ptr<platform::Menu> &menu, const std::function<void(int)> &setRow);
// Opens the name of the first of the rows for typing in the table's first
// column, which is editable for this request only (a double click opens
// the row's dialog). False when there is no row to edit.
bool editNameInPlace(platform::TableView &table, const platform::IndexSet &rows);

// A button of the row below a list (28 × 22 points at x, y), sending the
// action to the target.
std::shared_ptr<platform::Button> addListButton(platform::View &view, double x, double y,
                                                const QString &title, const QString &action,
                                                const QString &toolTip,
                                                const platform::ObjectPtr &target);

// Makes a style command of the class, prepares it with the arguments
// (prepareWithStyleManager) and processes it on the document: one undo step.
template <class Command, class... Arguments>
bool processStyleCommand(const std::shared_ptr<platform::Document> &document,
                         platform::Error *error, const Arguments &...arguments)
{
    return VRNAppKit::createAndProcessCommandOfClass(
        Command::staticClass(),
        [&](const VRNCommandPtr &command, platform::Error *prepareError) {
            if (document)
                command->setTarget(document);
            return std::static_pointer_cast<Command>(command)->prepareWithStyleManager(
                arguments..., prepareError);
        },
        error);
}

// The rows of the manager's view model that are of the class.
template <class ViewModel>
QList<std::shared_ptr<ViewModel>> styleRows(const VRNKPLGenericStyleManagerViewModel *manager)
{
    QList<std::shared_ptr<ViewModel>> rows;
    if (!manager)
        return rows;
    for (const platform::ObjectPtr &item : manager->styleViewModels())
        if (auto row = std::dynamic_pointer_cast<ViewModel>(item))
            rows.append(row);
    return rows;
}

// The items at the rows, skipping rows past the end.
template <class T> QList<T> itemsAtRows(const QList<T> &items, const platform::IndexSet &rows)
{
    QList<T> picked;
    for (qint64 row : rows.indexes())
        if (row >= 0 && row < items.size())
            picked.append(items.at(row));
    return picked;
}

// The observer follows the name and label colour of each row; forgetting
// them ends that.
void observeRowNamesAndLabels(platform::Object *observer, const QList<platform::ObjectPtr> &rows,
                              QList<platform::ObjectPtr> &observed);
void forgetRowNamesAndLabels(platform::Object *observer, QList<platform::ObjectPtr> &observed);
// Whether the key path is one that observation follows.
bool isRowNameOrLabelKey(const QString &keyPath);

// Calls `show` with the document view of the editor once it has laid out its
// pages after being made (its first rebuild is over); gives up after ten
// seconds or when the editor goes. The application owns the poll, so that a
// program ending while it waits frees it and what `show` holds.
void whenEditorIsLaidOut(const std::shared_ptr<VRNDocumentEditorViewController> &editor,
                         const std::function<void(VRNDocumentEditorDocumentView &)> &show);

} // namespace ddveditor
