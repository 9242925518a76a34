// Pictures pasted from other programs: into the one selected frame that
// takes them, or placed one by one with the placement cursor, by real
// clicks and drags in a layout window.

#include "SelectToolFixture.h"

#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLPageContainer/KPLPageContainer.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayer.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerRepresentation.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"
#include "DocumentModelCommands/RepresentationContainer/VRNRepresentationContainer.h"
#include "EditModes/VRNContentPlacementEditMode/VRNContentPlacementEditMode.h"
#include "EditModes/VRNFrameMaskEditMode/VRNFrameMaskEditMode.h"
#include "TextSystem/KPLTextFrameTypeHandler/KPLTextFrameTypeHandler.h"
#include "TextSystem/VRNTextStorage/VRNTextStorage.h"

#include "AppKit/GenericEditorSystem/VRNDocumentEditorDocumentView.h"
#include "Dialogs/VRNURLImportPanel/VRNURLImportPanel.h"
#include "DocumentModel/KPLContentType/KPLContentType.h"
#include "EditModes/VRNFrameMaskEditMode/VRNFrameMaskEditorWindowController.h"

#include "AppKit/QORLocationTextField/QORLocationTextField.h"
#include "AppKit/QORWebView/QORWebView.h"

#include "FieldTyping.h"
#include "Foundation/Operation.h"
#include "Foundation/OperationQueue.h"
#include "Foundation/TypeIdentifier.h"
#include "Foundation/UndoManager.h"
#include "Foundation/UserDefaults.h"
#include "Interface/Alert.h"
#include "Interface/Application.h"
#include "Interface/Button.h"
#include "Interface/Cursor.h"
#include "Interface/Menu.h"
#include "Interface/Pasteboard.h"
#include "Interface/PopUpButton.h"
#include "Interface/Window.h"
#include "LoopbackWebServer.h"
#include "TestSupport.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <atomic>
#include <unistd.h>

using namespace platform;
using namespace selecttooltests;

namespace {

// Reads the frames from the document model, on layer 0 of the first page container, instead of
// from the views, so a frame counts whether or not it is in sight. The document must have at least
// one page container. The list is a snapshot in container order; the tests compare its size before
// and after an action and take its last entry as the frame just placed.
QList<KPLRepresentationPtr> placedFramesOf(ToolWindow &window)
{
    const auto model = window.shown->document->model();
    const auto layout = std::static_pointer_cast<KPLPageLayoutManager>(model->layoutPageManager());
    const auto layer = layout->pageContainerRepresentations()
                           .first()
                           ->pageContainer()
                           ->containerLayerRepresentationForLayerIndex(0)
                           ->pageContainerLayer();
    QList<KPLRepresentationPtr> frames;
    const VRNRepresentationContainer container(layer);
    for (qint64 i = 0; i < container.count(); ++i)
        frames.append(container.at(i));
    return frames;
}

// Maps two opposite corners of the frame's path into document coordinates and sorts them with min
// and abs, so an axis that the transform flips still gives a positive size. This is exact for
// moving and scaling, not for a rotated frame. A frame without a view gives an empty rectangle.
Rect placedBoundsOf(ToolWindow &window, const KPLRepresentationPtr &frame)
{
    const auto view = viewOfFrame(window, frame);
    if (!view)
        return {};
    const Rect bounds = view->pathBounds();
    const Point a = view->toDocTransform().transformPoint(Point(bounds.minX(), bounds.minY()));
    const Point b = view->toDocTransform().transformPoint(Point(bounds.maxX(), bounds.maxY()));
    return Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y));
}

// Follows the chain from shape to content representation to content and gives null as soon as a
// link is absent. The tests use null as the sign of an empty frame and compare the pointers to see
// whether a frame kept its content.
std::shared_ptr<KPLContent> placedContentOf(const KPLRepresentationPtr &frame)
{
    const auto shape = std::dynamic_pointer_cast<KPLShapeRepresentation>(frame);
    const auto representation = shape ? shape->contentRepresentation() : nullptr;
    return representation ? representation->content() : nullptr;
}

// A width x height pixel picture at 300 pixels per inch.
QString writePlacedPicture(const QTemporaryDir &folder, const QString &name, const QColor &colour,
                           int width = 600, int height = 300)
{
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(colour);
    // Qt wants dots per metre: 300 / 0.0254 rounds to 11811. At that density the default 600 x 300
    // pixels are 2 x 1 inches, which is the 144 x 72 points the placement test expects.
    picture.setDotsPerMeterX(qRound(300 / 0.0254));
    picture.setDotsPerMeterY(qRound(300 / 0.0254));
    const QString path = folder.filePath(name);
    // An empty path reports that the picture could not be written.
    return picture.save(path) ? path : QString();
}

// Writes a file that has the name and the leading signature of a PNG but no picture data after it,
// so it can pass as a picture on the clipboard and fail when it is imported.
QString writeBrokenPicture(const QTemporaryDir &folder)
{
    const QString path = folder.filePath(QStringLiteral("broken.png"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    // The explicit length is needed because the bytes are binary data: 8 of signature, 19 of text
    // and the literal's closing zero make 28.
    file.write(QByteArray("\x89PNG\r\n\x1a\n this is no picture", 28));
    return path;
}

// The files on the clipboard, as a file manager copies them.
void copyFiles(const QStringList &paths)
{
    // The text/uri-list format holds one percent-encoded URL per line, with CRLF at the end of the
    // line.
    QByteArray list;
    for (const QString &path : paths)
        list += QUrl::fromLocalFile(path).toEncoded() + "\r\n";
    const auto pasteboard = Pasteboard::generalPasteboard();
    // Clears first, so that a paste cannot pick up another type left over from an earlier copy.
    pasteboard->clearContents();
    pasteboard->setData(list, Pasteboard::typeForMIMEType(QStringLiteral("text/uri-list")));
}

// Gives the application a main menu whose Edit submenu binds the key v to paste:. Tests call it
// before pasteWithKeys, because the key press reaches the paste action through this menu and not
// through the canvas itself.
std::shared_ptr<Menu> installPlacementEditMenu()
{
    auto main = create<Menu>(QStringLiteral("Main"));
    auto edit = create<Menu>(QStringLiteral("Edit"));
    edit->addItemWithTitle(QStringLiteral("Paste"), QStringLiteral("paste:"), QStringLiteral("v"));
    auto item = create<MenuItem>(QStringLiteral("Edit"), QString());
    item->setSubmenu(edit);
    main->addItem(item);
    Application::sharedApplication()->setMainMenu(main);
    return edit;
}

// Ctrl+V through the menu's key equivalent.
void pasteWithKeys(ToolWindow &window)
{
    // The window must be key and the canvas first responder before the key press, as paste: goes
    // to the responder that has the focus. The short spin afterwards lets the paste start its edit
    // mode before the caller looks for it.
    window.shown->window->makeKeyAndOrderFront(nullptr);
    window.shown->window->makeFirstResponder(window.canvas);
    QTest::keyClick(window.handle(), Qt::Key_V, Qt::ControlModifier);
    testsupport::spinEventLoop(150);
}

// Null means that some other mode is on top, not that the placement has ended: while a picture's
// frame mask mode is active, the placement can still wait below it. Tests that need to know
// whether it is gone ask isOnStack().
std::shared_ptr<VRNContentPlacementEditMode> activePlacement()
{
    return std::dynamic_pointer_cast<VRNContentPlacementEditMode>(
        editModeManager()->activeEditMode());
}

} // namespace

// Pastes three pictures and places them with three clicks, two with room around them and one close
// to the visible edge. The first two must keep their own size; the third must shrink about the
// clicked point until it fits. When the last item is used, the mode has to be gone and one undo
// must take back one picture, not all three.
TEST(ContentPlacement, ClicksPlaceEachPictureAtItsSizeInsideTheVisibleAreaThenTheModeEnds)
{
    const auto window = openToolWindow();
    ASSERT_TRUE(window);
    const auto menu = installPlacementEditMenu();
    const QTemporaryDir folder;
    const QStringList pictures = {
        writePlacedPicture(folder, QStringLiteral("a.png"), QColor(200, 40, 40)),
        writePlacedPicture(folder, QStringLiteral("b.png"), QColor(40, 160, 60)),
        writePlacedPicture(folder, QStringLiteral("c.png"), QColor(40, 90, 200)),
    };
    copyFiles(pictures);
    const qsizetype before = placedFramesOf(*window).size();
    pasteWithKeys(*window);
    const auto placement = activePlacement();
    ASSERT_TRUE(placement);
    EXPECT_EQ(placement->numberOfRemainingItems(), 3u);
    EXPECT_EQ(placement->undoActionName(), QStringLiteral("Paste in Place"));

    // The cursor carries the picture: 128 x 64 thumbnail shown at 64 x 32,
    // hanging from the crosshair's hot spot, which stays where it was.
    const auto cursor = placement->cursor();
    ASSERT_TRUE(cursor);
    EXPECT_EQ(cursor, placement->creationCursorForCurrentItem());
    EXPECT_EQ(cursor->image().width(), qRound(cursor->hotSpot().x) + 64);
    EXPECT_EQ(cursor->image().height(), qRound(cursor->hotSpot().y) + 32);

    // The visible part of the canvas is mapped back into document coordinates, the same that the
    // click points and placedBoundsOf use, so the edges can be compared directly.
    const Rect visible =
        window->docView()->inverseTransformRect(window->canvas->visibleRect().value_or(Rect()));
    const Point middle = window->centre();
    struct Case
    {
        const char *where;
        Point at;
        bool own; // at the picture's own size
    };
    // At 144 points wide, the first picture reaches 72 points to the right of the middle and the
    // second begins 170 - 72 = 98 points from it, so the second click does not land on the first
    // picture.
    const Case cases[] = {
        {"middle", middle, true},
        {"right of the middle", Point(middle.x + 170, middle.y), true},
        {"20 pt from the visible left edge", Point(visible.minX() + 20, middle.y), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.where);
        // Counted afresh in each pass, since the pass before has added a frame. The import runs
        // through a queue, so the test has to spin until the count goes up instead of reading it
        // right after the click.
        const qsizetype count = placedFramesOf(*window).size();
        click(*window, c.at);
        ASSERT_TRUE(
            testsupport::spinUntil([&] { return placedFramesOf(*window).size() == count + 1; }));
        const auto frame = placedFramesOf(*window).last();
        ASSERT_TRUE(placedContentOf(frame));
        const Rect placed = placedBoundsOf(*window, frame);
        EXPECT_NEAR(placed.center().x, c.at.x, 1.0);
        EXPECT_NEAR(placed.center().y, c.at.y, 1.0);
        EXPECT_NEAR(placed.width() / placed.height(), 2.0, 1e-9);
        EXPECT_GE(placed.minX(), visible.minX() - 1e-6);
        if (c.own) {
            EXPECT_NEAR(placed.width(), 144, 1e-6);
            EXPECT_NEAR(placed.height(), 72, 1e-6);
        } else {
            // The picture stays centred on the click, so its half width is the distance to the
            // visible edge: 20 points give a width of 40 and, at 2:1, a height of 20. The distance
            // is taken from the real centre because the click may land up to a point off.
            EXPECT_NEAR(placed.width(), 2 * (placed.center().x - visible.minX()), 1e-6);
        }
        if (&c == &cases[0])
            window->screenshot(QStringLiteral("placement-first-click.png"));
    }
    window->screenshot(QStringLiteral("placement-three-clicks.png"));
    EXPECT_EQ(placedFramesOf(*window).size(), before + 3);
    // The test still holds the mode object, so its state can be read after the edit mode manager
    // has left it; -1 stands for no current item.
    EXPECT_NE(activePlacement(), placement);
    EXPECT_EQ(placement->indexOfCurrentItem(), -1);
    // Each placement is its own undo step.
    window->shown->document->undoManager()->undo();
    EXPECT_EQ(placedFramesOf(*window).size(), before + 2);
    EXPECT_TRUE(menu);
}

namespace {

// Searches the view tree depth first and returns the first button it meets. It does not look at
// the title, so it depends on Cancel being the first button of the sheet. The view tree keeps
// ownership of the result.
platform::Button *cancelButtonIn(platform::View &view)
{
    if (auto *button = dynamic_cast<platform::Button *>(&view))
        return button;
    for (const auto &subview : view.subviews())
        if (platform::Button *found = cancelButtonIn(*subview))
            return found;
    return nullptr;
}

} // namespace

// The processing sheet of a placed picture's import: its Cancel, clicked
// while the import waits for the queue, closes the sheet, cancels the import
// (it places nothing when it would have run) and ends the placement quietly.
TEST(ContentPlacement, CancellingTheImportSheetPlacesNothingAndEndsThePlacement)
{
    const auto window = openToolWindow();
    ASSERT_TRUE(window);
    const auto menu = installPlacementEditMenu();
    const QTemporaryDir folder;
    copyFiles({writePlacedPicture(folder, QStringLiteral("first.png"), QColor(200, 40, 40)),
               writePlacedPicture(folder, QStringLiteral("second.png"), QColor(40, 90, 200))});
    auto *editor = dynamic_cast<VRNDocumentEditorDocumentView *>(window->canvas.get());
    ASSERT_NE(editor, nullptr);
    const auto queue = editor->processingQueue();
    ASSERT_TRUE(queue);
    QStringList presented;
    // Answers alerts at once, so none can block the test, and records their texts for the check
    // that cancelling shows no message. The handler refers to the local list and is therefore put
    // back before the test ends.
    const auto previous = Alert::setModalHandler([&](const Alert &alert) {
        presented.append(alert.messageText());
        return FirstButtonReturn;
    });
    const qsizetype before = placedFramesOf(*window).size();
    pasteWithKeys(*window);
    const auto placement = activePlacement();
    ASSERT_TRUE(placement);
    // The import queues up behind work that runs until the test lets it go.
    queue->setMaxConcurrentOperationCount(1);
    // Atomic because the main thread sets it while the operation's thread polls it.
    std::atomic<bool> release{false};
    queue->addOperation(Operation::withBlock([&release] {
        while (!release)
            QThread::msleep(10);
    }));
    click(*window, window->centre());
    WindowPtr sheet;
    ASSERT_TRUE(testsupport::spinUntil([&] {
        // The sheet may be attached before it can be clicked, so the condition also asks for it to
        // be visible and to have a content view.
        sheet = window->shown->window->attachedSheet();
        return sheet && sheet->isVisible() && sheet->contentView();
    }));
    window->screenshot(QStringLiteral("placement-processing-sheet.png"));
    Button *cancel = cancelButtonIn(*sheet->contentView());
    ASSERT_NE(cancel, nullptr);
    QWidget *widget = cancel->controlWidget();
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    EXPECT_TRUE(testsupport::spinUntil([&] { return !window->shown->window->attachedSheet(); }));
    // The queue is let go after the sheet has closed, so a cancelled import gets its turn to run.
    // Waiting for the queue and then spinning the event loop also lets work that finished
    // operations hand to the main thread arrive; a frame placed by mistake would be there before
    // the count is checked.
    release = true;
    queue->waitUntilAllOperationsAreFinished();
    testsupport::spinEventLoop(300);
    queue->setMaxConcurrentOperationCount(OperationQueue::DefaultMaxConcurrentOperationCount);
    Alert::setModalHandler(previous);
    EXPECT_EQ(placedFramesOf(*window).size(), before);
    // No frame is not enough: an empty undo step left by the cancelled import would fail here.
    EXPECT_FALSE(window->shown->document->undoManager()->canUndo());
    EXPECT_NE(activePlacement(), placement);
    EXPECT_TRUE(presented.isEmpty()) << presented.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(menu);
}

// Places a good picture, then clicks for a broken one with a third still to come. The error must
// be shown, the first picture must stay and the rest of the placement must be dropped, so
// never.png is not tried although it could be read.
TEST(ContentPlacement, AnImportErrorIsShownAndEndsThePlacementKeepingPlacedFrames)
{
    const auto window = openToolWindow();
    ASSERT_TRUE(window);
    const auto menu = installPlacementEditMenu();
    const QTemporaryDir folder;
    copyFiles({writePlacedPicture(folder, QStringLiteral("good.png"), QColor(40, 160, 60)),
               writeBrokenPicture(folder),
               writePlacedPicture(folder, QStringLiteral("never.png"), QColor(40, 90, 200))});
    QStringList presented;
    const auto previous = Alert::setModalHandler([&](const Alert &alert) {
        presented.append(alert.messageText());
        return FirstButtonReturn;
    });
    const qsizetype before = placedFramesOf(*window).size();
    pasteWithKeys(*window);
    const auto placement = activePlacement();
    ASSERT_TRUE(placement);
    const Point c = window->centre();
    click(*window, c);
    ASSERT_TRUE(
        testsupport::spinUntil([&] { return placedFramesOf(*window).size() == before + 1; }));
    // The first picture reaches 72 points from the centre, so a click 160 points away falls on
    // free ground.
    click(*window, Point(c.x + 160, c.y));
    EXPECT_TRUE(testsupport::spinUntil([&] { return !presented.isEmpty(); }));
    Alert::setModalHandler(previous);
    EXPECT_EQ(placedFramesOf(*window).size(), before + 1);
    EXPECT_NE(activePlacement(), placement);
    // Zero although the third picture was not placed: the error empties the list instead of moving
    // on to the next item.
    EXPECT_EQ(placement->numberOfRemainingItems(), 0u);
    // A click now selects as usual and places nothing.
    click(*window, Point(c.x - 160, c.y));
    // There is no event to wait for when nothing should happen, so a fixed time gives a wrongly
    // started import the chance to show up.
    testsupport::spinEventLoop(200);
    EXPECT_EQ(placedFramesOf(*window).size(), before + 1);
    EXPECT_TRUE(menu);
}

// Checks how the selection decides where a pasted picture goes: one selected frame takes it as
// content and no frame is added, while two selected frames start the placement and stay empty.
TEST(ContentPlacement, OneSelectedFrameTakesThePastedPictureOtherwiseThePlacementStarts)
{
    const auto window = openToolWindow();
    ASSERT_TRUE(window);
    const auto menu = installPlacementEditMenu();
    const QTemporaryDir folder;
    copyFiles({writePlacedPicture(folder, QStringLiteral("one.png"), QColor(200, 40, 40))});
    const Point c = window->centre();
    const auto left = addFrame(*window, Rect(c.x - 220, c.y - 50, 160, 100));
    const auto right = addFrame(*window, Rect(c.x + 60, c.y - 50, 160, 100));
    ASSERT_TRUE(left && right);
    const qsizetype before = placedFramesOf(*window).size();

    // One selected frame: its content is replaced, in one undo step.
    // On the outline, away from the handles.
    click(*window, Point(c.x, c.y + 150));
    // The left frame spans -220 to -60 across and -50 to 50 down, so this point is on its left
    // edge, 25 points from both the edge's middle and its corner. The click before it, between and
    // below the frames, hits neither.
    click(*window, Point(c.x - 220, c.y + 25));
    ASSERT_EQ(selectedFrames(*window).size(), 1);
    pasteWithKeys(*window);
    ASSERT_TRUE(testsupport::spinUntil([&] { return placedContentOf(left) != nullptr; }));
    EXPECT_FALSE(activePlacement());
    EXPECT_EQ(placedFramesOf(*window).size(), before);
    // The frame mask mode follows, so that the user can fit the picture.
    EXPECT_TRUE(testsupport::spinUntil([] {
        const auto active = editModeManager()->activeEditMode();
        return active && active->identifier() == VRNFrameMaskEditModeIdentifier;
    }));
    // Return leaves the frame mask mode first, so the undo acts on the paste; a single undo must
    // leave the frame empty again.
    pressKey(*window, Qt::Key_Return);
    window->shown->document->undoManager()->undo();
    EXPECT_FALSE(placedContentOf(left));

    // Two selected frames: the user places the picture.
    click(*window, Point(c.x + 220, c.y + 25), Qt::ShiftModifier);
    ASSERT_EQ(selectedFrames(*window).size(), 2);
    pasteWithKeys(*window);
    EXPECT_TRUE(activePlacement());
    EXPECT_FALSE(placedContentOf(left));
    EXPECT_FALSE(placedContentOf(right));
    EXPECT_TRUE(menu);
}

namespace {

// Import and Place sent as its menu item sends it, while a timer answers the
// import panel with the names (in the folder) as a user types them.
void importAndPlaceFiles(ToolWindow &window, const QTemporaryDir &folder, const QString &names)
{
    // The panel is modal and runs its own event loop inside sendAction, so nothing after that call
    // could answer it. The timer is therefore started first and fires within that loop. The flag
    // keeps a later tick from answering the same panel twice.
    bool answered = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog || answered)
            return;
        answered = true;
        // The names carry no path, so the dialog has to be in the test's folder before they are
        // typed.
        dialog->setDirectory(folder.path());
        testsupport::answerFileDialog(dialog, names);
    });
    poll.start(200);
    window.shown->window->makeKeyAndOrderFront(nullptr);
    window.shown->window->makeFirstResponder(window.canvas);
    // With no target given, the action goes along the responder chain; this is why the canvas was
    // made first responder just before.
    EXPECT_TRUE(Application::sharedApplication()->sendAction(QStringLiteral("importAndPlace:"),
                                                             nullptr, nullptr));
    // Covers a panel that comes up after sendAction has returned. If none appears within 3
    // seconds, the expectation below reports it.
    testsupport::spinUntil([&] { return answered; }, 3000);
    EXPECT_TRUE(answered) << "no import panel";
    testsupport::spinEventLoop(100);
}

} // namespace

// Sends the same two files twice. With one frame selected, that frame takes the first file and no
// frame is added; with nothing selected, both files wait in the placement.
TEST(ContentPlacement, ImportAndPlaceFillsTheOneSelectedFrameOrStartsThePlacement)
{
    const auto window = openToolWindow();
    ASSERT_TRUE(window);
    const QTemporaryDir folder;
    ASSERT_FALSE(
        writePlacedPicture(folder, QStringLiteral("a.png"), QColor(200, 40, 40)).isEmpty());
    ASSERT_FALSE(
        writePlacedPicture(folder, QStringLiteral("b.png"), QColor(40, 90, 200)).isEmpty());
    const Point c = window->centre();
    const auto left = addFrame(*window, Rect(c.x - 220, c.y - 50, 160, 100));
    ASSERT_TRUE(left);
    const qsizetype before = placedFramesOf(*window).size();

    // One selected frame takes the first file; the frame mask mode follows
    // so that the user can fit the picture at once.
    click(*window, Point(c.x, c.y + 150));
    click(*window, Point(c.x - 220, c.y + 25));
    ASSERT_EQ(selectedFrames(*window).size(), 1);
    importAndPlaceFiles(*window, folder, QStringLiteral("\"a.png\" \"b.png\""));
    ASSERT_TRUE(testsupport::spinUntil([&] { return placedContentOf(left) != nullptr; }));
    EXPECT_TRUE(testsupport::spinUntil([] {
        const auto active = editModeManager()->activeEditMode();
        return active && active->identifier() == VRNFrameMaskEditModeIdentifier;
    }));
    EXPECT_EQ(placedFramesOf(*window).size(), before);
    pressKey(*window, Qt::Key_Return);
    window->shown->document->undoManager()->undo();
    EXPECT_FALSE(placedContentOf(left));

    // Without a selected frame both files go to the placement cursor.
    click(*window, Point(c.x, c.y + 150));
    ASSERT_TRUE(selectedFrames(*window).isEmpty());
    importAndPlaceFiles(*window, folder, QStringLiteral("\"a.png\" \"b.png\""));
    const auto placement = activePlacement();
    ASSERT_TRUE(placement);
    EXPECT_EQ(placement->numberOfRemainingItems(), 2u);
    click(*window, Point(c.x + 100, c.y));
    EXPECT_TRUE(
        testsupport::spinUntil([&] { return placedFramesOf(*window).size() == before + 1; }));
}

namespace {

// Null when another mode is on top; the placement tests use it to tell that a placed picture has
// moved on to its mask editing.
std::shared_ptr<VRNFrameMaskEditMode> activeFrameMaskMode()
{
    return std::dynamic_pointer_cast<VRNFrameMaskEditMode>(editModeManager()->activeEditMode());
}

// A real click on a control of the frame mask panel, which lies in the
// document window.
void clickMaskPanelControl(ToolWindow &window, platform::Control &control)
{
    // An assertion in a helper leaves just the helper, so after a failure here the calling test
    // goes on without the click.
    QWidget *widget = control.controlWidget();
    ASSERT_TRUE(widget && widget->isVisible());
    // Sends the click to the document window at the control's mapped position instead of straight
    // to the control, so Qt has to find the control there itself; one that is covered by something
    // else would not receive it.
    QTest::mouseClick(window.handle(), Qt::LeftButton, {},
                      widget->mapTo(window.shown->window->widget(), widget->rect().center()));
    testsupport::spinEventLoop(150);
}

} // namespace

// The last picture of a placement drawn by a drag: its frame mask mode
// comes, and Done leaves the select tool, not a placement without items;
// the next placement then places its picture in a frame of its own.
TEST(ContentPlacement, DoneAfterTheLastDraggedPictureEndsThePlacement)
{
    const auto window = openToolWindow();
    ASSERT_TRUE(window);
    const auto menu = installPlacementEditMenu();
    const WorkLog work;
    const QTemporaryDir folder;
    const QString first = writePlacedPicture(folder, QStringLiteral("a.png"), QColor(200, 40, 40));
    const QString second = writePlacedPicture(folder, QStringLiteral("b.png"), QColor(40, 90, 200));
    ASSERT_FALSE(first.isEmpty() || second.isEmpty());
    const Point c = window->centre();
    const qsizetype before = placedFramesOf(*window).size();

    // With a single file the first item is also the last, so the placement has nothing left to
    // wait for once its frame is drawn.
    importAndPlaceFiles(*window, folder, QStringLiteral("\"a.png\""));
    const auto placement = activePlacement();
    ASSERT_TRUE(placement);
    drag(*window, c + Point(-150, -80), c + Point(-30, -10));
    // Waits for the frame, its content and the mask mode together, because these need not arrive
    // at the same moment and the steps below use all three.
    ASSERT_TRUE(testsupport::spinUntil([&] {
        return placedFramesOf(*window).size() == before + 1 &&
               placedContentOf(placedFramesOf(*window).last()) && activeFrameMaskMode();
    }));
    const auto placed = placedFramesOf(*window).last();
    // Kept to show later that the second picture did not replace the first one's content.
    const auto placedContent = placedContentOf(placed);
    window->screenshot(QStringLiteral("placement-dragged-last-picture.png"));

    const auto mask = activeFrameMaskMode();
    clickMaskPanelControl(*window, *mask->HUDWindowController()->doneButton());
    EXPECT_FALSE(activeFrameMaskMode());
    // Looking at the active mode would not reveal a used-up placement lying further down the
    // stack, where it could come back once the mode above it ends.
    EXPECT_FALSE(placement->isOnStack());
    const auto active = editModeManager()->activeEditMode();
    ASSERT_TRUE(active);
    EXPECT_TRUE(active->isTool()) << active->identifier().toStdString();

    // The next picture, pasted with nothing selected, is placed by a drag
    // into a frame of its own.
    click(*window, Point(c.x + 150, c.y + 200));
    ASSERT_TRUE(selectedFrames(*window).isEmpty());
    copyFiles({second});
    pasteWithKeys(*window);
    // The same mode object serves the next placement, so what the first one left behind must not
    // show: it has to hold exactly the one new item.
    ASSERT_EQ(activePlacement(), placement);
    EXPECT_EQ(placement->numberOfRemainingItems(), 1u);
    drag(*window, c + Point(20, 20), c + Point(140, 90));
    ASSERT_TRUE(testsupport::spinUntil([&] {
        return placedFramesOf(*window).size() == before + 2 &&
               placedContentOf(placedFramesOf(*window).last());
    }));
    // The first frame must still have its old content and the new frame a different one; a
    // placement that remembered its former target would fail one of these checks.
    EXPECT_EQ(placedContentOf(placed), placedContent);
    EXPECT_NE(placedContentOf(placedFramesOf(*window).last()), placedContent);
    EXPECT_TRUE(testsupport::spinUntil([&] { return !placement->isOnStack(); }));
    EXPECT_EQ(work.errors(), QStringList());
    EXPECT_TRUE(menu);
}

// A paste while a placement waits for its next item ends that placement
// and starts the new one.
TEST(ContentPlacement, APasteWhileAPlacementWaitsStartsTheNewPlacement)
{
    const auto window = openToolWindow();
    ASSERT_TRUE(window);
    const auto menu = installPlacementEditMenu();
    const WorkLog work;
    const QTemporaryDir folder;
    const QStringList waiting = {
        writePlacedPicture(folder, QStringLiteral("a.png"), QColor(200, 40, 40)),
        writePlacedPicture(folder, QStringLiteral("b.png"), QColor(40, 160, 60)),
    };
    const QString next = writePlacedPicture(folder, QStringLiteral("c.png"), QColor(40, 90, 200));
    const Point c = window->centre();
    const qsizetype before = placedFramesOf(*window).size();

    copyFiles(waiting);
    pasteWithKeys(*window);
    const auto placement = activePlacement();
    ASSERT_TRUE(placement);
    // Uses up a.png and leaves b.png waiting beneath the frame mask mode that the placed picture
    // brings up.
    click(*window, Point(c.x - 120, c.y));
    ASSERT_TRUE(testsupport::spinUntil([&] { return activeFrameMaskMode() != nullptr; }));
    // The picture's frame mask mode ends; the placement waits for b.png.
    pressKey(*window, Qt::Key_Escape);
    ASSERT_EQ(activePlacement(), placement);
    ASSERT_EQ(placement->numberOfRemainingItems(), 1u);
    // The picture just placed could still be selected and would then take the paste as its
    // content, so that no new placement would begin.
    window->docView()->deselectAllItemsOnCurrentSheetWithSearchFlags(27);

    copyFiles({next});
    pasteWithKeys(*window);
    ASSERT_EQ(activePlacement(), placement);
    // The old placement also had one item left, b.png. Adding c.png to it would give 2, so 1 means
    // the old list was replaced.
    EXPECT_EQ(placement->numberOfRemainingItems(), 1u);
    // The mode is the same object as before, so starting it again must not put it on the stack a
    // second time; otherwise it would still be there after its last item.
    EXPECT_EQ(editModeManager()->editModeStack().count(placement), 1);
    click(*window, Point(c.x + 120, c.y));
    ASSERT_TRUE(
        testsupport::spinUntil([&] { return placedFramesOf(*window).size() == before + 2; }));
    const auto source = placedContentOf(placedFramesOf(*window).last());
    ASSERT_TRUE(source);
    EXPECT_FALSE(placement->isOnStack());
    EXPECT_EQ(work.errors(), QStringList());
    EXPECT_TRUE(menu);
}

namespace {

// Import from Address and Place, sent as its menu item sends it: the
// address panel shows as a sheet on the document window.
std::shared_ptr<VRNURLImportPanel> openAddressPanel(ToolWindow &window)
{
    window.shown->window->makeKeyAndOrderFront(nullptr);
    window.shown->window->makeFirstResponder(window.canvas);
    EXPECT_TRUE(Application::sharedApplication()->sendAction(QStringLiteral("importURLAndPlace:"),
                                                             nullptr, nullptr));
    // The sheet is attached some time after the action returns. If it does not come, or belongs to
    // another controller, the result is null and the callers stop on their assertion.
    testsupport::spinUntil([&] { return window.shown->window->attachedSheet() != nullptr; });
    const auto sheet = window.shown->window->attachedSheet();
    return sheet ? std::dynamic_pointer_cast<VRNURLImportPanel>(sheet->windowController())
                 : nullptr;
}

// Types the address into the panel, waits for the page and clicks the
// panel's OK button; false when the page did not load.
bool placeFromAddress(VRNURLImportPanel &panel, const QUrl &address)
{
    testsupport::typeIntoCompletingTextField(*panel.locationField(), address.toString());
    // The panel allows the import once the page has loaded, which is given up to 30 seconds
    // because a web engine may start slowly. The final wait is for the panel to close, so false
    // can also mean that OK did not finish the import.
    if (!testsupport::spinUntil([&] { return panel.canImport(); }, 30000))
        return false;
    QWidget *ok = panel.okButton()->controlWidget();
    QTest::mouseClick(ok, Qt::LeftButton, {}, ok->rect().center());
    return testsupport::spinUntil([&] { return !panel.window()->isVisible(); }, 30000);
}

// False for an empty frame and for content without a type, so the check also fails when nothing
// was placed.
bool isPDFContent(const std::shared_ptr<KPLContent> &content)
{
    return content && content->contentType() &&
           content->contentType()->typeIdentifier() == KPLPDFContentType;
}

} // namespace

TEST(ContentPlacement, ImportFromAddressPlacesThePageAsPDFInOneUndoStep)
{
    // The pages come from a server on this machine, so the test needs no network and knows what it
    // loads.
    testsupport::LoopbackWebServer server;
    server.serve(QStringLiteral("/"),
                 {"text/html; charset=utf-8",
                  "<html><body><h1>Regatta</h1><p>Boats start at ten.</p></body></html>",
                  {}});
    QImage picture(120, 60, QImage::Format_RGB32);
    picture.fill(QColor(220, 120, 20));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    server.serve(QStringLiteral("/sail.png"), {"image/png", png, {}});
    ASSERT_TRUE(server.listen());
    if (!QORWebView::isAvailable())
        GTEST_SKIP() << "this build has no web engine";
    // The engine's sandbox cannot run as root; only this test program turns
    // it off, for itself.
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    const auto window = openToolWindow();
    ASSERT_TRUE(window);
    const Point c = window->centre();
    const auto undo = window->shown->document->undoManager();
    click(*window, Point(c.x, c.y + 150));
    const qsizetype before = placedFramesOf(*window).size();

    // Nothing selected: the page, as PDF, goes to the placement cursor.
    auto panel = openAddressPanel(*window);
    ASSERT_TRUE(panel);
    // The first load decides whether the web engine works on this display at all, and a failure
    // skips the test. The later load of the picture is asserted instead, because by then the
    // engine has shown that it can load a page.
    if (!placeFromAddress(*panel, server.url(QStringLiteral("/"))))
        GTEST_SKIP() << "the web engine did not load a page on this display";
    ASSERT_TRUE(testsupport::spinUntil([] { return activePlacement() != nullptr; }));
    EXPECT_EQ(activePlacement()->numberOfRemainingItems(), 1u);
    click(*window, Point(c.x + 60, c.y));
    ASSERT_TRUE(
        testsupport::spinUntil([&] { return placedFramesOf(*window).size() == before + 1; }));
    const auto placed = placedFramesOf(*window).last();
    EXPECT_TRUE(isPDFContent(placedContentOf(placed)));
    window->screenshot(QStringLiteral("url-import-placed.png"));
    undo->undo();
    EXPECT_EQ(placedFramesOf(*window).size(), before);

    // One selected frame takes a picture's address, as the page the panel
    // shows, in one undo step; no frame is added.
    const auto frame = addFrame(*window, Rect(c.x - 220, c.y - 50, 160, 100));
    ASSERT_TRUE(frame);
    click(*window, Point(c.x, c.y + 150));
    click(*window, Point(c.x - 220, c.y + 25));
    ASSERT_EQ(selectedFrames(*window).size(), 1);
    // Counted after the frame was added, as the new baseline: the import must fill this frame and
    // add no other.
    const qsizetype withFrame = placedFramesOf(*window).size();
    panel = openAddressPanel(*window);
    ASSERT_TRUE(panel);
    ASSERT_TRUE(placeFromAddress(*panel, server.url(QStringLiteral("/sail.png"))));
    ASSERT_TRUE(testsupport::spinUntil([&] { return placedContentOf(frame) != nullptr; }, 10000));
    // The address is that of a PNG, yet the frame gets PDF content, because the import takes the
    // page as the panel renders it and not the file itself.
    EXPECT_TRUE(isPDFContent(placedContentOf(frame)));
    EXPECT_EQ(placedFramesOf(*window).size(), withFrame);
    // The mask mode may not have come up by now, so Return is pressed just when it is active.
    if (editModeManager()->activeEditMode() &&
        editModeManager()->activeEditMode()->identifier() == VRNFrameMaskEditModeIdentifier)
        pressKey(*window, Qt::Key_Return);
    undo->undo();
    EXPECT_FALSE(placedContentOf(frame));

    // An unreachable address: an error, nothing to place; Cancel changes
    // nothing.
    QStringList messages;
    const auto previous = Alert::setModalHandler([&](const Alert &alert) {
        messages << alert.messageText();
        return 1000;
    });
    QString unreachable;
    {
        // Listening on port 0 lets the system choose a free port. The server closes at the end of
        // this block, which leaves an address where nothing is expected to answer, so the
        // connection is refused quickly instead of timing out.
        QTcpServer closed;
        ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
        unreachable = QStringLiteral("http://127.0.0.1:%1/").arg(closed.serverPort());
    }
    panel = openAddressPanel(*window);
    ASSERT_TRUE(panel);
    // Does not use placeFromAddress, which waits for the panel to allow the import; here that must
    // not happen, so the test waits for the error message.
    testsupport::typeIntoCompletingTextField(*panel->locationField(), unreachable);
    EXPECT_TRUE(testsupport::spinUntil([&] { return !messages.isEmpty(); }, 30000));
    Alert::setModalHandler(previous);
    EXPECT_FALSE(panel->canImport());
    EXPECT_FALSE(panel->okButton()->isEnabled());
    QWidget *cancel = panel->cancelButton()->controlWidget();
    QTest::mouseClick(cancel, Qt::LeftButton, {}, cancel->rect().center());
    EXPECT_TRUE(testsupport::spinUntil([&] { return !window->shown->window->attachedSheet(); }));
    EXPECT_FALSE(activePlacement());
    // Still the count with the empty frame: the failed address and Cancel may neither add a frame
    // nor fill this one.
    EXPECT_EQ(placedFramesOf(*window).size(), withFrame);
    EXPECT_FALSE(placedContentOf(frame));
}

// Shows the accessory view in a window and picks each rule in its pop-up with the mouse. After
// every pick the rule must be in the user defaults and the pop-up must show it.
TEST(ContentPlacement, PasteAndPlaceAccessoryStoresEachAdjustRuleChosenWithTheMouse)
{
    const auto window = openToolWindow();
    ASSERT_TRUE(window);
    // The layout view's properties (the plug-in's classes are known to the
    // program only by name).
    const QString ruleKey = QStringLiteral("DDVImportDefaultAdjustRuleKey");
    const auto defaults = UserDefaults::standardUserDefaults();
    // Stored before the accessory is asked for, so that the check of the selected item shows that
    // the pop-up starts from the stored rule.
    defaults->setInteger(KPLAdjustContentFitsInFrame, ruleKey);
    const auto accessory = objectFromVariant<View>(
        window->canvas->valueForKey(QStringLiteral("pasteAndPlaceAccessoryView")));
    const auto popUp = objectFromVariant<PopUpButton>(
        window->canvas->valueForKey(QStringLiteral("pasteAndPlaceAdjustPopup")));
    ASSERT_TRUE(accessory && popUp);
    EXPECT_EQ(popUp->superview(), accessory);
    // Asking a second time must give the same view, as the pop-up fetched above lives in it; a
    // view built anew would leave the test with a control that is not on show.
    EXPECT_EQ(objectFromVariant<View>(
                  window->canvas->valueForKey(QStringLiteral("pasteAndPlaceAccessoryView"))),
              accessory);
    // It shows the stored rule.
    ASSERT_TRUE(popUp->selectedItem());
    EXPECT_EQ(popUp->selectedItem()->tag(), long(KPLAdjustContentFitsInFrame));

    // The accessory needs a real window on the display before its pop-up can open and take mouse
    // clicks, so the test lends it one of its size.
    auto host = create<Window>(Rect(300, 360, 420, 44), TitledWindowMask);
    host->setContentSize(accessory->frame().size);
    host->contentView()->addSubview(accessory);
    host->makeKeyAndOrderFront(nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host->widget()));
    auto *combo = qobject_cast<QComboBox *>(popUp->controlWidget());
    ASSERT_TRUE(combo);
    // The adjust rules of placed content, each tagged with its rule.
    const long rules[] = {0,
                          KPLAdjustFrameToContent,
                          KPLAdjustContentStretchedToFrame,
                          KPLAdjustOriginalSizeThenFrame,
                          KPLAdjustContentToOriginalSize,
                          KPLAdjustContentProportionally,
                          KPLAdjustContentCoversFrame,
                          KPLAdjustContentFitsInFrame,
                          KPLAdjustFitThenFrameToContent};
    ASSERT_EQ(popUp->numberOfItems(), int(std::size(rules)));
    // The stored rule sits at index 7. Going down from 8 makes each pass choose an item other than
    // the selected one, so a click that stored nothing would leave the previous rule and fail.
    for (int i = int(std::size(rules)) - 1; i >= 0; --i) {
        EXPECT_EQ(popUp->itemAtIndex(i)->tag(), rules[i]);
        // Opened with a click, the item clicked in the list.
        QTest::mouseClick(combo, Qt::LeftButton, {}, combo->rect().center());
        ASSERT_TRUE(testsupport::spinUntil([&] { return combo->view()->isVisible(); }));
        // A list takes no release that comes as fast as a double click.
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        QAbstractItemView *list = combo->view();
        const QModelIndex index = list->model()->index(i, 0);
        // Scrolls first, because a row outside the viewport cannot be clicked; the assertion below
        // confirms that the row's centre is in sight.
        list->scrollTo(index);
        const QRect row = list->visualRect(index);
        ASSERT_TRUE(list->viewport()->rect().contains(row.center())) << i;
        QTest::mouseMove(list->viewport(), row.center());
        QTest::qWait(50);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
        EXPECT_TRUE(testsupport::spinUntil([&] { return !combo->view()->isVisible(); }));
        // The stored value is the item's tag, the rule itself, and not its position in the list.
        EXPECT_EQ(defaults->integerForKey(ruleKey), rules[i]) << i;
        EXPECT_EQ(popUp->selectedItem()->tag(), rules[i]);
    }
    host->widget()->grab().save(
        testsupport::screenshotPath(QStringLiteral("paste-and-place-accessory.png")));
    // Taken out before the window closes, because the view belongs to the canvas, which hands out
    // the same one when asked again.
    accessory->removeFromSuperview();
    host->close();
    // Removes the rule stored last, so that later tests start without it.
    defaults->removeObjectForKey(ruleKey);
}

namespace {

// The words of a frame's text content; empty when it holds no text.
QString placedTextOf(const KPLRepresentationPtr &frame)
{
    const auto content = placedContentOf(frame);
    auto *text =
        content ? dynamic_cast<KPLTextFrameTypeHandler *>(content->contentTypeHandler()) : nullptr;
    const auto storage = text ? text->textStorageOfContent(content.get()) : nullptr;
    // Collapses white space and trims the ends, so a closing paragraph break in the storage does
    // not spoil the comparison of the last words.
    return storage ? storage->string().simplified() : QString();
}

} // namespace

// Text copied in another program (xclip owning the X clipboard) is pasted
// as a new text frame, placed with a click; the placement cursor carries
// the icon of its type.
TEST(ContentPlacement, TextCopiedInAnotherProgramIsPlacedAsATextFrame)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty())
        GTEST_SKIP() << "xclip is not installed";
    struct Case
    {
        const char *mimeType;
        QByteArray data;
        QString type;
    };
    const Case cases[] = {
        {"text/plain", "Plain words pasted", TypePlainText},
        {"text/rtf", R"({\rtf1\ansi{\fonttbl\f0\fswiss Helvetica;}\f0 Rich {\b words} pasted})",
         TypeRTF},
    };
    for (const Case &pasted : cases) {
        SCOPED_TRACE(pasted.mimeType);
        // A window of its own: nothing is selected, so the text is not
        // pasted into a frame.
        const auto window = openToolWindow();
        ASSERT_TRUE(window);
        const auto menu = installPlacementEditMenu();
        const Point c = window->centre();
        QProcess xclip;
        // With -quiet xclip stays in the foreground, so this process owns the clipboard for as
        // long as it runs. It has to live until the text is placed and is killed at the end of the
        // pass.
        xclip.start(QStringLiteral("xclip"),
                    {QStringLiteral("-quiet"), QStringLiteral("-selection"),
                     QStringLiteral("clipboard"), QStringLiteral("-t"),
                     QString::fromLatin1(pasted.mimeType)});
        ASSERT_TRUE(xclip.waitForStarted(5000));
        xclip.write(pasted.data);
        // xclip reads its input to the end before it offers the data, so without this the
        // clipboard would not get the text.
        xclip.closeWriteChannel();
        const auto pasteboard = Pasteboard::generalPasteboard();
        // Taking over the clipboard happens in the other process at its own pace; pasting earlier
        // could pick up what was there before.
        ASSERT_TRUE(testsupport::spinUntil(
            [&] { return pasteboard->types().contains(pasted.type); }, 5000));
        const qsizetype before = placedFramesOf(*window).size();
        click(*window, Point(c.x, c.y + 200));
        pasteWithKeys(*window);
        const auto placement = activePlacement();
        ASSERT_TRUE(placement);
        EXPECT_EQ(placement->numberOfRemainingItems(), 1u);
        EXPECT_FALSE(placement->createThumbnailForCurrentItem().isNull());
        const auto cursor = placement->creationCursorForCurrentItem();
        ASSERT_TRUE(cursor);
        // A plain crosshair might pass the null check, so the image must also reach more than 16
        // pixels to the right of the hot spot, where the icon hangs.
        EXPECT_GT(cursor->image().width(), qRound(cursor->hotSpot().x) + 16);
        click(*window, Point(c.x + 100, c.y));
        ASSERT_TRUE(testsupport::spinUntil(
            [&] { return placedFramesOf(*window).size() == before + 1; }, 5000));
        const QString text = placedTextOf(placedFramesOf(*window).last());
        // Both cases end in the same two words, although the RTF source has bold markup around one
        // of them. Together with the absence of rtf1, this shows that the markup was read as
        // formatting and not pasted as text.
        EXPECT_TRUE(text.endsWith(QStringLiteral("words pasted"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("rtf1"))) << text.toStdString();
        window->screenshot(QStringLiteral("placement-pasted-text-%1.png")
                               .arg(QString::fromLatin1(pasted.mimeType).section('/', 1)));
        xclip.kill();
        xclip.waitForFinished(3000);
        EXPECT_TRUE(menu);
    }
}
