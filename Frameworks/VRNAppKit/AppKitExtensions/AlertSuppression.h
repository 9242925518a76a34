#pragma once

// Alerts that the user may ask not to see again. An alert with a suppression
// identifier shows the "do not show again" check box; once ticked, the choice
// is kept in the user defaults and later requests with that identifier are
// answered at once with a fixed return code, without showing anything.

#include "Foundation/UserDefaults.h"
#include "Interface/Alert.h"

#include <QString>

#include <functional>
#include <memory>

class QWidget;

// Dictionary from alert identifier to a boolean: true show, false do not.
extern const QString VRNAppKitSuppressedAlertsIdentifierDictionary;

namespace VRNAppKit {

// True unless false is stored for the identifier.
bool shouldShowAlertWithIdentifier(const platform::UserDefaults &defaults,
                                   const QString &identifier);
void setShowStateForAlertWithIdentifier(platform::UserDefaults &defaults, bool show,
                                        const QString &identifier);
// Every alert shows again.
void resetAlertsAndWarnings(platform::UserDefaults &defaults);

} // namespace VRNAppKit

using VRNAlertPtr = std::shared_ptr<platform::Alert>;
// Receives the alert and its return code (FirstButtonReturn for the first
// button, and so on, or the code given for a suppressed alert).
using VRNAlertCompletionHandler = std::function<void(const VRNAlertPtr &alert, int returnCode)>;

// Shows one alert and records the suppression choice when it ends. It keeps
// itself alive until then.
class VRNAlertSheetCompletionHandlerRunner
    : public std::enable_shared_from_this<VRNAlertSheetCompletionHandlerRunner>
{
public:
    VRNAlertSheetCompletionHandlerRunner(VRNAlertPtr alert, QString suppressIdentifier,
                                         int returnCodeOnSuppress,
                                         VRNAlertCompletionHandler completionHandler);

    // With a window the alert runs as a sheet: this returns at once and the
    // handler is called when the sheet ends, on a later turn of the event
    // loop (never when the window is gone first). Without a window the alert
    // runs modally and the handler is called before this returns.
    void startOnWindow(QWidget *window);
    // Records the choice (when the check box was ticked, whatever button was
    // pressed) and calls the handler. Another alert than the runner's own is
    // an assertion failure.
    void alertDidEnd(const VRNAlertPtr &alert, int returnCode);

private:
    VRNAlertPtr m_alert;
    QString m_suppressIdentifier;
    int m_suppressReturnCode = 0;
    VRNAlertCompletionHandler m_completionHandler;
};

// Shows the alert on the window (or modally without one) unless it is
// suppressed; a suppressed alert calls the handler at once with
// returnCodeOnSuppress. An empty identifier means the alert is never
// suppressed and shows no check box.
void VRNBeginAlertSheetForAlert(const VRNAlertPtr &alert, QWidget *window,
                                const QString &suppressIdentifier, int returnCodeOnSuppress,
                                VRNAlertCompletionHandler completionHandler);

// Builds an alert with the message, the buttons that are given (default,
// alternate, other: return codes 1000, 1001, 1002) and the informative text
// (none when null), and begins it as above.
void VRNBeginAlertSheet(const QString &messageText, const QString &defaultButton,
                        const QString &alternateButton, const QString &otherButton, QWidget *window,
                        const QString &suppressIdentifier, int returnCodeOnSuppress,
                        VRNAlertCompletionHandler completionHandler,
                        const QString &informativeText = QString());
// The same, always modal.
void VRNBeginModalAlert(const QString &messageText, const QString &defaultButton,
                        const QString &alternateButton, const QString &otherButton,
                        const QString &suppressIdentifier, int returnCodeOnSuppress,
                        VRNAlertCompletionHandler completionHandler,
                        const QString &informativeText = QString());
