#pragma once

#include "Documents/WindowController.h"

#include <functional>
#include <memory>

namespace platform {
class Button;
class View;
class ViewController;
class Window;
} // namespace platform

// What a view controller hosted in the dialog window offers: OK commits its
// edits (false keeps the dialog open), Cancel discards them.
class VRNDialogEditing
{
public:
    virtual ~VRNDialogEditing() = default;
    virtual bool commitEditing() = 0;
    virtual void discardEditing() {}
    // The view that takes the keyboard when the dialog shows; null leaves
    // the window's own choice.
    virtual std::shared_ptr<platform::View> initialFirstResponder() const { return nullptr; }
};

// A dialog window with OK and Cancel that hosts any view controller: the
// window takes the controller's view (the window sized around it with the
// buttons below), its title and its initial first responder, and runs
// application-modal or as a sheet. OK asks the hosted controller to commit
// (a controller that is a VRNDialogEditing), Cancel to discard; the window
// knows nothing of documents. OK ends with ModalResponseStop (-1000), Cancel
// with ModalResponseAbort (-1001). Escape and the window's close button
// cancel as the Cancel button does: a dialog left by either never keeps its
// modal session running behind a hidden window.
//
// Lives as long as its owner keeps it; it may host one controller after
// another. Main thread.
class VRNAbstractDialogWindowController : public platform::WindowController
{
    PLATFORM_OBJECT(VRNAbstractDialogWindowController, platform::WindowController)

public:
    std::shared_ptr<platform::ViewController> accessoryViewController() const
    {
        return m_accessory;
    }
    // Hosts the controller, replacing the one hosted before: the window
    // takes the size of its view (its top and left edges stay where they
    // are), its title and its initial first responder.
    void setAccessoryViewController(const std::shared_ptr<platform::ViewController> &controller);

    long runModal();
    void beginSheetModalForWindow(const std::shared_ptr<platform::Window> &parent,
                                  std::function<void(long)> completionHandler);

    void ok(platform::Object *sender);
    void cancel(platform::Object *sender);

    std::shared_ptr<platform::Button> okButton() const { return m_okButton; }
    std::shared_ptr<platform::Button> cancelButton() const { return m_cancelButton; }

    // WindowDelegate: the close button cancels.
    bool windowShouldClose(platform::Window &window) override;

protected:
    void loadWindow() override;

private:
    void finish(long response);

    std::shared_ptr<platform::ViewController> m_accessory;
    std::shared_ptr<platform::Button> m_okButton;
    std::shared_ptr<platform::Button> m_cancelButton;
};
