/*
 * Builds xdotool argument lists and runs them as one process. The builders only return words,
 * which a caller joins into a single chain for xdo(). Positions are global screen points, which
 * screenPointOfView() gives for a point of a view.
 */
#include "XServerEvents.h"

#include "Interface/Hosts.h"
#include "Interface/View.h"
#include "Interface/Window.h"
#include "TestSupport.h"

#include <QProcess>
#include <QWidget>

using namespace platform;

namespace testsupport {

bool haveXdotool()
{
    return testsupport::haveProgram(QStringLiteral("xdotool"));
}

bool xdo(const QStringList &commands)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), commands);
    if (!process.waitForStarted(5000))
        return false;
    // A blocking wait would hold up this process's windows, which must handle the events while
    // xdotool is still sending them.
    testsupport::spinUntil([&] { return process.state() == QProcess::NotRunning; }, 30000);
    testsupport::spinEventLoop(100);
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

QStringList xdoMoveTo(const QPoint &p)
{
    return {QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y())};
}

QStringList xdoPause(double seconds)
{
    return {QStringLiteral("sleep"), QString::number(seconds)};
}

QStringList xdoDrag(const QPoint &from, const QPoint &to, const QString &heldKey, bool keyMidway)
{
    QStringList c = xdoMoveTo(from) + xdoPause(0.2);
    if (!heldKey.isEmpty() && !keyMidway)
        c << QStringLiteral("keydown") << heldKey;
    c << QStringLiteral("mousedown") << QStringLiteral("1");
    c += xdoPause(0.25);
    for (int i = 1; i <= 4; ++i) {
        // Multiplying before dividing makes the last step land on the target: (10, 10) to (50, 30)
        // goes through (20, 15), (30, 20) and (40, 25).
        c += xdoMoveTo(from + (to - from) * i / 4);
        c += xdoPause(0.08);
        if (i == 2 && !heldKey.isEmpty() && keyMidway)
            c << QStringLiteral("keydown") << heldKey << QStringLiteral("sleep")
              << QStringLiteral("0.08");
    }
    c += xdoPause(0.2);
    c << QStringLiteral("mouseup") << QStringLiteral("1");
    // Let go after the button, so that the drop still sees the key held.
    if (!heldKey.isEmpty())
        c << QStringLiteral("keyup") << heldKey;
    return c;
}

QPoint screenPointOfView(const View &view, const Point &point)
{
    // Window points count from the bottom of the window's content.
    const Point w = view.convertPointToView(point, nullptr);
    QWidget *content = view.window()->host()->contentArea();
    // With a content height of 300, a window y of 20 becomes 280 from the top.
    return content->mapToGlobal(QPointF(w.x, content->height() - w.y).toPoint());
}

} // namespace testsupport
