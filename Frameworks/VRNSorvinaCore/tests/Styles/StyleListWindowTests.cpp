/*
 * Drives style lists through real windows, tables and simulated mouse events, then checks the
 * alert for duplicate styles with and without an interface. In the list tests a controller joins a
 * style manager to a table view, and the order in the manager is compared with the order shown
 * after a drop. The tables get their controllers as plain pointers, so each data source is cleared
 * before its controller goes. The alert tests exchange a resolver shared by the whole process and
 * put the earlier one back at the end, as later tests depend on it.
 */
#include "StyleFixtures.h"

#include "DocumentModel/KPLColorManager/KPLColorManager.h"
#include "DocumentModel/VRNStyleArrayController/VRNDuplicateStyleAlert.h"
#include "DocumentModel/VRNStyleArrayController/VRNStyleArrayController.h"

#include "Interface/Alert.h"
#include "Interface/Application.h"
#include "Interface/Pasteboard.h"
#include "Interface/TableView.h"
#include "Interface/View.h"
#include "Interface/Window.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <thread>

using namespace styletests;

namespace {

// The mouse only makes the selection here; the pasteboard and drop calls are made directly, in the
// order a table would make them.
TEST(StyleListWindow, TheColourListShowsAndReordersInARealTable)
{
    // Called for its effect: widgets need an application object before the first window is made.
    platform::Application::sharedApplication();
    auto window = platform::create<platform::Window>(
        platform::Rect(0, 0, 300, 260), platform::TitledWindowMask | platform::ClosableWindowMask);
    window->setContentSize({300, 260});
    window->makeKeyAndOrderFront(nullptr);
    (void)QTest::qWaitForWindowExposed(window->widget());

    auto manager = KPLObject::createForDocument<KPLColorManager>(nullptr);
    auto undo = std::make_shared<platform::UndoManager>();
    VRNStyleArrayController controller(manager, undo);
    auto table = platform::create<platform::TableView>(platform::Rect(0, 0, 300, 260));
    table->addTableColumn(platform::create<platform::TableColumn>(QStringLiteral("name")));
    table->setAllowsMultipleSelection(true);
    table->setDataSource(&controller);
    window->contentView()->addSubview(table);
    // Lets the table take up its rows and lay them out before their rectangles are asked for.
    QCoreApplication::processEvents();

    auto *qtable = qobject_cast<QTableView *>(table->controlWidget());
    ASSERT_TRUE(qtable);
    // A new colour manager brings seven colours of its own. The test relies on their order:
    // Transparent in row 0, Black in 2, Cyan in 4 and Magenta in 5.
    ASSERT_EQ(table->numberOfRows(), 7);
    EXPECT_EQ(qtable->model()->index(2, 0).data().toString(), QStringLiteral("Black"));

    // The user picks Cyan and Magenta and drags them to the top.
    const QRect cyan = qtable->visualRect(qtable->model()->index(4, 0));
    const QRect magenta = qtable->visualRect(qtable->model()->index(5, 0));
    QTest::mouseClick(qtable->viewport(), Qt::LeftButton, {}, cyan.center());
    // Shift extends the selection from the row clicked before, so rows 4 and 5 are both picked.
    QTest::mouseClick(qtable->viewport(), Qt::LeftButton, Qt::ShiftModifier, magenta.center());
    const platform::IndexSet dragged = table->selectedRowIndexes();
    ASSERT_EQ(dragged.count(), 2);
    auto pasteboard =
        platform::Pasteboard::pasteboardWithName(QStringLiteral("styles-window-drag"));
    ASSERT_TRUE(controller.writeRowsToPasteboard(dragged, *pasteboard));
    ASSERT_TRUE(controller.validateDrop(true, 0));
    platform::Range selection;
    ASSERT_TRUE(controller.acceptDrop(true, *pasteboard, 0, &selection));
    // The drop changes the manager and not the table, so the table is reloaded by hand. The range
    // from acceptDrop then selects the moved colours, now in rows 0 and 1.
    table->reloadData();
    table->selectRowIndexes(platform::IndexSet(selection), false);
    QCoreApplication::processEvents();

    EXPECT_EQ(qtable->model()->index(0, 0).data().toString(), QStringLiteral("Cyan"));
    EXPECT_EQ(qtable->model()->index(1, 0).data().toString(), QStringLiteral("Magenta"));
    EXPECT_EQ(qtable->model()->index(2, 0).data().toString(), QStringLiteral("Transparent"));
    EXPECT_EQ(table->selectedRowIndexes().count(), 2);
    const QImage shot = window->widget()->grab().toImage();
    EXPECT_FALSE(shot.isNull());
    // The picture is kept only when STYLES_SHOT names a file to save it to.
    if (qEnvironmentVariableIsSet("STYLES_SHOT"))
        shot.save(qEnvironmentVariable("STYLES_SHOT"));
    // The controller goes with this test: the table must not ask it again.
    table->setDataSource(nullptr);
    window->close();
}

// Two style lists side by side in one window, as in the style dialogs.
struct TwoLists
{
    std::shared_ptr<platform::Window> window;
    std::shared_ptr<SampleStyleManager> left;
    std::shared_ptr<SampleStyleManager> right;
    // Both lists share one undo manager, so canUndo tells whether either of them was changed.
    std::shared_ptr<platform::UndoManager> undo = std::make_shared<platform::UndoManager>();
    // Each controller has to live as long as its table may ask it for rows.
    std::unique_ptr<VRNStyleArrayController> leftController;
    std::unique_ptr<VRNStyleArrayController> rightController;
    std::shared_ptr<platform::TableView> leftTable;
    std::shared_ptr<platform::TableView> rightTable;

    // Makes one style per letter, with v counted up from first. The left list uses 0 to 4 and the
    // right one 100 to 104, so no style of one list matches a style of the other.
    static std::shared_ptr<SampleStyleManager> lettered(const QString &letters, int first)
    {
        auto manager = KPLObject::createForDocument<SampleStyleManager>(nullptr);
        for (QChar c : letters)
            manager->addStyle(sampleStyle(QString(c), {{QStringLiteral("v"), first++}}));
        return manager;
    }

    // Puts a table at x into the window, which must exist by then. The controller goes in as a
    // plain pointer; the destructor takes that link away again.
    std::shared_ptr<platform::TableView> table(double x, VRNStyleArrayController *controller)
    {
        auto view = platform::create<platform::TableView>(platform::Rect(x, 0, 240, 260));
        view->addTableColumn(platform::create<platform::TableColumn>(QStringLiteral("name")));
        view->setAllowsMultipleSelection(true);
        view->setDataSource(controller);
        window->contentView()->addSubview(view);
        return view;
    }

    TwoLists()
    {
        platform::Application::sharedApplication();
        // No group is opened by event, and the drag tests open none themselves, so one step per
        // drag depends on the drop making its own group.
        undo->setGroupsByEvent(false);
        window = platform::create<platform::Window>(platform::Rect(0, 0, 500, 260),
                                                    platform::TitledWindowMask |
                                                        platform::ClosableWindowMask);
        window->setContentSize({500, 260});
        window->makeKeyAndOrderFront(nullptr);
        (void)QTest::qWaitForWindowExposed(window->widget());
        left = lettered(QStringLiteral("ABCDE"), 0);
        right = lettered(QStringLiteral("VWXYZ"), 100);
        leftController = std::make_unique<VRNStyleArrayController>(left, undo);
        rightController = std::make_unique<VRNStyleArrayController>(right, undo);
        // The tables come last, as they need both the window and the controllers.
        leftTable = table(0, leftController.get());
        rightTable = table(260, rightController.get());
        QCoreApplication::processEvents();
    }
    ~TwoLists()
    {
        // Members are destroyed in reverse order, the controllers before the window. The window
        // may still hold the tables at that point, so they must stop asking the controllers first.
        leftTable->setDataSource(nullptr);
        rightTable->setDataSource(nullptr);
        window->close();
    }

    static QTableView *qt(const std::shared_ptr<platform::TableView> &table)
    {
        return qobject_cast<QTableView *>(table->controlWidget());
    }
    // The rectangle is in viewport coordinates, which is what the mouse calls on the viewport
    // expect.
    static QRect rowRect(const std::shared_ptr<platform::TableView> &table, int row)
    {
        return qt(table)->visualRect(qt(table)->model()->index(row, 0));
    }
    // Reads the letters from the table's model and not from the manager, so it shows whether the
    // table was refreshed after a drop.
    static QString shown(const std::shared_ptr<platform::TableView> &table)
    {
        QString letters;
        for (int row = 0; row < table->numberOfRows(); ++row)
            letters += qt(table)->model()->index(row, 0).data().toString();
        return letters;
    }

    // Presses on a row of `from`, moves in steps and lets go at `target`,
    // a point of `to`'s viewport; events go to the pressed viewport, as the
    // mouse is grabbed there while the button is down.
    void drag(const std::shared_ptr<platform::TableView> &from, int row,
              const std::shared_ptr<platform::TableView> &to, QPoint target,
              QImage *midway = nullptr)
    {
        QWidget *viewport = qt(from)->viewport();
        const QPoint start = rowRect(from, row).center();
        // The target goes by way of global coordinates, because the two viewports have different
        // origins. Within one table the point comes out unchanged.
        const QPoint end = viewport->mapFromGlobal(qt(to)->viewport()->mapToGlobal(target));
        QTest::mousePress(viewport, Qt::LeftButton, {}, start);
        // Eight equal steps, so that the table sees a moving pointer and not a jump; the last one,
        // 8/8, falls exactly on the end point.
        for (int step = 1; step <= 8; ++step)
            QTest::mouseMove(viewport, start + (end - start) * step / 8);
        // Grabbed before the button is let go, while the mark for the drop is still drawn.
        if (midway)
            *midway = window->widget()->grab().toImage();
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, end);
        QCoreApplication::processEvents();
    }
};

TEST(StyleListWindow, AMouseDragReordersTheListAsOneUndoStep)
{
    TwoLists lists;
    // Rows A and B are picked and dragged into the lower half of D: they
    // land above E.
    QTest::mouseClick(TwoLists::qt(lists.leftTable)->viewport(), Qt::LeftButton, {},
                      TwoLists::rowRect(lists.leftTable, 0).center());
    QTest::mouseClick(TwoLists::qt(lists.leftTable)->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                      TwoLists::rowRect(lists.leftTable, 1).center());
    ASSERT_EQ(lists.leftTable->selectedRowIndexes().count(), 2);
    QImage midway;
    // D is row 3, and a point just above its lower edge makes the drop position 4. Both rectangles
    // are read before the drag, while the rows still stand as ABCDE.
    const QRect d = TwoLists::rowRect(lists.leftTable, 3);
    const int eTop = TwoLists::rowRect(lists.leftTable, 4).top();
    lists.drag(lists.leftTable, 0, lists.leftTable, {d.center().x(), d.bottom() - 2}, &midway);

    EXPECT_EQ(lists.left->arrayOfStyleNames().join(QString()), QStringLiteral("CDABE"));
    EXPECT_EQ(TwoLists::shown(lists.leftTable), QStringLiteral("CDABE"));
    const platform::IndexSet selected = lists.leftTable->selectedRowIndexes();
    EXPECT_EQ(selected.count(), 2);
    // The selection moves with the styles: A and B now stand in rows 2 and 3.
    EXPECT_TRUE(selected.contains(2) && selected.contains(3));

    // While the mouse was down, a highlight line marked the drop between D
    // and E.
    const QPoint line =
        TwoLists::qt(lists.leftTable)->viewport()->mapTo(lists.window->widget(), QPoint(100, eTop));
    const QColor highlight = TwoLists::qt(lists.leftTable)->palette().color(QPalette::Highlight);
    // Comparing by rgb() leaves transparency out, so only the colour itself has to agree.
    EXPECT_EQ(midway.pixelColor(line).rgb(), highlight.rgb());
    if (qEnvironmentVariableIsSet("STYLES_DRAG_SHOT"))
        midway.save(qEnvironmentVariable("STYLES_DRAG_SHOT"));

    ASSERT_TRUE(lists.undo->canUndo());
    // A single undo must bring back the full order and leave nothing more to undo, though two rows
    // were moved.
    lists.undo->undo();
    EXPECT_EQ(lists.left->arrayOfStyleNames().join(QString()), QStringLiteral("ABCDE"));
    EXPECT_FALSE(lists.undo->canUndo()) << "one drag, one undo step";
    lists.undo->redo();
    EXPECT_EQ(lists.left->arrayOfStyleNames().join(QString()), QStringLiteral("CDABE"));

    // A single unselected row dragged to the top moves alone.
    lists.drag(lists.leftTable, 4, lists.leftTable, {20, 2});
    // The redo has restored CDABE, so row 4 holds E. Dropped at the top it leads the list, and the
    // selection follows it to row 0.
    EXPECT_EQ(lists.left->arrayOfStyleNames().join(QString()), QStringLiteral("ECDAB"));
    EXPECT_EQ(lists.leftTable->selectedRow(), 0);
}

TEST(StyleListWindow, ADropFromAnotherListChangesNeitherList)
{
    TwoLists lists;
    const QRect b = TwoLists::rowRect(lists.leftTable, 1);
    // The button is pressed on V in the right table and let go over B in the left one, so the drop
    // reaches a table the drag did not start in.
    lists.drag(lists.rightTable, 0, lists.leftTable, b.center());
    EXPECT_EQ(lists.left->arrayOfStyleNames().join(QString()), QStringLiteral("ABCDE"));
    EXPECT_EQ(lists.right->arrayOfStyleNames().join(QString()), QStringLiteral("VWXYZ"));
    EXPECT_FALSE(lists.undo->canUndo());

    // A short wiggle is a click, not a drag.
    const QRect c = TwoLists::rowRect(lists.leftTable, 2);
    QWidget *viewport = TwoLists::qt(lists.leftTable)->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, {}, c.center());
    // One pixel each way is less than the distance that starts a drag, so the order stays and C,
    // in row 2, is simply selected.
    QTest::mouseMove(viewport, c.center() + QPoint(1, 1));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, c.center() + QPoint(1, 1));
    EXPECT_EQ(lists.left->arrayOfStyleNames().join(QString()), QStringLiteral("ABCDE"));
    EXPECT_EQ(lists.leftTable->selectedRow(), 2);
}

// Answers an alert box once it shows: records what it shows, then clicks
// the button with the given title.
class AlertAnswerer
{
public:
    // Must be made before the alert is shown. The call that shows the alert does not return until
    // the box is closed, so the answer has to come from a timer, which the box's own event loop
    // keeps running.
    explicit AlertAnswerer(const QString &press) : m_press(press)
    {
        // The timer is a member, so the connection ends with this object and the captured this
        // stays valid for as long as it can fire.
        QObject::connect(&m_timer, &QTimer::timeout, [this] { look(); });
        m_timer.start(20);
    }
    // These are filled in by look() and keep their defaults if no box ever appears, so the checks
    // on them fail in that case.
    QString text;
    QString informative;
    QStringList buttons;
    bool modal = false;
    bool warning = false;
    QImage shot;

private:
    void look()
    {
        // Each tick before a message box is on screen just returns, and the timer tries again.
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        // Stopped before anything else, so that no later tick answers the same box again while the
        // click is being handled.
        m_timer.stop();
        text = box->text();
        informative = box->informativeText();
        modal = box->isModal();
        warning = box->icon() == QMessageBox::Warning;
        QAbstractButton *target = nullptr;
        for (QAbstractButton *button : box->buttons()) {
            buttons << button->text();
            if (button->text() == m_press)
                target = button;
        }
        // Grabbed before the click, which closes the box.
        shot = box->grab().toImage();
        // If no button has the title, the box is rejected all the same, so the test fails on its
        // checks and does not wait for ever.
        if (target)
            QTest::mouseClick(target, Qt::LeftButton);
        else
            box->reject();
    }
    QString m_press;
    QTimer m_timer;
};

TEST(DoubletteAlert, ShowsTheWarningAndAnswersWhichButtonWasPressed)
{
    platform::Application::sharedApplication();
    // The interface installs the alert; the model only asks the resolver.
    const auto previous =
        KPLDuplicateStyleResolver::install(std::make_shared<VRNDuplicateStyleAlert>());
    // The call returns the earlier setting, which is put back at the end together with the
    // resolver.
    const bool showed = platform::Alert::setShowsOffscreen(true);
    const QString ok = QStringLiteral("OK");
    const QString choose = QStringLiteral("Choose Existing Style");
    struct Case
    {
        bool withChoose;
        QString press;
        bool answer;
        QStringList buttons;
    };
    // The answer is true only when the choose button is pressed. OK gives false whether or not a
    // choice was offered.
    const QList<Case> cases = {
        {false, ok, false, {ok}},
        {true, ok, false, {ok, choose}},
        {true, choose, true, {ok, choose}},
    };
    for (const Case &c : cases) {
        // A new answerer for each case, since its timer stops after the first box and its list of
        // buttons would otherwise grow.
        AlertAnswerer answerer(c.press);
        EXPECT_EQ(KPLGenericStyleManager::showDoubletteAlertWithChooseButton(c.withChoose),
                  c.answer)
            << c.press.toStdString();
        EXPECT_EQ(answerer.text, QStringLiteral("A style with the same values exists already."));
        EXPECT_TRUE(answerer.informative.startsWith(QStringLiteral("Styles are told apart")));
        EXPECT_EQ(answerer.buttons, c.buttons);
        EXPECT_TRUE(answerer.modal);
        EXPECT_TRUE(answerer.warning);
        // Both cases with the choose button write to the same path, so the picture of the last one
        // remains.
        if (c.withChoose && qEnvironmentVariableIsSet("STYLES_ALERT_SHOT"))
            answerer.shot.save(qEnvironmentVariable("STYLES_ALERT_SHOT"));
    }
    platform::Alert::setShowsOffscreen(showed);
    KPLDuplicateStyleResolver::install(previous);
}

// Without an interface the model asks no one: the headless resolver keeps
// the new style apart from the listed one, shows no window and answers from
// any thread.
TEST(DoubletteAlert, WithoutAnInterfaceNothingIsShownFromAnyThread)
{
    // Installing null takes the interface's alert away. The check below holds only as long as the
    // tests that ran before have put back what they found, because the resolver is shared by the
    // process.
    const auto previous = KPLDuplicateStyleResolver::install(nullptr);
    EXPECT_FALSE(previous); // nothing installed it in this program
    // Both start as true, so the false expected below can only come from the calls themselves.
    bool onMain = true, onWorker = true;
    onMain = KPLGenericStyleManager::showDoubletteAlertWithChooseButton(true);
    std::thread worker(
        [&] { onWorker = KPLGenericStyleManager::showDoubletteAlertWithChooseButton(true); });
    // The worker writes onWorker through a reference, so it has to be joined before the value is
    // read.
    worker.join();
    EXPECT_FALSE(onMain);
    EXPECT_FALSE(onWorker);
    EXPECT_FALSE(QApplication::activeModalWidget());
    KPLDuplicateStyleResolver::install(previous);
}

// The alert the interface installs is asked on the main thread only: a
// worker thread that meets a duplicate gets the headless answer and no
// window.
TEST(DoubletteAlert, AWorkerThreadGetsTheHeadlessAnswerAndNoAlert)
{
    const auto alert = std::make_shared<VRNDuplicateStyleAlert>();
    const auto previous = KPLDuplicateStyleResolver::install(alert);
    int shown = 0;
    // Takes the place of the box on screen: it counts how often the alert is run and answers with
    // the second button, so nothing has to be clicked.
    const auto oldHandler = platform::Alert::setModalHandler([&](const platform::Alert &) {
        ++shown;
        return platform::FirstButtonReturn + 1; // "Choose Existing Style"
    });
    std::shared_ptr<KPLDuplicateStyleResolver> onWorker;
    bool chosenOnWorker = true;
    std::thread worker([&] {
        // Asked on the worker itself, because the answer depends on the calling thread.
        onWorker = KPLDuplicateStyleResolver::current();
        chosenOnWorker = KPLGenericStyleManager::showDoubletteAlertWithChooseButton(true);
    });
    worker.join();
    EXPECT_NE(onWorker, nullptr);
    // The worker still gets a resolver, so callers there need no null check, but it is not the
    // installed alert.
    EXPECT_NE(onWorker, alert);
    EXPECT_FALSE(chosenOnWorker);
    EXPECT_EQ(shown, 0);
    // On the main thread the installed alert asks.
    EXPECT_EQ(KPLDuplicateStyleResolver::current(), alert);
    // The handler's second button is the choose button, so the same call that gave false on the
    // worker gives true here and raises the count to 1.
    EXPECT_TRUE(KPLGenericStyleManager::showDoubletteAlertWithChooseButton(true));
    EXPECT_EQ(shown, 1);
    // The handler refers to the local counter, so it must be taken out before this test returns.
    platform::Alert::setModalHandler(oldHandler);
    KPLDuplicateStyleResolver::install(previous);
}

} // namespace
