#pragma once

#include <QApplication>

namespace platform {

// The Qt application object of every program and test program. Qt calls
// our code back only through events (input, painting, timers, queued calls,
// the run loop's sources and posted notifications), and every event passes
// through notify(). That is the one place where an exception thrown by our
// code stops: it is logged with the event and its receiver, it ends that one
// callback, and the program goes on. An exception must never cross Qt's
// event loop, which is not written to be unwound.
class GuardedApplication : public QApplication
{
public:
    GuardedApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

    // How many callbacks an exception has ended in this process, for tests.
    static int endedCallbackCount();
};

} // namespace platform
