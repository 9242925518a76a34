#pragma once

#include "Interface/Application.h"
#include "Runtime/Object.h"

#include <memory>

namespace platform {
class Menu;
class Window;
} // namespace platform

// The program's application delegate until the application's own start-up
// (welcome window, untitled document) exists: it installs the interface's
// answers to the document model (unit choices, the duplicate-style alert),
// builds the main menu with the standard File, Edit, Window and Help items
// and shows an empty main window.
// Its items are validated through the action chain like every other item, so
// items nothing handles yet stay disabled. Closing the last window or
// choosing Quit ends the program.
class SorvinaShell : public platform::Object, public platform::ApplicationDelegate
{
    PLATFORM_OBJECT(SorvinaShell, platform::Object)

    void applicationWillFinishLaunching() override;
    void applicationDidFinishLaunching() override;
    bool applicationShouldTerminateAfterLastWindowClosed() override { return true; }

    std::shared_ptr<platform::Window> mainWindow() const { return m_mainWindow; }

    // The main menu of the program: File, Edit, Window and Help.
    static std::shared_ptr<platform::Menu> makeMainMenu();

    // "orderFrontStandardAboutPanel:"
    void orderFrontStandardAboutPanel(platform::Object *sender);

private:
    std::shared_ptr<platform::Window> m_mainWindow;
};
