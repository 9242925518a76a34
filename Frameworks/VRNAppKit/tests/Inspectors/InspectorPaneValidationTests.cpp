// Which panes an inspector enables and what each receives, the array
// controller that holds a pane's objects, and the table of controls a pane
// validates and updates by identifier.
#include "AppKit/GenericEditorSystem/VRNEditorViewController.h"
#include "AppKit/Inspectors/VRNInspectorPanelController.h"
#include "AppKit/QORBinding/QORSelectionMarker.h"
#include "Commands/VRNModelChangeNotification/VRNModelChangeNotificationCenterProvider.h"
#include "Documents/Document.h"
#include "Interface/Application.h"
#include "Interface/Button.h"
#include "Interface/Control.h"
#include "Interface/TextField.h"
#include "Interface/View.h"
#include "Interface/Window.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdio>

using namespace platform;

namespace {

// Inspected model objects: shapes with a name, circles among them.
class InspectedShape : public Object
{
    PLATFORM_OBJECT(InspectedShape, Object)
    InspectedShape() = default;
    explicit InspectedShape(QString name) : m_name(std::move(name)) {}
    QString name() const { return m_name; }
    void setName(const QString &name) { setValueNotifying(m_name, name, QStringLiteral("name")); }

private:
    QString m_name;
};
PLATFORM_DEFINE_CLASS(InspectedShape, [](Class &c) {
    c.addProperty(QStringLiteral("name"), &InspectedShape::name, &InspectedShape::setName);
})

class InspectedCircle : public InspectedShape
{
    PLATFORM_OBJECT(InspectedCircle, InspectedShape)
    InspectedCircle() = default;
    explicit InspectedCircle(QString name) : InspectedShape(std::move(name)) {}
};
PLATFORM_DEFINE_CLASS(InspectedCircle, [](Class &) {})

// A pane for one class of objects (all objects without one), with a name
// field and a lock switch that it registers as its controls.
class KindPane : public VRNInspectorPaneController
{
    PLATFORM_OBJECT(KindPane, VRNInspectorPaneController)
    KindPane() = default;
    KindPane(QString identifier, const Class *kind)
        : m_identifier(std::move(identifier)), m_kind(kind)
    {
        setTitle(m_identifier);
    }
    QString paneIdentifier() const override { return m_identifier; }
    const Class &inspectsClass() const override
    {
        return m_kind ? *m_kind : VRNInspectorPaneController::inspectsClass();
    }
    bool validateInspectorControl(Control *control, const QString &identifier,
                                  const QList<ObjectPtr> &objects) override
    {
        calls.append("validate " + identifier + (control ? "" : " (none)"));
        if (control)
            control->setEnabled(!objects.isEmpty());
        return !objects.isEmpty();
    }
    void updateInspectorControl(Control *control, const QString &identifier,
                                const QList<ObjectPtr> &objects) override
    {
        calls.append("update " + identifier + (control ? "" : " (none)"));
        if (control && identifier == "name") {
            QStringList names;
            for (const auto &object : objects)
                if (auto shape = std::dynamic_pointer_cast<InspectedShape>(object))
                    names.append(shape->name());
            control->setStringValue(names.join(", "));
        }
    }
    std::shared_ptr<TextField> nameField;
    std::shared_ptr<Button> lockSwitch;
    QStringList calls;

protected:
    void loadView() override
    {
        auto view = create<View>(Rect(0, 0, 240, 70));
        nameField = create<TextField>(Rect(10, 8, 200, 22));
        lockSwitch = create<Button>(Rect(10, 38, 200, 22), "Locked", ButtonType::Switch);
        view->addSubview(nameField);
        view->addSubview(lockSwitch);
        setView(view);
        registerInspectorControls({{"name", nameField}, {"lock", lockSwitch}, {"plain", view}});
    }

private:
    QString m_identifier;
    const Class *m_kind = nullptr;
};
PLATFORM_DEFINE_CLASS(KindPane, [](Class &) {})

// A document that enables the panes it names, through the pane validation.
class PaneEnablingDocument : public Document, public VRNInspectorPaneValidations
{
    PLATFORM_OBJECT(PaneEnablingDocument, Document)
    bool validateInspectorPane(VRNInspectorPaneController &pane) override
    {
        asked.append(pane.paneIdentifier());
        return enabledPanes.contains(pane.paneIdentifier());
    }
    QStringList enabledPanes;
    QStringList asked;
};
PLATFORM_DEFINE_CLASS(PaneEnablingDocument, [](Class &) {})

// An editor pane that enables panes through the item validation: it accepts
// an item without action and with the tag -1.
class ItemValidatingEditor : public VRNEditorViewController
{
    PLATFORM_OBJECT(ItemValidatingEditor, VRNEditorViewController)
    bool validateUserInterfaceItem(const UserInterfaceItem &item) override
    {
        ++asked;
        return item.action().isEmpty() && item.tag() == -1;
    }
    int asked = 0;
};
PLATFORM_DEFINE_CLASS(ItemValidatingEditor, [](Class &) {})

// An array controller holding an edit it cannot apply.
class RefusingObjectsController : public VRNInspectedObjectsController
{
    PLATFORM_OBJECT(RefusingObjectsController, VRNInspectedObjectsController)
    bool commitEditing() override { return false; }
};
PLATFORM_DEFINE_CLASS(RefusingObjectsController, [](Class &) {})

// A document that saves a fixed text and supplies model-change centres.
class NoteDocument : public Document, public VRNModelChangeNotificationCenterProvider
{
    PLATFORM_OBJECT(NoteDocument, Document)
    QByteArray dataOfType(const QString &, Error *) override { return "note"; }
    std::shared_ptr<NotificationCenter> notificationCenter() const override { return m_center; }
    std::shared_ptr<NotificationCenter> lazyNotificationCenter() const override { return m_center; }
    NotificationQueue &lazyNotificationQueue() const override { return *m_queue; }
    UndoManagerPtr undoManager() const override { return Document::undoManager(); }

private:
    std::shared_ptr<NotificationCenter> m_center = std::make_shared<NotificationCenter>();
    std::shared_ptr<NotificationQueue> m_queue = std::make_shared<NotificationQueue>(m_center);
};
PLATFORM_DEFINE_CLASS(NoteDocument, [](Class &) {})

struct SelectionCounter : KeyValueObserver
{
    void observeValueForKeyPath(const QString &, Object *, const KeyValueChange &, void *) override
    {
        ++notices;
    }
    int notices = 0;
};

QStringList namesOf(const QList<ObjectPtr> &objects)
{
    QStringList names;
    for (const auto &object : objects) {
        auto shape = std::dynamic_pointer_cast<InspectedShape>(object);
        names.append(shape ? shape->name() : QStringLiteral("?"));
    }
    return names;
}

} // namespace

// Each pane gets the objects of its class, in order, and only when the most
// specific validator of the inspected window enables it; without a validator
// a pane is disabled. A pane with nothing of its class is not asked and keeps
// its last state.
TEST(InspectorPaneValidation, PanesGetTheirClassOnlyWhenEnabled)
{
    Application::sharedApplication();
    auto panel = VRNInspectorPanelController::inspectorPanel();
    auto inspector = create<VRNInspectorController>();
    inspector->setTitle("Kinds");
    panel->addInspectorController(inspector);
    auto any = create<KindPane>("Any", nullptr);
    auto shapes = create<KindPane>("Shapes", &InspectedShape::staticClass());
    auto circles = create<KindPane>("Circles", &InspectedCircle::staticClass());
    const QList<std::shared_ptr<KindPane>> panes{any, shapes, circles};
    for (const auto &pane : panes)
        inspector->addPaneController(pane);
    panel->showWindow(nullptr);
    (void)QTest::qWaitForWindowExposed(panel->window()->widget());
    testsupport::spinEventLoop(20);

    auto square = create<InspectedShape>("square");
    auto ring = create<InspectedCircle>("ring");
    auto other = create<Object>();
    const QList<ObjectPtr> all{square, other, ring};
    auto document = create<PaneEnablingDocument>();
    document->enabledPanes = {"Any", "Shapes"};
    auto editor = create<ItemValidatingEditor>();

    struct Case
    {
        const char *what;
        std::shared_ptr<Document> document;
        VRNEditorViewControllerPtr editor;
        QList<ObjectPtr> objects;
        QList<bool> enabled;      // Any, Shapes, Circles
        QList<QStringList> names; // what each pane received
    };
    const QList<Case> cases{
        {"no validator", nullptr, nullptr, all, {false, false, false}, {{}, {}, {}}},
        {"the document",
         document,
         nullptr,
         all,
         {true, true, false},
         {{"square", "?", "ring"}, {"square", "ring"}, {}}},
        // Nothing of their class: Shapes and Circles are not asked and keep
        // their state.
        {"other objects only", document, nullptr, {other}, {true, true, false}, {{"?"}, {}, {}}},
        {"the editor before the document",
         document,
         editor,
         all,
         {true, true, true},
         {{"square", "?", "ring"}, {"square", "ring"}, {"ring"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        document->asked.clear();
        for (const auto &pane : panes) {
            pane->inspectDocument(c.document);
            pane->inspectEditorViewController(c.editor);
        }
        inspector->inspectObjects(c.objects);
        for (int i = 0; i < panes.size(); ++i) {
            EXPECT_EQ(panes[i]->isEnabled(), c.enabled[i])
                << qPrintable(panes[i]->paneIdentifier());
            EXPECT_EQ(namesOf(panes[i]->inspectedObjects()), c.names[i])
                << qPrintable(panes[i]->paneIdentifier());
        }
    }
    EXPECT_TRUE(document->asked.isEmpty()); // the editor decided alone
    EXPECT_EQ(editor->asked, 3);

    // The controls of a disabled pane show nothing and are disabled.
    for (const auto &pane : panes)
        pane->inspectEditorViewController(nullptr);
    inspector->inspectObjects(all);
    for (const auto &pane : panes)
        pane->updateInspectorControls();
    testsupport::spinEventLoop(20);
    EXPECT_TRUE(shapes->nameField->isEnabled());
    EXPECT_EQ(shapes->nameField->stringValue(), "square, ring");
    EXPECT_FALSE(circles->nameField->isEnabled());
    EXPECT_EQ(circles->nameField->stringValue(), "");
    auto *line = qobject_cast<QLineEdit *>(shapes->nameField->controlWidget());
    ASSERT_TRUE(line);
    EXPECT_EQ(line->text(), "square, ring");
    EXPECT_FALSE(circles->nameField->controlWidget()->isEnabled());
    const QString shot =
        testsupport::screenshotPath(QStringLiteral("inspector-pane-validation.png"));
    panel->window()->widget()->grab().save(shot);
    std::printf("screenshot: %s\n", qPrintable(shot));
    panel->close();
}

// The array controller exists once the view loads, takes a changed list with
// everything selected, ignores an equal list, and answers a key for the
// whole selection; the pane's commit goes through it.
TEST(InspectorPaneValidation, ArrayControllerHoldsTheInspectedObjectsSelected)
{
    auto pane = create<KindPane>("Shapes", &InspectedShape::staticClass());
    EXPECT_FALSE(pane->inspectedObjectsController());
    pane->view();
    auto controller = pane->inspectedObjectsController();
    ASSERT_TRUE(controller);
    SelectionCounter counter;
    controller->addObserver(&counter, "selectedObjects");

    auto a = create<InspectedShape>("same");
    auto b = create<InspectedCircle>("same");
    pane->inspectObjects({a, b});
    EXPECT_TRUE(pane->inspectedObjectListHasChanged());
    EXPECT_EQ(controller->arrangedObjects(), (QList<ObjectPtr>{a, b}));
    EXPECT_EQ(controller->selectedObjects(), (QList<ObjectPtr>{a, b}));
    EXPECT_EQ(controller->selectionValueForKey("name").toString(), "same");
    const int notices = counter.notices;
    EXPECT_GT(notices, 0);

    // An equal list (a different list object) changes nothing.
    pane->inspectObjects(QList<ObjectPtr>{a} + QList<ObjectPtr>{b});
    EXPECT_FALSE(pane->inspectedObjectListHasChanged());
    EXPECT_EQ(counter.notices, notices);

    b->setName("other");
    EXPECT_TRUE(
        VRNInspectedObjectsController::isMultipleValues(controller->selectionValueForKey("name")));
    controller->setSelectionValueForKey("both", "name");
    EXPECT_EQ(a->name(), "both");
    EXPECT_EQ(b->name(), "both");

    // A shorter list keeps no selection beyond its end; nothing empties it.
    pane->inspectObjects({b});
    EXPECT_EQ(controller->selectedObjects(), QList<ObjectPtr>{b});
    pane->inspectObjects({});
    EXPECT_FALSE(controller->hasContent());
    EXPECT_TRUE(controller->selectionIndexes().isEmpty());
    EXPECT_TRUE(qor::isNoSelection(controller->selectionValueForKey("name")));
    controller->removeObserver(&counter, "selectedObjects");

    // A controller set before the view loads is kept, and its refusal to
    // apply an edit stops the inspector's commit at that pane.
    auto refusing = create<KindPane>("Refusing", nullptr);
    refusing->setInspectedObjectsController(create<RefusingObjectsController>());
    auto inspector = create<VRNInspectorController>();
    inspector->addPaneController(refusing);
    EXPECT_TRUE(std::dynamic_pointer_cast<RefusingObjectsController>(
        refusing->inspectedObjectsController()));
    EXPECT_TRUE(pane->commitEditing());
    EXPECT_FALSE(inspector->commitEditing());
}

// The controls table: only controls are updated (validation, then update,
// in identifier order); by identifier, a missing control is passed as none;
// with values, each value lands in its control; removed entries are gone.
TEST(InspectorPaneValidation, ControlsAreValidatedAndUpdatedByIdentifier)
{
    Application::sharedApplication();
    auto pane = create<KindPane>("Shapes", &InspectedShape::staticClass());
    auto window = create<Window>(Rect(100, 100, 264, 90), TitledWindowMask);
    window->setContentView(pane->view());
    window->makeKeyAndOrderFront(nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window->widget()));
    EXPECT_EQ(pane->inspectorControls().size(), 3);

    pane->inspectObjects({create<InspectedShape>("square"), create<InspectedCircle>("ring")});
    pane->updateInspectorControls();
    EXPECT_EQ(pane->calls,
              (QStringList{"validate lock", "update lock", "validate name", "update name"}));
    EXPECT_EQ(pane->nameField->stringValue(), "square, ring");

    pane->calls.clear();
    pane->updateInspectorControlsWithIdentifiers({"name", "missing", "lock"});
    EXPECT_EQ(pane->calls, (QStringList{"validate name", "update name", "validate missing (none)",
                                        "update missing (none)", "validate lock", "update lock"}));

    pane->calls.clear();
    pane->updateInspectorControlsWithIdentifiersAndValues(
        {{"name", QString("typed")}, {"lock", 1}, {"missing", 3}});
    EXPECT_EQ(pane->calls,
              (QStringList{"validate name", "validate lock", "validate missing (none)"}));
    EXPECT_EQ(pane->nameField->stringValue(), "typed");
    EXPECT_EQ(pane->lockSwitch->integerValue(), 1);
    testsupport::spinEventLoop(10);
    EXPECT_EQ(qobject_cast<QLineEdit *>(pane->nameField->controlWidget())->text(), "typed");

    // A click on the switch still works the control the table holds.
    QTest::mouseClick(pane->lockSwitch->controlWidget(), Qt::LeftButton, {}, QPoint(8, 11));
    EXPECT_EQ(pane->lockSwitch->integerValue(), 0);

    pane->unregisterInspectorControls({{"lock", nullptr}, {"plain", nullptr}});
    EXPECT_EQ(pane->inspectorControls().keys(), QStringList{"name"});
    pane->calls.clear();
    pane->updateInspectorControls();
    EXPECT_EQ(pane->calls, (QStringList{"validate name", "update name"}));
    window->close();
}

namespace {

// A pane reaches its inspected document: its undo manager, its model-change
// centres, and its editor registration, so that saving applies a pane's
// pending edit first and a pane that refuses stops the save.
TEST(InspectorPaneValidation, PanesReachTheInspectedDocument)
{
    Application::sharedApplication();
    auto pane = create<KindPane>("Shapes", nullptr);
    EXPECT_EQ(pane->undoManager(), Application::sharedApplication()->undoManager());
    EXPECT_EQ(pane->modelChangeNotificationCenterProvider(), nullptr);

    auto plain = create<Document>();
    pane->inspectDocument(plain);
    EXPECT_EQ(pane->undoManager(), plain->undoManager());
    EXPECT_EQ(pane->modelChangeNotificationCenterProvider(), nullptr);

    auto document = create<NoteDocument>();
    pane->inspectDocument(document);
    EXPECT_EQ(pane->undoManager(), document->undoManager());
    EXPECT_EQ(pane->modelChangeNotificationCenterProvider(),
              static_cast<VRNModelChangeNotificationCenterProvider *>(document.get()));

    auto refusing = create<KindPane>("Refusing", nullptr);
    refusing->setInspectedObjectsController(create<RefusingObjectsController>());
    refusing->inspectDocument(document);
    const auto editor = std::dynamic_pointer_cast<Editor>(refusing);
    refusing->objectDidBeginEditing(editor);
    refusing->objectDidBeginEditing(editor); // registers once
    const QString path = testsupport::temporaryFolder() + "/note.txt";
    Error error;
    EXPECT_FALSE(document->saveToURL(QUrl::fromLocalFile(path), "public.plain-text",
                                     SaveOperationType::SaveTo, &error));
    EXPECT_EQ(error.code(), UserCancelledError);
    EXPECT_FALSE(QFile::exists(path));

    refusing->objectDidEndEditing(editor);
    EXPECT_TRUE(document->saveToURL(QUrl::fromLocalFile(path), "public.plain-text",
                                    SaveOperationType::SaveTo, &error))
        << error.localizedDescription().toStdString();
    EXPECT_TRUE(QFile::exists(path));
}

} // namespace
