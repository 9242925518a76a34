// The document properties panel on the X server: it follows the main
// document window, and what is typed reaches the document when another
// window becomes main and when the inspected window closes.

#include "AppKitTestDocuments.h"
#include "TestSupport.h"

#include "Dialogs/VRNDocumentPropertiesPanel/VRNDocumentPropertiesPanelController.h"
#include "Views/VRNSvDocumentEditorViewController/VRNSvDocumentEditorViewController.h"
#include "Views/VRNSvDocumentEditorWindowController/VRNSvDocumentEditorWindowController.h"

#include "DocumentModel/KPLDocController/KPLDocController.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"

#include "Commands/ApplicationCommands.h"

#include "Foundation/UndoManager.h"
#include "Interface/Application.h"
#include "Interface/TextField.h"
#include "Interface/Window.h"
#include "Text/TextView.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace platform;

namespace {

// Two document windows are made main in turn while the shared properties panel is read and typed
// into between the switches. The struct keeps document, controller and window together, so a
// document can still be read after its window has closed. Each edit is left open in the field
// editor, so the value later found in the view model shows that the panel ended the edit itself.
// The command hooks are set before either window exists and are reset at the end.
struct PropertiesWindow
{
    std::shared_ptr<VRNDocument> document;
    std::shared_ptr<VRNSvDocumentEditorWindowController> controller;
    std::shared_ptr<Window> window;
};

PropertiesWindow propertiesDocumentWindow(const QString &title, const Rect &frame)
{
    Application::sharedApplication();
    PropertiesWindow shown;
    shown.document = appkittests::untitledDocumentWithPages(1);
    VRNSvDocumentEditorViewController::registerAsDefaultEditor();
    shown.controller = create<VRNSvDocumentEditorWindowController>(
        VRNEditorViewController::classSide(VRNSvDocumentEditorViewController::staticClass())
            .identifier());
    // The controller joins its document before the window is asked for; the currentDocument hook
    // later walks back from window to controller to document.
    shown.document->addWindowController(shown.controller);
    shown.window = shown.controller->window();
    shown.window->setFrame(frame);
    shown.controller->showWindow(nullptr);
    shown.document->documentViewModel()->setMetadataTitle(title);
    // Mapped and settled, so that it takes no activation later.
    (void)QTest::qWaitForWindowExposed(shown.window->widget());
    testsupport::spinEventLoop(300);
    return shown;
}

void propertiesMakeMain(const PropertiesWindow &shown)
{
    // Activation on the X server arrives through the event loop, so the main window is polled for
    // instead of being read straight after the call.
    shown.window->makeKeyAndOrderFront(nullptr);
    const bool main = testsupport::spinUntil(
        [&] { return Application::sharedApplication()->mainWindow() == shown.window; });
    ASSERT_TRUE(main);
    testsupport::spinEventLoop(50);
}

void propertiesType(TextField &field, const QString &text)
{
    // Selecting the text gives the field its editor, and the keys go to that editor's widget.
    // Nothing here ends the edit.
    ASSERT_TRUE(field.selectText(nullptr));
    QTest::keyClicks(field.currentEditor()->widget(), text);
}

} // namespace

TEST(DocumentPropertiesPanel, FollowsTheMainDocumentAndCommitsOnSwitchAndClose)
{
    // The commands of each document go to that document.
    VRNAppKit::CommandEntryHooks hooks;
    // The document is looked up anew at each call, so commands follow a change of main window.
    // Without a main window, or with a controller of another type, the cast gives null and the
    // hook returns an empty pointer.
    hooks.currentDocument = [] {
        const auto main = Application::sharedApplication()->mainWindow();
        const auto controller =
            std::dynamic_pointer_cast<WindowController>(main ? main->windowController() : nullptr);
        return controller ? ObjectPtr(controller->document()) : ObjectPtr();
    };
    VRNAppKit::setCommandEntryHooks(hooks);
    PropertiesWindow first =
        propertiesDocumentWindow(QStringLiteral("Spring catalogue"), Rect(30, 30, 700, 500));
    // The first window ends at x = 30 + 700 = 730, so this one at 760 does not cover it.
    PropertiesWindow second =
        propertiesDocumentWindow(QStringLiteral("Price list"), Rect(760, 30, 700, 500));
    propertiesMakeMain(first);

    // A failed assertion inside propertiesMakeMain only leaves that helper; this one stops the
    // test.
    ASSERT_EQ(Application::sharedApplication()->mainWindow(), first.window);
    const auto panel = VRNDocumentPropertiesPanelController::sharedController();
    panel->toggleDocumentPropertiesPanel(nullptr);
    ASSERT_TRUE(testsupport::spinUntil([&] { return panel->window()->isVisible(); }));
    EXPECT_EQ(panel->inspectedDocument(), first.document);
    EXPECT_EQ(panel->titleField()->stringValue(), QStringLiteral("Spring catalogue"));

    // Typed, still being edited, when the other window becomes main.
    propertiesType(*panel->authorField(), QStringLiteral("R. Okafor"));
    testsupport::spinEventLoop(50);
    panel->window()->widget()->grab().save(
        testsupport::screenshotPath(QStringLiteral("document-properties.png")));
    propertiesMakeMain(second);
    ASSERT_TRUE(
        testsupport::spinUntil([&] { return panel->inspectedDocument() == second.document; }));
    EXPECT_EQ(first.document->documentViewModel()->metadataAuthor(), QStringLiteral("R. Okafor"));
    EXPECT_EQ(panel->titleField()->stringValue(), QStringLiteral("Price list"));
    EXPECT_EQ(panel->authorField()->stringValue(),
              second.document->documentViewModel()->metadataAuthor());

    // Typed for the second document, then its window closes.
    panel->window()->makeKeyAndOrderFront(nullptr);
    propertiesType(*panel->commentField(), QStringLiteral("Valid from May"));
    second.window->close();
    // No event loop runs between close() and this check, so the comment has to be committed during
    // the close itself.
    EXPECT_EQ(second.document->documentViewModel()->metadataComment(),
              QStringLiteral("Valid from May"));
    ASSERT_TRUE(
        testsupport::spinUntil([&] { return panel->inspectedDocument() != second.document; }));

    panel->window()->orderOut(nullptr);
    first.window->close();
    // The hooks are global and would otherwise stay in force for later tests.
    VRNAppKit::setCommandEntryHooks({});
}
