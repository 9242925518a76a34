/*
 * Drives toolbar customization with simulated mouse, key and context menu events on a shown
 * document window, then compares the live toolbar, the stored user defaults and a second window
 * with one expected list. A helper builds document, controller and window, and the struct that
 * holds them closes the window when it goes. Two timers are armed before the context menu event is
 * sent, so control passes from that event to the menu, from the menu to the palette and back to
 * the test body once the palette is gone. The saved configuration outlives a window, so its key is
 * removed at the start and at the end.
 */
#include "AppKitTestDocuments.h"
#include "Views/VRNSorvinaDocumentView/VRNSorvinaDocumentView.h"
#include "Views/VRNSvDocumentEditorViewController/VRNSvDocumentEditorViewController.h"
#include "Views/VRNSvDocumentEditorWindowController/VRNSvDocumentEditorWindowController.h"

#include "AppKit/GenericEditorSystem/VRNEditorViewControllerRegistry.h"

#include "Foundation/UserDefaults.h"
#include "Interface/Application.h"
#include "Interface/Toolbar.h"
#include "Interface/Window.h"

#include "TestSupport.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace platform;

namespace {

// A document window of an untitled document (the built-in domain, which
// names no default toolbar items).
struct ToolbarWindow
{
    // Also runs when openToolbarWindow gives up early, where window may still be null.
    ~ToolbarWindow()
    {
        if (window)
            window->close();
    }
    std::shared_ptr<VRNDocument> document;
    std::shared_ptr<VRNSvDocumentEditorWindowController> controller;
    std::shared_ptr<Window> window;
    std::shared_ptr<Toolbar> toolbar() const { return controller->toolbar(); }
};

// Gives null when the document cannot be made, the window is not exposed in time or the controller
// has no toolbar, so callers assert the result before using it.
std::unique_ptr<ToolbarWindow> openToolbarWindow()
{
    Application::sharedApplication();
    auto shown = std::make_unique<ToolbarWindow>();
    shown->document = appkittests::untitledDocumentWithPages(1);
    if (!shown->document)
        return nullptr;
    VRNSvDocumentEditorViewController::registerAsDefaultEditor();
    // The controller gets the identifier of the editor class, not an editor object; the class was
    // registered just above.
    shown->controller = create<VRNSvDocumentEditorWindowController>(
        VRNEditorViewController::classSide(VRNSvDocumentEditorViewController::staticClass())
            .identifier());
    shown->document->addWindowController(shown->controller);
    shown->window = shown->controller->window();
    shown->window->setFrame(Rect(40, 40, 900, 640));
    shown->controller->showWindow(nullptr);
    shown->window->makeKeyAndOrderFront(nullptr);
    if (!QTest::qWaitForWindowExposed(shown->window->widget()) || !shown->toolbar())
        return nullptr;
    testsupport::spinEventLoop(50);
    return shown;
}

// Matches on the identifier kept under Qt::UserRole rather than on the visible label, so the
// wording of an entry does not matter. Gives null when no row carries it.
QListWidgetItem *entryFor(QListWidget *list, const QString &identifier)
{
    for (int row = 0; row < list->count(); ++row)
        if (list->item(row)->data(Qt::UserRole).toString() == identifier)
            return list->item(row);
    return nullptr;
}

// visualItemRect answers in viewport coordinates, so the events go to the viewport and not to the
// list itself. The entry must be non-null and within the visible part of the list for the click to
// land on it.
void clickEntry(QListWidget *list, QListWidgetItem *entry, bool twice = false)
{
    const QPoint at = list->visualItemRect(entry).center();
    if (twice)
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    else
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
}

} // namespace

// The user opens the palette from the toolbar's context menu, adds items by
// button and by double-click, orders them, takes one out with the Delete
// key and closes with Done: the toolbar shows the items, icons only, and
// every later document window finds the same toolbar.
TEST(DocumentToolbar, TheUserCustomisesItAndLaterWindowsKeepIt)
{
    const auto defaults = UserDefaults::standardUserDefaults();
    const QString key = Toolbar::configurationKey(VRNSvDocumentToolbarIdentifier);
    // A configuration left by an earlier run would be restored into the first window and break the
    // check below that it starts empty.
    defaults->removeObjectForKey(key);

    auto first = openToolbarWindow();
    ASSERT_TRUE(first);
    const auto toolbar = first->toolbar();
    EXPECT_TRUE(toolbar->allowsUserCustomization());
    EXPECT_TRUE(toolbar->autosavesConfiguration());
    EXPECT_EQ(toolbar->displayMode(), ToolbarDisplayMode::IconOnly);
    EXPECT_TRUE(toolbar->itemIdentifiers().isEmpty()) << "the built-in domain names none";
    EXPECT_EQ(toolbar->qToolBar()->toolButtonStyle(), Qt::ToolButtonIconOnly);

    // The timer callbacks write these through references, so they must stay in scope until the
    // wait further down has ended.
    bool menuSeen = false, paletteSeen = false;
    QStringList duringPalette;
    // The context menu: its first entry opens the palette.
    QTimer::singleShot(200, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        // A failed ASSERT inside a lambda leaves just the lambda, not the test. The flags carry
        // the outcome to the test body, which checks them after the wait.
        ASSERT_NE(menu, nullptr);
        menuSeen = true;
        ASSERT_FALSE(menu->actions().isEmpty());
        QTest::mouseClick(menu, Qt::LeftButton, {},
                          menu->actionGeometry(menu->actions().first()).center());
    });
    // The palette.
    QTimer::singleShot(500, [&] {
        // Due 300 ms after the menu click, which gives the palette time to open.
        QDialog *palette = toolbar->customizationPalette();
        ASSERT_NE(palette, nullptr);
        paletteSeen = true;
        auto *available = palette->findChild<QListWidget *>("AvailableItems");
        auto *current = palette->findChild<QListWidget *>("ToolbarItems");
        if (!available || !current) {
            ADD_FAILURE() << "no lists";
            // Closing the palette here lets the wait in the test body end at once instead of
            // running to its five-second limit.
            palette->reject();
            return;
        }
        QListWidgetItem *print = entryFor(available, VRNGUIElementPrintDocument);
        QListWidgetItem *inspector = entryFor(available, VRNGUIElementToggleInspectorVisibility);
        QListWidgetItem *space = entryFor(available, ToolbarFlexibleSpaceItemIdentifier);
        if (!print || !inspector || !space) {
            ADD_FAILURE() << "an item is not offered";
            palette->reject();
            return;
        }
        // A single click selects the entry, and the Add button then takes the selected one.
        clickEntry(available, print);
        QTest::mouseClick(palette->findChild<QPushButton *>("Add"), Qt::LeftButton);
        clickEntry(available, inspector);
        clickEntry(available, inspector, true); // a double-click adds too
        // Read from the toolbar while the palette is still open: the edits apply as they are made
        // and do not wait for Done. The inspector item is there once, although its entry was
        // clicked before the double-click.
        EXPECT_EQ(
            toolbar->itemIdentifiers(),
            (QStringList{VRNGUIElementPrintDocument, VRNGUIElementToggleInspectorVisibility}));
        // The inspector item up, before the print item.
        clickEntry(current, current->item(1));
        // Row 1 is the inspector item, so the order goes from print, inspector to inspector,
        // print.
        QTest::mouseClick(palette->findChild<QPushButton *>("Up"), Qt::LeftButton);
        clickEntry(available, space);
        QTest::mouseClick(palette->findChild<QPushButton *>("Add"), Qt::LeftButton);
        EXPECT_EQ(toolbar->itemIdentifiers().size(), 3);
        // The space is selected after it was added: Delete takes it out.
        QTest::keyClick(current, Qt::Key_Delete);
        // Kept from before Done is clicked, so the test body can tell whether closing the palette
        // changes the list.
        duringPalette = toolbar->itemIdentifiers();
        palette->grab().save(
            testsupport::screenshotPath(QStringLiteral("toolbar-customization-palette.png")));
        QTest::mouseClick(palette->findChild<QDialogButtonBox *>()->buttons().first(),
                          Qt::LeftButton);
    });
    QToolBar *bar = toolbar->qToolBar();
    // A right click on the toolbar asks for its context menu.
    const QPoint inBar(bar->width() / 2, bar->height() / 2);
    QContextMenuEvent ask(QContextMenuEvent::Mouse, inBar, bar->mapToGlobal(inBar));
    // sendEvent delivers at once and may not return while the menu is open, so the timers had to
    // be armed before it.
    QApplication::sendEvent(bar, &ask);
    // Both halves are needed: without paletteSeen the wait could end before the palette has ever
    // opened.
    testsupport::spinUntil([&] { return paletteSeen && !toolbar->customizationPalette(); }, 5000);
    EXPECT_TRUE(menuSeen);
    ASSERT_TRUE(paletteSeen);
    // The trace is print, inspector; after Up inspector, print; the space is added as a third and
    // deleted again, which leaves these two.
    const QStringList chosen{VRNGUIElementToggleInspectorVisibility, VRNGUIElementPrintDocument};
    EXPECT_EQ(duringPalette, chosen);
    EXPECT_EQ(toolbar->itemIdentifiers(), chosen);
    // On screen: two buttons in the toolbar.
    testsupport::spinEventLoop(100);
    int buttons = 0;
    // A toolbar can own tool buttons that stand for no item, such as Qt's extension button, so
    // only visible buttons with a default action count.
    for (QToolButton *button : bar->findChildren<QToolButton *>())
        if (button->isVisible() && button->defaultAction())
            ++buttons;
    EXPECT_EQ(buttons, 2);
    first->window->widget()->grab().save(
        testsupport::screenshotPath(QStringLiteral("toolbar-customized.png")));
    // Read straight from the defaults while the first window is still open, so saving does not
    // depend on closing it.
    EXPECT_EQ(defaults->objectForKey(key).toMap().value("TB Item Identifiers").toStringList(),
              chosen);

    // Another document window takes the saved toolbar.
    auto second = openToolbarWindow();
    ASSERT_TRUE(second);
    // This window has a new document of its own, so the list cannot have come from the first
    // document.
    EXPECT_EQ(second->toolbar()->itemIdentifiers(), chosen);
    EXPECT_EQ(second->toolbar()->displayMode(), ToolbarDisplayMode::IconOnly);
    // Leaves no saved toolbar behind for other tests that open a document window.
    defaults->removeObjectForKey(key);
}
