#pragma once

#include "Runtime/Object.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <map>
#include <memory>

// The bindings of one control: each binding name ties a value of the control
// to a key path of a model object. A change of the model's value reaches the
// control through the binding's update function; a finished edit in the
// control goes back with propagateValue. The model object is not held: a
// binding whose object has gone reads as unbound. Main thread only.
class VRNValueBindings : public platform::KeyValueObserver
{
public:
    using Update = std::function<void(const QVariant &value)>;

    VRNValueBindings() = default;
    VRNValueBindings(const VRNValueBindings &) = delete;
    VRNValueBindings &operator=(const VRNValueBindings &) = delete;
    ~VRNValueBindings() override;

    // Ties the binding to the object's key path and pushes the current value
    // into the control at once. A previous binding of the name is undone.
    void bind(const QString &binding, const platform::ObjectPtr &object, const QString &keyPath,
              Update update);
    void unbind(const QString &binding);
    void unbindAll();
    bool isBound(const QString &binding) const;

    // Writes a value from the control back to the model through the binding
    // of that name; nothing happens for a name that is not bound. The model's
    // answer comes back through the update function.
    void propagateValue(const QVariant &value, const QString &binding);

    void observeValueForKeyPath(const QString &keyPath, platform::Object *object,
                                const platform::KeyValueChange &change, void *context) override;

private:
    struct Entry
    {
        std::weak_ptr<platform::Object> object;
        QString keyPath;
        Update update;
    };
    std::map<QString, std::unique_ptr<Entry>> m_entries;
};
