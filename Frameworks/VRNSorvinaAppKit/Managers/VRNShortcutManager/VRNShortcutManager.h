#pragma once

#include "Managers/VRNShortcutManager/VRNShortcutValidator.h"

#include <QVariantMap>

#include <memory>
#include <optional>

class KPLStyleManagerRegistry;

namespace platform {
class Document;
}

// What the manager asks of a keyboard-shortcut recorder: the modifier flags
// it insists on and those it allows.
class VRNShortcutRecorder
{
public:
    virtual ~VRNShortcutRecorder() = default;
    virtual quint64 requiredModifierFlags() const = 0;
    virtual quint64 allowedModifierFlags() const = 0;
};

// Answers the shortcut recorders of the style dialogs: a key combination is
// refused when a style of the edited style's document already uses it, or,
// without a document, a style of the application-wide default style
// managers. Function keys F1 to F20 are accepted without the modifiers a
// recorder otherwise insists on. Main thread only. The one shared instance
// lives for the process.
class VRNShortcutManager : public platform::Object, public VRNShortcutValidatorDelegate
{
    PLATFORM_OBJECT(VRNShortcutManager, platform::Object)

public:
    void init() override;
    static std::shared_ptr<VRNShortcutManager> sharedManager();

    // With a document: its own answer when it is a Sorvina document, else
    // false. Without one: false (with the validator's error) when a default
    // style uses the combination.
    bool recorderCanRecordShortcut(VRNShortcutRecorder &recorder, const QVariantMap &shortcut,
                                   platform::Document *document, platform::Error *error);
    // True for F1 to F20 (virtual key codes) when the flags hold all of the
    // recorder's required flags and nothing it does not allow.
    bool recorderShouldUnconditionallyAllowModifierFlags(VRNShortcutRecorder &recorder,
                                                         quint64 flags, quint16 keyCode,
                                                         platform::Document *document) const;
    static bool isFunctionKeyCode(quint16 keyCode);

    // The validator's questions, for the default style managers.
    bool shortcutValidatorIsKeyCodeTaken(VRNShortcutValidator &validator, quint16 keyCode,
                                         quint64 modifierFlags, QString *reason) override;
    bool shortcutValidatorShouldCheckMenu(VRNShortcutValidator &) override { return true; }

    std::shared_ptr<VRNShortcutValidator> shortcutValidator() const { return m_shortcutValidator; }

    // The name of the first style (managers in registry order, styles in
    // order) whose shortcut has the key code and flags.
    static std::optional<QString> styleNameWithShortcut(const KPLStyleManagerRegistry &registry,
                                                        quint16 keyCode, quint64 modifierFlags);

private:
    std::shared_ptr<VRNShortcutValidator> m_shortcutValidator;
};
