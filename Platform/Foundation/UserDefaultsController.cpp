/*
 * Puts the settings named in the initial values back through the standard user defaults, removing
 * or storing one key at a time.
 */
#include "Foundation/UserDefaultsController.h"

namespace platform {

PLATFORM_DEFINE_CLASS(UserDefaultsController, [](Class &cls) {
    cls.addAction(QStringLiteral("revertToInitialValues:"),
                  &UserDefaultsController::revertToInitialValues);
})

std::shared_ptr<UserDefaultsController> UserDefaultsController::sharedUserDefaultsController()
{
    static const std::shared_ptr<UserDefaultsController> shared = create<UserDefaultsController>();
    return shared;
}

std::shared_ptr<UserDefaults> UserDefaultsController::defaults() const
{
    // Asked for at each call and not kept, because resetStandardUserDefaults() makes the next call
    // return a new object.
    return UserDefaults::standardUserDefaults();
}

void UserDefaultsController::revertToInitialValues(Object *)
{
    const auto userDefaults = defaults();
    const QVariantMap registered = userDefaults->registeredDefaults();
    for (auto it = m_initialValues.cbegin(); it != m_initialValues.cend(); ++it) {
        const QVariant &initial = it.value();
        // A stored copy of the registered value would hide a default registered differently later.
        if (!initial.isValid() || initial.isNull() || registered.value(it.key()) == initial)
            userDefaults->removeObjectForKey(it.key());
        else
            userDefaults->setObject(initial, it.key());
    }
}

} // namespace platform
