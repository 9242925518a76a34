/*
 * Shows the view of a hosted controller above a bar with Cancel and OK, and turns either button
 * into a response code. The window and its buttons are made in loadWindow; hosting a controller
 * then sizes the window and places the buttons. OK, Cancel and the close button all end in finish,
 * which knows whether the window runs as a sheet or modally. The answer reaches the caller as
 * runModal's return value or through the sheet's completion handler.
 */
#include "Dialogs/VRNAbstractDialogWindowController/VRNAbstractDialogWindowController.h"

#include "VRNSorvinaAppKit.h"

#include "Documents/ViewController.h"
#include "Interface/Application.h"
#include "Interface/Button.h"
#include "Interface/Window.h"

using namespace platform;

// The action names must equal the strings given to the buttons in loadWindow, or a click finds no
// method.
PLATFORM_DEFINE_CLASS(VRNAbstractDialogWindowController, [](Class &c) {
    c.setVersion(1);
    c.addAction(QStringLiteral("ok:"), &VRNAbstractDialogWindowController::ok);
    c.addAction(QStringLiteral("cancel:"), &VRNAbstractDialogWindowController::cancel);
})

namespace {
// The buttons stand at y 16 and are 30 high, so they end at 46 and leave 10 free below the hosted
// view.
constexpr double DialogButtonBarHeight = 56;
constexpr double DialogEmptyWidth = 320;
constexpr double DialogEmptyHeight = 80;
} // namespace

void VRNAbstractDialogWindowController::loadWindow()
{
    auto made =
        create<Window>(Rect(0, 0, DialogEmptyWidth, DialogEmptyHeight + DialogButtonBarHeight),
                       TitledWindowMask | ClosableWindowMask);
    made->setContentSize({DialogEmptyWidth, DialogEmptyHeight + DialogButtonBarHeight});
    const auto self = shared_from_this();
    // The x of 0 is only a start; setAccessoryViewController places both buttons once the width is
    // known.
    m_cancelButton = create<Button>(
        Rect(0, 16, 84, 30),
        VRNSorvinaAppKit::localizedString(QStringLiteral("Cancel"),
                                          QStringLiteral("VRNDocumentGridEditorAdditional")));
    m_cancelButton->setAction(QStringLiteral("cancel:"));
    m_cancelButton->setKeyEquivalentEscape(true);
    m_okButton = create<Button>(
        Rect(0, 16, 84, 30),
        VRNSorvinaAppKit::localizedString(QStringLiteral("OK"),
                                          QStringLiteral("VRNDocumentGridEditorAdditional")));
    m_okButton->setAction(QStringLiteral("ok:"));
    m_okButton->setKeyEquivalentReturn(true);
    for (const auto &button : {m_cancelButton, m_okButton}) {
        button->setTarget(self);
        made->contentView()->addSubview(button);
    }
    setWindow(made);
}

void VRNAbstractDialogWindowController::setAccessoryViewController(
    const std::shared_ptr<ViewController> &controller)
{
    // The window is asked for first, because loadWindow makes the buttons that are moved below.
    const WindowPtr shown = window();
    // Asking an unloaded controller for its view would load it just to take it away, hence the
    // check.
    if (m_accessory && m_accessory->isViewLoaded())
        m_accessory->view()->removeFromSuperview();
    m_accessory = controller;
    Size size(DialogEmptyWidth, DialogEmptyHeight);
    ViewPtr view = controller ? controller->view() : nullptr;
    if (view)
        size = view->frame().size;
    // The minimum of 220 leaves room for both buttons: Cancel then spans 28 to 112 and OK 120 to
    // 204. At a width of 400 they start at 208 and 300.
    const double width = std::max(size.width, 220.0);
    // The top and left edges stay; the window grows or shrinks downwards.
    const Rect before = shown->frame();
    shown->setContentSize({width, size.height + DialogButtonBarHeight});
    if (const Rect after = shown->frame(); after.origin != before.origin)
        shown->setFrame(Rect(before.origin, after.size), shown->isVisible());
    m_cancelButton->setFrameOrigin({width - 192, 16});
    m_okButton->setFrameOrigin({width - 100, 16});
    if (view) {
        // The view's frame counts from the bottom, so this puts it directly above the button bar.
        view->setFrameOrigin({0, DialogButtonBarHeight});
        shown->contentView()->addSubview(view);
    }
    if (controller && !controller->title().isEmpty())
        shown->setTitle(controller->title());
    // A controller that is no VRNDialogEditing can be hosted too; it then has no say in the first
    // responder, OK or Cancel.
    const auto *editing = dynamic_cast<const VRNDialogEditing *>(controller.get());
    if (const ViewPtr first = editing ? editing->initialFirstResponder() : nullptr) {
        if (shown->isVisible())
            shown->makeFirstResponder(first);
        else
            shown->setInitialFirstResponder(first);
    }
}

long VRNAbstractDialogWindowController::runModal()
{
    const WindowPtr shown = window();
    shown->center();
    // The key window must be read before the modal run, which makes the dialog key.
    const auto app = Application::sharedApplication();
    // The window that had the keyboard gets it back when the dialog ends.
    const WindowPtr previous = app->keyWindow();
    const long response = app->runModalForWindow(shown);
    // The earlier window may have been closed or hidden during the run, and must not be brought
    // back then.
    if (previous && previous != shown && previous->isVisible())
        previous->makeKeyAndOrderFront(nullptr);
    return response;
}

void VRNAbstractDialogWindowController::beginSheetModalForWindow(
    const std::shared_ptr<Window> &parent, std::function<void(long)> completionHandler)
{
    parent->beginSheet(window(), std::move(completionHandler));
}

// A sheet is ended by its parent, which hands on the response. Otherwise the window is hidden and
// the modal run stopped, so that OK makes runModal return -1000.
void VRNAbstractDialogWindowController::finish(long response)
{
    const WindowPtr shown = window();
    if (const auto parent = shown->sheetParent()) {
        parent->endSheet(shown, response);
        return;
    }
    shown->orderOut(nullptr);
    Application::sharedApplication()->stopModalWithCode(response);
}

void VRNAbstractDialogWindowController::ok(Object *)
{
    // A refused commit returns before finish, so the window stays open and the run or sheet goes
    // on.
    if (auto *editing = dynamic_cast<VRNDialogEditing *>(m_accessory.get()))
        if (!editing->commitEditing())
            return;
    finish(ModalResponseStop);
}

bool VRNAbstractDialogWindowController::windowShouldClose(Window &)
{
    // The close button is Cancel: the hosted controller discards its edits
    // and the modal run (or the sheet's parent) hears Cancel's answer.
    cancel(nullptr);
    // The answer is false because finish has already taken the window off the screen; it is not
    // closed as well, and can be shown again.
    return false;
}

void VRNAbstractDialogWindowController::cancel(Object *)
{
    if (auto *editing = dynamic_cast<VRNDialogEditing *>(m_accessory.get()))
        editing->discardEditing();
    finish(ModalResponseAbort);
}
