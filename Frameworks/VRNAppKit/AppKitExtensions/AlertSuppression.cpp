/*
 * Runs alerts that report to a completion handler and remembers in the user defaults which of them
 * are no longer wanted. The VRNBegin functions all lead to VRNBeginAlertSheetForAlert, which
 * either answers at once for a suppressed alert or hands over to a runner. The runner shows the
 * alert, stores a ticked suppression box and then calls the handler. The stored dictionary maps
 * each identifier to its show state, so false means suppressed.
 */
#include "AlertSuppression.h"

#include "Runtime/Exception.h"

#include <QMetaObject>
#include <QWidget>

// The string is the key under which users' choices are stored; with another value the stored ones
// would no longer be found.
const QString VRNAppKitSuppressedAlertsIdentifierDictionary =
    QStringLiteral("VRNAppKitSuppressedAlertsIdentifierDictionary");

namespace VRNAppKit {

bool shouldShowAlertWithIdentifier(const platform::UserDefaults &defaults,
                                   const QString &identifier)
{
    const QVariant flag =
        defaults.dictionaryForKey(VRNAppKitSuppressedAlertsIdentifierDictionary).value(identifier);
    // An alert without an entry is shown. The validity test is needed because toBool() of an
    // invalid variant is false, which would hide every alert never seen before.
    return !flag.isValid() || flag.toBool();
}

void setShowStateForAlertWithIdentifier(platform::UserDefaults &defaults, bool show,
                                        const QString &identifier)
{
    // The whole dictionary is read, changed and written back, so that the states of other alerts
    // survive.
    QVariantMap states = defaults.dictionaryForKey(VRNAppKitSuppressedAlertsIdentifierDictionary);
    states.insert(identifier, show);
    defaults.setObject(states, VRNAppKitSuppressedAlertsIdentifierDictionary);
}

void resetAlertsAndWarnings(platform::UserDefaults &defaults)
{
    // With no entries left, every identifier counts as shown again.
    defaults.setObject(QVariantMap(), VRNAppKitSuppressedAlertsIdentifierDictionary);
}

} // namespace VRNAppKit

VRNAlertSheetCompletionHandlerRunner::VRNAlertSheetCompletionHandlerRunner(
    VRNAlertPtr alert, QString suppressIdentifier, int returnCodeOnSuppress,
    VRNAlertCompletionHandler completionHandler)
    : m_alert(std::move(alert)), m_suppressIdentifier(std::move(suppressIdentifier)),
      m_suppressReturnCode(returnCodeOnSuppress), m_completionHandler(std::move(completionHandler))
{
}

void VRNAlertSheetCompletionHandlerRunner::startOnWindow(QWidget *window)
{
    // Keeps the runner alive until the queued call has run, since its creator drops its own
    // pointer on return. The runner must therefore be owned by a shared_ptr.
    auto self = shared_from_this();
    if (!window) {
        alertDidEnd(m_alert, m_alert->runModal());
        return;
    }
    // Queued, so this returns before the alert appears, and the handler is called later from the
    // event loop. If the window is destroyed before then, Qt discards the call.
    QMetaObject::invokeMethod(
        window, [self] { self->alertDidEnd(self->m_alert, self->m_alert->runModal()); },
        Qt::QueuedConnection);
}

void VRNAlertSheetCompletionHandlerRunner::alertDidEnd(const VRNAlertPtr &alert, int returnCode)
{
    PLATFORM_ASSERT(alert == m_alert,
                    QStringLiteral("Got a alert different from what I expected -- This should "
                                   "never happen"));
    // Stored whichever button ended the alert, and before the handler runs, so the handler already
    // finds the new state in the defaults.
    if (!m_suppressIdentifier.isEmpty() && m_alert->suppressionButtonState())
        if (const auto defaults = platform::UserDefaults::standardUserDefaults())
            VRNAppKit::setShowStateForAlertWithIdentifier(*defaults, false, m_suppressIdentifier);
    if (m_completionHandler)
        m_completionHandler(m_alert, returnCode);
}

void VRNBeginAlertSheetForAlert(const VRNAlertPtr &alert, QWidget *window,
                                const QString &suppressIdentifier, int returnCodeOnSuppress,
                                VRNAlertCompletionHandler completionHandler)
{
    PLATFORM_PARAMETER_ASSERT(alert != nullptr);
    if (!suppressIdentifier.isEmpty()) {
        const auto defaults = platform::UserDefaults::standardUserDefaults();
        alert->setShowsSuppressionButton(true);
        // A suppressed alert calls the handler within this very call, even when a window is given.
        // Without user defaults the alert is shown.
        if (defaults && !VRNAppKit::shouldShowAlertWithIdentifier(*defaults, suppressIdentifier)) {
            if (completionHandler)
                completionHandler(alert, returnCodeOnSuppress);
            return;
        }
    }
    auto runner = std::make_shared<VRNAlertSheetCompletionHandlerRunner>(
        alert, suppressIdentifier, returnCodeOnSuppress, std::move(completionHandler));
    runner->startOnWindow(window);
}

namespace {
VRNAlertPtr makeAlert(const QString &messageText, const QString &defaultButton,
                      const QString &alternateButton, const QString &otherButton,
                      const QString &informativeText)
{
    auto alert = std::make_shared<platform::Alert>();
    alert->setMessageText(messageText);
    alert->addButtonWithTitle(defaultButton);
    // Null, not empty, means no button: QString() adds none, while an empty string that is not
    // null would add a button without a title.
    if (!alternateButton.isNull())
        alert->addButtonWithTitle(alternateButton);
    if (!otherButton.isNull())
        alert->addButtonWithTitle(otherButton);
    alert->setInformativeText(informativeText);
    return alert;
}
} // namespace

void VRNBeginAlertSheet(const QString &messageText, const QString &defaultButton,
                        const QString &alternateButton, const QString &otherButton, QWidget *window,
                        const QString &suppressIdentifier, int returnCodeOnSuppress,
                        VRNAlertCompletionHandler completionHandler, const QString &informativeText)
{
    VRNBeginAlertSheetForAlert(
        makeAlert(messageText, defaultButton, alternateButton, otherButton, informativeText),
        window, suppressIdentifier, returnCodeOnSuppress, std::move(completionHandler));
}

void VRNBeginModalAlert(const QString &messageText, const QString &defaultButton,
                        const QString &alternateButton, const QString &otherButton,
                        const QString &suppressIdentifier, int returnCodeOnSuppress,
                        VRNAlertCompletionHandler completionHandler, const QString &informativeText)
{
    // The null window makes the runner show the alert directly, so a given handler has been called
    // by the time this returns.
    VRNBeginAlertSheet(messageText, defaultButton, alternateButton, otherButton, nullptr,
                       suppressIdentifier, returnCodeOnSuppress, std::move(completionHandler),
                       informativeText);
}
