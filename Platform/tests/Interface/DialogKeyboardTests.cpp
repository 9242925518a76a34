#include "Interface/Panel.h"
#include "InterfaceTestSupport.h"
#include "TestSupport.h"
#include "XServerEvents.h"

#include "Interface/Alert.h"
#include "Interface/Button.h"
#include "Interface/ControlTextEditingDelegate.h"
#include "Interface/Menu.h"
#include "Interface/PopUpButton.h"
#include "Interface/TableColumn.h"
#include "Interface/TableView.h"
#include "Interface/TableViewDataSource.h"
#include "Interface/TextField.h"
#include "Interface/View.h"
#include "Text/TextView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMenuBar>
#include <QTimer>

#include <gtest/gtest.h>

using namespace platform;

// A dialog worked with the keyboard alone, with real key presses of the X
// server: Return presses the default button, Tab goes round the controls in
// reading order, and a dialog run modally has no menu bar of its own.

namespace {

// The target of a dialog's default button: a click ends the modal run with 7.
class DefaultButtonTarget : public Object
{
    PLATFORM_OBJECT(DefaultButtonTarget, Object)
public:
    int clicks = 0;
    void pressed(Object *)
    {
        ++clicks;
        Application::sharedApplication()->stopModalWithCode(7);
    }
};

// A field whose text must be a number before its editing may end.
class NumbersOnly : public ControlTextEditingDelegate
{
public:
    bool controlTextShouldEndEditing(Control &, TextView &editor) override
    {
        bool number = false;
        editor.string().toDouble(&number);
        return number;
    }
};

// A view that takes the keyboard and answers no key (a list, a picture).
class KeyTakingView : public View
{
    PLATFORM_OBJECT(KeyTakingView, View)
    bool acceptsFirstResponder() const override { return true; }
};

// Two rows of kinds, as the new-document window lists them.
class Kinds : public TableViewDataSource
{
public:
    int numberOfRowsInTableView(TableView &) override { return 2; }
    QVariant objectValueForTableColumn(TableView &, TableColumn *, int row) override
    {
        return row == 0 ? QStringLiteral("Layout") : QStringLiteral("Book");
    }
};

} // namespace

PLATFORM_DEFINE_CLASS(DefaultButtonTarget,
                      [](Class &cls) { cls.addAction("pressed:", &DefaultButtonTarget::pressed); })
PLATFORM_DEFINE_CLASS(KeyTakingView, [](Class &) {})

// Return (and the keypad's Enter) in a dialog run modally: a field being
// edited takes its text first and then the default button is clicked, also
// when nothing has the keyboard. A text that takes new lines keeps Return,
// a field that refuses its text keeps editing, and a disabled default button
// is not pressed.
TEST(DialogKeys, ReturnPressesTheDefaultButtonAfterTheFieldTakesItsText)
{
    if (!testsupport::haveXdotool())
        GTEST_SKIP() << "xdotool presses the keys";
    const auto app = Application::sharedApplication();
    enum class Focus { EditedField, RefusingField, Nothing, MultiLineText };
    struct Case
    {
        const char *name;
        const char *key;
        Focus focus;
        bool enabled; // the default button
        long response;
        int clicks;
        const char *fieldValue; // after the key, when a field was edited
    };
    const Case cases[] = {
        {"Return in a field", "Return", Focus::EditedField, true, 7, 1, "12.5"},
        {"Enter in a field", "KP_Enter", Focus::EditedField, true, 7, 1, "12.5"},
        {"Return, nothing focused", "Return", Focus::Nothing, true, 7, 1, nullptr},
        {"Return in a multi-line text", "Return", Focus::MultiLineText, true, 99, 0, nullptr},
        {"Return in a field that refuses its text", "Return", Focus::RefusingField, true, 99, 0,
         "10"},
        {"Return, the default button disabled", "Return", Focus::EditedField, false, 99, 0, "12.5"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto window = create<Window>(Rect(0, 0, 320, 200), TitledWindowMask | ClosableWindowMask);
        auto field = create<TextField>(Rect(10, 150, 200, 24));
        field->setStringValue(QStringLiteral("10"));
        NumbersOnly numbers;
        if (c.focus == Focus::RefusingField)
            field->setDelegate(&numbers);
        auto text = create<TextView>(Rect(10, 60, 200, 80));
        auto ok = create<Button>(Rect(220, 10, 90, 30), QStringLiteral("OK"));
        const auto target = create<DefaultButtonTarget>();
        ok->setTarget(target);
        ok->setAction(QStringLiteral("pressed:"));
        ok->setKeyEquivalentReturn(true);
        ok->setEnabled(c.enabled);
        for (const ViewPtr &view : {ViewPtr(field), ViewPtr(text), ViewPtr(ok)})
            window->contentView()->addSubview(view);
        bool editing = false, pressed = false;
        QString fieldAfter;
        QObject timerScope; // the timers end with this scope, never after its locals
        QTimer::singleShot(300, &timerScope, [&] {
            if (c.focus == Focus::EditedField || c.focus == Focus::RefusingField) {
                field->selectText(nullptr);
                testsupport::spinEventLoop(50);
                editing = field->currentEditor() != nullptr;
                if (editing)
                    field->currentEditor()->insertText(c.focus == Focus::RefusingField
                                                           ? QStringLiteral("ten")
                                                           : QStringLiteral("12.5"));
            } else {
                window->makeFirstResponder(c.focus == Focus::MultiLineText ? text : nullptr);
            }
            pressed = testsupport::xdo({QStringLiteral("key"), QString::fromLatin1(c.key)});
            testsupport::spinEventLoop(50);
            fieldAfter = field->stringValue();
        });
        // A run that nothing ended ends here.
        QTimer::singleShot(2500, &timerScope, [&] {
            if (app->modalWindow() == window)
                app->stopModalWithCode(99);
        });
        EXPECT_EQ(app->runModalForWindow(window), c.response);
        EXPECT_TRUE(pressed);
        EXPECT_EQ(target->clicks, c.clicks);
        if (c.fieldValue) {
            EXPECT_TRUE(editing);
            EXPECT_EQ(fieldAfter, QString::fromLatin1(c.fieldValue));
        }
        if (c.focus == Focus::RefusingField) {
            EXPECT_NE(field->currentEditor(), nullptr) << "the field still edits";
        }
        if (c.focus == Focus::MultiLineText) {
            EXPECT_EQ(text->string(), QStringLiteral("\n")) << "the text took the new line";
        }
        window->close();
        testsupport::spinEventLoop(20);
    }
}

namespace {

// Which of the named controls has the keyboard: the one whose widget holds
// the focus widget ("" for none of them).
QString focusedName(const std::vector<std::pair<QString, ViewPtr>> &controls)
{
    const QWidget *focus = QApplication::focusWidget();
    for (const auto &[name, view] : controls)
        if (focus && (view->widget() == focus || view->widget()->isAncestorOf(focus)))
            return name;
    return QString();
}

} // namespace

// Tab and Shift+Tab from a field being edited go through the controls a
// user works with in reading order (row by row, left to right), whatever
// order they were made in, round and round; labels and text fields that
// only show a text are passed over. A view that takes the keyboard but not
// Tab passes it on round the same loop; so do a table, whose row stays
// selected, and a pop-up, whose item stays chosen (each once kept Tab for
// itself: the table moved its selection, the pop-up searched its items).
TEST(DialogKeys, TabGoesThroughTheControlsInReadingOrderPassingLabels)
{
    if (!testsupport::haveXdotool())
        GTEST_SKIP() << "xdotool presses the keys";
    const auto window = interfacetest::shownWindow(420, 200);
    // A label as dialogs make it: not editable, its text still selectable
    // (a click reaches it, Tab does not).
    const auto label = [](const QString &text, const Rect &frame) {
        auto made = create<TextField>(frame);
        made->setStringValue(text);
        made->setEditable(false);
        made->setBezeled(false);
        made->setDrawsBackground(false);
        return made;
    };
    const auto field = [](const Rect &frame) { return create<TextField>(frame); };
    // Made bottom row first and right to left, labels in between. Content
    // coordinates grow upwards: the top row is at y 160.
    std::vector<std::pair<QString, ViewPtr>> made = {
        {"Gutter", field(Rect(300, 40, 80, 24))},
        {"Columns label", label(QStringLiteral("Columns:"), Rect(20, 40, 70, 22))},
        {"Columns", field(Rect(100, 40, 80, 24))},
        {"List", create<KeyTakingView>()},
        {"Outside", field(Rect(300, 100, 80, 24))},
        {"Shown text", label(QStringLiteral("Read me"), Rect(20, 100, 70, 22))},
        {"Inside", field(Rect(100, 100, 80, 24))},
        {"Check",
         create<Button>(Rect(300, 160, 100, 22), QStringLiteral("Check"), ButtonType::Switch)},
        {"Top", field(Rect(100, 160, 80, 24))},
    };
    made[3].second->setFrame(Rect(100, 130, 80, 20));
    Kinds kinds;
    const auto table = create<TableView>(Rect(100, 0, 280, 36));
    table->addTableColumn(create<TableColumn>(QStringLiteral("kind")));
    table->setDataSource(&kinds);
    table->reloadData();
    table->selectRowIndexes(IndexSet(0), false);
    made.push_back({"Table", table});
    const auto popUp = create<PopUpButton>(Rect(100, 68, 120, 26));
    popUp->addItemWithTitle(QStringLiteral("A4"));
    popUp->addItemWithTitle(QStringLiteral("Letter"));
    made.push_back({"Pop-up", popUp});
    for (const auto &[name, view] : made)
        window->contentView()->addSubview(view);
    const auto top = std::static_pointer_cast<TextField>(made[8].second);
    QStringList forward, backward;
    bool pressed = true;
    const auto press = [&](const char *key, QStringList &into, int times) {
        for (int i = 0; i < times; ++i) {
            pressed =
                testsupport::xdo({QStringLiteral("key"), QString::fromLatin1(key)}) && pressed;
            testsupport::spinEventLoop(60);
            into.push_back(focusedName(made));
        }
    };
    top->selectText(nullptr);
    testsupport::spinEventLoop(50);
    ASSERT_NE(top->currentEditor(), nullptr);
    press("Tab", forward, 9);
    top->selectText(nullptr);
    testsupport::spinEventLoop(50);
    press("shift+Tab", backward, 5);
    // With nothing focused, Tab starts at the first.
    QStringList fromNothing;
    top->abortEditing();
    window->makeFirstResponder(nullptr);
    testsupport::spinEventLoop(50);
    press("Tab", fromNothing, 1);
    EXPECT_EQ(fromNothing.join(' ').toStdString(), "Top");
    EXPECT_TRUE(pressed);
    EXPECT_EQ(forward.join(", ").toStdString(),
              "Check, List, Inside, Outside, Pop-up, Columns, Gutter, Table, Top");
    EXPECT_EQ(backward.join(", ").toStdString(), "Table, Gutter, Columns, Pop-up, Outside");
    EXPECT_EQ(popUp->indexOfSelectedItem(), 0) << "Tab chose no item of the pop-up";
    EXPECT_EQ(table->selectedRow(), 0);
    window->widget()->grab().save(testsupport::screenshotPath("dialog-tab-loop.png"));
    table->setDataSource(nullptr);
    window->close();
}

// A window that can become main carries the main menu in a menu bar of its
// own, but not while it is run modally (a dialog): there the menus are shut
// and the bar would only show them disabled. A dialog that names no control
// to start with gives the keyboard to the first of its key-view loop (the
// top field, though made last, which starts editing), not to the control
// made first.
TEST(DialogKeys, ADialogHasNoMenuBarAndStartsAtItsFirstControl)
{
    const auto app = Application::sharedApplication();
    const auto mainMenu = create<Menu>(QStringLiteral("Main"));
    const auto fileMenu = create<Menu>(QStringLiteral("File"));
    fileMenu->addItemWithTitle(QStringLiteral("Close"), QStringLiteral("performClose:"));
    mainMenu->addItemWithTitle(QStringLiteral("File"), QString())->setSubmenu(fileMenu);
    app->setMainMenu(mainMenu);
    const auto document = interfacetest::shownWindow(300, 200);
    EXPECT_NE(document->widget()->findChild<QMenuBar *>(), nullptr);

    auto dialog = create<Window>(Rect(0, 0, 260, 120), TitledWindowMask | ClosableWindowMask);
    const auto lower = create<TextField>(Rect(20, 20, 120, 24));
    const auto upper = create<TextField>(Rect(20, 70, 120, 24));
    for (const auto &field : {lower, upper})
        dialog->contentView()->addSubview(field);
    bool checked = false;
    QObject timerScope; // the timer ends with this scope, never after its locals
    QTimer::singleShot(200, &timerScope, [&] {
        checked = dialog->isVisible();
        EXPECT_EQ(dialog->widget()->findChild<QMenuBar *>(), nullptr);
        EXPECT_EQ(lower->currentEditor(), nullptr);
        EXPECT_NE(upper->currentEditor(), nullptr) << "the top field edits";
        if (const auto editor = upper->currentEditor()) {
            EXPECT_EQ(dialog->widget()->focusWidget(), editor->widget());
        }
        dialog->widget()->grab().save(testsupport::screenshotPath("modal-dialog-no-menu.png"));
        app->stopModalWithCode(1);
    });
    EXPECT_EQ(app->runModalForWindow(dialog), 1);
    EXPECT_TRUE(checked);
    dialog->close();
    document->close();
    app->setMainMenu(nullptr);
}

// A sheet takes the keyboard as it opens, with no click first: keys the X
// server sends to the window go to the sheet's first field (the top one,
// though made last), its text all selected so that typing replaces it, and
// Return then presses the sheet's default button. A value set into the
// editing field is kept when its editing ends, until the user types there.
// An alert shown as a sheet gives the keyboard to its default button, the
// first: Return answers with it. Before, a sheet opened with nothing focused
// and the keys were lost.
TEST(DialogKeys, ASheetTakesTheKeyboardAsItOpens)
{
    if (!testsupport::haveXdotool())
        GTEST_SKIP() << "xdotool presses the keys";
    const auto document = interfacetest::shownWindow(400, 300);
    ASSERT_TRUE(testsupport::spinUntil([&] { return document->isKeyWindow(); }));

    auto sheet = create<Window>(Rect(0, 0, 260, 120), TitledWindowMask);
    const auto lower = create<TextField>(Rect(20, 20, 120, 24));
    const auto upper = create<TextField>(Rect(20, 70, 120, 24));
    upper->setStringValue(QStringLiteral("12"));
    for (const auto &field : {lower, upper})
        sheet->contentView()->addSubview(field);
    const auto ok = create<Button>(Rect(160, 20, 80, 30), QStringLiteral("OK"));
    ok->setKeyEquivalentReturn(true);
    const auto target = create<DefaultButtonTarget>();
    ok->setTarget(target);
    ok->setAction(QStringLiteral("pressed:"));
    sheet->contentView()->addSubview(ok);
    long response = 0;
    document->beginSheet(sheet, [&](long code) { response = code; });
    ASSERT_TRUE(testsupport::spinUntil([&] { return sheet->widget()->isActiveWindow(); }));
    EXPECT_EQ(lower->currentEditor(), nullptr);
    ASSERT_NE(upper->currentEditor(), nullptr) << "the sheet's top field edits";
    EXPECT_EQ(upper->currentEditor()->selectedRange(), Range(0, 2));
    // A value given to the field while it edits (a dialog filling its sheet
    // once shown) goes into the editor, all selected: ending the editing
    // keeps it rather than the text the editing began with.
    lower->setStringValue(QStringLiteral("8"));
    upper->setStringValue(QStringLiteral("305"));
    ASSERT_NE(upper->currentEditor(), nullptr);
    EXPECT_EQ(upper->currentEditor()->string(), QStringLiteral("305"));
    EXPECT_EQ(upper->currentEditor()->selectedRange(), Range(0, 3));
    EXPECT_TRUE(sheet->makeFirstResponder(nullptr));
    EXPECT_EQ(upper->stringValue(), QStringLiteral("305"));
    ASSERT_TRUE(upper->selectText(nullptr));
    EXPECT_TRUE(testsupport::xdo({QStringLiteral("type"), QStringLiteral("42")}));
    ASSERT_TRUE(testsupport::spinUntil(
        [&] { return upper->currentEditor()->string() == QStringLiteral("42"); }));
    // Once the user typed, a value given to the field never replaces the
    // typing (a find bar filling its field later).
    upper->setStringValue(QStringLiteral("7"));
    EXPECT_EQ(upper->currentEditor()->string(), QStringLiteral("42"));
    testsupport::spinEventLoop(100);
    sheet->widget()->grab().save(testsupport::screenshotPath("sheet-first-field.png"));
    EXPECT_TRUE(testsupport::xdo({QStringLiteral("key"), QStringLiteral("Return")}));
    ASSERT_TRUE(testsupport::spinUntil([&] { return target->clicks > 0; }));
    EXPECT_EQ(upper->stringValue(), QStringLiteral("42"));
    document->endSheet(sheet, 0);

    Alert alert;
    alert.setMessageText(QStringLiteral("Keep the changes?"));
    for (const char *title : {"Keep", "Cancel", "Discard"})
        alert.addButtonWithTitle(QString::fromLatin1(title));
    int answer = 0;
    alert.beginSheetModalForWindow(document, [&](int code) { answer = code; });
    QWidget *box = nullptr;
    ASSERT_TRUE(testsupport::spinUntil([&] {
        box = QApplication::activeWindow();
        return box && box != document->widget();
    }));
    const auto *focused = qobject_cast<QAbstractButton *>(QApplication::focusWidget());
    ASSERT_NE(focused, nullptr) << "a button of the alert has the keyboard";
    EXPECT_EQ(focused->text(), QStringLiteral("Keep"));
    EXPECT_TRUE(testsupport::xdo({QStringLiteral("key"), QStringLiteral("Return")}));
    ASSERT_TRUE(testsupport::spinUntil([&] { return answer != 0; }));
    EXPECT_EQ(answer, FirstButtonReturn);
    document->close();
}

// A press on the rim of a field that is editing (its line edit, around the
// field editor) leaves the keyboard with the editor and places the insertion
// point there (a double click selects the word), so that what is typed next
// goes into the field; a press on the rim of another field ends this field's
// editing and starts that one's. Qt once gave the keyboard to the line edit
// under the editor: the typing went there and the field kept its old value.
TEST(DialogKeys, APressOnTheRimOfAnEditingFieldKeepsTheTyping)
{
    if (!testsupport::haveXdotool())
        GTEST_SKIP() << "xdotool clicks and types";
    struct Case
    {
        const char *name;
        int clicks;
        bool otherField;            // the press lands on the second field's rim
        const char *first, *second; // the values after typing "40" and Tab
    };
    const Case cases[] = {
        {"single click at the rim", 1, false, "4010", "20"},
        {"double click at the rim", 2, false, "40", "20"},
        {"click at the rim of another field", 1, true, "10", "4020"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto window = interfacetest::shownWindow(320, 160);
        const auto first = create<TextField>(Rect(20, 20, 200, 24));
        const auto second = create<TextField>(Rect(20, 80, 200, 24));
        first->setStringValue(QStringLiteral("10"));
        second->setStringValue(QStringLiteral("20"));
        for (const auto &field : {first, second})
            window->contentView()->addSubview(field);
        ASSERT_TRUE(first->selectText(nullptr));
        testsupport::spinEventLoop(50);
        const auto &pressed = c.otherField ? second : first;
        // The left rim, halfway down: inside the line edit, left of the editor.
        const QPoint rim = testsupport::screenPointOfView(*pressed, Point(1.5, 12));
        ASSERT_TRUE(
            testsupport::xdo(testsupport::xdoMoveTo(rim) + testsupport::xdoPause(0.2) +
                             QStringList{QStringLiteral("click"), QStringLiteral("--repeat"),
                                         QString::number(c.clicks), QStringLiteral("1")} +
                             testsupport::xdoPause(0.2) +
                             QStringList{QStringLiteral("type"), QStringLiteral("40")}));
        testsupport::spinEventLoop(100);
        ASSERT_NE(pressed->currentEditor(), nullptr) << "the pressed field edits";
        EXPECT_EQ(QApplication::focusWidget(), pressed->currentEditor()->widget())
            << "the typing goes on in the editor";
        EXPECT_EQ(c.otherField ? first->currentEditor() : second->currentEditor(), nullptr);
        EXPECT_TRUE(testsupport::xdo({QStringLiteral("key"), QStringLiteral("Tab")}));
        testsupport::spinEventLoop(100);
        EXPECT_EQ(first->stringValue(), QString::fromLatin1(c.first));
        EXPECT_EQ(second->stringValue(), QString::fromLatin1(c.second));
        window->close();
        testsupport::spinEventLoop(20);
    }
}
