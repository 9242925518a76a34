/*
 * Builds the tables and buttons of list panes and handles their selection, row menus, name editing
 * and row observation; it also waits for an editor's layout. State stays with the caller, which
 * passes in the menu and the list of observed rows. Observing and forgetting rows work as a pair
 * on that list, and a table made by listTable is released from its pane with detachTable.
 */
#include "DDVListPaneControls.h"

#include "AppKit/GenericEditorSystem/VRNDocumentEditorDocumentView.h"
#include "AppKit/GenericEditorSystem/VRNDocumentEditorViewController.h"
#include "Views/VRNSorvinaDocumentView/VRNSorvinaDocumentView.h"

#include "Interface/Button.h"
#include "Interface/Menu.h"
#include "Interface/TableColumn.h"
#include "Interface/TableView.h"
#include "Interface/View.h"
#include "Interface/Window.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QTableView>
#include <QTimer>

using namespace platform;

namespace {

const QString RowLabelKey = QStringLiteral("labelColor");
const QString RowNameKey = QStringLiteral("name");

} // namespace

namespace ddveditor {

std::shared_ptr<TableView> listTable(const Rect &frame, const ObjectPtr &target,
                                     TableViewDataSource *source, TableViewDelegate *delegate)
{
    auto table = create<TableView>(frame);
    table->setAllowsMultipleSelection(true);
    table->setDataSource(source);
    table->setDelegate(delegate);
    table->setTarget(target);
    table->setDoubleAction(QStringLiteral("handleTableViewDoubleClick:"));
    return table;
}

void detachTable(TableView *table)
{
    if (!table)
        return;
    table->setDataSource(nullptr);
    table->setDelegate(nullptr);
}

void reloadKeepingSelection(TableView &table)
{
    // The selection is read before the reload and restored by row number, not by item. With rows 1
    // and 4 selected and three rows left afterwards, only row 1 stays selected.
    const IndexSet selected = table.selectedRowIndexes();
    table.reloadData();
    IndexSet kept;
    for (qint64 row : selected.indexes())
        if (row < table.numberOfRows())
            kept.add(row);
    table.selectRowIndexes(kept, false);
}

void popUpRowMenu(TableView &table, const QPoint &point,
                  const std::function<MenuPtr(int row)> &menuForRow, MenuPtr &menu,
                  const std::function<void(int)> &setRow)
{
    auto *view = qobject_cast<QTableView *>(table.controlWidget());
    if (!view)
        return;
    const int row = view->indexAt(point).row();
    // popup returns while the menu is still open, so the menu is stored in the caller's variable;
    // a local pointer would let go of it too early. menuForRow must also cope with -1, the row of
    // an invalid index.
    menu = menuForRow(row);
    QMenu *shown = menu ? menu->qMenu() : nullptr;
    if (!shown || menu->numberOfItems() == 0)
        return;
    setRow(row);
    // The menu hides before the chosen item's action runs. The zero timer puts the reset off to a
    // later event-loop turn, so the action still finds its row. setRow is captured by value
    // because it outlives this call.
    QObject::connect(shown, &QMenu::aboutToHide, shown,
                     [setRow] { QTimer::singleShot(0, [setRow] { setRow(-1); }); });
    shown->popup(view->viewport()->mapToGlobal(point));
}

bool editNameInPlace(TableView &table, const IndexSet &rows)
{
    if (rows.isEmpty())
        return false;
    if (const auto window = table.window())
        window->makeKeyAndOrderFront(nullptr);
    auto *view = qobject_cast<QTableView *>(table.controlWidget());
    // The result says whether there was a row to edit, not whether an editor opened.
    if (!view)
        return true;
    const QModelIndex index = view->model()->index(int(rows.firstIndex()), 0);
    view->setFocus();
    view->setCurrentIndex(index);
    const auto column = table.tableColumns().front();
    // The column has to be editable at the moment edit is called, because the view checks that
    // before it opens an editor. An editor that is open stays open when the flag goes off again.
    column->setEditable(true);
    view->edit(index);
    column->setEditable(false);
    return true;
}

std::shared_ptr<Button> addListButton(View &view, double x, double y, const QString &title,
                                      const QString &action, const QString &toolTip,
                                      const ObjectPtr &target)
{
    auto button = create<Button>(Rect(x, y, 28, 22), title);
    button->setTarget(target);
    button->setAction(action);
    button->setToolTip(toolTip);
    view.addSubview(button);
    return button;
}

void observeRowNamesAndLabels(Object *observer, const QList<ObjectPtr> &rows,
                              QList<ObjectPtr> &observed)
{
    // Each row is recorded as it is observed, so forgetRowNamesAndLabels can remove the same two
    // observations. The list also holds the rows until then. Observing again without forgetting
    // first would add the rows a second time.
    for (const ObjectPtr &row : rows) {
        row->addObserver(observer, RowLabelKey);
        row->addObserver(observer, RowNameKey);
        observed.append(row);
    }
}

void forgetRowNamesAndLabels(Object *observer, QList<ObjectPtr> &observed)
{
    for (const ObjectPtr &row : std::as_const(observed)) {
        row->removeObserver(observer, RowLabelKey);
        row->removeObserver(observer, RowNameKey);
    }
    observed.clear();
}

bool isRowNameOrLabelKey(const QString &keyPath)
{
    return keyPath == RowLabelKey || keyPath == RowNameKey;
}

void whenEditorIsLaidOut(const std::shared_ptr<VRNDocumentEditorViewController> &editor,
                         const std::function<void(VRNDocumentEditorDocumentView &)> &show)
{
    // The first check comes with the first tick, so show does not run before this function
    // returns.
    auto *poll = new QTimer(QCoreApplication::instance());
    auto waited = std::make_shared<QElapsedTimer>();
    waited->start();
    // A weak pointer keeps the wait from prolonging the editor's life.
    const std::weak_ptr<VRNDocumentEditorViewController> weakEditor = editor;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, waited, weakEditor, show] {
        const auto ready = weakEditor.lock();
        const auto view =
            ready ? std::dynamic_pointer_cast<VRNSorvinaDocumentView>(ready->documentView())
                  : nullptr;
        // Ready means that the inner document view exists and no imposing operation is still
        // scheduled.
        if (view && view->documentView() && !view->scheduledImposingBlockOp()) {
            // Stopping before show runs keeps an event loop inside show from triggering a second
            // call. deleteLater is used because deleting the timer here would destroy the lambda
            // that is running.
            poll->deleteLater();
            poll->stop();
            show(*view);
            return;
        }
        // Readiness is tested first, so a view found ready on a tick just past the limit is still
        // shown.
        if (!ready || waited->elapsed() > 10000) {
            poll->stop();
            poll->deleteLater();
        }
    });
    poll->start(20);
}

} // namespace ddveditor
