#include "AppDelegate/AppDelegate.h"
#include "DocumentSystem/DocumentController/SorvinaDocumentController.h"
#include "SorvinaApplication/SorvinaApplication.h"

#include "Documents/DocumentController.h"
#include "Foundation/Bundle.h"
#include "Foundation/OperationQueue.h"
#include "Foundation/TemporaryFiles.h"
#include "Interface/Application.h"
#include "Interface/GuardedApplication.h"
#include "Runtime/AllocatorSettings.h"
#include "Runtime/Log.h"

#include <QApplication>
#include <QFileInfo>
#include <QUrl>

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
    const auto delegate = platform::create<AppDelegate>();
    const auto mainMenu = delegate->makeMainMenu();
    application->setMainMenu(mainMenu);
    if (const auto window = mainMenu->itemWithTag(AppDelegate::WindowMenuTag))
        application->setWindowsMenu(window->submenu());
    application->setDelegate(delegate.get());
    application->setDelegateObject(delegate);

    QList<QUrl> files;
    for (const QString &argument : QApplication::arguments().mid(1))
        if (!argument.startsWith(QLatin1Char('-')))
            files.append(QUrl::fromLocalFile(QFileInfo(argument).absoluteFilePath()));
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
