#pragma once

#include "Runtime/Object.h"

#include <mutex>

namespace platform {
class Error;
}

// The base of the view models: small wrappers that inspectors, dialogs and
// object editors bind their controls to. A view model presents one model
// object's values as observable properties and turns every change made
// through it into one undoable set-property command; it never writes the
// model itself. Main thread, like the model.
class VRNViewModel : public platform::Object
{
    PLATFORM_OBJECT(VRNViewModel, platform::Object)

    VRNViewModel() = default;

    // Active from initialisation on.
    void init() override;

    // The view-model class of a model class: "VRN<model class name>ViewModel"
    // among the loaded classes; null, with a log line, when there is none.
    static const platform::Class *viewModelClassForModelClass(const platform::Class &modelClass);

    bool isActive() const;
    // From active to inactive sends willBecomeInactive first; the other way
    // round didBecomeActive after. An unchanged value sends nothing.
    void setActive(bool active);

    // Hooks for subclasses.
    virtual void willBecomeInactive() {}
    virtual void didBecomeActive() {}

    // Logs a failed write: "Could not set property <key> of <object>. Error:<error>".
    static void logFailedSet(const QString &key, const platform::Object *object,
                             const platform::Error &error);

protected:
    // Guards the model reference of subclasses and the activity flag.
    mutable std::recursive_mutex m_lock;

private:
    bool m_active = false;
};
