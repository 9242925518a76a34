// Linking text frames from the "+" flow handle of a selected frame, worked
// with real mouse events in a layout document window on the X server.

#include "SelectToolFixture.h"

#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLFrameController/KPLFrameGrabpointController.h"
#include "DocumentModel/KPLFrameRepresentation/KPLFrameRepresentation.h"
#include "DocumentModel/KPLView/KPXAbstractView.h"
#include "EditModes/Generic/VRNPipingEditMode.h"

#include "AppKit/GenericEditorSystem/VRNScalingScrollView.h"
#include "AppKit/Grabpoints/VRNGrabpointRepresentation/VRNGrabpointRepresentation.h"

#include "Foundation/UndoManager.h"
#include "LogCapture.h"
#include "Runtime/Log.h"
#include "TestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QMap>
#include <QPair>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

using namespace platform;
using namespace selecttooltests;

namespace {

// Every window that asks for an answer while the watcher lives is noted and
// closed, and so is every warning logged: the user is to see neither.
class AlertWatch
{
public:
    AlertWatch()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                auto *dialog = qobject_cast<QDialog *>(widget);
                if (!dialog || !dialog->isVisible())
                    continue;
                QStringList texts;
                for (const QObject *child : dialog->findChildren<QObject *>())
                    if (const QVariant text = child->property("text"); text.isValid())
                        texts << text.toString();
                m_alerts << texts.join(QLatin1Char(' '));
                dialog->reject();
            }
        });
        m_timer.start(40);
    }
    const QStringList &alerts() const { return m_alerts; }
    QStringList logged() const { return m_log.lines(); }

private:
    QTimer m_timer;
    QStringList m_alerts;
    testsupport::LogCapture m_log;
};

// The pipe-to ("+") handle of the frame's view, where the document shows it.
std::optional<Point> pipeToHandle(ToolWindow &window, const KPLRepresentationPtr &frame)
{
    const auto view = viewOfFrame(window, frame);
    if (!view)
        return std::nullopt;
    for (const auto &handle : view->foregroundGrabpoints())
        if (handle->identifier() == KPLPipeToGrabpointIdentifier &&
            dynamic_cast<KPLFrameGrabpointController *>(handle->grabpointOwner().get()))
            return view->toDocTransform().transformPoint(handle->position());
    return std::nullopt;
}

bool linked(const KPLRepresentationPtr &first, const KPLRepresentationPtr &second)
{
    const auto a = std::dynamic_pointer_cast<KPLFrameRepresentation>(first);
    const auto b = std::dynamic_pointer_cast<KPLFrameRepresentation>(second);
    const auto from = a ? a->contentRepresentation() : nullptr;
    const auto to = b ? b->contentRepresentation() : nullptr;
    return from && to && from->nextInPipe() == to;
}

struct TwoTextFrames
{
    std::unique_ptr<ToolWindow> window;
    KPLRepresentationPtr first, second;
};

TwoTextFrames twoTextFrames(double magnification)
{
    TwoTextFrames made;
    made.window = openToolWindow();
    if (!made.window)
        return made;
    auto *scroll = dynamic_cast<VRNScalingScrollView *>(made.window->canvas->enclosingScrollView());
    if (scroll && magnification != 1)
        scroll->setMagnificationPreserveCenter(magnification, true);
    testsupport::spinEventLoop(100);
    const Point c = made.window->centre();
    // Side by side on the page.
    made.first =
        addFrame(*made.window, Rect(c + Point(-230, -60), Size(150, 120)), FrameKind::Text);
    made.second = addFrame(*made.window, Rect(c + Point(80, -60), Size(150, 120)), FrameKind::Text);
    testsupport::spinEventLoop(50);
    return made;
}

// The middle of the frame in document coordinates.
Point centreOf(ToolWindow &window, const KPLRepresentationPtr &frame)
{
    const auto view = viewOfFrame(window, frame);
    const Rect r = view->pathBounds();
    return view->toDocTransform().transformPoint(Point(r.midX(), r.midY()));
}

// The 8-pixel squares of the window (named by their corners) where the
// screen shows something other than what a full redraw of the window shows;
// the screen's picture goes to the named file.
std::string staleOnScreen(ToolWindow &window, const QString &name)
{
    QWidget *widget = window.shown->window->widget();
    const QImage shown = widget->screen()->grabWindow(widget->winId()).toImage();
    const QImage full = widget->grab().toImage();
    shown.save(testsupport::screenshotPath(name));
    if (shown.size() != full.size())
        return "sizes differ";
    // Apart by more than the shading anti-aliased edges take from how a
    // redraw was cut in pieces; an edge drawn twice where two redraws meet
    // darkens a pixel or two, what was left behind more.
    const auto apart = [](const QColor &a, const QColor &b) {
        return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                         std::abs(a.blue() - b.blue())}) > 24;
    };
    QMap<QPair<int, int>, int> differing;
    for (int y = 0; y < full.height(); ++y)
        for (int x = 0; x < full.width(); ++x)
            if (apart(shown.pixelColor(x, y), full.pixelColor(x, y)))
                ++differing[{x / 8 * 8, y / 8 * 8}];
    QStringList stale;
    for (auto square = differing.cbegin(); square != differing.cend(); ++square)
        if (square.value() > 2)
            stale << QStringLiteral("%1,%2").arg(square.key().first).arg(square.key().second);
    return stale.join(QLatin1Char(' ')).toStdString();
}

} // namespace

// A drag from the first frame's "+" to the second links them as one undo
// step named after the linking; the step before keeps its name.
TEST(FrameLinking, ADragFromThePlusHandleToAFrameLinksIt)
{
    auto frames = twoTextFrames(1);
    ASSERT_TRUE(frames.window && frames.first && frames.second);
    ToolWindow &window = *frames.window;
    AlertWatch watch;
    const auto undo = window.shown->document->undoManager();
    undo->removeAllActions();
    // An earlier step: the second frame moved a little.
    const Point second = centreOf(window, frames.second);
    click(window, second);
    drag(window, second, second + Point(10, 0));
    ASSERT_TRUE(undo->canUndo());
    const QString moveName = undo->undoActionName();

    click(window, centreOf(window, frames.first));
    const std::optional<Point> plus = pipeToHandle(window, frames.first);
    ASSERT_TRUE(plus) << "the selected text frame shows its + handle";
    drag(window, *plus, centreOf(window, frames.second));
    testsupport::spinEventLoop(100);
    window.screenshot("FrameLinkingByDrag.png");
    EXPECT_TRUE(linked(frames.first, frames.second));
    EXPECT_NE(undo->undoActionName(), moveName);
    undo->undo();
    testsupport::spinEventLoop(50);
    EXPECT_FALSE(linked(frames.first, frames.second));
    EXPECT_EQ(undo->undoActionName(), moveName) << "the earlier step keeps its name";
    EXPECT_EQ(watch.alerts(), QStringList());
}

// At 20 % a click on the "+" enters the piping mode without any message; a
// click on the second frame links the two. A click on the start frame
// itself, with nothing linked after it, only ends the mode.
TEST(FrameLinking, AtTwentyPercentAClickThenAClickLinksWithoutAnAlert)
{
    auto frames = twoTextFrames(0.2);
    ASSERT_TRUE(frames.window && frames.first && frames.second);
    ToolWindow &window = *frames.window;
    AlertWatch watch;
    const auto manager = editModeManager();

    click(window, centreOf(window, frames.first));
    std::optional<Point> plus = pipeToHandle(window, frames.first);
    ASSERT_TRUE(plus);
    click(window, *plus);
    testsupport::spinEventLoop(100);
    ASSERT_TRUE(manager->activeEditMode());
    EXPECT_EQ(manager->activeEditMode()->identifier(), VRNPipingEditModeGroupIdentifier);
    window.screenshot("FrameLinkingPipingMode.png");
    click(window, centreOf(window, frames.first));
    testsupport::spinUntil([&] { return manager->activeEditMode() == manager->defaultTool(); },
                           2000);
    EXPECT_FALSE(linked(frames.first, frames.second));

    click(window, centreOf(window, frames.first));
    plus = pipeToHandle(window, frames.first);
    ASSERT_TRUE(plus);
    click(window, *plus);
    click(window, centreOf(window, frames.second));
    EXPECT_TRUE(testsupport::spinUntil([&] { return linked(frames.first, frames.second); }, 3000));
    testsupport::spinEventLoop(100);
    EXPECT_EQ(watch.alerts(), QStringList());
    for (const QString &line : watch.logged())
        EXPECT_FALSE(line.contains(QStringLiteral("refused"))) << line.toStdString();
}

// After a drag from the "+" handle (onto a frame, which links the two, or
// onto empty space, which links nothing) and after a click on an empty
// spot of the page that follows it, the screen shows what a full redraw
// shows: neither the drag's line nor the frame's handles stay behind, and
// the click deselects every frame.
TEST(FrameLinking, AfterADragFromThePlusHandleTheScreenShowsWhatAFullRedrawShows)
{
    auto frames = twoTextFrames(1);
    ASSERT_TRUE(frames.window && frames.first && frames.second);
    ToolWindow &window = *frames.window;
    AlertWatch watch;
    // Between the two frames, on the page.
    const Point empty = window.centre();
    struct Case
    {
        const char *name;
        bool ontoFrame;
    };
    for (const Case &c : {Case{"onto the second frame", true}, Case{"onto empty space", false}}) {
        const QString shots = c.ontoFrame ? QStringLiteral("FrameLinkingDragOntoFrame")
                                          : QStringLiteral("FrameLinkingDragOntoEmptySpace");
        SCOPED_TRACE(c.name);
        click(window, empty);
        click(window, centreOf(window, frames.first));
        ASSERT_EQ(selectedFrames(window), QList<KPLRepresentationPtr>{frames.first});
        const std::optional<Point> plus = pipeToHandle(window, frames.first);
        ASSERT_TRUE(plus);
        drag(window, *plus, c.ontoFrame ? centreOf(window, frames.second) : empty + Point(0, 90));
        testsupport::spinEventLoop(200);
        EXPECT_EQ(linked(frames.first, frames.second), c.ontoFrame);
        EXPECT_EQ(staleOnScreen(window, shots + "-Dropped.png"), "") << "after the drag";
        click(window, empty);
        testsupport::spinEventLoop(200);
        EXPECT_EQ(selectedFrames(window), QList<KPLRepresentationPtr>{});
        EXPECT_EQ(staleOnScreen(window, shots + "-Deselected.png"), "") << "after the click";
        if (c.ontoFrame)
            window.shown->document->undoManager()->undo();
        testsupport::spinEventLoop(50);
    }
    EXPECT_EQ(watch.alerts(), QStringList());
}
