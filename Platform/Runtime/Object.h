#pragma once

#include "Class.h"

#include <QMetaType>
#include <QString>
#include <QVariant>

#include <memory>

namespace platform {

class Object;
class IndexSet;
using ObjectPtr = std::shared_ptr<Object>;
using WeakObjectPtr = std::weak_ptr<Object>;

// Options of an observation (flags, combinable).
enum KeyValueObservingOption : unsigned {
    KeyValueObservingOptionNew = 0x01,
    KeyValueObservingOptionOld = 0x02,
    KeyValueObservingOptionInitial = 0x04,
    KeyValueObservingOptionPrior = 0x08,
};
using KeyValueObservingOptions = unsigned;

// What kind of change a notice reports.
enum class KeyValueChangeKind {
    Setting = 1,
    Insertion = 2,
    Removal = 3,
    Replacement = 4,
};

// One change notice as an observer receives it. For a to-many change, indexes
// names the affected positions and newValue/oldValue hold lists of the
// inserted or removed elements. isPrior marks the notice sent before the change
// (option Prior).
struct KeyValueChange
{
    KeyValueChangeKind kind = KeyValueChangeKind::Setting;
    QVariant newValue;  // with option New (not in prior notices)
    QVariant oldValue;  // with option Old
    std::shared_ptr<IndexSet> indexes; // to-many changes only
    bool isPrior = false;
};

// What receives change notices. Observers are not owned by what they observe:
// an observer removes itself before it goes away.
class KeyValueObserver
{
public:
    virtual ~KeyValueObserver();
    virtual void observeValueForKeyPath(const QString &keyPath, Object *object,
                                        const KeyValueChange &change, void *context);
};

// The root of the system's own object classes. Objects are made with
// platform::create<T>() (or Class::createInstance) and held by shared_ptr;
// init() runs right after construction, when shared_from_this() works.
//
// Key-value coding: valueForKey/setValueForKey go through the class's property
// table; an unknown key reaches valueForUndefinedKey/setValueForUndefinedKey,
// which log one line and do nothing (lenient coding). Key paths are dotted.
//
// Observation: setters bracket changes with willChangeValueForKey /
// didChangeValueForKey (or the to-many forms); observers are keyed by
// (observer, key path, context). A key-path observation re-attaches itself
// when an object along the path is replaced.
class Object : public std::enable_shared_from_this<Object>, public KeyValueObserver
{
public:
    Object();
    virtual ~Object();

    static const Class &staticClass();
    virtual const Class &objectClass() const;
    QString className() const;
    bool isKindOf(const Class &cls) const;
    bool isMemberOf(const Class &cls) const;

    // The second step of making an object: runs once, after construction.
    virtual void init();

    virtual QString description() const;

    ObjectPtr self() { return shared_from_this(); }

    // Key-value coding
    virtual QVariant valueForKey(const QString &key) const;
    virtual void setValueForKey(const QVariant &value, const QString &key);
    QVariant valueForKeyPath(const QString &keyPath) const;
    void setValueForKeyPath(const QVariant &value, const QString &keyPath);
    // Logs "KVO/Undefined Key: <key> class:<class name>" and gives an invalid
    // QVariant.
    virtual QVariant valueForUndefinedKey(const QString &key) const;
    // Logs the same line and changes nothing.
    virtual void setValueForUndefinedKey(const QVariant &value, const QString &key);

    // Observation
    void addObserver(KeyValueObserver *observer, const QString &keyPath,
                     KeyValueObservingOptions options = 0, void *context = nullptr);
    // Removes the observation registered with that observer, key path and
    // context; with a null context, the most recent one of that observer and
    // key path. Removing what is not registered throws an Exception.
    void removeObserver(KeyValueObserver *observer, const QString &keyPath,
                        void *context = nullptr);
    bool hasObservers() const;

    void willChangeValueForKey(const QString &key);
    void didChangeValueForKey(const QString &key);
    void willChange(KeyValueChangeKind kind, const IndexSet &indexes, const QString &key);
    void didChange(KeyValueChangeKind kind, const IndexSet &indexes, const QString &key);

    // Whether setters should send notices for a key automatically; classes
    // that send them by hand answer false. The base answers true.
    virtual bool automaticallyNotifiesObserversForKey(const QString &key) const;

    // The responder chain's question: does the class's action table name the
    // action; and its call.
    bool respondsToAction(const QString &action) const;
    bool performAction(const QString &action, Object *sender);

protected:
    // Copies nothing of the observation state: a copy starts unobserved.
    Object(const Object &other);
    Object &operator=(const Object &) { return *this; }

private:
    friend class ObservationInfo;
    struct ObservationInfoDeleter
    {
        void operator()(class ObservationInfo *info) const;
    };
    // Created on the first observer; defined with the observation layer.
    std::unique_ptr<class ObservationInfo, ObservationInfoDeleter> m_observationInfo;
};

// Makes an object of class T and runs its init().
template <typename T, typename... Args>
std::shared_ptr<T> create(Args &&...args)
{
    auto object = std::make_shared<T>(std::forward<Args>(args)...);
    object->init();
    return object;
}

// Objects inside QVariant travel as ObjectPtr.
QVariant toVariant(const ObjectPtr &object);
ObjectPtr objectFromVariant(const QVariant &value);
template <typename T>
std::shared_ptr<T> objectFromVariant(const QVariant &value)
{
    return std::dynamic_pointer_cast<T>(objectFromVariant(value));
}

template <typename T>
struct VariantTraits<std::shared_ptr<T>, std::enable_if_t<std::is_base_of_v<Object, T>>>
{
    static QVariant toVariant(const std::shared_ptr<T> &value)
    {
        return ::platform::toVariant(std::static_pointer_cast<Object>(value));
    }
    static std::shared_ptr<T> fromVariant(const QVariant &value)
    {
        return objectFromVariant<T>(value);
    }
};

} // namespace platform

Q_DECLARE_METATYPE(platform::ObjectPtr)
