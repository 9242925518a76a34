#pragma once

#include "Class.h"

#include <QMetaType>
#include <QString>
#include <QVariant>

#include <atomic>
#include <memory>

namespace platform {

class Object;
class IndexSet;
class ObservationInfo;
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
    QVariant newValue;                 // with option New (not in prior notices)
    QVariant oldValue;                 // with option Old
    std::shared_ptr<IndexSet> indexes; // to-many changes only
    bool isPrior = false;
};

// What receives change notices. Observers are not owned by what they observe:
// an observer removes itself before it goes away. One that does not is taken
// out of every observation when it is destroyed (with a log line), so no
// notice reaches a destroyed observer.
class KeyValueObserver
{
public:
    KeyValueObserver() = default;
    // A copy observes nothing.
    KeyValueObserver(const KeyValueObserver &) {}
    KeyValueObserver &operator=(const KeyValueObserver &) { return *this; }
    virtual ~KeyValueObserver();

    // Receives every notice of every observation the observer registered.
    // The base raises InternalInconsistencyException: an observer that
    // registers must handle its notices.
    virtual void observeValueForKeyPath(const QString &keyPath, Object *object,
                                        const KeyValueChange &change, void *context);

private:
    friend class ObservationInfo;
    // Live registrations made by this observer; touched only when observations
    // are added and removed.
    std::atomic<int> m_registrationCount{0};
};

// The root of the system's own object classes. Objects are made with
// platform::create<T>() (or Class::createInstance) and held by shared_ptr;
// init() runs right after construction, when shared_from_this() works.
//
// Key-value coding: valueForKey/setValueForKey go through the class's property
// table; an unknown key reaches valueForUndefinedKey/setValueForUndefinedKey,
// which log one line and do nothing (lenient coding); a class that keeps
// values in an attribute dictionary overrides them to reach into it. Key
// paths are dotted and may pass through objects, QVariantMap (key lookup) and
// QVariantList values (the rest of the path applies to each element, giving a
// list); a collection operator (@count, @sum, @avg, @min, @max,
// @unionOfObjects, @distinctUnionOfObjects) applies to the list it meets, the
// path after it naming what is taken of each element ("items.@sum.price").
//
// setValueForKey does NOT send change notices by itself: the setters in the
// property table do, by bracketing their change with willChangeValueForKey /
// didChangeValueForKey or by using setValueNotifying. A setter that notifies
// is therefore heard the same whether it is called directly or through
// key-value coding.
//
// Observation: observers are keyed by (observer, key path, context). An
// observation of "a.b.c" hears changes of a (on this object), of b (on the
// current a) and of c (on the current a.b), and re-attaches itself when an
// object along the path is replaced. The class's dependent keys
// (Class::keyPathsAffecting) count as changes of the keys they affect.
// Nested will/did brackets reach an observation once: the old value is the
// one at the outermost will, the notice goes out at the outermost did.
// An observation does not pass through a list or a map along its path: it
// hears the key that holds it ("items.@count" is heard when items changes).
// Notices are sent synchronously on the thread that makes the change;
// observers may add and remove observations from inside a notice.
// Registration is thread-safe; one object must not be changed from two
// threads at once. An object that was never observed pays one null check per
// will/did. An object that goes away while still observed takes its
// observations with it and logs a line.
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
    // Whether anything observes this object: an observation registered on it,
    // or one whose key path passes through it.
    bool hasObservers() const;

    // Brackets a change of a key. Observers with option Old get the value read
    // at the (outermost) will, with option New the value read at the
    // (outermost) did; option Prior adds a notice at the will.
    void willChangeValueForKey(const QString &key);
    void didChangeValueForKey(const QString &key);
    // Brackets a change of a to-many key (a list) at the given positions:
    // Insertion (positions in the new list), Removal (positions in the old
    // list) or Replacement. The notice carries the positions; with option Old
    // the removed or replaced elements, with option New the inserted or
    // replacing ones, each as a QVariantList.
    void willChange(KeyValueChangeKind kind, const IndexSet &indexes, const QString &key);
    void didChange(KeyValueChangeKind kind, const IndexSet &indexes, const QString &key);

    // The usual setter body: will, assign, did. Without observers on this
    // object (or when the class does not notify automatically for the key) it
    // only assigns.
    template <class T> void setValueNotifying(T &field, const T &value, const QString &key)
    {
        if (!m_observationInfo.load(std::memory_order_acquire) ||
            !automaticallyNotifiesObserversForKey(key)) {
            field = value;
            return;
        }
        willChangeValueForKey(key);
        field = value;
        didChangeValueForKey(key);
    }

    // Whether setValueNotifying sends notices for a key; classes that send
    // them by hand for that key answer false. The base answers true.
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
    // Created on the first registration, freed with the object; defined with
    // the observation layer.
    std::atomic<ObservationInfo *> m_observationInfo{nullptr};
};

// Key-value coding on any value: objects, QVariantMap, QVariantList (and the
// collection operators), as Object::valueForKeyPath describes. A path that
// meets a value that has no keys (a number, a string) logs the undefined key
// and gives an invalid QVariant; an invalid value gives an invalid value.
QVariant valueForKeyPath(const QVariant &value, const QString &keyPath);
// Sets the value at the end of the path inside container. Objects along the
// path are changed in place; maps and lists are values, so the changed copy is
// written back into what holds them (up to container itself).
void setValueForKeyPath(QVariant &container, const QVariant &value, const QString &keyPath);

// Makes an object of class T and runs its init().
template <typename T, typename... Args> std::shared_ptr<T> create(Args &&...args)
{
    auto object = std::make_shared<T>(std::forward<Args>(args)...);
    object->init();
    return object;
}

// Objects inside QVariant travel as ObjectPtr.
QVariant toVariant(const ObjectPtr &object);
ObjectPtr objectFromVariant(const QVariant &value);
template <typename T> std::shared_ptr<T> objectFromVariant(const QVariant &value)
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
