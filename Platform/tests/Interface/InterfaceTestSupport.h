#pragma once

#include "Interface/Application.h"
#include "Interface/Window.h"

#include <QCoreApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace interfacetest {

// A window made key and shown, waiting until Qt has placed it.
inline std::shared_ptr<platform::Window> shownWindow(double width, double height)
{
    platform::Application::sharedApplication();
    auto window = platform::create<platform::Window>(
        platform::Rect(0, 0, width, height),
        platform::TitledWindowMask | platform::ClosableWindowMask | platform::ResizableWindowMask);
    window->setContentSize({width, height});
    window->makeKeyAndOrderFront(nullptr);
    (void)QTest::qWaitForWindowExposed(window->widget());
    QCoreApplication::processEvents();
    return window;
}

// A point in a widget's pixels as a position in its top-level QWindow.
inline QPoint inWindow(const QWidget *widget, QPoint local)
{
    return widget->mapTo(widget->window(), local);
}

} // namespace interfacetest
