#include "InterfaceTestSupport.h"

#include "Graphics/Color.h"
#include "Graphics/GraphicsContext.h"
#include "Interface/GuardedApplication.h"
#include "Interface/View.h"
#include "Runtime/Exception.h"
#include "Runtime/Log.h"

#include "LogCapture.h"
#include "TestSupport.h"

#include <QCoreApplication>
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
            throw Exception(QStringLiteral("NSInternalInconsistencyException"),
                            QStringLiteral("drawing found its model gone"));
    }
    int draws = 0;
    bool throwing = true;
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
