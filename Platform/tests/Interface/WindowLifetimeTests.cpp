#include "InterfaceTestSupport.h"

#include "Interface/Alert.h"
#include "Interface/Button.h"
#include "Interface/Menu.h"
#include "Interface/Panel.h"
#include "Interface/PopUpButtonCell.h"
#include "Interface/TextField.h"
#include "Interface/View.h"
#include "TestSupport.h"
#include "Text/TextView.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <cstdio>

#include <gtest/gtest.h>

using namespace platform;

namespace {

bool listed(const std::shared_ptr<Window> &window)
{
    const auto all = Application::sharedApplication()->windows();
    return std::find(all.begin(), all.end(), window) != all.end();
}

bool listedWeak(const std::weak_ptr<Window> &window)
{
    auto strong = window.lock();
    return strong && listed(strong);
}

} // namespace

// Closing through the application's window list leaves the window to its
// owner: once the owner lets go too, the window and its widgets are freed.
TEST(WindowLifetime, AClosedWindowThatNobodyHoldsIsFreed)
{
    struct Case
    {
        const char *name;
        bool panel;
    } cases[] = {{"window", false}, {"panel", true}};
    for (const Case &c : cases) {
        std::shared_ptr<Window> window;
        if (c.panel)
            window = create<Panel>(Rect(0, 0, 200, 150),
                                   TitledWindowMask | ClosableWindowMask | UtilityWindowMask);
        else
            window = interfacetest::shownWindow(300, 200);
        auto field = create<View>(Rect(10, 10, 100, 20));
        window->contentView()->addSubview(field);
        window->makeKeyAndOrderFront(nullptr);
        QCoreApplication::processEvents();
        ASSERT_TRUE(listed(window)) << c.name;

        QPointer<QWidget> host = window->widget();
        QPointer<QWidget> fieldHost = field->widget();
        std::weak_ptr<Window> weak = window;
        window->close();
        QCoreApplication::processEvents();
        EXPECT_FALSE(weak.expired()) << c.name; // its owner still has it
        // A panel that is not released when closed stays listed while held.
        EXPECT_EQ(listed(window), c.panel) << c.name;
        field.reset();
        window.reset();
        EXPECT_TRUE(weak.expired()) << c.name;
        EXPECT_TRUE(host.isNull()) << c.name;
        EXPECT_TRUE(fieldHost.isNull()) << c.name;
        EXPECT_FALSE(listedWeak(weak)) << c.name;
    }
}

// A shown window is kept by the window list alone; its close button frees it
// once Qt has finished delivering the close, not inside the handler.
TEST(WindowLifetime, TheCloseButtonFreesAPanelOwnedOnlyByTheList)
{
    Application::sharedApplication(); // the window list belongs to it
    auto panel = create<Panel>(Rect(0, 0, 200, 150),
                               TitledWindowMask | ClosableWindowMask | UtilityWindowMask);
    panel->makeKeyAndOrderFront(nullptr);
    QCoreApplication::processEvents();
    QPointer<QWidget> host = panel->widget();
    std::weak_ptr<Window> weak = panel;
    panel.reset();
    QCoreApplication::processEvents();
    ASSERT_FALSE(weak.expired()); // shown: the list keeps it

    host->close();               // the close button: "performClose:" on the window
    EXPECT_FALSE(host.isNull()); // not deleted inside its own close event
    QCoreApplication::processEvents();
    EXPECT_TRUE(weak.expired());
    EXPECT_TRUE(host.isNull());
}

// A dialog ends by ordering its window out. Out of sight, the window belongs
// to its owner alone: it stays listed while the owner keeps it, comes back
// when ordered in again, and is freed with its widgets once the owner lets
// go; the application does not keep it for the rest of the run.
TEST(WindowLifetime, AnOrderedOutWindowBelongsToItsOwnerAlone)
{
    struct Case
    {
        const char *name;
        bool panel;
        bool released;
    } cases[] = {{"window", false, true}, {"panel", true, false}};
    for (const Case &c : cases) {
        std::shared_ptr<Window> window;
        if (c.panel)
            window = create<Panel>(Rect(0, 0, 200, 150),
                                   TitledWindowMask | ClosableWindowMask | UtilityWindowMask);
        else
            window = interfacetest::shownWindow(300, 200);
        ASSERT_EQ(window->isReleasedWhenClosed(), c.released) << c.name;
        auto field = create<View>(Rect(10, 10, 100, 20));
        window->contentView()->addSubview(field);
        window->makeKeyAndOrderFront(nullptr);
        QCoreApplication::processEvents();

        window->orderOut(nullptr);
        QCoreApplication::processEvents();
        EXPECT_FALSE(window->isVisible()) << c.name;
        EXPECT_TRUE(listed(window)) << c.name;

        // Ordered in again, the list holds it again.
        std::weak_ptr<Window> weak = window;
        window->makeKeyAndOrderFront(nullptr);
        QCoreApplication::processEvents();
        window.reset();
        EXPECT_FALSE(weak.expired()) << c.name;
        EXPECT_TRUE(listedWeak(weak)) << c.name;

        window = weak.lock();
        window->orderOut(nullptr);
        QPointer<QWidget> host = window->widget();
        QPointer<QWidget> fieldHost = field->widget();
        field.reset();
        window.reset();
        QCoreApplication::processEvents();
        EXPECT_TRUE(weak.expired()) << c.name;
        EXPECT_TRUE(host.isNull()) << c.name;
        EXPECT_TRUE(fieldHost.isNull()) << c.name;
    }
}

namespace {

// Orders out the window of the control that sends it its action.
class WindowLifetimeHider : public Object
{
    PLATFORM_OBJECT(WindowLifetimeHider, Object)
public:
    void hideWindow(Object *sender)
    {
        if (auto *control = dynamic_cast<View *>(sender))
            if (auto window = control->window())
                window->orderOut(nullptr);
    }
};
PLATFORM_DEFINE_CLASS(WindowLifetimeHider, [](Class &cls) {
    cls.addAction("hideWindow:", &WindowLifetimeHider::hideWindow);
})

} // namespace

// A button that orders out a window that only the list holds frees the window
// once Qt has finished delivering the click, not inside the click.
TEST(WindowLifetime, AButtonOrderingOutItsWindowFreesItAfterTheClick)
{
    Application::sharedApplication(); // the window list belongs to it
    auto hider = create<WindowLifetimeHider>();
    auto window = interfacetest::shownWindow(300, 200);
    auto button = create<Button>(Rect(10, 10, 100, 30), "Done");
    button->setTarget(hider);
    button->setAction("hideWindow:");
    window->contentView()->addSubview(button);
    window->makeKeyAndOrderFront(nullptr);
    QCoreApplication::processEvents();
    QPointer<QWidget> host = window->widget();
    QPointer<QWidget> buttonWidget = button->controlWidget();
    std::weak_ptr<Window> weak = window;
    window.reset();
    button.reset();
    QCoreApplication::processEvents();
    ASSERT_FALSE(weak.expired()); // shown: the list keeps it

    QTest::mouseClick(buttonWidget, Qt::LeftButton);
    EXPECT_FALSE(host.isNull()); // not deleted inside its own click
    QCoreApplication::processEvents();
    EXPECT_TRUE(weak.expired());
    EXPECT_TRUE(host.isNull());
}

namespace {

// Set by the second process of the test below: a pop-up cell kept until the
// process ends, as the cells of windows still open at quit are.
std::shared_ptr<PopUpButtonCell> keptUntilExit;

} // namespace

// A pop-up button's items outlive Qt when their window is still open as the
// process ends: their actions stand in no menu and are freed with them.
TEST(WindowLifetime, PopUpItemsFreedAfterQtFreeTheirActions)
{
    QString out, err;
    const int status = testsupport::runTestInSecondProcess(
        "SORVINA_POPUP_EXIT_CHILD", QStringLiteral("WindowLifetimeChild.KeepsAPopUpCellUntilExit"),
        &out, &err);
    EXPECT_EQ(status, 0) << qPrintable(err);
    EXPECT_EQ(out.count(QStringLiteral("action freed")), 2) << qPrintable(out);
}

// Runs only as the second process of the test above.
TEST(WindowLifetimeChild, KeepsAPopUpCellUntilExit)
{
    if (!qEnvironmentVariableIsSet("SORVINA_POPUP_EXIT_CHILD"))
        GTEST_SKIP() << "runs as the second process of PopUpItemsFreedAfterQtFreeTheirActions";
    keptUntilExit = create<PopUpButtonCell>();
    keptUntilExit->addItemsWithTitles({QStringLiteral("Centimetres"), QStringLiteral("Points")});
    for (const auto &item : keptUntilExit->itemArray())
        QObject::connect(item->qAction(), &QObject::destroyed, [] {
            std::fputs("action freed\n", stdout);
            std::fflush(stdout);
        });
}

// A window still shown when a program that never ran the event loop through
// the application ends (a test program) is freed while Qt is still there,
// with its widgets, as run() frees the windows left at its end.
TEST(WindowLifetime, AWindowLeftShownIsFreedBeforeQtGoes)
{
    QString out, err;
    const int status = testsupport::runTestInSecondProcess(
        "SORVINA_SHOWN_EXIT_CHILD", QStringLiteral("WindowLifetimeChild.LeavesAWindowShown"), &out,
        &err);
    EXPECT_EQ(status, 0) << qPrintable(err);
    EXPECT_EQ(out.count(QStringLiteral("window freed")), 1) << qPrintable(out);
    EXPECT_EQ(out.count(QStringLiteral("button freed")), 1) << qPrintable(out);
}

// Runs only as the second process of the test above.
TEST(WindowLifetimeChild, LeavesAWindowShown)
{
    if (!qEnvironmentVariableIsSet("SORVINA_SHOWN_EXIT_CHILD"))
        GTEST_SKIP() << "runs as the second process of AWindowLeftShownIsFreedBeforeQtGoes";
    auto window = interfacetest::shownWindow(300, 200);
    auto button = create<Button>(Rect(10, 10, 100, 30), "Left");
    window->contentView()->addSubview(button);
    window->makeKeyAndOrderFront(nullptr);
    QCoreApplication::processEvents();
    const auto report = [](QObject *object, const char *text) {
        QObject::connect(object, &QObject::destroyed, [text] {
            std::fputs(text, stdout);
            std::fflush(stdout);
        });
    };
    report(window->widget(), "window freed\n");
    report(button->controlWidget(), "button freed\n");
}

// A dialog ordered out as the program ends (its OK pressed, with no turn of
// the event loop after it) is still freed while Qt is there, with its widgets:
// the field editor's too, which ended editing out of the window's widgets.
TEST(WindowLifetime, AWindowOrderedOutAtTheEndIsFreedBeforeQtGoes)
{
    QString out, err;
    const int status = testsupport::runTestInSecondProcess(
        "SORVINA_ORDERED_OUT_EXIT_CHILD",
        QStringLiteral("WindowLifetimeChild.OrdersOutAWindowLast"), &out, &err);
    EXPECT_EQ(status, 0) << qPrintable(err);
    EXPECT_EQ(out.count(QStringLiteral("window freed")), 1) << qPrintable(out);
    EXPECT_EQ(out.count(QStringLiteral("field editor freed")), 1) << qPrintable(out);
}

// Runs only as the second process of the test above.
TEST(WindowLifetimeChild, OrdersOutAWindowLast)
{
    if (!qEnvironmentVariableIsSet("SORVINA_ORDERED_OUT_EXIT_CHILD"))
        GTEST_SKIP()
            << "runs as the second process of AWindowOrderedOutAtTheEndIsFreedBeforeQtGoes";
    auto window = interfacetest::shownWindow(300, 200);
    auto field = create<TextField>(Rect(10, 10, 200, 24));
    field->setStringValue(QStringLiteral("Name"));
    window->contentView()->addSubview(field);
    window->setInitialFirstResponder(field);
    window->makeKeyAndOrderFront(nullptr);
    QCoreApplication::processEvents();
    const auto editor = window->fieldEditor(false, nullptr);
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->superview());
    const auto report = [](QObject *object, const char *text) {
        QObject::connect(object, &QObject::destroyed, [text] {
            std::fputs(text, stdout);
            std::fflush(stdout);
        });
    };
    report(window->widget(), "window freed\n");
    report(editor->widget(), "field editor freed\n");
    ASSERT_TRUE(window->makeFirstResponder(nullptr));
    EXPECT_FALSE(editor->superview());
    window->orderOut(nullptr);
}

// The menus set on the application (the main menu with a submenu, the
// Windows menu) are freed while Qt is there when the program ends, with their
// Qt menus and the actions of their items: freed after Qt, they would leave
// those to a Qt that is gone.
TEST(MenuLifetime, TheApplicationsMenusAreFreedBeforeQtGoes)
{
    QString out, err;
    const int status = testsupport::runTestInSecondProcess(
        "SORVINA_MENUS_EXIT_CHILD", QStringLiteral("MenuLifetimeChild.SetsTheApplicationsMenus"),
        &out, &err);
    EXPECT_EQ(status, 0) << qPrintable(err);
    EXPECT_EQ(out.count(QStringLiteral("menu freed")), 3) << qPrintable(out);
    EXPECT_EQ(out.count(QStringLiteral("action freed")), 3) << qPrintable(out);
}

// Runs only as the second process of the test above.
TEST(MenuLifetimeChild, SetsTheApplicationsMenus)
{
    if (!qEnvironmentVariableIsSet("SORVINA_MENUS_EXIT_CHILD"))
        GTEST_SKIP() << "runs as the second process of TheApplicationsMenusAreFreedBeforeQtGoes";
    const auto report = [](QObject *object, const char *text) {
        QObject::connect(object, &QObject::destroyed, [text] {
            std::fputs(text, stdout);
            std::fflush(stdout);
        });
    };
    auto main = create<Menu>(QStringLiteral("Main"));
    auto edit = create<Menu>(QStringLiteral("Edit"));
    auto windows = create<Menu>(QStringLiteral("Window"));
    const auto paste = edit->addItemWithTitle(QStringLiteral("Paste"), QStringLiteral("paste:"),
                                              QStringLiteral("v"));
    auto editItem = create<MenuItem>(QStringLiteral("Edit"), QString());
    editItem->setSubmenu(edit);
    main->addItem(editItem);
    const auto minimize = windows->addItemWithTitle(QStringLiteral("Minimize"),
                                                    QStringLiteral("performMiniaturize:"));
    for (const auto &menu : {main, edit, windows})
        report(menu->qMenu(), "menu freed\n");
    for (const auto &item : {paste, editItem, minimize})
        report(item->qAction(), "action freed\n");
    const auto app = Application::sharedApplication();
    app->setMainMenu(main);
    app->setWindowsMenu(windows);
    QCoreApplication::processEvents();
}

// An alert's answer may close the window the alert stands on and let go of
// it (a document closed after "Save" in its close alert): the window and the
// alert go once the alert has finished handling the press, never under it.
TEST(WindowLifetime, AnAlertsAnswerMayCloseAndReleaseItsWindow)
{
    auto window = interfacetest::shownWindow(300, 200);
    window->makeKeyAndOrderFront(nullptr);
    QCoreApplication::processEvents();
    Alert alert;
    alert.setMessageText(QStringLiteral("Save the changes?"));
    for (const char *title : {"Save", "Cancel", "Don\u2019t Save"})
        alert.addButtonWithTitle(QString::fromUtf8(title));
    int answer = 0;
    std::weak_ptr<Window> weak = window;
    QPointer<QWidget> host = window->widget();
    alert.beginSheetModalForWindow(window, [&](int code) {
        answer = code;
        if (auto held = std::exchange(window, nullptr))
            held->close();
    });
    auto *box = host->findChild<QMessageBox *>();
    ASSERT_NE(box, nullptr);
    QPointer<QMessageBox> boxAlive = box;
    ASSERT_FALSE(box->buttons().isEmpty());
    box->defaultButton()->click();
    ASSERT_TRUE(testsupport::spinUntil([&] { return answer != 0; }));
    EXPECT_EQ(answer, FirstButtonReturn);
    ASSERT_TRUE(testsupport::spinUntil([&] { return weak.expired() && host.isNull(); }));
    EXPECT_TRUE(boxAlive.isNull());
}
