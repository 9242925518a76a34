/*
 * Sets up the program in two steps around launch. applicationWillFinishLaunching prepares the
 * measurement centre and the duplicate-style resolver and gives the application its menus;
 * applicationDidFinishLaunching then opens the main window with an empty scroll view. The menu
 * items are made with action names and no targets, so the same menu serves whichever object
 * handles a name. The About action is handled here.
 */
#include "Shell/SorvinaShell.h"

#include "AppKit/VRNMeasurement/VRNApplicationMeasurementCenter.h"
#include "DocumentModel/VRNStyleArrayController/VRNDuplicateStyleAlert.h"
#include "Interface/Alert.h"
#include "Interface/Menu.h"
#include "Interface/ScrollView.h"
#include "Interface/Window.h"

#include <QCoreApplication>

using namespace platform;

PLATFORM_DEFINE_CLASS(SorvinaShell, [](Class &cls) {
    // This name must equal the action string of the About item in makeMainMenu.
    cls.addAction(QStringLiteral("orderFrontStandardAboutPanel:"),
                  &SorvinaShell::orderFrontStandardAboutPanel);
})

namespace {

// A submenu item of the main menu.
std::shared_ptr<Menu> addSubmenu(const std::shared_ptr<Menu> &mainMenu, const QString &title)
{
    // The menu is attached before it is returned, so items the caller adds afterwards appear under
    // this title. The title is used both for the item and for the menu.
    auto menu = create<Menu>(title);
    auto item = create<MenuItem>(title, QString());
    item->setSubmenu(menu);
    mainMenu->addItem(item);
    return menu;
}

} // namespace

std::shared_ptr<Menu> SorvinaShell::makeMainMenu()
{
    auto mainMenu = create<Menu>(QStringLiteral("Main Menu"));

    // The order of the addSubmenu calls fixes the positions File 0, Edit 1, Window 2 and Help 3,
    // and applicationWillFinishLaunching relies on them.
    auto file = addSubmenu(mainMenu, QStringLiteral("&File"));
    file->addItemWithTitle(QStringLiteral("&New"), QStringLiteral("newDocument:"), "n");
    file->addItemWithTitle(QStringLiteral("&Open…"), QStringLiteral("openDocument:"), "o");
    file->addItem(MenuItem::separatorItem());
    file->addItemWithTitle(QStringLiteral("&Close"), QStringLiteral("performClose:"), "w");
    file->addItemWithTitle(QStringLiteral("&Save"), QStringLiteral("saveDocument:"), "s");
    // Save and Save As differ only in the case of the key, s and S, as do Print and Page Setup,
    // and Undo and Redo; changing the case would make two items share a key.
    file->addItemWithTitle(QStringLiteral("Save &As…"), QStringLiteral("saveDocumentAs:"), "S");
    file->addItemWithTitle(QStringLiteral("&Revert to Saved"),
                           QStringLiteral("revertDocumentToSaved:"));
    file->addItem(MenuItem::separatorItem());
    file->addItemWithTitle(QStringLiteral("Page Set&up…"), QStringLiteral("runPageLayout:"), "P");
    file->addItemWithTitle(QStringLiteral("&Print…"), QStringLiteral("printDocument:"), "p");
    file->addItem(MenuItem::separatorItem());
    file->addItemWithTitle(QStringLiteral("&Quit Sorvina"), QStringLiteral("terminate:"), "q");

    auto edit = addSubmenu(mainMenu, QStringLiteral("&Edit"));
    edit->addItemWithTitle(QStringLiteral("&Undo"), QStringLiteral("undo:"), "z");
    edit->addItemWithTitle(QStringLiteral("&Redo"), QStringLiteral("redo:"), "Z");
    edit->addItem(MenuItem::separatorItem());
    edit->addItemWithTitle(QStringLiteral("Cu&t"), QStringLiteral("cut:"), "x");
    edit->addItemWithTitle(QStringLiteral("&Copy"), QStringLiteral("copy:"), "c");
    edit->addItemWithTitle(QStringLiteral("&Paste"), QStringLiteral("paste:"), "v");
    edit->addItemWithTitle(QStringLiteral("&Delete"), QStringLiteral("delete:"));
    edit->addItemWithTitle(QStringLiteral("Select &All"), QStringLiteral("selectAll:"), "a");

    auto window = addSubmenu(mainMenu, QStringLiteral("&Window"));
    window->addItemWithTitle(QStringLiteral("&Minimize"), QStringLiteral("performMiniaturize:"),
                             "m");
    window->addItemWithTitle(QStringLiteral("&Zoom"), QStringLiteral("performZoom:"));
    window->addItem(MenuItem::separatorItem());
    window->addItemWithTitle(QStringLiteral("&Bring All to Front"),
                             QStringLiteral("arrangeInFront:"));

    auto help = addSubmenu(mainMenu, QStringLiteral("&Help"));
    help->addItemWithTitle(QStringLiteral("Sorvina &Help"), QStringLiteral("showHelp:"), "?");
    help->addItemWithTitle(QStringLiteral("&About Sorvina"),
                           QStringLiteral("orderFrontStandardAboutPanel:"));
    return mainMenu;
}

void SorvinaShell::applicationWillFinishLaunching()
{
    auto app = Application::sharedApplication();
    // The interface's answers to the document model: the user's unit choices
    // and the question about a duplicate style.
    VRNApplicationMeasurementCenter::sharedApplicationMeasurementCenter();
    KPLDuplicateStyleResolver::install(std::make_shared<VRNDuplicateStyleAlert>());
    app->setMainMenu(makeMainMenu());
    // Index 2 is the Window item. A menu inserted before it in makeMainMenu would shift it, so
    // both places change together.
    app->setWindowsMenu(app->mainMenu()->itemAtIndex(2)->submenu());
}

void SorvinaShell::applicationDidFinishLaunching()
{
    // The member keeps a shared reference, so the window outlives this method and mainWindow can
    // return it; until then mainWindow returns null.
    m_mainWindow =
        create<Window>(Rect(0, 0, 960, 680), TitledWindowMask | ClosableWindowMask |
                                                 MiniaturizableWindowMask | ResizableWindowMask);
    m_mainWindow->setTitle(QStringLiteral("Sorvina"));
    auto scrollView = create<ScrollView>(Rect(0, 0, 960, 680));
    scrollView->setHasVerticalScroller(true);
    scrollView->setHasHorizontalScroller(true);
    m_mainWindow->setContentView(scrollView);
    m_mainWindow->setContentSize({960, 680});
    m_mainWindow->setFrameAutosaveName(QStringLiteral("SorvinaMainWindow"));
    m_mainWindow->center();
    m_mainWindow->makeKeyAndOrderFront(nullptr);
}

void SorvinaShell::orderFrontStandardAboutPanel(Object *)
{
    // The alert lives on the stack, which is enough because it is needed only for the modal run
    // that ends this method.
    Alert alert;
    alert.setAlertStyle(AlertStyle::Informational);
    alert.setMessageText(QStringLiteral("Sorvina"));
    alert.setInformativeText(
        QStringLiteral("Version %1").arg(QCoreApplication::applicationVersion()));
    alert.runModal();
}
