#pragma once

// Real pointer and key events of the X server for tests of windows:
// xdotool command chains (with their own pauses) run while the test's event
// loop runs, so that drag loops and timers see the events as a user makes
// them, and points of views mapped onto the screen for them.

#include "Geometry/Point.h"

#include <QPoint>
#include <QStringList>

namespace platform {
class View;
class Window;
} // namespace platform

namespace testsupport {

// Whether xdotool can be run.
bool haveXdotool();
// Runs xdotool with the chained commands while the event loop runs; false
// when it failed.
bool xdo(const QStringList &commands);

QStringList xdoMoveTo(const QPoint &screenPoint);
QStringList xdoPause(double seconds);
// A press at from, a drag in four steps to to, a release there. A key
// given is held from before the press (or, keyMidway, from halfway through
// the drag) to after the release.
QStringList xdoDrag(const QPoint &from, const QPoint &to, const QString &heldKey = {},
                    bool keyMidway = false);

// A point of a view (its own coordinates) on the screen.
QPoint screenPointOfView(const platform::View &view, const platform::Point &point);

} // namespace testsupport
