#include "Managers/VRNShortcutManager/VRNShortcutManager.h"

#include "DocumentSystem/VRNSorvinaAppDocument/VRNSorvinaAppDocument.h"
#include "VRNSorvinaAppKit.h"

#include "DocumentModel/KPLGenericStyle/KPLGenericStyle.h"
#include "DocumentModel/KPLStyleManager/KPLGenericStyleManager.h"
#include "DocumentModel/KPLStyleManager/KPLStyleManagerRegistry.h"

#include <algorithm>
#include <array>
#include <mutex>

using namespace platform;

PLATFORM_DEFINE_CLASS(VRNShortcutManager, [](Class &) {})

namespace {

// The virtual key codes of F1 to F20, in key order.
constexpr std::array<quint16, 20> FunctionKeyCodes = {
    122, 120, 99, 118, 96, 97, 98, 100, 101, 109, 103, 111, 105, 107, 113, 106, 64, 79, 80, 90};

} // namespace

void VRNShortcutManager::init()
{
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

bool VRNShortcutManager::isFunctionKeyCode(quint16 keyCode)
{
    return std::find(FunctionKeyCodes.begin(), FunctionKeyCodes.end(), keyCode) !=
           FunctionKeyCodes.end();
}

bool VRNShortcutManager::recorderCanRecordShortcut(VRNShortcutRecorder &,
                                                   const QVariantMap &shortcut, Document *document,
                                                   Error *error)
{
    if (document) {
        auto *sorvinaDocument = dynamic_cast<VRNSorvinaAppDocument *>(document);
        return sorvinaDocument && sorvinaDocument->canRecordShortcut(shortcut, error);
    }
    const quint16 keyCode = quint16(shortcut.value(VRNShortcutKeyCodeKey).toUInt());
    const quint64 flags = shortcut.value(VRNShortcutModifierFlagsKey).toULongLong();
    return !m_shortcutValidator->isKeyCodeTaken(keyCode, flags, error);
}

bool VRNShortcutManager::recorderShouldUnconditionallyAllowModifierFlags(
    VRNShortcutRecorder &recorder, quint64 flags, quint16 keyCode, Document *) const
{
    const quint64 required = recorder.requiredModifierFlags();
    const quint64 allowed = recorder.allowedModifierFlags();
    return (flags & required) == required && (flags & ~allowed) == 0 && isFunctionKeyCode(keyCode);
}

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
            bool haveKey = false;
            bool haveFlags = false;
            const auto key = shortcut.value(VRNShortcutKeyCodeKey).toULongLong(&haveKey);
            const auto flags = shortcut.value(VRNShortcutModifierFlagsKey).toULongLong(&haveFlags);
            if (haveKey && haveFlags && key == keyCode && flags == modifierFlags)
                return style->name();
        }
    }
    return std::nullopt;
}
