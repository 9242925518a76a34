#include "ShellWindowTestSupport.h"
#include "TestSupport.h"

#include "Welcome/SorvinaWelcomeWindowController.h"

#include "AppKit/GUIRegistry/VRNGUIMenuEntry/VRNGUIMenuEntry.h"
#include "AppKit/Inspectors/VRNInspectorRegistry.h"
#include "VRNSorvinaCore.h"

#include "Foundation/UserDefaults.h"
#include "Interface/Application.h"
#include "Interface/Menu.h"
#include "Interface/Window.h"

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace platform;

namespace {

MenuItemPtr menuItemWithAction(const QString &action)
{
    const auto mainMenu = Application::sharedApplication()->mainMenu();
    for (const MenuItemPtr &top : mainMenu->itemArray())
        if (const auto menu = top->submenu())
            if (const int index = menu->indexOfItemWithAction(action); index >= 0)
                return menu->itemAtIndex(index);
    return nullptr;
}

std::shared_ptr<VRNGUIMenuEntryElement> menuEntry(const QString &title, unsigned long long type)
{
    auto entry = create<VRNGUIMenuEntryElement>();
    entry->setText(title);
    entry->setMenuEntryType(type);
    return entry;
}

QStringList fileMenuTitlesAfterAnchor(const Menu &file)
{
    QStringList titles;
    const int anchor = file.indexOfItem(file.itemWithTag(AppDelegate::ImportExportAnchorTag).get());
    for (int i = anchor + 1; i < file.numberOfItems() && titles.size() < 4; ++i)
        titles.append(file.itemAtIndex(i)->isSeparatorItem() ? QStringLiteral("-")
                                                             : file.itemAtIndex(i)->title());
    return titles;
}

} // namespace

// With no document open the grid toggle of the View menu, chosen with the
// keyboard, flips the new-document default, and the check mark follows on
// the next validation.
TEST(ApplicationMenus, AToggleFlipsTheNewDocumentDefault)
{
    SHELL_ON_X_SERVER();
    shelltest::delegate();
    const auto welcome = SorvinaWelcomeWindowController::sharedController();
    welcome->beginWithCompletionHandler([](long, const QUrl &) {});
    const auto window = welcome->window();
    ASSERT_TRUE(shelltest::waitForWindow(*window));
    window->widget()->activateWindow();
    testsupport::spinEventLoop(100);

    const auto defaults = UserDefaults::standardUserDefaults();
    const auto gridVisible = [&] {
        return defaults->dictionaryForKey(VRNSVDocumentDefaults)
            .value("HelplineGridVisible")
            .toBool();
    };
    const bool before = gridVisible();
    const auto item = menuItemWithAction("toggleHelplineGridVisibility:");
    ASSERT_TRUE(item);
    Application::sharedApplication()->updateMenus();
    EXPECT_TRUE(item->isEnabled());
    EXPECT_EQ(item->state(), before ? ControlStateValue::On : ControlStateValue::Off);

    QTest::keyClick(window->widget(), Qt::Key_V, Qt::AltModifier);
    ASSERT_TRUE(
        testsupport::spinUntil([] { return QApplication::activePopupWidget() != nullptr; }));
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_R);
    testsupport::spinEventLoop(50);
    EXPECT_EQ(gridVisible(), !before);
    Application::sharedApplication()->updateMenus();
    EXPECT_EQ(item->state(), before ? ControlStateValue::Off : ControlStateValue::On);
    // The rest of the new-document defaults are still there.
    EXPECT_TRUE(defaults->dictionaryForKey(VRNSVDocumentDefaults).contains(KPLDefaultPrintInfo));
    welcome->cancel(nullptr);
}

// While a modal window runs every item of the delegate is disabled, the
// about and preferences items included; afterwards they work again.
TEST(ApplicationMenus, AModalWindowDisablesTheDelegatesItems)
{
    SHELL_ON_X_SERVER();
    shelltest::delegate();
    const auto app = Application::sharedApplication();
    const QStringList actions = {"showAboutPanel:", "showPreferences:", "showPlugInList:",
                                 "toggleSmartGuides:", "visitSorvinaOnline:"};
    auto modal = create<Window>(Rect(0, 0, 240, 120), TitledWindowMask);
    QStringList enabledWhileModal;
    QTimer::singleShot(300, [&] {
        app->updateMenus();
        for (const QString &action : actions)
            if (menuItemWithAction(action)->isEnabled())
                enabledWhileModal.append(action);
        app->stopModal();
    });
    app->runModalForWindow(modal);
    modal->close();
    EXPECT_TRUE(enabledWhileModal.isEmpty()) << enabledWhileModal.join(", ").toStdString();
    app->updateMenus();
    for (const QString &action : actions)
        EXPECT_TRUE(menuItemWithAction(action)->isEnabled()) << action.toStdString();
}

// Import and export entries of frameworks and plug-ins land after the
// anchor item of the File menu as import item, export item and one
// separator, whichever comes first; a second entry of a kind goes into its
// submenu. Other entry types are left out.
TEST(ApplicationMenus, ImportAndExportEntriesGoIntoTheFileMenu)
{
    SHELL_ON_X_SERVER();
    const auto delegate = shelltest::delegate();
    const auto file = delegate->fileMenu();
    const int before = file->numberOfItems();
    const auto &manager = VRNGUIMenuEntryManager::sharedGUIMenuEntryManager();
    manager->addElement(menuEntry("PDF…", 1));
    EXPECT_EQ(fileMenuTitlesAfterAnchor(*file).mid(0, 2), QStringList({"Export", "-"}));
    manager->addElement(menuEntry("Text…", 0));
    manager->addElement(menuEntry("Images…", 0));
    manager->addElement(menuEntry("Elsewhere", 7));
    EXPECT_EQ(fileMenuTitlesAfterAnchor(*file).mid(0, 3), QStringList({"Import", "Export", "-"}));
    EXPECT_EQ(file->numberOfItems(), before + 3);
    ASSERT_TRUE(delegate->importMenuItem());
    EXPECT_EQ(delegate->importMenuItem()->submenu()->numberOfItems(), 2);
    EXPECT_EQ(delegate->importMenuItem()->submenu()->itemAtIndex(0)->title(), "Text…");
    EXPECT_EQ(delegate->exportMenuItem()->submenu()->numberOfItems(), 1);
}

// The inspector item names what it will do; the editor submenus are
// rebuilt each time they open.
TEST(ApplicationMenus, ItemsFollowTheirPanelsAndSubmenusRebuild)
{
    SHELL_ON_X_SERVER();
    shelltest::delegate();
    const auto app = Application::sharedApplication();
    const auto inspectors = menuItemWithAction("toggleInspectorPanels:");
    ASSERT_TRUE(inspectors);
    const auto &registry = VRNInspectorRegistry::sharedRegistry();
    registry->hideAllInspectorPanels();
    app->updateMenus();
    EXPECT_EQ(inspectors->title(), "Show Inspectors");
    Error error;
    ASSERT_TRUE(registry->showAllInspectorPanels(&error))
        << error.localizedDescription().toStdString();
    app->updateMenus();
    EXPECT_EQ(inspectors->title(), "Hide Inspectors");
    app->sendAction("toggleInspectorPanels:", nullptr, nullptr);
    EXPECT_FALSE(registry->hasVisibleInspectorPanels());

    const auto windowMenu = app->mainMenu()->itemWithTag(AppDelegate::WindowMenuTag)->submenu();
    const auto editors = windowMenu->itemWithTag(AppDelegate::AddDocumentWindowMenuTag)->submenu();
    editors->addItemWithTitle("Stale editor", "addDocumentWindow:");
    Q_EMIT editors->qMenu()->aboutToShow();
    for (const MenuItemPtr &item : editors->itemArray())
        EXPECT_NE(item->title(), "Stale editor");
    // Without a document no editor window can be added.
    for (const MenuItemPtr &item : editors->itemArray())
        EXPECT_FALSE(item->isEnabled()) << item->title().toStdString();
}
