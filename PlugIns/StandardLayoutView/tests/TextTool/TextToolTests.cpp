// The text tool and the text edit mode of the layout view, worked with real
// mouse, key and input-method events in a document window on the X server.

#include "TextPaneFixture.h"

#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLContentPipe/KPLContentPipe.h"
#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLContentType/KPLContentType.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLDoc/PrintInfoDocExtensions.h"
#include "DocumentModel/KPLDocView/KPLDocView.h"
#include "DocumentModel/KPLDocView/KPLDocViewPosDescriptor.h"
#include "DocumentModel/KPLDocView/KPLSheetView.h"
#include "DocumentModel/KPLFrameRepresentation/KPLFrameRepresentation.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayer.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerView.h"
#include "DocumentModel/KPLTextContainerView/KPLTextContainerView.h"
#include "DocumentModel/KPLTextContainerView/KPLTextContainerViewSharing.h"
#include "DocumentModel/KPLTextStyle/KPLTextStyle.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShapeCreatorProtocol.h"
#include "DocumentSystem/VRNSorvinaAppDocument/VRNSorvinaAppDocument.h"
#include "EditModes/Generic/VRNFrameCreationEditMode.h"
#include "EditModes/Generic/VRNFrameCreationPanelController.h"
#include "KPLVectorShapeServer/KPLVectorShapeServer.h"
#include "TextSystem/AttributedStringAdditions/TextStorageAdditions.h"
#include "TextSystem/KPLTextContainerController/KPLTextContainerController.h"
#include "TextSystem/KPLTextFrameTypeHandler/KPLTextFrameTypeHandler.h"
#include "TextSystem/VRNDateTextGenerator/VRNDateTextGenerator.h"
#include "TextSystem/VRNImageAttachmentDialog/VRNImageAttachmentDialog.h"
#include "TextSystem/VRNLayoutManager/VRNLayoutManager.h"
#include "TextSystem/VRNTextChecker/VRNTextChecker.h"
#include "TextSystem/VRNTextContainer/VRNTextContainer.h"
#include "TextSystem/VRNTextContainerView/VRNTextContainerView.h"
#include "TextSystem/VRNTextFieldAttachment/VRNTextFieldAttachment.h"
#include "TextSystem/VRNTextRulerOverlayViewController/VRNTextRulerOverlayViewController.h"
#include "TextSystem/VRNTextStorage/VRNTextStorage.h"
#include "VRNSorvinaAppKit.h"
#include "Views/TextAttachmentEditors/VRNDateTGEditorViewController.h"
#include "Views/TextAttachmentEditors/VRNTextAttachmentPanelController.h"

#include "AppKit/TextAttachments/VRNLinkBackTextAttachment/VRNLinkBackTextAttachment.h"

#include "AppKit/Controls/VRNNumberField.h"
#include "AppKit/EditModes/VRNEditModeManager/VRNEditModeManager.h"
#include "AppKit/GenericEditorSystem/VRNScalingScrollView.h"
#include "AppKit/Transformations/VRNTransformPrefix/VRNTransformPrefix.h"
#include "AppKit/Views/VRNScrollView/VRNScrollView.h"
#include "Commands/ApplicationCommands.h"
#include "DocumentModelCommands/RepresentationContainer/VRNAddSubRepresentationCmd.h"
#include "DocumentModelCommands/RepresentationContainer/VRNRemoveSubRepresentationCmd.h"
#include "DocumentModelCommands/Transformations/VRNMoveRelativeCmd.h"
#include "EditModes/Generic/VRNGenericEditMode.h"

#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedArchiver.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedUnarchiver.h"
#include "Foundation/PropertyList.h"
#include "Foundation/TypeIdentifier.h"
#include "Foundation/UndoManager.h"
#include "Foundation/UserDefaults.h"
#include "Geometry/BezierPath.h"
#include "Interface/Alert.h"
#include "Interface/Application.h"
#include "Interface/Button.h"
#include "Interface/Event.h"
#include "Interface/FontPanel.h"
#include "Interface/Hosts.h"
#include "Interface/Menu.h"
#include "Interface/Pasteboard.h"
#include "Interface/TextInputClient.h"
#include "Interface/Window.h"
#include "LiveLink/LiveLink.h"
#include "LiveLinkTestSupport.h"
#include "LogCapture.h"
#include "Runtime/Log.h"
#include "TestPictures.h"
#include "TestSupport.h"
#include "Text/Font.h"
#include "Text/FontManager.h"
#include "Text/ParagraphStyle.h"
#include "Text/TextAttributes.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QDoubleSpinBox>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMap>
#include <QMimeData>
#include <QPrintDialog>
#include <QPrinter>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <cmath>

using namespace platform;

using namespace texttooltests;

TEST(TextTool, ADragDrawsATextFrameAndTypedTextAppearsInIt)
{
    const auto pane = openTextPane();
    ASSERT_TRUE(pane);
    const Rect page = pane->pageRect();
    ASSERT_GT(page.width(), 200);
    const Point from(page.minX() + 60, page.minY() + 80);
    const Point to(page.minX() + 300, page.minY() + 200);
    drag(*pane, {from, Point(from.x + 100, from.y + 50), to});

    // The new frame is a text frame, and typing runs in it from the start.
    ASSERT_EQ(pane->manager->activeEditMode()->identifier(), pane->textMode->identifier());
    KPLTextContainerView *view = editedView(*pane);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isEditingText());
    EXPECT_EQ(view->selectedRange(), Range(0, 0));
    const Rect bounds = view->convertRectToView(view->pathBounds(), nullptr);
    EXPECT_NEAR(bounds.midX(), (from.x + to.x) / 2, 20);
    EXPECT_NEAR(bounds.midY(), (from.y + to.y) / 2, 20);

    QTest::keyClicks(pane->canvas->widget(), QStringLiteral("Hello"));
    QTest::keyClick(pane->handle(), Qt::Key_Return);
    QTest::keyClicks(pane->canvas->widget(), QStringLiteral("Sorvina"));
    testsupport::spinEventLoop(100);
    VRNLayoutManager *manager = view->textLayoutManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->textStorage()->string(), QStringLiteral("Hello\nSorvina"));
    EXPECT_EQ(selectionOf(*pane), Range(13, 0));
    saveScreenshot(*pane, QStringLiteral("text-tool-typed.png"));

    // The frame goes away with one undo of its creation once typing ends.
    const auto undo = pane->shown->document->undoManager();
    QTest::keyClick(pane->handle(), Qt::Key_Escape);
    testsupport::spinEventLoop(100);
    EXPECT_EQ(pane->manager->activeEditMode(), pane->tool);
    EXPECT_FALSE(editedView(*pane));
    ASSERT_TRUE(undo->canUndo());
}

namespace {

// The texts of the first page's text frames, back to front.
QStringList textsOfFrames(TextPane &pane)
{
    QStringList texts;
    for (const auto &frame : textFramesOfFirstPage(pane))
        texts << storageOf(frame)->string();
    return texts;
}

} // namespace

// Every redo gives back what its undo took, typing included, whatever the
// order in which frames and their typing were made: a frame given back by a
// redo shows its text through views made anew, which were not the ones that
// typed it.
TEST(TextTool, RedoGivesBackTheTypingOfFramesItGivesBack)
{
    const auto pane = openTextPane();
    ASSERT_TRUE(pane);
    const auto undo = pane->shown->document->undoManager();
    undo->removeAllActions();
    const Rect page = pane->pageRect();
    // What the page shows after each number of steps.
    QMap<int, QStringList> shownAfter{{0, {}}};
    const auto noteStep = [&] {
        testsupport::spinEventLoop(50);
        shownAfter[undo->undoCount()] = textsOfFrames(*pane);
    };
    const auto draw = [&](double top) {
        const Point from(page.minX() + 40, page.minY() + top);
        const Point to(page.minX() + 300, page.minY() + top + 100);
        drag(*pane, {from, Point(from.x + 100, from.y + 50), to});
    };
    const auto leave = [&] {
        QTest::keyClick(pane->handle(), Qt::Key_Escape);
        testsupport::spinEventLoop(100);
    };
    const auto typeAtEndOf = [&](const KPLFrameRepresentationPtr &frame, const QString &text) {
        const auto view = containerViewOf(*pane, frame);
        ASSERT_TRUE(view);
        const qint64 length = storageOf(frame)->length();
        click(*pane, pointInCharacter(view, length - 1, 0.9));
        ASSERT_EQ(pane->manager->activeEditMode(), pane->textMode);
        QTest::keyClick(pane->handle(), Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(pane->canvas->widget(), text);
    };

    draw(40);
    noteStep();
    QTest::keyClicks(pane->canvas->widget(), QStringLiteral("Delta words"));
    leave();
    noteStep();
    ASSERT_EQ(textsOfFrames(*pane), QStringList{QStringLiteral("Delta words")});
    const KPLFrameRepresentationPtr first = textFramesOfFirstPage(*pane).first();
    draw(200);
    noteStep();
    QTest::keyClicks(pane->canvas->widget(), QStringLiteral("Second"));
    QTest::keyClick(pane->handle(), Qt::Key_Return);
    QTest::keyClicks(pane->canvas->widget(), QStringLiteral("frame"));
    leave();
    noteStep();
    typeAtEndOf(first, QStringLiteral(" again"));
    leave();
    noteStep();
    ASSERT_EQ(textsOfFrames(*pane),
              (QStringList{QStringLiteral("Delta words again"), QStringLiteral("Second\nframe")}));
    const int steps = undo->undoCount();
    ASSERT_GE(steps, 4);

    // All the way back and forth, twice; then back half way, a frame made
    // anew on the way, forth again.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        while (undo->canUndo()) {
            undo->undo();
            testsupport::spinEventLoop(50);
            EXPECT_EQ(textsOfFrames(*pane), shownAfter.value(undo->undoCount()))
                << "after an undo to step " << undo->undoCount();
        }
        EXPECT_TRUE(textsOfFrames(*pane).isEmpty());
        while (undo->canRedo()) {
            undo->redo();
            testsupport::spinEventLoop(50);
            EXPECT_EQ(textsOfFrames(*pane), shownAfter.value(undo->undoCount()))
                << "after a redo to step " << undo->undoCount();
            EXPECT_NE(undo->undoMenuItemTitle(), QStringLiteral("Undo"));
        }
        EXPECT_EQ(undo->undoCount(), steps);
    }
    // The text came back into the frame's container and is drawn there.
    const auto view = containerViewOf(*pane, first);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->textLayoutManager()->textStorage()->string(),
              QStringLiteral("Delta words again"));
    EXPECT_GT(view->textLayoutManager()->glyphRangeForTextContainer(view->textContainer()).length,
              16);
    saveScreenshot(*pane, QStringLiteral("text-tool-redone-typing.png"));
}

// Undoing a new text frame while its ruler shows takes the ruler away with
// it: nothing is left over the document to catch the next click.
TEST(TextTool, UndoingANewTextFrameTakesItsRulerAway)
{
    const auto pane = openTextPane();
    ASSERT_TRUE(pane);
    UserDefaults::standardUserDefaults()->setBool(true, QStringLiteral("DDVShowTextRulers"));
    const Rect page = pane->pageRect();
    const Point from(page.minX() + 60, page.minY() + 120);
    const Point to(page.minX() + 320, page.minY() + 260);
    drag(*pane, {from, Point(from.x + 100, from.y + 50), to});
    KPLTextContainerView *view = editedView(*pane);
    ASSERT_NE(view, nullptr);
    const auto sharing = view->sharedData();
    ASSERT_TRUE(sharing && sharing->isRulerVisible());
    const std::shared_ptr<VRNTextRulerOverlayViewController> ruler =
        sharing->rulerOverlayController();
    testsupport::spinEventLoop(700); // the overlay fades in
    QWidget *rulerWidget = ruler->view()->widget();
    ASSERT_TRUE(rulerWidget->isVisible());
    const QPoint onRuler = rulerWidget->mapToGlobal(rulerWidget->rect().center());

    const auto undo = pane->shown->document->undoManager();
    ASSERT_TRUE(undo->canUndo());
    undo->undo();
    testsupport::spinEventLoop(700);
    EXPECT_FALSE(editedView(*pane));
    EXPECT_FALSE(ruler->isShown());
    EXPECT_FALSE(rulerWidget->isVisible());
    auto *scroll = dynamic_cast<VRNScrollView *>(pane->canvas->enclosingScrollView());
    ASSERT_NE(scroll, nullptr);
    for (const auto &overlay : scroll->overlayViewControllers())
        EXPECT_NE(overlay, ruler);
    // Where the ruler was, the document itself takes the click.
    QWidget *hit = QApplication::widgetAt(onRuler);
    EXPECT_TRUE(hit && (hit == pane->canvas->widget() || pane->canvas->widget()->isAncestorOf(hit)))
        << (hit ? hit->metaObject()->className() : "no widget");
    saveScreenshot(*pane, QStringLiteral("text-ruler-after-undo.png"));
}

// Drawing a text frame and typing into it, as anyone does first, writes
// nothing to the log: no observer asks a model object for a key it does
// not have.
TEST(TextTool, DrawingAFrameAndTypingLogsNothing)
{
    const auto pane = openTextPane();
    ASSERT_TRUE(pane);
    testsupport::LogCapture logCapture;
    const Rect page = pane->pageRect();
    const Point from(page.minX() + 40, page.minY() + 60);
    const Point to(page.minX() + 280, page.minY() + 180);
    drag(*pane, {from, Point(from.x + 100, from.y + 50), to});
    QTest::keyClicks(pane->canvas->widget(), QStringLiteral("Hello"));
    QTest::keyClick(pane->handle(), Qt::Key_Return);
    QTest::keyClicks(pane->canvas->widget(), QStringLiteral("world"));
    testsupport::spinEventLoop(100);
    QTest::keyClick(pane->handle(), Qt::Key_Escape);
    testsupport::spinEventLoop(100);
    const QStringList logged = logCapture.lines();
    ASSERT_TRUE(editedView(*pane) == nullptr);
    EXPECT_TRUE(logged.isEmpty()) << logged.join('\n').toStdString();
}

TEST(TextTool, PressingInATextFramePlacesTheCaretAndAClickInEmptySpaceEndsTyping)
{
    const auto pane = openTextPane();
    ASSERT_TRUE(pane);
    const Rect page = pane->pageRect();
    const auto frames = addTextFrames(*pane, {Rect(page.minX() + 50, page.minY() + 50, 300, 100)},
                                      QStringLiteral("Hello world\nSecond line"));
    ASSERT_EQ(frames.size(), 1);
    const auto view = containerViewOf(*pane, frames.first());
    ASSERT_TRUE(view);

    // The right half of a line's last glyph: after it, staying on that line.
    click(*pane, pointInCharacter(view, 10, 0.8));
    ASSERT_EQ(pane->manager->activeEditMode(), pane->textMode);
    ASSERT_NE(editedView(*pane), nullptr);
    EXPECT_EQ(selectionOf(*pane), Range(11, 0));
    EXPECT_EQ(editedView(*pane)->textView()->selectionAffinity(), SelectionAffinity::Upstream);
    // Its left half: before it.
    click(*pane, pointInCharacter(view, 10, 0.2));
    EXPECT_EQ(selectionOf(*pane), Range(10, 0));
    EXPECT_EQ(editedView(*pane)->textView()->selectionAffinity(), SelectionAffinity::Downstream);
    QTest::keyClicks(pane->canvas->widget(), QStringLiteral("X"));
    testsupport::spinEventLoop(50);
    EXPECT_EQ(storageOf(frames.first())->string(), QStringLiteral("Hello worlXd\nSecond line"));

    // A click on empty paper ends typing; the tool below takes the click.
    bool panelShown = false;
    QTimer confirmer;
    QObject::connect(&confirmer, &QTimer::timeout, [&] {
        const auto panel = Application::sharedApplication()->modalWindow();
        const auto controller = panel ? std::dynamic_pointer_cast<VRNFrameCreationPanelController>(
                                            panel->windowController())
                                      : nullptr;
        if (!controller)
            return;
        panelShown = true;
        controller->wField()->setDoubleValue(200);
        controller->hField()->setDoubleValue(60);
        controller->okButton()->performClick(nullptr);
    });
    confirmer.start(100);
    const Point empty(page.minX() + 250, page.minY() + 400);
    click(*pane, empty);
    EXPECT_EQ(pane->manager->activeEditMode(), pane->tool);
    EXPECT_FALSE(editedView(*pane));
    EXPECT_FALSE(containerViewOf(*pane, frames.first())->isEditingText());

    // With nothing selected a click offers the panel for a typed frame: the
    // new text frame takes the typing.
    pane->docView()->deselectAllItemsOnCurrentSheetWithSearchFlags(27);
    click(*pane, empty);
    confirmer.stop();
    EXPECT_TRUE(panelShown);
    ASSERT_EQ(pane->manager->activeEditMode(), pane->textMode);
    KPLTextContainerView *typed = editedView(*pane);
    ASSERT_NE(typed, nullptr);
    EXPECT_NE(typed->textLayoutManager()->textStorage(), storageOf(frames.first()).get());
    EXPECT_NEAR(typed->convertRectToView(typed->pathBounds(), nullptr).width(), 200, 20);
    QTest::keyClicks(pane->canvas->widget(), QStringLiteral("typed"));
    testsupport::spinEventLoop(50);
    EXPECT_EQ(typed->textLayoutManager()->textStorage()->string(), QStringLiteral("typed"));
}

TEST(TextTool, TypingEndsWhenTheEditedFrameMovesOrLeavesItsLayer)
{
    const auto pane = openTextPane();
    ASSERT_TRUE(pane);
    // Moved, deleted, or undone away.
    struct Case
    {
        const char *change;
        int how; // 0 moved, 1 deleted, 2 undone
    };
    const Case cases[] = {{"moved", 0}, {"deleted", 1}, {"undone", 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.change);
        const TypedFrame typed = typeIntoNewFrame(*pane, QStringLiteral("Hello"), 2, 0.2);
        ASSERT_TRUE(typed.view);
        ASSERT_EQ(pane->manager->activeEditMode(), pane->textMode);
        // Typing goes on while the frame stays.
        QTest::keyClicks(pane->canvas->widget(), QStringLiteral("e"));
        testsupport::spinEventLoop(50);
        ASSERT_EQ(pane->manager->activeEditMode(), pane->textMode);
        ASSERT_EQ(storageOf(typed.frames.first())->string(), QStringLiteral("Heello"));
        Error error;
        if (c.how == 0) {
            auto command = VRNAppKit::createCommand<VRNMoveRelativeCmd>();
            ASSERT_TRUE(command->prepareWithItems({typed.frames.first()}, Point(40, 0),
                                                  KPLTransformMode::Carry, &error) &&
                        VRNAppKit::processCommand(command, &error))
                << qPrintable(error.localizedDescription());
        } else if (c.how == 2) {
            pane->shown->document->undoManager()->undo();
            pane->shown->document->undoManager()->undo();
        } else
            ASSERT_TRUE(
                VRNRemoveSubRepresentationCmd::processRemovalOf(typed.frames.first(), true, &error))
                << qPrintable(error.localizedDescription());
        EXPECT_TRUE(testsupport::spinUntil(
            [&] { return pane->manager->activeEditMode() != pane->textMode; }));
        EXPECT_EQ(editedView(*pane), nullptr);
        // Keys no longer reach the frame's text.
        QTest::keyClicks(pane->canvas->widget(), QStringLiteral("X"));
        testsupport::spinEventLoop(50);
        EXPECT_FALSE(storageOf(typed.frames.first())->string().contains(QLatin1Char('X')));
    }
}

TEST(TextTool, ShiftClickExtendsFromTheNearerEndAndTripleClickSelectsTheParagraph)
{
    const auto pane = openTextPane();
    ASSERT_TRUE(pane);
    const Rect page = pane->pageRect();
    const QString text = QStringLiteral("alpha beta gamma delta\nsecond paragraph here");
    const auto frames =
        addTextFrames(*pane, {Rect(page.minX() + 50, page.minY() + 50, 320, 120)}, text);
    ASSERT_EQ(frames.size(), 1);
    const auto view = containerViewOf(*pane, frames.first());
    ASSERT_TRUE(view);

    // Without a selection in the flow, Shift-click places the caret.
    click(*pane, pointInCharacter(view, 8, 0.1), Qt::ShiftModifier);
    ASSERT_EQ(pane->manager->activeEditMode(), pane->textMode);
    EXPECT_EQ(selectionOf(*pane), Range(8, 0));

    // "beta gamma" selected: a point before its middle keeps its end ...
    editedView(*pane)->setSelectedRange(Range(6, 10));
    click(*pane, pointInCharacter(view, 2, 0.1), Qt::ShiftModifier);
    EXPECT_EQ(selectionOf(*pane), Range(2, 14));
    // ... one after its middle keeps its start.
    editedView(*pane)->setSelectedRange(Range(6, 10));
    click(*pane, pointInCharacter(view, 19, 0.9), Qt::ShiftModifier);
    EXPECT_EQ(selectionOf(*pane), Range(6, 14));

    // A triple click selects the paragraph under it.
    const QPoint p = pane->at(pointInCharacter(view, 30, 0.5));
    QTest::mouseMove(pane->handle(), p);
    QTest::mouseDClick(pane->handle(), Qt::LeftButton, {}, p);
    testsupport::clickRightAfter(pane->handle(), p);
    testsupport::spinEventLoop(100);
    const Range paragraph = selectionOf(*pane);
    EXPECT_EQ(paragraph.location, 23);
    EXPECT_EQ(paragraph.location + paragraph.length, text.size());
    saveScreenshot(*pane, QStringLiteral("text-tool-paragraph.png"));
}

TEST(TextTool, ADragContinuesIntoTheNextLinkedFrameButNotIntoAnEmptyOne)
{
    const auto pane = openTextPane();
    ASSERT_TRUE(pane);
    const Rect page = pane->pageRect();
    QString text;
    for (int i = 0; i < 12; ++i)
        text += QStringLiteral("Line number %1 of the linked text\n").arg(i);
    text.chop(1);
    // The text fills the first frame and ends in the second; the third
    // stays empty.
    const auto frames = addTextFrames(*pane,
                                      {Rect(page.minX() + 50, page.minY() + 40, 260, 80),
                                       Rect(page.minX() + 50, page.minY() + 150, 260, 200),
                                       Rect(page.minX() + 50, page.minY() + 380, 260, 80)},
                                      text);
    ASSERT_EQ(frames.size(), 3);
    const auto first = containerViewOf(*pane, frames.at(0));
    const auto second = containerViewOf(*pane, frames.at(1));
    const auto third = containerViewOf(*pane, frames.at(2));
    ASSERT_TRUE(first && second && third);
    VRNLayoutManager *manager = first->textLayoutManager();
    manager->ensureLayoutForAll();
    const Range inFirst = manager->characterRangeForGlyphRange(
        manager->glyphRangeForTextContainer(first->textContainer()));
    ASSERT_GT(inFirst.length, 0);
    ASSERT_LT(inFirst.length, text.size());
    ASSERT_EQ(manager->glyphRangeForTextContainer(third->textContainer()).length, 0);

    // From the start of the first frame into the second frame's text.
    const qint64 target = inFirst.length + 20;
    drag(*pane, {pointInCharacter(first, 0, 0.1), pointInCharacter(first, 5, 0.5),
                 pointInCharacter(second, target, 0.6)});
    ASSERT_EQ(pane->manager->activeEditMode(), pane->textMode);
    Range selection = selectionOf(*pane);
    EXPECT_EQ(selection.location, 0);
    EXPECT_EQ(selection.length, target + 1);
    saveScreenshot(*pane, QStringLiteral("text-tool-linked-drag.png"));

    // Into the empty third frame the selection does not follow.
    const Rect empty = third->convertRectToView(third->pathBounds(), nullptr);
    drag(*pane, {pointInCharacter(first, 0, 0.1), pointInCharacter(first, 5, 0.5),
                 Point(empty.midX(), empty.midY())});
    selection = selectionOf(*pane);
    EXPECT_EQ(selection.location, 0);
    EXPECT_LE(selection.length, inFirst.length);
}

// A click in a column the text does not reach (a frame's second column or
// the gutter before it, an empty linked frame, an empty frame) places the
// caret at the end of the text laid out before it, and typing goes on
// there; nothing is logged.
TEST(TextTool, AClickInAColumnTheTextDoesNotReachPlacesTheCaretAtTheEndOfTheText)
{
    const auto pane = openTextPane();
    ASSERT_TRUE(pane);
    const Rect page = pane->pageRect();
    // The click lands that far left of the last frame's right edge: two
    // columns of 114 points share 240 with a gutter of 12.
    struct Case
    {
        const char *what;
        QString text;
        int frames;
        int columns;
        double fromRight;
    };
    const Case cases[] = {
        {"the second column of a frame", QStringLiteral("Short\nlines"), 1, 2, 57},
        {"the gutter before an empty column", QStringLiteral("Short\nlines"), 1, 2, 117},
        {"an empty linked frame", QStringLiteral("Short"), 2, 1, 80},
        {"a flow without text", QString(), 2, 1, 80},
        {"an empty frame", QString(), 1, 1, 120},
    };
    double top = page.minY() + 40;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Rect first(page.minX() + 50, top, 240, 60);
        const Rect second(page.minX() + 320, top, 160, 60);
        top += 100;
        const auto frames = addTextFrames(
            *pane, c.frames == 2 ? QList<Rect>{first, second} : QList<Rect>{first}, c.text);
        ASSERT_EQ(frames.size(), c.frames);
        if (c.columns > 1) {
            KPLTextFrameTypeHandler::sharedHandler()->setTextColumnNumber(
                *frames.first()->contentRepresentation(), quint64(c.columns));
            testsupport::spinEventLoop(100);
        }
        const Rect clicked = c.frames == 2 ? second : first;
        const Point at(clicked.maxX() - c.fromRight, clicked.midY());
        testsupport::LogCapture logCapture;
        click(*pane, at);
        ASSERT_EQ(pane->manager->activeEditMode(), pane->textMode);
        ASSERT_NE(editedView(*pane), nullptr);
        EXPECT_EQ(selectionOf(*pane), Range(c.text.size(), 0));
        QTest::keyClicks(pane->canvas->widget(), QStringLiteral("X"));
        testsupport::spinEventLoop(50);
        EXPECT_EQ(storageOf(frames.first())->string(), c.text + QStringLiteral("X"));
        const QStringList logged = logCapture.lines();
        EXPECT_TRUE(logged.isEmpty()) << logged.join('\n').toStdString();
        QTest::keyClick(pane->handle(), Qt::Key_Escape);
        testsupport::spinEventLoop(100);
    }
}

TEST(TextTool, StyleShortcutsApplyAndInputMethodsCommitText)
{
    const auto pane = openTextPane();
    ASSERT_TRUE(pane);
    const auto [frames, view] = typeIntoNewFrame(*pane, QStringLiteral("one two"), 6, 0.9);
    ASSERT_TRUE(view);
    editedView(*pane)->setSelectedRange(Range(4, 3));

    // Text without a document style makes a free style of its attributes
    // current; the listed styles and their shortcuts stay as they are.
    const auto model = pane->docView()->documentModel();
    const auto styles = model->textStyleManager();
    ASSERT_FALSE(styles->styles().isEmpty());
    testsupport::spinEventLoop(50);
    const auto free = styles->currentStyle();
    ASSERT_TRUE(free);
    EXPECT_FALSE(styles->styles().contains(free));

    // A character style recorded on Ctrl+Alt with a key's scan code.
    const auto style = styles->styles().first();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_1, Qt::ControlModifier | Qt::AltModifier, 10, 0, 0,
                    QStringLiteral("1"));
    const Event probe = Event::fromQKeyEvent(press, Point(), nullptr);
    style->setShortcutDescriptor(
        {{VRNShortcutKeyCodeKey, 10},
         {VRNShortcutModifierFlagsKey, quint64(probe.modifierFlags()) & 0x1E0000}});
    QWidget *target = pane->canvas->widget();
    ASSERT_NE(target, nullptr);
    target->setFocus();
    QApplication::sendEvent(target, &press);
    testsupport::spinEventLoop(50);
    const auto storage = storageOf(frames.first());
    EXPECT_TRUE(storage->attribute(KPLTextStyleAttributeName, 5).isValid());
    EXPECT_FALSE(storage->attribute(KPLTextStyleAttributeName, 1).isValid());
    EXPECT_EQ(storage->string(), QStringLiteral("one two")); // nothing typed
    // The selection's style is now the document's, and current.
    EXPECT_EQ(styles->currentStyle(), style);

    // An input method composes and then commits at the insertion point.
    editedView(*pane)->setSelectedRange(Range(3, 0));
    QInputMethodEvent compose(QStringLiteral("ü"), {});
    QApplication::sendEvent(target, &compose);
    EXPECT_TRUE(pane->textInput()->hasMarkedText());
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("ü"));
    QApplication::sendEvent(target, &commit);
    testsupport::spinEventLoop(50);
    EXPECT_FALSE(pane->textInput()->hasMarkedText());
    EXPECT_EQ(storage->string(), QStringLiteral("oneü two"));
}

// A click in the text an input method is composing goes to the input method
// first: the composition stays and is committed where it was; a click
// elsewhere in the frame still moves the caret.
TEST(TextTool, AClickInComposedTextLeavesTheCompositionToTheInputMethod)
{
    const auto pane = openTextPane();
    ASSERT_TRUE(pane);
    const auto [frames, view] = typeIntoNewFrame(*pane, QStringLiteral("one two"), 6, 0.9);
    ASSERT_TRUE(view);
    QWidget *target = pane->canvas->widget();
    target->setFocus();
    editedView(*pane)->setSelectedRange(Range(3, 0));
    QInputMethodEvent compose(QStringLiteral("kana"), {});
    QApplication::sendEvent(target, &compose);
    testsupport::spinEventLoop(50);
    ASSERT_TRUE(pane->textInput()->hasMarkedText());
    const Range marked = pane->textInput()->markedRange();
    ASSERT_EQ(marked.length, 4);

    click(*pane,
          pointInCharacter(containerViewOf(*pane, frames.first()), marked.location + 2, 0.5));
    EXPECT_TRUE(pane->textInput()->hasMarkedText());
    EXPECT_EQ(pane->textInput()->markedRange(), marked);
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("KANA"));
    QApplication::sendEvent(target, &commit);
    testsupport::spinEventLoop(50);
    EXPECT_FALSE(pane->textInput()->hasMarkedText());
    EXPECT_EQ(storageOf(frames.first())->string(), QStringLiteral("oneKANA two"));

    click(*pane, pointInCharacter(containerViewOf(*pane, frames.first()), 1, 0.2));
    EXPECT_EQ(selectionOf(*pane), Range(1, 0));
}

// What the menus and the font panel offer for the selected text reaches it
// while the text tool types: Ctrl+B of the Format menu makes it bold and
// again regular, a size and a family chosen in the font panel change it,
// each one undo step; the context menu's field and break entries are
// enabled and insert.
TEST(TextTool, FormatMenuFontPanelAndContextMenuReachTheSelectedText)
{
    const auto pane = openTextPane();
    ASSERT_TRUE(pane);
    const auto [frames, view] = typeIntoNewFrame(*pane, QStringLiteral("one two"), 6, 0.9);
    ASSERT_TRUE(view);
    const auto storage = storageOf(frames.first());
    const auto fontAt = [&](qint64 index) {
        return storage->attribute(FontAttributeName, index).value<Font>();
    };
    const auto undo = pane->shown->document->undoManager();
    editedView(*pane)->setSelectedRange(Range(4, 3));

    // A main menu whose Format menu offers the traits, as the program's does.
    const auto app = Application::sharedApplication();
    const auto previousMenu = app->mainMenu();
    auto mainMenu = create<Menu>(QStringLiteral("Main"));
    auto format = create<Menu>(QStringLiteral("Format"));
    format->addItemWithTitle(QStringLiteral("Bold"), QStringLiteral("addFontTrait:"), "b")
        ->setTag(BoldFontMask);
    format->addItemWithTitle(QStringLiteral("Underline"), QStringLiteral("underline:"), "u");
    auto formatItem = create<MenuItem>(QStringLiteral("Format"), QString());
    formatItem->setSubmenu(format);
    mainMenu->addItem(formatItem);
    app->setMainMenu(mainMenu);

    QTest::keyClick(pane->handle(), Qt::Key_B, Qt::ControlModifier);
    testsupport::spinEventLoop(50);
    EXPECT_EQ(storage->string(), QStringLiteral("one two")) << "nothing typed";
    EXPECT_TRUE(FontPanel::fontHasTrait(fontAt(5), BoldFontMask))
        << fontAt(5).postScriptName().toStdString();
    EXPECT_EQ(fontAt(5).familyName(), QStringLiteral("Nimbus Sans"));
    EXPECT_FALSE(FontPanel::fontHasTrait(fontAt(1), BoldFontMask));
    app->updateMenus();
    EXPECT_TRUE(format->itemAtIndex(0)->isEnabled());
    EXPECT_EQ(format->itemAtIndex(0)->state(), ControlStateValue::On);
    ASSERT_TRUE(undo->canUndo());
    undo->undo();
    EXPECT_FALSE(FontPanel::fontHasTrait(fontAt(5), BoldFontMask)) << "one step";
    editedView(*pane)->setSelectedRange(Range(4, 3));
    QTest::keyClick(pane->handle(), Qt::Key_B, Qt::ControlModifier);
    QTest::keyClick(pane->handle(), Qt::Key_B, Qt::ControlModifier);
    testsupport::spinEventLoop(50);
    EXPECT_FALSE(FontPanel::fontHasTrait(fontAt(5), BoldFontMask)) << "twice is regular again";
    QTest::keyClick(pane->handle(), Qt::Key_U, Qt::ControlModifier);
    testsupport::spinEventLoop(50);
    EXPECT_EQ(storage->attribute(UnderlineStyleAttributeName, 5).toInt(),
              int(UnderlineStyleSingle));
    app->setMainMenu(previousMenu);

    // The font panel's size and family, each one undo step.
    const auto panel = FontPanel::sharedFontPanel();
    panel->chooseSize(30);
    testsupport::spinEventLoop(50);
    EXPECT_DOUBLE_EQ(fontAt(5).pointSize(), 30);
    EXPECT_DOUBLE_EQ(fontAt(1).pointSize(), 12);
    undo->undo();
    EXPECT_DOUBLE_EQ(fontAt(5).pointSize(), 12);
    editedView(*pane)->setSelectedRange(Range(4, 3));
    panel->chooseFamily(QStringLiteral("DejaVu Serif"));
    testsupport::spinEventLoop(50);
    EXPECT_EQ(fontAt(5).familyName(), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(fontAt(1).familyName(), QStringLiteral("Nimbus Sans"));
    undo->undo();
    EXPECT_EQ(fontAt(5).familyName(), QStringLiteral("Nimbus Sans"));

    // The context menu of the text: titled in words, its field and break
    // entries enabled, and a chosen one inserts.
    editedView(*pane)->setSelectedRange(Range(3, 0));
    const auto menu = VRNTextContainerView::defaultMenu();
    ASSERT_TRUE(menu);
    menu->update(true);
    MenuPtr fields, breaks;
    for (const MenuItemPtr &item : menu->itemArray()) {
        if (!item->hasSubmenu())
            continue;
        if (item->submenu()->indexOfItemWithAction(QStringLiteral("insertPageNumber:")) >= 0)
            fields = item->submenu();
        if (item->submenu()->indexOfItemWithAction(QStringLiteral("insertLineBreak:")) >= 0)
            breaks = item->submenu();
    }
    ASSERT_TRUE(fields && breaks);
    EXPECT_EQ(fields->title(), QStringLiteral("Insert Field"));
    for (const MenuPtr &submenu : {fields, breaks})
        for (const MenuItemPtr &item : submenu->itemArray())
            EXPECT_TRUE(item->isEnabled()) << item->title().toStdString();
    const qint64 before = storage->length();
    breaks->performActionForItemAtIndex(
        breaks->indexOfItemWithAction(QStringLiteral("insertLineBreak:")));
    testsupport::spinEventLoop(50);
    EXPECT_EQ(storage->length(), before + 1);
    EXPECT_EQ(storage->string().at(3), QChar(0x2028));
}

TEST(TextTool, CheckSpellingFindsMisspelledWordsThroughHunspell)
{
    // The menu command selects the next misspelling in the text; with none
    // left the selection becomes empty at its start.
    const auto pane = openTextPane();
    ASSERT_TRUE(pane);
    const auto [frames, view] =
        typeIntoNewFrame(*pane, QStringLiteral("Wrod one and anothr"), 0, 0.1);
    ASSERT_TRUE(view);
    EXPECT_TRUE(pane->textMode->tryToPerform(QStringLiteral("checkSpelling:"), nullptr));
    EXPECT_EQ(selectionOf(*pane), Range(0, 4));
    pane->textMode->tryToPerform(QStringLiteral("checkSpelling:"), nullptr);
    EXPECT_EQ(selectionOf(*pane), Range(13, 6));
    pane->textMode->tryToPerform(QStringLiteral("checkSpelling:"), nullptr);
    EXPECT_EQ(selectionOf(*pane), Range(0, 4)); // wrapped
    storageOf(frames.first())->replaceCharactersInRange(Range(0, 4), QStringLiteral("Word"));
    storageOf(frames.first())->replaceCharactersInRange(Range(13, 6), QStringLiteral("another"));
    editedView(*pane)->setSelectedRange(Range(5, 3));
    pane->textMode->tryToPerform(QStringLiteral("checkSpelling:"), nullptr);
    EXPECT_EQ(selectionOf(*pane), Range(5, 0));
}

// The document's archive (what its package holds) keeps the word, and the
// model read from it gives the word back to the spell checker.
TEST(TextTool, AnIgnoredWordStaysIgnoredInTheModelReadFromTheArchive)
{
    const auto pane = openTextPane();
    ASSERT_TRUE(pane);
    const auto [frames, view] = typeIntoNewFrame(*pane, QStringLiteral("Wrod here"), 0, 0.1);
    ASSERT_TRUE(view);
    const auto checker = VRNTextChecker::current();
    const auto model = pane->docView()->documentModel();
    ASSERT_TRUE(model);
    ASSERT_FALSE(checker->isWordCorrect(QStringLiteral("Wrod"), {}, model->documentTag()));
    editedView(*pane)->setSelectedRange(Range(0, 4));
    EXPECT_TRUE(pane->textMode->tryToPerform(QStringLiteral("ignoreSpelling:"), nullptr));
    EXPECT_TRUE(checker->isWordCorrect(QStringLiteral("Wrod"), {}, model->documentTag()));

    const auto document = pane->shown->document;
    const QByteArray archive = VRNKeyedArchiver::archivedDataWithRootObject(model, document);
    ASSERT_FALSE(archive.isEmpty());
    Error error;
    const auto read = std::dynamic_pointer_cast<KPLDoc>(
        VRNKeyedUnarchiver::unarchiveObjectWithData(archive, document, &error));
    ASSERT_TRUE(read) << error.localizedDescription().toStdString();
    const qint64 tag = read->documentTag();
    EXPECT_NE(tag, model->documentTag());
    EXPECT_TRUE(read->ignoredWords().contains(QStringLiteral("Wrod")));
    EXPECT_TRUE(checker->isWordCorrect(QStringLiteral("Wrod"), {}, tag));
}

TEST(TextTool, SettingsToggleInTheDefaultsAndReachTheEditedText)
{
    const auto pane = openTextPane();
    ASSERT_TRUE(pane);
    const auto [frames, view] = typeIntoNewFrame(*pane, QStringLiteral("a\tb"), 0, 0.1);
    ASSERT_TRUE(view);
    const auto defaults = UserDefaults::standardUserDefaults();
    const bool before = defaults->boolForKey(QStringLiteral("DDVShowInvisibleCharacters"));
    pane->textMode->tryToPerform(QStringLiteral("toggleShowsInvisibleChars:"), nullptr);
    EXPECT_EQ(defaults->boolForKey(QStringLiteral("DDVShowInvisibleCharacters")), !before);
    EXPECT_EQ(defaults->boolForKey(QStringLiteral("DDVShowControlCharacters")), !before);
    testsupport::spinEventLoop(50);
    EXPECT_EQ(view->textLayoutManager()->showsInvisibleCharacters(), !before);
    pane->textMode->tryToPerform(QStringLiteral("toggleShowsInvisibleChars:"), nullptr);
    testsupport::spinEventLoop(50);
    EXPECT_EQ(view->textLayoutManager()->showsInvisibleCharacters(), before);

    // The menu items show each setting's state; "Jump to Selection" needs a
    // selection.
    const auto toggle = create<MenuItem>(QStringLiteral("Invisibles"),
                                         QStringLiteral("toggleShowsInvisibleChars:"));
    EXPECT_TRUE(pane->textMode->validateUserInterfaceItem(*toggle));
    EXPECT_EQ(toggle->state(), before ? ControlStateValue::On : ControlStateValue::Off);
    const auto jump = create<MenuItem>(QStringLiteral("Jump"), QStringLiteral("jumpToSelection:"));
    editedView(*pane)->setSelectedRange(Range(1, 0));
    EXPECT_FALSE(pane->textMode->validateUserInterfaceItem(*jump));
    editedView(*pane)->setSelectedRange(Range(0, 2));
    EXPECT_TRUE(pane->textMode->validateUserInterfaceItem(*jump));

    const bool spelling = defaults->boolForKey(QStringLiteral("DDVSpellcheckingWhileTyping"));
    pane->textMode->tryToPerform(QStringLiteral("toggleContinuousSpellChecking:"), nullptr);
    EXPECT_EQ(defaults->boolForKey(QStringLiteral("DDVSpellcheckingWhileTyping")), !spelling);
    pane->textMode->tryToPerform(QStringLiteral("toggleContinuousSpellChecking:"), nullptr);

    // Arrow keys move the caret while typing, never the frame.
    const Rect frameBefore = frames.first()->transformedBounds();
    editedView(*pane)->setSelectedRange(Range(1, 0));
    QTest::keyClick(pane->handle(), Qt::Key_Right);
    testsupport::spinEventLoop(50);
    EXPECT_EQ(selectionOf(*pane), Range(2, 0));
    EXPECT_EQ(frames.first()->transformedBounds(), frameBefore);
}

TEST(TextTool, ImportingAnUnreadableOrHugeFileChangesNothing)
{
    const auto pane = openTextPane();
    ASSERT_TRUE(pane);
    const auto [frames, view] = typeIntoNewFrame(*pane, QStringLiteral("kept"), 2, 0.1);
    ASSERT_TRUE(view);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());

    // A text file of 2 GB (sparse) is refused before it is read.
    const QString huge = folder.filePath(QStringLiteral("huge.txt"));
    {
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(qint64(2) << 30));
    }
    Error error;
    EXPECT_FALSE(pane->textMode->importContentWithURLs({QUrl::fromLocalFile(huge)}, {}, &error));
    EXPECT_FALSE(error.localizedDescription().isEmpty());
    // A file that cannot be read.
    Error missing;
    EXPECT_FALSE(pane->textMode->importContentWithURLs(
        {QUrl::fromLocalFile(folder.filePath(QStringLiteral("gone.txt")))}, {}, &missing));
    EXPECT_FALSE(missing.localizedDescription().isEmpty());
    EXPECT_EQ(storageOf(frames.first())->string(), QStringLiteral("kept"));

    // A plain text file goes in at the insertion point.
    const QString plain = folder.filePath(QStringLiteral("plain.txt"));
    testsupport::writeFile(plain, QByteArray("NEW"));
    Error none;
    EXPECT_TRUE(pane->textMode->importContentWithURLs({QUrl::fromLocalFile(plain)}, {}, &none));
    EXPECT_EQ(storageOf(frames.first())->string(), QStringLiteral("keNEWpt"));
}

namespace {

// Drags the files over the widget and drops them at the point; whether the
// drop was accepted.
bool dropFiles(TextPane &pane, const QStringList &paths, const Point &at)
{
    QMimeData data;
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls.append(QUrl::fromLocalFile(path));
    data.setUrls(urls);
    QWidget *target = pane.canvas->widget();
    const QPoint p = target->mapFrom(pane.shown->window->widget(), pane.at(at));
    QDragEnterEvent enter(p, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(p, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(target, &move);
    QDropEvent drop(QPointF(p), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(target, &drop);
    testsupport::spinEventLoop(100);
    return drop.isAccepted();
}

} // namespace

TEST(TextTool, DropsOfFilesThatCannotBeReadAreRefusedWithAnError)
{
    const auto pane = openTextPane();
    ASSERT_TRUE(pane);
    const auto [frames, view] = typeIntoNewFrame(*pane, QStringLiteral("kept"), 0, 0.1);
    ASSERT_TRUE(view);
    QStringList presented;
    const auto previous = Alert::setModalHandler([&](const Alert &alert) {
        presented.append(alert.messageText() + QLatin1Char(' ') + alert.informativeText());
        return 1000;
    });
    int beeps = 0;
    const auto previousBeep = setBeepHandler([&] { ++beeps; });
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString huge = folder.filePath(QStringLiteral("huge.txt"));
    {
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(qint64(2) << 30));
    }
    const QString broken = folder.filePath(QStringLiteral("broken.png"));
    testsupport::writeFile(broken, QByteArray("not an image at all"));
    const QString plain = folder.filePath(QStringLiteral("dropped.txt"));
    testsupport::writeFile(plain, QByteArray("IN"));

    const Point at = pointInCharacter(view, 2, 0.1);
    EXPECT_FALSE(dropFiles(*pane, {huge}, at));
    EXPECT_FALSE(dropFiles(*pane, {broken}, at));
    EXPECT_EQ(storageOf(frames.first())->string(), QStringLiteral("kept"));
    EXPECT_EQ(presented.size() + beeps, 2);
    // A readable text file goes in where it is dropped.
    EXPECT_TRUE(dropFiles(*pane, {plain}, at));
    EXPECT_EQ(storageOf(frames.first())->string(), QStringLiteral("keINpt"));
    Alert::setModalHandler(previous);
    setBeepHandler(previousBeep);
}

TEST(TextTool, AClickOnAnEmptyFrameMakesItATextFrameAndStartsTyping)
{
    const auto pane = openTextPane();
    ASSERT_TRUE(pane);
    const Rect page = pane->pageRect();
    const Rect rect(page.minX() + 60, page.minY() + 60, 200, 80);
    const auto docView = pane->docView();
    auto position = docView->createPosDescriptorForPoint(Point(rect.midX(), rect.midY()), 17);
    auto layerView = position->selectedPageContainerLayerViewWithRelPos();
    auto layer = VRNGenericEditMode::pageContainerLayerOfView(layerView);
    ASSERT_TRUE(layer);
    const Rect converted = docView->convertRectToView(rect, layerView.get());
    auto prefix = VRNTransformPrefix::prefix();
    prefix->translateTo(converted.origin);
    auto frame = KPLFrameRepresentation::unstyledFrameRepresentationOfShape(
        KPLVectorShape::shapeWithBezierPath(BezierPath::withRect(Rect(Point(), converted.size))),
        prefix, docView->documentModel());
    auto command = VRNAppKit::createCommand<VRNAddSubRepresentationCmd>();
    Error error;
    ASSERT_TRUE(
        command->prepareWithDestination(KPLObjectPtr(layer), KPLRepresentationPtr(frame), &error) &&
        VRNAppKit::processCommand(command, &error));
    testsupport::spinEventLoop(100);
    ASSERT_FALSE(frame->contentRepresentation());

    click(*pane, Point(rect.midX(), rect.midY()));
    ASSERT_TRUE(frame->contentRepresentation());
    EXPECT_EQ(frame->contentRepresentation()->content()->contentType()->typeIdentifier(),
              KPLTextContentType);
    ASSERT_EQ(pane->manager->activeEditMode(), pane->textMode);
    QTest::keyClicks(pane->canvas->widget(), QStringLiteral("now text"));
    testsupport::spinEventLoop(50);
    EXPECT_EQ(storageOf(frame)->string(), QStringLiteral("now text"));
    const auto undo = pane->shown->document->undoManager();
    QTest::keyClick(pane->handle(), Qt::Key_Escape);
    testsupport::spinEventLoop(50);
    EXPECT_EQ(pane->manager->activeEditMode(), pane->tool);
    const auto ended = containerViewOf(*pane, frame);
    ASSERT_TRUE(ended);
    EXPECT_FALSE(ended->isEditingText());
    EXPECT_FALSE(ended->sharedData()->isRulerVisible());
    testsupport::spinEventLoop(500);
    saveScreenshot(*pane, QStringLiteral("text-tool-typing-ended.png"));
    // The conversion is one undo step of its own, after the typing.
    while (undo->canUndo() && frame->contentRepresentation())
        undo->undo();
    EXPECT_FALSE(frame->contentRepresentation());
    saveScreenshot(*pane, QStringLiteral("text-tool-converted.png"));
}

namespace {

const QStringList TextCheckingKeys = {
    QStringLiteral("DDVSpellcheckingWhileTyping"),
    QStringLiteral("DDVGrammarChecking"),
    QStringLiteral("DDVAutomaticSpellingCorrection"),
    QStringLiteral("DDVAutomaticQuoteSubstitution"),
    QStringLiteral("DDVAutomaticTextReplacement"),
    QStringLiteral("DDVAutomaticLinkDetection"),
    QStringLiteral("DDVAutomaticDataDetection"),
    QStringLiteral("DDVAutomaticDashSubstitution"),
    QStringLiteral("DDVSmartInsertDelete"),
};

// Turns the nine text view settings off but the one named, and puts the
// user's values back when it goes.
struct OnlyTextSetting
{
    QHash<QString, bool> saved;
    explicit OnlyTextSetting(const QString &on)
    {
        const auto defaults = UserDefaults::standardUserDefaults();
        for (const QString &key : TextCheckingKeys) {
            saved.insert(key, defaults->boolForKey(key));
            defaults->setBool(key == on, key);
        }
        testsupport::spinEventLoop(20);
    }
    ~OnlyTextSetting()
    {
        const auto defaults = UserDefaults::standardUserDefaults();
        for (auto it = saved.cbegin(); it != saved.cend(); ++it)
            defaults->setBool(it.value(), it.key());
    }
};

// Empties the edited text and types the keys into it as the user would.
QString typeAfresh(TextPane &pane, const VRNTextStoragePtr &storage, const QString &keys)
{
    storage->replaceCharactersInRange(Range(0, storage->length()), QString());
    editedView(pane)->setSelectedRange(Range(0, 0));
    QTest::keyClicks(pane.canvas->widget(), keys);
    testsupport::spinEventLoop(30);
    return storage->string();
}

// Pixels of the window, in the box of the document rectangle, that are the
// colour of a spelling mark (red), or of a link's line (blue).
int spellingMarkPixels(TextPane &pane, const Point &from, const Point &to, bool blue = false)
{
    testsupport::spinEventLoop(50);
    const QImage image = pane.shown->window->widget()->grab().toImage();
    const QPoint a = pane.at(from), b = pane.at(to);
    const QRect box = QRect(a, b).normalized();
    int count = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            const QColor c =
                image.pixelColor(x * image.width() / pane.shown->window->widget()->width(),
                                 y * image.height() / pane.shown->window->widget()->height());
            count += blue ? c.blue() > 170 && c.red() < 110 && c.green() < 150
                          : c.red() > 170 && c.green() < 110 && c.blue() < 110;
        }
    return count;
}

// Receives what the desktop is asked to open.
class TextToolOpenedURLs : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public Q_SLOTS:
    void open(const QUrl &url) { opened.append(url); }
};

} // namespace

TEST(TextTool, MisspelledWordsAreUnderlinedAsTheUserTypesAndCorrectOnesAreNot)
{
    const auto pane = openTextPane();
    ASSERT_TRUE(pane);
    const auto [frames, view] = typeIntoNewFrame(*pane, QStringLiteral("Start"), 4, 0.9);
    ASSERT_TRUE(view);
    const OnlyTextSetting only(QStringLiteral("DDVSpellcheckingWhileTyping"));
    auto *textView = editedView(*pane)->textView().get();
    ASSERT_TRUE(textView->isTextCheckingEnabled(VRNTextContainerView::ContinuousSpellChecking));
    ASSERT_FALSE(
        textView->isTextCheckingEnabled(VRNTextContainerView::AutomaticSpellingCorrection));
    const auto storage = storageOf(frames.first());
    const auto marksOf = [&] {
        QList<Range> ranges;
        for (const auto &mark :
             editedView(*pane)->textView()->textCheckingMarksInRange(Range(0, storage->length())))
            ranges.append(mark.range);
        return ranges;
    };

    // The word being typed is left alone until a space ends it.
    const QString typed = typeAfresh(*pane, storage, QStringLiteral("Good wrold"));
    EXPECT_EQ(typed, QStringLiteral("Good wrold"));
    EXPECT_TRUE(marksOf().isEmpty());
    QTest::keyClicks(pane->canvas->widget(), QStringLiteral(" here"));
    testsupport::spinEventLoop(50);
    EXPECT_EQ(marksOf(), QList<Range>{Range(5, 5)});
    // The dots are drawn in the window under the word, and only there.
    const auto wordView = containerViewOf(*pane, frames.first());
    const Point wordStart = pointInCharacter(wordView, 5, 0.0);
    const Point wordEnd = pointInCharacter(wordView, 9, 1.0);
    const Point goodStart = pointInCharacter(wordView, 0, 0.0);
    const Point goodEnd = pointInCharacter(wordView, 3, 1.0);
    const double line = 14;
    EXPECT_GT(spellingMarkPixels(*pane, wordStart, Point(wordEnd.x, wordEnd.y + line)), 3);
    EXPECT_EQ(spellingMarkPixels(*pane, goodStart, Point(goodEnd.x, goodEnd.y + line)), 0);
    saveScreenshot(*pane, QStringLiteral("text-spelling-underline.png"));

    // The context menu over the word offers the dictionary's guesses; the
    // chosen one takes the word's place and the mark goes.
    const Point inWord = pointInCharacter(wordView, 7, 0.5);
    const Event rightClick = Event::mouseEvent(
        EventType::RightMouseDown,
        pane->canvas->convertPointToView(pane->docView()->transformPoint(inWord), nullptr), {},
        Event::currentTimestamp(), pane->shown->window);
    auto *mode = dynamic_cast<VRNGenericEditMode *>(pane->textMode.get());
    ASSERT_NE(mode, nullptr);
    const auto menu = mode->contextMenuForEvent(rightClick);
    ASSERT_TRUE(menu);
    MenuItemPtr guess;
    for (const MenuItemPtr &item : menu->itemArray())
        if (item->action() == QLatin1String("changeSpelling:") && item->title() == "world")
            guess = item;
    ASSERT_TRUE(guess);
    EXPECT_EQ(selectionOf(*pane), Range(5, 5));
    EXPECT_TRUE(pane->textMode->tryToPerform(guess->action(), guess.get()));
    testsupport::spinEventLoop(50);
    EXPECT_EQ(storage->string(), QStringLiteral("Good world here"));
    EXPECT_TRUE(marksOf().isEmpty());
    EXPECT_EQ(spellingMarkPixels(*pane, wordStart, Point(wordEnd.x, wordEnd.y + line)), 0);

    // Switched off, the marks go at once.
    typeAfresh(*pane, storage, QStringLiteral("wrold here"));
    EXPECT_EQ(marksOf(), QList<Range>{Range(0, 5)});
    const Point firstEnd = pointInCharacter(wordView, 4, 1.0);
    EXPECT_GT(spellingMarkPixels(*pane, goodStart, Point(firstEnd.x, firstEnd.y + line)), 3);
    UserDefaults::standardUserDefaults()->setBool(false,
                                                  QStringLiteral("DDVSpellcheckingWhileTyping"));
    testsupport::spinEventLoop(50);
    EXPECT_TRUE(marksOf().isEmpty());
    EXPECT_EQ(spellingMarkPixels(*pane, goodStart, Point(firstEnd.x, firstEnd.y + line)), 0);
}

TEST(TextTool, EachTypingSettingChangesWhatTypingDoesOnlyWhileItIsOn)
{
    const auto pane = openTextPane();
    ASSERT_TRUE(pane);
    const auto [frames, view] = typeIntoNewFrame(*pane, QStringLiteral("Start"), 4, 0.9);
    ASSERT_TRUE(view);
    const auto storage = storageOf(frames.first());
    struct Case
    {
        const char *key;
        QString keys;
        QString on;  // the text with the setting on
        QString off; // and with all nine off
    };
    const Case cases[] = {
        {"DDVAutomaticQuoteSubstitution", QStringLiteral("\"Hi\" it's"),
         QStringLiteral("\u201CHi\u201D it\u2019s"), QStringLiteral("\"Hi\" it's")},
        {"DDVAutomaticDashSubstitution", QStringLiteral("a--b"), QStringLiteral("a\u2014b"),
         QStringLiteral("a--b")},
        {"DDVAutomaticTextReplacement", QStringLiteral("(c) 1/2 x"),
         QStringLiteral("\u00A9 \u00BD x"), QStringLiteral("(c) 1/2 x")},
        {"DDVAutomaticSpellingCorrection", QStringLiteral("Teh langauge isn't hte bset."),
         QStringLiteral("The language isn't the bset."),
         QStringLiteral("Teh langauge isn't hte bset.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        {
            const OnlyTextSetting only(QString::fromLatin1(c.key));
            EXPECT_EQ(typeAfresh(*pane, storage, c.keys), c.on);
        }
        const OnlyTextSetting none(QStringLiteral("none"));
        EXPECT_EQ(typeAfresh(*pane, storage, c.keys), c.off);
    }

    // Detected addresses become links when a space ends them; the
    // sentence's full stop stays out of the link.
    {
        const OnlyTextSetting only(QStringLiteral("DDVAutomaticLinkDetection"));
        typeAfresh(*pane, storage, QStringLiteral("see www.example.org. and a@b.org "));
        EXPECT_EQ(storage->attribute(LinkAttributeName, 4).toUrl(),
                  QUrl(QStringLiteral("https://www.example.org")));
        EXPECT_FALSE(storage->attribute(LinkAttributeName, 19).isValid());
        EXPECT_FALSE(storage->attribute(LinkAttributeName, 25).isValid());
    }
    {
        const OnlyTextSetting only(QStringLiteral("DDVAutomaticDataDetection"));
        typeAfresh(*pane, storage, QStringLiteral("mail a@b.org www.example.org "));
        EXPECT_EQ(storage->attribute(LinkAttributeName, 6).toUrl(),
                  QUrl(QStringLiteral("mailto:a@b.org")));
        EXPECT_FALSE(storage->attribute(LinkAttributeName, 14).isValid());
    }

    // Repeated words are marked by grammar checking.
    {
        const OnlyTextSetting only(QStringLiteral("DDVGrammarChecking"));
        typeAfresh(*pane, storage, QStringLiteral("in the the end "));
        const auto marks =
            editedView(*pane)->textView()->textCheckingMarksInRange(Range(0, storage->length()));
        ASSERT_EQ(marks.size(), 1);
        EXPECT_EQ(marks.first().range, Range(7, 3));
        EXPECT_EQ(marks.first().mark, VRNTextContainerView::TextCheckingMark::Grammar);
        saveScreenshot(*pane, QStringLiteral("text-grammar-mark.png"));
    }

    // Smart deletion takes the space a deleted word would leave doubled,
    // and a word pasted before another gets the space between them; without
    // it the spaces stay as they are.
    for (const bool smart : {true, false}) {
        const OnlyTextSetting only(smart ? QStringLiteral("DDVSmartInsertDelete")
                                         : QStringLiteral("none"));
        typeAfresh(*pane, storage, QStringLiteral("one two three"));
        editedView(*pane)->setSelectedRange(Range(4, 3));
        QTest::keyClick(pane->handle(), Qt::Key_Backspace);
        testsupport::spinEventLoop(30);
        EXPECT_EQ(storage->string(),
                  smart ? QStringLiteral("one three") : QStringLiteral("one  three"));
        const auto pasteboard = Pasteboard::generalPasteboard();
        pasteboard->clearContents();
        pasteboard->setData(QByteArrayLiteral("two"), PasteboardTypeString);
        editedView(*pane)->setSelectedRange(Range(smart ? 4 : 5, 0));
        pane->textMode->tryToPerform(QStringLiteral("paste:"), nullptr);
        testsupport::spinEventLoop(30);
        EXPECT_EQ(storage->string(),
                  smart ? QStringLiteral("one two three") : QStringLiteral("one  twothree"));
    }

    // With all of them on, as the user sees them.
    const OnlyTextSetting quotes(QStringLiteral("DDVAutomaticQuoteSubstitution"));
    UserDefaults::standardUserDefaults()->setBool(true,
                                                  QStringLiteral("DDVAutomaticDashSubstitution"));
    UserDefaults::standardUserDefaults()->setBool(true,
                                                  QStringLiteral("DDVAutomaticTextReplacement"));
    testsupport::spinEventLoop(20);
    EXPECT_EQ(typeAfresh(*pane, storage, QStringLiteral("\"Smart\" -- it's (c) 1/2 ")),
              QStringLiteral("\u201CSmart\u201D \u2014 it\u2019s \u00A9 \u00BD "));
    saveScreenshot(*pane, QStringLiteral("text-typing-substitutions.png"));
}

// Correction judges a word by the dictionary of the text's own language
// (its characters' language attribute, over the text's and the process's),
// changes only an unambiguous slip (a common typo, or one guess a single
// slip away), never a word of a language without a dictionary; one Undo
// takes a correction back.
TEST(TextTool, SpellingCorrectionChangesOnlyUnambiguousSlipsInTheTextsLanguage)
{
    const auto pane = openTextPane();
    ASSERT_TRUE(pane);
    const auto [frames, view] = typeIntoNewFrame(*pane, QStringLiteral("Start"), 4, 0.9);
    ASSERT_TRUE(view);
    const auto storage = storageOf(frames.first());
    const OnlyTextSetting only(QStringLiteral("DDVAutomaticSpellingCorrection"));
    storage->setLocaleIdentifier(QStringLiteral("en_US"));
    const auto typeIn = [&](const QString &language, const QString &keys) {
        storage->replaceCharactersInRange(Range(0, storage->length()), QString());
        editedView(*pane)->setSelectedRange(Range(0, 0));
        const auto textView = editedView(*pane)->textView();
        AttributeDictionary typing = textView->typingAttributes();
        if (language.isEmpty())
            typing.remove(LanguageAttributeName);
        else
            typing.insert(LanguageAttributeName, language);
        textView->setTypingAttributes(typing);
        QTest::keyClicks(pane->canvas->widget(), keys);
        testsupport::spinEventLoop(30);
        return storage->string();
    };
    struct Case
    {
        const char *language; // of the characters; empty: the text's (en_US)
        const char *typed;
        const char *shown;
    };
    const Case cases[] = {
        {"en_GB", "Programme colour theatre ", "Programme colour theatre "},
        // American: "programme" could be "programmer" or "programmed".
        {"", "Programme colour theatre ", "Programme color theater "},
        {"en_US", "Teh recieve adn wierd ", "The receive and weird "},
        {"en-GB", "Teh langauge bset ", "The language bset "},
        {"fi_FI", "Teh langauge ", "Teh langauge "},
    };
    for (const Case &c : cases)
        EXPECT_EQ(typeIn(QString::fromLatin1(c.language), QString::fromLatin1(c.typed)),
                  QString::fromLatin1(c.shown))
            << c.language << ": " << c.typed;

    typeIn(QStringLiteral("en_US"), QStringLiteral("A teh "));
    EXPECT_EQ(storage->string(), QStringLiteral("A the "));
    const auto undo = pane->shown->document->undoManager();
    ASSERT_TRUE(undo->canUndo());
    undo->undo();
    testsupport::spinEventLoop(30);
    EXPECT_EQ(storage->string(), QStringLiteral("A teh ")) << "one undo, the word as typed";
}

TEST(TextTool, CommandClickOnALinkOpensOnlySafeAddressesAndAttachmentsOpenTheirPanel)
{
    const auto pane = openTextPane();
    ASSERT_TRUE(pane);
    const auto [frames, view] =
        typeIntoNewFrame(*pane, QStringLiteral("Visit site or that one."), 0, 0.1);
    ASSERT_TRUE(view);
    const auto storage = storageOf(frames.first());
    storage->addAttribute(LinkAttributeName, QUrl(QStringLiteral("https://example.org/")),
                          Range(6, 4));
    storage->addAttribute(LinkAttributeName, QUrl(QStringLiteral("javascript:alert(1)")),
                          Range(14, 4));
    // Links show with a blue line under them. The attribute change reaches
    // the window through the layout manager's change notice and a repaint,
    // each a turn of the event loop that a loaded machine may delay: the
    // line is waited for, the plain word then has none.
    const Point siteStart = pointInCharacter(view, 6, 0.0),
                siteEnd = pointInCharacter(view, 9, 1.0);
    const Point visitStart = pointInCharacter(view, 0, 0.0),
                visitEnd = pointInCharacter(view, 4, 1.0);
    int linkLine = 0;
    testsupport::spinUntil(
        [&] {
            linkLine = spellingMarkPixels(*pane, siteStart, Point(siteEnd.x, siteEnd.y + 14), true);
            return linkLine > 3;
        },
        5000);
    EXPECT_GT(linkLine, 3);
    EXPECT_EQ(spellingMarkPixels(*pane, visitStart, Point(visitEnd.x, visitEnd.y + 14), true), 0);
    saveScreenshot(*pane, QStringLiteral("text-links.png"));
    TextToolOpenedURLs urls;
    for (const char *scheme : {"https", "http", "mailto", "javascript", "file"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &urls, "open");

    // A plain click on a link places the caret; with Command the link opens,
    // on its right half too.
    click(*pane, pointInCharacter(view, 7, 0.3));
    EXPECT_EQ(selectionOf(*pane), Range(7, 0));
    EXPECT_TRUE(urls.opened.isEmpty());
    click(*pane, pointInCharacter(view, 9, 0.8), Qt::ControlModifier);
    EXPECT_EQ(urls.opened, QList<QUrl>{QUrl(QStringLiteral("https://example.org/"))});
    // An address of any other kind is never handed to the desktop.
    click(*pane, pointInCharacter(view, 15, 0.5), Qt::ControlModifier);
    EXPECT_EQ(urls.opened.size(), 1);
    EXPECT_EQ(pane->manager->activeEditMode(), pane->textMode);
    for (const char *scheme : {"https", "http", "mailto", "javascript", "file"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));

    // A double click on an image in the text opens the image panel (as its
    // insertion does): each time the panel runs, it is cancelled.
    int panelsShown = 0;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&panelsShown] {
        const auto window = Application::sharedApplication()->modalWindow();
        const auto dialog =
            window ? std::dynamic_pointer_cast<VRNImageAttachmentDialog>(window->windowController())
                   : nullptr;
        if (!dialog || !dialog->window()->isVisible())
            return;
        ++panelsShown;
        dialog->cancelButton()->performClick(nullptr);
    });
    closer.start(150);
    QImage image(40, 30, QImage::Format_ARGB32);
    image.fill(Qt::darkCyan);
    const QString path = QDir(testsupport::temporaryFolder()).filePath(QStringLiteral("dot.png"));
    ASSERT_TRUE(image.save(path));
    editedView(*pane)->setSelectedRange(Range(0, 0));
    Error error;
    ASSERT_TRUE(editedView(*pane)->textView()->insertTextFromURLs({QUrl::fromLocalFile(path)},
                                                                  ~quint64(0), false, &error));
    testsupport::spinEventLoop(200);
    ASSERT_EQ(storage->string().at(0), QChar(0xFFFC));
    const int afterInsertion = panelsShown;
    // A single click on it only places the caret.
    click(*pane, pointInCharacter(view, 0, 0.5));
    EXPECT_EQ(panelsShown, afterInsertion);
    const QPoint at = pane->at(pointInCharacter(view, 0, 0.5));
    QTest::mouseDClick(pane->handle(), Qt::LeftButton, {}, at);
    testsupport::spinUntil([&] { return panelsShown > afterInsertion; }, 3000);
    EXPECT_EQ(panelsShown, afterInsertion + 1);
    // A Command-click acts as a double click.
    testsupport::spinEventLoop(600);
    click(*pane, pointInCharacter(view, 0, 0.5), Qt::ControlModifier);
    testsupport::spinUntil([&] { return panelsShown > afterInsertion + 1; }, 3000);
    EXPECT_EQ(panelsShown, afterInsertion + 2);
    closer.stop();
    testsupport::spinEventLoop(100);
}

// The text-field panel from the text being edited: the text view's command
// beeps in plain text and opens the panel on a selected date field; while
// shown, the panel follows the selection (a click in plain text, the field
// selected again), and after Apply the field is selected again.
TEST(TextTool, TheTextFieldPanelOpensOnASelectedFieldAndFollowsTheSelection)
{
    const auto pane = openTextPane();
    ASSERT_TRUE(pane);
    const auto [frames, view] = typeIntoNewFrame(*pane, QStringLiteral("Dated "), 0, 0.1);
    ASSERT_TRUE(view);
    const auto storage = storageOf(frames.first());
    const auto model = pane->docView()->documentModel();
    const auto text = VRNTextFieldAttachment::textFieldWithCurrentReplacementStyleOfGenerator(
        QStringLiteral("VRNDateTextGenerator"), VRNDateTextGenerator::CurrentDate, storage.get(), 6,
        model, {});
    ASSERT_TRUE(text);
    storage->insertAttributedString(*text, 6);
    storage->fixReferencesInRange(Range(6, text->length()));
    storage->insertAttributedString(AttributedString(QStringLiteral(" end")), storage->length());
    testsupport::spinEventLoop(100);
    const auto field = VRNSorvinaCore::handledAttachmentAtIndex(storage->contents(), 6);
    ASSERT_TRUE(field);
    const Range fieldRange(6, field->length());
    int beeps = 0;
    const BeepHandler kept = setBeepHandler([&beeps] { ++beeps; });
    const auto panel = VRNTextAttachmentPanelController::sharedController();

    // The caret in plain text: the command beeps and shows nothing.
    click(*pane, pointInCharacter(view, 1, 0.5));
    ASSERT_EQ(selectionOf(*pane), Range(1, 0));
    const auto textView = editedView(*pane)->textView();
    ASSERT_TRUE(textView->tryToPerform(QStringLiteral("orderFrontTextAttachmentPanel:"), nullptr));
    EXPECT_EQ(beeps, 1);
    EXPECT_FALSE(panel->isWindowLoaded() && panel->window()->isVisible());

    // The field selected: the panel shows its date editor.
    editedView(*pane)->setSelectedRange(fieldRange);
    ASSERT_TRUE(textView->tryToPerform(QStringLiteral("orderFrontTextAttachmentPanel:"), nullptr));
    EXPECT_EQ(beeps, 1);
    ASSERT_TRUE(testsupport::spinUntil([&] { return panel->window()->isVisible(); }));
    auto editor =
        std::dynamic_pointer_cast<VRNDateTGEditorViewController>(panel->accessoryViewController());
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->currentAttachment(), field);
    EXPECT_EQ(editor->charIndex(), 6);
    EXPECT_EQ(panel->currentTextContainerView(), textView);

    // A click in plain text: the panel shows no field; the field selected
    // again: its editor is back.
    click(*pane, pointInCharacter(view, 2, 0.5));
    EXPECT_FALSE(panel->accessoryViewController());
    editedView(*pane)->setSelectedRange(fieldRange);
    testsupport::spinEventLoop(50);
    editor =
        std::dynamic_pointer_cast<VRNDateTGEditorViewController>(panel->accessoryViewController());
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->currentAttachment(), field);

    // Apply with another pattern: one undo step, and the field (now of
    // another length) is selected again.
    const auto undo = pane->shown->document->undoManager();
    undo->removeAllActions();
    const QString before = storage->string();
    editor->setPattern(QStringLiteral("yyyy"));
    panel->window()->widget()->grab().save(
        testsupport::screenshotPath(QStringLiteral("text-field-panel-date-from-text.png")));
    QWidget *apply = panel->applyButton()->controlWidget();
    QTest::mouseClick(apply, Qt::LeftButton, {}, apply->rect().center());
    testsupport::spinEventLoop(100);
    const QString year = QString::number(QDate::currentDate().year());
    EXPECT_TRUE(storage->string().contains(QStringLiteral("Dated ") + QChar(0xFFFC) + year));
    EXPECT_EQ(selectionOf(*pane), Range(6, field->length()));
    EXPECT_TRUE(undo->canUndo());
    undo->undo();
    EXPECT_FALSE(undo->canUndo());
    EXPECT_EQ(storage->string(), before);
    saveScreenshot(*pane, QStringLiteral("text-field-panel-from-text.png"));
    panel->window()->close();
    setBeepHandler(kept);
}

// A double click on a field's own text opens the field's panel with the
// field selected whole; on plain text it selects the word.
TEST(TextTool, ADoubleClickInsideAFieldsTextOpensItsPanel)
{
    const auto pane = openTextPane();
    ASSERT_TRUE(pane);
    const auto [frames, view] = typeIntoNewFrame(*pane, QStringLiteral("Dated "), 0, 0.1);
    ASSERT_TRUE(view);
    const auto storage = storageOf(frames.first());
    const auto model = pane->docView()->documentModel();
    const auto text = VRNTextFieldAttachment::textFieldWithCurrentReplacementStyleOfGenerator(
        QStringLiteral("VRNDateTextGenerator"), VRNDateTextGenerator::CurrentDate, storage.get(), 6,
        model, {});
    ASSERT_TRUE(text);
    storage->insertAttributedString(*text, 6);
    storage->fixReferencesInRange(Range(6, text->length()));
    storage->insertAttributedString(AttributedString(QStringLiteral(" end")), storage->length());
    testsupport::spinEventLoop(100);
    const auto field = VRNSorvinaCore::handledAttachmentAtIndex(storage->contents(), 6);
    ASSERT_TRUE(field);
    ASSERT_GT(field->length(), 3);
    const auto panel = VRNTextAttachmentPanelController::sharedController();
    if (panel->isWindowLoaded())
        panel->window()->close();

    // Plain text: the word.
    click(*pane, pointInCharacter(view, 1, 0.5));
    QTest::mouseDClick(pane->handle(), Qt::LeftButton, {},
                       pane->at(pointInCharacter(view, 1, 0.5)));
    testsupport::spinEventLoop(100);
    EXPECT_EQ(selectionOf(*pane), Range(0, 5));
    EXPECT_FALSE(panel->isWindowLoaded() && panel->window()->isVisible());

    // Inside the field's text: the field, and its panel.
    testsupport::spinEventLoop(600);
    const qint64 inside = 6 + field->length() / 2;
    click(*pane, pointInCharacter(view, inside, 0.5));
    QTest::mouseDClick(pane->handle(), Qt::LeftButton, {},
                       pane->at(pointInCharacter(view, inside, 0.5)));
    ASSERT_TRUE(testsupport::spinUntil(
        [&] { return panel->isWindowLoaded() && panel->window()->isVisible(); }, 3000));
    EXPECT_EQ(selectionOf(*pane), Range(6, field->length()));
    const auto editor =
        std::dynamic_pointer_cast<VRNDateTGEditorViewController>(panel->accessoryViewController());
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->currentAttachment(), field);
    saveScreenshot(*pane, QStringLiteral("text-field-panel-from-double-click.png"));
    panel->window()->close();
}

TEST(TextTool, DraggingTheTextRulersTailIndentIndentsTheParagraphAsOneUndoStep)
{
    const auto pane = openTextPane();
    ASSERT_TRUE(pane);
    UserDefaults::standardUserDefaults()->setBool(true, QStringLiteral("DDVShowTextRulers"));
    const auto [frames, view] =
        typeIntoNewFrame(*pane, QStringLiteral("First paragraph\nSecond one"), 2, 0.1);
    ASSERT_TRUE(view);
    const auto sharing = editedView(*pane)->sharedData();
    ASSERT_TRUE(sharing && sharing->isRulerVisible());
    testsupport::spinEventLoop(700); // the overlay fades in
    VRNTextRulerEditor *ruler = sharing->rulerOverlayController()->rulerEditor();
    ASSERT_NE(ruler, nullptr);
    const auto marker = ruler->tailIndentMarker();
    ASSERT_TRUE(marker);
    const auto storage = storageOf(frames.first());
    const auto paragraphAt = [&](qint64 index) {
        return storage->attribute(ParagraphStyleAttributeName, index).value<ParagraphStyle>();
    };
    const double before = paragraphAt(0).tailIndent;

    // The marker's image in the window's coordinates, dragged 60 pixels to
    // the left.
    QWidget *content = pane->shown->window->host()->contentArea();
    const auto toWidget = [&](const Point &inRuler) {
        const Point inWindow = ruler->convertPointToView(inRuler, nullptr);
        return content->mapTo(
            pane->shown->window->widget(),
            QPoint(int(std::lround(inWindow.x)), int(std::lround(content->height() - inWindow.y))));
    };
    const Rect image = ruler->imageRectOfMarker(*marker);
    const QPoint from = toWidget(Point(image.midX(), image.midY()));
    const auto undo = pane->shown->document->undoManager();
    const int undoSteps = undo->undoCount();
    bool released = false;
    QTest::mouseMove(pane->handle(), from);
    QTest::mousePress(pane->handle(), Qt::LeftButton, {}, from);
    for (int step = 1; step <= 4; ++step)
        QTimer::singleShot(100 * step, [&pane, from, step] {
            QTest::mouseMove(pane->handle(), from - QPoint(15 * step, 0));
        });
    QObject timerScope; // the timer ends with this scope, never after its locals
    QTimer::singleShot(550, &timerScope, [&] {
        QTest::mouseRelease(pane->handle(), Qt::LeftButton, {}, from - QPoint(60, 0));
        released = true;
    });
    testsupport::spinUntil([&] { return released; }, 5000);
    testsupport::spinEventLoop(200);
    saveScreenshot(*pane, QStringLiteral("text-ruler-tail-indent.png"));

    // The paragraph of the insertion point ends earlier; the next one is as
    // it was; one undo puts it back.
    const double after = paragraphAt(0).tailIndent;
    EXPECT_NE(after, before);
    EXPECT_EQ(paragraphAt(18).tailIndent, before);
    EXPECT_EQ(undo->undoCount(), undoSteps + 1);
    undo->undo();
    testsupport::spinEventLoop(50);
    EXPECT_EQ(paragraphAt(0).tailIndent, before);
}

namespace {

std::shared_ptr<VRNLinkBackTextAttachment> linkedAttachmentAt(const VRNTextStoragePtr &storage,
                                                              qint64 index)
{
    return index >= 0 && index < storage->length()
               ? objectFromVariant<VRNLinkBackTextAttachment>(
                     storage->attribute(AttachmentAttributeName, index))
               : nullptr;
}

} // namespace

// A picture pasted from a partner application with its link data becomes a
// live-linked attachment; the edit request opens it in the partner (a real
// program on a private session bus), and the partner's new picture replaces
// it in the text as one undoable change.
TEST(TextTool, PartnerEditsOfALinkedPictureComeBackIntoTheText)
{
    if (!testsupport::usePrivateSessionBus())
        GTEST_SKIP() << "dbus-daemon cannot be started";
    const auto pane = openTextPane();
    ASSERT_TRUE(pane);
    testsupport::LiveLinkPartner partner(QStringLiteral("org.example.Charts"));
    ASSERT_TRUE(partner.start());
    const TypedFrame typed = typeIntoNewFrame(*pane, QStringLiteral("Chart: "), 5, 0.9);
    ASSERT_TRUE(typed.view);
    const auto storage = storageOf(typed.frames.first());

    const QByteArray red = testsupport::pngOfColor(24, 16, Qt::red);
    const auto clipboard = Pasteboard::generalPasteboard();
    clipboard->clearContents();
    clipboard->setData(red, TypePNG);
    clipboard->setData(
        PropertyList::write(
            QVariantMap{{LiveLink::ServerNameKey, QStringLiteral("org.example.Charts")},
                        {LiveLink::ApplicationNameKey, QStringLiteral("Charts")}},
            PropertyListFormat::XML),
        LiveLinkPboardType);
    ASSERT_TRUE(pane->textMode->tryToPerform(QStringLiteral("paste:"), nullptr));
    testsupport::spinEventLoop(100);
    const qint64 index = storage->string().indexOf(QChar(AttachmentCharacter));
    const auto pasted = linkedAttachmentAt(storage, index);
    ASSERT_TRUE(pasted) << qPrintable(storage->string());
    EXPECT_EQ(pasted->fileWrapper()->regularFileContents(), red);

    // Selected, the attachment is offered for editing in its partner.
    typed.view->setSelectedRange(Range(index, 1));
    MenuItem item(QStringLiteral("Edit"), QStringLiteral("linkBackEditRequest:"));
    EXPECT_TRUE(pane->textMode->validateUserInterfaceItem(item));
    EXPECT_EQ(item.title(), QStringLiteral("Edit in Charts"));
    ASSERT_TRUE(pane->textMode->tryToPerform(QStringLiteral("linkBackEditRequest:"), nullptr));
    const QString request = partner.waitForLine(QStringLiteral("edit "));
    const QString key = request.section(QLatin1Char(' '), 1, 1);
    EXPECT_EQ(key, pasted->linkBackItemKey());
    testsupport::spinEventLoop(100);

    const QByteArray blue = testsupport::pngOfColor(24, 16, Qt::blue);
    partner.command(QStringLiteral("sendfile %1 public.png %2")
                        .arg(key, testsupport::saveTemporary(blue, QStringLiteral("partner.png"))));
    EXPECT_EQ(partner.waitForLine(QStringLiteral("sent ")), QStringLiteral("sent %1 ok").arg(key));
    ASSERT_TRUE(
        testsupport::spinUntil([&] { return linkedAttachmentAt(storage, index) != pasted; }));
    const auto edited = linkedAttachmentAt(storage, index);
    ASSERT_TRUE(edited);
    EXPECT_EQ(edited->fileWrapper()->regularFileContents(), blue);
    EXPECT_EQ(edited->linkBackItemKey(), key);
    EXPECT_EQ(edited->linkBackData().toMap().value(QStringLiteral("revision")).toInt(), 1);
    EXPECT_EQ(storage->string().count(QChar(AttachmentCharacter)), 1)
        << qPrintable(storage->string());
    EXPECT_EQ(storage->length(), 8);

    // One undo gives the pasted picture back.
    pane->shown->document->undoManager()->undo();
    const auto restored = linkedAttachmentAt(storage, index);
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->fileWrapper()->regularFileContents(), red);
}

#include "TextToolTests.moc"

// ---- linked text across the spreads of a facing document, printed

namespace {

// The document rectangles of the pages shown, in the order of the sheets.
QList<Rect> shownPageRects(TextPane &pane)
{
    QList<Rect> pages;
    for (const KPLSheetViewPtr &sheet : pane.docView()->sheetViews())
        for (const KPXAbstractViewPtr &spread : sheet->pageContainerViews())
            if (auto *container = dynamic_cast<KPLPageContainerView *>(spread.get()))
                for (const KPXAbstractViewPtr &page : container->pageViews())
                    pages << page->convertRectToView(page->pathBounds(), nullptr);
    return pages;
}

// The dark pixels of the window inside the document rectangle.
int inkIn(TextPane &pane, const QImage &window, const Rect &rect)
{
    const QRect area =
        QRect(pane.at(Point(rect.minX(), rect.minY())), pane.at(Point(rect.maxX(), rect.maxY())))
            .normalized()
            .intersected(window.rect());
    int ink = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ink += qGray(window.pixel(x, y)) < 110;
    return ink;
}

} // namespace

// Text linked across the spreads of a facing document, printed to a file
// through the print panel with marks on and 9 points of bleed (which the
// document keeps, so the window lays its spreads out again with them): each
// frame still shows its own part of the text, where it showed it before.
TEST(TextTool, LinkedTextAcrossSpreadsStaysInItsFramesAfterAPrintWithMarksAndBleed)
{
    const auto pane = openTextPane(4, true);
    ASSERT_TRUE(pane);
    const QList<Rect> pages = shownPageRects(*pane);
    ASSERT_EQ(pages.size(), 4);
    QString text;
    for (int i = 0; i < 30; ++i)
        text += QStringLiteral("Line %1 of the text that runs on\n").arg(i);
    // A frame on the first spread and one on the next, linked.
    QList<Rect> rects;
    for (const Rect &page : {pages.at(0), pages.at(2)})
        rects << Rect(page.midX() - 120, page.minY() + 80, 240, 160);
    const auto frames = addTextFrames(*pane, rects, text);
    ASSERT_EQ(frames.size(), 2);
    auto *scroll = dynamic_cast<VRNScalingScrollView *>(pane->canvas->enclosingScrollView());
    ASSERT_TRUE(scroll);
    // Both spreads in sight.
    scroll->setMagnificationPreserveCenter(0.3, false);
    testsupport::spinEventLoop(100);
    {
        const Rect both = rects.at(0).united(rects.at(1));
        const Point middle = pane->docView()->transformPoint(Point(both.midX(), both.midY()));
        const Rect visible = scroll->documentVisibleRect();
        pane->canvas->scrollPoint(
            Point(middle.x - visible.width() / 2, middle.y - visible.height() / 2));
    }
    // Per frame: its characters, where its first glyph stands against the
    // frame, and the dark pixels of the window inside it (the selection's
    // handles left out: nothing is selected).
    struct Shown
    {
        Range characters;
        Point firstGlyph;
        int ink = 0;
    };
    const auto shownFrames = [&](const char *when) {
        const auto root = pane->docView();
        const quint64 current = root->currentSheetIndex();
        for (quint64 sheet = 0; sheet < quint64(root->countOfSheetViews()); ++sheet) {
            root->setCurrentSheetIndex(sheet);
            root->deselectAllItemsOnCurrentSheetWithSearchFlags(27);
        }
        root->setCurrentSheetIndex(current);
        testsupport::spinEventLoop(200);
        pane->shown->window->widget()->repaint();
        const QImage window = pane->shown->window->widget()->grab().toImage();
        window.save(
            testsupport::screenshotPath(QStringLiteral("text-tool-linked-%1.png").arg(when)));
        QList<Shown> all;
        for (const auto &frame : frames) {
            const auto view = containerViewOf(*pane, frame);
            if (!view)
                return QList<Shown>();
            const Rect bounds = view->convertRectToView(view->pathBounds(), nullptr);
            VRNLayoutManager *manager = view->textLayoutManager();
            Shown shown;
            shown.characters = manager->characterRangeForGlyphRange(
                manager->glyphRangeForTextContainer(view->textContainer()));
            if (shown.characters.length > 0) {
                const Point p = pointInCharacter(view, shown.characters.location, 0.5);
                shown.firstGlyph = Point(p.x - bounds.minX(), p.y - bounds.minY());
            }
            shown.ink = inkIn(*pane, window, bounds);
            all << shown;
        }
        return all;
    };
    const QList<Shown> before = shownFrames("before");
    ASSERT_EQ(before.size(), 2);
    for (const Shown &frame : before) {
        ASSERT_GT(frame.characters.length, 0);
        ASSERT_GT(frame.ink, 0);
    }
    const auto document = std::dynamic_pointer_cast<VRNSorvinaAppDocument>(pane->shown->document);
    ASSERT_TRUE(document);
    const QString path = QDir(testsupport::temporaryFolder()).filePath("linked-printed.pdf");
    QObject timerScope;
    QTimer::singleShot(300, &timerScope, [&] {
        auto *dialog = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        for (QCheckBox *box : dialog->findChildren<QCheckBox *>())
            if (box->text() == "Print marks")
                box->click();
        for (QLabel *label : dialog->findChildren<QLabel *>()) {
            auto *form = label->parentWidget()
                             ? qobject_cast<QFormLayout *>(label->parentWidget()->layout())
                             : nullptr;
            if (!label->text().startsWith("Bleed") || !form)
                continue;
            int row = -1;
            QFormLayout::ItemRole role;
            form->getWidgetPosition(label, &row, &role);
            auto *field =
                qobject_cast<QDoubleSpinBox *>(form->itemAt(row, QFormLayout::FieldRole)->widget());
            ASSERT_NE(field, nullptr);
            for (QWidget *child = field; child->parentWidget(); child = child->parentWidget())
                if (auto *stack = qobject_cast<QStackedWidget *>(child->parentWidget()))
                    stack->setCurrentWidget(child);
            EXPECT_TRUE(QTest::qWaitForWindowActive(field->window(), 30000));
            field->setFocus();
            EXPECT_TRUE(testsupport::spinUntil([&] { return field->hasFocus(); }, 30000));
            field->selectAll();
            QTest::keyClicks(field, "9");
            QTest::keyClick(field, Qt::Key_Tab);
        }
        dialog->printer()->setOutputFormat(QPrinter::PdfFormat);
        dialog->printer()->setOutputFileName(path);
        dialog->done(QDialog::Accepted);
    });
    ASSERT_TRUE(document->printDocument(nullptr));
    EXPECT_GT(QFileInfo(path).size(), 0);
    ASSERT_GT(KPLDocExtensions::printBleedTopOffset(document->printInfo()), 8.9);
    ASSERT_TRUE(KPLDocExtensions::printMarksVisible(document->printInfo()));

    const QList<Shown> after = shownFrames("after");
    ASSERT_EQ(after.size(), 2) << "a frame lost its text view";
    for (qsizetype i = 0; i < 2; ++i) {
        SCOPED_TRACE(testing::Message() << "frame " << i);
        EXPECT_EQ(after[i].characters, before[i].characters);
        EXPECT_NEAR(after[i].firstGlyph.x, before[i].firstGlyph.x, 0.5);
        EXPECT_NEAR(after[i].firstGlyph.y, before[i].firstGlyph.y, 0.5);
        // Drawn in the frame: as much ink there as before.
        EXPECT_GE(after[i].ink, before[i].ink * 3 / 4);
    }
}
