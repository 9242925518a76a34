/*
 * Keeps values of a control in step with key paths of model objects. bind stores an entry,
 * registers as observer with the entry's address as context and pushes the current value; later
 * changes come in through observeValueForKeyPath, which finds the entry by that address and pushes
 * again. propagateValue runs the other way, from the control through the reverse transformation to
 * the model. An entry has to be in the map before observing starts, and observing has to end
 * before the entry is freed.
 */
#include "QORBindings.h"

#include "Runtime/Exception.h"
#include "Runtime/Log.h"

namespace {

// The binding's transformer: the object given, else the one registered
// under the name given.
platform::ValueTransformerPtr transformerOf(const QORBindingInfo &info)
{
    if (info.valueTransformer)
        return info.valueTransformer;
    if (!info.valueTransformerName.isEmpty())
        return platform::ValueTransformer::valueTransformerForName(info.valueTransformerName);
    return nullptr;
}

} // namespace

namespace qor {

void propagateValue(const QORBindingOwner &owner, const QVariant &value, const QString &binding)
{
    // Only a null string throws; an empty one that is not null is looked up like any name.
    if (binding.isNull())
        throw platform::AssertionFailure::parameter("binding != nil", __FILE__, __LINE__,
                                                    static_cast<const char *>(__func__));
    const QORBindingInfo *info = owner.infoForBinding(binding);
    if (!info)
        return;
    static const char *const method = "propagateValue:forBinding:";
    QVariant result = value;
    if (const platform::ValueTransformerPtr transformer = transformerOf(*info)) {
        // A one-way transformer's control shows the value in another unit or
        // kind: writing the control's value back untransformed would put a
        // value of the wrong kind into the model, so nothing is written.
        if (!transformer->allowsReverseTransformation()) {
            platform::log(QStringLiteral("WARNING: binding \"%1\" has value transformer, but it "
                                         "doesn't allow reverse transformations in %2")
                              .arg(binding, QLatin1String(method)));
            return;
        }
        result = transformer->reverseTransformedValue(value);
    }
    // The locked pointer keeps the object alive until its value is set.
    const platform::ObjectPtr object = info->observedObject.lock();
    if (!object) {
        platform::log(QStringLiteral("ERROR: NSObservedObjectKey was nil for binding \"%1\" in %2")
                          .arg(binding, QLatin1String(method)));
        return;
    }
    if (info->observedKeyPath.isEmpty()) {
        platform::log(QStringLiteral("ERROR: NSObservedKeyPathKey was nil for binding \"%1\" in %2")
                          .arg(binding, QLatin1String(method)));
        return;
    }
    object->setValueForKeyPath(result, info->observedKeyPath);
}

} // namespace qor

QORBindings::~QORBindings()
{
    // Objects still alive would otherwise keep a pointer to a destroyed observer.
    unbindAll();
}

void QORBindings::bind(const QString &binding, const platform::ObjectPtr &object,
                       const QString &keyPath, Update update, const Options &options)
{
    // Comes before the null test, so binding to a null object amounts to unbinding the name.
    unbind(binding);
    if (!object)
        return;
    auto entry = std::make_unique<Entry>();
    entry->info.observedObject = object;
    entry->info.observedKeyPath = keyPath;
    entry->info.valueTransformer = options.valueTransformer;
    entry->info.valueTransformerName = options.valueTransformerName;
    entry->update = std::move(update);
    // Moving the unique_ptr into the map leaves the Entry where it is, so this address stays good
    // as the observer context until unbind.
    Entry *raw = entry.get();
    m_entries[binding] = std::move(entry);
    object->addObserver(this, keyPath, 0, raw);
    push(*raw, *object);
}

void QORBindings::unbind(const QString &binding)
{
    auto it = m_entries.find(binding);
    if (it == m_entries.end())
        return;
    // An object already gone has nothing to unregister from, and only the entry is erased.
    // Otherwise the key path and context must match those given to addObserver, so this comes
    // before the erase.
    if (auto object = it->second->info.observedObject.lock())
        object->removeObserver(this, it->second->info.observedKeyPath, it->second.get());
    m_entries.erase(it);
}

void QORBindings::unbindAll()
{
    // Takes the first entry each time, because unbind erases it and an iterator kept across the
    // call would be invalid.
    while (!m_entries.empty())
        unbind(m_entries.begin()->first);
}

bool QORBindings::isBound(const QString &binding) const
{
    auto it = m_entries.find(binding);
    return it != m_entries.end() && !it->second->info.observedObject.expired();
}

const QORBindingInfo *QORBindings::infoForBinding(const QString &binding) const
{
    auto it = m_entries.find(binding);
    return it == m_entries.end() ? nullptr : &it->second->info;
}

void QORBindings::push(const Entry &entry, platform::Object &object) const
{
    if (!entry.update)
        return;
    QVariant value = object.valueForKeyPath(entry.info.observedKeyPath);
    if (const platform::ValueTransformerPtr transformer = transformerOf(entry.info))
        value = transformer->transformedValue(value);
    entry.update(value);
}

void QORBindings::observeValueForKeyPath(const QString &, platform::Object *object,
                                         const platform::KeyValueChange &, void *context)
{
    // The context tells apart two bindings that observe the same key path. The loop returns right
    // after the push and never steps on from an entry the update function may have removed.
    for (auto &[name, entry] : m_entries) {
        if (entry.get() != context)
            continue;
        if (object)
            push(*entry, *object);
        return;
    }
}
