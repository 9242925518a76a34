#include "Foundation/FileWrapper.h"
#include "Foundation/UndoManager.h"
#include "Graphics/Color.h"
#include "Interface/Application.h"
#include "Interface/Menu.h"
#include "Interface/Pasteboard.h"
#include "Interface/ScrollView.h"
#include "Interface/Window.h"
#include "Text/LayoutManager.h"
#include "Text/TextAttachment.h"
#include "Text/TextContainer.h"
#include "Text/TextStorage.h"
#include "Text/TextView.Private.h"
#include "Text/TextView.h"
#include "Text/TextViewAttachmentClickDelegate.h"

#include "TestPictures.h"
#include "TestSupport.h"
#include "XServerEvents.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QInputMethodEvent>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

using namespace platform;
using testsupport::spinUntil;
using testsupport::temporaryFolder;

namespace {

// A text view that makes its host widget only when that is needed, as one
// made to be drawn does.
class DeferringTextView : public TextView
{
    PLATFORM_OBJECT(DeferringTextView, TextView)
    using TextView::TextView;

protected:
    bool defersHost() const override { return true; }
};

PLATFORM_DEFINE_CLASS(DeferringTextView, [](Class &) {})

// A shown key window whose content view is a text view (inside a scroll view
// when asked), with the view first responder.
struct TextViewEditor
{
    std::shared_ptr<Window> window;
    std::shared_ptr<ScrollView> scrollView;
    TextViewPtr view;

    explicit TextViewEditor(bool scrolls = false, double width = 400, double height = 300,
                            bool deferringView = false)
    {
        Application::sharedApplication();
        window = create<Window>(Rect(0, 0, width, height),
                                TitledWindowMask | ClosableWindowMask | ResizableWindowMask);
        window->setContentSize({width, height});
        window->makeKeyAndOrderFront(nullptr);
        (void)QTest::qWaitForWindowExposed(window->widget());
        QCoreApplication::processEvents();
        view = deferringView ? create<DeferringTextView>(Rect(0, 0, width, height))
                             : create<TextView>(Rect(0, 0, width, height));
        if (deferringView) {
            EXPECT_FALSE(view->hasCaretTimer()) << "a view not yet shown has no caret timer";
        }
        if (scrolls) {
            scrollView = create<ScrollView>(Rect(0, 0, width, height));
            scrollView->setHasVerticalScroller(true);
            window->setContentView(scrollView);
            view->setFrame(Rect(0, 0, scrollView->contentSize().width, height));
            scrollView->setDocumentView(view);
        } else {
            window->setContentView(view);
        }
        QCoreApplication::processEvents();
        window->makeFirstResponder(view);
        QCoreApplication::processEvents();
    }
    ~TextViewEditor() { window->close(); }

    QWidget *widget() const { return view->widget(); }
    void type(const char *text) { QTest::keyClicks(widget(), QString::fromUtf8(text)); }
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(widget(), key, modifiers);
    }
    void perform(const char *action) { view->doCommandBySelector(QString::fromLatin1(action)); }
    QString text() const { return view->string(); }
    // The widget pixel where a character's caret stands (its vertical middle).
    QPoint pixelAt(qint64 index) const
    {
        const Rect caret = view->insertionPointRectForCharacterIndex(index);
        const Point p =
            view->transformToWidget().transformPoint(Point(caret.minX() + 0.5, caret.midY()));
        return QPoint(int(p.x), int(p.y));
    }
};

std::pair<qint64, qint64> sel(const TextView &view)
{
    return {view.selectedRange().location, view.selectedRange().length};
}

} // namespace

// Keys go through the key bindings: typing, Backspace and Delete, and undo
// in steps a user expects. Each row is one user step and the text after it.
TEST(TextViewEditing, TypingDeletingAndUndoingGiveTheExpectedTextAfterEachStep)
{
    TextViewEditor editor;
    struct Step
    {
        const char *what; // "type:...", "key:backspace", "key:delete", "key:left", "undo", "redo"
        const char *expected;
    };
    const Step steps[] = {
        {"type:Hello world", "Hello world"},
        {"key:backspace", "Hello worl"},
        {"key:backspace", "Hello wor"},
        {"key:backspace", "Hello wo"},
        {"undo", "Hello world"}, // the run of deletions is one step
        {"undo", ""},            // the run of typing is one step
        {"redo", "Hello world"},
        {"redo", "Hello wo"},
        {"key:left", "Hello wo"},
        {"key:left", "Hello wo"},
        {"type:X", "Hello Xwo"},
        {"key:delete", "Hello Xo"},
        {"key:delete", "Hello X"},
        {"undo", "Hello Xwo"},
        {"undo", "Hello wo"}, // the move ended the first run: X alone
        {"undo", "Hello world"},
    };
    for (const Step &step : steps) {
        const QString what = QString::fromLatin1(step.what);
        if (what.startsWith("type:"))
            editor.type(step.what + 5);
        else if (what == "key:backspace")
            editor.key(Qt::Key_Backspace);
        else if (what == "key:delete")
            editor.key(Qt::Key_Delete);
        else if (what == "key:left")
            editor.key(Qt::Key_Left);
        else if (what == "undo")
            editor.view->tryToPerform("undo:", nullptr);
        else if (what == "redo")
            editor.view->tryToPerform("redo:", nullptr);
        QCoreApplication::processEvents();
        EXPECT_EQ(editor.text(), QString::fromUtf8(step.expected)) << "after " << step.what;
    }
    // Undo leaves the restored text selected.
    EXPECT_EQ(sel(*editor.view), std::make_pair(qint64(8), qint64(3)));
}

// The Edit menu's Undo and Redo name the step they would take, and only
// while there is one: typing after an undo leaves nothing to redo, and
// Redo goes back to its plain title as it is disabled.
TEST(TextViewEditing, UndoAndRedoItemsFollowTheStepsLeft)
{
    TextViewEditor editor;
    const auto undo = create<MenuItem>(QStringLiteral("Undo Old Step"), QStringLiteral("undo:"));
    const auto redo = create<MenuItem>(QStringLiteral("Redo Old Step"), QStringLiteral("redo:"));
    const auto manager = editor.view->undoManager();
    ASSERT_TRUE(manager);
    editor.type("abc");
    QCoreApplication::processEvents();
    editor.view->tryToPerform("undo:", nullptr);
    QCoreApplication::processEvents();
    EXPECT_TRUE(editor.view->validateUserInterfaceItem(*redo));
    EXPECT_EQ(redo->title(), manager->redoMenuItemTitle());
    editor.type("x");
    QCoreApplication::processEvents();
    EXPECT_TRUE(editor.view->validateUserInterfaceItem(*undo));
    EXPECT_EQ(undo->title(), manager->undoMenuItemTitle());
    EXPECT_FALSE(editor.view->validateUserInterfaceItem(*redo));
    EXPECT_EQ(redo->title(), QStringLiteral("Redo"));
}

TEST(TextViewEditing, GraphemeStepsLookOnlyNearTheCaretYetMatchTheWholeText)
{
    // Accents, a flag, and a cluster longer than the stretch looked at.
    QString text = QString(300, QLatin1Char('a')) + QStringLiteral("e\u0301\U0001F1EB\U0001F1F7b");
    text += QLatin1Char('c') + QString(200, QChar(0x0301)) + QString(300, QLatin1Char('d'));
    QTextBoundaryFinder whole(QTextBoundaryFinder::Grapheme, text);
    for (qint64 i = 0; i <= text.size(); ++i) {
        for (const bool forward : {true, false}) {
            whole.setPosition(qsizetype(i));
            qsizetype expected = forward ? whole.toNextBoundary() : whole.toPreviousBoundary();
            if (expected < 0)
                expected = forward ? text.size() : 0;
            ASSERT_EQ(graphemeBoundary(text, i, forward), expected)
                << "at " << i << (forward ? " forward" : " backward");
        }
    }
}

TEST(TextViewEditing, APauseOrAReturnEndsARunOfTyping)
{
    TextViewEditor editor;
    // Each key is its own event, as when a user types.
    auto type = [&](const char *text) {
        for (const char *c = text; *c; ++c) {
            editor.type(std::string(1, *c).c_str());
            QCoreApplication::processEvents();
        }
    };
    type("ab");
    QTest::qWait(int(TextView::TypingPauseInterval * 1000) + 150);
    type("cd");
    editor.key(Qt::Key_Return);
    QCoreApplication::processEvents();
    type("ef");
    EXPECT_EQ(editor.text(), "abcd\nef");
    for (const char *expected : {"abcd", "ab", ""}) {
        editor.view->tryToPerform("undo:", nullptr);
        EXPECT_EQ(editor.text(), expected);
    }
}

// Moves by the responder's action names from a known selection.
TEST(TextViewEditing, MovesByCharacterWordLineAndParagraph)
{
    TextViewEditor editor;
    // Two paragraphs; the view is wide enough for each to be one line.
    editor.view->setString("one two three\nfour five");
    struct Move
    {
        std::pair<qint64, qint64> from;
        const char *action;
        std::pair<qint64, qint64> to;
    };
    const Move moves[] = {
        {{0, 0}, "moveRight:", {1, 0}},
        {{4, 3}, "moveRight:", {7, 0}}, // a selection collapses to its end
        {{4, 3}, "moveLeft:", {4, 0}},
        {{0, 0}, "moveLeft:", {0, 0}},
        {{0, 0}, "moveWordRight:", {3, 0}},
        {{5, 0}, "moveWordLeft:", {4, 0}},
        {{5, 0}, "moveToBeginningOfLine:", {0, 0}},
        {{5, 0}, "moveToEndOfLine:", {13, 0}},
        {{16, 0}, "moveToBeginningOfLine:", {14, 0}},
        {{5, 0}, "moveParagraphForward:", {14, 0}},
        {{16, 0}, "moveParagraphBackward:", {14, 0}},
        {{14, 0}, "moveParagraphBackward:", {0, 0}},
        {{5, 0}, "moveToEndOfParagraph:", {13, 0}},
        {{2, 0}, "moveDown:", {16, 0}},
        {{16, 0}, "moveUp:", {2, 0}},
        {{2, 0}, "moveToEndOfDocument:", {23, 0}},
        {{2, 0}, "moveRightAndModifySelection:", {2, 1}},
        {{2, 0}, "moveWordRightAndModifySelection:", {2, 1}},
        {{4, 0}, "moveWordRightAndModifySelection:", {4, 3}},
        {{5, 0}, "moveToEndOfLineAndModifySelection:", {5, 8}},
        {{5, 0}, "moveToBeginningOfLineAndModifySelection:", {0, 5}},
        {{5, 0}, "moveDownAndModifySelection:", {5, 14}},
        {{5, 0}, "moveParagraphForwardAndModifySelection:", {5, 9}},
        {{5, 0}, "selectAll:", {0, 23}},
    };
    for (const Move &move : moves) {
        editor.view->setSelectedRange(Range(move.from.first, move.from.second));
        editor.perform(move.action);
        EXPECT_EQ(sel(*editor.view), move.to) << move.action << " from " << move.from.first;
    }
    // Shift with arrows extends from the anchor and shrinks back past it.
    editor.view->setSelectedRange(Range(5, 0));
    editor.key(Qt::Key_Right, Qt::ShiftModifier);
    editor.key(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(sel(*editor.view), std::make_pair(qint64(5), qint64(2)));
    editor.key(Qt::Key_Left, Qt::ShiftModifier);
    editor.key(Qt::Key_Left, Qt::ShiftModifier);
    editor.key(Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(sel(*editor.view), std::make_pair(qint64(4), qint64(1)));
}

TEST(TextViewEditing, ClicksPlaceSelectAndExtend)
{
    TextViewEditor editor;
    editor.view->setString("alpha beta gamma\nsecond paragraph here");
    QWindow *handle = editor.window->widget()->windowHandle();
    auto at = [&](qint64 index) {
        return editor.widget()->mapTo(editor.window->widget(), editor.pixelAt(index));
    };
    QTest::mouseClick(handle, Qt::LeftButton, {}, at(8));
    EXPECT_EQ(sel(*editor.view), std::make_pair(qint64(8), qint64(0)));

    QTest::qWait(600); // apart from the last click
    QTest::mouseClick(handle, Qt::LeftButton, Qt::ShiftModifier, at(14));
    EXPECT_EQ(sel(*editor.view), std::make_pair(qint64(8), qint64(6)));

    // A drag selects from the press to the release.
    QTest::qWait(600);
    QTest::mousePress(handle, Qt::LeftButton, {}, at(1));
    QTest::mouseMove(handle, at(3));
    QTest::mouseMove(handle, at(4));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, at(4));
    EXPECT_EQ(sel(*editor.view), std::make_pair(qint64(1), qint64(3)));

    QTest::qWait(600);
    QTest::mouseDClick(handle, Qt::LeftButton, {}, at(8));
    EXPECT_EQ(sel(*editor.view), std::make_pair(qint64(6), qint64(4))); // "beta"

    // A third click right after selects the paragraph.
    testsupport::clickRightAfter(handle, at(8));
    EXPECT_EQ(sel(*editor.view), std::make_pair(qint64(0), qint64(17)));
}

// A delegate that hears of clicks on attachment cells.
struct CellClicks : TextViewDelegate, TextViewAttachmentClickDelegate
{
    std::vector<std::pair<int, qint64>> clicks; // (1 or 2 clicks, character index)
    Rect lastFrame;
    void textViewClickedOnCell(TextView &, TextAttachmentCell &, const Rect &frame,
                               qint64 index) override
    {
        clicks.push_back({1, index});
        lastFrame = frame;
    }
    void textViewDoubleClickedOnCell(TextView &, TextAttachmentCell &, const Rect &frame,
                                     qint64 index) override
    {
        clicks.push_back({2, index});
        lastFrame = frame;
    }
};

// Clicks on an attachment's picture reach the delegate after the view placed
// the selection; clicks on text do not. Deselecting leaves the insertion
// point at the start.
TEST(TextViewAttachments, ClicksOnACellReachTheDelegate)
{
    const QByteArray png = testsupport::pngOfColor(30, 40, Qt::red);
    auto attachment =
        create<TextAttachment>(FileWrapper::regularFile(png, QStringLiteral("red.png")));

    TextViewEditor editor;
    CellClicks delegate;
    editor.view->setDelegate(&delegate);
    editor.view->setString(QStringLiteral("ab\xFFFC"
                                          "cd"));
    editor.view->textStorage()->addAttribute(AttachmentAttributeName, toVariant(attachment),
                                             Range(2, 1));
    QCoreApplication::processEvents();
    QWindow *handle = editor.window->widget()->windowHandle();
    // The middle of the picture: right of the caret before it, half its size.
    const Rect caret = editor.view->insertionPointRectForCharacterIndex(2);
    const Rect next = editor.view->insertionPointRectForCharacterIndex(3);
    const Point middle((caret.minX() + next.minX()) / 2, caret.maxY() - 15);
    const Point inWidget = editor.view->transformToWidget().transformPoint(middle);
    const QPoint onCell =
        editor.widget()->mapTo(editor.window->widget(), QPoint(int(inWidget.x), int(inWidget.y)));

    QTest::mouseClick(handle, Qt::LeftButton, {}, onCell);
    ASSERT_EQ(delegate.clicks.size(), 1u);
    EXPECT_EQ(delegate.clicks[0], std::make_pair(1, qint64(2)));
    EXPECT_NEAR(delegate.lastFrame.width(), 30, 1);
    EXPECT_TRUE(delegate.lastFrame.containsPoint(middle));
    testsupport::clickRightAfter(handle, onCell); // the second click of a double click
    ASSERT_EQ(delegate.clicks.size(), 2u);
    EXPECT_EQ(delegate.clicks[1], std::make_pair(2, qint64(2)));

    QTest::qWait(600); // apart from the last click
    const QPoint onText = editor.widget()->mapTo(editor.window->widget(), editor.pixelAt(0));
    QTest::mouseClick(handle, Qt::LeftButton, {}, onText + QPoint(2, 0));
    EXPECT_EQ(delegate.clicks.size(), 2u);

    editor.view->setSelectedRange(Range(3, 2));
    EXPECT_TRUE(editor.view->tryToPerform(QStringLiteral("deselectAll:"), nullptr));
    EXPECT_EQ(sel(*editor.view), std::make_pair(qint64(0), qint64(0)));
    editor.view->setDelegate(nullptr);
}

TEST(TextViewPasteboard, CopiesCutsAndPastesPlainAndRichText)
{
    TextViewEditor editor;
    editor.view->setString("plain red plain");
    editor.view->textStorage()->addAttribute(
        ForegroundColorAttributeName, QVariant::fromValue(Color::deviceRGB(1, 0, 0)), Range(6, 3));
    editor.view->setSelectedRange(Range(6, 3));
    editor.view->tryToPerform("copy:", nullptr);
    auto pasteboard = Pasteboard::generalPasteboard();
    EXPECT_EQ(QString::fromUtf8(pasteboard->dataForType(PasteboardTypeString)), "red");
    EXPECT_TRUE(pasteboard->dataForType(PasteboardTypeRTF).startsWith("{\\rtf"));

    // Rich paste keeps the colour; a plain-text view takes the text alone.
    editor.view->setSelectedRange(Range(0, 0));
    EXPECT_EQ(pasteboard->availableTypeFromArray(editor.view->readablePasteboardTypes()),
              PasteboardTypeRTF)
        << pasteboard->types().join(' ').toStdString();
    editor.view->tryToPerform("paste:", nullptr);
    QCoreApplication::processEvents(); // one undo step per event
    EXPECT_EQ(editor.text(), "redplain red plain");
    const Color pasted =
        editor.view->textStorage()->attribute(ForegroundColorAttributeName, 1).value<Color>();
    EXPECT_NEAR(pasted.toRGBA().red, 1.0, 0.01);
    EXPECT_NEAR(pasted.toRGBA().green, 0.0, 0.01);

    editor.view->setSelectedRange(Range(0, 3));
    editor.view->tryToPerform("cut:", nullptr);
    EXPECT_EQ(editor.text(), "plain red plain");
    editor.view->tryToPerform("undo:", nullptr);
    EXPECT_EQ(editor.text(), "redplain red plain");

    auto plain = create<TextView>(Rect(0, 0, 200, 100));
    plain->setRichText(false);
    plain->setString("x");
    plain->setSelectedRange(Range(1, 0));
    ASSERT_TRUE(plain->readSelectionFromPasteboard(*pasteboard));
    EXPECT_EQ(plain->string(), "xred");
    EXPECT_FALSE(plain->textStorage()->attribute(ForegroundColorAttributeName, 2).isValid());
}

// Input methods: the preedit shows as marked text, the commit replaces it,
// and the whole composition is one undo step.
TEST(TextViewInput, InputMethodPreeditIsMarkedAndCommitInserts)
{
    TextViewEditor editor;
    editor.type("a");
    QCoreApplication::processEvents(); // the typing is an undo step of its own
    QInputMethodEvent preedit("ni",
                              {QInputMethodEvent::Attribute(QInputMethodEvent::Cursor, 2, 1)});
    QCoreApplication::sendEvent(editor.widget(), &preedit);
    EXPECT_EQ(editor.text(), "ani");
    EXPECT_TRUE(editor.view->hasMarkedText());
    EXPECT_EQ(editor.view->markedRange().location, 1);
    EXPECT_EQ(editor.view->markedRange().length, 2);
    EXPECT_EQ(sel(*editor.view), std::make_pair(qint64(3), qint64(0)));

    QInputMethodEvent commit;
    commit.setCommitString(QString::fromUtf8("你"));
    QCoreApplication::sendEvent(editor.widget(), &commit);
    EXPECT_EQ(editor.text(), QString::fromUtf8("a你"));
    EXPECT_FALSE(editor.view->hasMarkedText());

    // A composition given up leaves nothing behind.
    QInputMethodEvent again("x", {});
    QCoreApplication::sendEvent(editor.widget(), &again);
    QInputMethodEvent cancel;
    QCoreApplication::sendEvent(editor.widget(), &cancel);
    EXPECT_EQ(editor.text(), QString::fromUtf8("a你"));

    editor.view->tryToPerform("undo:", nullptr);
    EXPECT_EQ(editor.text(), "a");

    const QVariant rect = editor.widget()->inputMethodQuery(Qt::ImCursorRectangle);
    EXPECT_TRUE(editor.widget()->rect().contains(rect.toRect().center()));
}

class RecordingDelegate : public TextViewDelegate
{
public:
    bool textViewShouldChangeTextInRange(TextView &, const Range &range,
                                         const QString &string) override
    {
        asked.push_back({range.location, string});
        return !string.contains(u'#');
    }
    void textDidChange(TextView &) override { ++changes; }
    void textViewDidChangeSelection(TextView &, const Range &) override { ++selections; }
    std::vector<std::pair<qint64, QString>> asked;
    int changes = 0;
    int selections = 0;
};

TEST(TextViewEditing, DelegateSeesAndMayRefuseChangesAndFlagsLimitEditing)
{
    TextViewEditor editor;
    RecordingDelegate delegate;
    editor.view->setDelegate(&delegate);
    editor.type("ab#c");
    EXPECT_EQ(editor.text(), "abc");
    ASSERT_EQ(delegate.asked.size(), 4u);
    EXPECT_EQ(delegate.asked[2], std::make_pair(qint64(2), QString("#")));
    EXPECT_EQ(delegate.changes, 3);
    EXPECT_GE(delegate.selections, 3);

    editor.view->setEditable(false);
    editor.type("zz");
    editor.key(Qt::Key_Backspace);
    EXPECT_EQ(editor.text(), "abc");
    editor.key(Qt::Key_Left, Qt::ShiftModifier); // still selectable
    EXPECT_EQ(sel(*editor.view), std::make_pair(qint64(2), qint64(1)));
    editor.view->setDelegate(nullptr);
}

// The container follows the view's width; in a scroll view the view grows
// with its text and typing keeps the caret in sight.
TEST(TextViewLayout, ContainerTracksWidthAndCaretStaysVisibleWhileScrolling)
{
    TextViewEditor editor(true, 300, 200);
    const double width = editor.view->frame().size.width;
    EXPECT_NEAR(editor.view->textContainer()->containerSize().width, width, 0.01);
    editor.view->setFrameSize(Size(width - 50, editor.view->frame().size.height));
    EXPECT_NEAR(editor.view->textContainer()->containerSize().width, width - 50, 0.01);

    for (int i = 0; i < 30; ++i) {
        editor.type("line");
        editor.key(Qt::Key_Return);
    }
    QCoreApplication::processEvents();
    EXPECT_GT(editor.view->frame().size.height, 300);
    const Rect caret = editor.view->insertionPointRectForCharacterIndex(editor.text().size());
    const Rect visible = editor.scrollView->documentVisibleRect();
    EXPECT_GE(caret.minY(), visible.minY());
    EXPECT_LE(caret.maxY(), visible.maxY() + 0.5);
}

TEST(TextViewLayout, InsertionPointBlinksWhileFirstResponder)
{
    TextViewEditor editor;
    editor.type("x");
    ASSERT_TRUE(editor.view->shouldDrawInsertionPoint());
    EXPECT_TRUE(editor.view->isInsertionPointShown());
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(spinUntil([&] { return !editor.view->isInsertionPointShown(); }, 3000));
    EXPECT_GE(clock.elapsed(), TextView::InsertionPointBlinkInterval - 50);
    ASSERT_TRUE(spinUntil([&] { return editor.view->isInsertionPointShown(); }, 3000));
    EXPECT_GE(clock.elapsed(), 2 * TextView::InsertionPointBlinkInterval - 100);

    editor.window->makeFirstResponder(nullptr);
    EXPECT_FALSE(editor.view->isInsertionPointShown());
}

// A text view built without its host widget (as one made only to be drawn)
// and then shown: its host takes the keyboard and input methods, typing
// edits, and the caret blinks.
TEST(TextViewLayout, AViewBuiltWithoutItsHostEditsAndBlinksOnceShown)
{
    TextViewEditor editor(false, 400, 300, true);
    ASSERT_NE(editor.widget(), nullptr);
    EXPECT_EQ(editor.widget()->focusPolicy(), Qt::StrongFocus);
    EXPECT_TRUE(editor.widget()->testAttribute(Qt::WA_InputMethodEnabled));
    editor.type("ab");
    EXPECT_EQ(editor.text(), QStringLiteral("ab"));
    ASSERT_TRUE(editor.view->hasCaretTimer());
    ASSERT_TRUE(editor.view->isInsertionPointShown());
    ASSERT_TRUE(spinUntil([&] { return !editor.view->isInsertionPointShown(); }, 3000));
    ASSERT_TRUE(spinUntil([&] { return editor.view->isInsertionPointShown(); }, 3000));
}

// A picture of an editing session, for looking at: a selection, marked
// text and the caret over a few lines of text.
TEST(TextViewLayout, DrawsTextSelectionAndMarkedText)
{
    TextViewEditor editor(true, 420, 220);
    editor.type("The quick brown fox jumps over the lazy dog. ");
    editor.type("Pack my box with five dozen liquor jugs.");
    editor.key(Qt::Key_Return);
    editor.type("Second paragraph ");
    QInputMethodEvent preedit("kana", {});
    QCoreApplication::sendEvent(editor.widget(), &preedit);
    editor.view->setSelectedRange(Range(4, 5));
    editor.view->setSelectedRange(Range(4, 11));
    QCoreApplication::processEvents();
    const QImage image = editor.window->widget()->grab().toImage();
    const QString path = QDir(temporaryFolder()).filePath("textview.png");
    image.save(path);
    if (qEnvironmentVariableIsSet("SORVINA_SHOT"))
        image.save(qEnvironmentVariable("SORVINA_SHOT"));
    // Selection colour behind "quick brown"; dark text pixels elsewhere.
    const QPoint inSelection = editor.pixelAt(6) + QPoint(2, 0);
    const QColor selected =
        editor.view->widget()->grab().toImage().pixelColor(inSelection.x(), inSelection.y());
    EXPECT_GT(selected.blue(), selected.red());
    int dark = 0;
    const QImage own = editor.view->widget()->grab().toImage();
    for (int y = 0; y < own.height(); ++y)
        for (int x = 0; x < own.width(); ++x)
            dark += own.pixelColor(x, y).lightness() < 80;
    EXPECT_GT(dark, 200);
}

// Up and down keep the place across where they began: past a shorter line
// the caret comes back to the same column; a move sideways or a click sets
// the place anew.
TEST(TextViewEditing, UpAndDownKeepTheirColumnPastShorterLines)
{
    TextViewEditor editor;
    // One line per paragraph: 0-14, 15-17, 18-32, 33-34, 35-49.
    editor.view->setString("abcdefghijklmn\nab\nabcdefghijklmn\na\nabcdefghijklmn");
    editor.view->setSelectedRange(Range(10, 0));
    const std::pair<Qt::Key, qint64> steps[] = {
        {Qt::Key_Down, 17}, {Qt::Key_Down, 28}, {Qt::Key_Down, 34}, {Qt::Key_Down, 45},
        {Qt::Key_Up, 34},   {Qt::Key_Up, 28},   {Qt::Key_Up, 17},   {Qt::Key_Up, 10},
    };
    for (const auto &[key, expected] : steps) {
        editor.key(key);
        EXPECT_EQ(sel(*editor.view), std::make_pair(expected, qint64(0)))
            << (key == Qt::Key_Down ? "down" : "up") << " to " << expected;
    }
    // Left on the short line: the column is now the one it leaves.
    editor.key(Qt::Key_Down);
    editor.key(Qt::Key_Left);
    editor.key(Qt::Key_Down);
    EXPECT_EQ(sel(*editor.view), std::make_pair(qint64(19), qint64(0)));
    // A click at column 4 of the first line.
    QTest::mouseClick(editor.widget(), Qt::LeftButton, {}, editor.pixelAt(4));
    ASSERT_EQ(sel(*editor.view), std::make_pair(qint64(4), qint64(0)));
    editor.key(Qt::Key_Down);
    editor.key(Qt::Key_Down);
    EXPECT_EQ(sel(*editor.view), std::make_pair(qint64(22), qint64(0)));
}

// Down pressed on the last line shown of the last of two linked containers
// leaves the caret on that line, also when pressed again: the text that does
// not fit is shown nowhere, and a caret in it could be neither seen nor
// moved back from.
TEST(TextViewEditing, DownOnTheLastLineShownKeepsTheCaretOutOfTheHiddenRest)
{
    if (!testsupport::haveXdotool())
        GTEST_SKIP() << "xdotool presses the keys";
    Application::sharedApplication();
    auto window = create<Window>(Rect(0, 0, 440, 120), TitledWindowMask | ClosableWindowMask);
    window->setContentSize({440, 120});
    auto content = create<View>(Rect(0, 0, 440, 120));
    window->setContentView(content);
    auto storage = create<TextStorage>();
    auto manager = create<LayoutManager>();
    storage->addLayoutManager(manager);
    const TextContainerPtr left = create<TextContainer>(Size(200, 60));
    const TextContainerPtr right = create<TextContainer>(Size(200, 60));
    manager->addTextContainer(left);
    manager->addTextContainer(right);
    auto first = create<TextView>(Rect(10, 20, 200, 60), left);
    auto second = create<TextView>(Rect(230, 20, 200, 60), right);
    content->addSubview(first);
    content->addSubview(second);
    first->setString(QString("word ").repeated(100));
    window->makeKeyAndOrderFront(nullptr);
    (void)QTest::qWaitForWindowExposed(window->widget());
    QCoreApplication::processEvents();
    manager->ensureLayoutForAll();
    const qint64 shown =
        manager->characterRangeForGlyphRange(manager->glyphRangeForTextContainer(right.get()))
            .max();
    ASSERT_GT(shown, 0);
    ASSERT_LT(shown, storage->length()) << "the text must not fit";

    window->makeFirstResponder(second);
    second->setSelectedRange(Range(shown - 3, 0));
    QCoreApplication::processEvents();
    const double lastLine = second->insertionPointRectForCharacterIndex(shown - 3).midY();
    for (int press = 0; press < 2; ++press) {
        ASSERT_TRUE(testsupport::xdo({QStringLiteral("key"), QStringLiteral("Down")}));
        const qint64 caret = second->selectedRange().location;
        EXPECT_LE(caret, shown) << press;
        EXPECT_EQ(second->selectedRange().length, 0) << press;
        EXPECT_EQ(second->insertionPointRectForCharacterIndex(caret).midY(), lastLine) << press;
    }
    // Up goes on from there to the line above.
    ASSERT_TRUE(testsupport::xdo({QStringLiteral("key"), QStringLiteral("Up")}));
    EXPECT_LT(second->insertionPointRectForCharacterIndex(second->selectedRange().location).midY(),
              lastLine);
    window->close();
}

// Two text views show two linked containers of one text: while either has
// the keyboard the text owns it, and both show their selection as active; a
// text view of another text takes it away.
TEST(TextViewLayout, TheViewsOfOneTextShareTheKeyboardAndShowTheirSelectionAsActive)
{
    Application::sharedApplication();
    auto window = create<Window>(Rect(0, 0, 660, 120), TitledWindowMask | ClosableWindowMask);
    window->setContentSize({660, 120});
    auto content = create<View>(Rect(0, 0, 660, 120));
    window->setContentView(content);
    window->makeKeyAndOrderFront(nullptr);
    (void)QTest::qWaitForWindowExposed(window->widget());
    auto storage = create<TextStorage>();
    auto manager = create<LayoutManager>();
    storage->addLayoutManager(manager);
    const TextContainerPtr left = create<TextContainer>(Size(200, 60));
    const TextContainerPtr right = create<TextContainer>(Size(200, 60));
    manager->addTextContainer(left);
    manager->addTextContainer(right);
    auto first = create<TextView>(Rect(10, 20, 200, 60), left);
    auto second = create<TextView>(Rect(230, 20, 200, 60), right);
    auto other = create<TextView>(Rect(450, 20, 200, 60));
    for (const auto &view : {first, second, other})
        content->addSubview(view);
    first->setString(QString("word ").repeated(40));
    other->setString("other text");
    ASSERT_EQ(second->layoutManager(), manager.get());
    QCoreApplication::processEvents();

    // The middle of the space at index 9, in the first view, under a
    // selection of "word word".
    first->setSelectedRange(Range(5, 10));
    const auto spaceColour = [&] {
        first->setNeedsDisplay(true);
        QCoreApplication::processEvents();
        const Rect a = first->insertionPointRectForCharacterIndex(9);
        const Rect b = first->insertionPointRectForCharacterIndex(10);
        const Point p =
            first->transformToWidget().transformPoint(Point((a.minX() + b.minX()) / 2, a.midY()));
        return first->widget()->grab().toImage().pixelColor(int(p.x), int(p.y));
    };

    window->makeFirstResponder(second);
    QCoreApplication::processEvents();
    EXPECT_TRUE(manager->layoutManagerOwnsFirstResponderInWindow(*window));
    EXPECT_FALSE(other->layoutManager()->layoutManagerOwnsFirstResponderInWindow(*window));
    // The colour's components as the window shows them.
    const auto showsColour = [](const QColor &shown, const Color &colour) {
        const auto &c = colour.components();
        const std::vector<double> rgb =
            c.size() >= 3 ? std::vector<double>{c[0], c[1], c[2]} : std::vector<double>(3, c[0]);
        return std::abs(shown.redF() - rgb[0]) < 0.02 && std::abs(shown.greenF() - rgb[1]) < 0.02 &&
               std::abs(shown.blueF() - rgb[2]) < 0.02;
    };
    QColor shown = spaceColour();
    EXPECT_TRUE(showsColour(shown, selectionColor(true))) << shown.name().toStdString();

    window->makeFirstResponder(other);
    QCoreApplication::processEvents();
    EXPECT_FALSE(manager->layoutManagerOwnsFirstResponderInWindow(*window));
    EXPECT_TRUE(other->layoutManager()->layoutManagerOwnsFirstResponderInWindow(*window));
    shown = spaceColour();
    EXPECT_TRUE(showsColour(shown, selectionColor(false))) << shown.name().toStdString();
    window->close();
}

// The steps of typing in a text shown by a view belong to the text: they
// undo and redo after the view has gone (its frame was taken away and
// given back, with a view made anew), through a view showing the text when
// there is one, on the text alone otherwise.
TEST(TextViewEditing, TypingStepsOfASharedTextOutliveTheViewThatTypedThem)
{
    Application::sharedApplication();
    auto window = create<Window>(Rect(0, 0, 460, 120), TitledWindowMask | ClosableWindowMask);
    window->setContentSize({460, 120});
    auto content = create<View>(Rect(0, 0, 460, 120));
    window->setContentView(content);
    window->makeKeyAndOrderFront(nullptr);
    (void)QTest::qWaitForWindowExposed(window->widget());
    const auto undo = window->undoManager();
    ASSERT_TRUE(undo);
    auto storage = create<TextStorage>();
    auto manager = create<LayoutManager>();
    storage->addLayoutManager(manager);
    storage->replaceCharactersInRange(Range(0, 0), QStringLiteral("Old "));

    manager->addTextContainer(create<TextContainer>(Size(200, 60)));
    auto typist = create<TextView>(Rect(10, 20, 200, 60), manager->textContainers().front());
    content->addSubview(typist);
    window->makeFirstResponder(typist);
    QCoreApplication::processEvents();
    typist->setSelectedRange(Range(4, 0));
    QTest::keyClicks(typist->widget(), QStringLiteral("Delta words"));
    QCoreApplication::processEvents();
    ASSERT_EQ(storage->string(), QStringLiteral("Old Delta words"));
    ASSERT_EQ(undo->undoActionName(), QStringLiteral("Typing"));

    // The view goes, and its container with it.
    window->makeFirstResponder(content);
    manager->removeTextContainerAtIndex(0);
    typist->removeFromSuperview();
    std::weak_ptr<TextView> gone = typist;
    typist.reset();
    ASSERT_TRUE(gone.expired());
    ASSERT_TRUE(undo->canUndo());
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Typing"));
    struct Step
    {
        bool isUndo;
        const char *expected;
    };
    for (const Step &step :
         {Step{true, "Old "}, Step{false, "Old Delta words"}, Step{true, "Old "}}) {
        step.isUndo ? undo->undo() : undo->redo();
        EXPECT_EQ(storage->string(), QString::fromLatin1(step.expected));
        EXPECT_EQ(step.isUndo ? undo->redoActionName() : undo->undoActionName(),
                  QStringLiteral("Typing"));
    }

    // A view made anew over the text takes the step, and shows what came
    // back selected.
    manager->addTextContainer(create<TextContainer>(Size(200, 60)));
    auto again = create<TextView>(Rect(230, 20, 200, 60), manager->textContainers().front());
    content->addSubview(again);
    QCoreApplication::processEvents();
    undo->redo();
    EXPECT_EQ(storage->string(), QStringLiteral("Old Delta words"));
    EXPECT_EQ(sel(*again), std::make_pair(qint64(4), qint64(11)));
    undo->undo();
    EXPECT_EQ(storage->string(), QStringLiteral("Old "));
    EXPECT_FALSE(undo->canUndo());
    window->close();
}

class CompletingDelegate : public TextViewDelegate
{
public:
    QStringList textViewCompletions(TextView &view, const QStringList &, const Range &range,
                                    long *index) override
    {
        partial = view.string().mid(range.location, range.length);
        *index = 1;
        return {partial + "agraph", partial + "ade"};
    }
    QString partial;
};

// Completion asks the delegate for candidates for the partial word before
// the insertion point and puts the chosen one in its place.
TEST(TextViewEditing, CompletionReplacesThePartialWord)
{
    TextViewEditor editor;
    CompletingDelegate delegate;
    editor.view->setDelegate(&delegate);
    editor.type("a par");
    editor.perform("complete:");
    EXPECT_EQ(delegate.partial, "par");
    EXPECT_EQ(editor.text(), "a parade");
    EXPECT_EQ(sel(*editor.view), std::make_pair(qint64(8), qint64(0)));

    // While still choosing, the added part stays selected.
    editor.view->insertCompletion("parades", Range(2, 6), false);
    EXPECT_EQ(editor.text(), "a parades");
    EXPECT_EQ(sel(*editor.view), std::make_pair(qint64(8), qint64(1)));
    editor.view->setDelegate(nullptr);
}

// Every text view starts with the default selection, marked-text and typing
// attributes, and what one view sets stays its own.
TEST(TextViewAttributes, EveryViewStartsWithTheDefaultsAndKeepsWhatItSets)
{
    const auto isDefault = [](const TextView &view) {
        const AttributeDictionary selected = view.selectedTextAttributes();
        const AttributeDictionary marked = view.markedTextAttributes();
        const AttributeDictionary typing = view.typingAttributes();
        return selected.size() == 1 &&
               selected.value(BackgroundColorAttributeName).value<Color>() ==
                   selectionColor(true) &&
               marked.size() == 2 &&
               marked.value(UnderlineStyleAttributeName).toInt() == int(UnderlineStyleSingle) &&
               marked.value(BackgroundColorAttributeName).value<Color>() ==
                   Color::deviceRGB(1.0, 0.97, 0.80) &&
               typing.size() == 1 &&
               typing.value(FontAttributeName).value<Font>() == LayoutManager::defaultFont();
    };
    const auto first = create<TextView>(Rect(0, 0, 200, 100));
    const auto second = create<TextView>(Rect(0, 0, 200, 100));
    EXPECT_TRUE(isDefault(*first));
    EXPECT_TRUE(isDefault(*second));

    const AttributeDictionary red{
        {BackgroundColorAttributeName, QVariant::fromValue(Color::deviceRGB(1, 0, 0))}};
    first->setSelectedTextAttributes(red);
    first->setMarkedTextAttributes(red);
    const std::optional<Font> large = LayoutManager::defaultFont().withSize(30);
    ASSERT_TRUE(large);
    first->setTypingAttributes({{FontAttributeName, QVariant::fromValue(*large)}});
    EXPECT_EQ(first->selectedTextAttributes(), red);
    EXPECT_EQ(first->markedTextAttributes(), red);
    EXPECT_EQ(first->typingAttributes().value(FontAttributeName).value<Font>().pointSize(), 30);
    EXPECT_TRUE(isDefault(*second));
    EXPECT_TRUE(isDefault(*create<TextView>(Rect(0, 0, 200, 100))));
}
