#include "Object.h"

#include "Exception.h"
#include "IndexSet.h"
#include "Log.h"

#include <QHash>
#include <QList>
#include <QSet>

#include <map>
#include <mutex>
#include <vector>

// How observation works. An observation (observer, key path, options, context)
// registered on an object owns a tree of watchers. A watcher watches one key
// path on one object: it registers itself in that object's ObservationInfo
// under the path's first key, owns a child watcher for the rest of the path on
// the object the first key currently holds, and one dependent watcher for each
// key path that affects the first key (Class::keyPathsAffecting). A change of a
// key reaches the watchers registered under it; each passes it up its tree to
// the observation, which brackets nested wills and dids and sends the notices.
// When a key with a child changes, the watcher moves the child to the key's new
// object at the did.
//
// One mutex guards every registration structure. It is never held while
// anything outside this file runs (getters, observers), so observers may add
// and remove observations from inside a notice and getters may do anything.

namespace platform {

namespace {

std::recursive_mutex &registrationMutex()
{
    static std::recursive_mutex mutex;
    return mutex;
}

using Lock = std::lock_guard<std::recursive_mutex>;

// Dependent keys are followed at most this deep on one object; a path already
// on the chain is not followed again (keys that affect each other in a circle
// would otherwise recurse for ever).
constexpr int MaximumDependencyDepth = 16;

struct ToManyChange
{
    KeyValueChangeKind kind;
    const IndexSet &indexes;
};

QVariantList elementsAt(const QVariant &list, const IndexSet &indexes)
{
    const QVariantList all = list.toList();
    QVariantList result;
    indexes.enumerateIndexes([&](qint64 index, bool &stop) {
        if (index >= all.size()) {
            stop = true;
            return;
        }
        result.append(all.at(index));
    });
    return result;
}

} // namespace

class Observation;

class Watcher : public std::enable_shared_from_this<Watcher>
{
public:
    enum class Role { Root, Child, Dependent };

    Watcher(Role role, std::weak_ptr<Watcher> parent, std::weak_ptr<Observation> observation)
        : m_role(role), m_parent(std::move(parent)), m_observation(std::move(observation))
    {
    }

    // Registers on target for keyPath and builds the child and dependent
    // watchers. chain: the key paths on target whose dependencies led here.
    // Runs without the registration mutex held.
    void attach(Object *target, const QString &keyPath, QStringList chain);
    // Unregisters from the target (unless it is going away) and detaches every
    // watcher below. Idempotent.
    void detach();
    // The target is being destroyed: its registrations are gone with it.
    void targetDestroyed();

    // A change of the watched first key on the target.
    void keyChanged(bool did, const ToManyChange *toMany);

    const QString &key() const { return m_key; }

private:
    void notifyUp(bool did, const ToManyChange *toMany);
    void attachChild();

    Role m_role;
    std::weak_ptr<Watcher> m_parent;
    std::weak_ptr<Observation> m_observation;
    Object *m_target = nullptr; // valid while attached: its death detaches us
    QString m_key;
    QString m_rest;
    std::atomic<bool> m_attached{false};
    std::shared_ptr<Watcher> m_child;
    QList<std::shared_ptr<Watcher>> m_dependents;
};

class Observation : public std::enable_shared_from_this<Observation>
{
public:
    Observation(KeyValueObserver *observer, Object *object, QString keyPath,
                KeyValueObservingOptions options, void *context)
        : observer(observer), object(object), keyPath(std::move(keyPath)), options(options),
          context(context)
    {
    }

    void changed(bool did, const ToManyChange *toMany);
    void sendInitial();
    // Takes the observation out of service; its watchers unregister.
    void detach();

    KeyValueObserver *const observer;
    Object *const object; // valid while attached
    const QString keyPath;
    const KeyValueObservingOptions options;
    void *const context;
    std::atomic<bool> attached{true};
    std::shared_ptr<Watcher> watcher;
    // Its place among its observer's observations (ObserverObservations),
    // set under the registration mutex when it is registered.
    quint64 sequence = 0;

private:
    void send(const KeyValueChange &change);

    // The change in progress, from the outermost will to its did.
    int m_nesting = 0;
    KeyValueChange m_pending;
};

// The registrations on one object: its own observations, and the watchers of
// every observation whose key path reaches it, by key.
class ObservationInfo
{
public:
    static ObservationInfo *of(const Object *object)
    {
        return object->m_observationInfo.load(std::memory_order_acquire);
    }
    static ObservationInfo *ensure(Object *object)
    {
        ObservationInfo *info = of(object);
        if (info)
            return info;
        auto *created = new ObservationInfo;
        created->className = object->className();
        if (object->m_observationInfo.compare_exchange_strong(info, created))
            return created;
        delete created; // another thread was first
        return info;
    }
    static ObservationInfo *take(Object *object)
    {
        return object->m_observationInfo.exchange(nullptr, std::memory_order_acq_rel);
    }
    static void countRegistration(KeyValueObserver *observer, int delta)
    {
        observer->m_registrationCount.fetch_add(delta, std::memory_order_relaxed);
    }
    static int registrationCount(const KeyValueObserver *observer)
    {
        return observer->m_registrationCount.load(std::memory_order_relaxed);
    }

    bool isEmpty() const { return watchers.empty() && observations.isEmpty(); }

    // The watchers registered under a key; null when none.
    QList<std::shared_ptr<Watcher>> *watchersOf(const QString &key)
    {
        for (auto &entry : watchers)
            if (entry.first == key)
                return &entry.second;
        return nullptr;
    }
    void addWatcher(const QString &key, std::shared_ptr<Watcher> watcher)
    {
        if (auto *list = watchersOf(key))
            list->append(std::move(watcher));
        else
            watchers.push_back({key, {std::move(watcher)}});
    }
    void removeWatcher(const QString &key, const std::shared_ptr<Watcher> &watcher)
    {
        for (auto it = watchers.begin(); it != watchers.end(); ++it) {
            if (it->first != key)
                continue;
            // From the back: a watcher is most often detached soon after it
            // was attached, and a shared object (a colour every style of a
            // document uses) can hold tens of thousands of them.
            QList<std::shared_ptr<Watcher>> &list = it->second;
            for (qsizetype i = list.size() - 1; i >= 0; --i) {
                if (list.at(i) == watcher) {
                    list.removeAt(i);
                    break;
                }
            }
            if (it->second.isEmpty())
                watchers.erase(it);
            return;
        }
    }

    QString className;
    // By key. An object has few observed keys, and comparing a few strings
    // is cheaper than hashing one.
    std::vector<std::pair<QString, QList<std::shared_ptr<Watcher>>>> watchers;
    QList<std::shared_ptr<Observation>> observations; // in the order registered
};

namespace {

// The live observations of one observer in the order registered, each found
// by the sequence number it carries: an observer of thousands of objects (a
// selection of many) is taken off them one by one without searching, and
// the many observers of one observation each (the controllers of a view
// tree) cost one map node apiece, not a hash table.
struct ObserverObservations
{
    quint64 next = 0;
    std::map<quint64, std::weak_ptr<Observation>> inOrder;

    void add(const std::shared_ptr<Observation> &observation)
    {
        observation->sequence = next++;
        inOrder.emplace_hint(inOrder.end(), observation->sequence, observation);
    }
    void remove(const Observation *observation) { inOrder.erase(observation->sequence); }
};

// Every live observation by observer, so that an observer that goes away
// without removing itself can be taken out. Every end of an observation
// (removal, the observed object or the observer going away) forgets it here.
QHash<const KeyValueObserver *, ObserverObservations> &observationsByObserver()
{
    static auto *table = new QHash<const KeyValueObserver *, ObserverObservations>;
    return *table;
}

void forgetObservation(const std::shared_ptr<Observation> &observation)
{
    auto &table = observationsByObserver();
    auto it = table.find(observation->observer);
    if (it == table.end())
        return;
    it->remove(observation.get());
    if (it->inOrder.empty())
        table.erase(it);
}

void sendChange(Object *object, const QString &key, bool did, const ToManyChange *toMany)
{
    ObservationInfo *info = ObservationInfo::of(object);
    if (!info)
        return;
    QList<std::shared_ptr<Watcher>> interested;
    {
        Lock lock(registrationMutex());
        if (const auto *list = info->watchersOf(key))
            interested = *list;
    }
    if (interested.isEmpty())
        return;
    for (const auto &watcher : std::as_const(interested))
        watcher->keyChanged(did, toMany);
}

} // namespace

// Watcher

void Watcher::attach(Object *target, const QString &keyPath, QStringList chain)
{
    const qsizetype dot = keyPath.indexOf(QLatin1Char('.'));
    m_key = dot < 0 ? keyPath : keyPath.left(dot);
    m_rest = dot < 0 ? QString() : keyPath.mid(dot + 1);
    {
        Lock lock(registrationMutex());
        // The observation may have been removed while this watcher was made.
        const auto observation = m_observation.lock();
        if (!observation || !observation->attached)
            return;
        m_target = target;
        ObservationInfo::ensure(target)->addWatcher(m_key, shared_from_this());
        m_attached = true;
    }
    const QStringList affecting = target->objectClass().keyPathsAffecting(m_key);
    if (!affecting.isEmpty()) {
        chain.append(keyPath);
        if (chain.size() > MaximumDependencyDepth) {
            log(QStringLiteral("KVO: dependent keys of \"%1\" in class %2 nest too deep; they "
                               "are followed no further")
                    .arg(m_key, target->className()));
        } else {
            for (const QString &path : affecting) {
                if (chain.contains(path))
                    continue; // a circle: the path is already watched on this chain
                auto dependent =
                    std::make_shared<Watcher>(Role::Dependent, weak_from_this(), m_observation);
                {
                    Lock lock(registrationMutex());
                    if (!m_attached)
                        return;
                    m_dependents.append(dependent);
                }
                dependent->attach(target, path, chain);
            }
        }
    }
    attachChild();
}

void Watcher::attachChild()
{
    if (m_rest.isEmpty())
        return;
    std::shared_ptr<Watcher> old;
    Object *target = nullptr;
    {
        Lock lock(registrationMutex());
        if (!m_attached)
            return;
        old = std::move(m_child);
        m_child.reset();
        target = m_target;
    }
    if (old)
        old->detach();
    const ObjectPtr next = objectFromVariant(target->valueForKey(m_key));
    if (!next)
        return;
    auto child = std::make_shared<Watcher>(Role::Child, weak_from_this(), m_observation);
    {
        Lock lock(registrationMutex());
        if (!m_attached)
            return;
        m_child = child;
    }
    // A new object along the path starts its own chain of dependencies.
    child->attach(next.get(), m_rest, {});
}

void Watcher::detach()
{
    std::shared_ptr<Watcher> child;
    QList<std::shared_ptr<Watcher>> dependents;
    {
        Lock lock(registrationMutex());
        if (!m_attached.exchange(false))
            return;
        if (m_target) {
            if (ObservationInfo *info = ObservationInfo::of(m_target))
                info->removeWatcher(m_key, shared_from_this());
        }
        m_target = nullptr;
        child = std::move(m_child);
        m_child.reset();
        dependents.swap(m_dependents);
    }
    if (child)
        child->detach();
    for (const auto &dependent : std::as_const(dependents))
        dependent->detach();
}

void Watcher::targetDestroyed()
{
    {
        Lock lock(registrationMutex());
        m_target = nullptr; // its info is already gone
    }
    detach();
}

void Watcher::keyChanged(bool did, const ToManyChange *toMany)
{
    if (!m_attached)
        return;
    const auto keepAlive = shared_from_this();
    if (did)
        attachChild();
    if (!m_attached)
        return;
    // To-many details belong to the last key of the observed path only.
    notifyUp(did, m_rest.isEmpty() ? toMany : nullptr);
}

void Watcher::notifyUp(bool did, const ToManyChange *toMany)
{
    switch (m_role) {
    case Role::Root:
        if (const auto observation = m_observation.lock())
            observation->changed(did, toMany);
        break;
    case Role::Child:
        if (const auto parent = m_parent.lock())
            if (parent->m_attached)
                parent->notifyUp(did, toMany);
        break;
    case Role::Dependent:
        // A change of an affecting path is a plain change of the affected key.
        if (const auto parent = m_parent.lock())
            parent->keyChanged(did, nullptr);
        break;
    }
}

// Observation

void Observation::detach()
{
    attached = false;
    std::shared_ptr<Watcher> root;
    {
        Lock lock(registrationMutex());
        root = std::move(watcher);
        watcher.reset();
    }
    if (root)
        root->detach();
}

void Observation::send(const KeyValueChange &change)
{
    if (attached)
        observer->observeValueForKeyPath(keyPath, object, change, context);
}

void Observation::sendInitial()
{
    KeyValueChange change;
    if (options & KeyValueObservingOptionNew)
        change.newValue = object->valueForKeyPath(keyPath);
    send(change);
}

void Observation::changed(bool did, const ToManyChange *toMany)
{
    if (!attached)
        return;
    const auto keepAlive = shared_from_this();
    if (!did) {
        if (m_nesting++ > 0)
            return; // the outermost will has captured the change
        m_pending = KeyValueChange();
        if (toMany && toMany->kind != KeyValueChangeKind::Setting) {
            m_pending.kind = toMany->kind;
            m_pending.indexes = std::make_shared<IndexSet>(toMany->indexes);
        }
        if (options & KeyValueObservingOptionOld) {
            const QVariant old = object->valueForKeyPath(keyPath);
            if (m_pending.kind == KeyValueChangeKind::Setting)
                m_pending.oldValue = old;
            else if (m_pending.kind != KeyValueChangeKind::Insertion)
                m_pending.oldValue = elementsAt(old, *m_pending.indexes);
        }
        if (options & KeyValueObservingOptionPrior) {
            KeyValueChange prior = m_pending;
            prior.isPrior = true;
            try {
                send(prior);
            } catch (...) {
                // The change will not follow: do not leave the bracket open.
                m_nesting = 0;
                throw;
            }
        }
        return;
    }
    if (m_nesting == 0) {
        // A did without its will: report what can still be known.
        m_pending = KeyValueChange();
        if (toMany && toMany->kind != KeyValueChangeKind::Setting) {
            m_pending.kind = toMany->kind;
            m_pending.indexes = std::make_shared<IndexSet>(toMany->indexes);
        }
    } else if (--m_nesting > 0) {
        return;
    }
    KeyValueChange change = std::move(m_pending);
    m_pending = KeyValueChange();
    if (options & KeyValueObservingOptionNew) {
        const QVariant current = object->valueForKeyPath(keyPath);
        if (change.kind == KeyValueChangeKind::Setting)
            change.newValue = current;
        else if (change.kind != KeyValueChangeKind::Removal)
            change.newValue = elementsAt(current, *change.indexes);
    }
    send(change);
}

// KeyValueObserver

KeyValueObserver::~KeyValueObserver()
{
    if (ObservationInfo::registrationCount(this) == 0)
        return;
    QList<std::shared_ptr<Observation>> left;
    {
        Lock lock(registrationMutex());
        const ObserverObservations entries = observationsByObserver().take(this);
        for (const auto &entry : entries.inOrder) {
            const auto observation = entry.second.lock();
            if (!observation || !observation->attached)
                continue;
            if (ObservationInfo *info = ObservationInfo::of(observation->object))
                info->observations.removeOne(observation);
            left.append(observation);
        }
    }
    if (!left.isEmpty())
        log(QStringLiteral("KVO: an observer went away while still registered for %1 "
                           "observation(s) (first: key path \"%2\" of %3); they are removed")
                .arg(left.size())
                .arg(left.first()->keyPath, left.first()->object->description()));
    for (const auto &observation : std::as_const(left))
        observation->detach();
}

// Object

Object::~Object()
{
    if (!m_observationInfo.load(std::memory_order_acquire))
        return; // never observed: no lock taken
    ObservationInfo *info = nullptr;
    QList<std::shared_ptr<Observation>> observations;
    QList<std::shared_ptr<Watcher>> watchers;
    {
        Lock lock(registrationMutex());
        info = ObservationInfo::take(this);
        if (!info)
            return;
        observations = info->observations;
        for (const auto &entry : info->watchers)
            watchers.append(entry.second);
        for (const auto &observation : std::as_const(observations)) {
            observation->attached = false;
            forgetObservation(observation);
            ObservationInfo::countRegistration(observation->observer, -1);
        }
    }
    if (!observations.isEmpty())
        log(QStringLiteral("KVO: an instance 0x%1 of class %2 went away while %3 observation(s) "
                           "were still registered with it (first: key path \"%4\"); they are "
                           "removed")
                .arg(quintptr(this), 0, 16)
                .arg(info->className)
                .arg(observations.size())
                .arg(observations.first()->keyPath));
    for (const auto &watcher : std::as_const(watchers))
        watcher->targetDestroyed();
    for (const auto &observation : std::as_const(observations))
        observation->detach();
    delete info;
}

void Object::addObserver(KeyValueObserver *observer, const QString &keyPath,
                         KeyValueObservingOptions options, void *context)
{
    PLATFORM_PARAMETER_ASSERT(observer != nullptr);
    PLATFORM_PARAMETER_ASSERT(!keyPath.isEmpty());
    auto observation = std::make_shared<Observation>(observer, this, keyPath, options, context);
    auto root =
        std::make_shared<Watcher>(Watcher::Role::Root, std::weak_ptr<Watcher>(), observation);
    {
        Lock lock(registrationMutex());
        ObservationInfo::ensure(this)->observations.append(observation);
        observation->watcher = root;
        observationsByObserver()[observer].add(observation);
        ObservationInfo::countRegistration(observer, 1);
    }
    root->attach(this, keyPath, {});
    if (options & KeyValueObservingOptionInitial)
        observation->sendInitial();
}

void Object::removeObserver(KeyValueObserver *observer, const QString &keyPath, void *context)
{
    std::shared_ptr<Observation> found;
    {
        Lock lock(registrationMutex());
        if (ObservationInfo *info = ObservationInfo::of(this)) {
            for (qsizetype i = info->observations.size() - 1; i >= 0; --i) {
                const auto &candidate = info->observations.at(i);
                if (candidate->observer == observer && candidate->keyPath == keyPath &&
                    (!context || candidate->context == context)) {
                    found = info->observations.takeAt(i);
                    break;
                }
            }
        }
        if (found) {
            found->attached = false;
            forgetObservation(found);
            ObservationInfo::countRegistration(observer, -1);
        }
    }
    if (!found)
        raise(RangeException,
              QStringLiteral("Cannot remove an observer %1 for the key path \"%2\" from %3 "
                             "because it is not registered as an observer.")
                  .arg(QStringLiteral("0x%1").arg(quintptr(observer), 0, 16), keyPath,
                       description()));
    found->detach();
}

bool Object::hasObservers() const
{
    const ObservationInfo *info = ObservationInfo::of(this);
    if (!info)
        return false;
    Lock lock(registrationMutex());
    return !info->isEmpty();
}

void Object::willChangeValueForKey(const QString &key)
{
    if (!m_observationInfo.load(std::memory_order_acquire))
        return;
    sendChange(this, key, false, nullptr);
}

void Object::didChangeValueForKey(const QString &key)
{
    if (!m_observationInfo.load(std::memory_order_acquire))
        return;
    sendChange(this, key, true, nullptr);
}

void Object::willChange(KeyValueChangeKind kind, const IndexSet &indexes, const QString &key)
{
    if (!m_observationInfo.load(std::memory_order_acquire))
        return;
    const ToManyChange change{kind, indexes};
    sendChange(this, key, false, &change);
}

void Object::didChange(KeyValueChangeKind kind, const IndexSet &indexes, const QString &key)
{
    if (!m_observationInfo.load(std::memory_order_acquire))
        return;
    const ToManyChange change{kind, indexes};
    sendChange(this, key, true, &change);
}

bool Object::automaticallyNotifiesObserversForKey(const QString &) const
{
    return true;
}

} // namespace platform
