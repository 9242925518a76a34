#include "Foundation/VRNErrorTracker/VRNErrorTracker.h"
#include "Interface/Application.h"
#include "PlugInInterface/VRNPlugInInterface/VRNPlugInList.h"
#include "Runtime/Log.h"
#include "Shell/SorvinaShell.h"

#include <QApplication>
#include <QThread>

// Loads the plug-ins through the plug-in list, reports what it loaded, then
// runs the application until the user quits or closes the last window.
int main(int argc, char **argv)
{
    QApplication qtApplication(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Sorvina"));
    QApplication::setApplicationVersion(QStringLiteral("2.0.0"));
    // The application decides when the last window closing ends the program.
    QApplication::setQuitOnLastWindowClosed(false);
    VRNErrorTracker::addTrackerToThread(QThread::currentThread());

    const auto plugIns = VRNPlugInList::sharedPlugInList();
    QStringList loaded;
    for (const QString &name : plugIns->classNameArraySortedBy(VRNPlugInInfo::defaultInfoKey(), 0))
        if (plugIns->getInfoByClassName(name)->instantiated())
            loaded.append(name);
    platform::log(QStringLiteral("Loaded plug-ins: %1").arg(loaded.join(QStringLiteral(", "))));

    auto application = platform::Application::sharedApplication();
    auto shell = platform::create<SorvinaShell>();
    application->setDelegate(shell.get());
    application->setDelegateObject(shell);
    const int code = application->run();
    application->setDelegate(nullptr);
    platform::log(QStringLiteral("Sorvina ended"));
    return code;
}
