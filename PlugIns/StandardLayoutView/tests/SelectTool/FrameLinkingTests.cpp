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
#include <QTimer>

#include <gtest/gtest.h>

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
