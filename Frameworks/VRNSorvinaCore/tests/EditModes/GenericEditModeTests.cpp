#include "EditModeHost.h"

#include "EditModes/Generic/VRNGenericEditMode.h"

#include "DocumentModel/KPLDocView/KPLDocViewSelectionDescriptor.h"
#include "DocumentModel/KPLDocView/KPLSheetView.h"
#include "DocumentModel/KPLFrameRepresentation/KPLFrameRepresentation.h"
#include "DocumentModel/KPLObjectType/KPLObjectType.h"
#include "DocumentModel/KPLRepresentationController/KPLRepresentationController.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedUnarchiver.h"

#include "AppKit/EditModes/VRNEditModeManager/VRNEditModeManager.h"
#include "AppKit/Transformations/VRNTransformPrefix/VRNTransformPrefix.h"
#include "AppKit/VRNPasteboardObject/VRNPasteboardObject.h"

#include "VRNAppKit.h"

#include "Foundation/Bundle.h"
#include "Foundation/UndoManager.h"
#include "Interface/Pasteboard.h"
#include "Interface/Window.h"

#include "TestSupport.h"

#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

using edittests::EditWindow;
using platform::Point;
using platform::Rect;
using platform::Size;

namespace {

QPoint inWindow(EditWindow &w, const Point &documentPoint)
{
    return w.widget()->mapTo(w.window->widget(), w.toWidget(documentPoint));
}

void clickAt(EditWindow &w, const Point &documentPoint, Qt::KeyboardModifiers modifiers = {})
{
    QTest::mouseClick(w.window->widget()->windowHandle(), Qt::LeftButton, modifiers,
                      inWindow(w, documentPoint));
    // Past the double-click interval.
    testsupport::spinEventLoop(500);
}

// A press, moves after the drag delay, and a release; `beforeRelease` runs
// inside the drag (Escape can be sent from there).
void dragFromTo(EditWindow &w, const Point &from, const Point &to,
                Qt::KeyboardModifiers modifiers = {},
                const std::function<void(QWindow *)> &beforeRelease = {})
{
    QWindow *handle = w.window->widget()->windowHandle();
    const QPoint a = inWindow(w, from), b = inWindow(w, to);
    bool released = false;
    QTest::mousePress(handle, Qt::LeftButton, modifiers, a);
    QTimer::singleShot(150, [&] { QTest::mouseMove(handle, (a + b) / 2); });
    QTimer::singleShot(230, [&] { QTest::mouseMove(handle, b); });
    QObject timerScope; // the timer ends with this scope, never after its locals
    QTimer::singleShot(320, &timerScope, [&] {
        if (beforeRelease)
            beforeRelease(handle);
        QTest::mouseRelease(handle, Qt::LeftButton, modifiers, b);
        released = true;
    });
    QTest::mouseMove(handle, a + QPoint(1, 1));
    testsupport::spinUntil([&] { return released; }, 5000);
    testsupport::spinEventLoop(500);
}

bool isSelected(EditWindow &w, const KPLRepresentationPtr &frame)
{
    w.host->docView->selectionDescriptor()->update();
    for (const auto &view : w.host->docView->selectionDescriptor()->selectedFrameViews())
        if (auto *controller = dynamic_cast<KPLRepresentationController *>(view->controller()))
            if (controller->representation() == frame)
                return true;
    return false;
}

Rect documentBoundsOf(EditWindow &w, const KPLRepresentationPtr &frame)
{
    const Rect r = w.toDocument(frame->transformedBounds());
    auto round = [](double v) { return std::round(v * 1000) / 1000; };
    return Rect(round(r.minX()), round(r.minY()), round(r.width()), round(r.height()));
}

struct TwoFrames
{
    explicit TwoFrames(EditWindow &w)
    {
        const Rect page = w.firstPage();
        aRect = Rect(w.onPixel(Point(page.minX() + 100, page.minY() + 120)), Size(120, 80));
        bRect = Rect(w.onPixel(Point(page.minX() + 300, page.minY() + 140)), Size(90, 90));
        a = w.addFrame(aRect);
        b = w.addFrame(bRect);
        // Nothing selected to begin with.
        for (const auto &frame : {a, b})
            for (const auto &view :
                 KPXAbstractView::viewsOfControlledRepresentation(*frame, w.host->docView.get())) {
                view->setSelected(false);
                view->recreateGrabpoints();
            }
        w.host->docView->selectionDescriptor()->update();
    }
    Rect aRect, bRect;
    KPLFrameRepresentationPtr a, b;
};

// Clicks the first frame and copies: the frame archive the pasteboard then
// holds, or nothing when the copy action was not performed.
std::optional<QByteArray> copyFirstFrame(EditWindow &w, const TwoFrames &f)
{
    clickAt(w, f.aRect.center());
    if (!w.host->tryToPerform(QStringLiteral("copy:"), nullptr))
        return std::nullopt;
    return platform::Pasteboard::generalPasteboard()->dataForType(
        VRNSorvinaFrameRepresentationsPboardType);
}

} // namespace

// Clicks select one frame, Shift-clicks add and take away, a click on
// empty paper deselects, and a rubber band selects what it meets.
TEST(GenericEditMode, ClicksShiftClicksAndTheRubberBandSelect)
{
    EditWindow w;
    ASSERT_TRUE(w.document);
    TwoFrames f(w);
    clickAt(w, f.aRect.center());
    EXPECT_TRUE(isSelected(w, f.a));
    EXPECT_FALSE(isSelected(w, f.b));
    clickAt(w, f.bRect.center(), Qt::ShiftModifier);
    EXPECT_TRUE(isSelected(w, f.a));
    EXPECT_TRUE(isSelected(w, f.b));
    clickAt(w, f.aRect.center(), Qt::ShiftModifier);
    EXPECT_FALSE(isSelected(w, f.a));
    EXPECT_TRUE(isSelected(w, f.b));
    clickAt(w, f.aRect.center());
    EXPECT_TRUE(isSelected(w, f.a));
    EXPECT_FALSE(isSelected(w, f.b));
    const Rect page = w.firstPage();
    clickAt(w, Point(page.minX() + 60, page.maxY() - 60));
    EXPECT_FALSE(isSelected(w, f.a));
    EXPECT_FALSE(isSelected(w, f.b));

    // A band from empty paper over both frames.
    bool bandShown = false;
    dragFromTo(w, Point(f.aRect.minX() - 30, f.aRect.minY() - 30),
               Point(f.bRect.minX() + 20, f.bRect.maxY() + 20), {}, [&](QWindow *) {
                   bandShown = w.baseMode->selectionRubberBand().has_value();
                   w.screenshot(QStringLiteral("generic-edit-mode-rubber-band.png"));
               });
    EXPECT_TRUE(bandShown);
    EXPECT_TRUE(isSelected(w, f.a));
    EXPECT_TRUE(isSelected(w, f.b));
    w.screenshot(QStringLiteral("generic-edit-mode-selected.png"));
}

// Dragging an unselected frame selects and moves it as one undo step whose
// undo restores its bounds exactly; Escape during a drag puts it back.
TEST(GenericEditMode, ADragMovesAFrameAsOneUndoStepAndEscapeRestores)
{
    EditWindow w;
    ASSERT_TRUE(w.document);
    TwoFrames f(w);
    auto undo = w.document->undoManager();
    const Rect before = documentBoundsOf(w, f.a);
    const auto prefixBefore = f.a->transform();

    dragFromTo(w, f.aRect.center(), Point(f.aRect.center().x + 40, f.aRect.center().y + 30),
               Qt::ControlModifier /* Control: no snapping */);
    EXPECT_TRUE(isSelected(w, f.a));
    const Rect moved = documentBoundsOf(w, f.a);
    EXPECT_NEAR(moved.minX() - before.minX(), 40, 1.01);
    EXPECT_NEAR(moved.minY() - before.minY(), 30, 1.01);
    EXPECT_EQ(moved.size, before.size);
    EXPECT_EQ(documentBoundsOf(w, f.b), f.bRect);
    ASSERT_TRUE(undo->canUndo());
    undo->undo();
    EXPECT_EQ(f.a->transform(), prefixBefore);
    EXPECT_FALSE(undo->canUndo());

    dragFromTo(w, f.aRect.center(), Point(f.aRect.center().x + 60, f.aRect.center().y),
               Qt::ControlModifier,
               [](QWindow *handle) { QTest::keyClick(handle, Qt::Key_Escape); });
    EXPECT_EQ(f.a->transform(), prefixBefore);
    EXPECT_FALSE(undo->canUndo());
}

// Arrows move the selection one screen point, Shift-arrows ten, at any
// zoom; each press is one undo step named "Move".
TEST(GenericEditMode, ArrowsNudgeOneOrTenScreenPointsAtAnyZoom)
{
    EditWindow w;
    ASSERT_TRUE(w.document);
    TwoFrames f(w);
    clickAt(w, f.aRect.center());
    ASSERT_TRUE(isSelected(w, f.a));
    QWindow *handle = w.window->widget()->windowHandle();
    auto undo = w.document->undoManager();
    struct Case
    {
        double zoom;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        Point delta;
    } cases[] = {
        {1, Qt::Key_Right, {}, {1, 0}},
        {1, Qt::Key_Down, Qt::ShiftModifier, {0, 10}},
        {1, Qt::Key_Up, {}, {0, -1}},
        {2, Qt::Key_Left, {}, {-0.5, 0}},
        {2, Qt::Key_Right, Qt::ShiftModifier, {5, 0}},
    };
    for (const Case &c : cases) {
        if (c.zoom != w.host->zoom) {
            const Size documentSize = w.host->bounds().size;
            w.host->zoom = c.zoom;
            w.host->documentSizeChanged(documentSize);
            testsupport::spinEventLoop(30);
        }
        const Rect before = documentBoundsOf(w, f.a);
        QTest::keyClick(handle, c.key, c.modifiers);
        testsupport::spinEventLoop(30);
        const Rect after = documentBoundsOf(w, f.a);
        EXPECT_NEAR(after.minX() - before.minX(), c.delta.x, 1e-6) << c.zoom << " " << c.key;
        EXPECT_NEAR(after.minY() - before.minY(), c.delta.y, 1e-6) << c.zoom << " " << c.key;
        ASSERT_TRUE(undo->canUndo());
        EXPECT_EQ(undo->undoActionName(), QStringLiteral("Move"));
    }
    // Undoing every nudge puts the frame back where it was.
    while (undo->canUndo())
        undo->undo();
    EXPECT_EQ(documentBoundsOf(w, f.a), f.aRect);
}

// Copy writes the frame archive; delete and cut remove the frame as one
// undo step; paste in place puts a copy exactly where the original was,
// paste elsewhere centres it on the visible part of the sheet.
TEST(GenericEditMode, DeleteCutCopyAndPasteGoThroughThePasteboard)
{
    EditWindow w;
    ASSERT_TRUE(w.document);
    TwoFrames f(w);
    auto undo = w.document->undoManager();
    auto pasteboard = platform::Pasteboard::generalPasteboard();
    const std::optional<QByteArray> copied = copyFirstFrame(w, f);
    ASSERT_TRUE(isSelected(w, f.a));
    ASSERT_TRUE(copied);
    const QByteArray data = *copied;
    ASSERT_FALSE(data.isEmpty());
    EXPECT_TRUE(data.startsWith("bplist00"));

    ASSERT_TRUE(w.host->tryToPerform(QStringLiteral("delete:"), nullptr));
    testsupport::spinEventLoop(30);
    EXPECT_EQ(w.framesOfFirstSpread().size(), 1);
    ASSERT_TRUE(undo->canUndo());
    undo->undo();
    EXPECT_EQ(w.framesOfFirstSpread().size(), 2);

    // Paste in place, then elsewhere, from what was copied.
    platform::Error error;
    auto object = std::dynamic_pointer_cast<VRNPasteboardObject>(
        VRNKeyedUnarchiver::unarchiveObjectWithData(data, w.document, pasteboard, &error));
    ASSERT_TRUE(object) << error.localizedDescription().toStdString();
    const auto sheet = w.host->docView->sheetViews().first();
    ASSERT_TRUE(
        w.baseMode->pasteFrameRepresentationsFromPasteboardObject(*object, sheet, true, &error))
        << error.localizedDescription().toStdString();
    ASSERT_EQ(w.framesOfFirstSpread().size(), 3);
    EXPECT_EQ(documentBoundsOf(w, w.framesOfFirstSpread().last()), f.aRect);
    EXPECT_EQ(undo->undoActionName(),
              VRNAppKit::bundle()->localizedStringForKey(QStringLiteral("PasteInPlace")));
    undo->undo();
    EXPECT_EQ(w.framesOfFirstSpread().size(), 2);

    object = std::dynamic_pointer_cast<VRNPasteboardObject>(
        VRNKeyedUnarchiver::unarchiveObjectWithData(data, w.document, pasteboard, &error));
    ASSERT_TRUE(object);
    ASSERT_TRUE(
        w.baseMode->pasteFrameRepresentationsFromPasteboardObject(*object, sheet, false, &error));
    ASSERT_EQ(w.framesOfFirstSpread().size(), 3);
    const Rect visible = sheet->convertRectToView(sheet->visibleRect(), w.host->docView.get());
    const Rect pasted = documentBoundsOf(w, w.framesOfFirstSpread().last());
    EXPECT_NEAR(pasted.center().x, visible.center().x, 1e-6);
    EXPECT_NEAR(pasted.center().y, visible.center().y, 1e-6);
    EXPECT_EQ(pasted.size, f.aRect.size);

    // Cut: the frame leaves, the pasteboard holds it, undo brings it back.
    clickAt(w, f.bRect.center());
    ASSERT_TRUE(isSelected(w, f.b));
    ASSERT_TRUE(w.host->tryToPerform(QStringLiteral("cut:"), nullptr));
    testsupport::spinEventLoop(30);
    EXPECT_EQ(w.framesOfFirstSpread().size(), 2);
    EXPECT_FALSE(pasteboard->dataForType(VRNSorvinaFrameRepresentationsPboardType).isEmpty());
    undo->undo();
    EXPECT_EQ(w.framesOfFirstSpread().size(), 3);
}

// A damaged frame archive on the pasteboard: the paste fails with an error
// and the document is left as it was (no frame added, no undo step). The
// archive is cut short, its frame class renamed, its trailer overwritten;
// an archive that reads but holds an object that cannot be merged after a
// good frame pastes nothing either.
TEST(GenericEditMode, APasteOfADamagedFrameArchiveFailsAndChangesNothing)
{
    EditWindow w;
    ASSERT_TRUE(w.document);
    TwoFrames f(w);
    auto undo = w.document->undoManager();
    auto pasteboard = platform::Pasteboard::generalPasteboard();
    const QByteArray good = copyFirstFrame(w, f).value_or(QByteArray());
    ASSERT_TRUE(good.startsWith("bplist00"));
    const auto sheet = w.host->docView->sheetViews().first();
    const int undoSteps = undo->undoCount();
    const bool edited = w.document->isDocumentEdited();

    const QByteArray frameClass = KPLFrameRepresentation::staticClass().name().toUtf8();
    ASSERT_TRUE(good.contains(frameClass));
    QByteArray renamed = good;
    renamed.replace(frameClass, frameClass.left(frameClass.size() - 1) + "X");
    QByteArray trailer = good;
    trailer.replace(trailer.size() - 32, 32, QByteArray(32, char(0xFF)));
    const QList<std::pair<const char *, QByteArray>> damaged{
        {"cut short", good.left(good.size() / 2)},
        {"frame class renamed", renamed},
        {"trailer overwritten", trailer},
    };
    for (const auto &[what, data] : damaged) {
        SCOPED_TRACE(what);
        // The paste: read the archive, then add its frames.
        platform::Error error;
        const auto object = std::dynamic_pointer_cast<VRNPasteboardObject>(
            VRNKeyedUnarchiver::unarchiveObjectWithData(data, w.document, pasteboard, &error));
        const bool pasted = object && w.baseMode->pasteFrameRepresentationsFromPasteboardObject(
                                          *object, sheet, true, &error);
        EXPECT_FALSE(pasted);
        EXPECT_FALSE(error.isNull());
        EXPECT_FALSE(error.localizedDescription().isEmpty());
        EXPECT_EQ(w.framesOfFirstSpread().size(), 2);
        EXPECT_EQ(undo->undoCount(), undoSteps);
        EXPECT_EQ(w.document->isDocumentEdited(), edited);
    }

    // A good frame, then an object type that is no content type.
    platform::Error error;
    const auto object = std::dynamic_pointer_cast<VRNPasteboardObject>(
        VRNKeyedUnarchiver::unarchiveObjectWithData(good, w.document, pasteboard, &error));
    ASSERT_TRUE(object) << error.localizedDescription().toStdString();
    object->addObject(platform::create<KPLObjectType>());
    EXPECT_FALSE(
        w.baseMode->pasteFrameRepresentationsFromPasteboardObject(*object, sheet, true, &error));
    EXPECT_FALSE(error.localizedDescription().isEmpty());
    testsupport::spinEventLoop(30);
    EXPECT_EQ(w.framesOfFirstSpread().size(), 2);
    EXPECT_EQ(undo->undoCount(), undoSteps);

    // Two copied frames for one layer: both are added, one undo step takes
    // both back.
    const auto twoFrames = [&] {
        platform::Error readError;
        auto first = std::dynamic_pointer_cast<VRNPasteboardObject>(
            VRNKeyedUnarchiver::unarchiveObjectWithData(good, w.document, pasteboard, &readError));
        const auto second = std::dynamic_pointer_cast<VRNPasteboardObject>(
            VRNKeyedUnarchiver::unarchiveObjectWithData(good, w.document, pasteboard, &readError));
        if (first && second)
            for (const auto &copied : second->objects())
                first->addObject(copied);
        return first;
    };
    const auto pair = twoFrames();
    ASSERT_TRUE(pair);
    error = {};
    EXPECT_TRUE(
        w.baseMode->pasteFrameRepresentationsFromPasteboardObject(*pair, sheet, true, &error))
        << error.localizedDescription().toStdString();
    testsupport::spinEventLoop(30);
    EXPECT_EQ(w.framesOfFirstSpread().size(), 4);
    EXPECT_EQ(undo->undoCount(), undoSteps + 1);
    undo->undo();
    EXPECT_EQ(w.framesOfFirstSpread().size(), 2);

    // A good frame, then one that belongs to another document: the second
    // is refused when it is processed, and the first one is taken back.
    const auto other = w.domains.makeDocument();
    ASSERT_TRUE(other);
    const auto mixed = twoFrames();
    ASSERT_TRUE(mixed);
    mixed->addObject(KPLFrameRepresentation::unstyledFrameRepresentationOfShape(
        KPLVectorShape::shapeWithBezierPath(platform::BezierPath::withRect({0, 0, 40, 40})),
        VRNTransformPrefix::prefix(), other->model()));
    error = {};
    EXPECT_FALSE(
        w.baseMode->pasteFrameRepresentationsFromPasteboardObject(*mixed, sheet, true, &error));
    EXPECT_TRUE(error.localizedDescription().contains(QStringLiteral("another document")))
        << error.localizedDescription().toStdString();
    testsupport::spinEventLoop(30);
    EXPECT_EQ(w.framesOfFirstSpread().size(), 2);
    EXPECT_EQ(undo->undoCount(), undoSteps);
}
