#pragma once

#include "Foundation/UserDefaults.h"
#include "Runtime/Object.h"

#include <QVariantMap>

#include <memory>

namespace platform {

// Stands between the settings windows and the standard user defaults and
// keeps the initial values of the settings that a reset restores: the
// program gives it those keys with their registered values at launch.
// Main thread only.
class UserDefaultsController : public Object
{
    PLATFORM_OBJECT(UserDefaultsController, Object)

    // The one controller of the standard user defaults, made on first use.
    static std::shared_ptr<UserDefaultsController> sharedUserDefaultsController();

    std::shared_ptr<UserDefaults> defaults() const;

    // Keys with the values a revert gives them; a null (invalid) value stands
    // for "no value of its own".
    QVariantMap initialValues() const { return m_initialValues; }
    void setInitialValues(const QVariantMap &values) { m_initialValues = values; }

    // Every key of the initial values gets that value back and no other key
    // changes: the user's own value is removed where the initial value is
    // null or equals the registered one, and set to the initial value
    // otherwise.
    void revertToInitialValues(Object *sender = nullptr);

private:
    QVariantMap m_initialValues;
};

} // namespace platform
