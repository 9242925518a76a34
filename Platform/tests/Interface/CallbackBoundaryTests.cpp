#include "InterfaceTestSupport.h"

#include "Graphics/Color.h"
#include "Graphics/GraphicsContext.h"
#include "Interface/GuardedApplication.h"
#include "Interface/View.h"
#include "Runtime/Exception.h"
#include "Runtime/FailureReport.h"
#include "Runtime/Log.h"

#include "LogCapture.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>

#include <gtest/gtest.h>

using namespace platform;

namespace {

using testsupport::LogCapture;

// A view whose drawing breaks a precondition after it has begun to draw.
class ThrowingDrawView : public View
{
    PLATFORM_OBJECT(ThrowingDrawView, View)
    using View::View;
    void drawRect(const Rect &, GraphicsContext &context) override
    {
        ++draws;
        context.setFillColor(Color::deviceRGB(1, 0, 0));
        context.fillRect(bounds());
        if (throwing)
            throw Exception(QStringLiteral("NSInternalInconsistencyException"), reason);
    }
    int draws = 0;
    bool throwing = true;
    QString reason = QStringLiteral("drawing found its model gone");
};

PLATFORM_DEFINE_CLASS(ThrowingDrawView, [](Class &) {})

} // namespace

// Everything Qt calls back ends at the application object's boundary: the
// exception is logged with what was being done, that callback ends, and the
// event loop goes on to the next one.
TEST(CallbackBoundary, ExceptionsFromDrawingTimersAndQueuedCallsEndOnlyThatCallback)
{
    ASSERT_NE(dynamic_cast<GuardedApplication *>(QCoreApplication::instance()), nullptr);
    auto window = interfacetest::shownWindow(300, 200);
    auto view = create<ThrowingDrawView>(Rect(10, 10, 100, 100));
    window->contentView()->addSubview(view);
    LogCapture log;
    const int before = GuardedApplication::endedCallbackCount();

    view->setNeedsDisplay(true);
    ASSERT_TRUE(testsupport::spinUntil([&] { return view->draws > 0; }));

    bool afterTimer = false;
    QTimer::singleShot(0, [] {
        throw Exception(QStringLiteral("NSRangeException"), QStringLiteral("timer slot threw"));
    });
    QTimer::singleShot(5, [&] { afterTimer = true; });
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [] {
            throw Exception(QStringLiteral("NSGenericException"),
                            QStringLiteral("queued call threw"));
        },
        Qt::QueuedConnection);
    ASSERT_TRUE(testsupport::spinUntil([&] { return afterTimer; }));
    testsupport::spinEventLoop(20);

    EXPECT_GE(GuardedApplication::endedCallbackCount() - before, 3);
    const QString all = log.lines().join(QLatin1Char('\n'));
    EXPECT_TRUE(all.contains(QStringLiteral("drawing found its model gone"))) << qPrintable(all);
    EXPECT_TRUE(all.contains(QStringLiteral("timer slot threw"))) << qPrintable(all);
    EXPECT_TRUE(all.contains(QStringLiteral("queued call threw"))) << qPrintable(all);
    EXPECT_TRUE(all.contains(QStringLiteral("Paint"))) << qPrintable(all);

    // The view draws again once its model is back: the failed drawing left
    // nothing behind that stops the next one (its Cairo objects are freed on
    // the way out, which the sanitized suite's leak check sees).
    const int draws = view->draws;
    view->throwing = false;
    view->setNeedsDisplay(true);
    ASSERT_TRUE(testsupport::spinUntil([&] { return view->draws > draws; }));
    EXPECT_TRUE(view->rectsBeingDrawn().empty());
    window->close();
}

// Qt calls the slots of its window-system signals directly, outside any
// event: connected through the guard, an exception there ends only that
// slot, as at every other boundary.
TEST(CallbackBoundary, SlotsOfWindowSystemSignalsEndAtTheSameBoundary)
{
    LogCapture log;
    const int before = GuardedApplication::endedCallbackCount();
    auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    ASSERT_NE(application, nullptr);
    int focusChanges = 0;
    const auto focus = QObject::connect(
        application, &QGuiApplication::focusWindowChanged, application, [&](QWindow *) {
            GuardedApplication::guard(QStringLiteral("a focus slot"), [&] {
                ++focusChanges;
                throw Exception(QStringLiteral("NSInternalInconsistencyException"),
                                QStringLiteral("focus slot threw"));
            });
        });
    const auto state =
        QObject::connect(application, &QGuiApplication::applicationStateChanged, application,
                         [](Qt::ApplicationState) {
                             GuardedApplication::guard(QStringLiteral("a state slot"), [] {
                                 throw Exception(QStringLiteral("NSGenericException"),
                                                 QStringLiteral("state slot threw"));
                             });
                         });

    auto first = interfacetest::shownWindow(200, 100);
    auto second = interfacetest::shownWindow(200, 100);
    first->makeKeyAndOrderFront(nullptr);
    ASSERT_TRUE(testsupport::spinUntil([&] { return focusChanges > 0; }));
    // The state's signal as the window system sends it.
    EXPECT_NO_THROW(Q_EMIT application->applicationStateChanged(Qt::ApplicationInactive));
    second->makeKeyAndOrderFront(nullptr);
    testsupport::spinEventLoop(50);

    QObject::disconnect(focus);
    QObject::disconnect(state);
    EXPECT_GE(GuardedApplication::endedCallbackCount() - before, 2);
    const QString all = log.lines().join(QLatin1Char('\n'));
    EXPECT_TRUE(all.contains(QStringLiteral("a focus slot"))) << qPrintable(all);
    EXPECT_TRUE(all.contains(QStringLiteral("state slot threw"))) << qPrintable(all);
    // Each kind is logged once, however often it comes back.
    EXPECT_EQ(all.count(QStringLiteral("focus slot threw")), 1) << qPrintable(all);
    first->close();
    second->close();
}

// A view whose drawing fails fails at every paint: the failure is logged
// once and handed once to the failure handler, after the paint has ended.
TEST(CallbackBoundary, EachKindOfFailureIsLoggedAndToldOnce)
{
    QStringList told;
    bool toldDuringPaint = false;
    auto window = interfacetest::shownWindow(300, 200);
    auto view = create<ThrowingDrawView>(Rect(10, 10, 100, 100));
    const auto previous = setFailureHandler([&](const QString &reason) {
        told << reason;
        toldDuringPaint = !view->rectsBeingDrawn().empty();
    });
    LogCapture log;
    view->reason = QStringLiteral("the page's layer went away");
    window->contentView()->addSubview(view);
    for (int i = 0; i < 4; ++i) {
        const int draws = view->draws;
        view->setNeedsDisplay(true);
        ASSERT_TRUE(testsupport::spinUntil([&] { return view->draws > draws; }));
    }
    ASSERT_TRUE(testsupport::spinUntil([&] { return !told.isEmpty(); }));
    testsupport::spinEventLoop(20);
    setFailureHandler(previous);

    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].contains(view->reason)) << qPrintable(told[0]);
    EXPECT_FALSE(toldDuringPaint);
    const QString all = log.lines().join(QLatin1Char('\n'));
    EXPECT_EQ(all.count(view->reason), 1) << qPrintable(all);
    window->close();
}
