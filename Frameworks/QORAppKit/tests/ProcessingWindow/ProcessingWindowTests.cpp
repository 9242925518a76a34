/*
 * Drives a QORProgress from a worker thread or from the test itself and checks what the
 * controller's window does in response. Two forms are covered: a sheet attached to a document
 * window, and a free-standing window that appears only after a turn of the event loop.
 * CompletionRecord supplies the completion block and keeps how often it ran and with what result.
 * Checks that depend on queued work come after spinUntil or spinEventLoop, which give the main
 * thread's loop the chance to handle it.
 */
#include "AppKit/QORProcessingWindow/QORProcessingWindowController.h"
#include "AppKit/QORProcessingWindow/QORProgressBarView.h"
#include "ApplicationEnvironment.h"

#include "Interface/Application.h"
#include "Interface/Button.h"
#include "Interface/Control.h"
#include "Interface/Window.h"
#include "LogCapture.h"
#include "Runtime/Exception.h"
#include "Runtime/Log.h"
#include "TestSupport.h"

#include <QDir>
#include <QImage>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace platform;

namespace {

// Controls send their actions through the application object.
[[maybe_unused]] ::testing::Environment *const processingWindowApplicationEnvironment =
    testsupport::addApplicationEnvironment();

// The sheet tests need a visible parent, so the window is ordered front and the loop is spun
// before it is returned.
std::shared_ptr<Window> documentWindow()
{
    auto window = create<Window>(Rect(100, 100, 600, 400), 1u | 2u | 8u);
    window->setTitle(QStringLiteral("Document"));
    window->makeKeyAndOrderFront(nullptr);
    testsupport::spinEventLoop(20);
    return window;
}

struct CompletionRecord
{
    int calls = 0;
    QORProgressPtr progress;
    bool cancelled = false;
    // The block captures this, so the record must stay where it is, neither moved nor destroyed,
    // for as long as the controller may call the block.
    QORProcessingWindowController::CompletionBlock block()
    {
        return [this](const QORProgressPtr &p) {
            ++calls;
            progress = p;
            // A null progress counts as not cancelled instead of being dereferenced.
            cancelled = p && p->isCancelled();
        };
    }
};

// The worker stops at 50 of 100 until the main thread has looked at the half-way display, then
// runs to the end. Without that pause the sheet could be finished before the checks begin.
TEST(ProcessingWindow, ProgressFromAWorkerThreadUpdatesTheSheetAndEndsIt)
{
    auto parent = documentWindow();
    auto controller = create<QORProcessingWindowController>();
    controller->setTitle(QStringLiteral("Exporting"));
    auto progress = create<QORProgress>(100);
    progress->setLocalizedDescription(QStringLiteral("Starting"));
    CompletionRecord record;
    controller->beginProcessingSheetForWindow(parent, progress, record.block());
    ASSERT_TRUE(controller->window()->isVisible());
    EXPECT_EQ(controller->window()->sheetParent(), parent);

    std::atomic_bool halfway{false};
    std::atomic_bool go{false};
    std::thread worker([&] {
        for (int i = 1; i <= 50; ++i)
            progress->setCompletedUnitCount(i);
        progress->setLocalizedDescription(QStringLiteral("Page 50 of 100"));
        // Set after the count and the description, so once the main thread sees the flag both
        // changes have been made and only their display is still awaited.
        halfway = true;
        while (!go)
            std::this_thread::yield();
        for (int i = 51; i <= 100; ++i)
            progress->setCompletedUnitCount(i);
    });
    ASSERT_TRUE(testsupport::spinUntil([&] {
        // The comparison can be exact, because 50 / 100 is 0.5, which a double holds without
        // rounding.
        return halfway && controller->progressBar()->fraction() == 0.5 &&
               controller->shownDescription() == QStringLiteral("Page 50 of 100");
    }));
    const QImage shot = controller->window()->widget()->grab().toImage();
    shot.save(testsupport::screenshotPath(QStringLiteral("processing-sheet.png")));
    EXPECT_EQ(record.calls, 0);
    go = true;
    // After the join the hundredth unit has been counted, so the wait that follows is only for the
    // event loop to deliver the completion.
    worker.join();
    ASSERT_TRUE(testsupport::spinUntil([&] { return record.calls == 1; }));
    EXPECT_FALSE(record.cancelled);
    EXPECT_EQ(record.progress, progress);
    EXPECT_FALSE(controller->window()->isVisible());
    EXPECT_FALSE(parent->attachedSheet());
    EXPECT_FALSE(controller->progress());
    // Gives a second, mistaken call of the block time to arrive before the count is checked again.
    testsupport::spinEventLoop(20);
    EXPECT_EQ(record.calls, 1);
}

// The worker's own cancellation handler runs too, once: the display does
// not take it away.
TEST(ProcessingWindow, CancelButtonStopsTheWorkAndCallsTheBlockOnce)
{
    auto parent = documentWindow();
    auto controller = create<QORProcessingWindowController>();
    auto progress = create<QORProgress>(1000);
    std::atomic_bool stop{false};
    std::atomic_int workerHandlerCalls{0};
    progress->setCancellationHandler([&] { ++workerHandlerCalls; });
    CompletionRecord record;
    controller->beginProcessingSheetForWindow(parent, progress, record.block());
    std::thread worker([&] {
        // A thousand steps of at least 2 ms take two seconds or more, which leaves time for the
        // click. The highest count set is 999 of 1000, so the loop cannot complete the progress by
        // itself and only cancelling ends the sheet.
        for (int i = 0; i < 1000 && !progress->isCancelled(); ++i) {
            progress->setCompletedUnitCount(i);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        stop = true;
    });
    testsupport::spinEventLoop(30);
    auto button = controller->cancelButton();
    ASSERT_TRUE(button->isEnabled());
    // A real mouse event on the button's widget takes the whole path from control to action, not
    // just a call to cancel().
    QTest::mouseClick(button->controlWidget(), Qt::LeftButton);
    ASSERT_TRUE(testsupport::spinUntil([&] { return record.calls == 1; }));
    worker.join();
    EXPECT_TRUE(stop);
    EXPECT_TRUE(record.cancelled);
    EXPECT_EQ(workerHandlerCalls, 1);
    // An uninterrupted run would end at 999, so a smaller count shows that the worker was cut
    // short.
    EXPECT_LT(progress->completedUnitCount(), 999);
    EXPECT_FALSE(controller->window()->isVisible());
    EXPECT_FALSE(parent->attachedSheet());
    // A later completion finds nothing to do.
    progress->setCompletedUnitCount(1000);
    testsupport::spinEventLoop(20);
    EXPECT_EQ(record.calls, 1);
}

// Work of unknown length that ends on its own (done or failed) hides its
// sheet: the document window takes input again.
TEST(ProcessingWindow, HidingEndsASheetToo)
{
    auto parent = documentWindow();
    auto controller = create<QORProcessingWindowController>();
    // A total of -1 stands for unknown length. Such a progress does not complete by counting, so
    // the owner has to hide the window.
    auto progress = create<QORProgress>(-1);
    CompletionRecord record;
    controller->beginProcessingSheetForWindow(parent, progress, record.block());
    testsupport::spinEventLoop(30);
    ASSERT_EQ(parent->attachedSheet(), controller->window());
    EXPECT_TRUE(controller->cancelButton()->isEnabled());
    controller->hideProcessingWindow();
    testsupport::spinEventLoop(20);
    EXPECT_FALSE(parent->attachedSheet());
    EXPECT_FALSE(controller->window()->isVisible());
    // Hiding takes the sheet down without reporting a completion: the block is kept for progress
    // that finishes or is cancelled.
    EXPECT_EQ(record.calls, 0);
    parent->close();
}

TEST(ProcessingWindow, WorkThatIsOverBeforeTheDisplayEndsItAtOnce)
{
    // The progress is already over when the display begins, once by counting 10 of 10 and once by
    // cancelling. No later change will arrive to trigger the block, so the controller has to
    // notice the state at the start.
    for (const bool cancelled : {false, true}) {
        auto parent = documentWindow();
        auto controller = create<QORProcessingWindowController>();
        auto progress = create<QORProgress>(10);
        if (cancelled)
            progress->cancel();
        else
            progress->setCompletedUnitCount(10);
        CompletionRecord record;
        controller->beginProcessingSheetForWindow(parent, progress, record.block());
        testsupport::spinEventLoop(10);
        EXPECT_EQ(record.calls, 1) << cancelled;
        EXPECT_EQ(record.cancelled, cancelled);
        EXPECT_FALSE(parent->attachedSheet());
        EXPECT_FALSE(controller->window()->isVisible());

        // The same finished progress goes to a free-standing window, which must report once and
        // leave no pending show that would open it later.
        auto freeController = create<QORProcessingWindowController>();
        CompletionRecord freeRecord;
        freeController->showProcessingWindowWithProgress(progress, freeRecord.block());
        testsupport::spinEventLoop(30);
        EXPECT_EQ(freeRecord.calls, 1);
        EXPECT_FALSE(freeController->window()->isVisible());
        EXPECT_FALSE(freeController->hasScheduledShow());
    }
}

TEST(ProcessingWindow, FreeStandingWindowShowsOnlyAfterTheLoopTurns)
{
    // Hidden in the same turn: never on screen.
    auto quick = create<QORProcessingWindowController>();
    auto progress = create<QORProgress>(-1);
    progress->setCancellable(false);
    quick->showProcessingWindowWithProgress(progress, nullptr);
    // Showing only schedules the window. Hiding in the same turn must withdraw that request, and
    // the spin below gives a request left behind the time to show itself.
    EXPECT_TRUE(quick->hasScheduledShow());
    EXPECT_FALSE(quick->window()->isVisible());
    quick->hideProcessingWindow();
    testsupport::spinEventLoop(50);
    EXPECT_FALSE(quick->window()->isVisible());
    EXPECT_FALSE(quick->progress());

    // Left running: shown after the turn, indeterminate, not cancellable,
    // and closed by hideProcessingWindow.
    auto slow = create<QORProcessingWindowController>();
    auto unknown = create<QORProgress>(-1);
    unknown->setCancellable(false);
    slow->showProcessingWindowWithProgress(unknown, nullptr);
    ASSERT_TRUE(testsupport::spinUntil([&] { return slow->window()->isVisible(); }));
    EXPECT_TRUE(slow->progressBar()->isIndeterminate());
    EXPECT_FALSE(slow->cancelButton()->isEnabled());
    // Counting never completes an indeterminate progress.
    unknown->setCompletedUnitCount(5);
    testsupport::spinEventLoop(20);
    EXPECT_TRUE(slow->window()->isVisible());
    slow->window()->widget()->grab().toImage().save(
        testsupport::screenshotPath(QStringLiteral("processing-window.png")));
    slow->hideProcessingWindow();
    EXPECT_FALSE(slow->window()->isVisible());
}

// Missing arguments throw, whereas a call from the wrong thread is logged and ignored. An
// exception leaving the thread's function would end the whole program.
TEST(ProcessingWindow, MisuseIsRefused)
{
    auto controller = create<QORProcessingWindowController>();
    EXPECT_THROW(
        controller->beginProcessingSheetForWindow(nullptr, create<QORProgress>(1), nullptr),
        Exception);
    EXPECT_THROW(controller->showProcessingWindowWithProgress(nullptr, nullptr), Exception);

    testsupport::LogCapture logCapture;
    auto progress = create<QORProgress>(10);
    // Joined at once, so the log line has been written before the captured lines are read.
    std::thread([&] { controller->showProcessingWindowWithProgress(progress, nullptr); }).join();
    const QStringList logged = logCapture.lines();
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(
        logged[0].contains("It is not allowed to invoke this method from a concurrent thread."));
    EXPECT_FALSE(controller->progress());
    EXPECT_FALSE(controller->hasScheduledShow());
}

// The weak pointer shows whether the progress, which outlives the inner scope, still holds a
// strong reference to the controller.
TEST(ProcessingWindow, ProgressDoesNotKeepTheControllerAlive)
{
    auto progress = create<QORProgress>(10);
    std::weak_ptr<QORProcessingWindowController> weak;
    {
        auto controller = create<QORProcessingWindowController>();
        weak = controller;
        controller->showProcessingWindowWithProgress(progress, nullptr);
        controller->hideProcessingWindow();
    }
    // Queued work might still hold the controller, so the loop is drained before the weak pointer
    // is checked.
    testsupport::spinEventLoop(20);
    EXPECT_TRUE(weak.expired());
    progress->cancel(); // reaches nobody, harmlessly
}

} // namespace
