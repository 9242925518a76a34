#include "ShellWindowTestSupport.h"
#include "TestSupport.h"

#include "Shell/SorvinaOptionButton.h"
#include "SorvinaApplication/SorvinaApplication.h"
#include "Welcome/SorvinaWelcomeWindowController.h"

#include "AppKit/GUIRegistry/VRNToolBox/VRNToolBoxPanel.h"
#include "AppKit/Inspectors/VRNInspectorRegistry.h"
#include "AppKit/VRNAppKitExtensions/InterfaceExtensions.h"
#include "Entities/QORFileURLEntity/QORFileURLEntity.h"
#include "VRNSorvinaAppKit.h"

#include "Documents/Document.h"
#include "Documents/DocumentController.h"
#include "Foundation/OperationQueue.h"
#include "Foundation/UserDefaults.h"
#include "Interface/Alert.h"
#include "Interface/Application.h"
#include "Interface/Button.h"
#include "Interface/Menu.h"
#include "Interface/Window.h"

#include <QApplication>
#include <QDialog>
#include <QMap>
#include <QScopeGuard>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>

using namespace platform;

namespace {

struct WelcomeOutcome
{
    int calls = 0;
    long result = -1;
    QUrl url;
};

// Begins the shared welcome window with a handler that records its outcome.
std::shared_ptr<SorvinaWelcomeWindowController> beginWelcome(WelcomeOutcome &outcome)
{
    shelltest::delegate();
    auto controller = SorvinaWelcomeWindowController::sharedController();
    controller->beginWithCompletionHandler([&outcome](long result, const QUrl &url) {
        ++outcome.calls;
        outcome.result = result;
        outcome.url = url;
    });
    EXPECT_TRUE(shelltest::waitForWindow(*controller->window()));
    return controller;
}

// Notes `count` real files as recently opened, the last one newest; the
// given places note the given documents instead.
QList<QUrl> noteRecentDocuments(int count, const QMap<int, QUrl> &documentsAt = {})
{
    const auto documents = DocumentController::sharedDocumentController();
    documents->clearRecentDocuments();
    QList<QUrl> urls;
    for (int i = 0; i < count; ++i) {
        const QString path = testsupport::saveTemporary(
            "not a document",
            QStringLiteral("Brochure %1.sorvina").arg(i + 1, 2, 10, QLatin1Char('0')));
        urls.append(documentsAt.value(i, QUrl::fromLocalFile(path)));
        documents->noteNewRecentDocumentURL(urls.last());
    }
    return urls;
}

// A double click at the centre of a table row, delivered to the widget of
// the table that shows there (other windows of the screen do not matter).
void doubleClickRow(const TableView &table, int row)
{
    auto *view = qobject_cast<QTableView *>(table.controlWidget());
    ASSERT_TRUE(view);
    QWidget *viewport = view->viewport();
    const QPoint inViewport = view->visualRect(view->model()->index(row, 0)).center();
    QWidget *child = viewport->childAt(inViewport);
    QWidget *target = child ? child : viewport;
    const QPoint local = target->mapFrom(viewport, inViewport);
    QTest::mouseClick(target, Qt::LeftButton, {}, local);
    QTest::mouseDClick(target, Qt::LeftButton, {}, local);
    testsupport::spinEventLoop(50);
}

// A document window of a new document, saved to `path`, for the welcome
// window to come up beside (a document window keeps the program running
// whatever the welcome window ends with).
std::shared_ptr<Document> savedDocumentWindow(const QString &path)
{
    const auto document = shelltest::newDocumentFromWelcomeWindow();
    if (!document)
        return nullptr;
    Error error;
    if (!document->saveToURL(QUrl::fromLocalFile(path), document->fileType(),
                             SaveOperationType::SaveAs, &error)) {
        ADD_FAILURE() << error.localizedDescription().toStdString();
        return nullptr;
    }
    // The document window becomes key (which ends the welcome window that
    // made it) before anything else begins. When the suite runs many
    // programs at once, the X server sometimes leaves the keyboard where it
    // was; the window then asks for it as a click on it would.
    const auto window = document->windowControllers().front()->window();
    if (!testsupport::spinUntil([&] { return window->isKeyWindow(); })) {
        window->makeKeyAndOrderFront(nullptr);
        if (!testsupport::spinUntil([&] { return window->isKeyWindow(); }))
            ADD_FAILURE() << "the new document's window does not become key";
    }
    testsupport::spinEventLoop(300);
    return document;
}

// The welcome window as the program shows it (Window > Welcome), its
// choices handled by the program.
std::shared_ptr<SorvinaWelcomeWindowController> showWelcome()
{
    shelltest::delegate()->showWelcomeWindow(nullptr);
    const auto controller = SorvinaWelcomeWindowController::sharedController();
    EXPECT_TRUE(shelltest::waitForWindow(*controller->window()));
    controller->window()->makeKeyAndOrderFront(nullptr);
    testsupport::spinEventLoop(100);
    return controller;
}

std::shared_ptr<Document> openDocumentAt(const QUrl &url)
{
    for (const auto &document : DocumentController::sharedDocumentController()->documents())
        if (document->fileURL() == url)
            return document;
    return nullptr;
}

} // namespace

// With twelve recent documents the window lists the ten newest in the
// document controller's order; a double click on one closes it and opens
// that document in a document window.
TEST(WelcomeWindow, ListsTheTenNewestDocumentsAndOpensTheDoubleClickedOne)
{
    SHELL_ON_X_SERVER();
    const QString path = testsupport::temporaryFolder() + "/Brochure 10.sorvina";
    {
        const auto made = savedDocumentWindow(path);
        ASSERT_TRUE(made);
        made->close();
        testsupport::spinEventLoop(200);
    }
    // The tenth of twelve noted is the third newest.
    const QUrl saved = QUrl::fromLocalFile(path);
    noteRecentDocuments(12, {{9, saved}});
    const QList<QUrl> recent = DocumentController::sharedDocumentController()->recentDocumentURLs();
    ASSERT_EQ(recent.value(2), saved);
    const auto controller = showWelcome();
    ASSERT_EQ(controller->recentDocumentURLEntities().size(), 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(controller->recentDocumentURLEntities()[i]->fileURL(), recent[i]) << i;
    EXPECT_EQ(controller->recentTableView()->numberOfRows(), 10);
    EXPECT_EQ(controller->recentDocumentURLEntities()[0]->filename(), "Brochure 12.sorvina");
    EXPECT_TRUE(controller->selectedRecentField()->stringValue().startsWith("Last opened:"));
    for (const auto &button : controller->optionButtons())
        EXPECT_FALSE(button->isHidden());
    EXPECT_EQ(controller->optionButtons()[0]->heading(), "New Document");
    shelltest::screenshot(*controller->window(), "welcome-window");

    doubleClickRow(*controller->recentTableView(), 2);
    std::shared_ptr<Document> opened;
    ASSERT_TRUE(testsupport::spinUntil([&] {
        opened = openDocumentAt(saved);
        return opened && !opened->windowControllers().empty() &&
               opened->windowControllers().front()->window()->isVisible();
    })) << "the double-clicked document opens in a window";
    EXPECT_FALSE(controller->window()->isVisible());
    const auto window = opened->windowControllers().front()->window();
    ASSERT_TRUE(shelltest::waitForWindow(*window));
    EXPECT_TRUE(window->title().startsWith("Brochure 10")) << window->title().toStdString();
    opened->close();
    testsupport::spinEventLoop(100);
}

// Each way out closes the window and goes on with what it names, once: the
// new-document assistant, the template chooser, the open panel, the help
// pages, the support page; Cancel, and Open without a selection, open
// nothing.
TEST(WelcomeWindow, EachButtonEndsWithItsResult)
{
    SHELL_ON_X_SERVER();
    const auto document =
        savedDocumentWindow(testsupport::temporaryFolder() + "/Open beside.sorvina");
    ASSERT_TRUE(document);
    noteRecentDocuments(0);
    const auto delegate = shelltest::delegate();
    const auto app = Application::sharedApplication();
    QStringList shown;
    const auto previousHelp = vrnappkit::setHelpOpener([&](const QUrl &url) {
        shown << "help " + url.fileName();
        return true;
    });
    const auto previousOpener = delegate->urlOpener;
    delegate->urlOpener = [&](const QUrl &url) {
        shown << "web " + url.scheme();
        return true;
    };
    using Controller = SorvinaWelcomeWindowController;
    const struct
    {
        std::function<std::shared_ptr<Button>(Controller &)> button;
        QString shows;
    } cases[] = {
        {[](Controller &c) { return c.optionButtons()[0]; }, "window New Document"},
        {[](Controller &c) { return c.optionButtons()[1]; }, "window "},
        {[](Controller &c) { return c.optionButtons()[2]; }, "dialog Open"},
        {[](Controller &c) { return c.optionButtons()[3]; }, "help index.html"},
        {[](Controller &c) { return c.supportButton(); }, "web https"},
        {[](Controller &c) { return c.cancelButton(); }, ""},
        {[](Controller &c) { return c.openButton(); }, ""},
    };
    for (const auto &testCase : cases) {
        const auto controller = showWelcome();
        const auto button = testCase.button(*controller);
        const QString title = button->title();
        shown.clear();
        // What runs modally is noted and ended from within its own loop;
        // the watch ends with this case (its timers go with their context).
        std::function<void()> watch;
        QObject context;
        watch = [&] {
            if (const WindowPtr modal = app->modalWindow()) {
                shown << "window " + modal->title();
                app->abortModal();
            } else if (QWidget *dialog = QApplication::activeModalWidget()) {
                shown << "dialog " + dialog->windowTitle();
                if (auto *qdialog = qobject_cast<QDialog *>(dialog))
                    qdialog->reject();
            }
            QTimer::singleShot(50, &context, watch);
        };
        QTimer::singleShot(50, &context, watch);
        QTest::mouseClick(button->controlWidget(), Qt::LeftButton);
        // The window goes, and what the button names comes, however slow
        // the build; a second result would come soon after.
        testsupport::spinUntil(
            [&] {
                return !controller->window()->isVisible() &&
                       (testCase.shows.isEmpty() || !shown.isEmpty());
            },
            20000);
        testsupport::spinEventLoop(200);
        EXPECT_FALSE(controller->window()->isVisible()) << title.toStdString();
        if (testCase.shows.isEmpty()) {
            EXPECT_TRUE(shown.isEmpty())
                << title.toStdString() << ": " << shown.join(" | ").toStdString();
        } else {
            ASSERT_EQ(shown.size(), 1)
                << title.toStdString() << ": " << shown.join(" | ").toStdString();
            EXPECT_TRUE(shown[0].startsWith(testCase.shows))
                << title.toStdString() << ": " << shown[0].toStdString();
        }
        // Nothing but the document that stood beside the window is open.
        EXPECT_EQ(DocumentController::sharedDocumentController()->documents().size(), 1u)
            << title.toStdString();
    }
    vrnappkit::setHelpOpener(previousHelp);
    delegate->urlOpener = previousOpener;
    document->close();
    testsupport::spinEventLoop(100);
}

// Beginning again while the window is open keeps one window and calls only
// the newer handler; closing with the close button calls none.
TEST(WelcomeWindow, ASecondBeginningReplacesTheHandler)
{
    SHELL_ON_X_SERVER();
    WelcomeOutcome first, second;
    beginWelcome(first);
    const auto controller = beginWelcome(second);
    const auto windows = Application::sharedApplication()->windows();
    EXPECT_EQ(std::count(windows.begin(), windows.end(), controller->window()), 1);
    // Return, where the keyboard is: the default button's action.
    QWidget *focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : controller->window()->widget(), Qt::Key_Return);
    testsupport::spinEventLoop(20);
    EXPECT_EQ(first.calls, 0);
    EXPECT_EQ(second.calls, 1);

    WelcomeOutcome third;
    beginWelcome(third);
    controller->window()->performClose(nullptr);
    testsupport::spinEventLoop(20);
    EXPECT_FALSE(controller->window()->isVisible());
    EXPECT_EQ(third.calls, 0);
    EXPECT_TRUE(controller->hasCompletionHandler());
}

// A document's window that becomes key ends the welcome as a cancellation;
// a key window without a document leaves it open.
TEST(WelcomeWindow, ADocumentWindowBecomingKeyCancelsIt)
{
    SHELL_ON_X_SERVER();
    WelcomeOutcome outcome;
    const auto controller = beginWelcome(outcome);

    auto plain = create<Window>(Rect(0, 0, 300, 200), TitledWindowMask | ClosableWindowMask);
    plain->setTitle("Not a document");
    plain->makeKeyAndOrderFront(nullptr);
    testsupport::spinEventLoop(50);
    EXPECT_EQ(outcome.calls, 0);
    EXPECT_TRUE(controller->window()->isVisible());

    auto document = create<Document>();
    auto windowController = create<WindowController>();
    document->addWindowController(windowController);
    windowController->showWindow(nullptr);
    testsupport::spinEventLoop(50);
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_EQ(outcome.result, SorvinaWelcomeWindowController::CancelResult);
    EXPECT_FALSE(controller->window()->isVisible());
    windowController->close();
    plain->close();
}

// At launch with nothing open the welcome window shows once, although both
// the end of window restoration and the untitled-document request ask for
// it; with the setting off an untitled document is asked for instead, and
// its failure is shown to the user.
TEST(WelcomeWindow, LaunchShowsItOnceOrAnUntitledDocument)
{
    SHELL_ON_X_SERVER();
    const auto delegate = shelltest::delegate();
    const auto app = Application::sharedApplication();
    const auto defaults = UserDefaults::standardUserDefaults();
    QStringList alerts;
    const auto previous = Alert::setModalHandler([&alerts](const Alert &alert) {
        alerts.append(alert.messageText());
        return int(FirstButtonReturn);
    });
    // The documents it opens go whatever way the test ends, so that the
    // next test meets no window of this one.
    const auto closeDocuments = qScopeGuard([] {
        const auto open = DocumentController::sharedDocumentController()->documents();
        for (const auto &document : open)
            document->close();
        testsupport::spinEventLoop(100);
    });

    defaults->setBool(true, SorvinaShowWelcomeWindowKey);
    app->finishLaunching();
    const auto welcome = SorvinaWelcomeWindowController::sharedController();
    testsupport::spinUntil(
        [&] { return welcome->isWindowLoaded() && welcome->window()->isVisible(); }, 20000);
    ASSERT_TRUE(welcome->isWindowLoaded());
    EXPECT_TRUE(welcome->window()->isVisible());
    const auto windows = app->windows();
    EXPECT_EQ(std::count(windows.begin(), windows.end(), welcome->window()), 1);
    EXPECT_TRUE(delegate->failedLaunchSteps().isEmpty())
        << delegate->failedLaunchSteps().join(", ").toStdString();
    shelltest::screenshot(*welcome->window(), "launch-welcome-window");
    welcome->cancel(nullptr);

    // The welcome window's choice of a recent document that is not a
    // document: the document controller shows why it cannot be opened.
    alerts.clear();
    const QList<QUrl> recent = noteRecentDocuments(1);
    delegate->showWelcomeWindow(nullptr);
    welcome->openSelection(nullptr);
    testsupport::spinUntil([&] { return !alerts.isEmpty(); }, 20000);
    testsupport::spinEventLoop(100); // a second alert would come now
    EXPECT_EQ(alerts.size(), 1) << alerts.join(" | ").toStdString();

    defaults->setBool(false, SorvinaShowWelcomeWindowKey);
    alerts.clear();
    EXPECT_TRUE(delegate->applicationShouldOpenUntitledFile());
    delegate->applicationOpenUntitledFile();
    testsupport::spinUntil(
        [&] {
            return !welcome->window()->isVisible() &&
                   (!DocumentController::sharedDocumentController()->documents().empty() ||
                    !alerts.isEmpty());
        },
        20000);
    EXPECT_FALSE(welcome->window()->isVisible());
    const auto documents = DocumentController::sharedDocumentController()->documents();
    // One or the other: a document, or the error why there is none.
    EXPECT_EQ(documents.size() + size_t(alerts.size()), 1u) << alerts.join(" | ").toStdString();
    Alert::setModalHandler(previous);
}

// The last document closes and another opens before the welcome window has
// come back (New chosen at once on a busy machine): the welcome window stays
// away, and the new document's window keeps the main role and its menu items.
TEST(WelcomeWindow, ADocumentOpenedBeforeItComesBackKeepsItAway)
{
    SHELL_ON_X_SERVER();
    const auto delegate = shelltest::delegate();
    const auto app = Application::sharedApplication();
    const auto documents = DocumentController::sharedDocumentController();
    const auto first = shelltest::newDocumentFromWelcomeWindow();
    ASSERT_TRUE(first);
    DocumentPtr second;
    const auto closeDocuments = qScopeGuard([&] {
        first->close();
        if (second)
            second->close();
        testsupport::spinEventLoop(100);
    });
    const auto welcome = SorvinaWelcomeWindowController::sharedController();
    ASSERT_TRUE(testsupport::spinUntil([&] { return !welcome->window()->isVisible(); }, 20000));

    // The last document closes: the welcome window is to come back once the
    // event at hand has been handled ...
    first->close();
    ASSERT_FALSE(delegate->applicationShouldTerminateAfterLastWindowClosed());
    // ... and a document opens before that, as New opens one.
    Error error;
    second = documents->makeUntitledDocumentOfType(SorvinaDocumentType, &error);
    ASSERT_TRUE(second) << error.localizedDescription().toStdString();
    documents->addDocument(second);
    second->makeWindowControllers();
    second->showWindows();
    ASSERT_FALSE(second->windowControllers().empty());
    const WindowPtr window = second->windowControllers().front()->window();
    ASSERT_TRUE(window && shelltest::waitForWindow(*window));
    window->makeKeyAndOrderFront(nullptr);
    ASSERT_TRUE(testsupport::spinUntil([&] { return window->isMainWindow(); }, 20000));
    // Whatever was to come has come by now.
    testsupport::spinEventLoop(500);
    EXPECT_FALSE(welcome->window()->isVisible());
    EXPECT_TRUE(window->isMainWindow());
    for (const char *action : {"saveDocument:", "printDocument:", "showPageOverview:"}) {
        const auto item =
            create<MenuItem>(QString::fromLatin1(action), QString::fromLatin1(action));
        EXPECT_TRUE(app->validateItem(*item, nullptr)) << action;
    }
}

// The tool box and the inspectors show after a default launch, and after any
// launch when windows are not kept at quit; a launch that opens files while
// windows are kept leaves them as they were.
TEST(WelcomeWindow, LaunchShowsThePanelsUnlessWindowsAreKept)
{
    SHELL_ON_X_SERVER();
    const auto delegate = shelltest::delegate();
    const auto defaults = UserDefaults::standardUserDefaults();
    defaults->setBool(false, SorvinaCheckForUpdatesAutomaticallyKey);
    const auto &inspectors = VRNInspectorRegistry::sharedRegistry();
    const struct
    {
        bool defaultLaunch;
        bool keepsWindows;
        bool shown;
    } cases[] = {{true, true, true}, {false, false, true}, {false, true, false}};
    for (const auto &testCase : cases) {
        inspectors->hideAllInspectorPanels();
        if (VRNToolBoxPanel::sharedToolBoxPanel()->window()->isVisible())
            VRNToolBoxPanel::toggleToolboxPanel(nullptr);
        defaults->setBool(testCase.keepsWindows, "NSQuitAlwaysKeepsWindows");
        delegate->setDefaultLaunch(testCase.defaultLaunch);
        delegate->applicationDidFinishLaunching();
        testsupport::spinEventLoop(50);
        EXPECT_EQ(inspectors->hasVisibleInspectorPanels(), testCase.shown)
            << testCase.defaultLaunch << testCase.keepsWindows;
        EXPECT_EQ(VRNToolBoxPanel::sharedToolBoxPanel()->window()->isVisible(), testCase.shown)
            << testCase.defaultLaunch << testCase.keepsWindows;
    }
    delegate->setDefaultLaunch(true);
    defaults->removeObjectForKey("NSQuitAlwaysKeepsWindows");
    SorvinaWelcomeWindowController::sharedController()->cancel(nullptr);
}
