#pragma once

#include "Foundation/ValueTransformer.h"
#include "Runtime/Object.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <map>
#include <memory>

// What one binding of a control ties together: the observed object (not
// held) and key path, and the value transformer between the model's values
// and the control's, given as an object or by its registered name.
struct QORBindingInfo
{
    std::weak_ptr<platform::Object> observedObject;
    QString observedKeyPath;
    platform::ValueTransformerPtr valueTransformer;
    QString valueTransformerName;
};

// Anything that has bindings and can describe them by name.
class QORBindingOwner
{
public:
    virtual ~QORBindingOwner() = default;
    // Null when the name is not bound.
    virtual const QORBindingInfo *infoForBinding(const QString &binding) const = 0;
};

namespace qor {

// Writes a value the user produced in a control back to the object its
// binding observes: reverse-transformed when the binding has a transformer
// that allows it (a one-way transformer passes the value on and logs a
// warning), then set at the observed key path. Nothing happens for a name
// that is not bound; a binding without an object or key path logs an error.
// A null binding name is a programming error.
void propagateValue(const QORBindingOwner &owner, const QVariant &value, const QString &binding);

} // namespace qor

// The bindings of one control: each name ties a value of the control to a
// key path of a model object. A change of the model's value reaches the
// control, transformed, through the binding's update function; a finished
// edit goes back with propagateValue. The model object is not held: a
// binding whose object has gone reads as unbound. Main thread only.
class QORBindings : public platform::KeyValueObserver, public QORBindingOwner
{
public:
    using Update = std::function<void(const QVariant &value)>;
    struct Options
    {
        platform::ValueTransformerPtr valueTransformer;
        QString valueTransformerName;
    };

    QORBindings() = default;
    QORBindings(const QORBindings &) = delete;
    QORBindings &operator=(const QORBindings &) = delete;
    ~QORBindings() override;

    // Ties the binding to the object's key path and pushes the current value
    // into the control at once. A previous binding of the name is undone.
    void bind(const QString &binding, const platform::ObjectPtr &object, const QString &keyPath,
              Update update, const Options &options = {});
    void unbind(const QString &binding);
    void unbindAll();
    bool isBound(const QString &binding) const;

    const QORBindingInfo *infoForBinding(const QString &binding) const override;
    void propagateValue(const QVariant &value, const QString &binding) const
    {
        qor::propagateValue(*this, value, binding);
    }

    void observeValueForKeyPath(const QString &keyPath, platform::Object *object,
                                const platform::KeyValueChange &change, void *context) override;

private:
    struct Entry
    {
        QORBindingInfo info;
        Update update;
    };
    void push(const Entry &entry, platform::Object &object) const;
    std::map<QString, std::unique_ptr<Entry>> m_entries;
};
