/*
 * Lets window tests run on an X server, sets up the application for them and drives its windows. A
 * test that is not on the right platform is run again in a child process by onXServer(), which
 * then judges the child by its exit code and output. The application, its menus and its delegate
 * are built once per process by delegate() and taken down before Qt is gone. Lines printed by
 * screenshot() in a child are passed on by the parent, so their prefix has to be the same in both
 * places.
 */
#include "ShellWindowTestSupport.h"

#include "DocumentSystem/DocumentController/SorvinaDocumentController.h"
#include "SorvinaApplication/SorvinaApplication.h"
#include "Welcome/SorvinaWelcomeWindowController.h"

#include "Dialogs/VRNNewBlankDocumentAssistant/VRNNewBlankDocumentAssistant.h"
#include "TestSupport.h"

#include "Documents/DocumentController.h"
#include "Foundation/UserDefaults.h"
#include "Interface/Application.h"
#include "Interface/Button.h"
#include "Interface/Menu.h"

#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

namespace shelltest {

// One of three things is enough: the process is on the xcb platform already, a display is named,
// or xvfb-run can provide one. A named display is not contacted here.
bool canReachXServer()
{
    return QGuiApplication::platformName() == QLatin1String("xcb") ||
           !qEnvironmentVariableIsEmpty("DISPLAY") || testsupport::haveProgram("xvfb-run");
}

// True tells the caller to go on with the test body. False means that the test has been handed to
// a child and its result checked, so the caller has to return. The entries have the form
// NAME=value.
bool onXServer(const QStringList &extraEnvironment)
{
    // Already on the X server with the environment the test asks for: run here.
    const bool environmentSet =
        std::all_of(extraEnvironment.begin(), extraEnvironment.end(), [](const QString &v) {
            // The text is split at the first equals sign, so a value may contain more of them:
            // "A=b=c" gives the name "A" and the value "b=c". An empty list counts as set.
            return qEnvironmentVariable(qPrintable(v.section(QLatin1Char('='), 0, 0))) ==
                   v.section(QLatin1Char('='), 1);
        });
    if (QGuiApplication::platformName() == QLatin1String("xcb") && environmentSet)
        return true;
    // There is a current test just while one is running, so this has to be called from a test
    // body. The filter names suite and test in full and picks that single test in the child.
    const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString filter =
        QStringLiteral("--gtest_filter=%1.%2").arg(info->test_suite_name(), info->name());
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The platform and the variables set here let the child pass the check above and run the test
    // itself, instead of starting a further child.
    env.insert("QT_QPA_PLATFORM", "xcb");
    for (const QString &variable : extraEnvironment)
        env.insert(variable.section(QLatin1Char('='), 0, 0), variable.section(QLatin1Char('='), 1));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    const QString self = QCoreApplication::applicationFilePath();
    if (!qEnvironmentVariableIsEmpty("DISPLAY"))
        child.start(self, {filter});
    else
        child.start(QStringLiteral("xvfb-run"),
                    {"-a", "-s", "-screen 0 1600x1200x24", self, filter});
    // The limit is four minutes. The result is also false when the program could not be started.
    const bool finished = child.waitForFinished(240000);
    const QString out = QString::fromUtf8(child.readAll());
    EXPECT_TRUE(finished) << "the test did not finish on the X server:\n" << out.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
    // An exit code of 0 is not enough, because a skipped test or a filter that matches nothing
    // gives it too. The output has to report one passed test.
    EXPECT_TRUE(out.contains(QLatin1String("[  PASSED  ] 1 test"))) << out.toStdString();
    // The screenshots the child took, for whoever reads the log.
    for (const QString &line : out.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("screenshot: ")))
            std::printf("%s\n", qPrintable(line));
    return false;
}

std::shared_ptr<AppDelegate> delegate()
{
    static std::shared_ptr<AppDelegate> shared;
    if (shared)
        return shared;
    shared = [] {
        SorvinaApplication::initialize();
        const auto app = platform::Application::sharedApplication();
        // As main does: the program's document controller comes first.
        SorvinaDocumentController::makeShared();
        auto made = platform::create<AppDelegate>();
        const auto mainMenu = made->makeMainMenu();
        app->setMainMenu(mainMenu);
        app->setWindowsMenu(mainMenu->itemWithTag(AppDelegate::WindowMenuTag)->submenu());
        // This takes a plain pointer, so the delegate must stay alive as long as it is set; the
        // static pointer above holds it.
        app->setDelegate(made.get());
        app->setDelegateObject(made);
        // Web pages and help never open a browser in the tests.
        made->urlOpener = [](const QUrl &) { return true; };
        return made;
    }();
    // Menus and windows go while Qt is still there.
    qAddPostRoutine([] {
        // The application lets go of the delegate before the last line releases it. The function
        // captures nothing, as Qt takes a plain function pointer here, and reaches the static
        // variable directly.
        if (auto *app = platform::Application::instance()) {
            app->setDelegate(nullptr);
            app->setMainMenu(nullptr);
            app->setWindowsMenu(nullptr);
        }
        shared.reset();
    });
    return shared;
}

QString screenshot(const platform::Window &window, const QString &name)
{
    const QString dir = QStringLiteral(SORVINA_BINARY_DIR "/screenshots");
    QDir().mkpath(dir);
    const QString path = dir + QLatin1Char('/') + name + QStringLiteral(".png");
    QWidget *widget = window.widget();
    testsupport::spinEventLoop(100);
    // The screen's own pixels, so native widgets and their styles show.
    QPixmap pixmap = widget->screen()->grabWindow(widget->winId());
    // If the screen yields no picture, the widget is drawn into one by Qt instead.
    if (pixmap.isNull())
        pixmap = widget->grab();
    pixmap.save(path);
    std::printf("screenshot: %s\n", qPrintable(path));
    return path;
}

// Waits up to ten seconds and returns false after that, leaving it to the caller whether this is a
// failure.
bool waitForWindow(const platform::Window &window)
{
    return QTest::qWaitForWindowExposed(window.widget(), 10000);
}

// Goes the way of a user: welcome window, Ctrl+N, then the create button of the assistant. Returns
// null as soon as one of the waits runs out.
std::shared_ptr<platform::Document> newDocumentFromWelcomeWindow()
{
    delegate();
    // The setting is stored before launching finishes, so that the welcome window is wanted at
    // that point.
    platform::UserDefaults::standardUserDefaults()->setBool(true, SorvinaShowWelcomeWindowKey);
    platform::Application::sharedApplication()->finishLaunching();
    const auto welcome = SorvinaWelcomeWindowController::sharedController();
    // Bounds for a slow build (sanitizers): each wait ends when its window
    // or document is there.
    constexpr int Patience = 30000;
    if (!testsupport::spinUntil([&] { return welcome->isWindowLoaded(); }, Patience) ||
        !waitForWindow(*welcome->window()))
        return nullptr;
    welcome->window()->widget()->activateWindow();
    testsupport::spinEventLoop(100);
    const auto documents = platform::DocumentController::sharedDocumentController();
    const size_t before = documents->documents().size();
    bool created = false;
    QObject timerScope; // the timer ends with this scope, never after its locals
    // The click on the create button is queued before the key is sent, because the key press may
    // not return while the assistant is open. If the panel never shows, created stays false and
    // the wait below gives up.
    QTimer::singleShot(0, &timerScope, [&] {
        const auto assistant = VRNNewBlankDocumentAssistant::sharedAssistant();
        if (!testsupport::spinUntil([&] { return assistant->panel()->isVisible(); }, Patience))
            return;
        (void)waitForWindow(*assistant->panel());
        QWidget *create = assistant->createButton()->controlWidget();
        QTest::mouseClick(create, Qt::LeftButton, {}, create->rect().center());
        created = true;
    });
    QTest::keyClick(welcome->window()->widget(), Qt::Key_N, Qt::ControlModifier);
    // The click alone does not prove that there is a document, so the second wait needs the count
    // to exceed the one taken before the key press. The list is then not empty and its last entry
    // can be returned.
    if (!testsupport::spinUntil([&] { return created; }, Patience) ||
        !testsupport::spinUntil([&] { return documents->documents().size() > before; }, Patience))
        return nullptr;
    return documents->documents().back();
}

} // namespace shelltest
