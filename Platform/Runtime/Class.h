#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>

namespace platform {

class Object;
using ObjectPtr = std::shared_ptr<Object>;

// Getter and setter of one property, on QVariant, for key-value coding.
// A read-only property has no setter.
struct PropertyAccessor
{
    std::function<QVariant(const Object &)> get;
    std::function<void(Object &, const QVariant &)> set;
};

// The handler of one action ("copy:", "delete:"), called with the sender.
using ActionHandler = std::function<void(Object &target, Object *sender)>;

// Converting property values to and from QVariant. Objects travel as
// ObjectPtr; any other type through QVariant's own conversion.
template <typename T, typename = void> struct VariantTraits
{
    static QVariant toVariant(const T &value) { return QVariant::fromValue(value); }
    static T fromVariant(const QVariant &value) { return qvariant_cast<T>(value); }
};

// The class registry entry of one class: its name, superclass and version, how
// to make an instance, its property table (key-value coding), its action table
// (the responder chain) and its dependent keys (observation). Classes register
// when their library or plug-in module loads; a Class lives for the process.
class Class
{
public:
    using Factory = std::function<ObjectPtr()>;

    Class(QString name, const Class *superclass, Factory factory, QString bundleName,
          std::type_index type);
    Class(const Class &) = delete;
    Class &operator=(const Class &) = delete;

    const QString &name() const { return m_name; }
    const Class *superclass() const { return m_superclass; }
    // The bundle (framework, plug-in or program) that brought the class.
    const QString &bundleName() const { return m_bundleName; }
    std::type_index type() const { return m_type; }

    // The class version that archives record; 0 unless set.
    int version() const { return m_version; }
    void setVersion(int version) { m_version = version; }

    // True for this class and every subclass of it.
    bool isSubclassOf(const Class &other) const;

    // A new instance whose init() has run, or null for a class that cannot be
    // made without arguments (abstract, or no default constructor).
    ObjectPtr createInstance() const;
    // A new instance whose init() has NOT run: for decoders, which fill the
    // object themselves (and must register it before decoding its contents,
    // so cycles resolve to it). Null where createInstance() is null.
    ObjectPtr allocInstance() const;
    bool canCreateInstances() const { return bool(m_factory); }

    // Properties, looked up along the superclass chain.
    void addProperty(const QString &key, PropertyAccessor accessor);
    const PropertyAccessor *findProperty(const QString &key) const;
    QStringList propertyKeys() const; // own and inherited

    // A property read and written through member functions. The setter may be
    // null for a read-only property.
    template <typename C, typename R, typename A>
    void addProperty(const QString &key, R (C::*getter)() const, void (C::*setter)(A))
    {
        using Value = std::decay_t<R>;
        using Arg = std::decay_t<A>;
        PropertyAccessor accessor;
        accessor.get = [getter](const Object &object) {
            return VariantTraits<Value>::toVariant((static_cast<const C &>(object).*getter)());
        };
        if (setter)
            accessor.set = [setter](Object &object, const QVariant &value) {
                (static_cast<C &>(object).*setter)(VariantTraits<Arg>::fromVariant(value));
            };
        addProperty(key, std::move(accessor));
    }
    template <typename C, typename R> void addProperty(const QString &key, R (C::*getter)() const)
    {
        using Value = std::decay_t<R>;
        PropertyAccessor accessor;
        accessor.get = [getter](const Object &object) {
            return VariantTraits<Value>::toVariant((static_cast<const C &>(object).*getter)());
        };
        addProperty(key, std::move(accessor));
    }

    // Actions, looked up along the superclass chain.
    void addAction(const QString &action, ActionHandler handler);
    template <typename C> void addAction(const QString &action, void (C::*method)(Object *sender))
    {
        addAction(action, [method](Object &target, Object *sender) {
            (static_cast<C &>(target).*method)(sender);
        });
    }
    const ActionHandler *findAction(const QString &action) const;

    // Keys whose change also changes the given key, for observation
    // (inherited keys included).
    void addKeyPathsAffecting(const QString &key, const QStringList &keyPaths);
    QStringList keyPathsAffecting(const QString &key) const;

    // Class-side interfaces: what a class answers as a class (a plug-in's
    // class methods, a framework's defaults). Set once while the class
    // registers; looked up by interface type along the superclass chain.
    template <typename Interface> void setClassSide(std::shared_ptr<Interface> side)
    {
        setClassSide(std::type_index(typeid(Interface)), std::static_pointer_cast<void>(side));
    }
    template <typename Interface> Interface *classSide() const
    {
        return static_cast<Interface *>(findClassSide(std::type_index(typeid(Interface))));
    }

    // The registry.
    static const Class *named(const QString &name);
    static QList<const Class *> allClasses();
    // Registers a class; a second class of the same name is refused (the first
    // stays) and false is given.
    static bool registerClass(Class *cls);

private:
    void setClassSide(std::type_index type, std::shared_ptr<void> side);
    void *findClassSide(std::type_index type) const;

    QString m_name;
    const Class *m_superclass;
    Factory m_factory;
    QString m_bundleName;
    std::type_index m_type;
    int m_version = 0;
    // Looked up on every key-value access: a plain, fast string hash.
    struct KeyHash
    {
        size_t operator()(const QString &key) const noexcept
        {
            return std::hash<std::u16string_view>()(std::u16string_view(
                reinterpret_cast<const char16_t *>(key.utf16()), size_t(key.size())));
        }
    };
    std::unordered_map<QString, PropertyAccessor, KeyHash> m_properties;
    // Most classes have no actions, dependent keys or class sides, and those
    // that do have few: each table is made on its first entry and holds one
    // node per entry. (Every class registers while its library loads, so
    // what an empty or small table costs is paid at every start.)
    std::unique_ptr<std::unordered_map<QString, ActionHandler, KeyHash>> m_actions;
    std::unique_ptr<std::unordered_map<QString, QStringList, KeyHash>> m_affecting;
    std::unique_ptr<std::unordered_map<std::type_index, std::shared_ptr<void>>> m_classSides;
};

namespace detail {
template <typename T> Class::Factory factoryFor()
{
    if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
        return [] { return std::static_pointer_cast<Object>(std::make_shared<T>()); };
    else
        return {};
}
} // namespace detail

} // namespace platform

#ifndef SORVINA_BUNDLE_NAME
#define SORVINA_BUNDLE_NAME ""
#endif

// In a class declaration: declares the class's registry entry. The access
// level after it is public.
#define PLATFORM_OBJECT(ThisClass, SuperClass)                                                     \
public:                                                                                            \
    using Super = SuperClass;                                                                      \
    static const ::platform::Class &staticClass();                                                 \
    const ::platform::Class &objectClass() const override                                          \
    {                                                                                              \
        return ThisClass::staticClass();                                                           \
    }                                                                                              \
                                                                                                   \
public:

// In the class's source file: defines and registers the class under a name.
// SETUP is a callable taking the platform::Class& to fill in (version,
// properties, actions, dependent keys); pass [](platform::Class &) {} for none.
#define PLATFORM_DEFINE_CLASS_NAMED(ThisClass, NameString, SETUP)                                  \
    const ::platform::Class &ThisClass::staticClass()                                              \
    {                                                                                              \
        static ::platform::Class *cls = [] {                                                       \
            auto *c = new ::platform::Class(                                                       \
                QStringLiteral(NameString), &ThisClass::Super::staticClass(),                      \
                ::platform::detail::factoryFor<ThisClass>(), QStringLiteral(SORVINA_BUNDLE_NAME),  \
                std::type_index(typeid(ThisClass)));                                               \
            (SETUP)(*c);                                                                           \
            ::platform::Class::registerClass(c);                                                   \
            return c;                                                                              \
        }();                                                                                       \
        return *cls;                                                                               \
    }                                                                                              \
    namespace {                                                                                    \
    [[maybe_unused]] const ::platform::Class &registered_##ThisClass##_entry =                     \
        ThisClass::staticClass();                                                                  \
    }

// The same with the C++ class name as the registered name.
#define PLATFORM_DEFINE_CLASS(ThisClass, SETUP)                                                    \
    PLATFORM_DEFINE_CLASS_NAMED(ThisClass, #ThisClass, SETUP)
