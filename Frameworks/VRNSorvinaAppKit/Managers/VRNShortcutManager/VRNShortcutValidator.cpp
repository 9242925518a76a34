/*
 * Asks the delegate about a key combination and turns a yes into an error for the user; without a
 * delegate every combination is free and the error stays untouched.
 */
#include "Managers/VRNShortcutManager/VRNShortcutValidator.h"

#include "VRNSorvinaAppKit.h"

PLATFORM_DEFINE_CLASS(VRNShortcutValidator, [](platform::Class &) {})

bool VRNShortcutValidator::isKeyCodeTaken(quint16 keyCode, quint64 modifierFlags,
                                          platform::Error *error)
{
    QString reason;
    if (!m_delegate ||
        !m_delegate->shortcutValidatorIsKeyCodeTaken(*this, keyCode, modifierFlags, &reason))
        return false;
    // The delegate may give no reason.
    if (reason.isEmpty())
        reason = QStringLiteral("The shortcut is already in use.");
    platform::setError(error,
                       platform::Error::withDescription(VRNSorvinaAppKitErrorDomain, 3, reason));
    return true;
}
