#include "Class.h"

#include "Log.h"
#include "Object.h"

#include <QReadWriteLock>

#include <cxxabi.h>

#include <cstdlib>

namespace platform {

namespace {
struct Registry
{
    QReadWriteLock lock;
    QHash<QString, Class *> byName;
    QList<const Class *> ordered;
};

Registry &registry()
{
    static Registry *instance = new Registry; // lives for the process
    return *instance;
}

// The C++ type and the bundle of a class, as a duplicate's log line names them.
QString classOrigin(const Class &cls)
{
    const char *mangled = cls.type().name();
    int status = 0;
    char *demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    const QString type = QString::fromUtf8(status == 0 && demangled ? demangled : mangled);
    std::free(demangled);
    const QString bundle =
        cls.bundleName().isEmpty() ? QStringLiteral("no bundle") : cls.bundleName();
    return QStringLiteral("%1 (%2)").arg(type, bundle);
}
} // namespace

Class::Class(QString name, const Class *superclass, Factory factory, QString bundleName,
             std::type_index type)
    : m_name(std::move(name)), m_superclass(superclass), m_factory(std::move(factory)),
      m_bundleName(std::move(bundleName)), m_type(type)
{
}

bool Class::isSubclassOf(const Class &other) const
{
    for (const Class *c = this; c; c = c->m_superclass)
        if (c == &other)
            return true;
    return false;
}

ObjectPtr Class::createInstance() const
{
    ObjectPtr object = allocInstance();
    if (object)
        object->init();
    return object;
}

ObjectPtr Class::allocInstance() const
{
    return m_factory ? m_factory() : nullptr;
}

void Class::addProperty(const QString &key, PropertyAccessor accessor)
{
    m_properties.insert_or_assign(key, std::move(accessor));
}

const PropertyAccessor *Class::findProperty(const QString &key) const
{
    for (const Class *c = this; c; c = c->m_superclass) {
        auto it = c->m_properties.find(key);
        if (it != c->m_properties.end())
            return &it->second;
    }
    return nullptr;
}

QStringList Class::propertyKeys() const
{
    QStringList keys;
    for (const Class *c = this; c; c = c->m_superclass)
        for (const auto &entry : c->m_properties)
            if (!keys.contains(entry.first))
                keys.append(entry.first);
    return keys;
}

void Class::addAction(const QString &action, ActionHandler handler)
{
    if (!m_actions)
        m_actions = std::make_unique<decltype(m_actions)::element_type>();
    m_actions->insert_or_assign(action, std::move(handler));
}

const ActionHandler *Class::findAction(const QString &action) const
{
    for (const Class *c = this; c; c = c->m_superclass) {
        if (!c->m_actions)
            continue;
        auto it = c->m_actions->find(action);
        if (it != c->m_actions->end())
            return &it->second;
    }
    return nullptr;
}

void Class::addKeyPathsAffecting(const QString &key, const QStringList &keyPaths)
{
    if (!m_affecting)
        m_affecting = std::make_unique<decltype(m_affecting)::element_type>();
    QStringList &list = (*m_affecting)[key];
    for (const QString &path : keyPaths)
        if (!list.contains(path))
            list.append(path);
}

QStringList Class::keyPathsAffecting(const QString &key) const
{
    // Asked for every observation registered: most classes declare no
    // dependent keys, and those that do declare few.
    QStringList result;
    for (const Class *c = this; c; c = c->m_superclass) {
        if (!c->m_affecting)
            continue;
        const auto found = c->m_affecting->find(key);
        if (found == c->m_affecting->end())
            continue;
        for (const QString &path : found->second)
            if (!result.contains(path))
                result.append(path);
    }
    return result;
}

void Class::setClassSide(std::type_index type, std::shared_ptr<void> side)
{
    if (!m_classSides)
        m_classSides = std::make_unique<decltype(m_classSides)::element_type>();
    m_classSides->insert_or_assign(type, std::move(side));
}

void *Class::findClassSide(std::type_index type) const
{
    for (const Class *c = this; c; c = c->m_superclass) {
        if (!c->m_classSides)
            continue;
        auto it = c->m_classSides->find(type);
        if (it != c->m_classSides->end())
            return it->second.get();
    }
    return nullptr;
}

const Class *Class::named(const QString &name)
{
    Registry &r = registry();
    QReadLocker locker(&r.lock);
    return r.byName.value(name, nullptr);
}

QList<const Class *> Class::allClasses()
{
    Registry &r = registry();
    QReadLocker locker(&r.lock);
    return r.ordered;
}

// Names are how archives, plug-in lists and nibs find classes, so one name
// must mean one class. A second class under a taken name is a build fault (two
// libraries or plug-ins, or two test sources sharing a program, chose the same
// name): it is refused and logged, and the first keeps the name. Registering
// goes on while libraries load, before main and outside any handler, so it
// does not throw: a plug-in that brings a clashing class must not end the
// program that loads it.
bool Class::registerClass(Class *cls)
{
    Registry &r = registry();
    QWriteLocker locker(&r.lock);
    const Class *registered = r.byName.value(cls->name(), nullptr);
    if (registered == cls)
        return true;
    if (registered) {
        const QString message =
            QStringLiteral("Class/Duplicate Name: %1 is taken by %2; %3 was refused")
                .arg(cls->name(), classOrigin(*registered), classOrigin(*cls));
        locker.unlock();
        log(message);
        return false;
    }
    r.byName.insert(cls->name(), cls);
    r.ordered.append(cls);
    return true;
}

} // namespace platform
