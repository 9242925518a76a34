/*
 * Drives the AppKit extensions mostly through real widgets: value bindings, a tree controller, the
 * shared colour panel, toolbar items and the initial first responder. Small classes registered
 * with the runtime sit at the receiving end: a control or panel sends an action by name, and the
 * class records it or passes the value on through a binding. Tests with a window fill it, show it
 * and then let the event loop run, so that focus, clicks and key presses have taken effect before
 * the checks. The tree controller tests need no window.
 */
#include "AppKit/QORAppKitExtensions/ColorPanelExtensions.h"
#include "AppKit/QORAppKitExtensions/QORBindings.h"
#include "AppKit/QORAppKitExtensions/QORToolbarItem.h"
#include "AppKit/QORAppKitExtensions/QORTreeController.h"
#include "AppKit/QORAppKitExtensions/ViewControllerExtensions.h"
#include "Entities/QOREntityTree/QOREntityTree.h"

#include "Documents/ViewController.h"
#include "Interface/Application.h"
#include "Interface/Button.h"
#include "Interface/ColorPanel.h"
#include "Interface/Control.h"
#include "Interface/Slider.h"
#include "Interface/TextField.h"
#include "Interface/Toolbar.h"
#include "Interface/Window.h"
#include "LogCapture.h"
#include "Runtime/Class.h"
#include "Runtime/Exception.h"
#include "Runtime/Log.h"
#include "TestSupport.h"

#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QLineEdit>
#include <QSlider>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace platform;

namespace {

using testsupport::LogCapture;

// Asks for the shared application first, since Qt widgets need an application object. The window
// is only built here; callers add their views and then pass it to show().
std::shared_ptr<Window> shownWindow(double width, double height)
{
    Application::sharedApplication();
    auto window =
        create<Window>(Rect(80, 80, width, height), TitledWindowMask | ClosableWindowMask);
    return window;
}

// A timeout while waiting for exposure is ignored, so a test that depends on visibility has to
// check it itself. The extra turn of the event loop delivers what showing the window has queued,
// such as focus changes.
void show(const std::shared_ptr<Window> &window)
{
    window->makeKeyAndOrderFront(nullptr);
    (void)QTest::qWaitForWindowExposed(window->widget());
    testsupport::spinEventLoop(20);
}

// --- bindings

class Measure : public Object
{
    PLATFORM_OBJECT(Measure, Object)
public:
    double points() const { return m_points; }
    // The will/did pair around the assignment announces the change to observers of the key.
    // Without it a binding on "points" would not hear of a new value and the bound control would
    // keep the old one.
    void setPoints(double value)
    {
        willChangeValueForKey(QStringLiteral("points"));
        m_points = value;
        didChangeValueForKey(QStringLiteral("points"));
    }

private:
    double m_points = 0;
};

// Registering the property under a string key lets a binding read and write it by key path. The
// key must be the same string the setter announces.
PLATFORM_DEFINE_CLASS_NAMED(Measure, "KitExtensionsTestMeasure", [](Class &cls) {
    cls.addProperty(QStringLiteral("points"), &Measure::points, &Measure::setPoints);
})

// Points shown as centimetres; reversible unless made one-way.
class Centimetres : public ValueTransformer
{
public:
    explicit Centimetres(bool reversible) : m_reversible(reversible) {}
    QMetaType transformedValueType() const override { return QMetaType::fromType<double>(); }
    bool allowsReverseTransformation() const override { return m_reversible; }
    QVariant transformedValue(const QVariant &value) const override
    {
        // There are 72 points to an inch of 2.54 cm: 72 points give 2.54, and 720 / 2.54, about
        // 283.46 points, give 10.
        return value.toDouble() * 2.54 / 72;
    }
    QVariant reverseTransformedValue(const QVariant &value) const override
    {
        // The inverse of the conversion above: 4 cm become 4 * 72 / 2.54, about 113.39 points.
        // Whether a binding may use it is decided by allowsReverseTransformation().
        return value.toDouble() * 72 / 2.54;
    }

private:
    bool m_reversible;
};

// Sends each finished slider change back through the binding.
class SliderOwner : public Object
{
    PLATFORM_OBJECT(SliderOwner, Object)
public:
    QORBindings bindings;
    // Weak, so the owner does not keep the slider alive; changed() does nothing once the slider is
    // gone.
    std::weak_ptr<Slider> slider;
    void changed(Object *)
    {
        if (auto s = slider.lock())
            bindings.propagateValue(s->objectValue(), QStringLiteral("value"));
    }
};

// The name, colon included, must match the string given to setAction(), because the action is
// looked up by it.
PLATFORM_DEFINE_CLASS_NAMED(SliderOwner, "KitExtensionsTestSliderOwner", [](Class &cls) {
    cls.addAction(QStringLiteral("changed:"), &SliderOwner::changed);
})

TEST(Bindings, AUserEditGoesBackThroughTheReverseTransformer)
{
    auto window = shownWindow(300, 60);
    auto slider = create<Slider>(Rect(20, 20, 260, 24));
    // The range is set before the binding writes its first value, so that 4 lies inside it. The
    // maximum is also where the End key takes the slider later on.
    slider->setMinValue(0);
    slider->setMaxValue(10);
    window->contentView()->addSubview(slider);
    auto owner = create<SliderOwner>();
    owner->slider = slider;
    slider->setTarget(owner);
    slider->setAction(QStringLiteral("changed:"));

    auto model = create<Measure>();
    model->setPoints(72 / 2.54 * 4); // 4 cm
    std::weak_ptr<Slider> weakSlider = slider;
    // Binding delivers the current model value at once, already transformed, so the closure
    // receives 4 and not 113.39. It holds the slider weakly because the bindings object stores the
    // closure and should not own the control.
    owner->bindings.bind(QStringLiteral("value"), model, QStringLiteral("points"),
                         [weakSlider](const QVariant &value) {
                             if (auto s = weakSlider.lock())
                                 s->setDoubleValue(value.toDouble());
                         },
                         {std::make_shared<Centimetres>(true), {}});
    EXPECT_NEAR(slider->doubleValue(), 4, 1e-9);
    show(window);

    // The user takes the slider to its end: 10 cm reach the model as points,
    // and the model's answer comes back to the slider.
    auto *qslider = qobject_cast<QSlider *>(slider->controlWidget());
    ASSERT_TRUE(qslider);
    // Key events work on the focused widget; End moves a QSlider to its maximum, here 10.
    qslider->setFocus();
    QTest::keyClick(qslider, Qt::Key_End);
    testsupport::spinEventLoop(20);
    // The edit has made the full round: 10 cm went through changed() and the reverse transformer
    // into the model as about 283.46 points. The slider still reads 10 after the model's
    // notification has come back.
    EXPECT_NEAR(model->points(), 720 / 2.54, 1e-6);
    EXPECT_NEAR(slider->doubleValue(), 10, 1e-9);
    window->close();
}

TEST(Bindings, OneWayTransformersAndIncompleteBindings)
{
    // The transformer goes into a registry under a name, and the binding below names it instead of
    // passing an object. The registry outlives this test, so the entry is taken out again at the
    // end.
    ValueTransformer::setValueTransformer(std::make_shared<Centimetres>(false),
                                          QStringLiteral("KitTestOneWay"));
    auto model = create<Measure>();
    model->setPoints(72);
    QORBindings bindings;
    // The empty setter means that nothing is displayed; only the way back to the model matters in
    // this test.
    bindings.bind(QStringLiteral("value"), model, QStringLiteral("points"), {},
                  {nullptr, QStringLiteral("KitTestOneWay")});
    {
        // Each block has its own capture, so that lines logged by one step are not counted in the
        // next.
        LogCapture log;
        // The control shows centimetres; 5 cm cannot go back, and 5 points
        // would be a wrong value: the model keeps its own, with the warning.
        bindings.propagateValue(5.0, QStringLiteral("value"));
        EXPECT_DOUBLE_EQ(model->points(), 72.0);
        ASSERT_EQ(log.lines().size(), 1);
        EXPECT_EQ(log.lines()[0],
                  QStringLiteral("WARNING: binding \"value\" has value transformer, "
                                 "but it doesn't allow reverse transformations in "
                                 "propagateValue:forBinding:"));
    }
    {
        LogCapture log;
        // A name that was never bound is ignored without a log line, in contrast to the empty name
        // below, which is a programming error and throws.
        bindings.propagateValue(6.0, QStringLiteral("unbound"));
        EXPECT_TRUE(log.lines().isEmpty());
        EXPECT_DOUBLE_EQ(model->points(), 72.0);
    }
    EXPECT_THROW(bindings.propagateValue(1.0, QString()), AssertionFailure);

    // A binding whose object has gone says so.
    auto gone = create<Measure>();
    bindings.bind(QStringLiteral("other"), gone, QStringLiteral("points"), {});
    // This was the only strong reference outside the binding. The error logged next shows that the
    // binding does not keep its observed object alive.
    gone.reset();
    LogCapture log;
    bindings.propagateValue(1.0, QStringLiteral("other"));
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines()[0].startsWith(QStringLiteral("ERROR: NSObservedObjectKey was nil")));
    // A null transformer removes the name from the registry.
    ValueTransformer::setValueTransformer(nullptr, QStringLiteral("KitTestOneWay"));
}

// --- tree controller

QOREntityTreePtr node(const QString &title, const QOREntityTreePtr &parent = nullptr)
{
    // Children keep the order in which they are added, so the order of node() calls with the same
    // parent fixes the unsorted index paths.
    auto n = create<QOREntityTree>();
    n->setTitle(title);
    if (parent)
        parent->addChild(n);
    return n;
}

TEST(TreeController, IndexPathsFollowTheSortedTreeAtEveryDepth)
{
    // Nodes below one hidden root, whose children are the content.
    auto root = node(QStringLiteral("root"));
    // B is added before A and b2 before b1, so the order of insertion is the reverse of the order
    // by title at both levels. Sorting therefore has to change the indexes at each of them.
    auto b = node(QStringLiteral("B"), root);
    auto a = node(QStringLiteral("A"), root);
    auto b2 = node(QStringLiteral("b2"), b);
    auto b1 = node(QStringLiteral("b1"), b);
    auto b1x = node(QStringLiteral("x"), b1);
    auto stray = node(QStringLiteral("stray"));

    auto controller = create<QORTreeController>();
    // The content is the root's children and not the root, so a path starts with the position in
    // this list and has no entry for the root.
    controller->setContent({b, a});
    struct Case
    {
        QOREntityTreePtr object;
        std::optional<QORIndexPath> unsorted, sorted;
    };
    // Take b1: unsorted, B is at 0 and b1 follows b2, which gives {0, 1}. Sorted by title, B
    // follows A and b1 precedes b2, which gives {1, 0}. Its only child x adds a 0 to either path.
    // A node outside the tree and a null pointer have no path.
    const Case cases[] = {
        {b, QORIndexPath{0}, QORIndexPath{1}},
        {a, QORIndexPath{1}, QORIndexPath{0}},
        {b1, QORIndexPath{0, 1}, QORIndexPath{1, 0}},
        {b1x, QORIndexPath{0, 1, 0}, QORIndexPath{1, 0, 0}},
        {stray, std::nullopt, std::nullopt},
        {nullptr, std::nullopt, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(controller->indexPathToObject(c.object), c.unsorted)
            << (c.object ? c.object->title().toStdString() : "null");
    // The descriptors apply to children as well as to the top level; sorting just the content
    // would leave b1 at {1, 1}.
    controller->setSortDescriptors({{QStringLiteral("title"), true}});
    for (const Case &c : cases) {
        EXPECT_EQ(controller->indexPathToObject(c.object), c.sorted)
            << (c.object ? c.object->title().toStdString() : "null");
        // Only nodes with a path can make the way back: the path found for the sorted tree must
        // lead to the same object.
        if (c.sorted) {
            EXPECT_EQ(controller->objectAtIndexPath(*c.sorted), c.object);
        }
    }

    // Without a hidden root, children of top-level nodes are found as well.
    auto top = node(QStringLiteral("top"));
    // Here the content node has no parent at all, unlike B and A above, so the search must not
    // rely on a common root.
    auto child = node(QStringLiteral("child"), top);
    auto flat = create<QORTreeController>();
    flat->setContent({top});
    EXPECT_EQ(flat->indexPathToObject(child), (QORIndexPath{0, 0}));
}

TEST(TreeController, SelectingObjectsLeavesOutThoseNotInTheTree)
{
    auto root = node(QStringLiteral("root"));
    auto a = node(QStringLiteral("A"), root);
    auto a1 = node(QStringLiteral("a1"), a);
    auto stray = node(QStringLiteral("stray"));
    auto controller = create<QORTreeController>();
    controller->setContent({a});

    // The observer counts changes of the selection through a reference to this local, so it has to
    // be removed before the test returns.
    int notices = 0;
    struct Counter : KeyValueObserver
    {
        int &count;
        explicit Counter(int &c) : count(c) {}
        void observeValueForKeyPath(const QString &, Object *, const KeyValueChange &,
                                    void *) override
        {
            ++count;
        }
    } counter(notices);
    controller->addObserver(&counter, QStringLiteral("selectionIndexPaths"), 0, nullptr);

    EXPECT_TRUE(controller->setSelectedObject(a1));
    EXPECT_EQ(controller->selectedObjects(), (std::vector<ObjectPtr>{a1}));
    // When the single object is not in the tree the call fails and the former selection stays,
    // instead of being cleared.
    EXPECT_FALSE(controller->setSelectedObject(stray));
    EXPECT_EQ(controller->selectedObjects(), (std::vector<ObjectPtr>{a1}));

    // With several objects, those outside the tree are dropped and the rest selected; one that was
    // found is enough for a true result.
    EXPECT_TRUE(controller->setSelectedObjects({a, stray}));
    EXPECT_EQ(controller->selectedObjects(), (std::vector<ObjectPtr>{a}));
    EXPECT_EQ(controller->selectionIndexPaths(), (std::vector<QORIndexPath>{{0}}));
    // Two notices for three calls: a1 and then a changed the selection, while the rejected stray
    // announced nothing.
    EXPECT_EQ(notices, 2);
    controller->removeObserver(&counter, QStringLiteral("selectionIndexPaths"), nullptr);
}

// --- colour panel

class ColourView : public View
{
    PLATFORM_OBJECT(ColourView, View)
public:
    using View::View;
    // Needed for makeFirstResponder() to succeed, which puts this view where the panel's
    // changeColor: action arrives.
    bool acceptsFirstResponder() const override { return true; }
    std::vector<RGBA> taken;
    int ignored = 0;
    void changeColor(Object *sender)
    {
        auto *panel = dynamic_cast<ColorPanel *>(sender);
        ASSERT_TRUE(panel);
        // The same action arrives whether the program or the user changed the panel's colour. The
        // flag tells them apart, and a receiver that skipped this test would apply a colour the
        // panel was merely showing.
        if (qor::isUpdatingColorSelection(*panel)) {
            ++ignored;
            return;
        }
        taken.push_back(panel->color().toRGBA());
    }
};

PLATFORM_DEFINE_CLASS_NAMED(ColourView, "KitExtensionsTestColourView", [](Class &cls) {
    cls.addAction(QStringLiteral("changeColor:"), &ColourView::changeColor);
})

TEST(ColorPanel, ShowingAColourIsNotTakenForTheUsersChoice)
{
    auto window = shownWindow(200, 100);
    auto view = create<ColourView>(Rect(0, 0, 200, 100));
    window->contentView()->addSubview(view);
    show(window);
    ASSERT_TRUE(window->makeFirstResponder(view));

    auto panel = ColorPanel::sharedColorPanel();
    panel->orderFront();
    testsupport::spinEventLoop(20);
    // The action is sent during this call, while the flag is raised: the view counts one ignored
    // change and takes none. The flag must be down again on return, or later choices by the user
    // would be ignored too.
    qor::setSelectedColor(*panel, Color::deviceRGB(1, 0, 0));
    EXPECT_EQ(view->ignored, 1);
    EXPECT_TRUE(view->taken.empty());
    EXPECT_FALSE(qor::isUpdatingColorSelection(*panel));
    EXPECT_EQ(panel->colorDialog()->currentColor(), QColor(255, 0, 0));
    panel->colorDialog()->grab().save(testsupport::screenshotPath("colour-panel.png"));

    // The user types a colour into the panel's chooser: the view takes it.
    QLineEdit *html = nullptr;
    // The field for the colour's name is recognised by its text, which starts with a number sign.
    // This needs a dialog built from Qt's own widgets; if no field matches, html stays null and
    // the check below ends the test.
    for (auto *edit : panel->colorDialog()->findChildren<QLineEdit *>())
        if (edit->text().startsWith(QLatin1Char('#')))
            html = edit;
    ASSERT_TRUE(html);
    // Selecting the old text first makes the typed characters replace it.
    html->selectAll();
    QTest::keyClicks(html, QStringLiteral("#0000ff"));
    QTest::keyClick(html, Qt::Key_Return);
    testsupport::spinEventLoop(10);
    ASSERT_FALSE(view->taken.empty());
    // Typing may produce more than one change on the way, so only the latest colour is compared.
    EXPECT_NEAR(view->taken.back().blue, 1.0, 1e-3);
    EXPECT_NEAR(view->taken.back().red, 0.0, 1e-3);
    // Still the one from setSelectedColor(): the user's edit arrived with the flag down.
    EXPECT_EQ(view->ignored, 1);
    panel->close();
    window->close();
}

// --- toolbar items

class Validator : public Responder, public QORToolbarItemValidation
{
    PLATFORM_OBJECT(Validator, Responder)
public:
    bool answer = false;
    int performed = 0;
    // The item asks its target this question on validation, so setting answer alone changes
    // nothing until validateVisibleItems() runs.
    bool validateToolbarItem(const QORToolbarItem &) override { return answer; }
    void go(Object *) { ++performed; }
};

PLATFORM_DEFINE_CLASS_NAMED(Validator, "KitExtensionsTestValidator", [](Class &cls) {
    cls.addAction(QStringLiteral("go:"), &Validator::go);
})

class ChainValidatorView : public View, public QORToolbarItemValidation
{
    PLATFORM_OBJECT(ChainValidatorView, View)
public:
    using View::View;
    // Unlike Validator, this one can be first responder in a window, so it is found through the
    // action chain without being set as the item's target.
    bool acceptsFirstResponder() const override { return true; }
    bool answer = false;
    int performed = 0;
    bool validateToolbarItem(const QORToolbarItem &) override { return answer; }
    void go(Object *) { ++performed; }
};

PLATFORM_DEFINE_CLASS_NAMED(ChainValidatorView, "KitExtensionsTestChainValidatorView",
                            [](Class &cls) {
                                cls.addAction(QStringLiteral("go:"), &ChainValidatorView::go);
                            })

TEST(ToolbarItem, AButtonItemKeepsItsTargetActionAndToolTipInTheButton)
{
    auto window = shownWindow(400, 120);
    auto button = create<Button>(Rect(0, 0, 80, 26), QStringLiteral("Go"));
    auto item = create<QORToolbarItem>(QStringLiteral("go"));
    // The view is set first, so the target, action and tool tip given to the item afterwards are
    // kept by the button, as the checks on both objects show.
    item->setView(button);
    auto validator = create<Validator>();
    item->setTarget(validator);
    item->setAction(QStringLiteral("go:"));
    item->setToolTip(QStringLiteral("Go somewhere"));
    EXPECT_EQ(button->target(), validator);
    EXPECT_EQ(button->action(), QStringLiteral("go:"));
    EXPECT_EQ(button->toolTip(), QStringLiteral("Go somewhere"));
    EXPECT_EQ(item->toolTip(), QStringLiteral("Go somewhere"));

    auto toolbar = create<Toolbar>(QStringLiteral("KitTestToolbar"));
    toolbar->insertItem(item, 0);
    window->setToolbar(toolbar);
    show(window);
    // Showing the window must have moved the button into its toolbar; otherwise the clicks below
    // would go to a widget outside the window.
    ASSERT_EQ(button->widget()->window(), window->widget());
    EXPECT_TRUE(button->widget()->isVisible());

    // The target refuses the item: the button in the toolbar is disabled.
    validator->answer = false;
    // Validation is asked for explicitly here, so the result does not depend on when the toolbar
    // would do it by itself. The refusal must reach the Qt widget and not just the item's own
    // state.
    toolbar->validateVisibleItems();
    EXPECT_FALSE(item->isEnabled());
    EXPECT_FALSE(button->controlWidget()->isEnabled());
    window->widget()->grab().save(testsupport::screenshotPath("toolbar-item-disabled.png"));

    validator->answer = true;
    toolbar->validateVisibleItems();
    EXPECT_TRUE(button->controlWidget()->isEnabled());
    QTest::mouseClick(button->controlWidget(), Qt::LeftButton);
    testsupport::spinEventLoop(10);
    EXPECT_EQ(validator->performed, 1);
    window->widget()->grab().save(testsupport::screenshotPath("toolbar-item-enabled.png"));

    // Without a target of its own, the action chain's target decides: a view
    // that is first responder in the window.
    auto chainView = create<ChainValidatorView>(Rect(10, 10, 50, 30));
    window->contentView()->addSubview(chainView);
    ASSERT_TRUE(window->makeFirstResponder(chainView));
    // With no target, the item has to find one for "go:" along the responder chain. The view's
    // answer is tried both ways, because validator still answers true and would hide a wrong
    // lookup if only true were tested.
    item->setTarget(nullptr);
    chainView->answer = false;
    toolbar->validateVisibleItems();
    EXPECT_FALSE(button->controlWidget()->isEnabled());
    chainView->answer = true;
    toolbar->validateVisibleItems();
    EXPECT_TRUE(button->controlWidget()->isEnabled());
    QTest::mouseClick(button->controlWidget(), Qt::LeftButton);
    testsupport::spinEventLoop(10);
    EXPECT_EQ(chainView->performed, 1);
    // The second click went to the view alone, so the former target's count stays at 1.
    EXPECT_EQ(validator->performed, 1);

    // Without a view the item keeps its own values.
    auto plain = create<QORToolbarItem>(QStringLiteral("plain"));
    // There is no button to hold the values here, so the item must store and return them itself.
    plain->setToolTip(QStringLiteral("Plain"));
    plain->setAction(QStringLiteral("go:"));
    EXPECT_EQ(plain->toolTip(), QStringLiteral("Plain"));
    EXPECT_EQ(plain->action(), QStringLiteral("go:"));
    window->close();
}

// --- initial first responder

TEST(InitialFirstResponder, TheWindowFocusesItWhenShownAndTabGoesOn)
{
    auto controller = create<ViewController>();
    auto content = create<View>(Rect(0, 0, 300, 140));
    controller->setView(content);
    std::vector<std::shared_ptr<TextField>> fields;
    // Top to bottom (the content view's y grows upwards), so that the Tab
    // order is the order on screen.
    for (int i = 0; i < 3; ++i) {
        // The y origins are 96, 60 and 24, so field 0 is on top and each field is 12 below the one
        // before.
        auto field = create<TextField>(Rect(20, 96 - 36 * i, 260, 24));
        field->setStringValue(QStringLiteral("field %1").arg(i));
        content->addSubview(field);
        fields.push_back(field);
    }
    // The middle field is chosen so that neither the first field by default nor the last one can
    // pass by accident.
    qor::setInitialFirstResponder(*controller, fields[1]);
    EXPECT_EQ(qor::initialFirstResponder(*controller), fields[1]);

    auto window = shownWindow(300, 140);
    window->setContentView(controller->view());
    // The controller merely stores the view; the window has to be told separately, and before it
    // is shown.
    window->setInitialFirstResponder(qor::initialFirstResponder(*controller));
    show(window);
    // QApplication::focusWidget() is null unless a window of the application is active, and
    // showing the window does not ensure that on each platform.
    QApplication::setActiveWindow(window->widget());
    testsupport::spinEventLoop(20);
    QWidget *focus = QApplication::focusWidget();
    ASSERT_TRUE(focus);
    // The focus may lie on the field's own widget or on a child inside it, so both are accepted.
    EXPECT_TRUE(fields[1]->widget()->isAncestorOf(focus) || focus == fields[1]->widget());

    QTest::keyClick(focus, Qt::Key_Tab);
    testsupport::spinEventLoop(20);
    focus = QApplication::focusWidget();
    ASSERT_TRUE(focus);
    EXPECT_TRUE(fields[2]->widget()->isAncestorOf(focus) || focus == fields[2]->widget());
    window->widget()->grab().save(testsupport::screenshotPath("initial-first-responder.png"));
    window->close();

    // The controller keeps the view only while it lives.
    std::weak_ptr<View> kept = fields[1];
    // Drops the strong references held here, the window included since it holds the content view.
    // The field can then survive only if the controller's stored responder outlived the
    // controller.
    fields.clear();
    content.reset();
    controller.reset();
    window.reset();
    auto other = create<ViewController>();
    EXPECT_FALSE(qor::initialFirstResponder(*other));
    EXPECT_TRUE(kept.expired());
}

} // namespace
