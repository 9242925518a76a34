#include "SelectToolFixture.h"

#include "DocumentEditors/Abstract/DDVDocView.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"

#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayer.h"
#include "DocumentModel/KPLRepresentation/KPLRepresentation.h"
#include "DocumentModelCommands/RepresentationContainer/VRNRepresentationContainer.h"

#include "Foundation/UndoManager.h"
#include "Interface/Toolbar.h"
#include "Interface/Window.h"
#include "TestSupport.h"

#include <QImage>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace platform;
using namespace selecttooltests;

namespace {

const QStringList LayoutToolbarItems = {
    QStringLiteral("DDVCTMContextMenuGroupItems"), QStringLiteral("DDVCTMContextMenuUngroupItems"),
    QStringLiteral("DDVCTMBringToFront"),          QStringLiteral("DDVCTMBringStepwiseToFront"),
    QStringLiteral("DDVCTMSendStepwiseToBack"),    QStringLiteral("DDVCTMSendToBack"),
    QStringLiteral("DDVViewShowGridTool"),         QStringLiteral("DDVViewShowFrameGuidesTool"),
    QStringLiteral("DDVViewShowPageGuidesTool"),
};

QToolButton *buttonOf(Toolbar &toolbar, const QString &identifier)
{
    for (const auto &item : toolbar.items())
        if (item->itemIdentifier() == identifier)
            return qobject_cast<QToolButton *>(
                toolbar.qToolBar()->widgetForAction(item->qAction()));
    return nullptr;
}

// The frames of the layer that holds the frame, back to front.
QList<KPLRepresentationPtr> stackOf(const KPLRepresentationPtr &frame)
{
    QList<KPLRepresentationPtr> frames;
    const VRNRepresentationContainer layer(
        VRNRepresentationContainer::enclosingContainerOf(*frame));
    for (qint64 i = 0; i < layer.count(); ++i)
        frames.append(layer.at(i));
    return frames;
}

} // namespace

// The layout view's toolbar items show with their pictures in the document
// window's toolbar, are enabled as the selection allows, and a click on one
// arranges the frames as one named undo step; the guide toggles switch what
// the view shows. The page's master frame stands behind what the user places
// and is not counted: a frame just above it is at the back.
TEST(LayoutViewToolbar, ItsItemsShowInTheDocumentWindowAndWork)
{
    const auto window = openToolWindow();
    ASSERT_TRUE(window);
    const auto &controller = window->shown->controller;
    const auto toolbar = controller->toolbar();
    ASSERT_TRUE(toolbar);
    const QStringList allowed = controller->toolbarAllowedItemIdentifiers();
    for (const QString &identifier : LayoutToolbarItems) {
        EXPECT_TRUE(allowed.contains(identifier)) << qPrintable(identifier);
        const auto item = controller->toolbarItemForIdentifier(identifier);
        ASSERT_TRUE(item) << qPrintable(identifier);
        EXPECT_FALSE(item->label().isEmpty()) << qPrintable(identifier);
        const QImage picture = item->image().pixmap(24, 24).toImage();
        EXPECT_FALSE(picture.isNull()) << qPrintable(identifier);
    }
    // The toolbar saves its items for every later document window: they are
    // put back when the test ends.
    const QStringList itemsBefore = toolbar->itemIdentifiers();
    const std::unique_ptr<void, std::function<void(void *)>> restoreItems(
        toolbar.get(), [&](void *) { toolbar->setItemIdentifiers(itemsBefore); });
    toolbar->setItemIdentifiers(LayoutToolbarItems);

    const Point c = window->centre();
    const auto back = addFrame(*window, Rect(c.x - 120, c.y - 120, 120, 120));
    const auto middle = addFrame(*window, Rect(c.x - 80, c.y - 80, 120, 120));
    const auto front = addFrame(*window, Rect(c.x - 40, c.y - 40, 120, 120));
    ASSERT_TRUE(back && middle && front);
    ASSERT_EQ(stackOf(back).mid(stackOf(back).size() - 3),
              (QList<KPLRepresentationPtr>{back, middle, front}));
    // Empty paper, then the corner of the frontmost frame that covers no
    // other.
    click(*window, Point(c.x + 150, c.y + 150));
    click(*window, Point(c.x + 70, c.y + 70));
    ASSERT_EQ(selectedFrames(*window), QList<KPLRepresentationPtr>{front});
    testsupport::spinEventLoop(100);
    toolbar->validateVisibleItems();
    QToolButton *toFront = buttonOf(*toolbar, QStringLiteral("DDVCTMBringToFront"));
    QToolButton *toBack = buttonOf(*toolbar, QStringLiteral("DDVCTMSendToBack"));
    QToolButton *forward = buttonOf(*toolbar, QStringLiteral("DDVCTMBringStepwiseToFront"));
    ASSERT_TRUE(toFront && toBack && forward);
    EXPECT_TRUE(toBack->isVisible());
    EXPECT_FALSE(toBack->icon().isNull());
    EXPECT_TRUE(toBack->isEnabled());
    EXPECT_FALSE(toFront->isEnabled()) << "the frontmost frame goes no further forward";
    EXPECT_FALSE(forward->isEnabled());
    EXPECT_FALSE(buttonOf(*toolbar, QStringLiteral("DDVCTMContextMenuGroupItems"))->isEnabled())
        << "frames on a page's layer have no group to go into";
    const QString shot = testsupport::screenshotPath(QStringLiteral("layout-toolbar.png"));
    window->shown->window->widget()->grab().save(shot);
    std::printf("screenshot: %s\n", qPrintable(shot));

    const QList<KPLRepresentationPtr> before = stackOf(front);
    QTest::mouseClick(toBack, Qt::LeftButton);
    testsupport::spinEventLoop(100);
    EXPECT_EQ(stackOf(front).first(), front);
    const auto undo = window->shown->document->undoManager();
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Send to Back"));
    toolbar->validateVisibleItems();
    EXPECT_TRUE(forward->isEnabled());
    EXPECT_FALSE(toBack->isEnabled());
    QTest::mouseClick(forward, Qt::LeftButton);
    testsupport::spinEventLoop(100);
    EXPECT_EQ(stackOf(front).indexOf(front), 1);
    undo->undo();
    undo->undo();
    EXPECT_EQ(stackOf(front), before);

    // The page guides toggle: what the view validates flips with a click.
    QToolButton *guides = buttonOf(*toolbar, QStringLiteral("DDVViewShowPageGuidesTool"));
    ASSERT_TRUE(guides && guides->isEnabled());
    const auto model = window->canvas->documentModel();
    ASSERT_TRUE(model);
    const auto shown = [&] { return model->attribute(KPLDisplayHelplinesAttributeName).toBool(); };
    const bool shownBefore = shown();
    QTest::mouseClick(guides, Qt::LeftButton);
    testsupport::spinEventLoop(50);
    EXPECT_NE(shown(), shownBefore);
    QTest::mouseClick(guides, Qt::LeftButton);
    testsupport::spinEventLoop(50);
    EXPECT_EQ(shown(), shownBefore);
}
