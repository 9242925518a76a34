/*
 * Runs a feedback window and, beside it, keeps a record of which main window is to be inspected.
 * Loading the window builds its fields, fills them from the stored defaults and starts the
 * notification observers. A send goes from sendFeedbackButtonAction, which gathers the fields into
 * a multipart body, through a worker thread to finishSending, which reports the outcome; m_sending
 * spans that path, so one send runs at a time. The observers share two weak window references that
 * inspectWindow and anyWindowWillClose update. Callbacks hold the controller weakly, which needs a
 * controller owned by a shared_ptr.
 */
#include "VRNFeedbackPanelController.h"

#include "VRNAppKit.h"

#include "AppKit/Inspectors/VRNInspectionSet.h"
#include "Documents/Document.h"
#include "Foundation/Bundle.h"
#include "Foundation/RunLoop.h"
#include "Foundation/UserDefaults.h"
#include "Interface/Alert.h"
#include "Interface/Application.h"
#include "Interface/Button.h"
#include "Interface/Control.h"
#include "Interface/Menu.h"
#include "Interface/TextField.h"
#include "Interface/Window.h"
#include "Runtime/SharedInstance.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QSysInfo>

const QString VRNFeedbackPanelControllereMailAddressDefaultKey =
    QStringLiteral("VRNFeedbackPanelControllereMailAddressDefaultKey");
const QString VRNFeedbackPanelControllerSendMeACopyDefaultKey =
    QStringLiteral("VRNFeedbackPanelControllerSendMeACopyDefaultKey");

// The strings are how a button or menu item finds its method, so they must match, colon included,
// the ones used in loadWindow and validateMenuItem.
PLATFORM_DEFINE_CLASS(VRNFeedbackPanelController, [](platform::Class &cls) {
    cls.addAction(QStringLiteral("toggleVRNFeedbackPanel:"),
                  &VRNFeedbackPanelController::toggleVRNFeedbackPanel);
    cls.addAction(QStringLiteral("sendFeedbackButtonAction:"),
                  &VRNFeedbackPanelController::sendFeedbackButtonAction);
})

namespace {

// Goes both into the body and to the posting call; the two must agree or the receiver cannot split
// the parts.
const QString kBoundary = QStringLiteral("0xKhTmLbOuNdArY");

// A single space stands for "no translation" in the lookup and is turned into an empty string
// here, as is a missing bundle, so a caller gets either real text or nothing.
QString text(const QString &key)
{
    const auto bundle = VRNAppKit::bundle();
    const QString value =
        bundle
            ? bundle->localizedStringForKey(key, QStringLiteral(" "),
                                            QStringLiteral("VRNFeedbackPanelControllerAdditional"))
            : QString();
    return value == QLatin1String(" ") ? QString() : value;
}

QString infoValue(const QString &key)
{
    const auto bundle = platform::Bundle::mainBundle();
    return bundle ? bundle->objectForInfoDictionaryKey(key).toString() : QString();
}

// A Qt widget filling a view of its own.
template <class W> W *hostWidget(const std::shared_ptr<platform::View> &view)
{
    // The layout and the widget are both parented to the view's widget, so Qt deletes them with
    // it; the returned pointer is good only as long as the view lives.
    auto *layout = new QHBoxLayout(view->widget());
    layout->setContentsMargins(0, 0, 0, 0);
    auto *widget = new W(view->widget());
    layout->addWidget(widget);
    return widget;
}

} // namespace

std::shared_ptr<VRNFeedbackPanelController> VRNFeedbackPanelController::sharedController()
{
    return platform::sharedInstance<VRNFeedbackPanelController>();
}

VRNFeedbackPanelController::VRNFeedbackPanelController()
{
    // Fallbacks for windowDidLoad: an empty address and the copy box on, until a send stores the
    // user's own choices.
    platform::UserDefaults::standardUserDefaults()->registerDefaults(
        {{VRNFeedbackPanelControllereMailAddressDefaultKey, QString()},
         {VRNFeedbackPanelControllerSendMeACopyDefaultKey, true}});
}

VRNFeedbackPanelController::~VRNFeedbackPanelController()
{
    for (const auto &token : m_tokens)
        platform::NotificationCenter::defaultCenter()->removeObserver(token);
}

namespace {

// False for a null window and for one without a controller, since dynamic_cast of a null pointer
// gives null; callers need no check of their own.
bool wantsInspection(const platform::Window *window)
{
    return window && dynamic_cast<VRNInspectableControllerProtocol *>(
                         window->windowController().get()) != nullptr;
}

std::shared_ptr<platform::Window> applicationMainWindow()
{
    platform::Application *app = platform::Application::instance();
    return app ? app->mainWindow() : nullptr;
}

} // namespace

void VRNFeedbackPanelController::listenForWindowChanges()
{
    // The token list doubles as the "already listening" flag, so a second call cannot register the
    // observers twice.
    if (!m_tokens.isEmpty())
        return;
    using platform::NotificationPtr;
    auto center = platform::NotificationCenter::defaultCenter();
    // shared_from_this works only once a shared_ptr owns the controller, so this cannot run from
    // the constructor. The observers capture the weak pointer, so registering them does not keep
    // the controller alive.
    std::weak_ptr<VRNFeedbackPanelController> weak =
        std::static_pointer_cast<VRNFeedbackPanelController>(shared_from_this());
    // The application posts the activation notices (as their object).
    m_tokens.append(center->addObserver(
        platform::ApplicationDidBecomeActiveNotification, nullptr, [weak](const NotificationPtr &) {
            auto c = weak.lock();
            if (!c)
                return;
            // The remembered window may have been destroyed while another application was active;
            // lock then gives null and wantsInspection turns it away.
            auto remembered = c->m_lastMainWindowBeforeAppSwitch.lock();
            if (wantsInspection(remembered.get()))
                c->inspectWindow(remembered, true, true);
        }));
    m_tokens.append(center->addObserver(platform::ApplicationWillResignActiveNotification, nullptr,
                                        [weak](const NotificationPtr &) {
                                            // With no main window this stores an empty reference,
                                            // which replaces whatever an earlier switch had
                                            // remembered.
                                            if (auto c = weak.lock())
                                                c->m_lastMainWindowBeforeAppSwitch =
                                                    applicationMainWindow();
                                        }));
    m_tokens.append(center->addObserver(
        platform::WindowDidBecomeMainNotification, nullptr, [weak](const NotificationPtr &n) {
            auto c = weak.lock();
            // A notice whose object is not a window casts to null here and is then refused by
            // wantsInspection.
            auto window = std::dynamic_pointer_cast<platform::Window>(n->object());
            if (c && window != c->m_lastMainWindowBeforeAppSwitch.lock() &&
                wantsInspection(window.get()))
                c->inspectWindow(window, true, true);
        }));
    m_tokens.append(center->addObserver(platform::WindowDidResignMainNotification, nullptr,
                                        [weak](const NotificationPtr &) {
                                            auto c = weak.lock();
                                            // While a remembered window is still alive the record
                                            // is kept, so losing main status around an application
                                            // switch does not clear it.
                                            if (c && !c->m_lastMainWindowBeforeAppSwitch.lock() &&
                                                wantsInspection(applicationMainWindow().get()))
                                                c->inspectWindow(nullptr, true, true);
                                        }));
    m_tokens.append(center->addObserver(
        platform::WindowWillCloseNotification, nullptr, [weak](const NotificationPtr &n) {
            if (auto c = weak.lock())
                c->anyWindowWillClose(std::dynamic_pointer_cast<platform::Window>(n->object()));
        }));
}

void VRNFeedbackPanelController::inspectWindow(const std::shared_ptr<platform::Window> &window,
                                               bool queue, bool)
{
    // The record changes on each call, queued or not. If two calls with queue arrive before the
    // run loop turns, the second replaces the window and returns below, and the one pass already
    // scheduled clears the flag.
    m_lastWindowAskedToInspect = window;
    if (!queue || m_inspectionQueued)
        return;
    m_inspectionQueued = true;
    std::weak_ptr<VRNFeedbackPanelController> weak =
        std::static_pointer_cast<VRNFeedbackPanelController>(shared_from_this());
    platform::RunLoop::main().perform([weak] {
        if (auto c = weak.lock())
            c->m_inspectionQueued = false;
    });
}

void VRNFeedbackPanelController::anyWindowWillClose(
    const std::shared_ptr<platform::Window> &closing)
{
    // Needed before the comparisons: an expired weak reference locks to null, so a null closing
    // window would match a record that no longer refers to anything.
    if (!closing)
        return;
    if (closing == m_lastWindowAskedToInspect.lock()) {
        // The pending edit is committed before the record is cleared, while the closing window is
        // still the recorded one.
        if (!m_invalidated)
            if (auto editor = m_documentObjectController.lock())
                editor->commitEditing();
        // Without queue, so the record is emptied at once and no run loop pass is scheduled for a
        // window that is going away.
        inspectWindow(nullptr, false, false);
        m_lastMainWindowBeforeAppSwitch.reset();
    } else if (closing == m_lastMainWindowBeforeAppSwitch.lock()) {
        m_lastMainWindowBeforeAppSwitch.reset();
    }
}

QUrl VRNFeedbackPanelController::endpointURL() const
{
    // An address set by setEndpointURL wins over the bundle's. If both are empty the send still
    // runs its course and comes back as a failed reply saying that no address is configured.
    if (!m_endpoint.isEmpty())
        return m_endpoint;
    return VRNFormPost::endpointFromInfoPlist(QStringLiteral("VRNFeedbackPanelControllerCGIURL"));
}

void VRNFeedbackPanelController::loadWindow()
{
    using platform::Rect;
    // The right edges line up at 440, which leaves 20 of the 460 width: 115 + 325 for the fields,
    // 20 + 420 for the message, 330 + 110 for the button.
    auto w = platform::create<platform::Window>(Rect(0, 0, 460, 400), 1u | 2u);
    w->setTitle(text(QStringLiteral("FEEDBACK_WINDOW_TITLE")));
    auto content = w->contentView();
    auto addLabel = [&](const QString &title, double y) {
        auto label = platform::create<platform::TextField>(Rect(20, y, 90, 22));
        label->setEditable(false);
        label->setStringValue(title);
        content->addSubview(label);
    };
    addLabel(text(QStringLiteral("FEEDBACK_SUBJECT_LABEL")), 358);
    auto subjectView = platform::create<platform::View>(Rect(115, 356, 325, 26));
    content->addSubview(subjectView);
    m_subject = hostWidget<QComboBox>(subjectView);
    // Editable, so currentText gives either a listed subject or whatever the user typed.
    m_subject->setEditable(true);
    for (const char *key :
         {"FEEDBACK_SUBJECT_BUG", "FEEDBACK_SUBJECT_SUGGESTION", "FEEDBACK_SUBJECT_QUESTION"})
        m_subject->addItem(text(QString::fromLatin1(key)));
    addLabel(text(QStringLiteral("FEEDBACK_EMAIL_LABEL")), 324);
    m_email = platform::create<platform::TextField>(Rect(115, 322, 325, 24));
    content->addSubview(m_email);
    auto messageView = platform::create<platform::View>(Rect(20, 86, 420, 226));
    content->addSubview(messageView);
    m_message = hostWidget<QPlainTextEdit>(messageView);
    m_copy = platform::create<platform::Button>(Rect(20, 54, 300, 24),
                                                text(QStringLiteral("FEEDBACK_SEND_ME_A_COPY")),
                                                platform::ButtonType::Switch);
    content->addSubview(m_copy);
    m_send = platform::create<platform::Button>(Rect(330, 14, 110, 28),
                                                text(QStringLiteral("FEEDBACK_SEND_BUTTON")));
    // Only the action is set here; windowDidLoad supplies the target.
    m_send->setAction(QStringLiteral("sendFeedbackButtonAction:"));
    content->addSubview(m_send);
    setWindow(w);
}

// Relies on the controls that loadWindow created, so it must run after it.
void VRNFeedbackPanelController::windowDidLoad()
{
    listenForWindowChanges();
    auto defaults = platform::UserDefaults::standardUserDefaults();
    m_send->setTarget(shared_from_this());
    m_copy->setState(defaults->boolForKey(VRNFeedbackPanelControllerSendMeACopyDefaultKey) ? 1 : 0);
    m_email->setStringValue(
        defaults->stringForKey(VRNFeedbackPanelControllereMailAddressDefaultKey));
    m_message->clear();
    m_subject->setCurrentIndex(0);
}

void VRNFeedbackPanelController::toggleVRNFeedbackPanel(platform::Object *)
{
    auto w = window();
    // A window that is visible but not key is brought forward instead of hidden; toggling again
    // then hides it.
    if (w->isVisible() && w->isKeyWindow())
        w->orderOut(nullptr);
    else
        w->makeKeyAndOrderFront(nullptr);
}

bool VRNFeedbackPanelController::validateMenuItem(platform::MenuItem &item)
{
    // isWindowLoaded comes first so that merely validating the menu does not ask for a window that
    // has not been loaded; the title is then the "show" one.
    if (item.action() == QLatin1String("toggleVRNFeedbackPanel:"))
        item.setTitle(isWindowLoaded() && window()->isVisible()
                          ? text(QStringLiteral("VRNFeedbackPanelHideMenuTitle"))
                          : text(QStringLiteral("VRNFeedbackPanelShowMenuTitle")));
    return true;
}

void VRNFeedbackPanelController::sendFeedbackButtonAction(platform::Object *)
{
    // The disabled button already blocks clicks, but the action can also be called directly, and a
    // second send must not start before finishSending clears the flag.
    if (m_sending)
        return;
    const QString message = m_message->toPlainText();
    const QString email = m_email->stringValue();
    const QString subject =
        infoValue(QStringLiteral("VRNFeedbackSubjectPrefix")) + m_subject->currentText();
    // Checked before the defaults are written, so a refused send changes nothing.
    if (message.isEmpty()) {
        QApplication::beep();
        return;
    }
    auto defaults = platform::UserDefaults::standardUserDefaults();
    const bool copy = m_copy->state() == 1;
    // Stored before posting, so the address and the copy choice are kept even when the send fails.
    defaults->setObject(email, VRNFeedbackPanelControllereMailAddressDefaultKey);
    defaults->setBool(copy, VRNFeedbackPanelControllerSendMeACopyDefaultKey);
    const QByteArray body = VRNFormPost::multipartBody(
        kBoundary,
        {{QStringLiteral("subject"), subject},
         {QStringLiteral("from"), email},
         {QStringLiteral("message"), message},
         {QStringLiteral("sendmeacopy"), copy ? QStringLiteral("YES") : QStringLiteral("NO")},
         {QStringLiteral("appversion"), infoValue(QStringLiteral("CFBundleShortVersionString"))},
         {QStringLiteral("macversion"), QSysInfo::prettyProductName() + QStringLiteral(" (") +
                                            QSysInfo::kernelVersion() + QStringLiteral(")")}});
    // Only finishSending undoes these two lines. It is reached for refused addresses and load
    // failures too, because postBlocking returns a reply in those cases as well.
    m_sending = true;
    m_send->setEnabled(false);
    std::weak_ptr<VRNFeedbackPanelController> weak =
        std::static_pointer_cast<VRNFeedbackPanelController>(shared_from_this());
    VRNFormPost::postInBackground(
        endpointURL(), QStringLiteral("VRNFeedbackPanelController"), kBoundary, body,
        [weak](const VRNFormPost::Reply &reply) {
            // The reply is dropped if the controller has gone by the time it arrives.
            if (auto self = weak.lock())
                self->finishSending(reply);
        },
        m_timeoutMs);
}

// Touches widgets and runs a modal alert, so it must run on the interface thread, where
// postInBackground delivers the reply.
void VRNFeedbackPanelController::finishSending(const VRNFormPost::Reply &reply)
{
    m_sending = false;
    m_send->setEnabled(true);
    // An HTTP error is a failure even though the service answered.
    const bool sent = reply.answered && reply.httpStatus >= 200 && reply.httpStatus < 300;
    if (window()->isVisible())
        window()->orderOut(nullptr);
    platform::Alert alert;
    if (sent) {
        alert.setAlertStyle(platform::AlertStyle::Informational);
        alert.setMessageText(text(QStringLiteral("FEEDBACK_SUCCESS_TITLE")));
        alert.setInformativeText(text(QStringLiteral("FEEDBACK_SUCCESS_MESSAGE")));
    } else {
        alert.setAlertStyle(platform::AlertStyle::Warning);
        alert.setMessageText(text(QStringLiteral("FEEDBACK_ERROR_TITLE")));
        QString detail = text(QStringLiteral("FEEDBACK_ERROR_MESSAGE"));
        // A 500 answer appends " (HTTP 500)"; an exchange that never took place appends the error
        // description, or nothing when there is none.
        if (reply.answered)
            detail += QStringLiteral(" (HTTP %1)").arg(reply.httpStatus);
        else if (!reply.errorDescription.isEmpty())
            detail += QStringLiteral(" (%1)").arg(reply.errorDescription);
        alert.setInformativeText(detail);
    }
    alert.runModal();
    // Runs after the alert is dismissed, with m_sending already false, so the callback may start
    // another send.
    if (sendFinished)
        sendFinished(sent);
}
