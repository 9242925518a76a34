#pragma once

#include "ViewModels/VRNViewModelChild/VRNViewModelChild.h"

#include "AppKit/QORBinding/QORReportingValueSetter.h"

#include "Runtime/Object.h"

#include <functional>
#include <map>
#include <mutex>

namespace platform {
class Error;
}

// The base of the view models: small wrappers that inspectors, dialogs and
// object editors bind their controls to. A view model presents one model
// object's values as observable properties and turns every change made
// through it into one undoable set-property command; it never writes the
// model itself. Main thread, like the model.
//
// A write that fails is logged and reported: the binding that wrote learns
// of it through QORReportingValueSetter, a caller of setModelValue through
// its error.
class VRNViewModel : public platform::Object, public QORReportingValueSetter
{
    PLATFORM_OBJECT(VRNViewModel, platform::Object)

    VRNViewModel() = default;

    // Active from initialisation on.
    void init() override;

    // The view-model class of a model class: "VRN<model class name>ViewModel"
    // among the loaded classes; null, with a log line, when there is none.
    // The name is only ever looked up in the class registry.
    static const platform::Class *viewModelClassForModelClass(const platform::Class &modelClass);

    bool isActive() const;
    // From active to inactive sends willBecomeInactive first; the other way
    // round didBecomeActive after. An unchanged value sends nothing.
    void setActive(bool active);

    // Hooks for subclasses.
    virtual void willBecomeInactive() {}
    virtual void didBecomeActive() {}

    // The model object the view model wraps; null in the base and for a view
    // model made without one.
    virtual platform::ObjectPtr modelObject() const { return nullptr; }

    // Logs a failed write: "Could not set property <key> of <object>. Error:<error>".
    static void logFailedSet(const QString &key, const platform::Object *object,
                             const platform::Error &error);

    // Registers a property of a view-model class that reads through to the
    // model object's value for modelKey (the property's own key when empty)
    // and, when writable, writes with one set-property command on the model.
    // Observers of the property hear changes of "<modelGetter>.<modelKey>".
    static void addReadThroughProperty(platform::Class &cls, const QString &key,
                                       const QString &modelGetter, const QString &modelKey = {},
                                       bool writable = true);
    // The model key a writable read-through property of the class writes;
    // empty for any other key.
    static QString writableModelKey(const platform::Class &cls, const QString &key);

    // Registers a child view model of a view-model class: the property
    // childKey holds the view model that make builds for the object the
    // property linkKey refers to, as VRNViewModelChild describes (one
    // run-loop turn later, kept while the link is the same object).
    using ChildMaker =
        std::function<std::shared_ptr<VRNViewModel>(const platform::ObjectPtr &model)>;
    static void addChildViewModelProperty(platform::Class &cls, const QString &childKey,
                                          const QString &linkKey, ChildMaker make);
    // The child registered under the key (null before it has arrived).
    std::shared_ptr<VRNViewModel> childViewModel(const QString &childKey) const;
    template <class T> std::shared_ptr<T> childViewModel(const QString &childKey) const
    {
        return std::dynamic_pointer_cast<T>(childViewModel(childKey));
    }
    bool isChildViewModelRebuildScheduled(const QString &childKey) const;

    // One set-property command for the model key on the model object:
    // nothing (true) without a model object or when it holds the value
    // already; false with the error (and a log line) when the command failed.
    bool setModelValue(const QVariant &value, const QString &modelKey,
                       platform::Error *error = nullptr);

    bool setValueForKeyReportingError(const QVariant &value, const QString &key,
                                      platform::Error *error) override;
    // View models of the same read-through key write all their model objects
    // with one command (one undo step); others one after the other.
    bool setValueForKeyOfObjects(const QList<platform::ObjectPtr> &objects, const QVariant &value,
                                 const QString &key, platform::Error *error) override;

protected:
    // Guards the model reference of subclasses and the activity flag.
    mutable std::recursive_mutex m_lock;

private:
    bool m_active = false;
    mutable std::map<QString, VRNViewModelChild> m_children;
};
