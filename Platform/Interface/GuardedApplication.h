#pragma once

#include <QApplication>
#include <QString>

#include <functional>

namespace platform {

// The Qt application object of every program and test program. Qt calls
// our code back through events (input, painting, timers, queued calls, the
// run loop's sources and posted notifications), and every event passes
// through notify(); the few callbacks Qt makes directly (slots of the window
// system's signals: focus window changed, application state changed) run
// through guard(). These are the places where an exception thrown by our
// code stops: it ends that one callback, it is reported (Runtime/
// FailureReport.h: logged and handed to the failure handler once per kind),
// and the program goes on. An exception must never cross Qt's event loop,
// which is not written to be unwound.
class GuardedApplication : public QApplication
{
public:
    GuardedApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

    // Runs a callback that Qt makes outside an event (a slot of one of its
    // window-system signals) behind the same boundary; what names it in the
    // report.
    static void guard(const QString &what, const std::function<void()> &callback);

    // How many callbacks an exception has ended in this process, for tests.
    static int endedCallbackCount();
};

} // namespace platform
