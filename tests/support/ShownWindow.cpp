/*
 * Shows windows for tests; shownWindow makes one and hands it to showWindow, so both ways in wait
 * alike.
 */
#include "ShownWindow.h"

#include "TestSupport.h"

#include "Interface/Application.h"

#include <QTest>
#include <QWidget>

namespace testsupport {

std::shared_ptr<platform::Window> shownWindow(double width, double height, unsigned styleMask)
{
    platform::Application::sharedApplication();
    auto window =
        platform::create<platform::Window>(platform::Rect(0, 0, width, height), styleMask);
    window->setContentSize({width, height});
    showWindow(window);
    return window;
}

// The wait for exposure has a time limit and its result is dropped, so returning does not prove
// the window visible.
void showWindow(const std::shared_ptr<platform::Window> &window)
{
    window->makeKeyAndOrderFront(nullptr);
    (void)QTest::qWaitForWindowExposed(window->widget());
    spinEventLoop();
}

} // namespace testsupport
