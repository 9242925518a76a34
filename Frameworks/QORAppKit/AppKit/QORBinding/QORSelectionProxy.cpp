/*
 * Merges the values of several objects into one observable object. A read starts listening to the
 * key on the objects, compares their values and caches the result; a notice from one of them drops
 * the cached value and is passed on under the proxy's own name. During a write such notices are
 * only gathered, and go out once per key when it ends.
 */
#include "QORSelectionProxy.h"

#include "QORSelectionMarker.h"

#include "Runtime/Error.h"

PLATFORM_DEFINE_CLASS(QORSelectionProxy, [](platform::Class &) {})

namespace {

// Objects are the same when they are the very same object; other values
// when they are equal.
bool qorSameSelectionValue(const QVariant &a, const QVariant &b)
{
    const platform::ObjectPtr objectA = platform::objectFromVariant(a);
    const platform::ObjectPtr objectB = platform::objectFromVariant(b);
    // An object compared with a plain value counts as different, because only one of the two
    // pointers is set.
    if (objectA || objectB)
        return objectA == objectB;
    return a == b;
}

} // namespace

QORSelectionProxy::~QORSelectionProxy()
{
    // The objects were given this proxy as observer and context, so they must forget it before it
    // is gone.
    detach();
}

void QORSelectionProxy::initWithObjects(const QList<platform::ObjectPtr> &objects)
{
    // Belongs before the first read: listenTo registers with the objects held at that moment, and
    // detach unregisters from the objects in this list.
    m_objects = objects;
}

void QORSelectionProxy::detach()
{
    // Unregistering needs both the keys and the objects, so the lists are cleared only afterwards.
    for (const QString &key : std::as_const(m_listened))
        for (const platform::ObjectPtr &object : std::as_const(m_objects))
            object->removeObserver(this, key, this);
    m_listened.clear();
    m_cache.clear();
    m_objects.clear();
}

void QORSelectionProxy::listenTo(const QString &key) const
{
    if (m_listened.contains(key))
        return;
    m_listened.insert(key);
    auto *self = const_cast<QORSelectionProxy *>(this);
    for (const platform::ObjectPtr &object : m_objects)
        object->addObserver(self, key, 0, self);
}

QVariant QORSelectionProxy::valueForKey(const QString &key) const
{
    if (m_objects.isEmpty())
        return qor::noSelectionMarker();
    // Listening comes before caching, so that a later change of the key finds its way to the
    // cached value and drops it.
    listenTo(key);
    const auto cached = m_cache.constFind(key);
    if (cached != m_cache.constEnd())
        return *cached;
    QVariant shared = m_objects.first()->valueForKey(key);
    // Values 12, 12 and 14 stop at the third object with the multiple-values marker; a single
    // object gives its own value.
    for (qsizetype i = 1; i < m_objects.size(); ++i) {
        if (!qorSameSelectionValue(shared, m_objects.at(i)->valueForKey(key))) {
            shared = qor::multipleValuesMarker();
            break;
        }
    }
    m_cache.insert(key, shared);
    return shared;
}

void QORSelectionProxy::setValueForKey(const QVariant &value, const QString &key)
{
    setValueForKeyReportingError(value, key, nullptr);
}

bool QORSelectionProxy::setValueForKeyReportingError(const QVariant &value, const QString &key,
                                                     platform::Error *error)
{
    // A marker stands for the lack of a value and must not reach the objects; skipping it counts
    // as success.
    if (m_objects.isEmpty() || qor::isSelectionMarker(value))
        return true;
    // A count rather than a flag, so that a write may run inside another. It must fall again on an
    // exception too, or later notices would be held back.
    ++m_writing;
    bool done = true;
    try {
        // The first object decides for the whole group how it is written.
        if (auto *setter = dynamic_cast<QORReportingValueSetter *>(m_objects.first().get()))
            done = setter->setValueForKeyOfObjects(m_objects, value, key, error);
        else
            done = QORReportingValueSetter::setValueForKeyOfObjects(m_objects, value, key, error);
    } catch (...) {
        --m_writing;
        throw;
    }
    --m_writing;
    // One notice per changed key for the whole write.
    const QSet<QString> changed = std::exchange(m_changedWhileWriting, {});
    // Runs after a failed write too, as some objects may have changed before the failure. The set
    // was emptied beforehand, so a write started by an observer gathers its own keys.
    for (const QString &changedKey : changed) {
        willChangeValueForKey(changedKey);
        m_cache.remove(changedKey);
        didChangeValueForKey(changedKey);
    }
    return done;
}

void QORSelectionProxy::observeValueForKeyPath(const QString &keyPath, platform::Object *,
                                               const platform::KeyValueChange &, void *context)
{
    if (context != this)
        return;
    if (m_writing > 0) {
        m_cache.remove(keyPath);
        m_changedWhileWriting.insert(keyPath);
        return;
    }
    // The cached value goes between the two notices, so an observer reading during the second gets
    // a newly compared value.
    willChangeValueForKey(keyPath);
    m_cache.remove(keyPath);
    didChangeValueForKey(keyPath);
}
