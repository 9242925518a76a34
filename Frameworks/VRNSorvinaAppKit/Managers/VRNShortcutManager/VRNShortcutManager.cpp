/*
 * Decides whether a key combination may be recorded as a shortcut, and finds the menu item or
 * style that already holds one. A request is checked against the main menu first; after that
 * either the given document decides or, without one, the validator does. Manager and validator
 * refer to each other: the manager owns the validator and is its delegate, answering from the
 * default style managers. Menu items are matched by character, styles by key code, so a shortcut
 * has to carry both.
 */
#include "Managers/VRNShortcutManager/VRNShortcutManager.h"
#include "Managers/VRNShortcutManager/VRNShortcutRecorderControl.h"

#include "DocumentSystem/VRNSorvinaAppDocument/VRNSorvinaAppDocument.h"
#include "VRNSorvinaAppKit.h"

#include "DocumentModel/KPLGenericStyle/KPLGenericStyle.h"
#include "DocumentModel/KPLStyleManager/KPLGenericStyleManager.h"
#include "DocumentModel/KPLStyleManager/KPLStyleManagerRegistry.h"

#include "Interface/Application.h"
#include "Interface/Event.h"
#include "Interface/Menu.h"
#include "Interface/MenuItem.h"

#include <algorithm>
#include <array>
#include <mutex>

using namespace platform;

PLATFORM_DEFINE_CLASS(VRNShortcutManager, [](Class &) {})

namespace {

// The virtual key codes of F1 to F20, in key order.
constexpr std::array<quint16, 20> FunctionKeyCodes = {
    122, 120, 99, 118, 96, 97, 98, 100, 101, 109, 103, 111, 105, 107, 113, 106, 64, 79, 80, 90};
// The same keys as the X keyboard numbers them (F1 to F10, F11, F12, F13 to
// F20): the key codes of this platform's key events.
constexpr std::array<quint16, 20> KeyboardFunctionKeyCodes = {
    67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 95, 96, 191, 192, 193, 194, 195, 196, 197, 198};

} // namespace

void VRNShortcutManager::init()
{
    // The validator must be in place before any recorder asks, because recorderCanRecordShortcut
    // uses it without a null check.
    Object::init();
    m_shortcutValidator = create<VRNShortcutValidator>();
    m_shortcutValidator->setDelegate(this);
}

std::shared_ptr<VRNShortcutManager> VRNShortcutManager::sharedManager()
{
    static std::shared_ptr<VRNShortcutManager> shared;
    static std::once_flag once;
    std::call_once(once, [] { shared = create<VRNShortcutManager>(); });
    return shared;
}

// Accepts a code found in either numbering and does not tell which one matched. The tables
// overlap: 96 is F5 in the first and F12 in the second, so the code alone does not identify the
// key.
bool VRNShortcutManager::isFunctionKeyCode(quint16 keyCode)
{
    return std::find(FunctionKeyCodes.begin(), FunctionKeyCodes.end(), keyCode) !=
               FunctionKeyCodes.end() ||
           std::find(KeyboardFunctionKeyCodes.begin(), KeyboardFunctionKeyCodes.end(), keyCode) !=
               KeyboardFunctionKeyCodes.end();
}

std::optional<QString> VRNShortcutManager::menuItemTitleWithKeyEquivalent(const Menu &menu,
                                                                          const QString &characters,
                                                                          quint64 modifierFlags)
{
    if (characters.isEmpty())
        return std::nullopt;
    // Other modifier bits in the flags or in an item's mask are ignored in the comparison.
    const quint64 relevant = ShiftKeyMask | ControlKeyMask | AlternateKeyMask | CommandKeyMask;
    for (const MenuItemPtr &item : menu.itemArray()) {
        // An item with a submenu stands only for its contents: its own key equivalent is not
        // compared. The search goes depth first, so a match inside a submenu wins over items that
        // follow it.
        if (const MenuPtr submenu = item->submenu()) {
            if (auto title = menuItemTitleWithKeyEquivalent(*submenu, characters, modifierFlags))
                return title;
            continue;
        }
        // As the menu matches key events: an upper-case letter adds Shift.
        const QString equivalent = item->keyEquivalent();
        if (equivalent.isEmpty())
            continue;
        quint64 wanted = item->keyEquivalentModifierMask() & relevant;
        // An item with "S" and Command wants Command and Shift; pressing Command alone with "s"
        // does not match it. Since case is turned into a flag here, the characters themselves can
        // be compared without regard to case.
        if (equivalent.at(0).isUpper())
            wanted |= ShiftKeyMask;
        if ((modifierFlags & relevant) == wanted &&
            equivalent.compare(characters, Qt::CaseInsensitive) == 0)
            return item->title();
    }
    return std::nullopt;
}

bool VRNShortcutManager::recorderCanRecordShortcut(VRNShortcutRecorder &,
                                                   const QVariantMap &shortcut, Document *document,
                                                   Error *error)
{
    const auto *app = Application::instance();
    // Without an application or a main menu this check is skipped and the style checks alone
    // decide.
    if (app && app->mainMenu() && shortcutValidatorShouldCheckMenu(*m_shortcutValidator))
        if (const auto title = menuItemTitleWithKeyEquivalent(
                *app->mainMenu(),
                shortcut.value(VRNShortcutRecorderControl::CharactersKey).toString(),
                shortcut.value(VRNShortcutModifierFlagsKey).toULongLong())) {
            QString name = *title;
            // Removes the mnemonic markers so that the message shows "Save" and not "&Save".
            name.remove(QLatin1Char('&'));
            setError(error,
                     Error::withDescription(
                         VRNSorvinaAppKitErrorDomain, 3,
                         QStringLiteral("The shortcut is used by the menu item “%1”.").arg(name)));
            return false;
        }
    if (document) {
        // A document of another type gives a null cast and so refuses the shortcut, without
        // setting an error.
        auto *sorvinaDocument = dynamic_cast<VRNSorvinaAppDocument *>(document);
        return sorvinaDocument && sorvinaDocument->canRecordShortcut(shortcut, error);
    }
    // A missing value reads as 0 for both the key code and the flags.
    const quint16 keyCode = quint16(shortcut.value(VRNShortcutKeyCodeKey).toUInt());
    const quint64 flags = shortcut.value(VRNShortcutModifierFlagsKey).toULongLong();
    return !m_shortcutValidator->isKeyCodeTaken(keyCode, flags, error);
}

bool VRNShortcutManager::recorderShouldUnconditionallyAllowModifierFlags(
    VRNShortcutRecorder &recorder, quint64 flags, quint16 keyCode, Document *) const
{
    const quint64 required = recorder.requiredModifierFlags();
    const quint64 allowed = recorder.allowedModifierFlags();
    // Even a function key needs all required flags. With required 0 and allowed binary 0110, flags
    // 0010 pass, while 1000 fails because that bit survives the mask of disallowed flags.
    return (flags & required) == required && (flags & ~allowed) == 0 && isFunctionKeyCode(keyCode);
}

// Gives only yes or no: the style's name is dropped and the reason string stays untouched. Without
// a registry nothing counts as taken.
bool VRNShortcutManager::shortcutValidatorIsKeyCodeTaken(VRNShortcutValidator &, quint16 keyCode,
                                                         quint64 modifierFlags, QString *)
{
    const auto registry = KPLStyleManagerRegistry::defaultStyleManagerRegistry();
    return registry && styleNameWithShortcut(*registry, keyCode, modifierFlags).has_value();
}

std::optional<QString>
VRNShortcutManager::styleNameWithShortcut(const KPLStyleManagerRegistry &registry, quint16 keyCode,
                                          quint64 modifierFlags)
{
    for (const KPLGenericStyleManagerPtr &manager : registry.registeredStyleManagers()) {
        if (!manager)
            continue;
        for (const KPLGenericStylePtr &style : manager->styles()) {
            const QVariantMap shortcut = style->shortcutDescriptor();
            if (shortcut.isEmpty())
                continue;
            // A failed conversion yields 0, which is also a possible key code or flag value. Both
            // results must therefore be confirmed, or an incomplete descriptor could match a real
            // combination.
            bool haveKey = false;
            bool haveFlags = false;
            const auto key = shortcut.value(VRNShortcutKeyCodeKey).toULongLong(&haveKey);
            const auto flags = shortcut.value(VRNShortcutModifierFlagsKey).toULongLong(&haveFlags);
            // The flags must be equal in every bit, unlike in the menu search, which compares four
            // modifiers only.
            if (haveKey && haveFlags && key == keyCode && flags == modifierFlags)
                return style->name();
        }
    }
    return std::nullopt;
}
