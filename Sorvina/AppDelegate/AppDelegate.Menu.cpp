/*
 * Builds the main menu in code and keeps its changing parts up to date. makeMainMenu puts the
 * menus together and remembers the File menu, so it has to run before import and export entries
 * are announced, or they are dropped. menuNeedsUpdate refills the three editor submenus of the
 * Window menu, which it finds by their tags. The entry manager's callback adds an Import and an
 * Export submenu to the File menu when the first entry of each kind arrives. The items made by
 * addItem get an action name but no target, so the responder chain decides who answers them.
 */
#include "AppDelegate/AppDelegate.h"

#include "AppKit/GenericEditorSystem/VRNEditorViewControllerRegistry.h"

#include "Interface/Application.h"
#include "Text/FontManager.h"

using namespace platform;

namespace {

// Hangs a new submenu on an item without an action and returns the submenu, not the item, so that
// the caller can fill it. The tag goes on the item, and that is where menuNeedsUpdate later looks
// for it with itemWithTag.
std::shared_ptr<Menu> addSubmenu(const std::shared_ptr<Menu> &menu, const QString &title,
                                 long tag = 0)
{
    auto submenu = create<Menu>(title);
    auto item = create<MenuItem>(title, QString());
    item->setTag(tag);
    item->setSubmenu(submenu);
    menu->addItem(item);
    return submenu;
}

// A capital letter as key stands for the Shift key as well: "n" is Ctrl+N for a new document, "N"
// is Ctrl+Shift+N for one from a template. An empty key means no shortcut. The tag either marks a
// place to be found again later or, for the font traits, carries the value that the action reads.
MenuItemPtr addItem(const std::shared_ptr<Menu> &menu, const QString &title, const QString &action,
                    const QString &key = {}, long tag = 0)
{
    auto item = menu->addItemWithTitle(title, action, key);
    item->setTag(tag);
    return item;
}

// The View menu's switches in their order, with the titles they have while
// they stand for the new-document defaults (a document window names them
// after what they will do instead).
const QList<std::pair<QString, QString>> &viewToggleTitles()
{
    // Used in two ways: makeMainMenu takes the order of the items from it, and validateMenuItem,
    // through documentDefaultToggleTitle, puts these titles back. The action names must match
    // those in documentDefaultToggles; an action missing there would not be validated as a switch
    // and would get no check mark from the defaults.
    static const QList<std::pair<QString, QString>> titles = {
        {QStringLiteral("toggleHelplineVisibility:"), QStringLiteral("&Guides")},
        {QStringLiteral("toggleHelplineSnapping:"), QStringLiteral("Snap to G&uides")},
        {QStringLiteral("toggleHelplineProtecting:"), QStringLiteral("&Lock Guides")},
        {QStringLiteral("toggleHelplineGridVisibility:"), QStringLiteral("G&rid")},
        {QStringLiteral("toggleHelplineGridSnapping:"), QStringLiteral("S&nap to Grid")},
        {QStringLiteral("toggleFrameHelplineVisibility:"), QStringLiteral("&Frame Edges")},
        {QStringLiteral("toggleSmartGuides:"), QStringLiteral("S&mart Guides")},
        {QStringLiteral("toggleOverprintVisibility:"), QStringLiteral("&Overprint Preview")},
    };
    return titles;
}

// The switches of spelling and grammar, and of the substitutions, with the
// actions the text edit mode answers.
const QList<std::pair<QString, QString>> &textCheckingToggles()
{
    // Title first and action second, the other way round from viewToggleTitles. Both are strings,
    // so a swapped pair would compile and give items with the wrong title and an action nobody
    // answers. The table of substitutions below has the same order as this one.
    static const QList<std::pair<QString, QString>> toggles = {
        {QStringLiteral("Check Spelling While &Typing"),
         QStringLiteral("toggleContinuousSpellChecking:")},
        {QStringLiteral("Check &Grammar With Spelling"), QStringLiteral("toggleGrammarChecking:")},
        {QStringLiteral("Correct Spelling &Automatically"),
         QStringLiteral("toggleAutomaticSpellingCorrection:")},
    };
    return toggles;
}

const QList<std::pair<QString, QString>> &textSubstitutionToggles()
{
    static const QList<std::pair<QString, QString>> toggles = {
        {QStringLiteral("Smart &Copy/Paste"), QStringLiteral("toggleSmartInsertDelete:")},
        {QStringLiteral("Smart &Quotes"), QStringLiteral("toggleAutomaticQuoteSubstitution:")},
        {QStringLiteral("Smart &Dashes"), QStringLiteral("toggleAutomaticDashSubstitution:")},
        {QStringLiteral("Smart &Links"), QStringLiteral("toggleAutomaticLinkDetection:")},
        {QStringLiteral("D&ata Detectors"), QStringLiteral("toggleAutomaticDataDetection:")},
        {QStringLiteral("&Text Replacement"), QStringLiteral("toggleAutomaticTextReplacement:")},
    };
    return toggles;
}

} // namespace

QString AppDelegate::documentDefaultToggleTitle(const QString &action)
{
    // An action that is not in the table gives an empty title, which validateMenuItem takes as a
    // sign to leave the item's title alone.
    for (const auto &[toggle, title] : viewToggleTitles())
        if (toggle == action)
            return title;
    return {};
}

std::shared_ptr<Menu> AppDelegate::makeMainMenu()
{
    auto mainMenu = create<Menu>(QStringLiteral("Main Menu"));

    // In a title the & marks the letter after it as the item's mnemonic and is not itself shown,
    // so "E&xport…" is reached with X.
    auto file = addSubmenu(mainMenu, QStringLiteral("&File"));
    addItem(file, QStringLiteral("&New"), QStringLiteral("newDocument:"), "n");
    addItem(file, QStringLiteral("New from &Template…"),
            QStringLiteral("showNewDocumentFromTemplate:"), "N");
    addItem(file, QStringLiteral("&Open…"), QStringLiteral("openDocument:"), "o");
    addItem(file, QStringLiteral("&Welcome Window"), QStringLiteral("showWelcomeWindow:"));
    file->addItem(MenuItem::separatorItem());
    addItem(file, QStringLiteral("&Close"), QStringLiteral("performClose:"), "w");
    addItem(file, QStringLiteral("&Save"), QStringLiteral("saveDocument:"), "s");
    addItem(file, QStringLiteral("Save &As…"), QStringLiteral("saveDocumentAs:"), "S");
    addItem(file, QStringLiteral("Save as &Template…"), QStringLiteral("saveDocumentAsTemplate:"));
    addItem(file, QStringLiteral("&Import and Place…"), QStringLiteral("importAndPlace:"));
    addItem(file, QStringLiteral("Import &from Address and Place…"),
            QStringLiteral("importURLAndPlace:"));
    // The import and export submenus follow this item.
    addItem(file, QStringLiteral("&Revert to Saved"), QStringLiteral("revertDocumentToSaved:"), {},
            ImportExportAnchorTag);
    file->addItem(MenuItem::separatorItem());
    addItem(file, QStringLiteral("Document Set&up…"), QStringLiteral("showDocumentSetup:"), "P");
    addItem(file, QStringLiteral("Page &Layout…"), QStringLiteral("runPageLayout:"));
    addItem(file, QStringLiteral("Show Document &Info"),
            QStringLiteral("toggleDocumentPropertiesPanel:"));
    addItem(file, QStringLiteral("E&xport…"), QStringLiteral("export:"), "E");
    addItem(file, QStringLiteral("Save as P&DF…"), QStringLiteral("saveDocumentAsPDFTo:"));
    addItem(file, QStringLiteral("&Print…"), QStringLiteral("printDocument:"), "p");
    file->addItem(MenuItem::separatorItem());
    addItem(file, QStringLiteral("&Quit Sorvina"), QStringLiteral("terminate:"), "q");
    // Kept because import and export entries arrive later and go into this menu. While it is null,
    // menuEntrymanagerDidAddMenuEntryElement ignores them.
    m_fileMenu = file;

    auto edit = addSubmenu(mainMenu, QStringLiteral("&Edit"));
    addItem(edit, QStringLiteral("&Undo"), QStringLiteral("undo:"), "z");
    addItem(edit, QStringLiteral("&Redo"), QStringLiteral("redo:"), "Z");
    edit->addItem(MenuItem::separatorItem());
    addItem(edit, QStringLiteral("Cu&t"), QStringLiteral("cut:"), "x");
    addItem(edit, QStringLiteral("&Copy"), QStringLiteral("copy:"), "c");
    addItem(edit, QStringLiteral("&Paste"), QStringLiteral("paste:"), "v");
    addItem(edit, QStringLiteral("Paste in P&lace"), QStringLiteral("pasteAtOriginalPosition:"),
            "V");
    addItem(edit, QStringLiteral("&Delete"), QStringLiteral("delete:"));
    addItem(edit, QStringLiteral("Select &All"), QStringLiteral("selectAll:"), "a");
    addItem(edit, QStringLiteral("Paste as Plain Te&xt"), QStringLiteral("pasteAsPlainText:"));
    addItem(edit, QStringLiteral("&Jump to Selection"), QStringLiteral("jumpToSelection:"));
    // The text settings, switched while text is edited (each item checked
    // as its setting stands) and kept in the user defaults.
    auto spelling = addSubmenu(edit, QStringLiteral("Spe&lling and Grammar"));
    addItem(spelling, QStringLiteral("&Check Document Now"), QStringLiteral("checkSpelling:"));
    spelling->addItem(MenuItem::separatorItem());
    // No check mark is set here; it is left to whoever answers these actions.
    for (const auto &[title, action] : textCheckingToggles())
        addItem(spelling, title, action);
    auto substitutions = addSubmenu(edit, QStringLiteral("Su&bstitutions"));
    for (const auto &[title, action] : textSubstitutionToggles())
        addItem(substitutions, title, action);
    edit->addItem(MenuItem::separatorItem());
    addItem(edit, QStringLiteral("D&uplicate"), QStringLiteral("duplicateSelectedItems:"), "d");
    addItem(edit, QStringLiteral("Duplicate with &Offset…"),
            QStringLiteral("duplicateSelectedItemsWithOffset:"));
    addItem(edit, QStringLiteral("Duplicate in Ro&ws and Columns…"),
            QStringLiteral("duplicateSelectedItemsWithRowsAndColumns:"));
    addItem(edit, QStringLiteral("Duplicate with Ro&tation…"),
            QStringLiteral("duplicateSelectedItemsWithRotation:"));
    addItem(edit, QStringLiteral("Make Alia&s"), QStringLiteral("createAliasFromSelectedItems:"));
    edit->addItem(MenuItem::separatorItem());
    addItem(edit, QStringLiteral("Pr&eferences…"), QStringLiteral("showPreferences:"), ",");

    auto view = addSubmenu(mainMenu, QStringLiteral("&View"));
    addItem(view, QStringLiteral("Zoom &In"), QStringLiteral("zoomIn:"), "+");
    addItem(view, QStringLiteral("&Zoom Out"), QStringLiteral("zoomOut:"), "-");
    addItem(view, QStringLiteral("&Actual Size"), QStringLiteral("zoomFullSize:"), "0");
    addItem(view, QStringLiteral("Fit S&pread"), QStringLiteral("zoomToFitPageContainers:"));
    addItem(view, QStringLiteral("Fit Sh&eet"), QStringLiteral("zoomToFitSheet:"));
    addItem(view, QStringLiteral("Zoom to Selection"), QStringLiteral("zoomToSelection:"));
    view->addItem(MenuItem::separatorItem());
    // The switches start without a check mark or shortcut. When the delegate validates them,
    // validateMenuItem sets the mark from the stored defaults.
    for (const auto &[action, title] : viewToggleTitles())
        addItem(view, title, action);
    view->addItem(MenuItem::separatorItem());
    addItem(view, QStringLiteral("Show &Invisible Characters"),
            QStringLiteral("toggleShowsInvisibleChars:"));
    addItem(view, QStringLiteral("Show &Text Rulers"), QStringLiteral("toggleShowsTextRulers:"));
    view->addItem(MenuItem::separatorItem());
    // When no object earlier in the responder chain answers this action or the next one,
    // AppDelegate opens the dialogs without a document.
    addItem(view, QStringLiteral("Grid &Settings…"), QStringLiteral("showDocumentGridEditor:"));
    addItem(view, QStringLiteral("Guide Se&ttings…"),
            QStringLiteral("showHelplineParameterDialog:"));

    auto pages = addSubmenu(mainMenu, QStringLiteral("Pa&ges"));
    addItem(pages, QStringLiteral("&Insert Pages…"), QStringLiteral("insertPages:"));
    addItem(pages, QStringLiteral("&Edit Pages…"), QStringLiteral("editAllPages:"));
    addItem(pages, QStringLiteral("&Remove Pages…"), QStringLiteral("removePageRange:"));
    addItem(pages, QStringLiteral("Page &Numbering…"), QStringLiteral("showPageNumbering:"));
    addItem(pages, QStringLiteral("Document &Parameters…"),
            QStringLiteral("editDocumentParameters:"));
    pages->addItem(MenuItem::separatorItem());
    // M: N is Page Numbering's.
    addItem(pages, QStringLiteral("New &Master Page…"), QStringLiteral("newMasterPage:"));
    addItem(pages, QStringLiteral("Page &Overview"), QStringLiteral("showPageOverview:"));

    auto format = addSubmenu(mainMenu, QStringLiteral("F&ormat"));
    addItem(format, QStringLiteral("Show &Fonts"), QStringLiteral("orderFrontFontPanel:"));
    addItem(format, QStringLiteral("&Typography…"), QStringLiteral("orderFrontTypographyPanel:"));
    format->addItem(MenuItem::separatorItem());
    // The traits of the selected text; Ctrl+I stays with the inspectors.
    addItem(format, QStringLiteral("&Bold"), QStringLiteral("addFontTrait:"), "b", BoldFontMask);
    // The trait to add travels in the tag, which addFontTrait: reads from its sender, so Bold and
    // Italic can share one action. A wrong tag would set the wrong trait without an error. The
    // empty key leaves Italic without a shortcut.
    addItem(format, QStringLiteral("&Italic"), QStringLiteral("addFontTrait:"), {}, ItalicFontMask);
    addItem(format, QStringLiteral("&Underline"), QStringLiteral("underline:"), "u");
    format->addItem(MenuItem::separatorItem());
    addItem(format, QStringLiteral("Shape &Parameters…"), QStringLiteral("editShapeParameters:"));

    // The tag lets menuNeedsUpdate find this menu again without relying on its title or its place
    // in the menu bar.
    auto window = addSubmenu(mainMenu, QStringLiteral("&Window"), WindowMenuTag);
    addItem(window, QStringLiteral("&Minimize"), QStringLiteral("performMiniaturize:"), "m");
    addItem(window, QStringLiteral("&Zoom"), QStringLiteral("performZoom:"));
    window->addItem(MenuItem::separatorItem());
    // These three submenus start out empty. With this object as their delegate, menuNeedsUpdate
    // fills them when they are needed, and it recognises them by the same three tags, so a new
    // submenu of this kind has to be added in both lists.
    for (const auto &[title, tag] :
         {std::pair{QStringLiteral("New &Editor Window"), AddDocumentWindowMenuTag},
          std::pair{QStringLiteral("Split &Horizontally"), AddHorizontalViewMenuTag},
          std::pair{QStringLiteral("Split &Vertically"), AddVerticalViewMenuTag}})
        addSubmenu(window, title, tag)->setDelegate(this);
    window->addItem(MenuItem::separatorItem());
    // A starting title only: validateMenuItem replaces it with the wording for showing or hiding,
    // and does the same for the tool box item below.
    addItem(window, QStringLiteral("Show &Inspectors"), QStringLiteral("toggleInspectorPanels:"),
            "i");
    // The keyboard into the inspector; Escape there gives it back.
    addItem(window, QStringLiteral("&Go to Inspector"), QStringLiteral("focusInspectorPanel:"),
            "I");
    addItem(window, QStringLiteral("&New Inspector"), QStringLiteral("addInspectorWindow:"));
    addItem(window, QStringLiteral("Show &Tool Box"), QStringLiteral("toggleToolboxPanel:"), "t");
    addItem(window, QStringLiteral("&Plug-ins"), QStringLiteral("showPlugInList:"));
    window->addItem(MenuItem::separatorItem());
    addItem(window, QStringLiteral("&Bring All to Front"), QStringLiteral("arrangeInFront:"));

    auto help = addSubmenu(mainMenu, QStringLiteral("&Help"));
    addItem(help, QStringLiteral("Sorvina &Help"), QStringLiteral("showHelp:"), "?");
    addItem(help, QStringLiteral("&Keyboard Shortcuts"),
            QStringLiteral("showHelpKeyboardShortcuts:"));
    help->addItem(MenuItem::separatorItem());
    addItem(help, QStringLiteral("Sorvina &Online"), QStringLiteral("visitSorvinaOnline:"));
    addItem(help, QStringLiteral("&Questions and Answers"),
            QStringLiteral("visitSorvinaFAQOnline:"));
    addItem(help, QStringLiteral("&Forum"), QStringLiteral("visitSorvinaForumOnline:"));
    addItem(help, QStringLiteral("&Support"), QStringLiteral("visitSorvinaSupportOnline:"));
    addItem(help, QStringLiteral("What’s &New"), QStringLiteral("visitSorvinaWhatsNewOnline:"));
    help->addItem(MenuItem::separatorItem());
    addItem(help, QStringLiteral("Check for &Updates…"), QStringLiteral("checkForUpdates:"));
    addItem(help, QStringLiteral("&Credits"), QStringLiteral("showCreditsWindow:"));
    addItem(help, QStringLiteral("&About Sorvina"), QStringLiteral("showAboutPanel:"));
    return mainMenu;
}

void AppDelegate::menuNeedsUpdate(Menu &menu)
{
    const auto mainMenu = Application::sharedApplication()->mainMenu();
    // Each step may come to nothing, for example while no main menu has been set yet; the menu
    // passed in then stays as it is.
    const MenuItemPtr windowItem = mainMenu ? mainMenu->itemWithTag(WindowMenuTag) : nullptr;
    if (!windowItem || !windowItem->submenu())
        return;
    const auto windowMenu = windowItem->submenu();
    QString action;
    for (const auto &[tag, name] :
         {std::pair{AddDocumentWindowMenuTag, QStringLiteral("addDocumentWindow:")},
          std::pair{AddHorizontalViewMenuTag, QStringLiteral("addHorizontalView:")},
          std::pair{AddVerticalViewMenuTag, QStringLiteral("addVerticalView:")}}) {
        // The menu passed in does not carry the tag, the item that holds it does, so each tagged
        // item's submenu is compared with it by address. If it hangs on the item with
        // AddVerticalViewMenuTag, for instance, action becomes "addVerticalView:".
        const MenuItemPtr item = windowMenu->itemWithTag(tag);
        if (item && item->submenu().get() == &menu)
            action = name;
    }
    // A menu that is none of the three is left untouched; without this test the next step would
    // empty it.
    if (action.isEmpty())
        return;
    // This runs again whenever the menu is to be brought up to date, so the old items must go
    // first, or the list would be there twice after the second time.
    menu.removeAllItems();
    // The registry is asked for items with this action and no target. addDocumentWindow later
    // receives such an item as its sender and relies on finding the editor's identifier in its
    // represented object.
    for (const MenuItemPtr &item :
         VRNEditorViewControllerRegistry::sharedEditorViewControllerRegistry()->menuItemsWithTarget(
             nullptr, action))
        menu.addItem(item);
}

// The submenu takes over the item's title, so the key is translated just once. The index is a
// place in the File menu as it stands at the time of the call. m_fileMenu must not be null, which
// menuEntrymanagerDidAddMenuEntryElement makes sure of before it calls.
MenuItemPtr AppDelegate::insertFileSubmenuItem(const QString &titleKey, int index)
{
    auto item = create<MenuItem>(localizedString(titleKey), QString(), QString());
    item->setSubmenu(create<Menu>(item->title()));
    m_fileMenu->insertItem(item, index);
    return item;
}

void AppDelegate::menuEntrymanagerDidAddMenuEntryElement(VRNGUIMenuEntryManager &,
                                                         const VRNGUIElementPtr &entry,
                                                         const QString &)
{
    // Other kinds of element have no place here. An entry that comes before makeMainMenu has run
    // is not kept for later, so it would be missing from the menu for good unless it is announced
    // again.
    const auto element = std::dynamic_pointer_cast<VRNGUIMenuEntryElement>(entry);
    if (!element || !m_fileMenu)
        return;
    // Type 0 goes to the Import submenu and type 1 to Export, as the branches below show; entries
    // of other types are ignored.
    const auto type = element->menuEntryType();
    if (type != 0u && type != 1u)
        return;
    // Looked up by its tag at each call, since a stored index would go wrong as soon as an item is
    // inserted above it.
    const MenuItemPtr anchor = m_fileMenu->itemWithTag(ImportExportAnchorTag);
    if (!anchor)
        return;
    if (type == 0u) {
        // The submenu is made with the first import entry, so without such entries there is no
        // empty Import item. Later entries go into the one already made.
        if (!m_importMenuItem) {
            // With the anchor at index 10, Import goes in at 11. An Export submenu that was
            // already at 11 moves down to 12, so Import stands before Export whichever kind came
            // first.
            const int i = m_fileMenu->indexOfItem(anchor.get());
            m_importMenuItem = insertFileSubmenuItem(QStringLiteral("ImportMenuTitle"), i + 1);
            if (!m_exportMenuItem)
                m_fileMenu->insertItem(MenuItem::separatorItem(), i + 2);
        }
        m_importMenuItem->submenu()->addItem(element->menuItem());
        return;
    }
    // Only type 1 gets this far, because type 0 has returned above.
    if (!m_exportMenuItem) {
        // Export goes right after Import when there is one, and otherwise right after the anchor:
        // with the anchor at 10 and Import at 11 it gets index 12, without Import it gets 11.
        const int i =
            m_fileMenu->indexOfItem(m_importMenuItem ? m_importMenuItem.get() : anchor.get());
        m_exportMenuItem = insertFileSubmenuItem(QStringLiteral("ExportMenuTitle"), i + 1);
        if (!m_importMenuItem)
            m_fileMenu->insertItem(MenuItem::separatorItem(), i + 2);
    }
    m_exportMenuItem->submenu()->addItem(element->menuItem());
}

void AppDelegate::menuEntrymanagerDidRemoveMenuEntryElement(VRNGUIMenuEntryManager &,
                                                            const VRNGUIElementPtr &,
                                                            const QString &)
{
    // Items of removed entries stay in the menus.
}
