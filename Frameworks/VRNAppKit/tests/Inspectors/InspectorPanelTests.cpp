/*
 * Checks how panes stack inside an inspector, how inspectors share a panel, and how a sub-pane
 * ends a typed edit. The small classes below stand in for real inspectors and panes: they have
 * fixed sizes and record the calls made to them, and the tests compare those records with the
 * state that the panel, registry and views report. Objects go in through an inspector or sub-pane
 * and are read back from whatever received them. The panel tests click and type into real Qt
 * windows, so they wait for exposure and run the event loop before reading results that depend on
 * it.
 */
#include "AppKit/Inspectors/VRNAbstractSubPaneViewController.h"
#include "AppKit/Inspectors/VRNInspectorPanel.h"
#include "AppKit/Inspectors/VRNInspectorRegistry.h"
#include "Documents/Document.h"

#include "Interface/Application.h"
#include "Interface/Event.h"
#include "Interface/TabView.h"
#include "Interface/TextField.h"
#include "Interface/View.h"
#include "Interface/Window.h"
#include "Runtime/Error.h"
#include "Runtime/Exception.h"
#include "TestSupport.h"

#include <QDir>
#include <QStringList>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <cstdio>

using namespace platform;

namespace {

// An inspector whose title is its identifier and whose minimum width is set by the test. It counts
// its activations, so a test can tell a real change of selection from an ignored one.
class LabelInspector : public VRNInspectorController
{
    PLATFORM_OBJECT(LabelInspector, VRNInspectorController)
    LabelInspector() = default;
    LabelInspector(QString identifier, double minimumWidth)
        : m_identifier(std::move(identifier)), m_minimumWidth(minimumWidth)
    {
        // The title is taken from the member because the parameter has already been moved from at
        // this point.
        setTitle(m_identifier);
    }
    QString inspectorIdentifier() const override { return m_identifier; }
    // The height is the same for every instance, so two of these inspectors differ only in the
    // width they ask for.
    Size minimumSize() const override { return {m_minimumWidth, 120}; }
    void inspectorDidBecomeActive() override { ++activations; }
    int activations = 0;

protected:
    void loadView() override
    {
        auto view = create<View>(Rect(0, 0, 240, 300));
        view->addSubview(create<TextField>(Rect(10, 250, 200, 24)));
        setView(view);
    }

private:
    QString m_identifier;
    double m_minimumWidth = 0;
};
PLATFORM_DEFINE_CLASS(LabelInspector, [](Class &) {})

struct Provider : VRNInspectorProviderProtocol
{
    // New inspectors are created on each call, so no instance is shared between panels. The order
    // matters to the test: Geometry is added first and is expected to be the initial selection,
    // while Colours is the wider one and sets the expected panel width of 220.
    bool addInspectorControllersToInspectorPanel(VRNInspectorPanelController &panel,
                                                 Error *) override
    {
        panel.addInspectorController(create<LabelInspector>("Geometry", 180));
        panel.addInspectorController(create<LabelInspector>("Colours", 220));
        return true;
    }
};

// A pane of a given height that shows only objects of one class.
class ClassPane : public VRNInspectorPaneController
{
    PLATFORM_OBJECT(ClassPane, VRNInspectorPaneController)
    ClassPane() = default;
    // A null class means that the pane accepts every object. The height becomes that of the loaded
    // view, which lets a test work out the height of the whole stack.
    ClassPane(QString identifier, const Class *accepted, double height)
        : m_identifier(std::move(identifier)), m_accepted(accepted), m_height(height)
    {
        setTitle(m_identifier);
    }
    QString paneIdentifier() const override { return m_identifier; }
    // Enabled without an inspected window, so it shows what it accepts.
    bool validate() override { return true; }
    // Keeps the incoming order. The null check comes first, so a pane without a class never calls
    // isKindOf; with a class, instances of its subclasses pass as well.
    QList<ObjectPtr> filteredObjectsToInspect(const QList<ObjectPtr> &objects) override
    {
        QList<ObjectPtr> kept;
        for (const auto &object : objects)
            if (!m_accepted || object->isKindOf(*m_accepted))
                kept.append(object);
        return kept;
    }
    // The moves the inspector told: "will"/"did" with the inspector's title
    // ("none" for leaving), and whether the pane belonged to it then.
    void
    inspectorPaneControllerWillMoveToInspectorController(VRNInspectorController *inspector) override
    {
        // Membership is read during the call itself, so each entry also proves the order of
        // events. Joining "Panes" must give "will Panes out" and then "did Panes in"; if the pane
        // were attached before the first notice, that entry would end in "in".
        moves << QStringLiteral("will %1 %2")
                     .arg(inspector ? inspector->title() : QStringLiteral("none"))
                     .arg(inspectorController() ? "in" : "out");
    }
    void
    inspectorPaneControllerDidMoveToInspectorController(VRNInspectorController *inspector) override
    {
        moves << QStringLiteral("did %1 %2")
                     .arg(inspector ? inspector->title() : QStringLiteral("none"))
                     .arg(inspectorController() ? "in" : "out");
    }
    QStringList moves;

protected:
    void loadView() override { setView(create<View>(Rect(0, 0, 240, m_height))); }

private:
    QString m_identifier;
    // Not owned: the class description must outlive the pane. The test passes the address of a
    // static class.
    const Class *m_accepted = nullptr;
    // The 50 remains only in a default-constructed pane, since the other constructor always sets a
    // height.
    double m_height = 50;
};
PLATFORM_DEFINE_CLASS(ClassPane, [](Class &) {})

} // namespace

TEST(InspectorPanes, PanesStackShowTheirObjectsAndCollapseToTheirHeaders)
{
    Application::sharedApplication();
    auto panel = VRNInspectorPanelController::inspectorPanel();
    auto inspector = create<VRNInspectorController>();
    inspector->setTitle("Panes");
    panel->addInspectorController(inspector);
    auto all = create<ClassPane>("All", nullptr, 80);
    auto windows = create<ClassPane>("Windows", &Window::staticClass(), 60);
    inspector->addPaneController(all);
    inspector->addPaneController(windows);
    auto list = inspector->paneListView();
    ASSERT_TRUE(list);
    const double header = VRNInspectorPaneView::HeaderHeight;
    // Each open pane adds its header and its view: two headers plus 80 and 60, so 140 above the
    // headers.
    EXPECT_EQ(list->calculatedHeight(), 2 * header + 80 + 60);

    auto window = create<Window>(Rect(0, 0, 10, 10), TitledWindowMask);
    // The plain object is no Window, so the second pane drops it while the first keeps both.
    inspector->inspectObjects({create<Object>(), window});
    EXPECT_EQ(all->inspectedObjects().size(), 2);
    EXPECT_EQ(windows->inspectedObjects(), QList<ObjectPtr>{window});

    // A click on the disclosure button collapses the pane to its header.
    panel->showWindow(nullptr);
    (void)QTest::qWaitForWindowExposed(panel->window()->widget());
    auto paneView = inspector->paneViewForPaneController(*all);
    ASSERT_TRUE(paneView);
    auto disclosure = paneView->headerView()->disclosureButton();
    // The click goes to the button's own widget, so the point is in the button's coordinates, not
    // the window's.
    QTest::mouseClick(disclosure->widget(), Qt::LeftButton, {}, QPoint(6, 6));
    EXPECT_TRUE(paneView->isCollapsed());
    EXPECT_EQ(disclosure->state(), VRNDisclosureState::Collapsed);
    // The collapsed state is set at once, but the height is animated. Reading the layout before
    // the animation ends could give a height in between, so the test waits, for 3000 ms at most.
    ASSERT_TRUE(testsupport::spinUntil([&] { return !paneView->isAnimating(); }, 3000));
    // The 80 of the first pane's view is gone but its header stays: two headers plus 60. The
    // second pane therefore starts exactly one header down the list.
    EXPECT_EQ(list->calculatedHeight(), 2 * header + 60);
    EXPECT_EQ(inspector->paneViewForPaneController(*windows)->frame().minY(), header);
    // The picture is for a person to look at; no check reads it. It is taken before the removal
    // below, so it shows one collapsed and one open pane.
    const QString shot = testsupport::screenshotPath(QStringLiteral("inspector-panes.png"));
    panel->window()->widget()->grab().save(shot);
    std::printf("screenshot: %s\n", qPrintable(shot));

    inspector->removePaneController(all);
    EXPECT_EQ(inspector->paneControllers(), QList<VRNInspectorPaneControllerPtr>{windows});
    // Removal takes the header away too, unlike collapsing, which leaves one header plus 60.
    EXPECT_EQ(list->calculatedHeight(), header + 60);
    EXPECT_FALSE(all->inspectorController());
    // Each pane was told before and after it joined, and before and after
    // it left.
    EXPECT_EQ(all->moves,
              QStringList({"will Panes out", "did Panes in", "will none in", "did none out"}));
    EXPECT_EQ(windows->moves, QStringList({"will Panes out", "did Panes in"}));
    EXPECT_THROW(inspector->addPaneController(nullptr), AssertionFailure);

    // The panel draws its own title bar, whose close button closes it.
    auto inspectorWindow = std::static_pointer_cast<VRNInspectorPanel>(panel->window());
    auto close = inspectorWindow->closeButton();
    ASSERT_TRUE(close);
    EXPECT_EQ(close->superview(), inspectorWindow->frameView());
    // The expected y is read from the content view's height instead of being fixed, so the check
    // holds for whatever size the panel has taken.
    EXPECT_EQ(close->frame(), Rect(3, inspectorWindow->contentView()->frame().height(), 13, 16));
    // The click is sent to the native window, and Qt then finds the widget under it. The point,
    // near the middle of the 13 by 16 button, must therefore be mapped to window coordinates
    // first. This also shows that nothing covers the button.
    const QPoint at = close->widget()->mapTo(inspectorWindow->widget(), QPoint(6, 8));
    QTest::mouseClick(inspectorWindow->widget()->windowHandle(), Qt::LeftButton, {}, at);
    testsupport::spinEventLoop(20);
    EXPECT_FALSE(inspectorWindow->isVisible());
}

TEST(InspectorPanel, ProvidersFillTabsThatShowTheInspectedObjects)
{
    Application::sharedApplication();
    auto registry = VRNInspectorRegistry::sharedRegistry();
    // The test keeps its own reference because the same provider is needed again to unregister it
    // at the end.
    auto provider = std::make_shared<Provider>();
    registry->registerInspectorProvider(provider);
    Error error;
    ASSERT_TRUE(registry->showAllInspectorPanels(&error));
    ASSERT_EQ(registry->inspectorPanelControllers().size(), 1);
    auto panel = registry->inspectorPanelControllers().first();
    ASSERT_EQ(panel->inspectorControllers().size(), 2);
    EXPECT_EQ(panel->tabView()->numberOfTabViewItems(), 2);
    EXPECT_EQ(panel->selectedInspectorController()->inspectorIdentifier(), "Geometry");

    // Objects of the last recalculation reach every inspector.
    registry->clearInspectionSet();
    for (const auto &inspector : panel->inspectorControllers())
        EXPECT_TRUE(inspector->inspectedObjects().isEmpty());

    panel->selectInspectorControllerWithIdentifier("Colours");
    auto colours = std::static_pointer_cast<LabelInspector>(
        panel->inspectorControllerForIdentifier("Colours"));
    EXPECT_EQ(panel->selectedInspectorController(), colours);
    // Exactly one activation: Colours was not active while Geometry was selected, and choosing it
    // told it once.
    EXPECT_EQ(colours->activations, 1);
    panel->selectInspectorControllerWithIdentifier("Nothing"); // ignored
    EXPECT_EQ(panel->selectedInspectorController(), colours);
    // The widest minimum width of all inspectors, the selected one's height.
    EXPECT_EQ(panel->minimumContentSizeForInspectorController(*colours).width, 220);
    // The panel's saved state names the selected inspector by identifier, not by its position
    // among the tabs.
    EXPECT_EQ(panel->window()->encodeRestorableState().value("inspectorIdentifier").toString(),
              "Colours");

    // Escape does nothing in the panel.
    auto window = panel->window();
    (void)QTest::qWaitForWindowExposed(window->widget());
    testsupport::spinEventLoop(20);
    const QString shot = testsupport::screenshotPath(QStringLiteral("inspector-panel.png"));
    window->widget()->grab().save(shot);
    std::printf("screenshot: %s\n", qPrintable(shot));
    // Escape is tried by two routes, as a Qt key press on the widget and as a platform event
    // handed straight to the window, so neither may close the panel.
    QTest::keyClick(window->widget(), Qt::Key_Escape);
    window->sendEvent(
        Event::keyEvent(EventType::KeyDown, {}, 0, 0, window, "\x1b", "\x1b", false, 53));
    EXPECT_TRUE(window->isVisible());

    // Hiding keeps the panel; closing takes it out of the registry.
    EXPECT_TRUE(registry->hideAllInspectorPanels());
    EXPECT_FALSE(registry->hasVisibleInspectorPanels());
    ASSERT_TRUE(registry->showAllInspectorPanels(&error));
    // Still one panel after hiding and showing again: the hidden one is reused and the provider
    // does not cause a second.
    EXPECT_EQ(registry->inspectorPanelControllers().size(), 1);
    window->performClose(nullptr);
    EXPECT_TRUE(registry->inspectorPanelControllers().isEmpty());
    EXPECT_TRUE(panel->inspectorControllers().isEmpty());
    // The registry is shared by the whole process, so a provider left in it would add its
    // inspectors to panels shown by later tests.
    registry->unregisterInspectorProvider(provider);
}

// Removing an inspector before the selected one keeps the same inspector
// selected; removing the selected one selects a neighbour.
TEST(InspectorPanel, RemovingAnEarlierInspectorKeepsTheSelection)
{
    auto panel = VRNInspectorPanelController::inspectorPanel();
    QList<VRNInspectorControllerPtr> inspectors;
    for (const char *name : {"A", "B", "C", "D"})
        inspectors.append(create<LabelInspector>(name, 100));
    panel->addInspectorControllers(inspectors);
    panel->selectInspectorControllerWithIdentifier("C");
    // C moves from index 2 to 1 here. If the panel kept the bare index 2, the selection would jump
    // to D, since the list is now B, C, D.
    panel->removeInspectorController(inspectors[0]);
    EXPECT_EQ(panel->selectedInspectorController(), inspectors[2]);
    panel->removeInspectorController(inspectors[1]);
    EXPECT_EQ(panel->selectedInspectorController(), inspectors[2]);
    panel->removeInspectorController(inspectors[2]);
    // D is the only inspector left, so it is the only possible neighbour.
    EXPECT_EQ(panel->selectedInspectorController(), inspectors[3]);
    EXPECT_EQ(panel->inspectorControllers().size(), 1);
    panel->close();
}

TEST(InspectorSubPanes, SizeDocumentAndAbstractAnswers)
{
    auto subPane = VRNInspectorPlaceholderSubPane::noSelection();
    // The size comes from the loaded view, so it is empty until view() is called and 220 by 60
    // afterwards.
    EXPECT_EQ(subPane->minSize(), Size());
    subPane->view();
    EXPECT_EQ(subPane->minSize(), Size(220, 60));
    EXPECT_FALSE(subPane->supportsMultipleSelection());
    EXPECT_TRUE(VRNInspectorPlaceholderSubPane::multiSelection()->supportsMultipleSelection());
    // The base class has no identifier of its own and throws when asked, so a concrete sub-pane
    // has to override it.
    EXPECT_THROW(create<VRNAbstractSubPaneViewController>()->identifier(), Exception);

    // Not a document: none.
    subPane->inspectDocument(create<Object>());
    EXPECT_FALSE(subPane->inspectedDocument());
    // The objects go to the array controller, all of them selected.
    ASSERT_TRUE(subPane->inspectedObjectsController());
    subPane->inspectObjects({create<Object>(), create<Object>()});
    EXPECT_EQ(subPane->inspectedObjects().size(), 2);
    EXPECT_EQ(subPane->inspectedObjectsController()->selectedObjects().size(), 2);
    subPane->inspectObjects({});
    EXPECT_TRUE(subPane->inspectedObjects().isEmpty());
    EXPECT_TRUE(subPane->inspectedObjectsController()->content().isEmpty());
}

// A sub-pane with one field, as the style editors of the panes have them.
class FieldSubPane : public VRNAbstractSubPaneViewController
{
    PLATFORM_OBJECT(FieldSubPane, VRNAbstractSubPaneViewController)
    QString identifier() const override { return QStringLiteral("Field"); }
    bool supportsMultipleSelection() const override { return true; }
    // Created with the object rather than in loadView, so the field exists before the view does.
    std::shared_ptr<TextField> field = create<TextField>(Rect(10, 10, 160, 24));
    QStringList taken;

protected:
    void loadView() override
    {
        auto view = create<View>(Rect(0, 0, 180, 44));
        // Records the text only when an edit ends, which makes the list show when a commit
        // happened and not just that keys were typed. The callback holds a plain pointer to the
        // sub-pane, so the sub-pane must still exist whenever the field ends an edit.
        field->didEndEditing = [this](TextField &edited) { taken.append(edited.stringValue()); };
        view->addSubview(field);
        setView(view);
    }
};
PLATFORM_DEFINE_CLASS(FieldSubPane, [](Class &) {})

TEST(InspectorSubPanes, TheTypedTextIsCommittedBeforeAnotherDocumentIsInspected)
{
    Application::sharedApplication();
    auto subPane = create<FieldSubPane>();
    auto window = create<Window>(Rect(0, 0, 400, 100), TitledWindowMask);
    window->setContentSize({400, 100});
    // Asking for the view loads it, which also installs the callback that fills the list of taken
    // texts.
    window->contentView()->addSubview(subPane->view());
    // A field of the window outside the sub-pane is not the sub-pane's edit.
    auto outside = create<TextField>(Rect(200, 10, 160, 24));
    window->contentView()->addSubview(outside);
    window->makeKeyAndOrderFront(nullptr);
    (void)QTest::qWaitForWindowExposed(window->widget());

    auto first = create<Document>();
    auto second = create<Document>();
    subPane->inspectDocument(first);
    ASSERT_TRUE(outside->selectText(nullptr));
    QTest::keyClicks(outside->currentEditor()->widget(), QStringLiteral("7"));
    // Succeeds because the sub-pane has no edit of its own. The other field's editor must still be
    // open afterwards; a commit that ended any edit in the window would close it.
    EXPECT_TRUE(subPane->commitEditing());
    EXPECT_TRUE(outside->currentEditor());

    ASSERT_TRUE(subPane->field->selectText(nullptr));
    QTest::keyClicks(subPane->field->currentEditor()->widget(), QStringLiteral("12.5"));
    EXPECT_TRUE(subPane->taken.isEmpty());
    // The same document again commits nothing; another one commits first.
    subPane->inspectDocument(first);
    EXPECT_TRUE(subPane->taken.isEmpty());
    subPane->inspectDocument(second);
    // The edit ends while switching, so the text typed for the first document is delivered once
    // and is not left pending for the second. The field keeps the text but has no editor any more.
    EXPECT_EQ(subPane->taken, QStringList{"12.5"});
    EXPECT_EQ(subPane->field->stringValue(), "12.5");
    EXPECT_FALSE(subPane->field->currentEditor());
    EXPECT_EQ(subPane->inspectedDocument(), second);
    window->close();
}
