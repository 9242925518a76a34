#include "Foundation/UndoManager.h"
#include "Interface/Application.h"
#include "Interface/Control.h"
#include "Interface/Formatter.h"
#include "Interface/TextField.h"
#include "Interface/Window.h"
#include "Text/TextView.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace platform;

namespace {

// Records the actions it receives with the sender's value.
class ValueRecorder : public View
{
    PLATFORM_OBJECT(ValueRecorder, View)
    void changed(Object *sender)
    {
        auto *control = dynamic_cast<Control *>(sender);
        received.push_back(control ? control->objectValue() : QVariant());
    }
    std::vector<QVariant> received;
};
PLATFORM_DEFINE_CLASS(ValueRecorder,
                      [](Class &cls) { cls.addAction("changed:", &ValueRecorder::changed); })

// Whole numbers only; shown with a unit.
class PointsFormatter : public Formatter
{
public:
    QString stringForObjectValue(const QVariant &value) const override
    {
        return QStringLiteral("%1 pt").arg(value.toLongLong());
    }
    bool getObjectValue(QVariant *value, const QString &string, QString *error) const override
    {
        bool ok = false;
        const qlonglong number =
            QString(string).remove(QStringLiteral("pt")).trimmed().toLongLong(&ok);
        if (!ok) {
            *error = QStringLiteral("not a number");
            return false;
        }
        *value = number;
        return true;
    }
};

struct FieldForm
{
    std::shared_ptr<Window> window;
    std::shared_ptr<ValueRecorder> recorder = create<ValueRecorder>();
    std::shared_ptr<TextField> first, second;

    FieldForm()
    {
        Application::sharedApplication();
        window = create<Window>(Rect(0, 0, 320, 160), TitledWindowMask | ClosableWindowMask);
        window->setContentSize({320, 160});
        recorder->setFrame(Rect(0, 0, 320, 160));
        window->setContentView(recorder);
        first = create<TextField>(Rect(20, 20, 200, 26));
        second = create<TextField>(Rect(20, 70, 200, 26));
        for (const auto &field : {first, second}) {
            field->setFormatter(std::make_shared<PointsFormatter>());
            field->setAction("changed:");
            field->setObjectValue(qlonglong(12));
            recorder->addSubview(field);
        }
        window->makeKeyAndOrderFront(nullptr);
        (void)QTest::qWaitForWindowExposed(window->widget());
        QCoreApplication::processEvents();
    }
    ~FieldForm() { window->close(); }

    void click(const std::shared_ptr<TextField> &field)
    {
        QTest::mouseClick(field->controlWidget(), Qt::LeftButton, {},
                          field->controlWidget()->rect().center());
        QCoreApplication::processEvents();
    }
    QWidget *editorWidget() const { return window->fieldEditor(false, nullptr)->widget(); }
};

} // namespace

// One field editor per window edits whichever field the user works in, and
// ends with the value taken through the formatter or restored.
TEST(FieldEditor, ClickTypeReturnTabAndEscapeEditTheFieldsValue)
{
    FieldForm form;
    form.click(form.first);
    auto editor = form.window->fieldEditor(false, nullptr);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(form.first->currentEditor(), editor.get());
    EXPECT_EQ(form.window->firstResponder(), editor);
    EXPECT_TRUE(editor->isFieldEditor());
    EXPECT_EQ(editor->string(), "12 pt");

    // Select all, type a number, Return: taken through the formatter, sent
    // once, and the field goes on editing its formatted text.
    editor->selectAll(nullptr);
    QTest::keyClicks(form.editorWidget(), "36");
    QTest::keyClick(form.editorWidget(), Qt::Key_Return);
    EXPECT_EQ(form.first->objectValue().toLongLong(), 36);
    ASSERT_EQ(form.recorder->received.size(), 1u);
    EXPECT_EQ(form.recorder->received[0].toLongLong(), 36);
    EXPECT_EQ(editor->string(), "36 pt");
    EXPECT_EQ(editor->selectedRange().length, 5);
    EXPECT_EQ(qobject_cast<QLineEdit *>(form.first->controlWidget())->text(), "36 pt");

    if (qEnvironmentVariableIsSet("SORVINA_SHOT"))
        form.window->widget()->grab().save(qEnvironmentVariable("SORVINA_SHOT"));

    // Text the formatter refuses keeps the editor on the field.
    QTest::keyClicks(form.editorWidget(), "abc");
    QTest::keyClick(form.editorWidget(), Qt::Key_Tab);
    EXPECT_EQ(form.first->currentEditor(), editor.get());
    EXPECT_EQ(form.first->objectValue().toLongLong(), 36);

    // Tab commits and moves on to the next field, its text all selected.
    editor->selectAll(nullptr);
    QTest::keyClicks(form.editorWidget(), "40");
    QTest::keyClick(form.editorWidget(), Qt::Key_Tab);
    QCoreApplication::processEvents();
    EXPECT_EQ(form.first->objectValue().toLongLong(), 40);
    EXPECT_EQ(form.first->currentEditor(), nullptr);
    EXPECT_EQ(form.second->currentEditor(), editor.get());
    EXPECT_EQ(editor->selectedRange().length, editor->string().size());

    // Escape restores the value and ends editing.
    QTest::keyClicks(form.editorWidget(), "99");
    QTest::keyClick(form.editorWidget(), Qt::Key_Escape);
    EXPECT_EQ(form.second->currentEditor(), nullptr);
    EXPECT_EQ(form.second->objectValue().toLongLong(), 12);
    EXPECT_EQ(qobject_cast<QLineEdit *>(form.second->controlWidget())->text(), "12 pt");

    // A click into the other field ends the first editing session with its
    // value taken (the loss of focus commits).
    form.click(form.second);
    editor->selectAll(nullptr);
    QTest::keyClicks(form.editorWidget(), "7");
    const std::size_t sent = form.recorder->received.size();
    form.click(form.first);
    EXPECT_EQ(form.second->objectValue().toLongLong(), 7);
    EXPECT_EQ(form.recorder->received.size(), sent + 1);
    EXPECT_EQ(form.first->currentEditor(), editor.get());
    EXPECT_EQ(form.window->endEditingFor(nullptr), true);
    EXPECT_EQ(form.first->currentEditor(), nullptr);
}

// Typing in a field is undone step by step while the field edits; once the
// text is taken (Return) or dropped (Escape), those steps leave the window's
// undo manager, so that the next undo is not a keystroke in a field that no
// longer edits.
TEST(FieldEditor, TypingStepsEndWithTheEditingSession)
{
    FieldForm form;
    const auto manager = form.window->undoManager();
    ASSERT_NE(manager, nullptr);
    for (const Qt::Key end : {Qt::Key_Return, Qt::Key_Escape}) {
        form.click(form.first);
        auto editor = form.window->fieldEditor(false, nullptr);
        ASSERT_NE(editor, nullptr);
        editor->selectAll(nullptr);
        QTest::keyClicks(form.editorWidget(), "36");
        QCoreApplication::processEvents();
        EXPECT_TRUE(manager->canUndo()) << end;
        EXPECT_EQ(manager->undoActionName(), "Typing") << end;
        QTest::keyClick(form.editorWidget(), end);
        QCoreApplication::processEvents();
        EXPECT_FALSE(manager->canUndo()) << end;
        EXPECT_EQ(form.first->objectValue().toLongLong(), end == Qt::Key_Return ? 36 : 12);
        form.window->endEditingFor(nullptr);
        form.first->setObjectValue(qlonglong(12));
    }
}
