#include "Interface/Panel.h"
#include "InterfaceTestSupport.h"
#include "TestSupport.h"
#include "XServerEvents.h"

#include "Foundation/NotificationCenter.h"
#include "Foundation/UndoManager.h"
#include "Interface/Alert.h"
#include "Interface/Button.h"
#include "Interface/KeyBindings.h"
#include "Interface/Menu.h"
#include "Interface/TextField.h"
#include "Interface/View.h"

#include <QAction>
#include <QApplication>
#include <QApplicationStateChangeEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace platform;

namespace {

// Who performed what, in order.
std::vector<std::pair<QString, const Object *>> &performed()
{
    static std::vector<std::pair<QString, const Object *>> log;
    return log;
}

class PanelFieldView : public View
{
    PLATFORM_OBJECT(PanelFieldView, View)
    bool acceptsFirstResponder() const override { return true; }
    void panelAction(Object *) { performed().push_back({"panelAction:", this}); }
    void shared(Object *) { performed().push_back({"shared:", this}); }
    void cancelOperation(Object *) override { performed().push_back({"cancelOperation:", this}); }
    void moveUp(Object *) { performed().push_back({"moveUp:", this}); }
};
PLATFORM_DEFINE_CLASS(PanelFieldView, [](Class &cls) {
    cls.addAction("panelAction:", &PanelFieldView::panelAction);
    cls.addAction("shared:", &PanelFieldView::shared);
    cls.addAction("cancelOperation:", &PanelFieldView::cancelOperation);
    cls.addAction("moveUp:", &PanelFieldView::moveUp);
})

class CanvasView : public View
{
    PLATFORM_OBJECT(CanvasView, View)
    bool acceptsFirstResponder() const override { return true; }
    void canvasAction(Object *) { performed().push_back({"canvasAction:", this}); }
    void shared(Object *) { performed().push_back({"shared:", this}); }
};
PLATFORM_DEFINE_CLASS(CanvasView, [](Class &cls) {
    cls.addAction("canvasAction:", &CanvasView::canvasAction);
    cls.addAction("shared:", &CanvasView::shared);
})

// A document: not a responder, with an undo manager and a save action that it
// enables only when it has changes.
class TestDocument : public Object, public UserInterfaceValidations, public UndoManagerOwner
{
    PLATFORM_OBJECT(TestDocument, Object)
    void saveDocument(Object *) { performed().push_back({"saveDocument:", this}); }
    void documentAction(Object *) { performed().push_back({"documentAction:", this}); }
    bool validateUserInterfaceItem(const UserInterfaceItem &item) override
    {
        if (item.action() == QLatin1String("saveDocument:"))
            return edited;
        return true;
    }
    std::shared_ptr<UndoManager> undoManager() const override { return undo; }
    bool edited = false;
    std::shared_ptr<UndoManager> undo = create<UndoManager>();
};
PLATFORM_DEFINE_CLASS(TestDocument, [](Class &cls) {
    cls.addAction("saveDocument:", &TestDocument::saveDocument);
    cls.addAction("documentAction:", &TestDocument::documentAction);
})

class TestWindowController : public Responder
{
    PLATFORM_OBJECT(TestWindowController, Responder)
    QList<ObjectPtr> supplementalTargets() const override { return {document}; }
    ObjectPtr document;
};
PLATFORM_DEFINE_CLASS(TestWindowController, [](Class &) {})

class AppDelegate : public Object, public ApplicationDelegate
{
    PLATFORM_OBJECT(AppDelegate, Object)
    void newDocument(Object *) { performed().push_back({"newDocument:", this}); }
};
PLATFORM_DEFINE_CLASS(AppDelegate,
                      [](Class &cls) { cls.addAction("newDocument:", &AppDelegate::newDocument); })

// A key panel over a main document window.
struct Chain
{
    std::shared_ptr<Application> app = Application::sharedApplication();
    std::shared_ptr<Window> main;
    std::shared_ptr<Panel> panel;
    std::shared_ptr<CanvasView> canvas = create<CanvasView>();
    std::shared_ptr<PanelFieldView> field = create<PanelFieldView>();
    std::shared_ptr<TestDocument> document = create<TestDocument>();
    std::shared_ptr<TestWindowController> controller = create<TestWindowController>();
    std::shared_ptr<AppDelegate> delegate = create<AppDelegate>();

    Chain()
    {
        performed().clear();
        main = interfacetest::shownWindow(400, 300);
        canvas->setFrame(Rect(0, 0, 400, 300));
        main->contentView()->addSubview(canvas);
        main->makeFirstResponder(canvas);
        controller->document = document;
        main->setWindowController(controller);

        panel = create<Panel>(Rect(0, 0, 200, 150),
                              TitledWindowMask | ClosableWindowMask | UtilityWindowMask);
        field->setFrame(Rect(10, 10, 100, 20));
        panel->contentView()->addSubview(field);
        panel->makeFirstResponder(field);
        panel->makeKeyAndOrderFront(nullptr);
        app->setDelegateObject(delegate);
        // On a busy machine the window system's activation of the main
        // window, asked for first, can come after the panel was made key:
        // the chain starts once the panel's activation has come as well.
        (void)QTest::qWaitForWindowActive(panel->widget());
        testsupport::spinUntil([this] { return app->keyWindow() == panel; }, 5000);
        QCoreApplication::processEvents();
    }
    ~Chain()
    {
        app->setDelegateObject(nullptr);
        panel->close();
        main->close();
    }
};

TEST(ActionChain, KeyPanelMainWindowAndApplicationInThePlatformsOrder)
{
    Chain chain;
    ASSERT_EQ(chain.app->keyWindow(), chain.panel);
    ASSERT_EQ(chain.app->mainWindow(), chain.main);

    struct Case
    {
        const char *action;
        const Object *target;
    } cases[] = {
        {"panelAction:", chain.field.get()},       // the key window's first responder
        {"shared:", chain.field.get()},            // the key window wins over the main one
        {"canvasAction:", chain.canvas.get()},     // the main window's first responder
        {"performClose:", chain.panel.get()},      // the key window itself
        {"documentAction:", chain.document.get()}, // the main window's document
        {"terminate:", chain.app.get()},           // the application
        {"newDocument:", chain.delegate.get()},    // its delegate
        {"noSuchAction:", nullptr},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(chain.app->targetForAction(c.action), c.target) << c.action;
        performed().clear();
        if (QString(c.action) == "performClose:" || QString(c.action) == "terminate:")
            continue;
        EXPECT_EQ(chain.app->sendAction(c.action, nullptr, nullptr), c.target != nullptr);
        if (c.target) {
            ASSERT_EQ(performed().size(), 1u) << c.action;
            EXPECT_EQ(performed()[0].second, c.target) << c.action;
        }
    }
    // An explicit target gets the action only when it has it.
    EXPECT_TRUE(chain.app->sendAction("canvasAction:", chain.canvas.get(), nullptr));
    EXPECT_FALSE(chain.app->sendAction("canvasAction:", chain.field.get(), nullptr));
}

TEST(ActionChain, MenuItemsAreValidatedThroughTheChain)
{
    Chain chain;
    auto menu = create<Menu>(QStringLiteral("File"));
    auto save = menu->addItemWithTitle("Save", "saveDocument:", "s");
    auto canvas = menu->addItemWithTitle("Canvas", "canvasAction:");
    auto none = menu->addItemWithTitle("Nothing", "noSuchAction:");
    auto close = menu->addItemWithTitle("Close", "performClose:", "w");
    menu->update();
    EXPECT_FALSE(save->isEnabled()); // the document has no changes
    EXPECT_TRUE(canvas->isEnabled());
    EXPECT_FALSE(none->isEnabled());
    EXPECT_TRUE(close->isEnabled());

    chain.document->edited = true;
    Q_EMIT menu->qMenu()->aboutToShow(); // what Qt does before it shows the menu
    EXPECT_TRUE(save->isEnabled());

    // Triggering the item sends its action along the chain.
    performed().clear();
    save->qAction()->trigger();
    ASSERT_EQ(performed().size(), 1u);
    EXPECT_EQ(performed()[0].second, chain.document.get());

    // Key equivalents validate before they act: Ctrl+S with changes saves.
    performed().clear();
    const Event key =
        Event::keyEvent(EventType::KeyDown, {}, CommandKeyMask, 0, chain.panel, "s", "s", false, 0);
    EXPECT_TRUE(menu->performKeyEquivalent(key));
    EXPECT_EQ(performed().size(), 1u);
    chain.document->edited = false;
    EXPECT_FALSE(menu->performKeyEquivalent(key));
}

TEST(ActionChain, UndoAndRedoFollowTheFirstRespondersUndoManager)
{
    Chain chain;
    auto menu = create<Menu>(QStringLiteral("Edit"));
    auto undo = menu->addItemWithTitle("Undo", "undo:", "z");
    auto redo = menu->addItemWithTitle("Redo", "redo:", "Z");
    // The X server activates windows in its own time: the panel's
    // activation has arrived before the main window takes the key role, and
    // the main window's own has arrived before the menu is asked.
    testsupport::spinUntil([&] { return chain.panel->widget()->isActiveWindow(); });
    chain.main->makeKeyAndOrderFront(nullptr);
    ASSERT_TRUE(testsupport::spinUntil([&] {
        return chain.main->widget()->isActiveWindow() && chain.app->keyWindow() == chain.main;
    }));

    int value = 0;
    auto manager = chain.document->undo;
    manager->setGroupsByEvent(false);
    // Setting the value registers its own undo, so undo registers the redo.
    std::function<void(int)> setValue = [&](int newValue) {
        const int old = value;
        value = newValue;
        manager->registerUndo(&value, [&, old] { setValue(old); });
        manager->setActionName("Typing");
    };
    manager->beginUndoGrouping();
    setValue(1);
    manager->endUndoGrouping();

    EXPECT_EQ(chain.canvas->undoManager(), manager); // canvas -> window -> document
    menu->update();
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_EQ(undo->title(), manager->undoMenuItemTitle());
    EXPECT_FALSE(redo->isEnabled());
    undo->qAction()->trigger();
    EXPECT_EQ(value, 0);
    menu->update();
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_TRUE(redo->isEnabled());
}

TEST(ActionChain, KeysBecomeActionsThroughTheBindingTable)
{
    struct Case
    {
        QString chars;
        EventModifierFlags flags;
        QString action;
    } cases[] = {
        {QString(QChar(UpArrowFunctionKey)), FunctionKeyMask, "moveUp:"},
        {QString(QChar(UpArrowFunctionKey)), FunctionKeyMask | ShiftKeyMask,
         "moveUpAndModifySelection:"},
        {QString(QChar(LeftArrowFunctionKey)), FunctionKeyMask | AlternateKeyMask, "moveWordLeft:"},
        {QString(QChar(EscapeCharacter)), 0, "cancelOperation:"},
        {QString(QChar(TabCharacter)), 0, "insertTab:"},
        {QString(QChar(BackTabCharacter)), ShiftKeyMask, "insertBacktab:"},
        {QString(QChar(CarriageReturnCharacter)), 0, "insertNewline:"},
        {QString(QChar(DeleteCharacter)), 0, "deleteBackward:"},
        {QString(QChar(DeleteFunctionKey)), FunctionKeyMask, "deleteForward:"},
        {QString(QChar(PageDownFunctionKey)), FunctionKeyMask, "scrollPageDown:"},
        {"a", CommandKeyMask, "selectAll:"},
        {"a", 0, ""},
    };
    for (const Case &c : cases) {
        const Event event = Event::keyEvent(EventType::KeyDown, {}, c.flags, 0, nullptr, c.chars,
                                            c.chars, false, 0);
        const QStringList actions = actionsForKeyEvent(event);
        EXPECT_EQ(actions.value(0), c.action) << c.action.toStdString();
    }
}

// Real key presses reach the first responder through the window: Escape
// becomes cancelOperation:, an arrow moveUp:; unbound keys beep.
TEST(ActionChain, KeyPressesReachTheFirstResponder)
{
    Chain chain;
    int beeps = 0;
    auto previous = setBeepHandler([&] { ++beeps; });
    QWidget *panelWidget = chain.panel->widget();
    QTest::keyClick(panelWidget->windowHandle(), Qt::Key_Escape);
    QTest::keyClick(panelWidget->windowHandle(), Qt::Key_Up);
    QTest::keyClick(panelWidget->windowHandle(), Qt::Key_F5);
    ASSERT_EQ(performed().size(), 2u);
    EXPECT_EQ(performed()[0].first, "cancelOperation:");
    EXPECT_EQ(performed()[1].first, "moveUp:");
    EXPECT_EQ(beeps, 1);
    setBeepHandler(previous);
}

// A sheet runs its completion with the response it ended with; a second
// sheet waits for the first.
TEST(Windows, SheetsEndWithTheirResponseInTurn)
{
    auto window = interfacetest::shownWindow(400, 300);
    auto first = create<Window>(Rect(0, 0, 200, 100), TitledWindowMask);
    auto second = create<Window>(Rect(0, 0, 200, 100), TitledWindowMask);
    std::vector<long> responses;
    window->beginSheet(first, [&](long r) { responses.push_back(r); });
    window->beginSheet(second, [&](long r) { responses.push_back(r * 10); });
    EXPECT_EQ(window->attachedSheet(), first);
    EXPECT_TRUE(first->widget()->isVisible());
    EXPECT_EQ(first->widget()->windowModality(), Qt::WindowModal);
    EXPECT_FALSE(second->widget()->isVisible());
    window->endSheet(first, ModalResponseOK);
    EXPECT_EQ(window->attachedSheet(), second);
    window->endSheet(second, 2);
    EXPECT_EQ(responses, (std::vector<long>{ModalResponseOK, 20}));
    EXPECT_EQ(window->attachedSheet(), nullptr);
    window->close();
}

namespace {

// The target of a dialog's Cancel button: a click ends the modal run with 7.
class EscapeButtonTarget : public Object
{
    PLATFORM_OBJECT(EscapeButtonTarget, Object)
public:
    int clicks = 0;
    void pressed(Object *)
    {
        ++clicks;
        Application::sharedApplication()->stopModalWithCode(7);
    }
};

} // namespace

PLATFORM_DEFINE_CLASS(EscapeButtonTarget,
                      [](Class &cls) { cls.addAction("pressed:", &EscapeButtonTarget::pressed); })

// A modal window and Escape pressed on the X server, or its close: the
// first responder has Escape first (a field being edited restores its
// value, a view that cancels something keeps the key); when Escape ended a
// field's editing or nothing took it, the button that Escape presses is
// clicked. Without such a button Escape leaves the window open. Closed, the
// window ends its modal run as Cancel would (-1001) instead of leaving the
// run waiting behind a hidden window.
TEST(Windows, EscapeClicksTheCancelButtonAndClosingEndsTheModalRun)
{
    if (!testsupport::haveXdotool())
        GTEST_SKIP() << "xdotool presses the keys";
    const auto app = Application::sharedApplication();
    enum class Focus { EditedField, Nothing, CancellingView };
    struct Case
    {
        const char *name;
        Focus focus;
        bool escapeButton;
        bool close; // the window's close instead of Escape
        long response;
        int clicks;
    };
    const Case cases[] = {
        {"Escape in a field", Focus::EditedField, true, false, 7, 1},
        {"Escape, nothing focused", Focus::Nothing, true, false, 7, 1},
        {"Escape taken by the view", Focus::CancellingView, true, false, 99, 0},
        {"Escape without a Cancel button", Focus::EditedField, false, false, 99, 0},
        {"closed", Focus::EditedField, true, true, ModalResponseAbort, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        performed().clear();
        auto window = create<Window>(Rect(0, 0, 300, 140), TitledWindowMask | ClosableWindowMask);
        auto field = create<TextField>(Rect(10, 90, 200, 24));
        field->setStringValue(QStringLiteral("kept"));
        auto cancelling = create<PanelFieldView>();
        cancelling->setFrame(Rect(220, 90, 40, 24));
        auto cancel = create<Button>(Rect(10, 10, 90, 30), QStringLiteral("Cancel"));
        const auto target = create<EscapeButtonTarget>();
        cancel->setTarget(target);
        cancel->setAction(QStringLiteral("pressed:"));
        cancel->setKeyEquivalentEscape(c.escapeButton);
        for (const ViewPtr &view : {ViewPtr(field), ViewPtr(cancelling), ViewPtr(cancel)})
            window->contentView()->addSubview(view);
        bool editing = false;
        bool pressed = true;
        QString typedOver;
        QObject timerScope; // the timers end with this scope, never after its locals
        QTimer::singleShot(300, &timerScope, [&] {
            if (c.focus == Focus::EditedField) {
                field->selectText(nullptr);
                testsupport::spinEventLoop(50);
                editing = field->currentEditor() != nullptr;
                if (editing)
                    field->currentEditor()->insertText(QStringLiteral(" changed"));
            } else {
                window->makeFirstResponder(c.focus == Focus::CancellingView ? cancelling : nullptr);
            }
            if (c.close)
                window->widget()->close();
            else
                pressed = testsupport::xdo({QStringLiteral("key"), QStringLiteral("Escape")});
            typedOver = field->stringValue();
        });
        // A run that nothing ended ends here.
        QTimer::singleShot(2500, &timerScope, [&] {
            if (app->modalWindow() == window)
                app->stopModalWithCode(99);
        });
        EXPECT_EQ(app->runModalForWindow(window), c.response);
        EXPECT_TRUE(pressed);
        EXPECT_EQ(target->clicks, c.clicks);
        if (c.focus == Focus::EditedField) {
            EXPECT_TRUE(editing);
            if (!c.close) {
                EXPECT_EQ(typedOver, QStringLiteral("kept")) << "Escape restored the field";
            }
        }
        if (c.focus == Focus::CancellingView) {
            EXPECT_EQ(performed().size(), 1u) << "the view took Escape";
        }
        window->close();
        testsupport::spinEventLoop(20);
    }
}

TEST(Windows, ModalSessionReturnsTheStopCode)
{
    auto app = Application::sharedApplication();
    auto panel = create<Panel>(Rect(0, 0, 200, 100), TitledWindowMask);
    QObject timerScope; // the timer ends with this scope, never after its locals
    QTimer::singleShot(20, &timerScope, [&] {
        EXPECT_EQ(app->modalWindow(), panel);
        app->stopModalWithCode(42);
    });
    EXPECT_EQ(app->runModalForWindow(panel), 42);
    EXPECT_EQ(app->modalWindow(), nullptr);
    panel->close();
}

// A floating panel stays above the document windows but not above an
// application-modal window: while a modal session or an alert runs it
// gives up its place on top, which the modal window holds meanwhile, and
// takes it back afterwards.
TEST(Windows, FloatingPanelsStayBelowModalWindows)
{
    auto app = Application::sharedApplication();
    auto floating = create<Panel>(Rect(0, 0, 200, 100), TitledWindowMask);
    floating->setFloatingPanel(true);
    floating->orderFront(nullptr);
    ASSERT_TRUE(testsupport::spinUntil([&] { return floating->widget()->windowHandle(); }));
    const auto onTop = [&] {
        return bool(floating->widget()->windowHandle()->flags() & Qt::WindowStaysOnTopHint);
    };
    ASSERT_TRUE(onTop());
    struct Case
    {
        const char *what;
        std::function<void()> run;
        std::function<void()> end;
    };
    auto modal = create<Panel>(Rect(0, 0, 300, 150), TitledWindowMask);
    const Case cases[] = {
        {"a modal session", [&] { app->runModalForWindow(modal); },
         [&] { app->stopModalWithCode(1); }},
        {"an alert",
         [&] {
             Alert alert;
             alert.setMessageText(QStringLiteral("A question"));
             alert.addButtonWithTitle(QStringLiteral("OK"));
             alert.runModal();
         },
         [&] {
             if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
                 box->done(0);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<bool> onTopWhileModal;
        bool modalOnTop = false;
        QObject timerScope; // the timer ends with this scope, never after its locals
        QTimer::singleShot(100, &timerScope, [&] {
            onTopWhileModal = onTop();
            const QWidget *shown = QApplication::activeModalWidget();
            modalOnTop = shown && shown->windowHandle() &&
                         (shown->windowHandle()->flags() & Qt::WindowStaysOnTopHint);
            c.end();
        });
        c.run();
        ASSERT_TRUE(onTopWhileModal.has_value());
        EXPECT_FALSE(*onTopWhileModal);
        EXPECT_TRUE(modalOnTop);
        EXPECT_TRUE(onTop());
    }
    EXPECT_FALSE(modal->widget()->windowHandle()->flags() & Qt::WindowStaysOnTopHint);
    modal->close();
    floating->close();
}

// The drag loop's waiting: periodic events come at their period after the
// delay, in order, and queued events are returned before waiting.
TEST(Events, PeriodicEventsAndTheEventQueue)
{
    auto app = Application::sharedApplication();
    const unsigned long long mask =
        eventMaskFor(EventType::Periodic) | eventMaskFor(EventType::LeftMouseUp);
    const double start = Event::currentTimestamp();
    app->startPeriodicEvents(0.1, 0.05);
    std::vector<double> ticks;
    for (int i = 0; i < 3; ++i) {
        auto event = app->nextEventMatchingMask(mask, 5.0, EventTrackingRunLoopMode);
        ASSERT_TRUE(event);
        EXPECT_EQ(event->type(), EventType::Periodic);
        ticks.push_back(event->timestamp());
    }
    app->stopPeriodicEvents();
    // On a fixed schedule after the delay: never early (a late tick does
    // not push the later ones back).
    for (int i = 0; i < 3; ++i)
        EXPECT_GE(ticks[size_t(i)] - start, 0.1 + 0.05 * i - 0.002) << i;
    EXPECT_LT(ticks[0], ticks[1]);
    EXPECT_LT(ticks[1], ticks[2]);

    app->postEvent(Event::mouseEvent(EventType::LeftMouseUp, {1, 2}, 0, 0, nullptr), false);
    auto up = app->nextEventMatchingMask(mask, 0, EventTrackingRunLoopMode);
    ASSERT_TRUE(up);
    EXPECT_EQ(up->type(), EventType::LeftMouseUp);
    EXPECT_FALSE(app->nextEventMatchingMask(mask, 0.01, EventTrackingRunLoopMode));
}

} // namespace

namespace {

class RestorableWindow : public Window
{
    PLATFORM_OBJECT(RestorableWindow, Window)
    RestorableWindow() : Window(Rect(0, 0, 300, 200), TitledWindowMask | ResizableWindowMask) {}
    QVariantMap encodeRestorableState() const override { return {{"zoom", zoom}}; }
    void restoreState(const QVariantMap &state) override { zoom = state.value("zoom").toDouble(); }
    double zoom = 1;
};
PLATFORM_DEFINE_CLASS(RestorableWindow, [](Class &) {})

// Restorable windows come back with their frames and their own state; a store
// that cannot be read restores nothing.
TEST(Windows, RestorationStoreBringsWindowsBack)
{
    auto app = Application::sharedApplication();
    auto window = create<RestorableWindow>();
    window->setRestorable(true);
    window->setIdentifier("inspector-1");
    window->setRestorationClass("RestorableWindow");
    window->zoom = 2.5;
    window->makeKeyAndOrderFront(nullptr);
    window->setFrame(Rect(40, 50, 320, 240));
    QCoreApplication::processEvents();
    const Rect frame = window->frame();
    ASSERT_TRUE(app->saveRestorableState());
    ASSERT_TRUE(QFile::exists(Application::restorationStatePath()));
    EXPECT_TRUE(
        Application::restorationStatePath().startsWith(qEnvironmentVariable("XDG_STATE_HOME")));
    window->close();

    std::vector<std::shared_ptr<RestorableWindow>> made;
    Application::registerRestorationClass("RestorableWindow",
                                          [&](const QString &identifier, const QVariantMap &) {
                                              EXPECT_EQ(identifier, "inspector-1");
                                              made.push_back(create<RestorableWindow>());
                                              return made.back();
                                          });
    EXPECT_EQ(app->restoreWindows(), 1);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0]->zoom, 2.5);
    EXPECT_EQ(made[0]->identifier(), "inspector-1");
    EXPECT_EQ(made[0]->frame().size, frame.size);
    made[0]->close();

    QFile file(Application::restorationStatePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<plist><dict><key>broken");
    file.close();
    EXPECT_EQ(app->restoreWindows(), 0);
}

// Qt's application-state changes become the application's activation
// notifications, one per change; restoring windows ends with its own
// notification, also when nothing was restored.
TEST(Windows, ApplicationStateChangesAreAnnounced)
{
    auto app = Application::sharedApplication();
    QStringList heard;
    auto center = NotificationCenter::defaultCenter();
    QList<NotificationCenter::ObserverToken> tokens;
    for (const QString &name :
         {ApplicationDidBecomeActiveNotification, ApplicationWillResignActiveNotification,
          ApplicationDidFinishRestoringWindowsNotification})
        tokens.append(center->addObserver(
            name, app, [&heard](const NotificationPtr &n) { heard.append(n->name()); }));
    auto send = [](Qt::ApplicationState state) {
        QApplicationStateChangeEvent event(state);
        QCoreApplication::sendEvent(QCoreApplication::instance(), &event);
    };
    send(Qt::ApplicationInactive);
    heard.clear();
    send(Qt::ApplicationActive);
    send(Qt::ApplicationActive);
    EXPECT_TRUE(app->isActive());
    send(Qt::ApplicationSuspended);
    EXPECT_FALSE(app->isActive());
    app->restoreWindows();
    EXPECT_EQ(heard, (QStringList{ApplicationDidBecomeActiveNotification,
                                  ApplicationWillResignActiveNotification,
                                  ApplicationDidFinishRestoringWindowsNotification}));
    for (const auto &token : tokens)
        center->removeObserver(token);
}

} // namespace

namespace {

// An alert run as a sheet answers through its completion, after the call.
TEST(Windows, AlertSheetsAnswerThroughTheirCompletion)
{
    auto window = interfacetest::shownWindow(300, 200);
    auto previous = Alert::setModalHandler([](const Alert &alert) {
        return alert.buttonTitles().indexOf("Don't Save") + FirstButtonReturn;
    });
    Alert alert;
    alert.setMessageText("Save changes?");
    alert.addButtonWithTitle("Save");
    alert.addButtonWithTitle("Don't Save");
    int answer = 0;
    alert.beginSheetModalForWindow(window, [&](int response) { answer = response; });
    EXPECT_EQ(answer, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(answer, FirstButtonReturn + 1);
    Alert::setModalHandler(previous);
    window->close();
}

} // namespace

namespace {

// A frame saved under an autosave name comes back to the next window that
// takes the name; two open windows cannot share one.
TEST(Windows, FrameAutosaveNames)
{
    Application::sharedApplication();
    auto first = create<Window>(Rect(0, 0, 200, 100), TitledWindowMask | ResizableWindowMask);
    EXPECT_TRUE(first->setFrameAutosaveName("Colours"));
    auto second = create<Window>(Rect(0, 0, 200, 100), TitledWindowMask);
    EXPECT_FALSE(second->setFrameAutosaveName("Colours"));
    first->orderFront(nullptr);
    first->setFrame(Rect(30, 40, 260, 180));
    QCoreApplication::processEvents();
    const Rect saved = first->frame();
    first->close();
    first.reset();

    auto third = create<Window>(Rect(0, 0, 200, 100), TitledWindowMask | ResizableWindowMask);
    EXPECT_TRUE(third->setFrameAutosaveName("Colours"));
    EXPECT_EQ(third->frame().size, saved.size);
    third->close();
}

} // namespace

namespace {

// Escape answers an alert only through its "Cancel" button; an alert without
// one stays up, so Escape never picks an answer such as "Don't Save".
TEST(Windows, EscapeAnswersAnAlertOnlyThroughItsCancelButton)
{
    interfacetest::shownWindow(100, 100)->close();
    const bool showed = Alert::setShowsOffscreen(true);
    struct Case
    {
        QStringList buttons;
        int escapeAnswer; // -1: Escape leaves the alert up
    };
    const QList<Case> cases = {
        {{"Save", "Cancel", "Don't Save"}, 1},
        {{"Save", "Don't Save"}, -1},
        {{"OK"}, -1},
    };
    for (const Case &c : cases) {
        Alert alert;
        alert.setMessageText("Save changes?");
        for (const QString &title : c.buttons)
            alert.addButtonWithTitle(title);
        bool upAfterEscape = false;
        QObject timerScope2; // the timer ends with this scope, never after its locals
        QTimer::singleShot(50, &timerScope2, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            QWidget *focus = box->focusWidget() ? box->focusWidget() : box;
            QTest::keyClick(focus, Qt::Key_Escape);
            QCoreApplication::processEvents();
            upAfterEscape = box->isVisible();
            if (upAfterEscape) // answer with the last button
                QTest::mouseClick(box->buttons().isEmpty() ? nullptr : [&] {
                    for (QAbstractButton *button : box->buttons())
                        if (button->text() == c.buttons.last())
                            return button;
                    return box->buttons().first();
                }(), Qt::LeftButton);
        });
        const int answer = alert.runModal() - FirstButtonReturn;
        if (c.escapeAnswer >= 0) {
            EXPECT_FALSE(upAfterEscape) << c.buttons.join(',').toStdString();
            EXPECT_EQ(answer, c.escapeAnswer);
        } else {
            EXPECT_TRUE(upAfterEscape) << c.buttons.join(',').toStdString();
            EXPECT_EQ(answer, c.buttons.size() - 1);
        }
    }
    Alert::setShowsOffscreen(showed);
}

} // namespace

namespace {

// Counts the application's requests to end, and refuses them.
class LastWindowDelegate : public Object, public ApplicationDelegate
{
    PLATFORM_OBJECT(LastWindowDelegate, Object)
public:
    TerminateReply applicationShouldTerminate() override
    {
        ++asked;
        return TerminateReply::Cancel;
    }
    int asked = 0;
};

} // namespace

PLATFORM_DEFINE_CLASS(LastWindowDelegate, [](Class &) {})

// The last window's closing ends the application once the event that closed
// it has been handled, and only when that event showed no other window in
// its place and no modal window is running.
TEST(Windows, TheLastWindowEndsTheApplicationOnlyWhenNoneFollows)
{
    const auto app = Application::sharedApplication();
    for (const auto &window : app->windows())
        window->close();
    const auto delegate = create<LastWindowDelegate>();
    app->setDelegate(delegate.get());

    // Closed, and another shown in the same turn: the welcome window's choice.
    auto first = interfacetest::shownWindow(200, 100);
    first->close();
    auto second = interfacetest::shownWindow(200, 100);
    testsupport::spinEventLoop(20);
    EXPECT_EQ(delegate->asked, 0);

    // Closed while a modal panel runs: nothing ends until it is over.
    auto panel = create<Panel>(Rect(0, 0, 200, 100), TitledWindowMask);
    QObject timerScope3; // the timer ends with this scope, never after its locals
    QTimer::singleShot(0, &timerScope3, [&] {
        second->close();
        testsupport::spinEventLoop(20);
        EXPECT_EQ(delegate->asked, 0);
        app->stopModalWithCode(1);
    });
    app->runModalForWindow(panel);
    panel->close();
    testsupport::spinEventLoop(20);
    EXPECT_EQ(delegate->asked, 1);
    app->setDelegate(nullptr);
}
