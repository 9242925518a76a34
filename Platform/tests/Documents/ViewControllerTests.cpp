// A view controller stands right after its view in the responder chain,
// wherever the view goes, and a controller's actions are reached from it.
#include "Documents/ViewController.h"
#include "Interface/Application.h"
#include "Interface/View.h"
#include "Interface/Window.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

class CountingController : public ViewController
{
    PLATFORM_OBJECT(CountingController, ViewController)
    int loads = 0;
    int performed = 0;
    void act(Object *) { ++performed; }

protected:
    void viewDidLoad() override { ++loads; }
};
PLATFORM_DEFINE_CLASS(CountingController, [](Class &c) {
    c.addAction(QStringLiteral("act:"), &CountingController::act);
})

TEST(ViewController, StaysRightAfterItsViewWhenTheViewMoves)
{
    Application::sharedApplication();
    auto window = create<Window>(Rect(0, 0, 300, 200), TitledWindowMask);
    auto first = create<View>(Rect(0, 0, 100, 100));
    auto second = create<View>(Rect(100, 0, 100, 100));
    window->contentView()->addSubview(first);
    window->contentView()->addSubview(second);

    auto controller = create<CountingController>();
    auto view = controller->view();
    EXPECT_EQ(controller->loads, 1);
    EXPECT_EQ(controller->view(), view);
    EXPECT_EQ(controller->loads, 1);
    EXPECT_EQ(view->nextResponder(), controller);
    EXPECT_EQ(controller->nextResponder(), nullptr);

    struct Step
    {
        const char *name;
        std::function<void()> move;
        std::shared_ptr<Responder> expectedAfterController;
    };
    const Step steps[] = {
        {"into the first view", [&] { first->addSubview(view); }, first},
        {"to the second view", [&] { second->addSubview(view); }, second},
        {"out of the hierarchy", [&] { view->removeFromSuperview(); }, nullptr},
        {"as the content view", [&] { window->setContentView(view); }, window},
    };
    for (const auto &step : steps) {
        step.move();
        EXPECT_EQ(view->nextResponder(), controller) << step.name;
        EXPECT_EQ(controller->nextResponder(), step.expectedAfterController) << step.name;
    }
    // Its actions are reached from the view.
    EXPECT_TRUE(view->tryToPerform(QStringLiteral("act:"), nullptr));
    EXPECT_EQ(controller->performed, 1);

    // A new view takes the controller; the old one links past it.
    auto other = create<View>(Rect(0, 0, 10, 10));
    first->addSubview(other);
    auto old = view;
    window->setContentView(create<View>(Rect(0, 0, 300, 200)));
    second->addSubview(old);
    controller->setView(other);
    EXPECT_EQ(old->nextResponder(), second);
    EXPECT_EQ(other->nextResponder(), controller);
    EXPECT_EQ(controller->nextResponder(), first);

    // A controller that goes away leaves its view linked to the superview.
    controller.reset();
    EXPECT_EQ(other->nextResponder(), first);
    window->close();
}

} // namespace
