#include "ShellWindowTestSupport.h"
#include "TestSupport.h"

#include "Dialogs/VRNNewBlankDocumentAssistant/VRNNewBlankDocumentAssistant.h"
#include "DocumentDomains/VRNDocumentDomainUIProtocol/VRNDocumentDomainUIProtocol.h"
#include "DocumentSystem/MyDocument/MyDocument.h"
#include "SorvinaApplication/SorvinaApplication.h"
#include "Views/VRNSorvinaDocumentView/VRNSorvinaDocumentView.h"
#include "Views/VRNSvDocumentEditorViewController/VRNSvDocumentEditorViewController.h"
#include "Welcome/SorvinaWelcomeWindowController.h"

#include "AppKit/EditModes/VRNEditMode/VRNEditMode.h"
#include "AppKit/EditModes/VRNEditModeManager/VRNEditModeManager.h"
#include "AppKit/GUIRegistry/VRNGUIMenuEntry/VRNGUIMenuEntry.h"
#include "AppKit/GUIRegistry/VRNToolBox/VRNToolBoxPanel.h"
#include "AppKit/GenericEditorSystem/VRNEditorWindowController.h"
#include "AppKit/Inspectors/VRNInspectorPanelController.h"
#include "AppKit/Inspectors/VRNInspectorRegistry.h"
#include "AppKit/QORAppKitExtensions/WorkspaceExtensions.h"
#include "AppKit/VRNAppKitExtensions/InterfaceExtensions.h"
#include "VRNSorvinaAppKit.h"
#include "VRNSorvinaCore.h"

#include "Documents/DocumentController.h"
#include "Documents/WindowController.h"
#include "Foundation/UserDefaults.h"
#include "Geometry/Rect.h"
#include "Interface/Application.h"
#include "Interface/Button.h"
#include "Interface/Hosts.h"
#include "Interface/Menu.h"
#include "Interface/Window.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <optional>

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

// A new document in its window, made as the user makes one (New from the
// welcome window, Create in the assistant) and shown as the main and key
// window, its canvas taking the keyboard.
struct OpenDocument
{
    std::shared_ptr<MyDocument> document;
    WindowPtr window;
    std::shared_ptr<VRNSorvinaDocumentView> canvas;
    // Closes the document when the last copy goes, whatever way the test
    // ends, so that the next test meets no window of this one.
    std::shared_ptr<void> closesAtEnd;
};

OpenDocument openDocumentWindow()
{
    OpenDocument opened;
    opened.document =
        std::dynamic_pointer_cast<MyDocument>(shelltest::newDocumentFromWelcomeWindow());
    if (!opened.document)
        return {};
    opened.closesAtEnd = std::shared_ptr<void>(nullptr, [document = opened.document](void *) {
        document->close();
        testsupport::spinEventLoop(100);
    });
    if (opened.document->windowControllers().empty())
        return {};
    const auto controller = std::dynamic_pointer_cast<VRNEditorWindowController>(
        opened.document->windowControllers().front());
    const auto pane = controller ? std::dynamic_pointer_cast<VRNSvDocumentEditorViewController>(
                                       controller->currentEditorViewController())
                                 : nullptr;
    if (!pane)
        return {};
    opened.window = controller->window();
    if (!opened.window || !shelltest::waitForWindow(*opened.window))
        return {};
    opened.window->makeKeyAndOrderFront(nullptr);
    if (!testsupport::spinUntil([&] {
            opened.canvas = pane->sorvinaDocumentView();
            const auto root = opened.canvas ? opened.canvas->documentView() : nullptr;
            // Menu items follow the main window.
            return root && root->countOfSheetViews() > 0 &&
                   !opened.canvas->scheduledImposingBlockOp() && opened.window->isMainWindow();
        }))
        return {};
    // The canvas takes the keyboard, as a click on the page gives it.
    opened.window->makeFirstResponder(opened.canvas);
    testsupport::spinEventLoop(200);
    return opened;
}

// Every item of the menu and its submenus; submenus that their delegate
// fills as they open are filled first.
void forEachItem(const MenuPtr &menu, const std::function<void(const MenuItemPtr &)> &visit)
{
    if (menu->qMenu())
        Q_EMIT menu->qMenu()->aboutToShow();
    for (const MenuItemPtr &item : menu->itemArray()) {
        if (item->submenu())
            forEachItem(item->submenu(), visit);
        else if (!item->isSeparatorItem())
            visit(item);
    }
}

// The frame the window manager gives the window (its title bar included)
// lies on the screen's available area.
bool isOnScreen(const Window &window)
{
    const QWidget *widget = window.widget();
    const QScreen *screen = widget->screen();
    return screen && screen->availableGeometry().contains(widget->frameGeometry()) &&
           screen->availableGeometry().contains(widget->geometry());
}

} // namespace

// With a document window in front, every enabled item of every menu has a
// handler in the responder chain (nothing enabled does nothing), and the
// items that can run are enabled: the grid and guide settings, help, an
// editor window more.
TEST(ApplicationMenus, EveryEnabledItemOfADocumentWindowIsHandled)
{
    SHELL_ON_X_SERVER();
    shelltest::delegate();
    const auto opened = openDocumentWindow();
    ASSERT_TRUE(opened.window);
    const auto app = Application::sharedApplication();
    forEachItem(app->mainMenu(), [](const MenuItemPtr &) {});
    app->updateMenus();
    QStringList enabled;
    forEachItem(app->mainMenu(), [&](const MenuItemPtr &item) {
        if (!item->isEnabled() || item->action().isEmpty())
            return;
        enabled << item->action();
        Object *target = app->targetForAction(item->action(), item->target().get(), item.get());
        EXPECT_TRUE(target && target->respondsToAction(item->action()))
            << item->title().toStdString() << " (" << item->action().toStdString()
            << ") is enabled but nobody handles it";
    });
    for (const char *action : {"showDocumentGridEditor:", "showHelplineParameterDialog:",
                               "showHelp:", "showHelpKeyboardShortcuts:", "visitSorvinaOnline:",
                               "toggleHelplineVisibility:", "saveDocument:", "printDocument:"})
        EXPECT_TRUE(enabled.contains(action)) << action << " is not enabled";
    opened.document->close();
    testsupport::spinEventLoop(50);
}

// Page guides are named after what the item will do in a document window,
// without a check mark ("Hide Page Guides", never "✓ Hide Page Guides");
// with no document the item is the new-document switch again.
TEST(ApplicationMenus, TheGuidesItemNamesWhatItDoesWithoutACheckMark)
{
    SHELL_ON_X_SERVER();
    shelltest::delegate();
    const auto app = Application::sharedApplication();
    const auto item = menuItemWithAction("toggleHelplineVisibility:");
    ASSERT_TRUE(item);
    auto defaults = UserDefaults::standardUserDefaults()->dictionaryForKey(VRNSVDocumentDefaults);
    defaults.insert("KPLDefaultDocHelplineVis", 1);
    UserDefaults::standardUserDefaults()->setObject(defaults, VRNSVDocumentDefaults);
    app->updateMenus();
    EXPECT_EQ(item->state(), ControlStateValue::On);

    const auto opened = openDocumentWindow();
    ASSERT_TRUE(opened.window);
    app->updateMenus();
    EXPECT_TRUE(item->title() == "Hide Page Guides" || item->title() == "Show Page Guides")
        << item->title().toStdString();
    EXPECT_EQ(item->state(), ControlStateValue::Off);
    app->sendAction("toggleHelplineVisibility:", nullptr, item.get());
    app->updateMenus();
    EXPECT_EQ(item->state(), ControlStateValue::Off);

    opened.document->close();
    testsupport::spinEventLoop(100);
    app->updateMenus();
    EXPECT_EQ(item->title(), AppDelegate::documentDefaultToggleTitle("toggleHelplineVisibility:"));
    EXPECT_EQ(item->state(), ControlStateValue::On);
}

// View > Grid Settings and Guide Settings open their dialogs: as sheets on
// the document window for that document, and modally for new documents
// when no document is open.
TEST(ApplicationMenus, GridAndGuideSettingsOpenTheirDialogs)
{
    SHELL_ON_X_SERVER();
    shelltest::delegate();
    const auto app = Application::sharedApplication();
    const auto opened = openDocumentWindow();
    ASSERT_TRUE(opened.window);
    for (const char *action : {"showDocumentGridEditor:", "showHelplineParameterDialog:"}) {
        const auto item = menuItemWithAction(action);
        ASSERT_TRUE(item) << action;
        WindowPtr sheet;
        bool enabledWhileShown = true;
        QObject dialogTimerContext; // no timer outlives the locals it uses
        QTimer::singleShot(300, &dialogTimerContext, [&] {
            sheet = opened.window->attachedSheet();
            if (!sheet) {
                // A dialog run for new documents instead: end it, so the test
                // fails rather than waits for ever.
                if (app->modalWindow())
                    app->abortModal();
                return;
            }
            shelltest::screenshot(*sheet, QString("settings-sheet-") + action);
            // A second dialog waits until this one ends: the item says so.
            app->updateMenus();
            enabledWhileShown = item->isEnabled();
            opened.window->endSheet(sheet, ModalResponseCancel);
        });
        ASSERT_TRUE(app->sendAction(action, nullptr, item.get())) << action;
        ASSERT_TRUE(testsupport::spinUntil([&] { return sheet != nullptr; })) << action;
        EXPECT_FALSE(enabledWhileShown) << action;
        testsupport::spinEventLoop(100);
        EXPECT_FALSE(opened.window->attachedSheet()) << action;
    }
    opened.document->close();
    testsupport::spinEventLoop(100);

    for (const char *action : {"showDocumentGridEditor:", "showHelplineParameterDialog:"}) {
        // Polls until the dialog runs; the context ends the polling with the
        // iteration, so no timer outlives what it points at.
        WindowPtr shown;
        QObject context;
        std::function<void()> poll = [&] {
            if (auto modal = app->modalWindow()) {
                shown = modal;
                app->abortModal();
                return;
            }
            QTimer::singleShot(50, &context, poll);
        };
        QTimer::singleShot(50, &context, poll);
        EXPECT_TRUE(app->sendAction(action, nullptr, nullptr)) << action;
        ASSERT_TRUE(shown) << action << " ran no dialog";
    }
}

// Help opens the help pages shipped with the program through the desktop's
// handler; the items are enabled because the pages are there.
TEST(ApplicationMenus, HelpOpensTheShippedHelpPages)
{
    SHELL_ON_X_SERVER();
    shelltest::delegate();
    const auto app = Application::sharedApplication();
    QList<QUrl> opened;
    const auto previous = vrnappkit::setHelpOpener([&](const QUrl &url) {
        opened << url;
        return true;
    });
    app->updateMenus();
    for (const char *action : {"showHelp:", "showHelpKeyboardShortcuts:"}) {
        const auto item = menuItemWithAction(action);
        ASSERT_TRUE(item) << action;
        EXPECT_TRUE(item->isEnabled()) << action;
        EXPECT_TRUE(app->sendAction(action, nullptr, item.get())) << action;
    }
    vrnappkit::setHelpOpener(previous);
    ASSERT_EQ(opened.size(), 2);
    EXPECT_TRUE(opened[0].toLocalFile().endsWith("/SorvinaHelp/index.html"));
    EXPECT_TRUE(opened[1].toLocalFile().endsWith("/SorvinaHelp/appendix_keyboard.htm"));
    for (const QUrl &url : opened)
        EXPECT_TRUE(QFileInfo(url.toLocalFile()).isFile()) << url.toString().toStdString();
}

// On a machine where no application opens web pages (no launcher on the
// path, no browser named), Help and the web pages of the Help menu tell
// the user so in an alert instead of doing nothing; the program goes on.
TEST(ApplicationMenus, HelpWithNoApplicationToOpenItSaysWhy)
{
    SHELL_ON_X_SERVER();
    shelltest::delegate();
    const auto app = Application::sharedApplication();
    const QString nowhere = testsupport::temporaryFolder() + QStringLiteral("/no-programs");
    QDir().mkpath(nowhere);
    const char *variables[] = {"PATH", "BROWSER", "DEFAULT_BROWSER"};
    QList<std::optional<QByteArray>> previous;
    for (const char *name : variables) {
        previous << (qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
        qunsetenv(name);
    }
    qputenv("PATH", nowhere.toUtf8());
    // The program's own way to open web pages, not the tests' stand-in.
    const auto previousOpener = shelltest::delegate()->urlOpener;
    shelltest::delegate()->urlOpener = &qor::openURL;
    app->updateMenus();
    const struct
    {
        const char *action;
        const char *says;
    } cases[] = {
        {"showHelp:", "no application on this computer to open help pages"},
        {"showHelpKeyboardShortcuts:", "no application on this computer to open help pages"},
        {"visitSorvinaOnline:", "no application on this computer to open web pages"},
    };
    for (const auto &[action, says] : cases) {
        QStringList alerts;
        QObject context;
        std::function<void()> watch = [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                alerts << box->text() + QLatin1Char(' ') + box->informativeText();
                box->reject();
            }
            QTimer::singleShot(50, &context, watch);
        };
        QTimer::singleShot(50, &context, watch);
        const auto item = menuItemWithAction(action);
        ASSERT_TRUE(item) << action;
        EXPECT_TRUE(item->isEnabled()) << action;
        EXPECT_TRUE(app->sendAction(action, nullptr, item.get())) << action;
        testsupport::spinUntil([&] { return !alerts.isEmpty(); }, 20000);
        testsupport::spinEventLoop(100); // a second alert would come now
        ASSERT_EQ(alerts.size(), 1) << action;
        EXPECT_TRUE(alerts[0].contains(QString::fromLatin1(says)))
            << action << ": " << alerts[0].toStdString();
    }
    shelltest::delegate()->urlOpener = previousOpener;
    for (qsizetype i = 0; i < previous.size(); ++i) {
        if (previous[i])
            qputenv(variables[i], *previous[i]);
        else
            qunsetenv(variables[i]);
    }
}

// Window > New Editor Window adds a window of the chosen editor to the
// document; document windows open on the screen with their title bars,
// cascaded rather than stacked exactly, and the tool box and the inspector
// open clear of the document window's menu bar and come back where the
// user left them.
TEST(ApplicationMenus, WindowsOpenOnScreenCascadedAndClearOfTheMenuBar)
{
    SHELL_ON_X_SERVER();
    shelltest::delegate();
    const auto app = Application::sharedApplication();
    const auto opened = openDocumentWindow();
    ASSERT_TRUE(opened.window);
    EXPECT_TRUE(isOnScreen(*opened.window));

    const auto windowMenu = app->mainMenu()->itemWithTag(AppDelegate::WindowMenuTag)->submenu();
    const auto editors = windowMenu->itemWithTag(AppDelegate::AddDocumentWindowMenuTag)->submenu();
    Q_EMIT editors->qMenu()->aboutToShow();
    app->updateMenus();
    // Without the layout plug-in the submenu may list no editor; the item
    // for the document's own editor then stands in for its entry.
    MenuItemPtr editor = editors->numberOfItems() > 0 ? editors->itemAtIndex(0) : nullptr;
    if (!editor) {
        editor = create<MenuItem>(QStringLiteral("Editor"), QStringLiteral("addDocumentWindow:"));
        editor->setRepresentedObject(
            opened.document->documentDomainUI()
                ->identifierOfPreferredEditorViewControllerForDocument(*opened.document));
        editor->setEnabled(app->validateItem(*editor, nullptr));
    }
    ASSERT_TRUE(editor->isEnabled()) << editor->title().toStdString();
    ASSERT_TRUE(app->sendAction(editor->action(), nullptr, editor.get()));
    ASSERT_TRUE(
        testsupport::spinUntil([&] { return opened.document->windowControllers().size() == 2; }));
    const auto second = opened.document->windowControllers().back()->window();
    ASSERT_TRUE(shelltest::waitForWindow(*second));
    // Placed once the window manager has framed it.
    testsupport::spinUntil(
        [&] {
            return isOnScreen(*second) && second->widget()->geometry().topLeft() !=
                                              opened.window->widget()->geometry().topLeft();
        },
        20000);
    EXPECT_TRUE(isOnScreen(*second));
    EXPECT_NE(second->widget()->geometry().topLeft(),
              opened.window->widget()->geometry().topLeft());
    shelltest::screenshot(*second, "second-editor-window");

    // The panels stay off the document window's menu bar.
    const auto *host = qobject_cast<QMainWindow *>(opened.window->widget());
    ASSERT_TRUE(host);
    const QMenuBar *bar = qobject_cast<QMenuBar *>(host->menuWidget());
    ASSERT_TRUE(bar);
    const QRect barRect(bar->mapToGlobal(QPoint(0, 0)), bar->size());
    const auto toolBox = VRNToolBoxPanel::sharedToolBoxPanel();
    toolBox->showWindow(nullptr);
    Error error;
    ASSERT_TRUE(VRNInspectorRegistry::sharedRegistry()->showAllInspectorPanels(&error));
    QList<WindowPtr> panels;
    testsupport::spinUntil(
        [&] {
            panels = {toolBox->window()};
            for (const WindowPtr &window : app->windows())
                if (window->isVisible() && window->title() == "Inspector")
                    panels << window;
            return panels.size() >= 2 &&
                   std::all_of(panels.begin(), panels.end(),
                               [](const WindowPtr &panel) { return isOnScreen(*panel); });
        },
        20000);
    ASSERT_GE(panels.size(), 2);
    for (const WindowPtr &panel : panels) {
        EXPECT_TRUE(isOnScreen(*panel)) << panel->title().toStdString();
        EXPECT_FALSE(panel->widget()->frameGeometry().intersects(barRect))
            << panel->title().toStdString() << " covers the menu bar";
    }
    // Where the user leaves the tool box is kept for the next launch.
    const QPoint moved = toolBox->window()->widget()->pos() + QPoint(30, 40);
    toolBox->window()->widget()->move(moved);
    QStringList saved;
    testsupport::spinUntil(
        [&] {
            saved = UserDefaults::standardUserDefaults()
                        ->stringForKey("Window Frame VRNToolBoxPanel")
                        .split(' ');
            return saved.size() == 4 && QPoint(saved[0].toInt(), saved[1].toInt()) ==
                                            toolBox->window()->widget()->geometry().topLeft();
        },
        20000);
    ASSERT_EQ(saved.size(), 4);
    EXPECT_EQ(QPoint(saved[0].toInt(), saved[1].toInt()),
              toolBox->window()->widget()->geometry().topLeft());
    VRNInspectorRegistry::sharedRegistry()->hideAllInspectorPanels();
    toolBox->window()->close();
    opened.document->close();
    testsupport::spinEventLoop(100);
}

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
    QObject dialogTimerContext; // no timer outlives the locals it uses
    QTimer::singleShot(300, &dialogTimerContext, [&] {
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

namespace {

// The item with the action anywhere in the menu and its submenus, with the
// titles of the menus above it.
MenuItemPtr itemWithActionBelow(const MenuPtr &menu, const QString &action, QStringList *path)
{
    for (const MenuItemPtr &item : menu->itemArray()) {
        if (item->submenu()) {
            path->append(item->title());
            if (MenuItemPtr found = itemWithActionBelow(item->submenu(), action, path))
                return found;
            path->removeLast();
        } else if (item->action() == action) {
            return item;
        }
    }
    return nullptr;
}

} // namespace

// The text settings are switched from the menus (Edit > Spelling and
// Grammar, Edit > Substitutions, View): while text is typed each item is
// enabled and checked as its setting stands in the user defaults, and
// choosing it switches the setting there.
TEST(ApplicationMenus, TheTextSettingsAreSwitchedFromTheMenus)
{
    SHELL_ON_X_SERVER();
    shelltest::delegate();
    const auto opened = openDocumentWindow();
    ASSERT_TRUE(opened.window);
    const auto app = Application::sharedApplication();
    struct Toggle
    {
        const char *action;
        const char *key;
        const char *menu;
    };
    const Toggle toggles[] = {
        {"toggleContinuousSpellChecking:", "DDVSpellcheckingWhileTyping", "Spelling and Grammar"},
        {"toggleGrammarChecking:", "DDVGrammarChecking", "Spelling and Grammar"},
        {"toggleAutomaticSpellingCorrection:", "DDVAutomaticSpellingCorrection",
         "Spelling and Grammar"},
        {"toggleAutomaticQuoteSubstitution:", "DDVAutomaticQuoteSubstitution", "Substitutions"},
        {"toggleAutomaticTextReplacement:", "DDVAutomaticTextReplacement", "Substitutions"},
        {"toggleAutomaticLinkDetection:", "DDVAutomaticLinkDetection", "Substitutions"},
        {"toggleAutomaticDataDetection:", "DDVAutomaticDataDetection", "Substitutions"},
        {"toggleAutomaticDashSubstitution:", "DDVAutomaticDashSubstitution", "Substitutions"},
        {"toggleSmartInsertDelete:", "DDVSmartInsertDelete", "Substitutions"},
        {"toggleShowsInvisibleChars:", "DDVShowInvisibleCharacters", "View"},
        {"toggleShowsTextRulers:", "DDVShowTextRulers", "View"},
    };
    QList<MenuItemPtr> items;
    for (const Toggle &toggle : toggles) {
        QStringList path;
        const MenuItemPtr item = itemWithActionBelow(app->mainMenu(), toggle.action, &path);
        ASSERT_TRUE(item) << toggle.action << " is in no menu";
        QStringList plain;
        for (const QString &title : path)
            plain << QString(title).remove(QLatin1Char('&'));
        EXPECT_EQ(plain.last(), toggle.menu) << toggle.action;
        items.append(item);
    }

    // A text frame drawn with the text tool: typing starts in it.
    const auto manager = VRNEditModeManager::sharedEditModeManager();
    const auto tool =
        manager->editModeWithIdentifier(QStringLiteral("DDVTextCreationToolIdentifier"));
    ASSERT_TRUE(tool);
    manager->setBaseEditMode(tool);
    opened.window->makeFirstResponder(opened.canvas);
    QWidget *content = opened.window->host()->contentArea();
    const Rect shown = opened.canvas->convertRectToView(opened.canvas->bounds(), nullptr);
    const QPoint middle = content->mapTo(
        opened.window->widget(), QPoint(int(shown.midX()), content->height() - int(shown.midY())));
    QWindow *handle = opened.window->widget()->windowHandle();
    // The press starts the tool's drag loop, which runs until the button is
    // released: the moves and the release come from timers set up before it,
    // and the wait for them is bounded.
    const QPoint start = middle - QPoint(120, 60), end = middle + QPoint(120, 60);
    QTest::mouseMove(handle, start);
    testsupport::spinEventLoop(30);
    QObject timerScope; // the timers end with this scope, never after its locals
    bool released = false;
    for (int step = 1; step <= 8; ++step)
        QTimer::singleShot(120 + 40 * step, &timerScope, [handle, start, end, step] {
            QTest::mouseMove(handle, start + (end - start) * step / 8);
        });
    QTimer::singleShot(520, &timerScope, [handle, end, &released] {
        QTest::mouseRelease(handle, Qt::LeftButton, {}, end);
        released = true;
    });
    QTest::mousePress(handle, Qt::LeftButton, {}, start);
    ASSERT_TRUE(testsupport::spinUntil([&] { return released; }, 10000))
        << "the drawing's release was sent";
    ASSERT_TRUE(testsupport::spinUntil([&] {
        const auto active = manager->activeEditMode();
        return active && active->identifier() == QStringLiteral("DDVTextEditModeIdentifier");
    })) << "typing starts in the drawn frame";

    const auto defaults = UserDefaults::standardUserDefaults();
    for (int i = 0; i < int(std::size(toggles)); ++i) {
        const Toggle &toggle = toggles[i];
        const MenuItemPtr &item = items[i];
        app->updateMenus();
        const bool before = defaults->boolForKey(QString::fromLatin1(toggle.key));
        EXPECT_TRUE(item->isEnabled()) << toggle.action;
        EXPECT_EQ(item->state(), before ? ControlStateValue::On : ControlStateValue::Off)
            << toggle.action;
        app->sendAction(QString::fromLatin1(toggle.action), nullptr, item.get());
        app->updateMenus();
        EXPECT_EQ(defaults->boolForKey(QString::fromLatin1(toggle.key)), !before) << toggle.action;
        EXPECT_EQ(item->state(), before ? ControlStateValue::Off : ControlStateValue::On)
            << toggle.action;
        app->sendAction(QString::fromLatin1(toggle.action), nullptr, item.get());
        EXPECT_EQ(defaults->boolForKey(QString::fromLatin1(toggle.key)), before) << toggle.action;
    }
    // The menus as the user opens them.
    if (QMenuBar *bar = opened.window->widget()->findChild<QMenuBar *>())
        bar->grab().save(testsupport::screenshotPath("menus-text-settings-bar.png"));
    manager->fallbackToTool();
}
