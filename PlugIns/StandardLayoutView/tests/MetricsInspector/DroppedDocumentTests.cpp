// A document whose last owner lets go while its window is open, with the
// inspector panel showing the metrics of that window: the window closes
// cleanly, no inspector timer runs against the document's missing views,
// and nothing the event loop calls back ends in an exception.

#include "LayoutViewWindow.h"

#include "AppKit/Inspectors/VRNInspectorRegistry.h"

#include "Interface/GuardedApplication.h"
#include "Interface/Window.h"
#include "LogCapture.h"
#include "Runtime/Error.h"
#include "Runtime/Log.h"
#include "TestSupport.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace platform;

TEST(DroppedDocument, ItsOpenWindowClosesCleanlyWhileTheInspectorFollowsIt)
{
    // The registry follows windows as it does in the program.
    VRNInspectorRegistry::sharedRegistry()->setupInspectorPanels();
    auto shown = layoutviewtests::openDocument(1);
    ASSERT_TRUE(shown && shown->imposed(1));
    Error error;
    const auto panel =
        VRNInspectorRegistry::sharedRegistry()->createInspectorPanelController(&error);
    ASSERT_NE(panel, nullptr) << error.localizedDescription().toStdString();
    const auto inspector = panel->inspectorControllerForIdentifier("MetricsInspector");
    ASSERT_NE(inspector, nullptr);
    panel->selectInspectorController(inspector);
    panel->showWindow(nullptr);
    (void)QTest::qWaitForWindowExposed(panel->window()->widget());
    shown->window->makeKeyAndOrderFront(nullptr);
    VRNInspectorRegistry::sharedRegistry()->updateInspectionSetImmediatelyAndUnconditionally();
    panel->updateInspectorPanel();
    testsupport::spinEventLoop(50);

    testsupport::LogCapture logCapture;
    const int ended = GuardedApplication::endedCallbackCount();

    // The test drops every owner it has; the application keeps the open
    // window, as it keeps every window on screen.
    const std::weak_ptr<VRNDocument> document = shown->document;
    const std::weak_ptr<Window> window = shown->window;
    shown->document.reset();
    shown->controller.reset();
    shown->window.reset();
    EXPECT_TRUE(document.expired());
    // Long enough for the pointer display's timer to fire several times.
    testsupport::spinEventLoop(600);
    if (const auto open = window.lock()) {
        EXPECT_TRUE(open->isVisible());
        open->close();
    }
    testsupport::spinEventLoop(300);

    const QStringList logged = logCapture.lines();
    EXPECT_EQ(GuardedApplication::endedCallbackCount(), ended) << qPrintable(logged.join('\n'));
    EXPECT_TRUE(logged.isEmpty()) << qPrintable(logged.join('\n'));
    panel->window()->close();
    testsupport::spinEventLoop(20);
}
