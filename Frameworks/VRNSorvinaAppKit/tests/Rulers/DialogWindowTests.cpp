// The generic dialog window: it takes the size of the hosted view with its
// top and left edges in place, the hosted controller's first responder, and
// OK and Cancel end it with their responses, OK only when the controller
// commits.

#include "Dialogs/VRNAbstractDialogWindowController/VRNAbstractDialogWindowController.h"

#include "Documents/ViewController.h"
#include "Interface/Application.h"
#include "Interface/Button.h"
#include "Interface/TextField.h"
#include "Interface/Window.h"
#include "Text/TextView.h"

#include "TestSupport.h"

#include <QPointer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace platform;

namespace {

class HostedDialogForm : public ViewController, public VRNDialogEditing
{
    PLATFORM_OBJECT(HostedDialogForm, ViewController)

public:
    bool commits = true;
    int discarded = 0;
    double height = 100;
    std::shared_ptr<TextField> field;
    bool commitEditing() override { return commits; }
    void discardEditing() override { ++discarded; }
    std::shared_ptr<View> initialFirstResponder() const override { return field; }

protected:
    void loadView() override
    {
        auto content = create<View>(Rect(0, 0, 300, height));
        field = create<TextField>(Rect(10, 10, 200, 24));
        content->addSubview(field);
        setView(content);
    }
};

} // namespace

PLATFORM_DEFINE_CLASS(HostedDialogForm, [](Class &) {})

TEST(DialogWindow, HostingKeepsTheTopLeftAndGivesTheFirstResponder)
{
    const auto dialog = create<VRNAbstractDialogWindowController>();
    auto small = create<HostedDialogForm>();
    dialog->setAccessoryViewController(small);
    const WindowPtr window = dialog->window();
    window->setFrame(Rect(Point(120, 90), window->frame().size));
    const Rect before = window->frame();

    auto tall = create<HostedDialogForm>();
    tall->height = 200;
    dialog->setAccessoryViewController(tall);
    const Rect after = window->frame();
    EXPECT_EQ(after.origin, before.origin);
    EXPECT_EQ(after.size.height, before.size.height + 100);
    EXPECT_FALSE(small->view()->superview());
    window->makeKeyAndOrderFront(nullptr);
    testsupport::spinEventLoop(100);
    const auto first = window->firstResponder();
    EXPECT_TRUE(first == tall->field ||
                (tall->field->currentEditor() && first.get() == tall->field->currentEditor()));
    window->orderOut(nullptr);
}

// Run modally: OK with a controller that does not commit keeps the dialog
// open; Cancel discards and ends with -1001, OK with -1000.
TEST(DialogWindow, OKNeedsTheControllerToCommitAndCancelAlwaysEnds)
{
    const auto app = Application::sharedApplication();
    struct Case
    {
        bool commits;
        bool pressOK;
        long response;
        int discarded;
    };
    for (const Case &c :
         {Case{true, true, -1000, 0}, Case{false, true, -1001, 1}, Case{false, false, -1001, 1}}) {
        SCOPED_TRACE(testing::Message() << c.commits << c.pressOK);
        const auto dialog = create<VRNAbstractDialogWindowController>();
        auto form = create<HostedDialogForm>();
        form->commits = c.commits;
        dialog->setAccessoryViewController(form);
        bool stayedOpen = false;
        QObject timerScope; // the timer ends with this scope, never after its locals
        QTimer::singleShot(200, &timerScope, [&] {
            if (c.pressOK) {
                dialog->ok(nullptr);
                stayedOpen = dialog->window()->isVisible();
            }
            if (!c.commits || !c.pressOK)
                dialog->cancel(nullptr);
        });
        EXPECT_EQ(dialog->runModal(), c.response);
        EXPECT_EQ(form->discarded, c.discarded);
        if (c.pressOK) {
            EXPECT_EQ(stayedOpen, !c.commits);
        }
    }
}

// A dialog ended with its OK or Cancel button is freed once its caller lets
// go: the controller, its window and widgets, the hosted form and its field.
TEST(DialogWindow, AnEndedDialogIsFreedWithWhatItHosts)
{
    for (const bool pressOK : {true, false}) {
        SCOPED_TRACE(pressOK ? "OK" : "Cancel");
        std::weak_ptr<VRNAbstractDialogWindowController> weakDialog;
        std::weak_ptr<Window> weakWindow;
        std::weak_ptr<HostedDialogForm> weakForm;
        std::weak_ptr<TextField> weakField;
        QPointer<QWidget> host;
        {
            const auto dialog = create<VRNAbstractDialogWindowController>();
            auto form = create<HostedDialogForm>();
            dialog->setAccessoryViewController(form);
            weakDialog = dialog;
            weakWindow = dialog->window();
            weakForm = form;
            weakField = form->field;
            host = dialog->window()->widget();
            const auto button = pressOK ? dialog->okButton() : dialog->cancelButton();
            QTimer::singleShot(100, [button] {
                QWidget *widget = button->controlWidget();
                QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
            });
            EXPECT_EQ(dialog->runModal(), pressOK ? -1000 : -1001);
        }
        testsupport::spinEventLoop(20);
        EXPECT_TRUE(weakDialog.expired());
        EXPECT_TRUE(weakWindow.expired());
        EXPECT_TRUE(weakForm.expired());
        EXPECT_TRUE(weakField.expired());
        EXPECT_TRUE(host.isNull());
    }
}
