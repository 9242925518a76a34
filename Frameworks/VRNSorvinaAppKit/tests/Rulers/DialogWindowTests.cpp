// The generic dialog window: it takes the size of the hosted view with its
// top and left edges in place, the hosted controller's first responder, and
// OK and Cancel end it with their responses, OK only when the controller
// commits; Escape and the close button end it as Cancel does.

#include "Dialogs/VRNAbstractDialogWindowController/VRNAbstractDialogWindowController.h"

#include "Documents/ViewController.h"
#include "Interface/Application.h"
#include "Interface/Button.h"
#include "Interface/TextField.h"
#include "Interface/Window.h"
#include "Text/TextView.h"

#include "TestSupport.h"
#include "XServerEvents.h"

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

// Escape pressed on the X server, with the keyboard in the field being edited
// or elsewhere in the window, and the close button (the window manager's
// close asks the window as this close does) each end the modal dialog as
// Cancel does: the controller discards, the run answers -1001 and the window
// goes. Before, the close button hid the window and left its modal session
// running with nothing on screen to end it.
TEST(DialogWindow, EscapeAndTheCloseButtonCancelAsTheCancelButtonDoes)
{
    if (!testsupport::haveXdotool())
        GTEST_SKIP() << "xdotool presses the keys";
    enum class Way { EscapeInField, EscapeElsewhere, CloseButton };
    for (const Way way : {Way::EscapeInField, Way::EscapeElsewhere, Way::CloseButton}) {
        SCOPED_TRACE(int(way));
        const auto dialog = create<VRNAbstractDialogWindowController>();
        auto form = create<HostedDialogForm>();
        form->commits = false; // only Cancel's way out can end it
        dialog->setAccessoryViewController(form);
        const WindowPtr window = dialog->window();
        bool wasEditing = false;
        bool pressed = false;
        bool leftOpen = false;
        QObject timerScope; // the timers end with this scope, never after its locals
        QTimer::singleShot(400, &timerScope, [&] {
            wasEditing = form->field->currentEditor() != nullptr;
            if (way == Way::EscapeElsewhere)
                window->makeFirstResponder(nullptr);
            if (way == Way::CloseButton)
                window->widget()->close();
            else
                pressed = testsupport::xdo({QStringLiteral("key"), QStringLiteral("Escape")});
        });
        // Whatever happens, the run ends: a dialog still open is cancelled
        // here and the test fails.
        QTimer::singleShot(8000, &timerScope, [&] {
            if (window->isVisible()) {
                leftOpen = true;
                dialog->cancel(nullptr);
            }
        });
        EXPECT_EQ(dialog->runModal(), -1001);
        EXPECT_FALSE(leftOpen);
        EXPECT_FALSE(window->isVisible());
        EXPECT_EQ(form->discarded, 1);
        if (way == Way::EscapeInField) {
            EXPECT_TRUE(wasEditing) << "the field had the keyboard";
        }
        if (way != Way::CloseButton) {
            EXPECT_TRUE(pressed);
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
