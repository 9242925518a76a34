// Text typed into the linked frames of a pipe shown in a real window: one
// caret crossing frames, containers kept in pipe order, flow states, text
// fields kept whole, and the zoom between text view and window.

#include "AppKit/VRNMeasurement/VRNApplicationMeasurementCenter.h"
#include "AppKit/VRNMeasurement/VRNMeasurementUnitSource.h"
#include "Foundation/VRNErrorTracker/VRNErrorTracker.h"
#include "TextEditingScene.h"

#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLContentPipe/KPLContentPipe.h"
#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLContentType/KPLContentType.h"
#include "TextSystem/KPLTextContainerRepresentation/KPLTextContainerRepresentation.h"
#include "TextSystem/KPLTextFrameTypeHandler/KPLTextFrameTypeHandler.h"
#include "TextSystem/VRNATSTypesetter/VRNATSTypesetter.h"
#include "TextSystem/VRNLayoutManager/VRNLayoutManager.h"
#include "TextSystem/VRNTextContainer/VRNTextContainer.h"
#include "TextSystem/VRNTextRulerOverlayViewController/VRNTextRulerOverlayViewController.h"

#include "Foundation/NotificationCenter.h"
#include "Graphics/Color.h"
#include "Interface/DraggingInfo.h"
#include "Interface/Hosts.h"
#include "Interface/Menu.h"
#include "Interface/MenuItem.h"
#include "Text/TextAttributes.h"

#include "TestSupport.h"
#include "ThreadErrorTracker.h"

#include <QElapsedTimer>
#include <QMimeData>
#include <cmath>

#include <QTest>
#include <QThread>
#include <QWidget>
#include <QWindow>
#include <functional>
#include <optional>

#include <gtest/gtest.h>

using namespace texteditingtests;
using platform::Point;
using platform::Range;

namespace {

KPLTextContainerView *clientAt(VRNLayoutManager &manager, size_t index)
{
    auto *textView =
        dynamic_cast<VRNTextContainerView *>(manager.textContainers().at(index)->textView());
    return textView ? dynamic_cast<KPLTextContainerView *>(textView->client()) : nullptr;
}

QWidget *keyTarget(const TextScene &scene)
{
    return scene.host->widget();
}

// Where a character of the view's container stands, as the window's widget
// sees it (window coordinates rise from the content area's bottom edge).
QPoint widgetPointOfCharacter(const TextScene &scene, KPLTextContainerView &view, qint64 index)
{
    VRNTextContainerView &textView = *view.textView();
    const platform::Rect caret = textView.insertionPointRectForCharacterIndex(index);
    const Point inWindow =
        textView.convertPointToView(Point(caret.minX() + 1, caret.midY()), nullptr);
    QWidget *content = scene.window->host()->contentArea();
    return content->mapTo(
        scene.window->widget(),
        QPoint(int(std::lround(inWindow.x)), int(std::lround(content->height() - inWindow.y))));
}

// The part of a window's grabbed content that shows the inside of the text
// view (a few points in from its edges, where a frame's outline may be
// drawn).
QRect grabbedRectOfText(platform::Window &window, VRNTextContainerView &textView)
{
    const platform::Rect bounds = textView.bounds();
    const Point a =
        textView.convertPointToView(Point(bounds.minX() + 3, bounds.minY() + 3), nullptr);
    const Point b =
        textView.convertPointToView(Point(bounds.maxX() - 3, bounds.maxY() - 3), nullptr);
    const int height = window.host()->contentArea()->height();
    const QPoint first(int(std::lround(std::min(a.x, b.x))),
                       int(std::lround(height - std::max(a.y, b.y))));
    const QPoint last(int(std::lround(std::max(a.x, b.x))),
                      int(std::lround(height - std::min(a.y, b.y))));
    return QRect(first, last);
}

// The character range of the line holding the glyph.
Range lineOfGlyph(VRNLayoutManager &manager, qint64 glyph)
{
    Range glyphs;
    manager.lineFragmentRectForGlyphAtIndex(glyph, &glyphs);
    return manager.characterRangeForGlyphRange(glyphs);
}

} // namespace

TEST(TextContainerViewWindow, TypingFlowsThroughThreeFramesWithOneBlinkingCaret)
{
    TextScene scene(3);
    const auto sharing = scene.sharing();
    ASSERT_TRUE(sharing);
    const QList<KPLTextContainerViewPtr> views = {scene.viewOfFrame(0), scene.viewOfFrame(1),
                                                  scene.viewOfFrame(2)};
    for (const auto &view : views) {
        ASSERT_TRUE(view);
        EXPECT_EQ(view->sharedData(), sharing) << "one editing state for the pipe";
    }
    VRNLayoutManager &manager = *sharing->layoutManager();
    ASSERT_EQ(manager.textContainers().size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(clientAt(manager, i), views[int(i)].get()) << "container " << i;

    views[0]->setSelectedRange(Range(0, 0));
    ASSERT_TRUE(sharing->isEditing());
    EXPECT_EQ(sharing->currentTextContainerView(), views[0].get());

    // Typing, word by word, until the text reaches the third frame.
    QList<KPLTextContainerView *> currents;
    const QString word = QStringLiteral("flowing ");
    for (int i = 0; i < 60 && sharing->currentTextContainerView() != views[2].get(); ++i) {
        QTest::keyClicks(keyTarget(scene), word);
        if (currents.isEmpty() || currents.last() != sharing->currentTextContainerView())
            currents.append(sharing->currentTextContainerView());
    }
    scene.settle(50);
    const qint64 typed = scene.storage()->length();
    EXPECT_GT(typed, 100);
    EXPECT_TRUE(scene.storage()->string().startsWith(QStringLiteral("flowing flowing ")));
    // The caret crossed into each next frame in turn, one frame at a time.
    EXPECT_EQ(currents,
              (QList<KPLTextContainerView *>{views[0].get(), views[1].get(), views[2].get()}));
    EXPECT_EQ(sharing->insertionPointCharIndex(), typed);
    EXPECT_EQ(views[2]->textView()->selectedRange(), Range(typed, 0));
    EXPECT_EQ(views[0]->flowState(), KPLTextFlowHoldsText);
    EXPECT_EQ(views[2]->flowState(), KPLTextFlowHoldsText);
    EXPECT_TRUE(views[1]->hasPredecessor() && views[1]->hasSuccessor());

    // Undo takes the typing back.
    EXPECT_TRUE(scene.document->undoManager()->canUndo());
    EXPECT_EQ(views[2]->textView()->undoManager(), scene.document->undoManager());

    // The caret blinks: it changes state, and between two changes lies the
    // blink interval (650 ms). The clock starts at a change, since the timer
    // started with the last key, some time before this point; the bound
    // leaves room for a coarse timer firing early and for the first change
    // being seen late.
    ASSERT_TRUE(sharing->isCaretTimerRunning());
    bool shown = sharing->isInsertionPointVisible();
    EXPECT_TRUE(
        testsupport::spinUntil([&] { return sharing->isInsertionPointVisible() != shown; }, 3000));
    shown = sharing->isInsertionPointVisible();
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(
        testsupport::spinUntil([&] { return sharing->isInsertionPointVisible() != shown; }, 3000));
    EXPECT_GE(clock.elapsed(), 475);

    // The host scrolled to the caret, on the second page.
    const platform::Rect caret = scene.host->docView->transformRect(
        views[2]->convertRectToView(views[2]->insertionPointRectForCharacterIndex(
                                        typed, platform::SelectionAffinity::Downstream),
                                    nullptr));
    const platform::Rect onScreen = scene.host->platform::View::visibleRect();
    EXPECT_TRUE(onScreen.containsPoint(platform::Point(caret.minX(), caret.midY())))
        << "caret " << caret.minX() << "," << caret.minY() << " " << caret.width() << "x"
        << caret.height() << " shown " << onScreen.minX() << "," << onScreen.minY() << " "
        << onScreen.width() << "x" << onScreen.height() << " host "
        << scene.host->frame().size.height;

    ASSERT_TRUE(testsupport::spinUntil([&] { return sharing->isInsertionPointVisible(); }, 3000));
    scene.settle(10);
    const QImage shot = scene.grab();
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(
        shot.save(testsupport::screenshotPath(QStringLiteral("TextEditing-ThreeFramePipe.png"))));

    views[0]->setSelectedRange(Range(Range::NotFound, 0));
    EXPECT_FALSE(sharing->isEditing());
    EXPECT_FALSE(sharing->isCaretTimerRunning());
}

TEST(TextContainerViewWindow, ViewsAttachedOutOfOrderGetTheirContainersInPipeOrder)
{
    TextScene scene(3);
    const QList<KPLTextContainerViewPtr> views = {scene.viewOfFrame(0), scene.viewOfFrame(1),
                                                  scene.viewOfFrame(2)};
    const auto pipe = views[0]->contentPipe();
    ASSERT_TRUE(pipe);
    for (const auto &view : views)
        view->setSharedData(nullptr);
    auto sharing = KPLTextContainerViewSharing::sharingForDocumentView(scene.host->docView, pipe);
    for (int order : {2, 0, 1})
        views[order]->setSharedData(sharing);
    VRNLayoutManager &manager = *sharing->layoutManager();
    const auto representations =
        KPLTextFrameTypeHandler::textContainerRepresentationsOfContentPipe(*pipe);
    ASSERT_EQ(manager.textContainers().size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        auto *container = dynamic_cast<VRNTextContainer *>(manager.textContainers()[i].get());
        ASSERT_TRUE(container);
        EXPECT_EQ(container->flowAroundShapeSource().get(),
                  static_cast<VRNFlowAroundShapeSource *>(representations[int(i)].get()));
        EXPECT_EQ(clientAt(manager, i), views[int(i)].get());
        EXPECT_EQ(views[int(i)]->textView()->delegate(), sharing.get());
    }

    // A second view of the first frame in the same document view gets no
    // container of its own.
    KPXAbstractViewPtr extraFrame;
    const KPLTextContainerViewPtr extra = scene.viewInNewTreeOfFrame(0, &extraFrame);
    ASSERT_TRUE(extraFrame);
    ASSERT_TRUE(extra);
    extra->setSharedData(sharing);
    EXPECT_EQ(manager.textContainers().size(), 3u);
    EXPECT_FALSE(extra->textView());
    extra->setSharedData(nullptr);

    // A view that leaves gives its container back.
    views[1]->setSharedData(nullptr);
    EXPECT_EQ(manager.textContainers().size(), 2u);
    EXPECT_EQ(clientAt(manager, 0), views[0].get());
    EXPECT_EQ(clientAt(manager, 1), views[2].get());
}

TEST(TextContainerViewWindow, ViewsAttachedInAnyOrderShareContainersInPipeOrder)
{
    // Each order attaches the views of six linked frames to a new sharing,
    // then lets views leave and come back; inside a view building scope (as
    // an export builds its views) and outside one.
    struct Case
    {
        const char *name;
        QList<int> attach;
        QList<int> leaveAndReturn;
    };
    const QList<Case> cases = {
        {"in pipe order", {0, 1, 2, 3, 4, 5}, {}},
        {"backwards", {5, 4, 3, 2, 1, 0}, {}},
        {"middle first", {3, 0, 5, 1, 4, 2}, {}},
        {"middle leaves and returns", {0, 1, 2, 3, 4, 5}, {2}},
        {"front and end leave and return", {0, 1, 2, 3, 4, 5}, {0, 5}},
        {"leave and return out of order", {4, 1, 0, 5, 2, 3}, {3, 1, 4}},
    };
    TextScene scene(6);
    QList<KPLTextContainerViewPtr> views;
    for (int i = 0; i < 6; ++i) {
        views << scene.viewOfFrame(i);
        ASSERT_TRUE(views.last()) << i;
    }
    const auto pipe = views[0]->contentPipe();
    ASSERT_TRUE(pipe);
    const auto representations =
        KPLTextFrameTypeHandler::textContainerRepresentationsOfContentPipe(*pipe);
    ASSERT_EQ(representations.size(), 6);
    for (const bool inScope : {false, true})
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (inScope ? " in a building scope" : ""));
            for (const auto &view : views)
                view->setSharedData(nullptr);
            auto sharing =
                KPLTextContainerViewSharing::sharingForDocumentView(scene.host->docView, pipe);
            ASSERT_TRUE(sharing);
            std::optional<KPLTextContainerViewSharing::ViewBuildingScope> building;
            if (inScope)
                building.emplace();
            for (int index : c.attach)
                views[index]->setSharedData(sharing);
            for (qsizetype left = 0; left < c.leaveAndReturn.size(); ++left) {
                views[c.leaveAndReturn[left]]->setSharedData(nullptr);
                EXPECT_EQ(qsizetype(sharing->layoutManager()->textContainers().size()), 5 - left);
            }
            for (int index : c.leaveAndReturn)
                views[index]->setSharedData(sharing);
            building.reset();
            VRNLayoutManager &manager = *sharing->layoutManager();
            ASSERT_EQ(manager.textContainers().size(), 6u);
            for (size_t i = 0; i < 6; ++i) {
                auto *container =
                    dynamic_cast<VRNTextContainer *>(manager.textContainers()[i].get());
                ASSERT_TRUE(container);
                EXPECT_EQ(container->flowAroundShapeSource().get(),
                          static_cast<VRNFlowAroundShapeSource *>(representations[int(i)].get()))
                    << i;
                EXPECT_EQ(clientAt(manager, i), views[int(i)].get()) << i;
                EXPECT_EQ(views[int(i)]->textView()->delegate(), sharing.get()) << i;
            }
        }
}

TEST(TextContainerViewWindow, AViewDestroyedWhileAttachedGivesItsContainerBackQuietly)
{
    // A view tree of a frame dropped without leaving its document view first
    // (as the program's short-lived view trees are): the view lets go of the
    // sharing from its destructor.
    coretests::ThreadErrorTracker tracker;
    const qsizetype errorsBefore = tracker->errors().size();
    TextScene scene(3);
    const auto sharing = scene.sharing();
    ASSERT_TRUE(sharing);
    VRNLayoutManager &manager = *sharing->layoutManager();
    ASSERT_EQ(manager.textContainers().size(), 3u);
    scene.viewOfFrame(1)->setSharedData(nullptr);
    scene.viewOfFrame(1)->setTextView(nullptr);
    ASSERT_EQ(manager.textContainers().size(), 2u);
    std::weak_ptr<KPLTextContainerView> dropped;
    {
        KPXAbstractViewPtr tree;
        const KPLTextContainerViewPtr view = scene.viewInNewTreeOfFrame(1, &tree);
        ASSERT_TRUE(tree);
        ASSERT_TRUE(view);
        view->setSharedData(sharing);
        ASSERT_TRUE(view->textView());
        ASSERT_EQ(manager.textContainers().size(), 3u);
        dropped = view;
    }
    ASSERT_TRUE(dropped.expired());
    EXPECT_EQ(manager.textContainers().size(), 2u);
    EXPECT_EQ(clientAt(manager, 0), scene.viewOfFrame(0).get());
    EXPECT_EQ(clientAt(manager, 1), scene.viewOfFrame(2).get());
    EXPECT_EQ(tracker->errors().size(), errorsBefore);
    // The text still lays out and edits in the views that are left.
    scene.storage()->replaceCharactersInRange(Range(0, 0), QStringLiteral("Still here. "));
    EXPECT_GT(manager.glyphRangeForTextContainer(manager.textContainers()[0].get()).length, 0);
}

TEST(TextContainerViewWindow, FlowStatesMarkEmptyAndOverflowingContainers)
{
    TextScene scene(4);
    const auto sharing = scene.sharing();
    ASSERT_TRUE(sharing);
    QList<KPLTextContainerViewPtr> views;
    for (int i = 0; i < 4; ++i)
        views.append(scene.viewOfFrame(i));
    const QString words = QStringLiteral("word ");

    // Text that ends in the second container.
    scene.setText(words.repeated(30));
    sharing->updateFlowStates();
    ASSERT_EQ(sharing->layoutManager()
                  ->glyphRangeForTextContainer(sharing->layoutManager()->textContainers()[2].get())
                  .length,
              0)
        << "the fixture's text should end in the second frame";
    EXPECT_EQ(views[0]->flowState(), KPLTextFlowHoldsText);
    EXPECT_EQ(views[1]->flowState(), KPLTextFlowHoldsText);
    EXPECT_EQ(views[2]->flowState(), KPLTextFlowEmpty);
    EXPECT_EQ(views[3]->flowState(), KPLTextFlowEmpty);
    EXPECT_TRUE(views[3]->hasPredecessor());
    EXPECT_FALSE(views[3]->hasSuccessor());

    // Text that does not fit: the last container overflows.
    scene.setText(words.repeated(600));
    sharing->updateFlowStates();
    EXPECT_EQ(views[2]->flowState(), KPLTextFlowHoldsText);
    EXPECT_EQ(views[3]->flowState(), KPLTextFlowOverflow);
}

// Text set through the model, with no text view editing it, gets its flow
// marks too.
TEST(TextContainerViewWindow, FlowMarksFollowTextSetThroughTheModel)
{
    TextScene scene(3);
    QList<KPLTextContainerViewPtr> views;
    for (int i = 0; i < 3; ++i)
        views.append(scene.viewOfFrame(i));
    const QString words = QStringLiteral("word ");
    scene.setText(words.repeated(600));
    EXPECT_TRUE(
        testsupport::spinUntil([&] { return views[2]->flowState() == KPLTextFlowOverflow; }, 5000));
    EXPECT_EQ(views[0]->flowState(), KPLTextFlowHoldsText);
    EXPECT_EQ(views[1]->flowState(), KPLTextFlowHoldsText);
    EXPECT_TRUE(views[1]->hasPredecessor() && views[1]->hasSuccessor());

    scene.setText(words.repeated(5));
    EXPECT_TRUE(testsupport::spinUntil(
        [&] {
            return views[1]->flowState() == KPLTextFlowEmpty &&
                   views[2]->flowState() == KPLTextFlowEmpty;
        },
        5000));
    EXPECT_EQ(views[0]->flowState(), KPLTextFlowHoldsText);
}

// Up and down arrows go on into the frame before or after, to its last or
// first line, at the same place across.
TEST(TextContainerViewWindow, ArrowKeysCrossLinkedFramesAtTheSameHorizontalPlace)
{
    TextScene scene(3);
    scene.setText(QStringLiteral("word ").repeated(600));
    const auto sharing = scene.sharing();
    ASSERT_TRUE(sharing);
    VRNLayoutManager &manager = *sharing->layoutManager();
    manager.ensureLayoutForAll();
    const QList<KPLTextContainerViewPtr> views = {scene.viewOfFrame(0), scene.viewOfFrame(1),
                                                  scene.viewOfFrame(2)};
    const Range first = manager.glyphRangeForTextContainer(manager.textContainers()[0].get());
    const Range second = manager.glyphRangeForTextContainer(manager.textContainers()[1].get());
    ASSERT_GT(first.length, 0);
    ASSERT_GT(second.length, 0);
    const Range lastLineOfFirst = lineOfGlyph(manager, first.max() - 1);
    const Range firstLineOfSecond = lineOfGlyph(manager, second.location);
    const qint64 start = lastLineOfFirst.location + 7;
    views[0]->setSelectedRange(Range(start, 0));
    scene.settle(20);
    const double x = views[0]->textView()->insertionPointRectForCharacterIndex(start).minX();

    QTest::keyClick(keyTarget(scene), Qt::Key_Down);
    scene.settle(20);
    const qint64 below = sharing->insertionPointCharIndex();
    EXPECT_GE(below, firstLineOfSecond.location);
    EXPECT_LT(below, firstLineOfSecond.max());
    EXPECT_EQ(sharing->currentTextContainerView(), views[1].get());
    EXPECT_NEAR(views[1]->textView()->insertionPointRectForCharacterIndex(below).minX(), x, 8);

    QTest::keyClick(keyTarget(scene), Qt::Key_Up);
    scene.settle(20);
    const qint64 above = sharing->insertionPointCharIndex();
    EXPECT_GE(above, lastLineOfFirst.location);
    EXPECT_LT(above, lastLineOfFirst.max());
    EXPECT_EQ(sharing->currentTextContainerView(), views[0].get());

    // Above the first frame's first line: the start of the text.
    views[0]->setSelectedRange(Range(3, 0));
    scene.settle(20);
    QTest::keyClick(keyTarget(scene), Qt::Key_Up);
    scene.settle(20);
    EXPECT_EQ(sharing->insertionPointCharIndex(), 0);
}

// The views of a chain share one selection: a click into another frame puts
// the caret there, and a selection may run through frames.
TEST(TextContainerViewWindow, AClickInAnotherFrameOfTheChainPutsTheCaretThere)
{
    // The first two frames lie on the page the window shows.
    TextScene scene(3);
    scene.setText(QStringLiteral("word ").repeated(600));
    const auto sharing = scene.sharing();
    ASSERT_TRUE(sharing);
    VRNLayoutManager &manager = *sharing->layoutManager();
    manager.ensureLayoutForAll();
    const QList<KPLTextContainerViewPtr> views = {scene.viewOfFrame(0), scene.viewOfFrame(1),
                                                  scene.viewOfFrame(2)};
    const Range second = manager.glyphRangeForTextContainer(manager.textContainers()[1].get());
    const qint64 inSecond =
        manager.characterRangeForGlyphRange(Range(second.location + 12, 1)).location;
    views[1]->setSelectedRange(Range(inSecond, 0));
    scene.settle(20);
    ASSERT_EQ(sharing->currentTextContainerView(), views[1].get());

    const qint64 target = 11;
    QWindow *handle = scene.window->widget()->windowHandle();
    QTest::mouseClick(handle, Qt::LeftButton, {}, widgetPointOfCharacter(scene, *views[0], target));
    scene.settle(50);
    EXPECT_EQ(sharing->currentTextContainerView(), views[0].get());
    EXPECT_NEAR(double(sharing->insertionPointCharIndex()), double(target), 1);

    // A drag from the first frame into the second selects across them.
    const QPoint from = widgetPointOfCharacter(scene, *views[0], target);
    const QPoint to = widgetPointOfCharacter(scene, *views[1], inSecond);
    QTest::mousePress(handle, Qt::LeftButton, {}, from);
    scene.settle(150);
    for (int step = 1; step <= 8; ++step) {
        QTest::mouseMove(handle, from + (to - from) * step / 8);
        scene.settle(20);
    }
    QTest::mouseRelease(handle, Qt::LeftButton, {}, to);
    scene.settle(50);
    ASSERT_FALSE(sharing->selectedRanges().isEmpty());
    const Range dragged = sharing->selectedRanges().first();
    EXPECT_NEAR(double(dragged.location), double(target), 1);
    EXPECT_NEAR(double(dragged.max()), double(inSecond), 1);

    // A selection set in the third frame's view, from the first frame on.
    const Range third = manager.glyphRangeForTextContainer(manager.textContainers()[2].get());
    const Range spanning(10, manager.characterRangeForGlyphRange(third).location + 5 - 10);
    views[2]->setSelectedRange(spanning);
    scene.settle(20);
    EXPECT_EQ(sharing->currentTextContainerView(), views[2].get());
    ASSERT_FALSE(sharing->selectedRanges().isEmpty());
    EXPECT_EQ(sharing->selectedRanges().first(), spanning);
}

TEST(TextContainerViewWindow, FieldsAreSelectedAndDeletedWhole)
{
    TextScene scene(3);
    scene.setText(QStringLiteral("Page  of the book"));
    const auto view = scene.viewOfFrame(0);
    view->setSelectedRange(Range(5, 0));
    ASSERT_TRUE(view->tryToPerform(QStringLiteral("insertPageNumber:"), nullptr));
    const QString withField = scene.storage()->string();
    ASSERT_GT(withField.size(), QStringLiteral("Page  of the book").size());
    const qint64 fieldEnd = view->textView()->selectedRange().location;
    const Range field(5, fieldEnd - 5);
    EXPECT_EQ(withField.at(5), QChar(platform::AttachmentCharacter));

    // Extending the selection into the field from behind takes all of it.
    QTest::keyClick(keyTarget(scene), Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(view->textView()->selectedRange(), field);

    // Typing after the field does not continue it.
    view->textView()->setSelectedRange(Range(fieldEnd, 0));
    QTest::keyClicks(keyTarget(scene), QStringLiteral("x"));
    EXPECT_FALSE(scene.storage()->attribute(VRNTextFieldAttributeName, fieldEnd).isValid());
    QTest::keyClick(keyTarget(scene), Qt::Key_Backspace);

    // Backspace right after the field removes it whole.
    view->textView()->setSelectedRange(Range(fieldEnd, 0));
    QTest::keyClick(keyTarget(scene), Qt::Key_Backspace);
    EXPECT_EQ(scene.storage()->string(), QStringLiteral("Page  of the book"));

    // So does forward delete right before it.
    view->textView()->setSelectedRange(Range(5, 0));
    ASSERT_TRUE(view->tryToPerform(QStringLiteral("insertPageNumber:"), nullptr));
    view->textView()->setSelectedRange(Range(5, 0));
    QTest::keyClick(keyTarget(scene), Qt::Key_Delete);
    EXPECT_EQ(scene.storage()->string(), QStringLiteral("Page  of the book"));

    // Backspace at the start deletes nothing.
    view->textView()->setSelectedRange(Range(0, 0));
    QTest::keyClick(keyTarget(scene), Qt::Key_Backspace);
    EXPECT_EQ(scene.storage()->string(), QStringLiteral("Page  of the book"));
}

// The container view stands for its text view: a guess of the spelling
// checker replaces a selected word and never goes in at an insertion point;
// the checking options reach the text view; the caret is always black; the
// font panel offers face, size and collection; the menu is the text view's.
TEST(TextContainerViewWindow, TheContainerViewAnswersForItsTextView)
{
    TextScene scene(1);
    scene.setText(QStringLiteral("Teh book"));
    const auto view = scene.viewOfFrame(0);
    ASSERT_TRUE(view && view->textView());
    auto guess = platform::create<platform::MenuItem>(QStringLiteral("The"),
                                                      QStringLiteral("changeSpelling:"));
    guess->setRepresentedObject(QStringLiteral("The"));
    view->setSelectedRange(Range(3, 0));
    ASSERT_TRUE(view->tryToPerform(QStringLiteral("changeSpelling:"), guess.get()));
    EXPECT_EQ(scene.storage()->string(), QStringLiteral("Teh book"));
    view->setSelectedRange(Range(0, 3));
    ASSERT_TRUE(view->tryToPerform(QStringLiteral("changeSpelling:"), guess.get()));
    EXPECT_EQ(scene.storage()->string(), QStringLiteral("The book"));

    const unsigned spelling = VRNTextContainerView::ContinuousSpellChecking;
    const unsigned quotes = VRNTextContainerView::AutomaticQuoteSubstitution;
    view->setEnabledTextCheckingTypes(spelling | quotes);
    EXPECT_TRUE(
        view->textView()->isTextCheckingEnabled(VRNTextContainerView::ContinuousSpellChecking));
    EXPECT_TRUE(
        view->textView()->isTextCheckingEnabled(VRNTextContainerView::AutomaticQuoteSubstitution));
    view->setEnabledTextCheckingTypes(quotes);
    EXPECT_FALSE(
        view->textView()->isTextCheckingEnabled(VRNTextContainerView::ContinuousSpellChecking));

    view->setInsertionPointColor(platform::Color::calibratedRGB(1, 0, 0));
    EXPECT_EQ(view->insertionPointColor(), platform::Color::black());
    EXPECT_EQ(view->validModesForFontPanel(), 7u);
    EXPECT_TRUE(view->menu());
    EXPECT_TRUE(view->selectedLinkBackTextAttachments().isEmpty());
    view->setSelectedRange(Range(Range::NotFound, 0));
}

// Page numbers put in through the window into one paragraph running from
// the first page's frames into the second page's: the view's layout, which
// the window draws, shows each the number of the page of its own line.
TEST(TextContainerViewWindow, PageNumbersPutInAParagraphOverTwoPagesShowTheirOwnPage)
{
    TextScene scene(3);
    QStringList words;
    for (int i = 0; i < 70; ++i)
        words << QStringLiteral("word%1").arg(i);
    scene.setText(words.join(QLatin1Char(' ')));
    scene.settle(30);
    const auto sharing = scene.sharing();
    ASSERT_TRUE(sharing && sharing->layoutManager());
    VRNLayoutManager &manager = *sharing->layoutManager();
    manager.ensureLayoutForAll();
    ASSERT_EQ(manager.textContainers().size(), 3u);
    const QString text = scene.storage()->string();
    // The second word of the last frame's text (second page), then the
    // second word of the second frame's (first page).
    const auto secondWordOf = [&](int container) {
        const Range glyphs =
            manager.glyphRangeForTextContainer(manager.textContainers()[container].get());
        EXPECT_GT(glyphs.length, 0);
        return text.indexOf(QLatin1Char(' '),
                            manager.characterIndexForGlyphAtIndex(glyphs.location)) +
               1;
    };
    const qint64 onSecondPage = secondWordOf(2), onFirstPage = secondWordOf(1);
    ASSERT_LT(onFirstPage, onSecondPage);
    // The later one first: the other then comes before it in its paragraph.
    // Each is put in through the view of its frame.
    for (const auto &[frame, index] : {std::pair{2, onSecondPage}, std::pair{1, onFirstPage}}) {
        const auto view = scene.viewOfFrame(frame);
        ASSERT_TRUE(view);
        view->setSelectedRange(Range(index, 0));
        ASSERT_TRUE(view->tryToPerform(QStringLiteral("insertPageNumber:"), nullptr));
        scene.settle(30);
    }
    manager.ensureLayoutForAll();
    const qint64 offset = scene.layout->pageIndexOffset();
    const QString withFields = scene.storage()->string();
    QList<qint64> containersOfFields;
    for (qint64 field = 0; field < withFields.size(); ++field) {
        if (withFields.at(field) != QChar(platform::AttachmentCharacter))
            continue;
        const auto *container =
            manager.textContainerForGlyphAtIndex(manager.glyphIndexForCharacterAtIndex(field + 1));
        const auto &containers = manager.textContainers();
        const qint64 index =
            std::find_if(containers.begin(), containers.end(),
                         [&](const auto &each) { return each.get() == container; }) -
            containers.begin();
        containersOfFields << index;
        // The first two frames are on the first page.
        const QString number = QString::number((index < 2 ? 0 : 1) + offset);
        QList<quint32> expected = VRNATSTypesetter::generateGlyphsForPageNumberingString(
            number, scene.storage()->attributesAtIndex(field + 1, nullptr));
        QList<quint32> shown;
        for (qint64 i = 1; i <= 4; ++i)
            shown << manager.glyphAtIndex(manager.glyphIndexForCharacterAtIndex(field + i));
        while (expected.size() < shown.size())
            expected << platform::NullGlyph;
        EXPECT_EQ(shown, expected) << "field at " << field << ", page " << number.toStdString();
    }
    EXPECT_EQ(containersOfFields, QList<qint64>({1, 2}));
}

TEST(TextContainerViewWindow, TextViewUnitsScaleWithTheZoom)
{
    for (double zoom : {1.0, 2.0}) {
        TextScene scene(3, zoom);
        const auto view = scene.viewOfFrame(0);
        ASSERT_TRUE(view && view->textView());
        const VRNTextContainerView &textView = *view->textView();
        const Point origin = textView.convertPointToView(Point(10, 10), nullptr);
        const Point right = textView.convertPointToView(Point(11, 10), nullptr);
        const Point down = textView.convertPointToView(Point(10, 11), nullptr);
        EXPECT_NEAR(right.x - origin.x, zoom, 1e-9) << "zoom " << zoom;
        EXPECT_NEAR(right.y - origin.y, 0, 1e-9);
        EXPECT_NEAR(std::abs(down.y - origin.y), zoom, 1e-9);
        // And back: the window point maps onto the same text view point,
        // whatever view is named.
        const Point back = textView.convertPointFromView(right, scene.host.get());
        EXPECT_NEAR(back.x, 11, 1e-9);
        EXPECT_NEAR(back.y, 10, 1e-9);
    }
}

TEST(TextContainerViewWindow, TypingInOneWindowRedrawsTheSameTextInASecondWindow)
{
    TextScene scene(3);
    scene.setText(QStringLiteral("Shown in two windows. "));
    scene.settle(50);
    scene.openSecondWindow();
    scene.settle(100);
    const auto first = scene.viewOfFrame(0), second = scene.viewOfFrame(0, true);
    ASSERT_TRUE(first && second && first->textView() && second->textView());
    ASSERT_NE(first->sharedData(), second->sharedData()) << "each document view edits by itself";
    VRNLayoutManager &firstLayout = *first->sharedData()->layoutManager();
    VRNLayoutManager &secondLayout = *second->sharedData()->layoutManager();
    ASSERT_NE(&firstLayout, &secondLayout);
    const QRect firstText = grabbedRectOfText(*scene.window, *first->textView());
    const QRect secondText = grabbedRectOfText(*scene.secondWindow, *second->textView());
    ASSERT_GT(firstText.width(), 100);
    ASSERT_EQ(firstText.size(), secondText.size());
    const QImage secondBefore = scene.grabSecondWindow().copy(secondText);
    EXPECT_EQ(secondBefore, scene.grab().copy(firstText))
        << "the second window shows what the first shows";

    // Typing in the first window.
    scene.window->makeKeyAndOrderFront(nullptr);
    scene.window->makeFirstResponder(scene.host);
    first->setSelectedRange(Range(scene.storage()->length(), 0));
    ASSERT_TRUE(first->sharedData()->isEditing());
    for (int i = 0; i < 3; ++i)
        QTest::keyClicks(keyTarget(scene), QStringLiteral("typed "));
    scene.settle(100);
    ASSERT_TRUE(scene.storage()->string().endsWith(QStringLiteral("typed typed typed ")));

    // Both layouts follow the text, alike.
    const qint64 last = firstLayout.numberOfGlyphs() - 1;
    ASSERT_EQ(secondLayout.numberOfGlyphs(), last + 1);
    EXPECT_EQ(secondLayout.lineFragmentRectForGlyphAtIndex(last),
              firstLayout.lineFragmentRectForGlyphAtIndex(last));
    EXPECT_EQ(secondLayout.locationForGlyphAtIndex(last),
              firstLayout.locationForGlyphAtIndex(last));

    // The second window was redrawn with the typed words: once the first
    // window's caret is gone, both show the same text.
    const QImage secondShot = scene.grabSecondWindow();
    EXPECT_TRUE(secondShot.save(
        testsupport::screenshotPath(QStringLiteral("TextEditing-SecondWindowFollowsTyping.png"))));
    const QImage secondAfter = secondShot.copy(secondText);
    EXPECT_NE(secondAfter, secondBefore);
    first->setSelectedRange(Range(Range::NotFound, 0));
    scene.settle(100);
    EXPECT_EQ(scene.grab().copy(firstText), secondAfter);
}

TEST(TextContainerViewWindow, ContentChangeMovesTheLayoutManagerToTheNewText)
{
    TextScene scene(2);
    const auto sharing = scene.sharing();
    ASSERT_TRUE(sharing);
    const auto pipe = scene.viewOfFrame(0)->contentPipe();
    const VRNTextStoragePtr oldStorage = scene.storage();
    auto content =
        KPLContent::contentOfContentType(scene.model->contentTypeForKey(KPLTextContentType));
    pipe->setContent(content);
    const VRNTextStoragePtr newStorage =
        KPLTextFrameTypeHandler::sharedHandler()->textStorageOfContent(content.get());
    ASSERT_TRUE(newStorage);
    EXPECT_EQ(sharing->layoutManager()->textStorage(), newStorage.get());
    for (const auto &manager : oldStorage->layoutManagers())
        EXPECT_NE(manager.get(), sharing->layoutManager().get())
            << "the old text still lays itself out for this view";
}

TEST(TextContainerViewWindow, TextRulerFollowsTheCurrentFrame)
{
    TextScene scene(3);
    const auto sharing = scene.sharing();
    const auto first = scene.viewOfFrame(0);
    const auto second = scene.viewOfFrame(1);
    first->setSelectedRange(Range(0, 0));
    first->setShowsTextRulers(true);
    ASSERT_TRUE(sharing->isRulerVisible());
    const auto ruler = sharing->rulerOverlayController();
    ASSERT_TRUE(ruler->isShown());
    // The frame's rectangle in the window (y up), and the ruler's: 10 points
    // out on both sides, one point above the frame's top edge.
    const auto frameInWindow = [&](const KPLTextContainerViewPtr &view) {
        const KPXAbstractViewPtr frame = view->frameView();
        const platform::Rect inHost = scene.host->docView->transformRect(
            frame->convertRectToView(frame->pathBounds(), nullptr));
        return scene.host->convertRectToView(inHost, nullptr);
    };
    const auto rulerInWindow = [&] {
        return ruler->view()->convertRectToView(ruler->view()->bounds(), nullptr);
    };
    const platform::Rect frame1 = frameInWindow(first);
    platform::Rect shown = rulerInWindow();
    EXPECT_FALSE(ruler->view()->isHidden());
    EXPECT_NEAR(shown.minX(), frame1.minX() - 10, 1.5);
    EXPECT_NEAR(shown.width(), frame1.width() + 20, 2.5);
    EXPECT_NEAR(shown.minY(), frame1.maxY() + 1, 1.5);

    // Typing on into the second frame takes the ruler along.
    for (int i = 0; i < 40 && sharing->currentTextContainerView() != second.get(); ++i)
        QTest::keyClicks(keyTarget(scene), QStringLiteral("ruler "));
    ASSERT_EQ(sharing->currentTextContainerView(), second.get());
    scene.settle(30);
    ASSERT_TRUE(sharing->isRulerVisible());
    shown = rulerInWindow();
    EXPECT_NEAR(shown.minY(), frameInWindow(second).maxY() + 1, 1.5);
    scene.settle(700); // the overlay fades in
    EXPECT_TRUE(scene.grab().save(
        testsupport::screenshotPath(QStringLiteral("TextEditing-TextRuler.png"))));

    // Switching text rulers off closes the overlay.
    second->setShowsTextRulers(false);
    EXPECT_FALSE(sharing->isRulerVisible());
    EXPECT_FALSE(ruler->isShown());
}

TEST(TextContainerViewWindow, InputMethodCommitIsOneUndoStepAndEditingPausesWithTheWindow)
{
    TextScene scene(2);
    scene.setText(QStringLiteral("ab"));
    const auto view = scene.viewOfFrame(0);
    const auto sharing = scene.sharing();
    view->setSelectedRange(Range(1, 0));
    VRNTextContainerView &textView = *view->textView();
    const auto undo = scene.document->undoManager();
    scene.settle(10);

    // A preedit shows as marked text; the commit replaces it.
    textView.setMarkedText(QStringLiteral("ka"), Range(2, 0), Range(Range::NotFound, 0));
    EXPECT_EQ(textView.markedRange(), Range(1, 2));
    scene.settle(10);
    textView.setMarkedText(QStringLiteral("kan"), Range(3, 0), Range(Range::NotFound, 0));
    view->insertText(QString::fromUtf8("\xe6\xbc\xa2"));
    EXPECT_FALSE(textView.hasMarkedText());
    EXPECT_EQ(scene.storage()->string(), QString::fromUtf8("a\xe6\xbc\xa2"
                                                           "b"));
    scene.settle(10);
    ASSERT_TRUE(undo->canUndo());
    undo->undo();
    EXPECT_EQ(scene.storage()->string(), QStringLiteral("ab"));

    // While the window is inactive the caret is not drawn; editing goes on
    // with the same selection afterwards.
    view->setSelectedRange(Range(1, 0));
    view->stopTextEditing();
    EXPECT_TRUE(view->editingHasBeenStopped());
    EXPECT_FALSE(view->shouldDrawInsertionPoint());
    view->restartTextEditing();
    EXPECT_FALSE(view->editingHasBeenStopped());
    EXPECT_TRUE(view->shouldDrawInsertionPoint());
    EXPECT_EQ(sharing->insertionPointCharIndex(), 1);
}

TEST(TextContainerViewWindow, UpdatingTextFieldsRegeneratesThoseOfTheSelection)
{
    TextScene scene(2);
    scene.setText(QStringLiteral("Page  of "));
    const auto view = scene.viewOfFrame(0);
    view->setSelectedRange(Range(5, 0));
    ASSERT_TRUE(view->tryToPerform(QStringLiteral("insertPageNumber:"), nullptr));
    const QString before = scene.storage()->string();
    // The generated text is put in place again; nothing else changes.
    view->textView()->setSelectedRange(Range(0, 0));
    EXPECT_TRUE(view->validateUserInterfaceItem(
        platform::MenuItem(QStringLiteral("Update"), QStringLiteral("updateTextFields:"))));
    EXPECT_FALSE(view->validateUserInterfaceItem(
        platform::MenuItem(QStringLiteral("None"), QStringLiteral("noSuchAction:"))));
    const auto undo = scene.document->undoManager();
    scene.settle(10);
    undo->removeAllActions();
    ASSERT_TRUE(view->tryToPerform(QStringLiteral("updateTextFields:"), nullptr));
    EXPECT_EQ(scene.storage()->string(), before);
    EXPECT_EQ(scene.storage()->string().at(5), QChar(platform::AttachmentCharacter));
    // The update is one undo step.
    scene.settle(10);
    ASSERT_TRUE(undo->canUndo());
    undo->undo();
    EXPECT_FALSE(undo->canUndo());
    EXPECT_EQ(scene.storage()->string(), before);
}

TEST(TextContainerViewWindow, DroppedTextGoesInWhereItIsDropped)
{
    TextScene scene(2);
    scene.setText(QStringLiteral("left right"));
    const auto view = scene.viewOfFrame(0);
    view->setSelectedRange(Range(0, 0));
    VRNTextContainerView &textView = *view->textView();
    const platform::Rect caret = textView.insertionPointRectForCharacterIndex(5);
    const Point dropPoint = textView.convertPointToView(
        Point(caret.minX() + 0.5, caret.minY() + caret.height() / 2), nullptr);

    QMimeData data;
    data.setText(QStringLiteral("middle "));
    const platform::DraggingInfo drag(&data, dropPoint, platform::DragOperationCopy, false);
    // While the drag is over the frame the caret shows, even with editing
    // stopped.
    view->stopTextEditing();
    EXPECT_EQ(view->draggingUpdated(drag), unsigned(platform::DragOperationCopy));
    EXPECT_TRUE(view->shouldDrawInsertionPoint());
    ASSERT_TRUE(view->performDragOperation(drag));
    EXPECT_EQ(scene.storage()->string(), QStringLiteral("left middle right"));
    EXPECT_FALSE(scene.sharing()->pendingDragAndDropOperation());
}

TEST(TextContainerViewWindow, ClosingTheDocumentViewFreesTheEditingState)
{
    std::weak_ptr<KPLTextContainerViewSharing> sharing;
    std::weak_ptr<KPLDocView> documentView;
    {
        TextScene scene(2);
        scene.viewOfFrame(0)->setSelectedRange(Range(0, 0));
        sharing = scene.sharing();
        documentView = scene.host->docView;
        ASSERT_FALSE(sharing.expired());
        scene.host->docView.reset();
    }
    testsupport::spinEventLoop(20);
    EXPECT_TRUE(documentView.expired());
    EXPECT_TRUE(sharing.expired());
}

namespace {

// What the window shows in the middle of the space at index (spaces carry no
// ink), in a picture of the window's widget.
QColor colourOfSpace(const TextScene &scene, const QImage &shot, KPLTextContainerView &view,
                     qint64 index)
{
    VRNTextContainerView &textView = *view.textView();
    const platform::Rect before = textView.insertionPointRectForCharacterIndex(index);
    const platform::Rect after = textView.insertionPointRectForCharacterIndex(index + 1);
    const Point inWindow = textView.convertPointToView(
        Point((before.minX() + after.minX()) / 2, before.midY()), nullptr);
    QWidget *content = scene.window->host()->contentArea();
    const QPoint at = content->mapTo(
        scene.window->widget(),
        QPoint(int(std::lround(inWindow.x)), int(std::lround(content->height() - inWindow.y))));
    return shot.pixelColor(at);
}

// A space inside a line (not its last character) of the container, at or
// after the character.
qint64 spaceInLineFrom(VRNLayoutManager &manager, const QString &text, qint64 from)
{
    for (qint64 i = from; i + 1 < text.size(); ++i) {
        if (text.at(i) != u' ')
            continue;
        if (lineOfGlyph(manager, manager.glyphIndexForCharacterAtIndex(i)).max() > i + 1)
            return i;
    }
    return -1;
}

bool isSelectionBlue(const QColor &c)
{
    return c.blue() > 235 && c.red() < 200 && c.blue() - c.red() > 40;
}
bool isWhite(const QColor &c)
{
    return c.red() > 240 && c.green() > 240 && c.blue() > 240;
}
bool isRed(const QColor &c)
{
    return c.red() > 200 && c.green() < 80 && c.blue() < 80;
}
bool isLightGrey(const QColor &c)
{
    return std::abs(c.red() - c.blue()) < 10 && std::abs(c.green() - c.blue()) < 10 &&
           c.red() > 190 && c.red() < 240;
}

} // namespace

// The layout manager draws under the text of each frame: the background
// colours of runs, and the chain's one selection, each frame its part of it.
TEST(TextContainerViewWindow, SelectionThroughTwoFramesAndRunBackgroundsAreDrawnUnderTheText)
{
    TextScene scene(3);
    scene.setText(QStringLiteral("word ").repeated(120));
    const auto sharing = scene.sharing();
    ASSERT_TRUE(sharing);
    VRNLayoutManager &manager = *sharing->layoutManager();
    manager.ensureLayoutForAll();
    const QList<KPLTextContainerViewPtr> views = {scene.viewOfFrame(0), scene.viewOfFrame(1)};
    const QString text = scene.storage()->string();
    const Range first = manager.characterRangeForGlyphRange(
        manager.glyphRangeForTextContainer(manager.textContainers()[0].get()));
    const Range second = manager.characterRangeForGlyphRange(
        manager.glyphRangeForTextContainer(manager.textContainers()[1].get()));
    ASSERT_GT(first.length, 40);
    ASSERT_GT(second.length, 40);

    // A red background on the first line's first word and its space.
    scene.storage()->addAttribute(platform::BackgroundColorAttributeName,
                                  QVariant::fromValue(platform::Color::deviceRGB(1, 0, 0)),
                                  Range(0, 5));
    // The selection runs from the first frame's second line into the
    // middle of the second frame.
    const qint64 start = lineOfGlyph(manager, manager.glyphIndexForCharacterAtIndex(0)).max() + 2;
    const qint64 end = second.location + second.length / 2;
    views[0]->setSelectedRange(Range(start, end - start));
    ASSERT_TRUE(sharing->isEditing());
    scene.settle(60);

    const qint64 red = 4;
    const qint64 beforeSelection = spaceInLineFrom(manager, text, 5);
    const qint64 selectedInFirst = spaceInLineFrom(manager, text, start);
    const qint64 selectedInSecond = spaceInLineFrom(manager, text, second.location);
    const qint64 afterSelection = spaceInLineFrom(manager, text, end + 1);
    ASSERT_LT(beforeSelection, start);
    ASSERT_LT(selectedInFirst, first.max());
    ASSERT_LT(selectedInSecond, end);
    ASSERT_LT(afterSelection, second.max());

    QImage shot = scene.window->widget()->grab().toImage();
    EXPECT_TRUE(shot.save(
        testsupport::screenshotPath(QStringLiteral("TextEditing-SelectionThroughFrames.png"))));
    const QColor selectionColour = colourOfSpace(scene, shot, *views[0], selectedInFirst);
    EXPECT_TRUE(isSelectionBlue(selectionColour)) << selectionColour.name().toStdString();
    EXPECT_EQ(colourOfSpace(scene, shot, *views[1], selectedInSecond), selectionColour);
    EXPECT_TRUE(isRed(colourOfSpace(scene, shot, *views[0], red)));
    EXPECT_TRUE(isWhite(colourOfSpace(scene, shot, *views[0], beforeSelection)));
    EXPECT_TRUE(isWhite(colourOfSpace(scene, shot, *views[1], afterSelection)));

    // While editing is stopped the selection shows in the secondary colour.
    views[0]->stopTextEditing();
    scene.settle(60);
    shot = scene.window->widget()->grab().toImage();
    EXPECT_TRUE(isLightGrey(colourOfSpace(scene, shot, *views[0], selectedInFirst)));
    EXPECT_TRUE(isLightGrey(colourOfSpace(scene, shot, *views[1], selectedInSecond)));
    views[0]->restartTextEditing();

    // Once editing ends no selection is drawn; the run background stays.
    views[0]->setSelectedRange(Range(Range::NotFound, 0));
    ASSERT_FALSE(sharing->isEditing());
    scene.settle(60);
    shot = scene.window->widget()->grab().toImage();
    EXPECT_TRUE(isWhite(colourOfSpace(scene, shot, *views[0], selectedInFirst)));
    EXPECT_TRUE(isWhite(colourOfSpace(scene, shot, *views[1], selectedInSecond)));
    EXPECT_TRUE(isRed(colourOfSpace(scene, shot, *views[0], red)));
}

// The chain's layout manager has the keyboard while its text is being
// edited and the document view is the window's first responder; another
// text view in the window takes it away.
TEST(TextContainerViewWindow, TheEditedChainOwnsTheKeyboardWhileTheDocumentViewHasIt)
{
    TextScene scene(3);
    scene.setText(QStringLiteral("word ").repeated(60));
    const auto sharing = scene.sharing();
    ASSERT_TRUE(sharing);
    VRNLayoutManager &manager = *sharing->layoutManager();
    const auto view = scene.viewOfFrame(1);
    auto other = platform::create<platform::TextView>(platform::Rect(760, 20, 200, 60));
    scene.window->contentView()->addSubview(other);
    other->setString(QStringLiteral("other text"));
    scene.settle(20);
    platform::Window &window = *scene.window;
    ASSERT_EQ(window.firstResponder().get(), scene.host.get());
    const auto owns = [&](const platform::LayoutManager &lm) {
        return lm.layoutManagerOwnsFirstResponderInWindow(window);
    };

    EXPECT_FALSE(owns(manager)) << "nothing is being edited";
    view->setSelectedRange(Range(3, 0));
    ASSERT_TRUE(sharing->isEditing());
    EXPECT_TRUE(owns(manager));
    EXPECT_FALSE(owns(*other->layoutManager()));

    // A click into the other text view takes the keyboard there.
    QWindow *handle = scene.window->widget()->windowHandle();
    const Point inOther = other->convertPointToView(platform::Point(20, 10), nullptr);
    QWidget *content = scene.window->host()->contentArea();
    QTest::mouseClick(handle, Qt::LeftButton, {},
                      content->mapTo(scene.window->widget(),
                                     QPoint(int(inOther.x), int(content->height() - inOther.y))));
    scene.settle(30);
    ASSERT_EQ(window.firstResponder().get(), other.get());
    EXPECT_FALSE(owns(manager));
    EXPECT_TRUE(owns(*other->layoutManager()));

    // Back in the document view, while the text is still being edited.
    window.makeFirstResponder(scene.host);
    EXPECT_TRUE(owns(manager));
    EXPECT_FALSE(owns(*other->layoutManager()));
    view->setSelectedRange(Range(Range::NotFound, 0));
    EXPECT_FALSE(owns(manager)) << "editing ended";
    other->removeFromSuperview();
}

// Up and down keep the place across where they began, through shorter lines
// and on into the next frame; a move sideways or a click sets a new place.
TEST(TextContainerViewWindow, UpAndDownKeepTheirColumnThroughShortLinesAndFrames)
{
    TextScene scene(3);
    const QString line = QStringLiteral("abcdefghijklmn");
    QStringList paragraphs;
    for (int i = 0; i < 14; ++i)
        paragraphs.append(line);
    scene.setText(paragraphs.join(u'\n'));
    const auto sharing = scene.sharing();
    ASSERT_TRUE(sharing);
    VRNLayoutManager &manager = *sharing->layoutManager();
    manager.ensureLayoutForAll();
    const qint64 stride = line.size() + 1;
    // The paragraph that opens the second frame; it and the one two after
    // it become short.
    const qint64 secondStart = manager
                                   .characterRangeForGlyphRange(manager.glyphRangeForTextContainer(
                                       manager.textContainers()[1].get()))
                                   .location;
    ASSERT_EQ(secondStart % stride, 0) << "one line per paragraph";
    const qint64 k = secondStart / stride;
    ASSERT_GE(k, 2);
    ASSERT_LE(k + 3, 13);
    paragraphs[int(k)] = QStringLiteral("ab");
    paragraphs[int(k + 2)] = QStringLiteral("a");
    scene.setText(paragraphs.join(u'\n'));
    manager.ensureLayoutForAll();
    const auto startOf = [&](qint64 paragraph) {
        qint64 at = 0;
        for (qint64 p = 0; p < paragraph; ++p)
            at += paragraphs[int(p)].size() + 1;
        return at;
    };
    ASSERT_EQ(manager
                  .characterRangeForGlyphRange(
                      manager.glyphRangeForTextContainer(manager.textContainers()[1].get()))
                  .location,
              startOf(k))
        << "the short paragraph opens the second frame";
    const auto views = QList<KPLTextContainerViewPtr>{scene.viewOfFrame(0), scene.viewOfFrame(1)};
    const auto caret = [&] { return sharing->insertionPointCharIndex(); };
    const auto press = [&](Qt::Key key) {
        QTest::keyClick(keyTarget(scene), key);
        scene.settle(10);
    };

    // From column 10 of the first frame's last line: down into the short
    // first line of the next frame, on past it, past a shorter one still.
    views[0]->setSelectedRange(Range(startOf(k - 1) + 10, 0));
    scene.settle(20);
    struct Step
    {
        Qt::Key key;
        qint64 paragraph;
        qint64 column;
    };
    const Step steps[] = {
        {Qt::Key_Down, k, 2},      {Qt::Key_Down, k + 1, 10}, {Qt::Key_Down, k + 2, 1},
        {Qt::Key_Down, k + 3, 10}, {Qt::Key_Up, k + 2, 1},    {Qt::Key_Up, k + 1, 10},
        {Qt::Key_Up, k, 2},        {Qt::Key_Up, k - 1, 10},
    };
    for (const Step &step : steps) {
        press(step.key);
        EXPECT_EQ(caret(), startOf(step.paragraph) + step.column)
            << (step.key == Qt::Key_Down ? "down" : "up") << " to paragraph " << step.paragraph;
    }
    EXPECT_EQ(sharing->currentTextContainerView(), views[0].get());

    // A move sideways sets the column anew.
    press(Qt::Key_Down);
    ASSERT_EQ(caret(), startOf(k) + 2);
    press(Qt::Key_Left);
    press(Qt::Key_Down);
    EXPECT_EQ(caret(), startOf(k + 1) + 1);

    // So does a click.
    QWindow *handle = scene.window->widget()->windowHandle();
    QTest::mouseClick(handle, Qt::LeftButton, {},
                      widgetPointOfCharacter(scene, *views[0], startOf(k - 1) + 4));
    scene.settle(50);
    ASSERT_EQ(caret(), startOf(k - 1) + 4);
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    EXPECT_EQ(caret(), startOf(k + 1) + 4);
}

// The text ruler takes the user's unit from the unit source the interface
// installs, never from the application's measurement centre: without one it
// shows points.
TEST(TextContainerViewWindow, TheTextRulerUnitComesFromTheInstalledUnitSource)
{
    class TextRulerInMillimetres : public VRNMeasurementUnitSource
    {
    public:
        VRNUnitType measurementUnitTypeForAppUnitType(qint64 type) const override
        {
            return type == VRNAppTextRulerUnit ? VRNUnitMillimeterType : VRNUnitPointType;
        }
    };
    TextScene scene(1);
    scene.viewOfFrame(0)->setSelectedRange(Range(0, 0));
    scene.viewOfFrame(0)->setShowsTextRulers(true);
    const auto sharing = scene.sharing();
    ASSERT_TRUE(sharing && sharing->isRulerVisible());
    ASSERT_TRUE(sharing->rulerOverlayController()->rulerEditor());
    const auto previous = VRNMeasurementUnitSource::install(nullptr);
    const auto unitAfterChange = [&] {
        platform::NotificationCenter::defaultCenter()->post(VRNAppUnitDidChangeNotification,
                                                            nullptr);
        return sharing->rulerOverlayController()->rulerUnitType();
    };
    EXPECT_EQ(unitAfterChange(), quint64(VRNUnitPointType));
    VRNMeasurementUnitSource::install(std::make_shared<TextRulerInMillimetres>());
    EXPECT_EQ(unitAfterChange(), quint64(VRNUnitMillimeterType));
    VRNMeasurementUnitSource::install(nullptr);
    EXPECT_EQ(unitAfterChange(), quint64(VRNUnitPointType));
    // The model's reads made no application measurement centre (which would
    // have installed itself as the source).
    EXPECT_EQ(VRNMeasurementUnitSource::install(previous), nullptr);
}
