#include "QBKCatalogue.h"
#include "QBKDocumentDomain.h"

#include "PhotoBookDocuments.h"

#include "DocumentModel/KPLColorManager/KPLColorManager.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLPageContainer/KPLPageContainer.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerRepresentation.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"
#include "DocumentModel/KPLView/KPXAbstractView.h"

#include "AppKitTestDocuments.h"

#include "Foundation/UndoManager.h"
#include "Interface/Button.h"
#include "Interface/MenuItem.h"
#include "Interface/PopUpButton.h"
#include "Interface/Window.h"

#include "TestSupport.h"

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

KPLShapeRepresentationPtr inspectorTestFrame(KPLDoc &model, double x)
{
    const auto layout = std::dynamic_pointer_cast<KPLPageLayoutManager>(model.layoutPageManager());
    const auto layer = layout->pageContainerRepresentations()
                           .first()
                           ->pageContainer()
                           ->containerLayerRepresentationsOfDocumentLayers()
                           .first();
    auto frame = platform::create<KPLShapeRepresentation>();
    frame->initWithBounds({-40, -30, 80, 60}, nullptr, nullptr);
    frame->translateTo({x, 100}, KPLTransformMode::Carry);
    layer->addSubRepresentation(frame);
    return frame;
}

} // namespace

// The inspector in a window: for a photo book the lacquer switches and the
// preview are off and disabled; two views of one frame count once; the
// frame lacquer puts the lacquer on line, fill and content of every
// inspected frame, undoably; the action menu offers a new page only while
// the product allows more pages.
TEST(PhotoBookDomainInspector, InspectsFramesAndLacquersThemUndoably)
{
    const auto book = photobooktests::newPhotoBook(0, 0, 24);
    ASSERT_NE(book, nullptr);
    const photobooktests::PhotoBookCommandTarget target(book);
    const auto controller = appkittests::documentController();
    controller->setCurrentDocument(book);
    KPLDoc &model = *book->model();
    if (!model.colorManager()->colorWithHint(QBKLacquerColorHintKey))
        QBKDocumentDomain::addLacquerSpotColorToDocument(model);
    const auto lacquer = model.colorManager()->colorWithHint(QBKLacquerColorHintKey);
    ASSERT_NE(lacquer, nullptr);

    const auto domain = QBKDocumentDomain::sharedDomain();
    const auto view = std::dynamic_pointer_cast<platform::View>(domain->domainInspectorView());
    ASSERT_NE(view, nullptr);
    const QSize minimum = domain->domainInspectorViewMinimumSize();
    auto window = platform::create<platform::Window>(
        platform::Rect(300, 200, minimum.width(), minimum.height()), platform::TitledWindowMask);
    window->setContentView(view);
    window->makeKeyAndOrderFront(nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window->widget()));

    const auto &controls = domain->inspectorControls();
    controls.previewLacquerFrame->setEnabled(true);
    controls.previewLacquerFrame->setState(1);
    const auto first = inspectorTestFrame(model, 100);
    const auto second = inspectorTestFrame(model, 300);
    const auto firstView = first->createViewTreeForDocumentView(nullptr);
    const auto firstAgain = first->createViewTreeForDocumentView(nullptr);
    const auto secondView = second->createViewTreeForDocumentView(nullptr);
    domain->domainInspectorInspectObjects({firstView, firstAgain, secondView});
    EXPECT_EQ(domain->inspectedFrames(), (QList<KPLShapeRepresentationPtr>{first, second}));
    for (const auto &button :
         {controls.lacquerFrame, controls.lacquerOutline, controls.lacquerShape,
          controls.lacquerContent, controls.previewLacquerFrame})
        EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(controls.previewLacquerFrame->state(), 0);
    testsupport::spinEventLoop(30);
    window->widget()->grab().save(
        testsupport::screenshotPath(QStringLiteral("photo-book-domain-inspector.png")));

    // The action menu: its title, then the two actions once each, however
    // often it is refilled.
    domain->domainInspectorInspectObjects({firstView});
    domain->domainInspectorInspectObjects({firstView, secondView});
    const auto &items = controls.action->itemArray();
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[1]->action(), QStringLiteral("_newPage:"));
    EXPECT_TRUE(items[1]->isEnabled());
    EXPECT_EQ(items[3]->action(), QStringLiteral("_editGlobalPageParameter:"));

    // The frame lacquer, on: line, fill and content of both frames; undone.
    const auto undo = book->undoManager();
    controls.lacquerFrame->setState(1);
    domain->lacquerButtonStateChanged(controls.lacquerFrame.get());
    for (const auto &frame : {first, second}) {
        EXPECT_EQ(frame->lineOverprintColor(), lacquer);
        EXPECT_EQ(frame->fillOverprintColor(), lacquer);
        EXPECT_EQ(frame->contentOverprintColor(), lacquer);
    }
    ASSERT_TRUE(undo->canUndo());
    while (undo->canUndo())
        undo->undo();
    EXPECT_EQ(first->lineOverprintColor(), nullptr);
    EXPECT_EQ(second->contentOverprintColor(), nullptr);
    // The outline lacquer touches the line only; off clears it.
    controls.lacquerOutline->setState(1);
    domain->lacquerButtonStateChanged(controls.lacquerOutline.get());
    EXPECT_EQ(first->lineOverprintColor(), lacquer);
    EXPECT_EQ(first->fillOverprintColor(), nullptr);
    controls.lacquerOutline->setState(0);
    domain->lacquerButtonStateChanged(controls.lacquerOutline.get());
    EXPECT_EQ(first->lineOverprintColor(), nullptr);

    // A book of the product's maximum: no new page.
    const auto full = photobooktests::newPhotoBook(0, 0, 180);
    ASSERT_NE(full, nullptr);
    controller->setCurrentDocument(full);
    domain->domainInspectorInspectObjects({});
    EXPECT_FALSE(controls.action->itemArray()[1]->isEnabled());
    controller->setCurrentDocument(nullptr);
    window->setContentView(nullptr);
    window->close();
    full->close();
    book->close();
}
