#pragma once

// What the window tests of the application share: running each test on the
// X server (in a child process of its own when this one is not on it), the
// application object with its delegate and main menu, and screenshots of
// real windows.

#include "AppDelegate/AppDelegate.h"

#include "Documents/Document.h"
#include "Interface/Window.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace shelltest {

// Whether this process runs on the X server. When it does not, the current
// test runs again in a child process on the X server (an Xvfb of its own
// when there is no display) and its outcome is checked here; the caller
// then returns.
// extraEnvironment: variables the child gets in addition ("NAME=value").
bool onXServer(const QStringList &extraEnvironment = {});
// Neither a display nor xvfb-run: the test cannot run.
bool canReachXServer();

// The application with its delegate and main menu, made once per process.
std::shared_ptr<AppDelegate> delegate();

// Saves a picture of the window as the screen shows it into the build
// folder's screenshots and prints its path; answers the path.
QString screenshot(const platform::Window &window, const QString &name);

// Waits until the window is shown and active on the screen.
bool waitForWindow(const platform::Window &window);

// Launches with the welcome window and makes a new document as the user
// does: New (Ctrl+N) on the welcome window, then Create in the assistant.
// Answers the new document, or null when a step did not happen.
std::shared_ptr<platform::Document> newDocumentFromWelcomeWindow();

} // namespace shelltest

#define SHELL_ON_X_SERVER()                                                                        \
    do {                                                                                           \
        if (!shelltest::canReachXServer())                                                         \
            GTEST_SKIP() << "needs an X server (a display or xvfb-run)";                           \
        if (!shelltest::onXServer())                                                               \
            return;                                                                                \
    } while (false)
