// Ownership through the document: a document owns its window controllers,
// they own their windows, panes and views, and every link back to the
// document is weak, so a closed or dropped document is freed with its
// windows. The process-wide edit-mode manager follows the inspected window
// only: two document windows never share its state.
#include "EditorFixtures.h"

#include "AppKit/EditModes/VRNEditModeManager/VRNEditModeManager.h"
#include "AppKit/Inspectors/VRNInspectorRegistry.h"
#include "Documents/Document.h"
#include "Interface/Application.h"
#include "Interface/Cursor.h"
#include "Interface/Window.h"
#include "TestSupport.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace platform;

namespace {

// A document shown in a document editor window, its document view first
// responder.
struct OpenDocument
{
    std::shared_ptr<Document> document;
    std::shared_ptr<VRNDocumentEditorWindowController> controller;
    std::shared_ptr<TestPane> pane;
    std::shared_ptr<VRNDocumentEditorDocumentView> view;
};

OpenDocument openDocumentWithWindow(const Rect &frame)
{
    Application::sharedApplication();
    OpenDocument open;
    open.document = create<Document>();
    open.controller = makeEditorWindow("A");
    open.controller->window()->setFrame(frame);
    open.document->addWindowController(open.controller);
    open.controller->showWindow(nullptr);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(open.controller->window()->widget()));
    open.pane = std::dynamic_pointer_cast<TestPane>(open.controller->currentEditorViewController());
    EXPECT_TRUE(open.pane);
    if (open.pane) {
        open.view = open.pane->documentView();
        open.controller->window()->makeFirstResponder(open.view);
    }
    return open;
}

// Lets go of the test's own references; answers weak links to what was open.
struct Released
{
    std::weak_ptr<Document> document;
    std::weak_ptr<WindowController> controller;
    std::weak_ptr<View> view;
};

Released releaseOpenDocument(OpenDocument &open)
{
    Released weak{open.document, open.controller, open.view};
    open = OpenDocument();
    testsupport::spinEventLoop(20);
    return weak;
}

} // namespace

TEST(DocumentOwnership, AClosedOrDroppedDocumentIsFreedWithItsWindow)
{
    auto manager = VRNEditModeManager::sharedEditModeManager();
    auto registry = VRNInspectorRegistry::sharedRegistry();
    registry->setupInspectorPanels();

    for (const bool closeFirst : {true, false}) {
        SCOPED_TRACE(closeFirst ? "closed" : "dropped");
        OpenDocument open = openDocumentWithWindow(Rect(40, 40, 700, 500));
        ASSERT_TRUE(open.view);
        // Everything that links back reaches the document, and the
        // inspected window's document is the edit-mode manager's too.
        EXPECT_EQ(open.pane->document(), open.document);
        EXPECT_EQ(open.view->document(), open.document);
        registry->inspectWindow(open.controller->window(), false, false, false);
        EXPECT_EQ(manager->currentDocument(), open.document);
        EXPECT_EQ(manager->currentDocumentView(), open.view);

        std::weak_ptr<Window> window = open.controller->window();
        if (closeFirst)
            open.document->close();
        else
            open.controller->window()->close(); // the window goes, the document stays
        const Released released = releaseOpenDocument(open);
        EXPECT_TRUE(released.document.expired());
        EXPECT_TRUE(released.controller.expired());
        EXPECT_TRUE(released.view.expired());
        EXPECT_TRUE(window.expired());
        EXPECT_FALSE(manager->currentDocument());
        EXPECT_FALSE(manager->currentDocumentView());
    }

    // Dropping the last owner of a document whose window is still open frees
    // the document: the open window does not keep it.
    OpenDocument open = openDocumentWithWindow(Rect(40, 40, 700, 500));
    ASSERT_TRUE(open.view);
    auto window = open.controller->window();
    auto pane = open.pane;
    const Released released = releaseOpenDocument(open);
    EXPECT_TRUE(released.document.expired());
    EXPECT_FALSE(pane->document());
    window->close();
}

// The shared edit-mode manager follows the inspected window: it links behind
// that window's document view only, leaves the other window's chain as it
// was, and hands the document cursor only to the inspected document's
// window.
TEST(DocumentOwnership, TwoDocumentWindowsDoNotShareTheEditModeManagersState)
{
    auto manager = VRNEditModeManager::sharedEditModeManager();
    auto registry = VRNInspectorRegistry::sharedRegistry();
    registry->setupInspectorPanels();
    auto base = VRNEditMode::baseTool();
    base->setIdentifier("base");
    manager->registerDefaultTool(base);
    manager->setBaseEditMode(base);

    OpenDocument first = openDocumentWithWindow(Rect(40, 40, 600, 400));
    OpenDocument second = openDocumentWithWindow(Rect(680, 40, 600, 400));
    ASSERT_TRUE(first.view && second.view);
    const auto firstNext = first.view->nextResponder();
    const auto secondNext = second.view->nextResponder();
    auto managerResponder = std::static_pointer_cast<Responder>(manager);

    struct Step
    {
        OpenDocument *inspected;
        OpenDocument *other;
        std::shared_ptr<Responder> otherNext;
    };
    for (const Step &step : {Step{&first, &second, secondNext}, Step{&second, &first, firstNext},
                             Step{&first, &second, secondNext}}) {
        registry->inspectWindow(step.inspected->controller->window(), false, false, false);
        EXPECT_EQ(manager->currentDocument(), step.inspected->document);
        EXPECT_EQ(manager->currentDocumentView(), step.inspected->view);
        EXPECT_EQ(manager->currentEditorViewController(), step.inspected->pane);
        EXPECT_EQ(step.inspected->view->nextResponder(), managerResponder);
        // The other window's view is back to what followed it before.
        EXPECT_EQ(step.other->view->nextResponder(), step.otherNext);

        // A pushed mode's cursor reaches the inspected document's pane only.
        auto mode = create<VRNEditMode>();
        mode->setIdentifier("cross");
        mode->setDefaultCursor(Cursor::crosshairCursor());
        step.other->pane->setDocumentCursor(Cursor::arrowCursor());
        ASSERT_TRUE(manager->pushEditModeToStack(mode, nullptr));
        ASSERT_TRUE(step.inspected->pane->documentCursor());
        EXPECT_EQ(step.inspected->pane->documentCursor()->qCursor().shape(), Qt::CrossCursor);
        ASSERT_TRUE(step.other->pane->documentCursor());
        EXPECT_EQ(step.other->pane->documentCursor()->qCursor().shape(), Qt::ArrowCursor);
        manager->popEditModeFromStack();
    }

    // Closing the inspected document lets the manager go of it; the other
    // window is untouched.
    std::weak_ptr<Document> closed = first.document;
    first.document->close();
    releaseOpenDocument(first);
    EXPECT_TRUE(closed.expired());
    EXPECT_FALSE(manager->currentDocumentView());
    EXPECT_EQ(second.view->nextResponder(), secondNext);
    registry->inspectWindow(second.controller->window(), false, false, false);
    EXPECT_EQ(manager->currentDocument(), second.document);
    registry->inspectWindow(nullptr, false, false, false);
    EXPECT_EQ(second.view->nextResponder(), secondNext);
    second.document->close();
}
