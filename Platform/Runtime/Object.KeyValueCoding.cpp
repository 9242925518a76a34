#include "Object.h"

#include "Log.h"

namespace platform {

QVariant Object::valueForKey(const QString &key) const
{
    if (const PropertyAccessor *accessor = objectClass().findProperty(key))
        return accessor->get(*this);
    return valueForUndefinedKey(key);
}

void Object::setValueForKey(const QVariant &value, const QString &key)
{
    const PropertyAccessor *accessor = objectClass().findProperty(key);
    if (accessor && accessor->set) {
        accessor->set(*this, value);
        return;
    }
    setValueForUndefinedKey(value, key);
}

QVariant Object::valueForKeyPath(const QString &keyPath) const
{
    const qsizetype dot = keyPath.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return valueForKey(keyPath);
    const ObjectPtr next = objectFromVariant(valueForKey(keyPath.left(dot)));
    return next ? next->valueForKeyPath(keyPath.mid(dot + 1)) : QVariant();
}

void Object::setValueForKeyPath(const QVariant &value, const QString &keyPath)
{
    const qsizetype dot = keyPath.indexOf(QLatin1Char('.'));
    if (dot < 0) {
        setValueForKey(value, keyPath);
        return;
    }
    if (const ObjectPtr next = objectFromVariant(valueForKey(keyPath.left(dot))))
        next->setValueForKeyPath(value, keyPath.mid(dot + 1));
}

QVariant Object::valueForUndefinedKey(const QString &key) const
{
    log(QStringLiteral("KVO/Undefined Key: %1 class:%2").arg(key, className()));
    return {};
}

void Object::setValueForUndefinedKey(const QVariant &, const QString &key)
{
    log(QStringLiteral("KVO/Undefined Key: %1 class:%2").arg(key, className()));
}

} // namespace platform
