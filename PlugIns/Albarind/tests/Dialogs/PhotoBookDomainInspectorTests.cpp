#include "QBKCatalogue.h"
#include "QBKDocumentDomain.h"

#include "LayoutViewWindow.h"
#include "PhotoBookDocuments.h"

#include "DocumentModel/KPLColorManager/KPLColorManager.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLPageContainer/KPLPageContainer.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerRepresentation.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"
#include "DocumentModel/KPLView/KPXAbstractView.h"

#include "AppKitTestDocuments.h"

#include "AppKit/GenericEditorSystem/VRNEditorViewController.h"
#include "AppKit/GenericEditorSystem/VRNEditorViewControllerRegistry.h"
#include "AppKit/Inspectors/VRNInspectorPane.h"

#include "Foundation/UndoManager.h"
#include "Interface/Button.h"
#include "Interface/MenuItem.h"
#include "Interface/PopUpButton.h"
#include "Interface/Window.h"
#include "Runtime/Class.h"

#include "TestSupport.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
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

namespace {

// Clicks a switch or pop-up of the inspector where the user would.
void clickInspectorControl(platform::Control &control)
{
    QWidget *widget = control.controlWidget();
    QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(8, widget->height() / 2));
    testsupport::spinEventLoop(30);
}

// Opens the pop-up's list with a click and clicks the item of that title.
bool clickInspectorPopUpItem(platform::PopUpButton &popup, const QString &title)
{
    auto *combo = qobject_cast<QComboBox *>(popup.controlWidget());
    if (!combo)
        return false;
    QTest::mouseClick(combo, Qt::LeftButton, {}, combo->rect().center());
    if (!testsupport::spinUntil([&] { return combo->view()->isVisible(); }, 3000))
        return false;
    const int row = combo->findText(title);
    if (row < 0)
        return false;
    // The list takes no release this soon after it opened.
    testsupport::spinEventLoop(QApplication::doubleClickInterval() + 50);
    QAbstractItemView *list = combo->view();
    const QRect item = list->visualRect(list->model()->index(row, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
    return true;
}

} // namespace

// The inspector where the user meets it: a photo book in the program's
// document window, the domain pane of the layout view's inspectors showing
// the domain's view. A photo book's lacquer switches do nothing when
// clicked; a document of the domain without a product gets them back after
// a photo book turned them off, and a click on the frame lacquer is one
// undo step. "Photo Book Parameters…" chosen from the action pop-up with
// clicks opens the parameter dialog, which is cancelled.
TEST(PhotoBookDomainInspector, WorksInTheDomainPaneOfTheDocumentWindow)
{
    ASSERT_TRUE(layoutviewtests::loadLayoutViewPlugIn());
    const auto book = photobooktests::newPhotoBook(0, 0, 24);
    ASSERT_NE(book, nullptr);
    const photobooktests::PhotoBookCommandTarget target(book);
    const platform::Class *editor = VRNEditorViewControllerRegistry::defaultViewControllerClass();
    ASSERT_NE(editor, nullptr);
    const auto documentWindow = platform::create<VRNSvDocumentEditorWindowController>(
        VRNEditorViewController::classSide(*editor).identifier());
    book->addWindowController(documentWindow);
    documentWindow->window()->setFrame(platform::Rect(30, 30, 900, 700));
    documentWindow->showWindow(nullptr);
    documentWindow->window()->makeKeyAndOrderFront(nullptr);
    ASSERT_TRUE(testsupport::spinUntil([&] { return documentWindow->window()->isMainWindow(); }));
    const auto controller = appkittests::documentController();
    controller->setCurrentDocument(book);
    KPLDoc &model = *book->model();
    if (!model.colorManager()->colorWithHint(QBKLacquerColorHintKey))
        QBKDocumentDomain::addLacquerSpotColorToDocument(model);
    const auto lacquer = model.colorManager()->colorWithHint(QBKLacquerColorHintKey);
    ASSERT_NE(lacquer, nullptr);

    const platform::Class *paneClass =
        platform::Class::named(QStringLiteral("DDVDocumentDomainInspectorPane"));
    ASSERT_NE(paneClass, nullptr);
    const auto pane =
        std::dynamic_pointer_cast<VRNInspectorPaneController>(paneClass->createInstance());
    ASSERT_NE(pane, nullptr);
    auto paneWindow = platform::create<platform::Window>(platform::Rect(960, 60, 260, 240),
                                                         platform::TitledWindowMask);
    paneWindow->contentView()->addSubview(pane->view());
    paneWindow->makeKeyAndOrderFront(nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(paneWindow->widget()));
    pane->inspectDocument(book);
    const auto domain = QBKDocumentDomain::sharedDomain();
    const auto &subviews = pane->view()->subviews();
    ASSERT_EQ(subviews.size(), 1u);
    EXPECT_EQ(subviews.front(), domain->domainInspectorView());

    const auto frame = inspectorTestFrame(model, 100);
    const auto frameView = frame->createViewTreeForDocumentView(nullptr);
    pane->inspectObjects({frameView});
    EXPECT_EQ(domain->inspectedFrames(), QList<KPLShapeRepresentationPtr>{frame});
    const auto &controls = domain->inspectorControls();
    // The domain's one view keeps the switches of earlier inspections.
    for (const auto &button : {controls.lacquerFrame, controls.lacquerOutline,
                               controls.lacquerShape, controls.lacquerContent})
        button->setState(0);
    const auto undo = book->undoManager();
    undo->removeAllActions();
    clickInspectorControl(*controls.lacquerFrame);
    EXPECT_EQ(controls.lacquerFrame->state(), 0);
    EXPECT_FALSE(undo->canUndo());
    EXPECT_EQ(frame->lineOverprintColor(), nullptr);
    testsupport::spinEventLoop(30);
    paneWindow->widget()->grab().save(
        testsupport::screenshotPath(QStringLiteral("photo-book-domain-pane.png")));

    // The same document without its product.
    const QVariant type = model.attribute(QBKKPLPhotoBookTypeKey);
    model.removeAttribute(QBKKPLPhotoBookTypeKey);
    pane->inspectObjects({frameView});
    for (const auto &button :
         {controls.lacquerFrame, controls.lacquerOutline, controls.lacquerShape,
          controls.lacquerContent, controls.previewLacquerFrame})
        EXPECT_TRUE(button->isEnabled());
    clickInspectorControl(*controls.lacquerFrame);
    EXPECT_EQ(controls.lacquerFrame->state(), 1);
    EXPECT_EQ(frame->lineOverprintColor(), lacquer);
    EXPECT_EQ(frame->fillOverprintColor(), lacquer);
    EXPECT_EQ(frame->contentOverprintColor(), lacquer);
    testsupport::spinEventLoop(30);
    paneWindow->widget()->grab().save(
        testsupport::screenshotPath(QStringLiteral("photo-book-domain-pane-lacquer.png")));
    ASSERT_TRUE(undo->canUndo());
    undo->undo();
    EXPECT_FALSE(undo->canUndo()) << "the frame lacquer is one undo step";
    EXPECT_EQ(frame->lineOverprintColor(), nullptr);
    EXPECT_EQ(frame->fillOverprintColor(), nullptr);
    EXPECT_EQ(frame->contentOverprintColor(), nullptr);
    model.setAttribute(QBKKPLPhotoBookTypeKey, type);
    pane->inspectObjects({frameView});
    EXPECT_FALSE(controls.lacquerFrame->isEnabled());

    // The parameter dialog from the action pop-up, cancelled.
    // Cancel is clicked once the dialog runs (the click on the item runs it).
    bool dialogShown = false;
    QTimer watch;
    watch.setInterval(50);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QWidget *dialog = QApplication::activeModalWidget();
        if (!dialog || !dialog->isVisible())
            return;
        watch.stop();
        dialogShown = true;
        QPushButton *cancel = nullptr;
        for (auto *button : dialog->findChildren<QPushButton *>())
            if (button->text().remove(QLatin1Char('&')) == QStringLiteral("Cancel"))
                cancel = button;
        EXPECT_NE(cancel, nullptr);
        if (cancel)
            QTest::mouseClick(cancel, Qt::LeftButton, {}, cancel->rect().center());
        else
            dialog->close();
    });
    watch.start();
    EXPECT_TRUE(clickInspectorPopUpItem(
        *controls.action, QBKLocalizedString(QStringLiteral("QBKDomainEditGlobalPageParameter"))));
    EXPECT_TRUE(testsupport::spinUntil([&] { return dialogShown; }, 5000));
    watch.stop();
    testsupport::spinEventLoop(30);
    EXPECT_EQ(controls.action->indexOfSelectedItem(), 0) << "the title item again";
    EXPECT_FALSE(undo->canUndo()) << "a cancelled dialog changes nothing";

    pane->inspectDocument(nullptr);
    controller->setCurrentDocument(nullptr);
    paneWindow->close();
    book->close();
}
