// The layout view plug-in as the program meets it: the module is loaded from
// the runnable tree and finishes loading like every plug-in; a new document
// then opens in a real window on the X server, where the page editors, the
// page selector and the keys are worked with real events.

#include "AppKitTestDocuments.h"
#include "LayoutViewWindow.h"

#include "Views/VRNSorvinaDocumentView/VRNSorvinaDocumentView.h"
#include "Views/VRNSvDocumentEditorViewController/VRNSvDocumentEditorViewController.h"
#include "Views/VRNSvDocumentEditorWindowController/VRNSvDocumentEditorWindowController.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLPageContainer/KPLPageContainer.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerRepresentation.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLPageRepresentation/KPLPageRepresentation.h"

#include "AppKit/EditModes/VRNEditMode/VRNEditMode.h"
#include "AppKit/EditModes/VRNEditModeManager/VRNEditModeManager.h"
#include "AppKit/GenericEditorSystem/VRNEditorViewControllerRegistry.h"
#include "AppKit/GenericEditorSystem/VRNScalingScrollView.h"
#include "AppKit/Inspectors/VRNInspectorRegistry.h"
#include "AppKit/VRNObjectSelector/VRNObjectSelector.h"
#include "PlugInInterface/VRNPlugInInterface/VRNPlugInProtocol.h"

#include "Foundation/Bundle.h"
#include "Interface/Application.h"
#include "Interface/PopUpButton.h"
#include "Interface/TextInputClient.h"
#include "Interface/Window.h"
#include "TestSupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

using namespace platform;
using layoutviewtests::loadLayoutViewPlugIn;
using layoutviewtests::openDocument;

namespace {

const QString LayoutEditor = QStringLiteral("org.vrn.sorvina.LayoutPageEditorView");
const QString MasterEditor = QStringLiteral("org.vrn.sorvina.MasterPageEditorView");
const QString CoverEditor = QStringLiteral("org.vrn.sorvina.CoverPageEditorView");
const QString CoverLayoutEditor = QStringLiteral("org.vrn.sorvina.CoverLayoutPageEditorView");

QStringList chooserTitles(const VRNSvDocumentEditorViewController &pane)
{
    QStringList titles;
    for (const MenuItemPtr &item : pane.editorViewControllerSelector()->itemArray())
        titles.append(item->title());
    return titles;
}

// The page whose global index the centre of the visible area shows.
unsigned long long pageAtCentre(const VRNSorvinaDocumentView &view)
{
    return const_cast<VRNSorvinaDocumentView &>(view).updateIndexOfCurrentEditorObject();
}

} // namespace

TEST(LayoutViewPlugIn, RegistersTheFourPageEditorsWithTheLayoutEditorAsDefault)
{
    ASSERT_TRUE(loadLayoutViewPlugIn());
    const auto &registry = VRNEditorViewControllerRegistry::sharedEditorViewControllerRegistry();
    const Class *layout = registry->classWithIdentifier(LayoutEditor);
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->name(), QStringLiteral("DDVLayoutPageEditorViewController"));
    EXPECT_EQ(VRNEditorViewControllerRegistry::defaultViewControllerClass(), layout);
    QStringList ranked;
    for (const Class *cls : registry->documentEditorViewControllers())
        ranked.append(VRNEditorViewController::classSide(*cls).identifier());
    // The framework's stand-in pane stepped aside.
    EXPECT_EQ(ranked, QStringList({LayoutEditor, MasterEditor, CoverEditor, CoverLayoutEditor}));

    // Only platform documents of the system; the cover editors need a cover.
    const auto document = appkittests::untitledDocumentWithPages(1);
    ASSERT_FALSE(document->model()->hasCover());
    const QVariant shown = toVariant(document);
    for (const QString &identifier : ranked) {
        const auto &side =
            VRNEditorViewController::classSide(*registry->classWithIdentifier(identifier));
        EXPECT_FALSE(side.validateForRepresentedObject(toVariant(create<Object>())));
        EXPECT_EQ(side.validateForRepresentedObject(shown),
                  identifier == LayoutEditor || identifier == MasterEditor);
        EXPECT_FALSE(side.title().isEmpty());
    }
}

TEST(LayoutViewWindow, OpensInTheLayoutEditorAndThePageSelectorNavigates)
{
    const auto shown = openDocument(4);
    ASSERT_TRUE(shown);
    ASSERT_TRUE(shown->imposed(4)); // one-page spreads: one sheet each
    const auto pane = shown->pane();
    const auto view = shown->view();
    EXPECT_EQ(pane->objectClass().name(), QStringLiteral("DDVLayoutPageEditorViewController"));
    EXPECT_EQ(view->objectClass().name(), QStringLiteral("DDVLayoutDocView"));
    EXPECT_EQ(chooserTitles(*pane), QStringList({"Layout Pages", "Master Pages"}));

    // 1-based page numbers; typing 3 means page index 2.
    EXPECT_EQ(view->numberOfEditorObjects(), 4u);
    EXPECT_EQ(view->displayObjectForEditorObjectIndex(0).toLongLong(), 1);
    EXPECT_EQ(view->editorObjectIndexForDisplayObject(QVariant(3)), 2u);
    const auto pages = std::dynamic_pointer_cast<KPLPageLayoutManager>(
        shown->document->model()->layoutPageManager());
    const auto third = pages->pageRepresentations().at(2);
    EXPECT_EQ(view->editorObjectForIndex(2), third);
    EXPECT_EQ(view->indexOfEditorObject(third), 2u);
    const auto master = std::dynamic_pointer_cast<KPLPageLayoutManager>(
        shown->document->model()->masterPageManager());
    EXPECT_EQ(view->indexOfEditorObject(master->pageRepresentations().first()),
              VRNSorvinaDocumentView::NotFound);

    // The selector's "next" step twice: page 3 in the middle of the window.
    const auto selector = pane->objectSelector();
    ASSERT_TRUE(selector);
    selector->setObjectIndex(2);
    pane->objectSelectorAction(selector.get());
    testsupport::spinEventLoop(100);
    EXPECT_EQ(view->indexOfCurrentEditorObject(), 2u);
    EXPECT_EQ(pageAtCentre(*view), 2u);
    EXPECT_EQ(selector->displayObject().toLongLong(), 3);
    const QString path = testsupport::screenshotPath(QStringLiteral("layout-view-page-3.png"));
    shown->window->widget()->grab().save(path);
    std::printf("screenshot: %s\n", qPrintable(path));

    // Scrolling back to the top makes page 1 current in the selector.
    auto *scroll = dynamic_cast<VRNScalingScrollView *>(view->enclosingScrollView());
    ASSERT_NE(scroll, nullptr);
    scroll->contentView()->scrollToPoint(
        Point(scroll->documentVisibleRect().minX(), view->bounds().minY()));
    EXPECT_TRUE(testsupport::spinUntil([&] { return selector->objectIndex() == 0; }));
    EXPECT_EQ(view->indexOfCurrentEditorObject(), 0u);
}

TEST(LayoutViewWindow, TheMasterEditorShowsTheMasterSpreadsByName)
{
    const auto shown = openDocument(2);
    ASSERT_TRUE(shown);
    ASSERT_TRUE(shown->imposed(2));
    const auto pane = shown->pane();
    const auto chooser = pane->editorViewControllerSelector();
    const int master = chooser->indexOfItemWithRepresentedObject(MasterEditor);
    ASSERT_GE(master, 0);
    pane->chooseEditor(chooser->itemAtIndex(master).get());
    ASSERT_TRUE(testsupport::spinUntil(
        [&] { return shown->pane() && shown->pane()->identifier() == MasterEditor; }));
    const auto spreads = std::dynamic_pointer_cast<KPLPageLayoutManager>(
        shown->document->model()->masterPageManager());
    const qint64 count = spreads->countPageContainerRepresentations();
    ASSERT_GT(count, 0);
    ASSERT_TRUE(shown->imposed(quint64(count)));
    const auto view = shown->view();
    EXPECT_EQ(view->objectClass().name(), QStringLiteral("DDVMasterDocView"));
    EXPECT_EQ(view->numberOfEditorObjects(), quint64(count));
    EXPECT_EQ(view->displayObjectForEditorObjectIndex(0).toString(),
              spreads->pageContainerRepresentationAtIndex(0)->pageContainer()->name());
    EXPECT_EQ(view->indexOfEditorObject(spreads->pageContainerRepresentationAtIndex(0)), 0u);
}

// The space bar holds the hand mode while it is down; the X server repeats
// a held key as release and press pairs marked as repeats.
TEST(LayoutViewWindow, HoldingTheSpaceBarPushesTheHandModeOnce)
{
    const auto shown = openDocument(1);
    ASSERT_TRUE(shown);
    ASSERT_TRUE(shown->imposed(1));
    const auto manager = VRNEditModeManager::sharedEditModeManager();
    auto tool = VRNEditMode::baseTool<VRNEditMode>();
    tool->setIdentifier(QStringLiteral("LayoutViewTestTool"));
    // The hand mode the program registers at launch.
    const auto hand = manager->editModeWithIdentifier(QStringLiteral("VRNHandEditModeIdentifier"));
    ASSERT_TRUE(hand);
    manager->addEditMode(tool);
    manager->registerDefaultTool(tool);
    manager->processChanges();
    // Whatever tool an earlier test left active.
    ASSERT_TRUE(manager->setBaseEditMode(tool));
    ASSERT_EQ(manager->activeEditMode(), tool);

    const auto view = shown->view();
    shown->window->makeFirstResponder(view);
    QWidget *target = view->widget();
    ASSERT_NE(target, nullptr);
    int pushes = 0;
    std::shared_ptr<VRNEditMode> last = manager->activeEditMode();
    const auto count = [&] {
        const auto now = manager->activeEditMode();
        if (now == hand && last != hand)
            ++pushes;
        last = now;
    };
    const auto send = [&](QEvent::Type type, bool repeat, bool turnLoop = true) {
        QKeyEvent event(type, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), repeat);
        QApplication::sendEvent(target, &event);
        if (turnLoop)
            testsupport::spinEventLoop(10);
        count();
    };
    send(QEvent::KeyPress, false);
    EXPECT_EQ(manager->activeEditMode(), hand);
    // Every other pair comes unmarked, as when the press reaches the
    // platform only after the release was read. The two of a pair are read
    // together, as the auto-repeat delivers them: the loop does not turn
    // between them (on a loaded machine a turn can outlast the grace).
    for (int i = 0; i < 6; ++i) {
        send(QEvent::KeyRelease, i % 2 == 0, false);
        send(QEvent::KeyPress, i % 2 == 0);
        EXPECT_EQ(manager->activeEditMode(), hand);
    }
    send(QEvent::KeyRelease, false);
    // The hand goes once no press has followed the release for a moment.
    EXPECT_TRUE(testsupport::spinUntil([&] { return manager->activeEditMode() == tool; }, 1000));
    count();
    EXPECT_EQ(pushes, 1);

    // Option-space does nothing; releasing with no hand mode active is taken.
    QTest::keyPress(target, Qt::Key_Space, Qt::AltModifier);
    testsupport::spinEventLoop(10);
    EXPECT_EQ(manager->activeEditMode(), tool);
    QTest::keyRelease(target, Qt::Key_Space, Qt::AltModifier);
    testsupport::spinEventLoop(10);
    EXPECT_EQ(manager->activeEditMode(), tool);
}

// The magnifier: each click doubles the magnification at a zoom step of
// 200 % and brings the clicked point to the middle; Option-click halves it;
// it stops at 100.
TEST(LayoutViewWindow, TheMagnifierZoomsAroundTheClickedPoint)
{
    const auto shown = openDocument(1);
    ASSERT_TRUE(shown);
    ASSERT_TRUE(shown->imposed(1));
    // Registered with the plug-in's tools, accepted by the layout view.
    const auto manager = VRNEditModeManager::sharedEditModeManager();
    const auto magnifier =
        manager->editModeWithIdentifier(QStringLiteral("DDVMagnifierToolIdentifier"));
    ASSERT_TRUE(magnifier);
    EXPECT_TRUE(magnifier->isTool());
    auto *host = dynamic_cast<VRNEditModeDocumentView *>(shown->view().get());
    ASSERT_NE(host, nullptr);
    EXPECT_TRUE(host->validateEditMode(*magnifier));
    const auto foreign = create<VRNEditMode>();
    foreign->setIdentifier(QStringLiteral("VRNFrameMaskEditMode"));
    EXPECT_FALSE(host->validateEditMode(*foreign));
    manager->inspectDocument(shown->document);
    manager->inspectDocumentView(shown->view());
    shown->window->makeFirstResponder(shown->view());
    ASSERT_TRUE(manager->setBaseEditMode(magnifier));
    ASSERT_EQ(manager->activeEditMode(), magnifier);

    const auto view = shown->view();
    auto *scroll = dynamic_cast<VRNScalingScrollView *>(view->enclosingScrollView());
    ASSERT_NE(scroll, nullptr);
    scroll->setMagnificationPreserveCenter(1, true);
    testsupport::spinEventLoop(50);
    // Clicks relative to the middle of the visible area.
    QWidget *clip = scroll->contentView()->widget();
    const auto clickAt = [&](const QPoint &offset, Qt::KeyboardModifiers modifiers) {
        QWidget *top = shown->window->widget();
        QTest::mouseClick(top->windowHandle(), Qt::LeftButton, modifiers,
                          clip->mapTo(top, clip->rect().center() + offset));
        // Past the double-click interval.
        testsupport::spinEventLoop(500);
    };
    clickAt(QPoint(60, -40), Qt::NoModifier);
    EXPECT_NEAR(scroll->magnification(), 2, 1e-6);
    const Point clicked = magnifier->mouseDescriptor()->mouseUpPoint;
    const Point centre = view->documentView()->inverseTransformPoint(scroll->currentCenterPoint());
    EXPECT_NEAR(centre.x, clicked.x, 2);
    EXPECT_NEAR(centre.y, clicked.y, 2);

    clickAt(QPoint(), Qt::AltModifier);
    EXPECT_NEAR(scroll->magnification(), 1, 1e-6);

    scroll->setMagnificationPreserveCenter(80, true);
    testsupport::spinEventLoop(50);
    clickAt(QPoint(), Qt::NoModifier);
    EXPECT_NEAR(scroll->magnification(), 100, 1e-6);
    manager->setBaseEditMode(nullptr);
}

namespace {

// A mode that takes typed text, as the text edit mode does.
class TypingMode : public VRNEditMode, public TextInputClient
{
    PLATFORM_OBJECT(TypingMode, VRNEditMode)
public:
    QString typed;
    int escapes = 0;
    void insertText(const QString &text, const Range &) override { typed += text; }
    void setMarkedText(const QString &, const Range &, const Range &) override {}
    void unmarkText() override {}
    bool hasMarkedText() const override { return false; }
    Range markedRange() const override { return Range(Range::NotFound, 0); }
    Range selectedRange() const override { return Range(Range::NotFound, 0); }
    QString substringForProposedRange(const Range &, Range *) override { return {}; }
    QStringList validAttributesForMarkedText() const override { return {}; }
    Rect firstRectForCharacterRange(const Range &, Range *) override { return {}; }
    qint64 characterIndexForPoint(const Point &) override { return 0; }
    bool abortCurrentAction() override
    {
        ++escapes;
        return false;
    }
};

PLATFORM_DEFINE_CLASS(TypingMode, [](Class &) {})

} // namespace

// While a text-input mode is active, keys (the space bar too) are typed into
// it; Escape goes to the edit-mode manager.
TEST(LayoutViewWindow, KeysReachTheActiveTextInputMode)
{
    const auto shown = openDocument(1);
    ASSERT_TRUE(shown);
    ASSERT_TRUE(shown->imposed(1));
    const auto manager = VRNEditModeManager::sharedEditModeManager();
    auto hand = manager->editModeWithIdentifier(QStringLiteral("VRNHandEditModeIdentifier"));
    if (!hand) {
        hand = create<VRNEditMode>();
        hand->setIdentifier(QStringLiteral("VRNHandEditModeIdentifier"));
        manager->addEditMode(hand);
    }
    const auto typing = create<TypingMode>();
    typing->setIdentifier(QStringLiteral("LayoutViewTestTyping"));
    manager->addEditMode(typing);
    ASSERT_TRUE(manager->pushEditModeToStack(typing, nullptr));
    ASSERT_EQ(manager->activeEditMode(), typing);

    const auto view = shown->view();
    shown->window->makeFirstResponder(view);
    QWidget *target = view->widget();
    QTest::keyClicks(target, QStringLiteral("ab c"));
    testsupport::spinEventLoop(20);
    EXPECT_EQ(typing->typed, QStringLiteral("ab c"));
    EXPECT_NE(manager->activeEditMode(), hand);
    QTest::keyClick(target, Qt::Key_Escape);
    testsupport::spinEventLoop(20);
    EXPECT_EQ(typing->escapes, 1);
    EXPECT_EQ(typing->typed, QStringLiteral("ab c"));
    typing->popFromStack();
}

// A document with two cover pages offers all four editors; the cover and
// layout editor names the cover pages and numbers the layout pages from 1.
TEST(LayoutViewWindow, TheCoverAndLayoutEditorShowsTheCoverBeforeThePages)
{
    const auto shown = openDocument(3, 2);
    ASSERT_TRUE(shown);
    ASSERT_TRUE(shown->document->model()->hasCover());
    const auto pane = shown->pane();
    EXPECT_EQ(chooserTitles(*pane),
              QStringList({"Layout Pages", "Master Pages", "Cover", "Cover and Layout Pages"}));
    const auto chooser = pane->editorViewControllerSelector();
    pane->chooseEditor(
        chooser->itemAtIndex(chooser->indexOfItemWithRepresentedObject(CoverLayoutEditor)).get());
    ASSERT_TRUE(testsupport::spinUntil(
        [&] { return shown->pane() && shown->pane()->identifier() == CoverLayoutEditor; }));
    const auto model = shown->document->model();
    const auto cover = std::dynamic_pointer_cast<KPLPageLayoutManager>(model->coverPageManager());
    const auto layout = std::dynamic_pointer_cast<KPLPageLayoutManager>(model->layoutPageManager());
    ASSERT_TRUE(cover && layout);
    const qint64 coverPages = cover->countOfPageRepresentations();
    ASSERT_EQ(coverPages, 2);
    // Every spread of both sequences stands on a sheet, the cover's first.
    ASSERT_TRUE(shown->imposed(quint64(cover->countPageContainerRepresentations() +
                                       layout->countPageContainerRepresentations())));
    const auto view = shown->view();
    EXPECT_EQ(view->objectClass().name(), QStringLiteral("DDVCoverLayoutDocView"));
    EXPECT_EQ(view->numberOfEditorObjects(), quint64(2 + 3));
    EXPECT_EQ(view->displayObjectForEditorObjectIndex(0).toString(), QStringLiteral("Cover"));
    EXPECT_EQ(view->displayObjectForEditorObjectIndex(1).toString(), QStringLiteral("Cover"));
    EXPECT_EQ(view->displayObjectForEditorObjectIndex(2).toLongLong(), 1);
    EXPECT_EQ(view->displayObjectForEditorObjectIndex(99).toLongLong(), 3);
    EXPECT_EQ(view->editorObjectIndexForDisplayObject(QVariant(1)), 2u);
    EXPECT_EQ(view->editorObjectForIndex(1), cover->pageRepresentations().at(1));
    EXPECT_EQ(view->editorObjectForIndex(2), layout->pageRepresentations().first());
    EXPECT_EQ(view->indexOfEditorObject(layout->pageRepresentations().at(2)), 4u);

    view->setCurrentEditorObjectIndex(3, false);
    testsupport::spinEventLoop(50);
    EXPECT_EQ(pageAtCentre(*view), 3u);
    const QString path =
        testsupport::screenshotPath(QStringLiteral("layout-view-cover-layout.png"));
    shown->window->widget()->grab().save(path);
    std::printf("screenshot: %s\n", qPrintable(path));
}
