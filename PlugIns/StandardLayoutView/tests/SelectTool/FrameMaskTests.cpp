// The frame mask mode and its panel: a placed picture's frame outline and
// its content, worked with real clicks, drags and keys in a layout window.

#include "SelectToolFixture.h"

#include "EditModes/VRNFrameMaskEditMode/VRNFrameMaskEditMode.h"
#include "EditModes/VRNFrameMaskEditMode/VRNFrameMaskEditorWindowController.h"
#include "Views/VRNSorvinaDocumentView/VRNSorvinaDocumentView.h"

#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLContentRepresentationController/KPLContentRepresentationController.h"
#include "DocumentModel/KPLFrameController/KPLFrameView.h"
#include "DocumentModelCommands/Transformations/VRNScaleItemCmd.h"

#include "AppKit/Transformations/VRNTransformPrefix/VRNTransformPrefix.h"
#include "Commands/ApplicationCommands.h"

#include "Foundation/UndoManager.h"
#include "Interface/Alert.h"
#include "Interface/Application.h"
#include "Interface/Button.h"
#include "Interface/Menu.h"
#include "Interface/Pasteboard.h"
#include "Interface/SegmentedControl.h"
#include "Interface/Slider.h"
#include "Interface/Window.h"
#include "TestSupport.h"

#include <QImage>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWidget>

#include <gtest/gtest.h>

using namespace platform;
using namespace selecttooltests;

namespace {

// What a test holds while it works with the placed picture. The window is null when the set-up
// failed, so each test asserts it before using anything else.
struct MaskSession
{
    std::unique_ptr<ToolWindow> window;
    std::shared_ptr<Menu> menu;
    // Holds the picture file, and removes it on destruction. The pasteboard carries just the
    // file's URL, so the folder has to outlive the paste.
    std::unique_ptr<QTemporaryDir> folder;
};

// Null while no edit mode or one of another type is active. Tests therefore compare the result
// with the mode they hold, which covers both "no mask mode" and "a different one".
std::shared_ptr<VRNFrameMaskEditMode> activeMaskMode()
{
    return std::dynamic_pointer_cast<VRNFrameMaskEditMode>(editModeManager()->activeEditMode());
}

// A layout window, a 600 x 300 px picture at 300 ppi on the clipboard, and
// the Edit menu's Paste.
MaskSession openMaskSession()
{
    MaskSession session;
    session.window = openToolWindow();
    if (!session.window)
        return session;
    auto main = create<Menu>(QStringLiteral("Main"));
    session.menu = create<Menu>(QStringLiteral("Edit"));
    // The "v" key equivalent is what the Ctrl+V of placePictureAt is meant to reach, so the item
    // must sit in the main menu before that key is sent.
    session.menu->addItemWithTitle(QStringLiteral("Paste"), QStringLiteral("paste:"),
                                   QStringLiteral("v"));
    auto item = create<MenuItem>(QStringLiteral("Edit"), QString());
    item->setSubmenu(session.menu);
    main->addItem(item);
    Application::sharedApplication()->setMainMenu(main);
    session.folder = std::make_unique<QTemporaryDir>();
    // 600 x 300 pixels at 300 ppi make a picture of 2 x 1 inches. The unequal sides let a mix-up
    // of width and height show.
    QImage picture(600, 300, QImage::Format_RGB32);
    picture.fill(QColor(60, 120, 200));
    // QImage keeps its resolution in dots per metre: 300 / 0.0254 is 11811.02, rounded to 11811.
    picture.setDotsPerMeterX(qRound(300 / 0.0254));
    picture.setDotsPerMeterY(qRound(300 / 0.0254));
    const QString path = session.folder->filePath(QStringLiteral("mask.png"));
    // A picture that could not be written is reported through the same null window as a failed
    // opening, so the callers need a single check.
    if (!picture.save(path))
        session.window.reset();
    const auto pasteboard = Pasteboard::generalPasteboard();
    pasteboard->clearContents();
    // A text/uri-list ends each entry with CR LF, and the URL goes in encoded so that special
    // characters in the temporary path survive.
    pasteboard->setData(QUrl::fromLocalFile(path).toEncoded() + "\r\n",
                        Pasteboard::typeForMIMEType(QStringLiteral("text/uri-list")));
    return session;
}

// Pastes the picture and places it with a click at the point; the mask mode
// follows the placement.
std::shared_ptr<VRNFrameMaskEditMode> placePictureAt(ToolWindow &window, const Point &at)
{
    // The key event has to find this window active and the canvas as first responder, or the paste
    // would not be directed at this document.
    window.shown->window->makeKeyAndOrderFront(nullptr);
    window.shown->window->makeFirstResponder(window.canvas);
    QTest::keyClick(window.handle(), Qt::Key_V, Qt::ControlModifier);
    // Gives the paste time to be handled before the click that places the picture; a click sent
    // too early would be an ordinary click on the page.
    testsupport::spinEventLoop(150);
    click(window, at);
    // The result of the wait is not looked at: if the mode does not come up in time the function
    // returns null, and the callers assert on that.
    testsupport::spinUntil([] { return activeMaskMode() != nullptr; });
    return activeMaskMode();
}

// The rectangle (document coordinates) that the view's path bounds cover.
Point sizeOf(const Rect &rect)
{
    // Width and height travel as a Point so that near() can compare both in one call, apart from
    // the position.
    return Point(rect.width(), rect.height());
}

// Transforms two opposite corners and sorts them, so the result has a positive size even where the
// transform flips an axis: corners landing on (10, 50) and (40, 20) give origin (10, 20) and size
// 30 x 30. Two corners suffice for scaling, moving and flipping, but not for a view turned by an
// odd angle. The view must not be null.
Rect documentRectOf(const std::shared_ptr<KPXAbstractView> &view)
{
    const Rect b = view->pathBounds();
    const Point p = view->toDocTransform().transformPoint(Point(b.minX(), b.minY()));
    const Point q = view->toDocTransform().transformPoint(Point(b.maxX(), b.maxY()));
    return Rect(std::min(p.x, q.x), std::min(p.y, q.y), std::abs(q.x - p.x), std::abs(q.y - p.y));
}

// Goes from the mode through its controller to the content, and gives null where either is absent.
// The pointer belongs to the content's present state, so after an undo it has to be fetched again.
std::shared_ptr<VRNTransformPrefix> contentPrefixOf(const VRNFrameMaskEditMode &mode)
{
    const auto controller = mode.contentRepresentationController();
    const auto content = controller ? controller->contentRepresentation() : nullptr;
    return content ? content->transformPrefix() : nullptr;
}

// A widget of the panel as the window's widget sees it.
QRect maskPanelRectInWindow(ToolWindow &window, const QWidget *widget)
{
    return QRect(widget->mapTo(window.shown->window->widget(), QPoint(0, 0)), widget->size());
}

// The point is in the widget's own coordinates. The event goes to the window's handle instead of
// the widget, so Qt picks the receiver by position as for a real click, and a panel that is
// misplaced or covered makes the test fail.
void clickMaskPanelWidget(ToolWindow &window, QWidget *widget, const QPoint &inWidget)
{
    QTest::mouseClick(window.handle(), Qt::LeftButton, {},
                      widget->mapTo(window.shown->window->widget(), inWidget));
    testsupport::spinEventLoop(100);
}

} // namespace

// Walks one placed picture through the states in order: mask after placing, content by click, mask
// by double click, content and mask by the panel's segments, closed by Return. Each step starts
// from the state the step before left, so they cannot be reordered freely.
TEST(FrameMask, ClicksAndThePanelSwitchBetweenMaskAndContentAndReturnEnds)
{
    MaskSession session = openMaskSession();
    ASSERT_TRUE(session.window);
    ToolWindow &window = *session.window;
    const Point c = window.centre();
    const auto mode = placePictureAt(window, c);
    ASSERT_TRUE(mode);
    // The views are kept here because the checks after Return still need the frame view once the
    // mode has ended.
    const auto frame = mode->frameView();
    const auto content = mode->contentView();
    ASSERT_TRUE(frame && content);
    EXPECT_EQ(frame->editState(), KPXEditState::OpenMask);
    EXPECT_EQ(frame->editStateOptions(), 13u);

    // The panel shows under the frame, the mask segment selected.
    const auto panel = mode->HUDWindowController();
    ASSERT_TRUE(panel->isShown());
    QWidget *plate = panel->view()->widget();
    ASSERT_TRUE(plate && plate->isVisible());
    EXPECT_EQ(panel->editStateOptionsControl()->selectedSegment(), 1);
    const Rect placed = documentRectOf(frame);
    // The larger window y of the two edges is the lower one on screen, whether document y runs up
    // or down.
    const int frameBottom = std::max(window.at(Point(c.x, placed.minY())).y(),
                                     window.at(Point(c.x, placed.maxY())).y());
    const QRect plateRect = maskPanelRectInWindow(window, plate);
    // Window y grows downwards, so the panel's top lies at least 15 pixels below the frame. The
    // next check allows 2 pixels for rounding in the horizontal centring.
    EXPECT_GE(plateRect.top(), frameBottom + 15);
    EXPECT_NEAR(plateRect.center().x(), window.at(c).x(), 2);
    window.screenshot(QStringLiteral("frame-mask-panel.png"));

    // A click on the picture edits the content: the content is selected and
    // the panel follows.
    click(window, c);
    EXPECT_EQ(frame->editState(), KPXEditState::Open);
    EXPECT_TRUE(content->isSelected());
    EXPECT_EQ(panel->editStateOptionsControl()->selectedSegment(), 0);

    // A drag moves the content inside the frame, one undo step.
    const Rect contentBefore = documentRectOf(content);
    // The content has to follow the mouse by (30, 20) while the frame stays within 1e-6 of its
    // place; a drag that moved both would pass the first check and fail the second.
    drag(window, c, Point(c.x + 30, c.y + 20));
    EXPECT_TRUE(near(documentRectOf(content).center(), contentBefore.center() + Point(30, 20)));
    EXPECT_TRUE(near(documentRectOf(frame).center(), placed.center(), 1e-6));
    window.screenshot(QStringLiteral("frame-mask-content-moved.png"));
    // One undo has to bring back the starting position, which shows that the moves along the way
    // were not recorded as separate steps.
    window.shown->document->undoManager()->undo();
    EXPECT_TRUE(near(documentRectOf(content).center(), contentBefore.center(), 1e-6));

    // A double click goes back to the mask.
    multiClick(window, c, 2);
    EXPECT_EQ(frame->editState(), KPXEditState::OpenMask);
    EXPECT_EQ(panel->editStateOptionsControl()->selectedSegment(), 1);

    // The panel's segments switch the states too.
    QWidget *segments = panel->editStateOptionsControl()->widget();
    ASSERT_TRUE(segments);
    // A quarter of the width falls in the left segment (0, content) and three quarters in the
    // right one (1, mask), each well away from the border between them.
    clickMaskPanelWidget(window, segments, QPoint(segments->width() / 4, segments->height() / 2));
    EXPECT_EQ(frame->editState(), KPXEditState::Open);
    EXPECT_TRUE(content->isSelected());
    clickMaskPanelWidget(window, segments,
                         QPoint(segments->width() * 3 / 4, segments->height() / 2));
    EXPECT_EQ(frame->editState(), KPXEditState::OpenMask);
    EXPECT_FALSE(content->isSelected());

    // Return ends the mode: the frame is closed and the panel gone.
    pressKey(window, Qt::Key_Return);
    // Compared with the mode instead of with null, since it only matters that this mode is no
    // longer the active one.
    EXPECT_NE(activeMaskMode(), mode);
    EXPECT_EQ(frame->editState(), KPXEditState::Closed);
    EXPECT_FALSE(panel->isShown());
    EXPECT_FALSE(plate->isVisible());
    EXPECT_TRUE(session.menu);
}

// Drags the same corner twice, first cancelled by Escape and then completed, so the second drag
// relies on the first having restored the outline exactly.
TEST(FrameMask, AMaskHandleDragResizesTheFrameAloneAndEscapeRestores)
{
    MaskSession session = openMaskSession();
    ASSERT_TRUE(session.window);
    ToolWindow &window = *session.window;
    const Point c = window.centre();
    const auto mode = placePictureAt(window, c);
    ASSERT_TRUE(mode);
    const auto frame = mode->frameView();
    const auto content = mode->contentView();
    ASSERT_TRUE(frame && content);
    const Rect frameBefore = documentRectOf(frame);
    const Rect contentBefore = documentRectOf(content);
    const auto undo = window.shown->document->undoManager();

    // Escape while the handle is dragged puts the outline back.
    const Point corner(frameBefore.maxX(), frameBefore.maxY());
    // Moving the maximum corner by (-40, -12) shrinks both sides, by different amounts, so width
    // and height can be told apart in the checks below.
    const Point inward(corner.x - 40, corner.y - 12);
    // The callback sends Escape in the middle of the drag, before the button is released; the
    // release that follows must not apply the resize after all.
    drag(window, corner, inward, {}, [&] {
        QTest::keyClick(window.handle(), Qt::Key_Escape);
        testsupport::spinEventLoop(50);
    });
    EXPECT_TRUE(near(sizeOf(documentRectOf(frame)), sizeOf(frameBefore), 1e-6));
    // Escape also ends the mask editing; the context menu's action starts it
    // again for the selected frame.
    EXPECT_NE(activeMaskMode(), mode);
    EXPECT_EQ(frame->editState(), KPXEditState::Closed);
    // The click on empty space clears the selection and the next selects the picture's frame
    // alone, as editFrameMask needs exactly one picture frame.
    click(window, Point(c.x, c.y + 200));
    click(window, c);
    window.canvas->editFrameMask(nullptr);
    // Starting again activates the same mode object, so the pointer taken after the placement
    // stays usable.
    ASSERT_EQ(activeMaskMode(), mode);

    drag(window, corner, inward);
    const Rect frameAfter = documentRectOf(frame);
    // The tolerance of 1.6 leaves room for mouse positions being whole pixels.
    EXPECT_NEAR(frameAfter.width(), frameBefore.width() - 40, 1.6);
    EXPECT_NEAR(frameAfter.height(), frameBefore.height() - 12, 1.6);
    // The picture stays where it was on the page.
    EXPECT_TRUE(near(documentRectOf(content).origin, contentBefore.origin, 1e-6));
    // Origin and size together show that the content was neither moved nor scaled along with the
    // outline.
    EXPECT_TRUE(near(sizeOf(documentRectOf(content)), sizeOf(contentBefore), 1e-6));
    window.screenshot(QStringLiteral("frame-mask-resized.png"));
    undo->undo();
    EXPECT_TRUE(near(sizeOf(documentRectOf(frame)), sizeOf(frameBefore), 1e-6));
    EXPECT_TRUE(session.menu);
}

// Uses one session for three things in turn: a normal slider drag, one whose undo step fails, and
// a scale beyond the slider's range. The first two must end at the starting scale, because the
// last computes its factors from it.
TEST(FrameMask, ASliderDragIsOneUndoStepScalingTheContentUniformly)
{
    MaskSession session = openMaskSession();
    ASSERT_TRUE(session.window);
    ToolWindow &window = *session.window;
    const auto mode = placePictureAt(window, window.centre());
    ASSERT_TRUE(mode);
    // Undo puts back a prefix of its own: the content's prefix is read anew.
    const auto scales = [&] {
        const auto prefix = contentPrefixOf(*mode);
        return prefix ? Point(prefix->xScale(), prefix->yScale()) : Point();
    };
    const double xBefore = scales().x, yBefore = scales().y;
    // A missing prefix reads as (0, 0) and stops the test here; xBefore is also a divisor further
    // down.
    ASSERT_GT(xBefore, 0);
    const auto panel = mode->HUDWindowController();
    const auto slider = panel->scalingSlider();
    // The slider shows the larger of the two scales in percent, capped at 100: scales of 0.5 and
    // 0.4 show 50, a scale of 1.5 shows 100.
    EXPECT_NEAR(slider->doubleValue(), std::min(100.0, std::max(xBefore, yBefore) * 100), 0.05);

    auto *knob = qobject_cast<QSlider *>(slider->controlWidget());
    ASSERT_TRUE(knob);
    QWidget *top = window.shown->window->widget();
    // Presses the knob where it is, moves it over the values (percent; the
    // slider runs from 1 to 100) and lets it go; `during` runs before the
    // release.
    const auto dragKnob = [&](const QList<double> &percents, const std::function<void()> &during) {
        // The style computes the handle's place from this option alone, so range, position and
        // orientation are copied from the live slider on each call; an earlier drag has moved the
        // handle.
        QStyleOptionSlider option;
        option.initFrom(knob);
        option.orientation = knob->orientation();
        option.minimum = knob->minimum();
        option.maximum = knob->maximum();
        option.sliderPosition = knob->sliderPosition();
        option.sliderValue = knob->value();
        const QRect handle = knob->style()->subControlRect(QStyle::CC_Slider, &option,
                                                           QStyle::SC_SliderHandle, knob);
        const QRect groove = knob->style()->subControlRect(QStyle::CC_Slider, &option,
                                                           QStyle::SC_SliderGroove, knob);
        const auto at = [&](double percent) {
            // The handle's left edge can travel the groove's width less its own, which is the span
            // the style's conversion expects.
            const int span = groove.width() - handle.width();
            const int position =
                QStyle::sliderPositionFromValue(knob->minimum(), knob->maximum(),
                                                int(std::lround((percent - 1) / 99 * 10000)), span);
            // The position is that of the handle's left edge; half its width is added to aim at
            // the centre, where the press took hold. The inner conversion maps 1 to 100 percent
            // onto 0 to 10000 slider steps, so 60 percent becomes 59 / 99 * 10000, rounded to
            // 5960.
            return knob->mapTo(
                top, QPoint(groove.left() + position + handle.width() / 2, handle.center().y()));
        };
        // Pressing on the handle itself starts a drag; a press elsewhere in the groove would be a
        // click on the track.
        QTest::mousePress(window.handle(), Qt::LeftButton, {}, knob->mapTo(top, handle.center()));
        for (double percent : percents) {
            QTest::mouseMove(window.handle(), at(percent));
            testsupport::spinEventLoop(30);
        }
        if (during)
            during();
        // The release is at the last value, so it adds no further move. The list must not be
        // empty.
        QTest::mouseRelease(window.handle(), Qt::LeftButton, {}, at(percents.last()));
        testsupport::spinEventLoop(50);
    };
    const auto undo = window.shown->document->undoManager();
    const int undoSteps = undo->undoCount();
    double chosen = 0;
    // Three values in one drag must still add a single undo step. The sequence is checked while
    // the button is down, since it is open only between press and release.
    dragKnob({45, 52, 60}, [&] {
        EXPECT_TRUE(panel->commandSequence());
        chosen = slider->doubleValue();
    });
    EXPECT_FALSE(panel->commandSequence());
    // The handle moves in whole pixels, so 60 percent is met only roughly; the scales are then
    // held against the slider's actual value to 1e-9, the same for x and y.
    EXPECT_NEAR(chosen, 60, 1.5);
    EXPECT_NEAR(scales().x, slider->doubleValue() / 100, 1e-9);
    EXPECT_NEAR(scales().y, slider->doubleValue() / 100, 1e-9);
    window.screenshot(QStringLiteral("frame-mask-slider.png"));
    EXPECT_EQ(undo->undoCount(), undoSteps + 1);
    undo->undo();
    EXPECT_NEAR(scales().x, xBefore, 1e-9);
    EXPECT_NEAR(scales().y, yBefore, 1e-9);

    // A drag whose undo step cannot be made (its sequence holds a command
    // without a document) is taken back at once and the error shown; no
    // sequence stays open to swallow later changes.
    QStringList alerts;
    // The handler answers in place of a modal window, which would block the test, and keeps the
    // texts. It refers to the local list, so the previous handler is put back right after the
    // drag.
    const auto previous = Alert::setModalHandler([&](const Alert &alert) {
        alerts.append(alert.messageText());
        return FirstButtonReturn;
    });
    const int stepsBeforeFailure = undo->undoCount();
    dragKnob({40, 70}, [&] {
        ASSERT_TRUE(panel->commandSequence());
        // The extra command was never prepared with an item, which makes the sequence fail when
        // the release tries to finish it.
        panel->commandSequence()->prependCommand(create<VRNScaleItemCmd>());
    });
    Alert::setModalHandler(previous);
    EXPECT_FALSE(panel->commandSequence());
    EXPECT_EQ(alerts.size(), 1);
    EXPECT_NEAR(scales().x, xBefore, 1e-9);
    EXPECT_NEAR(scales().y, yBefore, 1e-9);
    // Neither the failed drag nor its taking back may leave a step on the undo stack.
    EXPECT_EQ(undo->undoCount(), stepsBeforeFailure);

    // A content scaled above 100 % shows the slider at 100.
    ASSERT_TRUE(VRNAppKit::createAndProcessCommandOfClass(
        VRNScaleItemCmd::staticClass(),
        [&](const VRNCommandPtr &created, Error *error) {
            // The factors are relative to the present scale: from 0.5, 1.5 / 0.5 = 3 leads to 1.5.
            // The static cast holds because the class asked for above is the one created.
            const auto controller = mode->contentRepresentationController();
            return std::static_pointer_cast<VRNScaleItemCmd>(created)->prepareWithItem(
                controller->contentRepresentation(), 1.5 / xBefore, 1.5 / yBefore, Point(0, 0),
                error);
        },
        nullptr));
    EXPECT_NEAR(slider->doubleValue(), 100, 1e-9);
    EXPECT_TRUE(session.menu);
}

// Sets up one empty frame and two picture frames, then tries each selection that must be refused
// and finally the one that is accepted.
TEST(FrameMask, ThePushNeedsExactlyOnePictureFrameAndBeepsOtherwise)
{
    MaskSession session = openMaskSession();
    ASSERT_TRUE(session.window);
    ToolWindow &window = *session.window;
    const Point c = window.centre();
    // Spans x from -250 to -150 around the centre, so the later click at -200 hits its middle.
    const auto empty = addFrame(window, Rect(c.x - 250, c.y - 40, 100, 80));
    ASSERT_TRUE(empty);
    click(window, Point(c.x, c.y + 200));
    int beeps = 0;
    // The handler counts into a local variable and is therefore replaced by the previous one
    // before the test ends.
    const auto previous = setBeepHandler([&] { ++beeps; });
    const auto manager = editModeManager();
    const auto before = manager->activeEditMode();

    // A selection the push must refuse. `selected` is the number of frames it should leave
    // selected, checked first so that a click that missed does not pass for a refusal.
    struct Case
    {
        const char *what;
        std::function<void()> select;
        qsizetype selected;
    };
    const auto mode = placePictureAt(window, c);
    ASSERT_TRUE(mode);
    // Ends the mask mode that follows the placement, so the next paste and the cases below start
    // from the mode noted in `before`.
    pressKey(window, Qt::Key_Return);
    ASSERT_EQ(manager->activeEditMode(), before);
    const Point second(c.x + 200, c.y);
    click(window, Point(c.x, c.y + 200));
    ASSERT_EQ(placePictureAt(window, second), mode);
    pressKey(window, Qt::Key_Return);
    ASSERT_EQ(manager->activeEditMode(), before);
    const Case cases[] = {
        {"nothing selected", [&] { click(window, Point(c.x, c.y + 200)); }, 0},
        {"a frame without a picture", [&] { click(window, Point(c.x - 200, c.y)); }, 1},
        {"two picture frames",
         [&] {
             click(window, Point(c.x, c.y + 200));
             click(window, c);
             click(window, second, Qt::ShiftModifier);
         },
         2},
    };
    // The menu item (Edit Frame Mask of the context menu) is offered as the
    // push would succeed.
    const auto item = platform::create<platform::MenuItem>(QStringLiteral("Edit Frame Mask"),
                                                           QStringLiteral("editFrameMask:"));
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        k.select();
        ASSERT_EQ(selectedFrames(window).size(), k.selected);
        EXPECT_FALSE(window.canvas->canEditFrameMask());
        EXPECT_FALSE(window.canvas->validateUserInterfaceItem(*item));
        // Counted per case, so a refusal that beeps twice or not at all is tied to its own
        // selection.
        const int beepsBefore = beeps;
        window.canvas->editFrameMask(nullptr);
        EXPECT_EQ(beeps, beepsBefore + 1);
        EXPECT_EQ(manager->activeEditMode(), before);
    }
    // One picture frame: the push succeeds.
    click(window, Point(c.x, c.y + 200));
    click(window, c);
    EXPECT_TRUE(window.canvas->canEditFrameMask());
    EXPECT_TRUE(window.canvas->validateUserInterfaceItem(*item));
    window.canvas->editFrameMask(nullptr);
    EXPECT_EQ(activeMaskMode(), mode);
    setBeepHandler(previous);
    EXPECT_TRUE(session.menu);
}

// The press that ends the mask mode must also be the start of the rubber band, so a single drag is
// used and both effects are checked.
TEST(FrameMask, AClickOnNothingEndsTheModeAndActsInTheModeBelow)
{
    MaskSession session = openMaskSession();
    ASSERT_TRUE(session.window);
    ToolWindow &window = *session.window;
    const Point c = window.centre();
    const auto other = addFrame(window, Rect(c.x + 150, c.y - 40, 80, 80));
    ASSERT_TRUE(other);
    // Clears the selection before the paste, so that what is selected at the end comes from the
    // rubber band.
    click(window, Point(c.x, c.y + 200));
    const auto mode = placePictureAt(window, c);
    ASSERT_TRUE(mode);
    const auto frame = mode->frameView();
    // A rubber band from empty space selects the other frame.
    drag(window, Point(c.x + 130, c.y - 150), Point(c.x + 260, c.y + 60));
    EXPECT_NE(activeMaskMode(), mode);
    EXPECT_EQ(frame->editState(), KPXEditState::Closed);
    EXPECT_FALSE(mode->HUDWindowController()->isShown());
    const auto selected = selectedFrames(window);
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.first(), other);
    EXPECT_TRUE(session.menu);
}

// The mode may only leave once the event loop runs again, so the state is checked both directly
// after the call and after waiting.
TEST(FrameMask, SelectingAnotherObjectEndsTheModeOnTheNextTurn)
{
    MaskSession session = openMaskSession();
    ASSERT_TRUE(session.window);
    ToolWindow &window = *session.window;
    const Point c = window.centre();
    ASSERT_TRUE(addFrame(window, Rect(c.x + 150, c.y - 40, 80, 80)));
    click(window, Point(c.x, c.y + 200));
    const auto mode = placePictureAt(window, c);
    ASSERT_TRUE(mode);
    // Selects the second frame along with the picture's, a selection that the mask mode cannot go
    // on with.
    mode->selectAll(nullptr);
    // Not inside the selection change itself.
    EXPECT_EQ(activeMaskMode(), mode);
    EXPECT_TRUE(testsupport::spinUntil([&] { return activeMaskMode() != mode; }));
    // Once ended, the mode has let go of its frame view.
    EXPECT_EQ(mode->frameView(), nullptr);
    EXPECT_TRUE(session.menu);
}

TEST(FrameMask, ThePanelOfAFrameAtTheVisibleEdgeStaysInsideTheVisibleArea)
{
    MaskSession session = openMaskSession();
    ASSERT_TRUE(session.window);
    ToolWindow &window = *session.window;
    // The canvas reports its visible part in its own coordinates; the inverse transform brings it
    // into the document's, where the click points are given.
    const Rect visible =
        window.docView()->inverseTransformRect(window.canvas->visibleRect().value_or(Rect()));
    // Near the lower right corner of the visible area, whichever way y runs.
    const Point c = window.centre();
    // Takes the y edge with the larger window y, the lower one on screen, and goes 30 units
    // inwards from it: maxY - 30 where y runs down, minY + 30 where it runs up. The panel normally
    // sits below the frame, so it would not fit there.
    const Point corner(visible.maxX() - 30, window.at(Point(c.x, visible.maxY())).y() >
                                                    window.at(Point(c.x, visible.minY())).y()
                                                ? visible.maxY() - 30
                                                : visible.minY() + 30);
    const auto mode = placePictureAt(window, corner);
    ASSERT_TRUE(mode);
    QWidget *plate = mode->HUDWindowController()->view()->widget();
    ASSERT_TRUE(plate && plate->isVisible());
    const QWidget *area = plate->parentWidget();
    ASSERT_TRUE(area);
    // The plate's position is relative to its parent, whose rect starts at (0, 0), so both are in
    // the same coordinates.
    EXPECT_TRUE(area->rect().contains(QRect(plate->pos(), plate->size())))
        << plate->x() << "," << plate->y() << " in " << area->width() << "x" << area->height();
    window.screenshot(QStringLiteral("frame-mask-panel-at-edge.png"));
    EXPECT_TRUE(session.menu);
}
