#include "AppKitTestDocuments.h"

#include "Views/VRNSelectableTextField/VRNSelectableTextField.h"
#include "Views/VRNSorvinaDocumentView/VRNSorvinaDocumentView.h"
#include "Views/VRNSvDocumentEditorViewController/VRNSvDocumentEditorViewController.h"
#include "Views/VRNSvDocumentEditorWindowController/VRNSvDocumentEditorWindowController.h"

#include "Views/Export/VRNViewExporter.h"

#include "DocumentModel/KPLColor/KPLColor.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLDoc/PrintInfoDocExtensions.h"
#include "DocumentModel/KPLDocController/KPLDocController.h"
#include "DocumentModel/KPLDocView/KPLSheetView.h"
#include "DocumentModel/KPLDocView/VRNPrintImposingController.h"
#include "DocumentModel/KPLFillStyle/KPLFillStyle.h"
#include "DocumentModel/KPLPageContainer/KPLPageContainer.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayer.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayerRepresentation.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerRepresentation.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerView.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLPageRepresentation/KPLPageRepresentation.h"
#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"

#include "AppKit/Colors/VRNColorLabels/VRNColorLabels.h"
#include "AppKit/GenericEditorSystem/VRNEditorViewControllerRegistry.h"
#include "AppKit/GenericEditorSystem/VRNScalingScrollView.h"
#include "AppKit/Inspectors/VRNInspectorRegistry.h"
#include "AppKit/VRNZoomComboBox/VRNZoomComboBox.h"

#include "Foundation/NotificationCenter.h"
#include "Foundation/OperationQueue.h"
#include "Foundation/UndoManager.h"
#include "Foundation/UserDefaults.h"
#include "Graphics/CairoContext.h"
#include "Interface/Application.h"
#include "Interface/Event.h"
#include "Interface/Hosts.h"
#include "Interface/Menu.h"
#include "Interface/PopUpButton.h"
#include "Interface/Toolbar.h"
#include "Interface/Window.h"
#include "TestSupport.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QImage>
#include <QListWidget>
#include <QMenu>
#include <QNativeGestureEvent>
#include <QPaintEvent>
#include <QPalette>
#include <QPointingDevice>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWheelEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>

using namespace platform;

namespace {

// A document window showing an untitled document of the built-in domain.
struct ShownPane
{
    ~ShownPane()
    {
        if (window)
            window->close();
    }
    std::shared_ptr<VRNDocument> document;
    std::shared_ptr<VRNSvDocumentEditorWindowController> controller;
    std::shared_ptr<VRNSvDocumentEditorViewController> pane;
    std::shared_ptr<VRNSorvinaDocumentView> canvas;
    std::shared_ptr<Window> window;
};

std::unique_ptr<ShownPane> showDocumentPane(quint64 pages)
{
    Application::sharedApplication();
    auto shown = std::make_unique<ShownPane>();
    shown->document = appkittests::untitledDocumentWithPages(pages);
    if (!shown->document)
        return nullptr;
    VRNSvDocumentEditorViewController::registerAsDefaultEditor();
    shown->controller = create<VRNSvDocumentEditorWindowController>(
        VRNEditorViewController::classSide(VRNSvDocumentEditorViewController::staticClass())
            .identifier());
    shown->document->addWindowController(shown->controller);
    shown->window = shown->controller->window();
    shown->window->setFrame(Rect(30, 30, 1000, 800));
    shown->controller->showWindow(nullptr);
    shown->pane = std::dynamic_pointer_cast<VRNSvDocumentEditorViewController>(
        shown->controller->currentEditorViewController());
    if (!shown->pane)
        return nullptr;
    shown->canvas = shown->pane->sorvinaDocumentView();
    const bool imposed = testsupport::spinUntil([&] {
        const auto view = shown->canvas->documentView();
        return view && quint64(view->countOfSheetViews()) == pages &&
               !shown->canvas->scheduledImposingBlockOp();
    });
    if (!imposed)
        return nullptr;
    shown->window->makeKeyAndOrderFront(nullptr);
    shown->window->makeFirstResponder(shown->canvas);
    testsupport::spinUntil([&] { return shown->window->isMainWindow(); });
    testsupport::spinEventLoop(50);
    return shown;
}

QString screenshotOf(const Window &window, const QString &name)
{
    const QString path = testsupport::screenshotPath(name);
    window.widget()->grab().save(path);
    std::printf("screenshot: %s\n", qPrintable(path));
    return path;
}

// The point of the document (the inner document view's coordinates) in the
// middle of the visible area.
Point documentCentre(const ShownPane &shown)
{
    const auto *scroll = dynamic_cast<VRNScalingScrollView *>(shown.canvas->enclosingScrollView());
    return shown.canvas->documentView()->inverseTransformPoint(scroll->currentCenterPoint());
}

std::shared_ptr<MenuItem> itemFor(const QString &action)
{
    return std::make_shared<MenuItem>(QStringLiteral("item"), action);
}

Event pageKey(unsigned short character)
{
    const QString key = QString(QChar(character));
    return Event::keyEvent(EventType::KeyDown, {}, 0, 0, nullptr, key, key, false, 0);
}

// Counts the inspector updates (each asks the registry to inspect a window).
class InspectionCounter : public KeyValueObserver
{
public:
    void observeValueForKeyPath(const QString &, Object *, const KeyValueChange &, void *) override
    {
        ++count;
    }
    int count = 0;
};

// One sheet per page of the document, limited to a number the test sets.
class LimitedImposing : public VRNPrintImposingController
{
    PLATFORM_OBJECT(LimitedImposing, VRNPrintImposingController)
public:
    quint64 limit = 0;
    quint64 numberOfViewsToImposeForDocView(VRNKPLDocViewProtocol &host) override
    {
        return std::min(limit, VRNPrintImposingController::numberOfViewsToImposeForDocView(host));
    }
};

PLATFORM_DEFINE_CLASS(LimitedImposing, [](Class &) {})

// An editor kind that shows no document.
class RefusingPane : public VRNDocumentEditorViewController
{
    PLATFORM_OBJECT(RefusingPane, VRNDocumentEditorViewController)
};

class RefusingSide : public VRNEditorViewControllerClassSide
{
public:
    RefusingSide() : VRNEditorViewControllerClassSide("test.refusing", "Refusing", 5) {}
    bool validateForRepresentedObject(const QVariant &) const override { return false; }
};

PLATFORM_DEFINE_CLASS(RefusingPane, [](Class &c) {
    c.setClassSide<VRNEditorViewControllerClassSide>(std::make_shared<RefusingSide>());
})

} // namespace

// A new document's window shows its pages one below the other in the pane,
// with the zoom box filled from the magnification; the picture shows paper,
// margins and the status bar.
TEST(DocumentPane, ShowsTheDocumentsSheetsInARealWindow)
{
    const auto shown = showDocumentPane(3);
    ASSERT_TRUE(shown);
    const auto view = shown->canvas->documentView();
    const QList<KPLSheetViewPtr> sheets = view->sheetViews();
    ASSERT_EQ(sheets.size(), 3);
    for (int i = 1; i < sheets.size(); ++i)
        EXPECT_NEAR(sheets[i]->transformedBoundsWithWorkArea().minY(),
                    sheets[i - 1]->transformedBoundsWithWorkArea().maxY() + 24, 1e-6);
    EXPECT_EQ(view->currentSheetIndex(), 0u);
    const auto scroll = shown->pane->documentScrollView();
    EXPECT_NEAR(shown->pane->zoomComboBox()->doubleValue(),
                scroll->zoomFactorForMagnification(scroll->magnification()), 1e-9);

    const QImage shot(screenshotOf(*shown->window, QStringLiteral("canvas-document-window.png")));
    ASSERT_FALSE(shot.isNull());
    // The paper of the first page is white in the middle of the canvas.
    QWidget *scrollWidget = scroll->widget();
    const QPoint middle = scrollWidget->mapTo(
        shown->window->widget(), QPoint(scrollWidget->width() / 2, scrollWidget->height() / 2));
    EXPECT_EQ(shot.pixelColor(middle).lightness(), 255);

    // Zoomed out, the three sheets stand one below the other on the desk.
    scroll->setMagnificationPreserveCenter(0.15, true);
    shown->canvas->zoomToFitSheet(nullptr);
    scroll->setMagnificationPreserveCenter(0.15, true);
    testsupport::spinEventLoop(100);
    screenshotOf(*shown->window, QStringLiteral("canvas-document-sheets.png"));
}

// Zooming in and out by the zoom step, to actual size and to fit keep the
// document point in the middle of the window where it was.
TEST(DocumentPane, ZoomKeepsTheCentre)
{
    const auto shown = showDocumentPane(2);
    ASSERT_TRUE(shown);
    const auto scroll = shown->pane->documentScrollView();
    scroll->setMagnificationPreserveCenter(1.0, true);
    testsupport::spinEventLoop(50);
    const Point before = documentCentre(*shown);
    const double m = scroll->magnification();
    shown->canvas->zoomIn(nullptr);
    EXPECT_NEAR(scroll->magnification(), m * VRNSorvinaDocumentView::zoomInOutGradation() / 100,
                1e-9);
    EXPECT_NEAR(documentCentre(*shown).x, before.x, 1.0);
    EXPECT_NEAR(documentCentre(*shown).y, before.y, 1.0);
    shown->canvas->zoomOut(nullptr);
    shown->canvas->zoomOut(nullptr);
    EXPECT_NEAR(documentCentre(*shown).x, before.x, 1.0);
    EXPECT_NEAR(documentCentre(*shown).y, before.y, 1.0);

    // Fitting the sheet centres it.
    shown->canvas->zoomToFitSheet(nullptr);
    const auto sheet = shown->canvas->documentView()->currentSheet();
    const Rect area = sheet->transformedBoundsWithWorkArea();
    EXPECT_NEAR(documentCentre(*shown).x, area.center().x, 1.0);
    EXPECT_NEAR(documentCentre(*shown).y, area.center().y, 1.0);

    // Typing into the zoom box sets the magnification for that factor.
    const auto box = shown->pane->zoomComboBox();
    ASSERT_TRUE(box->takeText(QStringLiteral("150")));
    shown->pane->zoomComboBoxAction(box.get());
    EXPECT_NEAR(scroll->magnification(), scroll->magnificationForZoomFactor(1.5), 1e-9);
    EXPECT_NEAR(box->doubleValue(), 1.5, 1e-9);
}

// A touchpad pinch on the canvas scales the magnification by one plus the
// gesture's change and keeps the centre; a rotation changes nothing.
TEST(DocumentPane, PinchZoomsAboutTheCentre)
{
    const auto shown = showDocumentPane(2);
    ASSERT_TRUE(shown);
    const auto scroll = shown->pane->documentScrollView();
    scroll->setMagnificationPreserveCenter(1.0, true);
    testsupport::spinEventLoop(50);
    const Point before = documentCentre(*shown);
    // The gesture goes to the widget under the middle of the visible area,
    // as the window system sends it.
    QWidget *scrollWidget = scroll->widget();
    const QPoint middle(scrollWidget->width() / 2, scrollWidget->height() / 2);
    QWidget *target = scrollWidget->childAt(middle) ? scrollWidget->childAt(middle) : scrollWidget;
    const QPointF at = target->mapFrom(scrollWidget, middle);
    const auto gesture = [&](Qt::NativeGestureType type, double value) {
        QNativeGestureEvent event(type, QPointingDevice::primaryPointingDevice(), 2, at, at,
                                  target->mapToGlobal(at), value, QPointF());
        QApplication::sendEvent(target, &event);
        testsupport::spinEventLoop(20);
    };
    const double m = scroll->magnification();
    gesture(Qt::ZoomNativeGesture, 0.25);
    EXPECT_NEAR(scroll->magnification(), m * 1.25, 1e-9);
    EXPECT_NEAR(documentCentre(*shown).x, before.x, 1.0);
    EXPECT_NEAR(documentCentre(*shown).y, before.y, 1.0);
    gesture(Qt::RotateNativeGesture, 30);
    EXPECT_NEAR(scroll->magnification(), m * 1.25, 1e-9);
    // Pinching in far never turns the magnification over or to nothing.
    gesture(Qt::ZoomNativeGesture, -3);
    EXPECT_GT(scroll->magnification(), 0);
}

// The chooser lists the editors that show the document, the pane's own one
// checked; the toolbar holds the domain's default items (none for the
// built-in domain) and may take every registered item.
TEST(DocumentPane, ChooserAndToolbarOfferWhatFits)
{
    VRNEditorViewControllerRegistry::sharedEditorViewControllerRegistry()
        ->registerViewControllerClass(RefusingPane::staticClass());
    const auto shown = showDocumentPane(1);
    ASSERT_TRUE(shown);
    const auto chooser = shown->pane->editorViewControllerSelector();
    const QString own = shown->pane->identifier();
    ASSERT_GE(chooser->indexOfItemWithRepresentedObject(own), 0);
    EXPECT_EQ(chooser->selectedItem()->representedObject().toString(), own);
    EXPECT_EQ(chooser->selectedItem()->state(), ControlStateValue::On);
    EXPECT_LT(chooser->indexOfItemWithRepresentedObject(QStringLiteral("test.refusing")), 0);

    EXPECT_TRUE(shown->controller->toolbarDefaultItemIdentifiers().isEmpty());
    ASSERT_TRUE(shown->controller->toolbar());
    EXPECT_EQ(shown->controller->toolbar()->identifier(), "SorvinaDocumentToolbar");
    const QStringList allowed = shown->controller->toolbarAllowedItemIdentifiers();
    for (const QString &identifier :
         {VRNGUIElementPrintDocument, VRNGUIElementToggleInspectorVisibility}) {
        EXPECT_TRUE(allowed.contains(identifier)) << identifier.toStdString();
        EXPECT_TRUE(shown->controller->toolbarItemForIdentifier(identifier));
    }
    EXPECT_EQ(VRNSvDocumentEditorWindowController::fullScreenPresentationOptions(0x4), 0x804u);
    EXPECT_EQ(VRNSvDocumentEditorWindowController::fullScreenPresentationOptions(0x800), 0x800u);
}

TEST(DocumentPane, ZoomCommandsAreEnabledWithinTheMagnificationLimits)
{
    const auto shown = showDocumentPane(1);
    ASSERT_TRUE(shown);
    const auto scroll = shown->pane->documentScrollView();
    struct Case
    {
        const char *action;
        double magnification;
        bool enabled;
    };
    const Case cases[] = {{"zoomIn:", 100, true},        {"zoomIn:", 100.5, false},
                          {"zoomOut:", 0.1, true},       {"zoomOut:", 0.09, false},
                          {"zoomFullSize:", 1, false},   {"zoomFullSize:", 2, true},
                          {"zoomToSelection:", 1, false}};
    for (const Case &c : cases) {
        // The platform's own setter: the scaling scroll view would clamp.
        scroll->ScrollView::setMagnification(c.magnification);
        EXPECT_NEAR(scroll->magnification(), c.magnification, 1e-6);
        EXPECT_EQ(shown->canvas->validateUserInterfaceItem(*itemFor(c.action)), c.enabled)
            << c.action << " at " << c.magnification;
    }
}

// Every switch of the View menu is a view setting, not an edit of the
// document: it flips its setting, leaves nothing to undo and does not mark
// the document edited; switched twice, the setting is as it was.
TEST(DocumentPane, ViewSwitchesAreNoDocumentEdits)
{
    const auto shown = showDocumentPane(1);
    ASSERT_TRUE(shown);
    const auto model = shown->document->model();
    const auto undo = shown->document->undoManager();
    struct Switch
    {
        const char *action;
        const QString &attribute;
    };
    const Switch switches[] = {
        {"toggleHelplineGridVisibility:", KPLDisplayGridAttributeName},
        {"toggleHelplineGridSnapping:", KPLSnapToGridAttributeName},
        {"toggleHelplineVisibility:", KPLDisplayHelplinesAttributeName},
        {"toggleHelplineSnapping:", KPLSnapToHelplinesAttributeName},
        {"toggleHelplineProtecting:", KPLProtectHelplinesAttributeName},
        {"toggleFrameHelplineVisibility:", KPLDisplayFrameHelplinesAttributeName},
        {"toggleSmartGuides:", KPLShowSmartGuidesAttributeName},
        {"toggleOverprintVisibility:", KPLDisplayOverprintAttributeName},
    };
    for (const Switch &each : switches) {
        SCOPED_TRACE(each.action);
        undo->removeAllActions();
        shown->document->updateChangeCount(DocumentChangeType::Cleared);
        const bool initially = model->attribute(each.attribute).toBool();
        const auto responder = shown->window->firstResponder();
        ASSERT_TRUE(responder->tryToPerform(QString::fromLatin1(each.action), nullptr));
        EXPECT_EQ(model->attribute(each.attribute).toBool(), !initially);
        EXPECT_FALSE(undo->canUndo());
        EXPECT_FALSE(shown->document->isDocumentEdited());
        ASSERT_TRUE(responder->tryToPerform(QString::fromLatin1(each.action), nullptr));
        EXPECT_EQ(model->attribute(each.attribute).toBool(), initially);
        EXPECT_FALSE(undo->canUndo());
        EXPECT_FALSE(shown->document->isDocumentEdited());
    }
}

// Show/hide commands name what they will do, and switching page guides is a
// view setting: twice restores it and leaves nothing to undo.
TEST(DocumentPane, TogglesRetitleTheirItemsAndAddNoUndoStep)
{
    const auto shown = showDocumentPane(1);
    ASSERT_TRUE(shown);
    const auto model = shown->document->model();
    const auto undo = shown->document->undoManager();
    undo->removeAllActions();
    const auto item = itemFor(QStringLiteral("toggleHelplineVisibility:"));
    const bool initially = model->attribute(KPLDisplayHelplinesAttributeName).toBool();

    EXPECT_TRUE(shown->canvas->validateUserInterfaceItem(*item));
    EXPECT_EQ(item->title(), initially ? "Hide Page Guides" : "Show Page Guides");
    ASSERT_TRUE(shown->window->firstResponder()->tryToPerform(
        QStringLiteral("toggleHelplineVisibility:"), nullptr));
    EXPECT_EQ(model->attribute(KPLDisplayHelplinesAttributeName).toBool(), !initially);
    shown->canvas->validateUserInterfaceItem(*item);
    EXPECT_EQ(item->title(), initially ? "Show Page Guides" : "Hide Page Guides");
    shown->canvas->toggleHelplineVisibility(nullptr);
    EXPECT_EQ(model->attribute(KPLDisplayHelplinesAttributeName).toBool(), initially);
    EXPECT_FALSE(undo->canUndo());

    // Switches show their state instead.
    const auto snap = itemFor(QStringLiteral("toggleHelplineSnapping:"));
    shown->canvas->toggleHelplineSnapping(nullptr);
    shown->canvas->validateUserInterfaceItem(*snap);
    EXPECT_EQ(snap->state() == ControlStateValue::On,
              model->attribute(KPLSnapToHelplinesAttributeName).toBool());
    EXPECT_FALSE(undo->canUndo());
}

TEST(DocumentPane, PageUpAndPageDownStepSheets)
{
    const auto shown = showDocumentPane(3);
    ASSERT_TRUE(shown);
    const auto view = shown->canvas->documentView();
    ASSERT_EQ(view->currentSheetIndex(), 0u);
    shown->window->sendEvent(pageKey(PageDownFunctionKey));
    EXPECT_EQ(view->currentSheetIndex(), 1u);
    shown->window->sendEvent(pageKey(PageDownFunctionKey));
    shown->window->sendEvent(pageKey(PageDownFunctionKey));
    EXPECT_EQ(view->currentSheetIndex(), 2u);
    // The top of the current sheet's paper is in view.
    const auto sheet = view->currentSheet();
    const Rect top = view->transformRect(sheet->convertRectToView(sheet->pathBounds(), nullptr));
    EXPECT_TRUE(shown->canvas->enclosingScrollView()->documentVisibleRect().containsPoint(
        Point(top.center().x, top.minY() + 1)));
    shown->window->sendEvent(pageKey(PageUpFunctionKey));
    EXPECT_EQ(view->currentSheetIndex(), 1u);
}

// Bursts of changes cost one handler per kind on the next pass.
TEST(DocumentPane, ChangeBurstsAreCoalescedToTheNextPass)
{
    const auto shown = showDocumentPane(2);
    ASSERT_TRUE(shown);
    const auto registry = VRNInspectorRegistry::sharedRegistry();
    InspectionCounter inspections;
    registry->addObserver(&inspections, QStringLiteral("lastWindowAskedToInspect"));
    int sheetNotes = 0;
    const auto token = NotificationCenter::defaultCenter()->addObserver(
        VRNSorvinaDocumentViewSheetsDidChangeNotification, shown->canvas,
        [&](const NotificationPtr &) { ++sheetNotes; });
    testsupport::spinEventLoop(50);
    ASSERT_TRUE(shown->window->isMainWindow());
    ASSERT_EQ(shown->window->firstResponder(), shown->canvas);
    inspections.count = 0;
    for (int i = 0; i < 10; ++i) {
        shown->canvas->selectionDidChange();
        shown->canvas->currentSheetDidChange();
    }
    EXPECT_EQ(inspections.count, 0);
    EXPECT_EQ(sheetNotes, 0);
    testsupport::spinEventLoop(50);
    EXPECT_EQ(inspections.count, 1);
    EXPECT_EQ(sheetNotes, 1);

    // Not the first responder: dropped.
    shown->window->makeFirstResponder(nullptr);
    shown->canvas->currentSheetDidChange();
    testsupport::spinEventLoop(50);
    EXPECT_EQ(sheetNotes, 1);
    NotificationCenter::defaultCenter()->removeObserver(token);
    registry->removeObserver(&inspections, QStringLiteral("lastWindowAskedToInspect"));
}

// Sheets whose work areas are 600 points high stack 24 points apart.
TEST(DocumentCanvas, TilesSheetsTwentyFourPointsApart)
{
    const auto document = appkittests::untitledDocumentWithPages(1);
    ASSERT_TRUE(document);
    const auto canvas = VRNSorvinaDocumentView::createForDocument(document);
    const auto view = canvas->recreatePresentationLayer();
    ASSERT_TRUE(view);
    canvas->setDocumentView(view);
    for (int i = 0; i < 3; ++i)
        view->addSubview(KPLSheetView::sheetViewWithBounds(Rect(0, 0, 400, 600), nullptr));
    canvas->tileImposedObjects();
    const QList<KPLSheetViewPtr> sheets = view->sheetViews();
    const double tops[] = {0, 624, 1248};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(sheets[i]->transformedBoundsWithWorkArea().minY(), tops[i], 1e-9);
        EXPECT_NEAR(sheets[i]->transformedBoundsWithWorkArea().center().x, 0, 1e-9);
    }
    EXPECT_NEAR(view->pathBounds().height(), 1848, 1e-9);
    EXPECT_NEAR(canvas->bounds().height(), 1848, 1e-9);
}

// Imposing again keeps the current sheet where it can.
TEST(DocumentCanvas, ImposingClampsTheCurrentSheet)
{
    const auto document = appkittests::untitledDocumentWithPages(6);
    ASSERT_TRUE(document);
    const auto canvas = VRNSorvinaDocumentView::createForDocument(document);
    const auto imposing = create<LimitedImposing>();
    canvas->setImposingController(imposing);
    const auto view = canvas->recreatePresentationLayer();
    ASSERT_TRUE(view);
    canvas->setDocumentView(view);
    struct Case
    {
        quint64 before;
        quint64 sheets;
        quint64 after;
    };
    const Case cases[] = {{5, 3, 2}, {1, 3, 1}, {KPLDocView::NotFound, 3, 0}, {2, 6, 2}};
    for (const Case &c : cases) {
        imposing->limit = 6;
        canvas->impose(view);
        ASSERT_EQ(view->countOfSheetViews(), 6);
        view->setCurrentSheetIndex(c.before);
        imposing->limit = c.sheets;
        canvas->impose(view);
        EXPECT_EQ(quint64(view->countOfSheetViews()), c.sheets);
        EXPECT_EQ(view->currentSheetIndex(), c.after) << "from " << c.before;
    }
    // Nothing to impose changes nothing.
    imposing->limit = 0;
    canvas->impose(view);
    EXPECT_EQ(quint64(view->countOfSheetViews()), 6u);
}

// A second rebuild asked for while one is scheduled is dropped; the first
// one's handler runs once. Without a document nothing is built.
TEST(DocumentCanvas, OneRebuildAtATime)
{
    const auto document = appkittests::untitledDocumentWithPages(2);
    ASSERT_TRUE(document);
    const auto canvas = VRNSorvinaDocumentView::createForDocument(document);
    const auto imposing = create<VRNPrintImposingController>();
    canvas->setImposingController(imposing);
    int first = 0, second = 0;
    canvas->scheduleUpdateOfPresentationLayerOnQueue(OperationQueue::mainQueue(), [&] { ++first; });
    canvas->scheduleUpdateOfPresentationLayerOnQueue(OperationQueue::mainQueue(),
                                                     [&] { ++second; });
    ASSERT_TRUE(testsupport::spinUntil([&] { return first > 0; }));
    testsupport::spinEventLoop(50);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(canvas->documentView()->countOfSheetViews(), 2);
    EXPECT_FALSE(canvas->scheduledImposingBlockOp());

    canvas->setDocument(nullptr);
    EXPECT_FALSE(canvas->documentView());
    EXPECT_FALSE(canvas->recreatePresentationLayer());

    // Without an imposing controller a rebuild leaves no layer but still
    // finishes.
    const auto bare = VRNSorvinaDocumentView::createForDocument(document);
    int finished = 0;
    bare->scheduleUpdateOfPresentationLayerOnQueue(OperationQueue::mainQueue(),
                                                   [&] { ++finished; });
    ASSERT_TRUE(testsupport::spinUntil([&] { return finished == 1; }));
    EXPECT_FALSE(bare->documentView());
    EXPECT_FALSE(bare->scheduledImposingBlockOp());
}

// A dirty rectangle is never empty and covers antialiased edges.
TEST(DocumentCanvas, DirtyRectanglesGrowToWholeUnits)
{
    struct Case
    {
        Rect in, out;
    };
    const Case cases[] = {{Rect(10, 10, 100, 0), Rect(9.5, 7.5, 101, 5)},
                          {Rect(10, 10, 0, 0), Rect(7.5, 7.5, 5, 5)},
                          {Rect(0.25, 0.5, 10, 10), Rect(-0.5, -0.5, 12, 12)}};
    for (const Case &c : cases)
        EXPECT_EQ(VRNSorvinaDocumentView::grownDirtyRect(c.in), c.out)
            << c.in.minX() << "," << c.in.minY();
}

// Collects the regions of the paint events a widget gets.
class PaintRegionRecorder : public QObject
{
public:
    QRegion painted;
    int events = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            painted += static_cast<QPaintEvent *>(event)->region();
            ++events;
        }
        return false;
    }
};

// Scrolling the canvas by 10 pixels, with the scroller or a touchpad's
// pixel-precise wheel event, moves the pixels that stay in view: the canvas
// is asked to paint only the strip of 10 rows that comes into view, and the
// horizontal ruler, which shows the same as before, is not painted.
TEST(DocumentCanvas, ATenPixelScrollPaintsOnlyTheStripThatComesIntoView)
{
    const auto shown = showDocumentPane(3);
    ASSERT_TRUE(shown);
    const auto scroll = shown->pane->documentScrollView();
    scroll->setMagnificationPreserveCenter(scroll->magnificationForZoomFactor(1.0), true);
    testsupport::spinEventLoop(100);
    QWidget *canvas = shown->canvas->widget();
    QScrollBar *bar = scroll->verticalScroller()->scrollBar();
    ASSERT_GT(bar->maximum() - bar->value(), 100);

    enum class Way { Scroller, Wheel };
    for (const Way way : {Way::Scroller, Way::Wheel}) {
        testsupport::spinEventLoop(50);
        PaintRegionRecorder recorder, ruler;
        canvas->installEventFilter(&recorder);
        QWidget *rulerWidget = scroll->horizontalRulerView()->widget();
        rulerWidget->installEventFilter(&ruler);
        const int before = bar->value();
        if (way == Way::Scroller) {
            bar->setValue(before + 10);
        } else {
            // Where Qt delivers a wheel event over the middle of the canvas.
            QWidget *clip = scroll->contentView()->widget();
            const QPoint middle = clip->mapTo(clip->window(), clip->rect().center());
            QWidget *target = clip->window()->childAt(middle);
            ASSERT_EQ(target, canvas);
            const QPointF at = target->mapFrom(clip->window(), middle);
            QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(0, -10), QPoint(0, -120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(target, &wheel);
        }
        ASSERT_EQ(bar->value(), before + 10);
        testsupport::spinUntil([&] { return recorder.events > 0; });
        testsupport::spinEventLoop(100);
        canvas->removeEventFilter(&recorder);
        rulerWidget->removeEventFilter(&ruler);
        EXPECT_EQ(ruler.events, 0);
        // The clip view's part of the canvas, in the canvas's pixels.
        QWidget *clip = scroll->contentView()->widget();
        const QRect shownPart(canvas->mapFrom(clip, QPoint(0, 0)), clip->size());
        const QRect strip(shownPart.left(), shownPart.bottom() - 9, shownPart.width(), 10);
        EXPECT_EQ(recorder.painted, QRegion(strip))
            << (way == Way::Scroller ? "scroller: " : "wheel: ")
            << recorder.painted.boundingRect().y() << "+"
            << recorder.painted.boundingRect().height() << " of " << shownPart.height();
    }
}

// The display flags of a pass: what the view model, the page-shadow default
// and the canvas's own flags let through.
TEST(DocumentCanvas, DisplayFlagsFollowTheSettings)
{
    const auto document = appkittests::untitledDocumentWithPages(1);
    ASSERT_TRUE(document);
    const auto canvas = VRNSorvinaDocumentView::createForDocument(document);
    ASSERT_TRUE(canvas->recreatePresentationLayer());
    const auto model = canvas->documentViewModel();
    for (const QString &key : {KPLDisplayHelplinesAttributeName, KPLDisplayGridAttributeName,
                               KPLDisplayFrameHelplinesAttributeName})
        model->document()->setAttribute(key, true);
    model->document()->setAttribute(KPLDisplayGridInFrontAttributeName, false);
    model->document()->setAttribute(KPLDisplayHelplinesInFrontAttributeName, false);
    QImage image(4, 4, QImage::Format_ARGB32_Premultiplied);
    const auto screen = std::make_unique<CairoContext>(image, 1.0, true, true);
    const auto paper = std::make_unique<CairoContext>(image, 1.0, true, false);
    std::shared_ptr<ValueTransformer> transformer;
    EXPECT_EQ(canvas->displayFlagsForContext(*screen, &transformer), 0x17Fu);
    EXPECT_TRUE(transformer);
    EXPECT_EQ(canvas->displayFlagsForContext(*paper, &transformer) & ~0x100ull,
              0x3Cull | (1ull << 28));
    canvas->setDrawFlags(0);
    EXPECT_EQ(canvas->displayFlagsForContext(*screen, nullptr), 0x3Cu);
}

namespace {

// What the window shows of the grid: the canvas drawn anew, read at points
// of the spread.
struct GridProbe
{
    const ShownPane &shown;
    std::shared_ptr<KPXAbstractView> spread;
    QImage image;

    void grab()
    {
        testsupport::spinEventLoop(100);
        image = shown.window->widget()->grab().toImage();
    }
    // A point of the spread as the window's widget shows it.
    QPoint at(const Point &inSpread) const
    {
        const auto docView = shown.canvas->documentView();
        const Point inWindow = shown.canvas->convertPointToView(
            docView->transformPoint(spread->toDocTransform().transformPoint(inSpread)), nullptr);
        // Window coordinates rise from the content area's bottom edge.
        QWidget *content = shown.window->host()->contentArea();
        return content->mapTo(
            shown.window->widget(),
            QPoint(int(std::lround(inWindow.x)), int(std::lround(content->height() - inWindow.y))));
    }
    // How far the pixel's colour went from the colour at the reference.
    static int away(const QColor &c, const QColor &reference)
    {
        return std::abs(c.red() - reference.red()) + std::abs(c.green() - reference.green()) +
               std::abs(c.blue() - reference.blue());
    }
    // The strongest mark of a vertical line at the spread's x, on the row
    // of y, over the pixel column it falls on and its neighbours.
    int lineMark(double x, double y, const QColor &ground) const
    {
        const QPoint p = at(Point(x, y));
        int mark = 0;
        for (int dx = -1; dx <= 1; ++dx)
            if (image.rect().contains(p + QPoint(dx, 0)))
                mark = std::max(mark, away(image.pixelColor(p + QPoint(dx, 0)), ground));
        return mark;
    }
    QColor colourAt(double x, double y) const { return image.pixelColor(at(Point(x, y))); }
};

std::shared_ptr<KPLShapeRepresentation>
addFilledRectangle(const VRNDocument &document, const Rect &inDocument, const Color &colour)
{
    const auto layout =
        std::static_pointer_cast<KPLPageLayoutManager>(document.model()->layoutPageManager());
    const auto layer = layout->pageContainerRepresentations()
                           .first()
                           ->pageContainer()
                           ->containerLayerRepresentationForLayerIndex(0)
                           ->pageContainerLayer();
    auto shape = create<KPLShapeRepresentation>();
    shape->initWithBounds(inDocument, nullptr, document.model());
    layer->addSubRepresentation(shape);
    shape->changeRepresentationFlag(KPLRepresentationInteriorVisible, true);
    shape->changeRepresentationFlag(KPLRepresentationOutlineVisible, false);
    shape->fillStyle()->setColor(KPLColor::createColorWithNSColor(colour, document.model()));
    return shape;
}

} // namespace

// View > Grid shows the document grid on the pages (never on the pasteboard)
// at the grid settings' spacing and colour, under the items or over them as
// the settings say, no two lines closer than a few pixels at any zoom; the
// same item hides it, and exported pages never show it.
TEST(DocumentPane, TheGridShowsOnThePagesAsItsSettingsSay)
{
    const auto shown = showDocumentPane(1);
    ASSERT_TRUE(shown);
    const auto viewModel = shown->canvas->documentViewModel();
    ASSERT_TRUE(viewModel);
    const double size = 40;
    viewModel->setDocumentGridRectWidth(size);
    viewModel->setDocumentGridRectHeight(size);
    viewModel->setDocumentGridHorSubRects(4);
    viewModel->setDocumentGridVerSubRects(4);
    viewModel->setDocumentGridGUIColorType(2); // brown
    viewModel->setDisplayDocumentGridInFront(false);
    viewModel->setDisplayDocumentGrid(false);
    const QColor gridColour = [] {
        const auto rgba = VRNGUIColor::colorForGUIColorType(2).toRGBA();
        return QColor::fromRgbF(float(rgba.red), float(rgba.green), float(rgba.blue));
    }();
    const QColor white(Qt::white);
    ASSERT_GT(GridProbe::away(gridColour, white), 100) << "a grid colour that shows on paper";

    const auto sheets = shown->canvas->documentView()->sheetViews();
    ASSERT_EQ(sheets.size(), 1);
    const auto spreads = sheets.first()->pageContainerViews();
    ASSERT_EQ(spreads.size(), 1);
    auto *spread = dynamic_cast<KPLPageContainerView *>(spreads.first().get());
    ASSERT_TRUE(spread);
    GridProbe probe{*shown, spreads.first(), {}};
    // The grid runs from the display origin; the page's paper in the spread.
    const Point origin = spread->fromDisplayOriginTransform().transformPoint({0, 0});
    const auto pageLayer = spread->pageLayerView();
    ASSERT_TRUE(pageLayer && pageLayer->subviews().size() == 1);
    const auto pageView = pageLayer->subviews().first();
    AffineTransform pageToSpread = pageView->transform();
    pageToSpread.append(pageLayer->transform());
    const Rect paper = pageView->pathBounds();
    const Point corner0 = pageToSpread.transformPoint({paper.minX(), paper.minY()});
    const Point corner1 = pageToSpread.transformPoint({paper.maxX(), paper.maxY()});
    const Rect page(std::min(corner0.x, corner1.x), std::min(corner0.y, corner1.y),
                    std::abs(corner1.x - corner0.x), std::abs(corner1.y - corner0.y));
    ASSERT_GT(page.width(), 6 * size);
    // A row between horizontal lines, and vertical lines well inside the page.
    const double row = origin.y + 2 * size + size / 8 * 3;
    const double firstLine = origin.x + 2 * size;

    // The View menu's item shows and hides the grid through the window's
    // responders, retitled after its state; no undo step.
    auto *scroll = dynamic_cast<VRNScalingScrollView *>(shown->canvas->enclosingScrollView());
    ASSERT_TRUE(scroll);
    // The zoom, with the spread's point in the middle of the window.
    const auto showAt = [&](double magnification, const Point &inSpread) {
        scroll->setMagnificationPreserveCenter(magnification, true);
        testsupport::spinEventLoop(50);
        const Point p = shown->canvas->documentView()->transformPoint(
            spread->toDocTransform().transformPoint(inSpread));
        const Rect visible = scroll->documentVisibleRect();
        shown->canvas->scrollPoint(Point(p.x - visible.width() / 2, p.y - visible.height() / 2));
        probe.grab();
    };
    showAt(1.0, {firstLine, row});
    EXPECT_LT(probe.lineMark(firstLine, row, white), 12) << "no grid before it is shown";
    const auto item = itemFor(QStringLiteral("toggleHelplineGridVisibility:"));
    EXPECT_TRUE(shown->canvas->validateUserInterfaceItem(*item));
    EXPECT_EQ(item->title(), QStringLiteral("Show Document Grid"));
    ASSERT_TRUE(shown->window->firstResponder()->tryToPerform(
        QStringLiteral("toggleHelplineGridVisibility:"), nullptr));
    EXPECT_TRUE(viewModel->displayDocumentGrid());
    shown->canvas->validateUserInterfaceItem(*item);
    EXPECT_EQ(item->title(), QStringLiteral("Hide Document Grid"));

    // Main lines at the grid's spacing, subdivisions from 4x; zoomed out,
    // every other main line, so that lines stay apart.
    struct Zoom
    {
        double magnification;
        QList<double> lines;   // offsets from the first line where a line shows
        QList<double> between; // offsets where none does
    };
    const Zoom zooms[] = {
        {1.0, {0, size, 2 * size}, {size / 4, size / 2, size * 1.5}},
        {0.25, {0, 2 * size}, {size, 3 * size, size / 2}},
        {5.0, {0, size / 4, size / 2}, {size / 8, size / 8 * 3}},
    };
    for (const Zoom &zoom : zooms) {
        SCOPED_TRACE(zoom.magnification);
        showAt(zoom.magnification, {firstLine + size, row});
        probe.image.save(testsupport::screenshotPath(
            QStringLiteral("canvas-grid-%1.png").arg(zoom.magnification)));
        for (const double offset : zoom.lines) {
            const QColor c = probe.colourAt(firstLine + offset, row);
            EXPECT_GE(probe.lineMark(firstLine + offset, row, white), 24)
                << "a line at +" << offset << " " << qPrintable(c.name());
        }
        for (const double offset : zoom.between)
            EXPECT_LT(probe.lineMark(firstLine + offset, row, white), 12)
                << "no line at +" << offset;
        // A line pixel leans towards the grid colour: the channel that the
        // grid colour lacks most drops most.
        QColor darkest = white;
        const QPoint p = probe.at({firstLine, row});
        for (int dx = -1; dx <= 1; ++dx)
            if (GridProbe::away(probe.image.pixelColor(p + QPoint(dx, 0)), white) >
                GridProbe::away(darkest, white))
                darkest = probe.image.pixelColor(p + QPoint(dx, 0));
        const int drops[] = {255 - darkest.red(), 255 - darkest.green(), 255 - darkest.blue()};
        const int lacks[] = {255 - gridColour.red(), 255 - gridColour.green(),
                             255 - gridColour.blue()};
        EXPECT_EQ(std::max_element(drops, drops + 3) - drops,
                  std::max_element(lacks, lacks + 3) - lacks)
            << qPrintable(darkest.name());
    }

    // Not on the pasteboard: right of the page, where the next lines would
    // fall, the desk keeps its one colour.
    showAt(1.0, {page.maxX(), row});
    // (Past the page's shadow, 3 points wide.)
    const QColor desk = probe.colourAt(page.maxX() + 6, row);
    for (double x = page.maxX() + 6; x < page.maxX() + 2 * size; x += 1)
        EXPECT_LT(probe.lineMark(x, row, desk), 12) << "pasteboard at +" << x - page.maxX();

    // Behind the items by the settings, over them when they say so.
    const Color red = Color::deviceRGB(1, 0, 0);
    // The spread's coordinates are its page container's.
    addFilledRectangle(*shown->document, Rect(firstLine - size / 2, row - size / 2, size, size),
                       red);
    showAt(1.0, {firstLine, row});
    const QColor pureRed(255, 0, 0);
    ASSERT_LT(GridProbe::away(probe.colourAt(firstLine + size / 4, row), pureRed), 12)
        << "the rectangle shows";
    EXPECT_LT(probe.lineMark(firstLine, row, pureRed), 12) << "the grid lies behind the items";
    viewModel->setDisplayDocumentGridInFront(true);
    probe.grab();
    EXPECT_GE(probe.lineMark(firstLine, row, pureRed), 24) << "the grid lies over the items";
    viewModel->setDisplayDocumentGridInFront(false);

    // Exported pages never show it: the page comes out white but for the
    // rectangle.
    VRNViewExporter exporter(viewModel);
    const auto views = VRNViewExporter::viewsToExport(*shown->canvas->documentView(), 0, 0, 0);
    ASSERT_FALSE(views.isEmpty());
    const QString path = QDir(testsupport::temporaryFolder()).filePath("grid-page.png");
    Error error;
    ASSERT_TRUE(exporter.writeBitmapFile(views, path, QStringLiteral("PNG"),
                                         {{"Resolution", 72}, {"ColorModel", 1}, {"Alpha", false}},
                                         nullptr, &error))
        << error.localizedDescription().toStdString();
    const QImage exported(path);
    ASSERT_FALSE(exported.isNull());
    qint64 marked = 0;
    for (int y = 0; y < exported.height(); ++y)
        for (int x = 0; x < exported.width(); ++x) {
            const QColor c = exported.pixelColor(x, y);
            if (GridProbe::away(c, white) > 6 && GridProbe::away(c, pureRed) > 6)
                ++marked;
        }
    EXPECT_LT(marked, 4 * (exported.width() + exported.height()))
        << "only the rectangle's edge pixels are neither paper nor red";

    // The same item hides it again.
    ASSERT_TRUE(shown->window->firstResponder()->tryToPerform(
        QStringLiteral("toggleHelplineGridVisibility:"), nullptr));
    EXPECT_FALSE(viewModel->displayDocumentGrid());
    showAt(1.0, {firstLine + size, row});
    EXPECT_LT(probe.lineMark(firstLine + size, row, white), 12) << "hidden again";
}

// However fine the grid, no two of its lines come closer than the least
// spacing at any magnification; the settings' subdivisions show once they
// are that far apart.
TEST(DocumentPane, AFineGridThinsOutWhenZoomedOut)
{
    const auto shown = showDocumentPane(1);
    ASSERT_TRUE(shown);
    const auto viewModel = shown->canvas->documentViewModel();
    viewModel->setDocumentGridRectWidth(3);
    viewModel->setDocumentGridRectHeight(3);
    viewModel->setDocumentGridHorSubRects(3);
    viewModel->setDocumentGridVerSubRects(3);
    const auto spreads = shown->canvas->documentView()->sheetViews().first()->pageContainerViews();
    auto *spread = dynamic_cast<KPLPageContainerView *>(spreads.first().get());
    ASSERT_TRUE(spread);
    const double least = KPLPageContainerView::MinimumGridLineSpacing;
    for (const double m : {0.05, 0.3, 1.0, 2.0, 4.0, 12.0, 40.0}) {
        SCOPED_TRACE(m);
        const auto spacing = spread->gridSpacingForMagnification(m);
        EXPECT_GE(double(spacing.cycleX) * 3 * m, least);
        EXPECT_GE(double(spacing.cycleY) * 3 * m, least);
        // Halving the cycle would bring the main lines closer than allowed
        // (unless the cycle is the one the zoom level asks for anyway).
        if (spacing.cycleX > spread->spanCycle()) {
            EXPECT_LT(double(spacing.cycleX) / 2 * 3 * m, least);
        }
        // Subdivisions that are drawn keep the distance too.
        if (m >= spread->divisionSuppressionScale() && spacing.subdivisionsX > 0) {
            EXPECT_GE(3.0 / double(spacing.subdivisionsX) * m, least);
        }
    }
    EXPECT_EQ(spread->gridSpacingForMagnification(40).subdivisionsX, 3u);
    EXPECT_EQ(spread->gridSpacingForMagnification(4).subdivisionsX, 0u);
}

// A selected label shows the selection colour of its window's state; an
// unselected one shows none.
TEST(SelectableTextField, HighlightsWhileSelected)
{
    Application::sharedApplication();
    const auto window = create<Window>(Rect(60, 60, 300, 100), TitledWindowMask);
    const auto field = create<VRNSelectableTextField>(Rect(20, 30, 200, 24));
    field->setStringValue(QStringLiteral("Chapter One"));
    window->contentView()->addSubview(field);
    window->makeKeyAndOrderFront(nullptr);
    testsupport::spinEventLoop(50);
    EXPECT_FALSE(field->highlightColor().isValid());
    EXPECT_TRUE(field->widget()->styleSheet().isEmpty());
    field->setSelected(true);
    field->updateLook();
    const QPalette::ColorGroup group =
        window->isMainWindow() ? QPalette::Active : QPalette::Inactive;
    EXPECT_EQ(field->highlightColor(),
              field->widget()->palette().color(group, QPalette::Highlight));
    EXPECT_TRUE(
        field->widget()->styleSheet().contains(field->highlightColor().name(QColor::HexArgb)));
    field->setSelected(false);
    field->updateLook();
    EXPECT_TRUE(field->widget()->styleSheet().isEmpty());
    window->close();
}

// Showing a page makes its sheet current and scrolls the page to the middle;
// new print settings lay the sheets out again on a later pass.
TEST(DocumentPane, ShowsPagesAndFollowsNewPrintSettings)
{
    const auto shown = showDocumentPane(3);
    ASSERT_TRUE(shown);
    const auto view = shown->canvas->documentView();
    const auto layout = std::static_pointer_cast<KPLPageLayoutManager>(
        shown->document->model()->layoutPageManager());
    const auto third = layout->pageRepresentations().at(2);
    shown->canvas->displayItems({toVariant(third)}, false);
    EXPECT_EQ(view->currentSheetIndex(), 2u);
    const auto sheet = view->currentSheet();
    const Rect paper = view->transformRect(sheet->convertRectToView(sheet->pathBounds(), nullptr));
    const Rect visible = shown->canvas->enclosingScrollView()->documentVisibleRect();
    EXPECT_NEAR(visible.center().y, paper.center().y, 1.0);

    const KPLSheetViewPtr before = view->sheetViews().first();
    const double height = before->boundsWithWorkArea().height();
    PrintInfo info = shown->document->model()->printInfo();
    // More bleed than the room above the first page: its sheet grows.
    KPLDocExtensions::setPrintBleedTopOffset(info, 600);
    shown->document->model()->setPrintInfo(info);
    ASSERT_TRUE(testsupport::spinUntil([&] {
        return shown->canvas->documentView()->sheetViews().first() != before &&
               !shown->canvas->scheduledImposingBlockOp();
    }));
    EXPECT_EQ(shown->canvas->documentView()->countOfSheetViews(), 3);
    EXPECT_GT(shown->canvas->documentView()->sheetViews().first()->boundsWithWorkArea().height(),
              height + 100);
    EXPECT_EQ(shown->canvas->documentView()->currentSheetIndex(), 2u);
}

namespace {

QListWidgetItem *entryFor(QListWidget *list, const QString &identifier)
{
    for (int row = 0; row < list->count(); ++row)
        if (list->item(row)->data(Qt::UserRole).toString() == identifier)
            return list->item(row);
    return nullptr;
}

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
    defaults->removeObjectForKey(key);

    auto first = showDocumentPane(1);
    ASSERT_TRUE(first);
    const auto toolbar = first->controller->toolbar();
    EXPECT_TRUE(toolbar->allowsUserCustomization());
    EXPECT_TRUE(toolbar->autosavesConfiguration());
    EXPECT_EQ(toolbar->displayMode(), ToolbarDisplayMode::IconOnly);
    EXPECT_TRUE(toolbar->itemIdentifiers().isEmpty()) << "the built-in domain names none";
    EXPECT_EQ(toolbar->qToolBar()->toolButtonStyle(), Qt::ToolButtonIconOnly);

    bool menuSeen = false, paletteSeen = false;
    QStringList duringPalette;
    // The context menu: its first entry opens the palette.
    QObject timerScope; // the timer ends with this scope, never after its locals
    QTimer::singleShot(200, &timerScope, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        menuSeen = true;
        ASSERT_FALSE(menu->actions().isEmpty());
        QTest::mouseClick(menu, Qt::LeftButton, {},
                          menu->actionGeometry(menu->actions().first()).center());
    });
    // The palette.
    QObject timerScope2; // the timer ends with this scope, never after its locals
    QTimer::singleShot(500, &timerScope2, [&] {
        QDialog *palette = toolbar->customizationPalette();
        ASSERT_NE(palette, nullptr);
        paletteSeen = true;
        auto *available = palette->findChild<QListWidget *>("AvailableItems");
        auto *current = palette->findChild<QListWidget *>("ToolbarItems");
        if (!available || !current) {
            ADD_FAILURE() << "no lists";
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
        clickEntry(available, print);
        QTest::mouseClick(palette->findChild<QPushButton *>("Add"), Qt::LeftButton);
        clickEntry(available, inspector);
        clickEntry(available, inspector, true); // a double-click adds too
        EXPECT_EQ(
            toolbar->itemIdentifiers(),
            (QStringList{VRNGUIElementPrintDocument, VRNGUIElementToggleInspectorVisibility}));
        // The inspector item up, before the print item.
        clickEntry(current, current->item(1));
        QTest::mouseClick(palette->findChild<QPushButton *>("Up"), Qt::LeftButton);
        clickEntry(available, space);
        QTest::mouseClick(palette->findChild<QPushButton *>("Add"), Qt::LeftButton);
        EXPECT_EQ(toolbar->itemIdentifiers().size(), 3);
        // The space is selected after it was added: Delete takes it out.
        QTest::keyClick(current, Qt::Key_Delete);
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
    QApplication::sendEvent(bar, &ask);
    testsupport::spinUntil([&] { return paletteSeen && !toolbar->customizationPalette(); }, 5000);
    EXPECT_TRUE(menuSeen);
    ASSERT_TRUE(paletteSeen);
    const QStringList chosen{VRNGUIElementToggleInspectorVisibility, VRNGUIElementPrintDocument};
    EXPECT_EQ(duringPalette, chosen);
    EXPECT_EQ(toolbar->itemIdentifiers(), chosen);
    // On screen: two buttons in the toolbar.
    testsupport::spinEventLoop(100);
    int buttons = 0;
    for (QToolButton *button : bar->findChildren<QToolButton *>())
        if (button->isVisible() && button->defaultAction())
            ++buttons;
    EXPECT_EQ(buttons, 2);
    first->window->widget()->grab().save(
        testsupport::screenshotPath(QStringLiteral("toolbar-customized.png")));
    EXPECT_EQ(defaults->objectForKey(key).toMap().value("TB Item Identifiers").toStringList(),
              chosen);

    // Another document window takes the saved toolbar.
    auto second = showDocumentPane(1);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->controller->toolbar()->itemIdentifiers(), chosen);
    EXPECT_EQ(second->controller->toolbar()->displayMode(), ToolbarDisplayMode::IconOnly);
    defaults->removeObjectForKey(key);
}
