#pragma once

#include "Managers/VRNShortcutManager/VRNShortcutValidator.h"

#include <QVariantMap>

#include <memory>
#include <optional>

class KPLStyleManagerRegistry;

namespace platform {
class Document;
class Menu;
} // namespace platform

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
// refused when an item of the application's main menu has it as its key
// equivalent, or when a style of the edited style's document already uses
// it, or, without a document, a style of the application-wide default style
// managers. Function keys F1 to F20 are accepted without the modifiers a
// recorder otherwise insists on. Main thread only. The one shared instance
// lives for the process.
class VRNShortcutManager : public platform::Object, public VRNShortcutValidatorDelegate
{
    PLATFORM_OBJECT(VRNShortcutManager, platform::Object)

public:
    void init() override;
    static std::shared_ptr<VRNShortcutManager> sharedManager();

    // False (with an error naming the item) when a main menu item has the
    // combination (the shortcut's VRNShortcutRecorderControl::CharactersKey
    // with its flags). Then, with a document: its own answer when it is a
    // Sorvina document, else false. Without one: false (with the
    // validator's error) when a default style uses the combination.
    bool recorderCanRecordShortcut(VRNShortcutRecorder &recorder, const QVariantMap &shortcut,
                                   platform::Document *document, platform::Error *error);
    // True for F1 to F20 (virtual key codes) when the flags hold all of the
    // recorder's required flags and nothing it does not allow.
    bool recorderShouldUnconditionallyAllowModifierFlags(VRNShortcutRecorder &recorder,
                                                         quint64 flags, quint16 keyCode,
                                                         platform::Document *document) const;
    // F1 to F20 by their virtual key codes and by the key codes of the X
    // keyboard that key events carry here.
    static bool isFunctionKeyCode(quint16 keyCode);
    // The title of the first item of the menu or its submenus whose key
    // equivalent is the key (its character, case aside) with exactly these
    // flags of Shift, Control, Option and Command.
    static std::optional<QString> menuItemTitleWithKeyEquivalent(const platform::Menu &menu,
                                                                 const QString &characters,
                                                                 quint64 modifierFlags);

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
