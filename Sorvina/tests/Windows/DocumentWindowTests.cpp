#include "ShellWindowTestSupport.h"
#include "TestSupport.h"

#include "SorvinaApplication/SorvinaApplication.h"
#include "Welcome/SorvinaWelcomeWindowController.h"

#include "Dialogs/VRNNewBlankDocumentAssistant/VRNNewBlankDocumentAssistant.h"
#include "EditModes/VRNHandEditMode/VRNHandEditMode.h"
#include "EditModes/VRNSorvinaEditModeManager/VRNSorvinaEditModeManager.h"
#include "EditModes/VRNVectorPathCreationEditMode/VRNVectorPathCreationEditMode.h"
#include "Views/VRNSorvinaDocumentView/VRNSorvinaDocumentView.h"
#include "Views/VRNSvDocumentEditorViewController/VRNSvDocumentEditorViewController.h"

#include "AppKit/EditModes/VRNEditModeManager/VRNEditModeManager.h"
#include "AppKit/GenericEditorSystem/VRNEditorWindowController.h"
#include "AppKit/GenericEditorSystem/VRNScalingScrollView.h"

#include "Documents/DocumentController.h"
#include "Foundation/UserDefaults.h"
#include "Interface/Application.h"
#include "Interface/Button.h"
#include "Interface/Toolbar.h"
#include "Interface/Window.h"

#include <QImage>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace platform;

// After launch, File > New typed on the welcome window opens a document window whose
// editor pane shows the new document's page on the canvas.
TEST(DocumentWindow, NewShowsTheDocumentsPages)
{
    SHELL_ON_X_SERVER();
    // New runs the new-document assistant; Create makes the document.
    const auto document = shelltest::newDocumentFromWelcomeWindow();
    ASSERT_TRUE(document);
    ASSERT_EQ(document->windowControllers().size(), 1u);
    const auto controller =
        std::dynamic_pointer_cast<VRNEditorWindowController>(document->windowControllers().front());
    ASSERT_TRUE(controller);
    const auto pane = std::dynamic_pointer_cast<VRNSvDocumentEditorViewController>(
        controller->currentEditorViewController());
    ASSERT_TRUE(pane);
    const auto canvas = pane->sorvinaDocumentView();
    ASSERT_TRUE(canvas);
    ASSERT_TRUE(testsupport::spinUntil([&] {
        const auto view = canvas->documentView();
        return view && view->countOfSheetViews() > 0 && !canvas->scheduledImposingBlockOp();
    }));
    const auto window = controller->window();
    ASSERT_TRUE(shelltest::waitForWindow(*window));
    testsupport::spinEventLoop(200);
    const QImage shot(shelltest::screenshot(*window, "new-document-window"));
    ASSERT_FALSE(shot.isNull());
    // The page is white paper in the middle of the window, framed by its edge.
    const QPoint middle = pane->documentScrollView()->widget()->mapTo(
        window->widget(), pane->documentScrollView()->widget()->rect().center());
    EXPECT_EQ(shot.pixelColor(middle).lightness(), 255);
    int dark = 0;
    for (int x = 0; x < shot.width(); ++x)
        dark += shot.pixelColor(x, middle.y()).lightness() < 64;
    EXPECT_GE(dark, 2) << "both edges of the page";
    // The toolbar holds the program's default items that are registered
    // here (the layout view's come with its plug-in): spaces and the
    // inspector toggle, shown as a button.
    const auto toolbar = window->toolbar();
    ASSERT_TRUE(toolbar);
    const QStringList items = toolbar->itemIdentifiers();
    EXPECT_TRUE(items.contains(QStringLiteral("VRNGUIElementToggleInspectorVisibility")))
        << qPrintable(items.join(' '));
    EXPECT_TRUE(items.contains(ToolbarFlexibleSpaceItemIdentifier));
    // Events the canvas leaves go on to the edit-mode manager, which stands
    // right behind it while it is the main window's first responder.
    window->makeFirstResponder(canvas);
    const auto manager = VRNEditModeManager::sharedEditModeManager();
    EXPECT_TRUE(testsupport::spinUntil([&] { return canvas->nextResponder() == manager; }));
    // The program's manager, with the application's modes registered.
    EXPECT_TRUE(std::dynamic_pointer_cast<VRNSorvinaEditModeManager>(manager));
    EXPECT_TRUE(manager->editModeWithIdentifier(VRNHandEditModeIdentifier));
    EXPECT_TRUE(manager->editModeWithIdentifier(VRNVectorPathCreationEditModeIdentifier));
    document->close();
    testsupport::spinEventLoop(50);
}
