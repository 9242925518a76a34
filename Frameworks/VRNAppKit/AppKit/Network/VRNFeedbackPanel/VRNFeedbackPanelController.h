#pragma once

#include "AppKit/Network/VRNFormPost.h"

#include "Documents/WindowController.h"
#include "Foundation/NotificationCenter.h"

#include <QUrl>

#include <QList>

#include <functional>
#include <memory>

class QComboBox;
class QPlainTextEdit;
namespace platform {
class Button;
class Document;
class Editor;
class MenuItem;
class TextField;
class View;
} // namespace platform

extern const QString VRNFeedbackPanelControllereMailAddressDefaultKey;
extern const QString VRNFeedbackPanelControllerSendMeACopyDefaultKey;

// The feedback window: the user picks or types a subject, gives an e-mail
// address and a message and chooses whether a copy should come back. Send
// posts it all, with the application and system versions, to the maker's
// feedback service as a multipart form, off the interface thread and with a
// time limit, and then tells the user whether the service took it: only a
// successful HTTP answer counts as sent.
class VRNFeedbackPanelController : public platform::WindowController
{
    PLATFORM_OBJECT(VRNFeedbackPanelController, platform::WindowController)

    static std::shared_ptr<VRNFeedbackPanelController> sharedController();
    VRNFeedbackPanelController();
    ~VRNFeedbackPanelController() override;

    // Shows the window, or hides it when it is the visible key window.
    void toggleVRNFeedbackPanel(platform::Object *sender);
    // Gives the toggle command its title ("Show …" or "Hide …").
    bool validateMenuItem(platform::MenuItem &item);
    void sendFeedbackButtonAction(platform::Object *sender);

    QUrl endpointURL() const;
    void setEndpointURL(const QUrl &url) { m_endpoint = url; }
    void setTimeout(int milliseconds) { m_timeoutMs = milliseconds; }
    // Called after the result alert of a send (true when the service took it).
    std::function<void(bool sent)> sendFinished;
    bool isSending() const { return m_sending; }

    // The window's fields.
    QComboBox *subjectField() const { return m_subject; }
    std::shared_ptr<platform::TextField> emailField() const { return m_email; }
    QPlainTextEdit *messageText() const { return m_message; }
    std::shared_ptr<platform::Button> sendMeACopyButton() const { return m_copy; }
    std::shared_ptr<platform::Button> sendButton() const { return m_send; }

    // Window tracking, as an inspector panel follows the main window (it
    // starts when the window loads). A window becoming main whose controller
    // wants objects inspected is recorded as the last window asked to
    // inspect; switching applications remembers the main window and comes
    // back to it. When the recorded window closes, the edit that the
    // document object controller holds is committed (unless the controller
    // was invalidated) and the record is cleared. Windows are held weakly.
    std::shared_ptr<platform::Window> lastWindowAskedToInspect() const
    {
        return m_lastWindowAskedToInspect.lock();
    }
    std::shared_ptr<platform::Window> lastMainWindowBeforeAppSwitch() const
    {
        return m_lastMainWindowBeforeAppSwitch.lock();
    }
    bool isInspectionQueued() const { return m_inspectionQueued; }
    bool isListeningForNotifications() const { return !m_tokens.isEmpty(); }
    // Records the window; with queue, one pass on the main run loop clears
    // the queued flag (onlyIfVisible is not used).
    void inspectWindow(const std::shared_ptr<platform::Window> &window, bool queue,
                       bool onlyIfVisible);
    // Not owned: the controller of the inspected document's pending edit.
    void setDocumentObjectController(const std::shared_ptr<platform::Editor> &controller)
    {
        m_documentObjectController = controller;
    }
    std::shared_ptr<platform::Document> inspectedDocument() const
    {
        return m_inspectedDocument.lock();
    }
    void setInspectedDocument(const std::shared_ptr<platform::Document> &document)
    {
        m_inspectedDocument = document;
    }
    void invalidate() { m_invalidated = true; }
    bool isInvalidated() const { return m_invalidated; }

protected:
    void loadWindow() override;
    void windowDidLoad() override;

private:
    void finishSending(const VRNFormPost::Reply &reply);
    void listenForWindowChanges();
    void anyWindowWillClose(const std::shared_ptr<platform::Window> &closing);

    QUrl m_endpoint;
    int m_timeoutMs = 30000;
    bool m_sending = false;
    QComboBox *m_subject = nullptr;
    QPlainTextEdit *m_message = nullptr;
    std::shared_ptr<platform::TextField> m_email;
    std::shared_ptr<platform::Button> m_copy;
    std::shared_ptr<platform::Button> m_send;

    std::weak_ptr<platform::Window> m_lastWindowAskedToInspect;
    std::weak_ptr<platform::Window> m_lastMainWindowBeforeAppSwitch;
    std::weak_ptr<platform::Document> m_inspectedDocument;
    std::weak_ptr<platform::Editor> m_documentObjectController;
    bool m_inspectionQueued = false;
    bool m_invalidated = false;
    QList<platform::NotificationCenter::ObserverToken> m_tokens;
};
