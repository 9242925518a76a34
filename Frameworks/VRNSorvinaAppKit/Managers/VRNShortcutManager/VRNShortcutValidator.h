#pragma once

#include "Runtime/Error.h"
#include "Runtime/Object.h"

#include <QString>

class VRNShortcutValidator;

// What a shortcut validator asks its delegate.
class VRNShortcutValidatorDelegate
{
public:
    virtual ~VRNShortcutValidatorDelegate() = default;
    // Whether the key code with the modifier flags is taken; a reason may be
    // given for the user.
    virtual bool shortcutValidatorIsKeyCodeTaken(VRNShortcutValidator &validator, quint16 keyCode,
                                                 quint64 modifierFlags, QString *reason) = 0;
    // Whether the validator also checks the main menu's key equivalents.
    virtual bool shortcutValidatorShouldCheckMenu(VRNShortcutValidator &) { return false; }
};

// The check behind a keyboard-shortcut recorder: a key combination (a
// virtual key code and the platform's modifier flags) is taken when the
// delegate says so. The delegate is not owned and must outlive the
// validator's use.
class VRNShortcutValidator : public platform::Object
{
    PLATFORM_OBJECT(VRNShortcutValidator, platform::Object)

public:
    VRNShortcutValidatorDelegate *delegate() const { return m_delegate; }
    void setDelegate(VRNShortcutValidatorDelegate *delegate) { m_delegate = delegate; }

    // True, with an error naming the reason, when the combination is taken.
    bool isKeyCodeTaken(quint16 keyCode, quint64 modifierFlags, platform::Error *error);

private:
    VRNShortcutValidatorDelegate *m_delegate = nullptr;
};
