#pragma once

#include "ShownWindow.h"

#include "Interface/Application.h"
#include "Interface/Window.h"

#include <QCoreApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace interfacetest {

// A resizable window made key and shown, waiting until Qt has placed it.
inline std::shared_ptr<platform::Window> shownWindow(double width, double height)
{
    return testsupport::shownWindow(width, height,
                                    platform::TitledWindowMask | platform::ClosableWindowMask |
                                        platform::ResizableWindowMask);
}

// A point in a widget's pixels as a position in its top-level QWindow.
inline QPoint inWindow(const QWidget *widget, QPoint local)
{
    return widget->mapTo(widget->window(), local);
}

} // namespace interfacetest
