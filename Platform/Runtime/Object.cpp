/*
 * Registers the root class and answers questions about an object's class and actions. These go
 * through the virtual objectClass(), so a subclass overriding it gets its own name, ancestry and
 * actions without overriding the rest. The variant helpers carry objects as ObjectPtr.
 */
#include "Object.h"

#include "Exception.h"
#include "Log.h"

namespace platform {

const Class &Object::staticClass()
{
    // The initializer runs once, even when several threads make the first call together.
    static Class *cls = [] {
        auto *c = new Class(QStringLiteral("Object"), nullptr, detail::factoryFor<Object>(),
                            QStringLiteral(SORVINA_BUNDLE_NAME), std::type_index(typeid(Object)));
        Class::registerClass(c);
        return c;
    }();
    return *cls;
}

namespace {
// Forces registration during static initialization, without waiting for a first caller.
[[maybe_unused]] const Class &registeredObjectEntry = Object::staticClass();
}

void KeyValueObserver::observeValueForKeyPath(const QString &keyPath, Object *object,
                                              const KeyValueChange &, void *)
{
    raise(InternalInconsistencyException,
          QStringLiteral("An observeValueForKeyPath message was received but not handled. "
                         "Key path: %1 Observed object: %2")
              .arg(keyPath, object ? object->description() : QStringLiteral("(null)")));
}

Object::Object() = default;

// m_observationInfo keeps its null default, and the copied enable_shared_from_this base does not
// adopt the source's owner.
Object::Object(const Object &other)
    : std::enable_shared_from_this<Object>(other), KeyValueObserver(other)
{
}

const Class &Object::objectClass() const
{
    return staticClass();
}

QString Object::className() const
{
    return objectClass().name();
}

bool Object::isKindOf(const Class &cls) const
{
    return objectClass().isSubclassOf(cls);
}

bool Object::isMemberOf(const Class &cls) const
{
    return &objectClass() == &cls;
}

void Object::init() {}

QString Object::description() const
{
    return QStringLiteral("<%1: 0x%2>").arg(className()).arg(quintptr(this), 0, 16);
}

bool Object::respondsToAction(const QString &action) const
{
    return objectClass().findAction(action) != nullptr;
}

bool Object::performAction(const QString &action, Object *sender)
{
    const ActionHandler *handler = objectClass().findAction(action);
    if (!handler)
        return false;
    (*handler)(*this, sender);
    return true;
}

QVariant toVariant(const ObjectPtr &object)
{
    return QVariant::fromValue(object);
}

ObjectPtr objectFromVariant(const QVariant &value)
{
    // The type must match exactly: a variant holding a shared_ptr to a subclass gives null, so
    // wrap objects with toVariant.
    if (value.metaType() == QMetaType::fromType<ObjectPtr>())
        return value.value<ObjectPtr>();
    return nullptr;
}

} // namespace platform
