/*
 * These tests drive the editor system from the bottom up: a registry that maps identifiers to pane
 * classes, then windows whose split view tree changes as panes are added, replaced, closed or
 * restored. Most checks compare a short text form of the tree, so one string covers nesting, order
 * and the current pane together. Counters on the notification centre show which changes are
 * announced and which stay silent. The last two tests belong together: the first saves a window
 * and starts this same program again, and the second, run in that process, restores the window and
 * prints its tree for the first to compare.
 */
#include "EditorFixtures.h"

#include "AppKit/GenericEditorSystem/VRNEditorWindow.h"
#include "Foundation/NotificationCenter.h"
#include "Interface/Application.h"
#include "Interface/Menu.h"
#include "Interface/Window.h"
#include "Runtime/Exception.h"

#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdio>

using namespace platform;

// A second editor class under A's identifier.
TEST_PANE(TestPaneSharingA, 0.9, 0.6, 0.6)
PLATFORM_DEFINE_CLASS(TestPaneSharingA, [](Class &c) {
    // The identifier "A" is the one TestPaneA uses, so the two classes compete for a single
    // registry entry. The differing title makes it visible which one won.
    c.setClassSide<VRNEditorViewControllerClassSide>(
        std::make_shared<VRNEditorViewControllerClassSide>("A", "Editor A too", 4));
})

namespace {

// Counts the notifications of one name while it lives.
struct Counter
{
    // The observer block captures this, so a counter has to stay at the address where it was built
    // while it observes. The tests keep each one as a local variable, and it stops counting at the
    // end of the test.
    explicit Counter(const QString &name)
    {
        token = NotificationCenter::defaultCenter()->addObserver(name, nullptr,
                                                                 [this](const NotificationPtr &n) {
                                                                     ++count;
                                                                     last = n;
                                                                 });
    }
    // Without the removal, a later notification would call into a counter that no longer exists.
    ~Counter() { NotificationCenter::defaultCenter()->removeObserver(token); }
    int count = 0;
    NotificationPtr last;
    NotificationCenter::ObserverToken token;
};

// The short form of the tree: V or H for the direction of a split, its children between brackets
// and separated by bars, and a star after the current pane. "V[H[A|B]|C*]" is A over B, with C
// beside them and current.
QString layout(const std::shared_ptr<VRNEditorWindowController> &controller)
{
    return controller->editorWindow()->splitViewTree()->treeDescription();
}

// The whole stored tree with orientation, identifiers and the current pane.
QString fullDescription(const VRNSplitViewStructureNode &node)
{
    // A node marked as a group takes the bracket form below even when it has no children, so an
    // empty split is not printed as a pane.
    if (node.isLeaf() && !node.isGroup())
        return QStringLiteral("%1(%2)%3")
            .arg(node.representedObject().toString(), node.viewIdentifier(),
                 node.isCurrent() ? QStringLiteral("*") : QString());
    QStringList children;
    for (const auto &child : node.childNodes())
        children.append(fullDescription(*child));
    // With view identifiers x, y and z, a vertical split of A and a current C gives
    // "V{x}[A(y),C(z)*]". Unlike the short form, this one also shows a difference in view
    // identifiers alone.
    return QStringLiteral("%1{%2}[%3]")
        .arg(node.isVertical() ? "V" : "H", node.viewIdentifier(), children.join(','));
}

VRNSplitViewStructureNodePtr leaf(const QString &identifier)
{
    return create<VRNSplitViewStructureNode>(identifier);
}

VRNSplitViewStructureNodePtr group(bool vertical,
                                   const QList<VRNSplitViewStructureNodePtr> &children)
{
    // The node becomes a split only through setIsGroup; the text given here is just its
    // represented object. Children are appended in the order given, which is their order on
    // screen.
    auto node = create<VRNSplitViewStructureNode>(QStringLiteral("split"));
    node->setIsGroup(true);
    node->setIsVertical(vertical);
    for (const auto &child : children)
        node->appendChild(child);
    return node;
}

QVariantMap stateWithTree(const VRNSplitViewStructureNodePtr &root)
{
    // The tree is stored in encoded form, under the key from which restoreEditorsWithState takes
    // the layout.
    return {{QStringLiteral("splitViewTreeDescription"), root->encode()}};
}

QString savedScreenshot(QWidget *widget, const QString &name)
{
    const QString path = testsupport::screenshotPath(name);
    widget->grab().save(path);
    // The path is printed so that the picture can be found from the test output. No test compares
    // the image itself.
    std::printf("screenshot: %s\n", qPrintable(path));
    return path;
}

} // namespace

TEST(EditorRegistry, FirstClassPerIdentifierWinsAndRemovalIsAlwaysPosted)
{
    // A registry of its own keeps the counts below independent of the panes registered with the
    // shared one.
    auto registry = create<VRNEditorViewControllerRegistry>();
    Counter added(VRNEditorViewControllerRegistry_ClassAdded);
    Counter removed(VRNEditorViewControllerRegistry_ClassRemoved);

    EXPECT_EQ(registry->classNamesSortedByDisplayRanking(), QStringList());
    EXPECT_TRUE(registry->menuItemsWithTarget(nullptr, "addVerticalView:").empty());
    EXPECT_TRUE(registry->documentEditorViewControllers().isEmpty());

    // The classes are registered out of rank order on purpose. The sorted result further down can
    // then not come from the order of registration.
    registry->registerViewControllerClass(TestPaneUnranked::staticClass());
    registry->registerViewControllerClass(TestPaneC::staticClass());
    registry->registerViewControllerClass(TestPaneA::staticClass());
    EXPECT_EQ(added.count, 3);
    registry->registerViewControllerClass(TestPaneB::staticClass());
    EXPECT_EQ(added.count, 4);
    // A second class under A's identifier: ignored, nothing posted.
    registry->registerViewControllerClass(TestPaneSharingA::staticClass());
    EXPECT_EQ(added.count, 4);
    EXPECT_EQ(registry->classWithIdentifier("A"), &TestPaneA::staticClass());

    // Two kinds of refusal are told apart: the plain editor base class raises an Exception, while
    // a class that is no editor at all fails an assertion.
    EXPECT_THROW(registry->registerViewControllerClass(VRNEditorViewController::staticClass()),
                 Exception);
    EXPECT_THROW(registry->registerViewControllerClass(View::staticClass()), AssertionFailure);
    EXPECT_THROW(
        VRNEditorViewControllerRegistry::setDefaultViewControllerClass(&View::staticClass()),
        AssertionFailure);
    // Four entries remain: the duplicate for A and the refused classes have left nothing behind.
    EXPECT_EQ(registry->numberOfClasses(), 4);

    // Ranked kinds first, the kind without rank last.
    EXPECT_EQ(registry->classNamesSortedByDisplayRanking(),
              (QStringList{"TestPaneA", "TestPaneB", "TestPaneC", "TestPaneUnranked"}));
    const auto items = registry->menuItemsWithTarget(nullptr, "addVerticalView:");
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0]->title(), "Editor A");
    EXPECT_EQ(items[0]->representedObject().toString(), "A");
    EXPECT_EQ(items[0]->action(), "addVerticalView:");
    // The null target passed in is kept as it is. The represented object carries the identifier,
    // which is what the add actions of the window controller read from the item.
    EXPECT_FALSE(items[0]->target());
    EXPECT_EQ(registry->documentEditorViewControllers().size(), 4);
    auto made = registry->createViewControllerForIdentifier("C");
    ASSERT_TRUE(made);
    EXPECT_EQ(made->className(), "TestPaneC");
    EXPECT_EQ(made->title(), "Editor C");
    // An unknown identifier yields null rather than an exception, so callers have to check the
    // result.
    EXPECT_FALSE(registry->createViewControllerForIdentifier("nothing"));

    // Removal goes by identifier and is posted even for a class never
    // registered.
    registry->unregisterViewControllerClass(TestPaneB::staticClass());
    EXPECT_EQ(removed.count, 1);
    EXPECT_EQ(removed.last->userInfo().value("className").toString(), "TestPaneB");
    EXPECT_FALSE(registry->classWithIdentifier("B"));
    // B is already gone here, yet the count still rises from 1 to 2. Observers therefore can't
    // take the notification as proof that an entry existed.
    registry->unregisterViewControllerClass(TestPaneB::staticClass());
    EXPECT_EQ(removed.count, 2);

    // Unregistering the class that lost A's identifier leaves A's entry; the
    // removal is still posted, naming the class given.
    registry->unregisterViewControllerClass(TestPaneSharingA::staticClass());
    EXPECT_EQ(removed.count, 3);
    EXPECT_EQ(removed.last->userInfo().value("className").toString(), "TestPaneSharingA");
    EXPECT_EQ(registry->classWithIdentifier("A"), &TestPaneA::staticClass());
    registry->unregisterViewControllerClass(TestPaneA::staticClass());
    EXPECT_FALSE(registry->classWithIdentifier("A"));
}

TEST(EditorWindow, PanesAreAddedAtTheRootRemovedLevelByLevelAndReplacedInPlace)
{
    auto controller = makeEditorWindow("A");
    auto window = controller->editorWindow();
    controller->showWindow(nullptr);
    ASSERT_EQ(window->editorViewControllers().size(), 1);
    auto a = window->editorViewControllers().first();
    EXPECT_EQ(window->currentEditorViewController(), a);
    // A pane that is alone in its window refuses to close. The answer turns to true below as soon
    // as B is added.
    EXPECT_FALSE(a->canClose());
    // The counter starts after the window is set up, so the first pane is not part of the counts.
    Counter changes(VRNEditorWindowEditorViewControllersDidChangeNotification);

    // One pane side by side: the root turns horizontal and takes B below.
    auto b = controller->addHorizontalEditorControllerWithIdentifier("B", nullptr);
    ASSERT_TRUE(b);
    EXPECT_EQ(layout(controller), "H[A|B*]");
    EXPECT_TRUE(a->canClose());
    // Two panes stacked: adding beside wraps them in a new vertical root.
    auto c = controller->addVerticalEditorControllerWithIdentifier("C", nullptr);
    EXPECT_EQ(layout(controller), "V[H[A|B]|C*]");
    EXPECT_EQ(changes.count, 2);
    // An identifier without a registered class gives null and posts nothing, so the count stays at
    // 2.
    EXPECT_FALSE(controller->addVerticalEditorControllerWithIdentifier("unknown", nullptr));
    EXPECT_EQ(changes.count, 2);
    // New panes take half of the split view they go into.
    EXPECT_NEAR(c->view()->frame().width(), window->mainSplitView()->bounds().width() / 2, 1.5);

    // A replacing pane takes the old place on screen, and the end of the list.
    auto b2 = controller->replaceEditorViewController(a, "B");
    ASSERT_TRUE(b2);
    EXPECT_EQ(layout(controller), "V[H[B*|B]|C]");
    EXPECT_EQ(window->editorViewControllers(), (QList<VRNEditorViewControllerPtr>{b, c, b2}));
    EXPECT_EQ(window->currentEditorViewController(), b2);

    // Removing the panes of the nested split view removes it too; the pane
    // before the removed one in the list becomes current.
    controller->removeEditorViewController(b2);
    // The list was B, C, B2, so C comes before the removed B2 and becomes current, although B is
    // the neighbour on screen.
    EXPECT_EQ(window->currentEditorViewController(), c);
    controller->removeEditorViewController(b);
    // With B gone the H level is empty and disappears. The V root stays even with a single child.
    EXPECT_EQ(layout(controller), "V[C*]");
    // The count is taken just before the last close, because the removals above have been
    // announced.
    const int before = changes.count;
    c->close(); // the last pane: nothing is announced
    EXPECT_TRUE(window->editorViewControllers().isEmpty());
    EXPECT_EQ(changes.count, before);
    controller->close();
}

TEST(EditorWindow, ClosingAndExchangingGoThroughTheWindow)
{
    auto controller = makeEditorWindow("A");
    controller->showWindow(nullptr);
    auto a = controller->editorViewControllers().first();
    // The same item is validated twice, so only the number of panes can change the answer.
    auto close = create<MenuItem>("Close Pane", "close:");
    EXPECT_FALSE(a->validateUserInterfaceItem(*close)); // alone in its window
    auto b = controller->addVerticalEditorControllerWithIdentifier("B", nullptr);
    EXPECT_TRUE(a->validateUserInterfaceItem(*close));

    // The counter is created before the close, as the notification is sent while the close action
    // runs.
    Counter willClose(VRNEditorViewControllerWillCloseNotification);
    b->performCloseAction(nullptr);
    EXPECT_EQ(willClose.count, 1);
    EXPECT_EQ(controller->editorViewControllers().size(), 1);

    auto exchange = create<MenuItem>("Editor C", "exchangeViewController:");
    // The represented object names the kind of editor to switch to; the title is only for display.
    exchange->setRepresentedObject(QStringLiteral("C"));
    a->exchangeViewController(exchange.get());
    // Exchanging puts a new controller in place of the old one, so the list still holds one pane
    // but a no longer belongs to it. The pane has to be fetched again.
    ASSERT_EQ(controller->editorViewControllers().size(), 1);
    auto c = controller->editorViewControllers().first();
    EXPECT_EQ(c->identifier(), "C");
    // The static cast relies on "C" being registered for TestPaneC, which derives from TestPane.
    // The exchange has to ask the new pane to load its data at least once.
    EXPECT_GE(std::static_pointer_cast<TestPane>(c)->reloads, 1);
    // One pane left: closing it closes the window.
    c->performCloseAction(nullptr);
    EXPECT_FALSE(controller->window()->isVisible());
}

TEST(EditorWindow, AddActionsTakeTheIdentifierFromMenuItemsOnly)
{
    auto controller = makeEditorWindow("A");
    auto item = create<MenuItem>("Editor B", "addHorizontalView:");
    item->setRepresentedObject(QStringLiteral("B"));
    // The action is sent by its selector name, as a menu would do it, which also checks that the
    // controller answers to that name.
    EXPECT_TRUE(controller->tryToPerform("addHorizontalView:", item.get()));
    EXPECT_EQ(layout(controller), "H[A|B*]");
    // A plain view has no represented object to read an identifier from, so it stands for a sender
    // of the wrong type.
    auto wrong = create<View>();
    controller->addVerticalView(wrong.get()); // recorded as an error, nothing added
    EXPECT_EQ(controller->editorViewControllers().size(), 2);
    controller->close();
}

// An editor kind that is no longer registered comes back as the default
// editor instead of ending the restore of its level.
TEST(EditorWindow, RestoringAnUnregisteredKindFallsBackToTheDefaultEditor)
{
    auto controller = makeEditorWindow("A");
    // The default is set for the class as a whole, not for one registry, and has to be in place
    // before the restore resolves the unknown kind.
    VRNEditorViewControllerRegistry::setDefaultViewControllerClass(&TestPaneA::staticClass());
    // The unknown kind sits between two known ones. C in the result shows that the restore went on
    // after it, and A in the middle shows the fallback.
    auto root = group(true, {leaf("B"), leaf("NoLongerThere"), leaf("C")});
    // Index 2 is the leaf for C. The mark has to survive the replacement of its neighbour.
    root->childNodes()[2]->setIsCurrent(true);
    controller->restoreEditorsWithState(stateWithTree(root));
    EXPECT_EQ(layout(controller), "V[B|A|C*]");
    controller->close();
}

// A window with panes A | (B over C), C made current by a click, is saved;
// a second process restores it with the same tree, orientations,
// identifiers and current pane.
TEST(EditorWindow, SplitLayoutComesBackInASecondProcess)
{
    Application::sharedApplication();
    auto controller = makeEditorWindow(QString());
    auto window = controller->editorWindow();
    // All three settings serve the restore: the identifier names the window, the flag includes it
    // in the saved state, and the class name has to equal the one the second process registers.
    window->setIdentifier("org.vrn.test.EditorWindow");
    window->setRestorable(true);
    window->setRestorationClass("VRNDocumentEditorWindowController");
    controller->restoreEditorsWithState(
        stateWithTree(group(true, {leaf("A"), group(false, {leaf("B"), leaf("C")})})));
    controller->showWindow(nullptr);
    testsupport::spinEventLoop(50);
    // No leaf was marked as current in the state, and the first pane, A, is the one that ends up
    // current.
    EXPECT_EQ(layout(controller), "V[A*|H[B|C]]");

    // A real click into C's document view makes C current.
    auto panes = controller->editorViewControllers();
    // The panes are listed in the order of the tree, A, B, C, so index 2 below is C. The size
    // check stops the test before an index out of range.
    ASSERT_EQ(panes.size(), 3);
    auto c = std::static_pointer_cast<VRNDocumentEditorViewController>(panes[2]);
    QWidget *target = c->documentView()->widget();
    QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(20, 20));
    testsupport::spinEventLoop(50);
    EXPECT_EQ(window->currentEditorViewController(), c);
    EXPECT_EQ(layout(controller), "V[A|H[B|C*]]");
    savedScreenshot(window->widget(), "editor-window-split.png");

    // The description is taken after the click and just before saving, so it includes the star on
    // C.
    const QString expected = fullDescription(*window->splitViewTree());
    ASSERT_TRUE(Application::sharedApplication()->saveRestorableState());

    QProcess child;
    // The child inherits the whole environment and gets two variables more. SORVINA_RESTORE_CHILD
    // is the one its test looks for; without it that test skips itself and prints no tree.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("SORVINA_KEEP_XDG", "1");
    env.insert("SORVINA_RESTORE_CHILD", "1");
    child.setProcessEnvironment(env);
    // The same test program is started with a filter that picks the one restoring test. The filter
    // has to follow any renaming of that test.
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=EditorRestorationChild.RestoresTheSavedWindow"});
    // The limit is two minutes, in milliseconds. The output is read only after the child has
    // ended, so it is complete.
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString out = QString::fromUtf8(child.readAllStandardOutput());
    EXPECT_EQ(child.exitCode(), 0) << qPrintable(out);
    // The newline is part of the searched text, so a longer tree that merely begins like the
    // expected one does not match.
    EXPECT_TRUE(out.contains("RESTORED " + expected + "\n"))
        << qPrintable(out) << "\nexpected " << qPrintable(expected);
    controller->close();
}

// Runs only as the second process of the test above.
TEST(EditorRestorationChild, RestoresTheSavedWindow)
{
    // In an ordinary run of all tests nothing has been saved for this one, so it steps aside.
    if (!qEnvironmentVariableIsSet("SORVINA_RESTORE_CHILD"))
        GTEST_SKIP() << "runs as the second process of SplitLayoutComesBackInASecondProcess";
    // The saved tree holds only identifiers, so the pane classes have to be registered before the
    // windows are restored.
    registerTestPanes();
    // The restoration block hands back only the window. This list keeps the controllers alive, and
    // being static it can be used in a block that captures nothing.
    static std::vector<std::shared_ptr<VRNDocumentEditorWindowController>> restored;
    Application::registerRestorationClass(
        "VRNDocumentEditorWindowController", [](const QString &, const QVariantMap &) -> WindowPtr {
            auto controller = create<VRNDocumentEditorWindowController>(QString());
            restored.push_back(controller);
            return controller->window();
        });
    EXPECT_EQ(Application::sharedApplication()->restoreWindows(), 1);
    ASSERT_EQ(restored.size(), 1u);
    auto window = restored.front()->editorWindow();
    // The parent test searches for this exact line, including the word in front and the newline at
    // the end.
    std::printf("RESTORED %s\n", qPrintable(fullDescription(*window->splitViewTree())));
    testsupport::spinEventLoop(50);
    savedScreenshot(window->widget(), "editor-window-restored.png");
    // The windows are closed while their controllers still exist; only then does the list let go
    // of them.
    for (const auto &controller : restored)
        controller->close();
    restored.clear();
}
