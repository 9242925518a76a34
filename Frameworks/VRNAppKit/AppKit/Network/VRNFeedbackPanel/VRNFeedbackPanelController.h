#pragma once

#include "AppKit/Network/VRNFormPost.h"

#include "Documents/WindowController.h"

#include <QUrl>

#include <functional>

class QComboBox;
class QPlainTextEdit;
namespace platform {
class Button;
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

protected:
    void loadWindow() override;
    void windowDidLoad() override;

private:
    void finishSending(const VRNFormPost::Reply &reply);

    QUrl m_endpoint;
    int m_timeoutMs = 30000;
    bool m_sending = false;
    QComboBox *m_subject = nullptr;
    QPlainTextEdit *m_message = nullptr;
    std::shared_ptr<platform::TextField> m_email;
    std::shared_ptr<platform::Button> m_copy;
    std::shared_ptr<platform::Button> m_send;
};
