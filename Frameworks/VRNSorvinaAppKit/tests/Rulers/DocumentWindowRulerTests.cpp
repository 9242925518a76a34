/*
 * Opens a three-page document in a real editor window and checks its vertical ruler in two ways:
 * by the pixels it draws beside the visible sheets, and by its origin once another sheet becomes
 * current. The steps depend on each other, since the pane must be registered before the window
 * controller names it, and the layout must settle before positions are read.
 */
#include "RulerFixture.h"

#include "AppKitTestDocuments.h"

#include "Views/VRNSorvinaDocumentView/VRNSorvinaDocumentView.h"
#include "Views/VRNSvDocumentEditorViewController/VRNSvDocumentEditorViewController.h"
#include "Views/VRNSvDocumentEditorWindowController/VRNSvDocumentEditorWindowController.h"

#include "DocumentModel/KPLDocView/KPLSheetView.h"

#include "Interface/Application.h"
#include "Interface/Event.h"

#include "TestSupport.h"

#include <QWidget>

#include <gtest/gtest.h>

using namespace platform;

TEST(DocumentWindowRulers, TheEditorPaneShowsMultiRulersThatFollowTheCurrentSheet)
{
    Application::sharedApplication();
    const auto document = appkittests::untitledDocumentWithPages(3);
    ASSERT_NE(document, nullptr);
    VRNSvDocumentEditorViewController::registerAsDefaultEditor();
    auto controller = create<VRNSvDocumentEditorWindowController>(
        VRNEditorViewController::classSide(VRNSvDocumentEditorViewController::staticClass())
            .identifier());
    document->addWindowController(controller);
    const auto window = controller->window();
    window->setFrame(Rect(30, 30, 1000, 800));
    controller->showWindow(nullptr);
    const auto pane = std::dynamic_pointer_cast<VRNSvDocumentEditorViewController>(
        controller->currentEditorViewController());
    ASSERT_NE(pane, nullptr);
    const auto canvas = pane->sorvinaDocumentView();
    // Sheet views are built while the event loop runs, so the test waits for all three and for no
    // imposing operation to be pending; positions read earlier could still change.
    ASSERT_TRUE(testsupport::spinUntil([&] {
        const auto view = canvas->documentView();
        return view && view->countOfSheetViews() == 3 && !canvas->scheduledImposingBlockOp();
    }));
    window->makeKeyAndOrderFront(nullptr);
    window->makeFirstResponder(canvas);
    testsupport::spinEventLoop(100);

    auto *scroll = dynamic_cast<VRNDocEditorScrollView *>(canvas->enclosingScrollView());
    ASSERT_NE(scroll, nullptr);
    const auto vertical = scroll->verticalMultiRuler();
    ASSERT_NE(vertical, nullptr);
    ASSERT_NE(scroll->horizontalMultiRuler(), nullptr);
    EXPECT_EQ(vertical->innerDocumentView(), canvas->documentView().get());
    // Zoomed out so that the three sheets share the window.
    scroll->setMagnificationPreserveCenter(0.3, true);
    testsupport::spinEventLoop(100);
    const QString shot = testsupport::screenshotPath(QStringLiteral("rulers-document-window.png"));
    window->widget()->grab().save(shot);
    std::printf("screenshot: %s\n", qPrintable(shot));

    // Each visible sheet gets a label mark (11 long) at its top.
    const auto inner = canvas->documentView();
    const QImage image = rulertests::renderView(*vertical);
    const auto visible = inner->visibleSheetViews();
    ASSERT_GE(visible.size(), 2);
    for (const auto &sheet : visible) {
        // The sheet's bounds pass through two conversions, from the inner view to its host canvas
        // and from the canvas to the ruler, so that minY is a row in the ruler's image.
        const double top =
            vertical
                ->convertRectFromView(inner->convertRectToHost(sheet->transformedBounds()),
                                      canvas.get())
                .minY();
        // A sheet may start above or below the ruler, where there is no pixel to read.
        if (top < 0 || top >= image.height())
            continue;
        // Column 9 lies within the 11-long mark, and a grey below 100 on the 0 to 255 scale counts
        // as dark. A top at 120.7 is looked up in row 120.
        EXPECT_LT(qGray(image.pixel(9, int(std::floor(top)))), 100) << "sheet top " << top;
    }

    // Moving to another sheet moves the ruler origin with it.
    inner->setCurrentSheetIndex(2);
    // Index 2 is the third sheet. Its top is measured in the host's coordinates, the ones the
    // ruler's origin offset is compared in.
    const Rect third = inner->convertRectToHost(inner->currentSheet()->transformedBounds());
    EXPECT_DOUBLE_EQ(vertical->originOffset(), third.minY());
    window->close();
}
