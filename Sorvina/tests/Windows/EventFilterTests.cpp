#include "ShellWindowTestSupport.h"
#include "TestSupport.h"

#include "Shell/SorvinaFlippedView.h"
#include "SorvinaApplication/SorvinaApplication.h"

#include "Interface/Application.h"
#include "Interface/ScrollView.h"
#include "Interface/Window.h"

#include <QApplication>
#include <QWheelEvent>
#include <QWidget>

#include <gtest/gtest.h>

using namespace platform;

namespace {

// A wheel turn over a view, near its top left corner (which shows), as the
// screen delivers it.
void turnWheelOver(const View &view, int pixels, Qt::KeyboardModifiers modifiers)
{
    QWidget *widget = view.widget();
    const QPointF local(30, 30);
    QWheelEvent wheel(local, widget->mapToGlobal(local), QPoint(0, pixels), QPoint(0, pixels * 3),
                      Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &wheel);
    testsupport::spinEventLoop(20);
}

} // namespace

// The wheel over a scroll view that cannot scroll vertically scrolls the
// enclosing one that can; with Command held the inner one gets it. Over a
// view outside any scroll view the event takes the normal road.
TEST(ApplicationEvents, TheWheelScrollsTheNearestScrollViewThatCan)
{
    SHELL_ON_X_SERVER();
    shelltest::delegate();
    ASSERT_TRUE(std::dynamic_pointer_cast<SorvinaApplication>(Application::sharedApplication()));
    auto window = create<Window>(Rect(0, 0, 400, 300), TitledWindowMask | ClosableWindowMask);
    auto content = create<SorvinaFlippedView>(Rect(0, 0, 400, 300));
    auto outer = create<ScrollView>(Rect(0, 0, 300, 300));
    outer->setHasVerticalScroller(true);
    auto tall = create<SorvinaFlippedView>(Rect(0, 0, 280, 2000));
    auto inner = create<ScrollView>(Rect(20, 20, 200, 150));
    inner->setHasHorizontalScroller(true);
    auto wide = create<SorvinaFlippedView>(Rect(0, 0, 800, 600));
    inner->setDocumentView(wide);
    tall->addSubview(inner);
    outer->setDocumentView(tall);
    content->addSubview(outer);
    auto beside = create<SorvinaFlippedView>(Rect(310, 10, 80, 80));
    content->addSubview(beside);
    window->setContentView(content);
    window->makeKeyAndOrderFront(nullptr);
    ASSERT_TRUE(shelltest::waitForWindow(*window));

    const double innerTop = inner->documentVisibleRect().origin.y;
    turnWheelOver(*wide, -40, Qt::NoModifier);
    const double afterFirst = outer->documentVisibleRect().origin.y;
    EXPECT_GT(afterFirst, 0);
    EXPECT_EQ(inner->documentVisibleRect().origin.y, innerTop);

    turnWheelOver(*wide, -40, Qt::ControlModifier);
    EXPECT_EQ(outer->documentVisibleRect().origin.y, afterFirst);
    EXPECT_GT(inner->documentVisibleRect().origin.y, innerTop);

    turnWheelOver(*beside, -40, Qt::NoModifier);
    EXPECT_EQ(outer->documentVisibleRect().origin.y, afterFirst);
    window->close();
}
