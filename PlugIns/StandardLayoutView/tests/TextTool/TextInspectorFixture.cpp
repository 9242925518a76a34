/*
 * Opens a text inspector beside a document window and works its style lists and modal dialogs
 * through Qt mouse and key events. openTextInspector() builds the pair of windows;
 * styleListPaneAt() and styleListTableOf() lead from it to a style table, on whose Qt view the row
 * and click helpers act. answerStyleDialog() only starts a timer, so it has to be called before
 * the click that opens the dialog, and it reports back through a flag the caller waits on.
 */
#include "TextInspectorFixture.h"

#include "AppKit/VRNMeasurement/VRNApplicationMeasurementCenter.h"
#include "AppKit/VRNMeasurement/VRNMeasurementLib.h"
#include "AppKit/VRNMeasurement/VRNMeasurementUnitSource.h"

#include "Runtime/Error.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QHeaderView>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace texttooltests {

std::unique_ptr<TextInspectorWindow> openTextInspector()
{
    auto shown = std::make_unique<TextInspectorWindow>();
    shown->pane = openTextPane();
    if (!shown->pane)
        return nullptr;
    // The measurement centre is shared by the whole process. Setting the font unit here makes
    // sizes in the inspector read and type as points, whatever unit was set before.
    VRNApplicationMeasurementCenter::sharedApplicationMeasurementCenter()->setMeasurementUnitType(
        VRNUnitPointType, VRNAppFontUnit);
    Error error;
    shown->panel = VRNInspectorRegistry::sharedRegistry()->createInspectorPanelController(&error);
    if (!shown->panel)
        return nullptr;
    const auto inspector = shown->panel->inspectorControllerForIdentifier("TextInspector");
    if (!inspector)
        return nullptr;
    shown->panel->selectInspectorController(inspector);
    const Rect frame = shown->panel->window()->frame();
    shown->panel->window()->setFrame(Rect(960, 40, frame.width(), frame.height()));
    shown->panel->showWindow(nullptr);
    (void)QTest::qWaitForWindowExposed(shown->panel->window()->widget());
    if (inspector->paneControllers().isEmpty())
        return nullptr;
    shown->character = inspector->paneControllers().first();
    // Showing the panel comes first, then the document window is made key again, so that settle()
    // refreshes the inspection set with the document in front.
    shown->pane->shown->window->makeKeyAndOrderFront(nullptr);
    shown->settle();
    return shown;
}

Font fontNamed(const char *postScriptName, double size)
{
    // A name that yields no font gives a default Font instead of a failure, so a test that relies
    // on a certain face has to check the family itself.
    const auto font = Font::withPostScriptName(QString::fromLatin1(postScriptName), size);
    return font ? *font : Font();
}

// Chooses an item of a pop-up as the user does: a click opens its list,
// the title typed finds the item, Return takes it.
void chooseByTyping(PopUpButton &popup, const QString &title)
{
    auto *combo = qobject_cast<QComboBox *>(popup.controlWidget());
    ASSERT_NE(combo, nullptr);
    QTest::mouseClick(combo, Qt::LeftButton, {}, combo->rect().center());
    ASSERT_TRUE(testsupport::spinUntil([&] { return combo->view()->isVisible(); }, 3000));
    QTest::keyClicks(combo->view(), title);
    QTest::keyClick(combo->view(), Qt::Key_Return);
    testsupport::spinEventLoop(60);
}

// The style list panes below the character pane: 1 text styles, 2
// paragraph styles.
VRNInspectorPaneControllerPtr styleListPaneAt(const TextInspectorWindow &shown, int index)
{
    const auto inspector = shown.panel->inspectorControllerForIdentifier("TextInspector");
    return inspector && inspector->paneControllers().size() > index
               ? inspector->paneControllers().at(index)
               : nullptr;
}

std::shared_ptr<TableView> styleListTableOf(const VRNInspectorPaneControllerPtr &pane)
{
    return std::dynamic_pointer_cast<TableView>(
        pane->inspectorControls().value(QStringLiteral("styleTable")));
}

QTableView *styleListQtTable(const std::shared_ptr<TableView> &table)
{
    return qobject_cast<QTableView *>(table->controlWidget());
}

QStringList styleListRows(const std::shared_ptr<TableView> &table)
{
    QStringList rows;
    auto *view = styleListQtTable(table);
    for (int row = 0; row < view->model()->rowCount(); ++row)
        rows << view->model()->index(row, 0).data().toString();
    return rows;
}

QPoint styleListRowCenter(const std::shared_ptr<TableView> &table, int row)
{
    // visualRect() answers in viewport coordinates for the current scroll position, so the row is
    // scrolled into view first; the point is meant for events sent to the viewport.
    auto *view = styleListQtTable(table);
    view->scrollTo(view->model()->index(row, 0));
    return view->visualRect(view->model()->index(row, 0)).center();
}

void clickStyleRow(const std::shared_ptr<TableView> &table, int row)
{
    QTest::mouseClick(styleListQtTable(table)->viewport(), Qt::LeftButton, {},
                      styleListRowCenter(table, row));
    testsupport::spinEventLoop(30);
}

// Returns without running the event loop after the second click; the caller waits for the dialog.
void doubleClickStyleRow(const std::shared_ptr<TableView> &table, int row)
{
    // Not the second click of an earlier one.
    testsupport::spinEventLoop(QApplication::doubleClickInterval() + 50);
    QWidget *viewport = styleListQtTable(table)->viewport();
    const QPoint at = styleListRowCenter(table, row);
    QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
}

void clickStyleListButton(const VRNInspectorPaneControllerPtr &pane, const QString &title)
{
    for (QAbstractButton *push : pane->view()->widget()->findChildren<QAbstractButton *>())
        if (push->text() == title) {
            QTest::mouseClick(push, Qt::LeftButton);
            return;
        }
    ADD_FAILURE() << "no button " << title.toStdString();
}

// Works the modal dialog once it is up, saves a screenshot of it, then
// clicks OK (or Cancel).
void answerStyleDialog(bool ok, bool *seen, const QString &screenshot,
                       const std::function<void(const ShownStyleDialog &)> &work)
{
    // The handler keeps the seen pointer and a copy of work, so the flag and whatever work refers
    // to must live until the dialog has been answered.
    auto *poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, ok, seen, screenshot, work] {
        const ShownStyleDialog dialog = ShownStyleDialog::current();
        // current() leaves the controller null when there is no modal window, so testing it first
        // also guards the use of the window.
        if (!dialog.controller || !dialog.window->isVisible())
            return;
        // Stopped before anything else, because the event loop runs again below and another tick
        // would work the same dialog twice. The flag is set before the work, so it tells that the
        // dialog came up, not that it has closed.
        poll->stop();
        poll->deleteLater();
        *seen = true;
        testsupport::spinEventLoop(60);
        work(dialog);
        testsupport::spinEventLoop(60);
        dialog.window->widget()->grab().save(testsupport::screenshotPath(screenshot));
        const auto button = dialog.control(ok ? "okButton" : "cancelButton");
        ASSERT_TRUE(button);
        QWidget *widget = button->controlWidget();
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    });
    poll->start(20);
}

// Types into a field as the user does and leaves it with Tab.
void typeIntoStyleDialogField(TextField &field, const QString &text)
{
    QWidget *widget = field.controlWidget();
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    // The click may have opened the editor already; only without one is it opened by selecting the
    // text.
    if (!field.currentEditor()) {
        ASSERT_TRUE(field.selectText(nullptr));
    }
    QWidget *editor = field.currentEditor()->widget();
    // Selects the old text so that the typed text replaces it.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Tab);
    testsupport::spinEventLoop(30);
}

} // namespace texttooltests
