#include "AppKit/QORTextViewCompletionController/QORTextViewCompletionController.h"

#include "Foundation/UndoManager.h"
#include "Interface/Application.h"
#include "Interface/ScrollView.h"
#include "Interface/TextField.h"
#include "Interface/Window.h"
#include "TestSupport.h"
#include "Text/TextView.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

using namespace platform;

namespace {

class Words : public TextViewDelegate
{
public:
    QStringList words{"tea", "teapot", "teaspoon", "toast"};
    QStringList textViewCompletions(TextView &view, const QStringList &, const Range &range,
                                    long *index) override
    {
        const QString partial = view.string().mid(range.location, range.length);
        QStringList found;
        for (const QString &w : words)
            if (w.startsWith(partial))
                found << w;
        *index = -1;
        return found;
    }
};

struct Editor
{
    std::shared_ptr<Window> window;
    std::shared_ptr<TextView> text;
    Words words;
    std::shared_ptr<QORTextViewCompletionController> controller =
        QORTextViewCompletionController::sharedController();

    std::shared_ptr<ScrollView> scrollView;

    // The text view alone, or (scrolling) in a scroll view taller than it.
    explicit Editor(bool scrolling = false)
    {
        Application::sharedApplication();
        window = create<Window>(Rect(0, 0, 400, 200), TitledWindowMask | ClosableWindowMask);
        window->setContentSize({400, 200});
        text = create<TextView>(Rect(0, 0, 400, scrolling ? 2000 : 200));
        text->setDelegate(&words);
        if (scrolling) {
            scrollView = create<ScrollView>(Rect(0, 0, 400, 200));
            scrollView->setHasVerticalScroller(true);
            scrollView->setDocumentView(text);
            window->contentView()->addSubview(scrollView);
        } else {
            window->contentView()->addSubview(text);
        }
        window->makeKeyAndOrderFront(nullptr);
        (void)QTest::qWaitForWindowExposed(window->widget());
        window->makeFirstResponder(text);
        QCoreApplication::processEvents();
        text->setString(QStringLiteral("A cup of "));
        text->setSelectedRange(Range{9, 0});
        // The user types the start of a word.
        QTest::keyClicks(text->widget(), QStringLiteral("te"));
        QCoreApplication::processEvents();
        text->breakUndoCoalescing();
    }
    ~Editor()
    {
        controller->endDisplayNoComplete();
        text->setDelegate(nullptr);
        window->close();
    }
};

// Down moves through the list showing each candidate in the text; Return
// takes the second as one undoable change, and undo brings back "te".
TEST(TextViewCompletion, DownThenReturnIsOneUndoStepFromTheTypedWord)
{
    Editor e;
    ASSERT_EQ(e.text->string(), QStringLiteral("A cup of te"));
    ASSERT_TRUE(e.controller->completeInTextView(e.text));
    QCoreApplication::processEvents();
    EXPECT_TRUE(e.controller->isVisible());
    EXPECT_EQ(e.controller->completions(), (QStringList{"tea", "teapot", "teaspoon"}));
    // The list hangs below the word, starting at its first character.
    const QPoint wordOnScreen = e.text->widget()->mapToGlobal(QPoint(0, 0));
    EXPECT_GT(e.controller->completionWindow()->frame().minY(), wordOnScreen.y());
    EXPECT_EQ(e.controller->completionWindow()->frame().height(), 3 * 17);
    e.controller->completionWindow()->widget()->grab().save(
        testsupport::screenshotPath(QStringLiteral("completion-list.png")));

    e.controller->moveDown(nullptr);
    EXPECT_EQ(e.text->string(), QStringLiteral("A cup of tea"));
    e.controller->moveDown(nullptr);
    EXPECT_EQ(e.text->string(), QStringLiteral("A cup of teapot"));
    EXPECT_EQ(e.text->selectedRange(), (Range{11, 4})); // the completed part
    e.controller->moveUp(nullptr);
    e.controller->moveDown(nullptr);
    e.controller->insertNewline(nullptr);
    EXPECT_FALSE(e.controller->isVisible());
    EXPECT_EQ(e.text->string(), QStringLiteral("A cup of teapot"));

    e.text->undoManager()->undo();
    EXPECT_EQ(e.text->string(), QStringLiteral("A cup of te"));
    e.text->undoManager()->redo();
    EXPECT_EQ(e.text->string(), QStringLiteral("A cup of teapot"));
}

// Whatever closes the list without taking a candidate puts the typed word
// back, so the text matches the undo stack: one undo takes the typing away.
TEST(TextViewCompletion, OutsideEventsCloseTheListAndRestoreTheTypedWord)
{
    struct Case
    {
        const char *what;
        std::function<void(Editor &)> act;
    };
    const Case cases[] = {
        {"window moves",
         [](Editor &e) {
             const Rect frame = e.window->frame();
             e.window->setFrame(
                 Rect(frame.minX() + 40, frame.minY() + 30, frame.width(), frame.height()));
         }},
        {"text scrolls",
         [](Editor &e) { e.scrollView->contentView()->scrollToPoint(Point(0, 40)); }},
        {"sheet begins",
         [](Editor &e) {
             auto sheet = create<Window>(Rect(0, 0, 200, 80), TitledWindowMask);
             e.window->beginSheet(sheet, nullptr);
             QTest::qWait(30);
             e.window->endSheet(sheet, 0);
         }},
        {"escape", [](Editor &e) { e.controller->cancelOperation(nullptr); }},
    };
    for (const Case &c : cases) {
        Editor e(/*scrolling=*/true);
        ASSERT_TRUE(e.controller->completeInTextView(e.text)) << c.what;
        QCoreApplication::processEvents();
        ASSERT_TRUE(e.controller->isVisible()) << c.what;
        e.controller->moveDown(nullptr);
        ASSERT_EQ(e.text->string(), QStringLiteral("A cup of tea")) << c.what;
        c.act(e);
        QTest::qWait(50);
        EXPECT_FALSE(e.controller->isVisible()) << c.what;
        EXPECT_FALSE(e.controller->currentTextView()) << c.what;
        EXPECT_EQ(e.text->string(), QStringLiteral("A cup of te")) << c.what;
        e.text->undoManager()->undo();
        EXPECT_EQ(e.text->string(), QStringLiteral("A cup of ")) << c.what;
    }
}

// Right takes the candidate shown; Backspace takes it back and lists the
// candidates of what is left, then deletes typed letters as usual.
TEST(TextViewCompletion, RightTakesAndBackspaceRefreshes)
{
    Editor e;
    ASSERT_TRUE(e.controller->completeInTextView(e.text));
    e.controller->moveDown(nullptr);
    e.controller->moveDown(nullptr);
    ASSERT_EQ(e.text->string(), QStringLiteral("A cup of teapot"));
    e.controller->deleteBackward(nullptr);
    EXPECT_TRUE(e.controller->isVisible());
    EXPECT_EQ(e.text->string(), QStringLiteral("A cup of te"));
    EXPECT_EQ(e.controller->selectedRow(), -1);
    e.controller->deleteBackward(nullptr);
    EXPECT_EQ(e.text->string(), QStringLiteral("A cup of t"));
    QCoreApplication::processEvents(); // the key's undo group ends with its event
    EXPECT_EQ(e.controller->completions(), (QStringList{"tea", "teapot", "teaspoon", "toast"}));
    // Right with no candidate shown moves the insertion point, list kept.
    e.text->setSelectedRange(Range{9, 0});
    e.controller->moveRight(nullptr);
    EXPECT_EQ(e.text->selectedRange(), (Range{10, 0}));
    EXPECT_TRUE(e.controller->isVisible());
    e.controller->moveDown(nullptr);
    e.controller->moveDown(nullptr);
    e.controller->moveDown(nullptr);
    e.controller->moveDown(nullptr);
    EXPECT_EQ(e.text->string(), QStringLiteral("A cup of toast"));
    e.controller->moveRight(nullptr);
    EXPECT_FALSE(e.controller->isVisible());
    EXPECT_EQ(e.text->string(), QStringLiteral("A cup of toast"));
    // Undo: the choice, then the backspace, then the typing.
    e.text->undoManager()->undo();
    EXPECT_EQ(e.text->string(), QStringLiteral("A cup of t"));
    e.text->undoManager()->undo();
    EXPECT_EQ(e.text->string(), QStringLiteral("A cup of te"));
    e.text->undoManager()->undo();
    EXPECT_EQ(e.text->string(), QStringLiteral("A cup of "));
}

// Completing again while the list shows restores the typed word.
TEST(TextViewCompletion, CompleteAgainRestoresTheTypedWord)
{
    Editor e;
    ASSERT_TRUE(e.controller->completeInTextView(e.text));
    e.controller->moveDown(nullptr);
    e.controller->moveDown(nullptr);
    EXPECT_EQ(e.text->string(), QStringLiteral("A cup of teapot"));
    e.controller->complete(nullptr);
    EXPECT_FALSE(e.controller->isVisible());
    EXPECT_EQ(e.text->string(), QStringLiteral("A cup of te"));
    // A word without candidates shows nothing.
    e.text->insertText(QStringLiteral("x"));
    EXPECT_FALSE(e.controller->completeInTextView(e.text));
    EXPECT_FALSE(e.controller->isVisible());
}

} // namespace

#include "AppKit/QORFieldEditor/QORFieldEditor.h"

namespace {

class Places : public QORControlTextEditingDelegate
{
public:
    bool autoComplete = true;
    bool controlTextViewShouldAutoComplete(Control &, TextView &) override { return autoComplete; }
    QStringList controlTextViewCompletions(Control &, TextView &view, const QStringList &,
                                           const Range &range, long *index) override
    {
        const QString partial = view.string().mid(range.location, range.length);
        QStringList found;
        for (const QString &w :
             {QStringLiteral("Paris"), QStringLiteral("Parma"), QStringLiteral("Prague")})
            if (w.startsWith(partial, Qt::CaseInsensitive))
                found << w;
        *index = -1;
        return found;
    }
};

// A text field whose delegate asks for it completes while the user types in
// the window's field editor; the arrow keys work the list, Return takes the
// candidate, Escape closes the list.
TEST(FieldEditor, TypingInAFieldOpensTheListAndKeysWorkIt)
{
    Application::sharedApplication();
    auto window = create<Window>(Rect(0, 0, 300, 100), TitledWindowMask);
    window->setContentSize({300, 100});
    auto editor = QORFieldEditor::installInWindow(*window);
    auto field = create<TextField>(Rect(10, 40, 200, 24));
    Places places;
    field->setDelegate(&places);
    window->contentView()->addSubview(field);
    window->makeKeyAndOrderFront(nullptr);
    (void)QTest::qWaitForWindowExposed(window->widget());
    ASSERT_TRUE(field->selectText(nullptr));
    ASSERT_EQ(field->currentEditor(), editor.get());
    auto controller = QORTextViewCompletionController::sharedController();

    QTest::keyClicks(editor->widget(), QStringLiteral("Pa"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(controller->isVisible());
    EXPECT_EQ(controller->currentTextView(), editor);
    EXPECT_EQ(controller->completions(), (QStringList{"Paris", "Parma"}));

    QTest::keyClick(editor->widget(), Qt::Key_Down);
    QTest::keyClick(editor->widget(), Qt::Key_Down);
    EXPECT_EQ(editor->string(), QStringLiteral("Parma"));
    QTest::keyClick(editor->widget(), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_FALSE(controller->isVisible());
    EXPECT_EQ(editor->string(), QStringLiteral("Parma"));

    // Escape closes the list; with completion switched off nothing opens.
    field->selectText(nullptr);
    QTest::keyClicks(editor->widget(), QStringLiteral("Pr"));
    EXPECT_TRUE(controller->isVisible());
    QTest::keyClick(editor->widget(), Qt::Key_Escape);
    EXPECT_FALSE(controller->isVisible());
    EXPECT_EQ(editor->string(), QStringLiteral("Pr"));
    // Backspace while the list shows refreshes it for what is left; a
    // candidate shown inline is taken back first, typing goes on from the
    // typed word.
    field->selectText(nullptr);
    QTest::keyClicks(editor->widget(), QStringLiteral("Par"));
    EXPECT_EQ(controller->completions(), (QStringList{"Paris", "Parma"}));
    QTest::keyClick(editor->widget(), Qt::Key_Down);
    EXPECT_EQ(editor->string(), QStringLiteral("Paris"));
    QTest::keyClick(editor->widget(), Qt::Key_Backspace);
    EXPECT_EQ(editor->string(), QStringLiteral("Par"));
    EXPECT_TRUE(controller->isVisible());
    QTest::keyClick(editor->widget(), Qt::Key_Backspace);
    QTest::keyClick(editor->widget(), Qt::Key_Backspace);
    EXPECT_EQ(editor->string(), QStringLiteral("P"));
    EXPECT_EQ(controller->completions(), (QStringList{"Paris", "Parma", "Prague"}));
    QTest::keyClick(editor->widget(), Qt::Key_Down);
    EXPECT_EQ(editor->string(), QStringLiteral("Paris"));
    QTest::keyClicks(editor->widget(), QStringLiteral("r"));
    EXPECT_EQ(editor->string(), QStringLiteral("Pr"));
    // Typing on past every candidate closes the list: Return then ends the
    // typing as it stands and takes no candidate shown before.
    ASSERT_TRUE(controller->isVisible());
    QTest::keyClicks(editor->widget(), QStringLiteral("x"));
    EXPECT_FALSE(controller->isVisible());
    QTest::keyClick(editor->widget(), Qt::Key_Return);
    EXPECT_EQ(field->stringValue(), QStringLiteral("Prx"));
    controller->endDisplayNoComplete();
    places.autoComplete = false;
    field->selectText(nullptr);
    QTest::keyClicks(editor->widget(), QStringLiteral("Pa"));
    EXPECT_FALSE(controller->isVisible());
    field->setDelegate(nullptr);
    window->close();
}

} // namespace
