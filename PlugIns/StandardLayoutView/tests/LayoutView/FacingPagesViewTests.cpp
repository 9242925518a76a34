// A window on a document of facing pages follows page commands at the front,
// where every page after the new one changes side and spread: each spread
// view stands for the spread at its place, its page views show that spread's
// pages where the model has them, and the items standing on the pages are
// shown where they went. Undo brings the views back with the model.

#include "LayoutViewWindow.h"

#include "DocumentModel/KPLController/KPLController.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLDocView/KPLDocView.h"
#include "DocumentModel/KPLPageContainer/KPLPageContainer.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayer.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayerRepresentation.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerRepresentation.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerView.h"
#include "DocumentModel/KPLPageFormat/KPLPageFormat.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLPageRepresentation/KPLPageController.h"
#include "DocumentModel/KPLPageRepresentation/KPLPageRepresentation.h"
#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"
#include "DocumentModelCommands/Pages/VRNDeletePageCmd.h"
#include "DocumentModelCommands/Pages/VRNMovePageCmd.h"
#include "DocumentModelCommands/Pages/VRNNewPageCmd.h"

#include "Commands/ApplicationCommands.h"

#include "Foundation/UndoManager.h"
#include "TestSupport.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

using namespace platform;
using layoutviewtests::openDocument;

namespace {

KPLObjectPtr shownObject(const KPXAbstractView &view)
{
    const KPLController *controller = view.controller();
    return controller ? controller->controlledObject() : nullptr;
}

// The spread views of every sheet, in order.
QList<KPXAbstractViewPtr> spreadViewsOf(const layoutviewtests::LayoutWindow &shown)
{
    QList<KPXAbstractViewPtr> spreads;
    for (const KPLSheetViewPtr &sheet : shown.view()->documentView()->sheetViews())
        spreads += sheet->pageContainerViews();
    return spreads;
}

// What the window shows, read against the model: the spreads in order, each
// one's pages in order and in their places, and the views of the first
// document layer's items (the frames, the master frames) in the layer's order
// and places.
void expectViewsShowTheModel(const layoutviewtests::LayoutWindow &shown,
                             const KPLPageLayoutManager &pages, const char *when)
{
    SCOPED_TRACE(when);
    const QList<KPXAbstractViewPtr> spreadViews = spreadViewsOf(shown);
    ASSERT_EQ(spreadViews.size(), pages.countPageContainerRepresentations());
    for (qsizetype s = 0; s < spreadViews.size(); ++s) {
        SCOPED_TRACE(testing::Message() << "spread " << s);
        const auto spread = pages.pageContainerRepresentationAtIndex(s);
        auto *spreadView = dynamic_cast<KPLPageContainerView *>(spreadViews.at(s).get());
        ASSERT_NE(spreadView, nullptr);
        EXPECT_EQ(shownObject(*spreadView), spread);
        const QList<KPLPageRepresentationPtr> spreadPages =
            spread->pageContainer()->pageRepresentations();
        const QList<KPXAbstractViewPtr> pageViews = spreadView->pageViews();
        ASSERT_EQ(pageViews.size(), spreadPages.size());
        for (qsizetype p = 0; p < pageViews.size(); ++p) {
            auto *pageView = dynamic_cast<KPLPageView *>(pageViews.at(p).get());
            ASSERT_NE(pageView, nullptr);
            EXPECT_EQ(pageView->pageRepresentation(), spreadPages.at(p));
            EXPECT_EQ(pageView->transformedBounds(), spreadPages.at(p)->transformedBounds())
                << "page " << p;
        }
        const QList<KPXAbstractViewPtr> layerViews = spreadView->documentLayerViews();
        ASSERT_FALSE(layerViews.isEmpty());
        const auto layer = spread->pageContainer()
                               ->containerLayerRepresentationsOfDocumentLayers()
                               .first()
                               ->pageContainerLayer();
        const QList<KPLRepresentationPtr> items = layer->subRepresentations();
        ASSERT_FALSE(items.isEmpty()); // every page bears a frame
        const QList<KPXAbstractViewPtr> itemViews = layerViews.first()->subviews();
        ASSERT_EQ(itemViews.size(), items.size());
        for (qsizetype i = 0; i < items.size(); ++i) {
            EXPECT_EQ(shownObject(*itemViews.at(i)), items.at(i)) << "item " << i;
            EXPECT_EQ(itemViews.at(i)->transformedBounds(), items.at(i)->transformedBounds())
                << "item " << i;
        }
    }
}

// A page command as the document's menus run it: one undo step, with the
// document as its target. The case prepares it, or refuses with null.
using PreparedCommand = std::function<VRNCommandPtr(const KPLPageLayoutManagerPtr &)>;

bool runCommand(const layoutviewtests::LayoutWindow &shown, const PreparedCommand &prepare)
{
    const auto pages = std::dynamic_pointer_cast<KPLPageLayoutManager>(
        shown.document->model()->layoutPageManager());
    const VRNCommandPtr command = prepare(pages);
    if (!command)
        return false;
    command->setTarget(shown.document);
    const UndoManagerPtr undo = shown.document->undoManager();
    undo->beginUndoGrouping();
    const bool done = VRNAppKit::processCommand(command, nullptr);
    undo->endUndoGrouping();
    return done;
}

} // namespace

TEST(LayoutViewFacingPages, SpreadViewsFollowPageCommandsAtTheFrontAndTheirUndo)
{
    const auto shown = openDocument(5, 0, true);
    ASSERT_TRUE(shown);
    const auto pages = std::dynamic_pointer_cast<KPLPageLayoutManager>(
        shown->document->model()->layoutPageManager());
    ASSERT_TRUE(pages->doublePages());
    // A frame in the middle of every page, which goes with its page.
    for (const KPLPageRepresentationPtr &page : pages->pageRepresentations()) {
        const auto spread = KPLPageContainer::pageContainerOfObject(*page);
        const auto layer =
            spread->containerLayerRepresentationsOfDocumentLayers().first()->pageContainerLayer();
        const Rect bounds = page->transformedBounds();
        auto frame = create<KPLShapeRepresentation>();
        frame->initWithBounds({-50, -30, 100, 60}, nullptr, shown->document->model());
        frame->translateTo({bounds.midX(), bounds.midY()}, KPLTransformMode::Carry);
        layer->addSubRepresentation(frame);
    }
    shown->document->undoManager()->removeAllActions();
    const auto spreadsShown = [&] {
        return shown->imposed(quint64(pages->countPageContainerRepresentations()));
    };
    ASSERT_TRUE(spreadsShown());
    expectViewsShowTheModel(*shown, *pages, "at first");

    struct Case
    {
        const char *name;
        PreparedCommand prepare;
    };
    const QList<Case> cases{
        {"a new page at the front",
         [](const KPLPageLayoutManagerPtr &manager) -> VRNCommandPtr {
             const auto command = VRNAppKit::createCommand<VRNNewPageCmd>();
             command->setReformatPages(true);
             return command->prepareWithPageLayoutManager(
                        manager, 1, 0, KPLPageFormat::defaultFormat(), nullptr, nullptr)
                        ? command
                        : nullptr;
         }},
        {"the last page moved to the front",
         [](const KPLPageLayoutManagerPtr &manager) -> VRNCommandPtr {
             const auto command = VRNAppKit::createCommand<VRNMovePageCmd>();
             return command->prepareWithPageLayoutManager(
                        manager, {manager->pageRepresentations().last()}, 0, nullptr)
                        ? command
                        : nullptr;
         }},
        {"the first page deleted",
         [](const KPLPageLayoutManagerPtr &manager) -> VRNCommandPtr {
             const auto command = VRNAppKit::createCommand<VRNDeletePageCmd>();
             return command->prepareWithPageLayoutManager(
                        manager, {manager->pageRepresentations().first()}, nullptr)
                        ? command
                        : nullptr;
         }},
    };
    const UndoManagerPtr undo = shown->document->undoManager();
    // Once the window has imposed the spreads anew and handled its events.
    const auto expectShown = [&](const char *when) {
        ASSERT_TRUE(spreadsShown());
        testsupport::spinEventLoop(50);
        expectViewsShowTheModel(*shown, *pages, when);
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QList<KPLPageRepresentationPtr> before = pages->pageRepresentations();
        ASSERT_TRUE(runCommand(*shown, c.prepare));
        const QList<KPLPageRepresentationPtr> after = pages->pageRepresentations();
        ASSERT_NE(after, before);
        expectShown("done");
        shown->window->widget()->repaint();
        undo->undo();
        ASSERT_EQ(pages->pageRepresentations(), before);
        expectShown("undone");
        undo->redo();
        ASSERT_EQ(pages->pageRepresentations(), after);
        expectShown("redone");
        undo->undo();
        expectShown("undone again");
    }
}
