/*
 * These tests check how reported errors are gathered and put out: errors of one turn of the event
 * loop wait in the tracker of their thread, then go to the log as one batch with a single beep.
 * Log and beeps are captured, and the event loop is spun by hand to decide when a batch is due.
 */
#include "Foundation/RunLoop.h"
#include "Foundation/VRNErrorTracker/VRNErrorTracker.h"
#include "Interface/Alert.h"
#include "Runtime/Log.h"

#include "LogCapture.h"
#include "TestSupport.h"

#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Captures log entries and beeps for the length of a test.
class ReportCapture
{
public:
    ReportCapture()
    {
        // The handler captures this, so the destructor has to put the previous one back before the
        // object is gone.
        m_previousBeep = platform::setBeepHandler([this] { ++beeps; });
    }
    ~ReportCapture() { platform::setBeepHandler(m_previousBeep); }
    QStringList entries() const { return m_log.lines(); }
    int beeps = 0;

private:
    testsupport::LogCapture m_log;
    platform::BeepHandler m_previousBeep;
};

class ErrorTrackerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The tracker belongs to the thread running the test. Reports that pass a null tracker are
        // expected to reach it as well.
        tracker = VRNErrorTracker::addTrackerToThread(QThread::currentThread());
    }
    std::shared_ptr<VRNErrorTracker> tracker;
};

} // namespace

TEST_F(ErrorTrackerTest, ErrorsOfOneTurnAreReportedAsOneBatch)
{
    ReportCapture capture;
    ASSERT_EQ(VRNErrorTracker::currentTracker(), tracker);
    for (int i = 0; i < 3; ++i)
        VRN_REPORT_ERROR(tracker, &tracker->objectClass(), QStringLiteral("broken %1").arg(i));
    EXPECT_TRUE(capture.entries().isEmpty()) << "reported before the turn ended";
    testsupport::spinEventLoop();

    // One header and three errors make four entries, while the beep below sounds once for the
    // whole batch.
    ASSERT_EQ(capture.entries().size(), 4);
    EXPECT_EQ(capture.entries()[0], "\n--------------------------\nNumber of errors tacked:3\n"
                                    "--------------------------\n");
    EXPECT_TRUE(capture.entries()[1].startsWith("\nError:\n  in file:"));
    EXPECT_TRUE(capture.entries()[1].contains("ErrorTrackerTests.cpp class:VRNErrorTracker \n"));
    EXPECT_TRUE(
        capture.entries()[3].endsWith("description:broken 2\n--------------------------\n"));
    EXPECT_EQ(capture.beeps, 1);
    EXPECT_TRUE(tracker->errors().isEmpty());

    // The next error starts a new batch with its own header.
    VRN_REPORT_ERROR(nullptr, nullptr, QStringLiteral("again"));
    testsupport::spinEventLoop();
    // The four old entries stay in the capture; a new header and one error make six.
    ASSERT_EQ(capture.entries().size(), 6);
    EXPECT_TRUE(capture.entries()[4].contains("Number of errors tacked:1\n"));
    EXPECT_EQ(capture.beeps, 2);
}

TEST_F(ErrorTrackerTest, LevelsNameTheirEntries)
{
    struct Case
    {
        qint64 level;
        const char *heading;
    };
    // Level -7 has no heading of its own and falls back to the one for notes. The percent sign in
    // the text has to come through unchanged.
    for (const Case &c : {Case{0, "\nError:\n"}, Case{1, "\nWarning:\n"}, Case{2, "\nNote:\n"},
                          Case{-7, "\nNote:\n"}}) {
        VRNError error(c.level, "/src/File.cpp", 42, nullptr, &VRNError::staticClass(),
                       "doIt:", "100% wrong");
        EXPECT_EQ(error.description(),
                  QString::fromUtf8(c.heading) +
                      "  in file:/src/File.cpp class:VRNError \n  selector:doIt: in line:42 \n"
                      "  description:100% wrong");
    }
}

TEST_F(ErrorTrackerTest, ReportRunsInsideANestedModalLoop)
{
    ReportCapture capture;
    bool reportedInsideModal = false;
    QEventLoop modal;
    QObject timerScope; // the timer ends with this scope, never after its locals
    QTimer::singleShot(0, &timerScope, [&] {
        VRN_REPORT_ERROR(nullptr, nullptr, QStringLiteral("while modal"));
        // The check runs inside the modal loop, 50 ms later and before it quits, so a report held
        // back until the loop ended would be noticed.
        QTimer::singleShot(50, &modal, [&] {
            reportedInsideModal = capture.beeps == 1;
            modal.quit();
        });
    });
    QObject timerScope2; // the timer ends with this scope, never after its locals
    QTimer::singleShot(0, &timerScope2, [&] {
        platform::RunLoop::ModeScope scope(platform::ModalPanelRunLoopMode);
        modal.exec();
    });
    // The wait has to be longer than the 50 ms of the inner timer.
    testsupport::spinEventLoop(200);
    EXPECT_TRUE(reportedInsideModal);
}

TEST(ErrorTrackerThreads, ThreadWithoutTrackerLeavesNoTrace)
{
    ReportCapture capture;
    // Starting with true means the check fails if the thread's code never ran.
    bool hadTracker = true;
    QThread *thread = QThread::create([&] {
        hadTracker = VRNErrorTracker::currentTracker() != nullptr;
        VRN_REPORT_ERROR(nullptr, nullptr, QStringLiteral("lost"));
    });
    thread->start();
    // The thread writes to locals of this test, so it has to end before they are read or go away.
    thread->wait();
    delete thread;
    // One spin of the main loop gives a report that strayed to this thread the chance to show up.
    testsupport::spinEventLoop();
    EXPECT_FALSE(hadTracker);
    EXPECT_TRUE(capture.entries().isEmpty());
    EXPECT_EQ(capture.beeps, 0);
}
