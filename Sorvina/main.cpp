#include "Foundation/VRNErrorTracker/VRNErrorTracker.h"
#include "PlugInInterface/VRNPlugInInterface/VRNPlugInList.h"
#include "Runtime/Log.h"

#include <QApplication>
#include <QThread>

// Until the application shell is written, the program starts, loads its
// plug-ins through the plug-in list, reports what it loaded and ends.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Sorvina"));
    VRNErrorTracker::addTrackerToThread(QThread::currentThread());

    const auto plugIns = VRNPlugInList::sharedPlugInList();
    QStringList loaded;
    for (const QString &name : plugIns->classNameArraySortedBy(VRNPlugInInfo::defaultInfoKey(), 0))
        if (plugIns->getInfoByClassName(name)->instantiated())
            loaded.append(name);
    platform::log(QStringLiteral("Loaded plug-ins: %1").arg(loaded.join(QStringLiteral(", "))));

    // One turn of the event loop, so that errors recorded while loading are
    // reported before the program ends.
    QApplication::processEvents();
    return 0;
}
