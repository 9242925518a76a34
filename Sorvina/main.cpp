#include "AppDelegate/AppDelegate.h"
#include "DocumentSystem/DocumentController/SorvinaDocumentController.h"
#include "Instance/InstanceChannel.h"
#include "SorvinaApplication/SorvinaApplication.h"

#include "Documents/DocumentController.h"
#include "Documents/FailureAlert.h"
#include "Foundation/Bundle.h"
#include "Foundation/OperationQueue.h"
#include "Foundation/SignalNotifier.h"
#include "Foundation/TemporaryFiles.h"
#include "Interface/Application.h"
#include "Interface/GuardedApplication.h"
#include "Interface/Window.h"
#include "Runtime/AllocatorSettings.h"
#include "Runtime/Log.h"

#include <QApplication>
#include <QFileInfo>
#include <QUrl>

#include <csignal>

namespace {

// Opens files handed over by a later launch, as if opened here: a document
// already open comes forward. Without files the program itself comes
// forward.
void openHandedOverFiles(const QList<QUrl> &files)
{
    const auto documents = platform::DocumentController::sharedDocumentController();
    if (files.isEmpty()) {
        const auto application = platform::Application::sharedApplication();
        // A launch without files while nothing is open is a reopen: it
        // brings the welcome window (or an untitled document), as the first
        // launch did, rather than nothing.
        auto *delegate = dynamic_cast<AppDelegate *>(application->delegate());
        if (delegate && delegate->applicationShouldHandleReopen(true) &&
            delegate->applicationShouldOpenUntitledFile()) {
            delegate->applicationOpenUntitledFile();
            return;
        }
        if (const auto window =
                application->keyWindow() ? application->keyWindow() : application->mainWindow())
            window->makeKeyAndOrderFront(nullptr);
        return;
    }
    for (const QUrl &url : files)
        documents->openDocumentWithContentsOfURL(
            url, true,
            [documents](const platform::DocumentPtr &, bool, const platform::Error &error) {
                if (!error.isNull())
                    documents->presentError(error);
            });
}

} // namespace

// Starts the program: merges the defaults, makes the application object of
// the principal class and its delegate with the main menu, and runs until the
// user quits. Files named on the command line are opened once the launch has
// finished; without any, the welcome window or an untitled document shows.
int main(int argc, char **argv)
{
    // Before any other thread starts.
    platform::setUpAllocator();
    platform::GuardedApplication qtApplication(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Sorvina"));
    QApplication::setApplicationVersion(
        platform::Bundle::mainBundle()
            ->objectForInfoDictionaryKey(QStringLiteral("CFBundleShortVersionString"))
            .toString());
    QList<QUrl> files;
    for (const QString &argument : QApplication::arguments().mid(1))
        if (!argument.startsWith(QLatin1Char('-')))
            files.append(QUrl::fromLocalFile(QFileInfo(argument).absoluteFilePath()));
    // One program per user: while one runs, a launch hands it the files.
    const QString instanceSocket = InstanceChannel::defaultSocketPath();
    switch (InstanceChannel::handToRunningInstance(instanceSocket, files)) {
    case InstanceChannel::HandOver::HandedOver:
        return 0;
    case InstanceChannel::HandOver::NoAnswer:
        platform::log(QStringLiteral("Sorvina is already running but does not answer."));
        return 1;
    case InstanceChannel::HandOver::NoRunningInstance:
        break;
    }

    // What an earlier run that was killed or crashed left in the temporary
    // folder goes (a running program's files stay).
    platform::removeTemporaryFilesOfEndedProcesses();
    // The application decides when the last window closing ends the program.
    QApplication::setQuitOnLastWindowClosed(false);

    // Before anything reads the user defaults.
    SorvinaApplication::initialize();
    const auto application = platform::Application::sharedApplication();
    // Before anything asks for the shared document controller.
    SorvinaDocumentController::makeShared();
    // A failure stopped at a callback's boundary is told to the user, once
    // for each kind, with an offer to save.
    platform::installFailureAlert();
    const auto delegate = platform::create<AppDelegate>();
    const auto mainMenu = delegate->makeMainMenu();
    application->setMainMenu(mainMenu);
    if (const auto window = mainMenu->itemWithTag(AppDelegate::WindowMenuTag))
        application->setWindowsMenu(window->submenu());
    application->setDelegate(delegate.get());
    application->setDelegateObject(delegate);

    delegate->setDefaultLaunch(files.isEmpty());
    if (!files.isEmpty())
        platform::OperationQueue::mainQueue().addOperation([files] {
            const auto documents = platform::DocumentController::sharedDocumentController();
            for (const QUrl &url : files)
                documents->openDocumentWithContentsOfURL(
                    url, true,
                    [documents](const platform::DocumentPtr &, bool, const platform::Error &error) {
                        if (!error.isNull())
                            documents->presentError(error);
                    });
        });

    // Logging out or shutting down: the unsaved changes are kept for the
    // next launch, and the program ends without asking.
    QString signalError;
    const std::weak_ptr<AppDelegate> weakDelegate = delegate;
    if (!platform::SignalNotifier::watch(
            {SIGTERM, SIGHUP},
            [weakDelegate](int signal) {
                if (const auto running = weakDelegate.lock())
                    running->terminateKeepingUnsavedChanges(signal);
            },
            &signalError))
        platform::log(
            QStringLiteral("Unsaved changes are not kept at logout: %1").arg(signalError));

    // Later launches hand their files over from now on; they are opened once
    // the launch has finished.
    InstanceChannel instanceChannel(instanceSocket);
    instanceChannel.setHandler([](const QList<QUrl> &handed) {
        platform::OperationQueue::mainQueue().addOperation(
            [handed] { openHandedOverFiles(handed); });
    });
    QString instanceError;
    if (!instanceChannel.listen(&instanceError))
        platform::log(
            QStringLiteral("Later launches open their own windows: %1").arg(instanceError));

    // Callbacks of the event loop stop their own exceptions; what reaches
    // here came from launching or from leaving the loop, and ends the
    // program with a message rather than an abort.
    int code = 0;
    try {
        code = application->run();
    } catch (const std::exception &exception) {
        platform::log(
            QStringLiteral("Sorvina could not go on: %1").arg(QString::fromUtf8(exception.what())));
        code = 1;
    }
    application->setDelegate(nullptr);
    return code;
}
