// Controls in a real window bound to view models through an array
// controller's selection: they show live values and placeholders, each edit
// the user makes is one undoable command, and an edit the document refuses
// is reported and taken back in the control.

#include "DocumentTestSupport.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLTextStyle/KPLTextStyle.h"
#include "ViewModels/VRNKPLGenericStyleViewModel/VRNKPLGenericStyleViewModel.h"

#include "AppKit/Inspectors/VRNInspectedObjectsController.h"
#include "AppKit/QORBinding/QORArrayController.h"
#include "AppKit/QORBinding/QORBinder.h"
#include "AppKit/QORBinding/QORSelectionMarker.h"

#include "Foundation/UndoManager.h"
#include "Interface/Application.h"
#include "Interface/Button.h"
#include "Interface/TextField.h"
#include "Interface/View.h"
#include "Interface/Window.h"
#include "Runtime/Error.h"
#include "TestSupport.h"
#include "Text/TextView.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

using namespace coretests;

namespace {

// A style view model with a property whose model key the style lacks: the
// document refuses every write to it.
class RefusingStyleViewModel : public VRNKPLGenericStyleViewModel
{
    PLATFORM_OBJECT(RefusingStyleViewModel, VRNKPLGenericStyleViewModel)
};

// A small inspector pane with two text styles, a controller holding their view models, and three
// bound controls. Tests choose rows with select(), edit as a user would with type(), and then look
// at the styles, the controls, the reported errors and the undo stack.
struct Inspector
{
    TestDomainScope domains;
    // Made from domains, so it has to be declared after it; members are initialised in order of
    // declaration and destroyed in reverse.
    VRNDocumentPtr document = domains.makeDocument();
    std::shared_ptr<KPLTextStyle> body, head;
    std::shared_ptr<QORArrayController> controller;
    std::shared_ptr<QORBinder> binder = platform::create<QORBinder>();
    std::shared_ptr<platform::Window> window;
    std::shared_ptr<platform::TextField> nameField, refusedField;
    std::shared_ptr<platform::Button> protectedBox;
    // Errors passed to the binder's error handler, oldest first.
    QList<platform::Error> reported;

    std::shared_ptr<KPLTextStyle> addStyle(const QString &name, double size)
    {
        auto style = KPLObject::createForDocument<KPLTextStyle>(document->model());
        style->setFontPointSize(size);
        style->setName(name);
        document->model()->textStyleManager()->addStyle(style);
        return style;
    }

    // Bound through the given controller (an array controller when null).
    explicit Inspector(std::shared_ptr<QORArrayController> arrayController = nullptr)
        : controller(arrayController ? std::move(arrayController)
                                     : platform::create<QORArrayController>())
    {
        // Undo steps close with each turn of the run loop, as in the program.
        document->undoManager()->setGroupsByEvent(true);
        body = addStyle(QStringLiteral("Body"), 10);
        head = addStyle(QStringLiteral("Head"), 18);
        // Setting up the styles may leave undo steps behind. Clearing them means that undoSteps()
        // counts only what a test does.
        document->undoManager()->removeAllActions();
        // Row 0 is Body and row 1 is Head; select() uses these numbers.
        controller->setContent(
            {VRNKPLGenericStyleViewModel::viewModelForStyle<RefusingStyleViewModel>(body),
             VRNKPLGenericStyleViewModel::viewModelForStyle<RefusingStyleViewModel>(head)});

        platform::Application::sharedApplication();
        window = platform::create<platform::Window>(platform::Rect(0, 0, 320, 170),
                                                    platform::TitledWindowMask |
                                                        platform::ClosableWindowMask);
        window->setContentSize({320, 170});
        auto content = platform::create<platform::View>(platform::Rect(0, 0, 320, 170));
        window->setContentView(content);
        nameField = platform::create<platform::TextField>(platform::Rect(20, 20, 200, 26));
        refusedField = platform::create<platform::TextField>(platform::Rect(20, 120, 200, 26));
        protectedBox = platform::create<platform::Button>(platform::Rect(20, 70, 200, 26),
                                                          QStringLiteral("Protected"),
                                                          platform::ButtonType::Switch);
        content->addSubview(nameField);
        content->addSubview(protectedBox);
        content->addSubview(refusedField);
        // The path goes through the controller's selection, so a control follows whichever rows
        // are selected without being bound again.
        binder->bind(nameField, controller, QStringLiteral("selection.name"));
        binder->bind(protectedBox, controller, QStringLiteral("selection.protected"));
        binder->bind(refusedField, controller, QStringLiteral("selection.refused"));
        // The handler captures this, so an Inspector has to stay where it was constructed.
        binder->setErrorHandler(
            [this](const platform::Error &error, platform::Control &) { reported.append(error); });
        window->makeKeyAndOrderFront(nullptr);
        (void)QTest::qWaitForWindowExposed(window->widget());
        QCoreApplication::processEvents();
    }
    ~Inspector()
    {
        // Bindings go first, while the controls and the window they belong to still exist.
        binder->unbindAll();
        window->close();
    }

    // Replaces the selection with the given rows, then lets pending events run so that the
    // controls are up to date on return.
    void select(std::initializer_list<qint64> rows)
    {
        platform::IndexSet indexes;
        for (qint64 row : rows)
            indexes.add(row);
        controller->setSelectionIndexes(indexes);
        QCoreApplication::processEvents();
    }
    // Clicks into the field, types over its text and presses Return.
    void type(const std::shared_ptr<platform::TextField> &field, const QString &text)
    {
        // A real click starts editing, which gives the window its field editor. The keys then go
        // to that editor's widget, not to the field's.
        QTest::mouseClick(field->controlWidget(), Qt::LeftButton, {},
                          field->controlWidget()->rect().center());
        QCoreApplication::processEvents();
        auto editor = window->fieldEditor(false, nullptr);
        // On failure this leaves only type(); the calling test goes on, with the failure recorded.
        ASSERT_TRUE(editor);
        // With everything selected, the first key replaces the old text instead of adding to it.
        editor->selectAll(nullptr);
        QTest::keyClicks(editor->widget(), text);
        QTest::keyClick(editor->widget(), Qt::Key_Return);
        QCoreApplication::processEvents();
        // Further turns of the event loop let the undo step of this edit close, so the next edit
        // starts a step of its own.
        testsupport::spinEventLoop(10);
    }
    // Counts the steps by undoing them all. Although const, it takes the document back to its
    // state after construction, and a second call would give 0.
    int undoSteps() const
    {
        int steps = 0;
        const auto undo = document->undoManager();
        while (undo->canUndo()) {
            undo->undo();
            ++steps;
        }
        return steps;
    }
};

} // namespace

PLATFORM_DEFINE_CLASS(RefusingStyleViewModel, [](platform::Class &c) {
    // The binding path selection.refused ends at this property, which goes on through the view
    // model's style to the given key.
    VRNViewModel::addReadThroughProperty(c, QStringLiteral("refused"), QStringLiteral("style"),
                                         QStringLiteral("noSuchKeyOfStyles"));
})

TEST(InspectorBinding, ControlsShowLiveValuesAndPlaceholders)
{
    Inspector inspector;
    ASSERT_TRUE(inspector.document);
    // Nothing selected: disabled, with the no-selection text.
    EXPECT_FALSE(inspector.nameField->isEnabled());
    EXPECT_EQ(inspector.nameField->placeholderString(), QStringLiteral("No Selection"));
    EXPECT_TRUE(inspector.nameField->stringValue().isEmpty());

    inspector.select({0});
    EXPECT_TRUE(inspector.nameField->isEnabled());
    EXPECT_EQ(inspector.nameField->stringValue(), QStringLiteral("Body"));
    EXPECT_EQ(inspector.protectedBox->integerValue(), 0);

    // Two styles: their names differ, their protection does not.
    inspector.head->setValueForKey(true, QStringLiteral("protected"));
    inspector.select({0, 1});
    EXPECT_TRUE(inspector.nameField->stringValue().isEmpty());
    EXPECT_EQ(inspector.nameField->placeholderString(), QStringLiteral("Multiple Values"));
    // -1 is the box's mixed state, beside 0 for off and 1 for on.
    EXPECT_EQ(inspector.protectedBox->integerValue(), -1);
    auto *box = qobject_cast<QAbstractButton *>(inspector.protectedBox->controlWidget());
    ASSERT_TRUE(box);

    // A change in the model reaches the control at once.
    inspector.body->setValueForKey(true, QStringLiteral("protected"));
    // No events are processed between the change and this check, so the update has to arrive
    // synchronously.
    EXPECT_EQ(inspector.protectedBox->integerValue(), 1);
    EXPECT_TRUE(box->isChecked());
    inspector.select({1});
    inspector.head->setName(QStringLiteral("Heading"));
    EXPECT_EQ(inspector.nameField->stringValue(), QStringLiteral("Heading"));
    const QImage shot = inspector.window->widget()->grab().toImage();
    EXPECT_FALSE(shot.isNull());
    shot.save(testsupport::screenshotPath(QStringLiteral("inspector-binding.png")));
}

// An inspector pane's controller of inspected objects gives its controls the
// same placeholders as any array controller: the objects' differing names
// show "Multiple Values", their differing protection the mixed state, and
// nothing inspected "No Selection".
TEST(InspectorBinding, InspectedObjectsShowTheSamePlaceholders)
{
    const auto inspected = platform::create<VRNInspectedObjectsController>();
    // The fixture binds its controls to the controller passed in; inspected keeps the derived type
    // for the calls that a plain array controller lacks.
    Inspector inspector(inspected);
    ASSERT_TRUE(inspector.document);
    inspected->setContent(inspected->content());
    inspected->selectAll();
    QCoreApplication::processEvents();
    ASSERT_EQ(inspected->selectedObjects().size(), 2);
    // Changed after both objects were selected, so the mixed state has to come from the live
    // update and not from the selection.
    inspector.head->setValueForKey(true, QStringLiteral("protected"));
    EXPECT_TRUE(inspector.nameField->isEnabled());
    EXPECT_TRUE(inspector.nameField->stringValue().isEmpty());
    EXPECT_EQ(inspector.nameField->placeholderString(), QStringLiteral("Multiple Values"));
    EXPECT_EQ(inspector.protectedBox->integerValue(), -1);
    // Asks the controller itself, to show that the placeholder comes from a marker value and not
    // from something the text field worked out.
    EXPECT_TRUE(qor::isMultipleValues(inspected->selectionValueForKey(QStringLiteral("name"))));
    EXPECT_TRUE(VRNInspectedObjectsController::isMultipleValues(qor::multipleValuesMarker()));

    // One value for both: it shows.
    inspector.body->setValueForKey(true, QStringLiteral("protected"));
    EXPECT_EQ(inspector.protectedBox->integerValue(), 1);
    const QImage shot = inspector.window->widget()->grab().toImage();
    EXPECT_FALSE(shot.isNull());
    shot.save(testsupport::screenshotPath(QStringLiteral("inspected-objects-binding.png")));

    // Emptying the content also ends the selection, so the controls are disabled and fall back to
    // the no-selection text.
    inspected->clearContent();
    QCoreApplication::processEvents();
    EXPECT_FALSE(inspected->hasContent());
    EXPECT_FALSE(inspector.nameField->isEnabled());
    EXPECT_EQ(inspector.nameField->placeholderString(), QStringLiteral("No Selection"));
    EXPECT_TRUE(qor::isNoSelection(inspected->selectionValueForKey(QStringLiteral("name"))));
}

TEST(InspectorBinding, EachEditIsOneUndoableCommandOnEverySelectedStyle)
{
    Inspector inspector;
    inspector.select({0});
    inspector.type(inspector.nameField, QStringLiteral("Text"));
    EXPECT_EQ(inspector.body->name(), QStringLiteral("Text"));
    // The undo name is the style's own presentable name for the property, not the key or the
    // control's title.
    EXPECT_EQ(inspector.document->undoManager()->undoActionName(),
              inspector.body->presentablePropertyNameForKey(QStringLiteral("name")));

    // A click on the box with both styles selected protects both at once.
    inspector.select({0, 1});
    QWidget *box = inspector.protectedBox->controlWidget();
    // Aims near the left end at mid height, where the check mark is drawn, because the middle of
    // the 200 wide control may be empty space.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    QCoreApplication::processEvents();
    testsupport::spinEventLoop(10);
    EXPECT_TRUE(inspector.body->isProtected());
    EXPECT_TRUE(inspector.head->isProtected());
    // Both styles started unprotected, so the box went from 0 to 1 with one click, without passing
    // the mixed state.
    EXPECT_EQ(inspector.protectedBox->integerValue(), 1);
    EXPECT_TRUE(inspector.reported.isEmpty());

    // Two edits, two steps; undone, the controls show the old values.
    EXPECT_EQ(inspector.undoSteps(), 2);
    EXPECT_FALSE(inspector.body->isProtected());
    EXPECT_FALSE(inspector.head->isProtected());
    EXPECT_EQ(inspector.body->name(), QStringLiteral("Body"));
    // Both styles are still selected here, so the box followed the undo without a new selection.
    EXPECT_EQ(inspector.protectedBox->integerValue(), 0);
    inspector.select({0});
    EXPECT_EQ(inspector.nameField->stringValue(), QStringLiteral("Body"));
}

TEST(InspectorBinding, ARefusedEditIsReportedAndTheControlShowsTheModelAgain)
{
    Inspector inspector;
    inspector.select({0});
    // Kept so that the check after the edit does not depend on what the field shows for a key that
    // cannot be read.
    const QString before = inspector.refusedField->stringValue();
    inspector.type(inspector.refusedField, QStringLiteral("42"));
    ASSERT_EQ(inspector.reported.size(), 1);
    // The message has to name the key that was refused, so the user can tell which property it
    // was.
    EXPECT_TRUE(inspector.reported.first().localizedDescription().contains(
        QStringLiteral("noSuchKeyOfStyles")));
    EXPECT_EQ(inspector.refusedField->stringValue(), before);
    EXPECT_FALSE(inspector.binder->lastError().isNull());
    // A refused write must not leave an empty step on the undo stack.
    EXPECT_FALSE(inspector.document->undoManager()->canUndo());

    // Committing what a dialog still holds answers the same failure.
    inspector.refusedField->setStringValue(QStringLiteral("7"));
    platform::Error error;
    // The failure comes back both as the false result and in the error argument, so a caller can
    // keep its dialog open and show the reason.
    EXPECT_FALSE(inspector.binder->commitAll(&error));
    EXPECT_FALSE(error.isNull());
}
