/*
 * Links named bindings of a control to key paths of observed objects. bind() registers the
 * observer and pushes the current value through the update function, observeValueForKeyPath() does
 * the same on a change, and propagateValue() writes an edit back. Entries refer to their objects
 * weakly, so a binding doesn't keep its object alive.
 */
#include "AppKit/VRNValueBindings/VRNValueBindings.h"

VRNValueBindings::~VRNValueBindings()
{
    unbindAll();
}

void VRNValueBindings::bind(const QString &binding, const platform::ObjectPtr &object,
                            const QString &keyPath, Update update)
{
    // A name holds one binding: a second bind() replaces the first, and a null object just
    // unbinds.
    unbind(binding);
    if (!object)
        return;
    auto entry = std::make_unique<Entry>();
    entry->object = object;
    entry->keyPath = keyPath;
    entry->update = std::move(update);
    // The entry's address survives the move into the map and serves as the observer context.
    Entry *raw = entry.get();
    m_entries[binding] = std::move(entry);
    object->addObserver(this, keyPath, 0, raw);
    if (raw->update)
        raw->update(object->valueForKeyPath(keyPath));
}

void VRNValueBindings::unbind(const QString &binding)
{
    auto it = m_entries.find(binding);
    if (it == m_entries.end())
        return;
    if (auto object = it->second->object.lock())
        object->removeObserver(this, it->second->keyPath, it->second.get());
    // Erased last, because the registered context points at this entry.
    m_entries.erase(it);
}

void VRNValueBindings::unbindAll()
{
    while (!m_entries.empty())
        unbind(m_entries.begin()->first);
}

bool VRNValueBindings::isBound(const QString &binding) const
{
    auto it = m_entries.find(binding);
    return it != m_entries.end() && !it->second->object.expired();
}

void VRNValueBindings::propagateValue(const QVariant &value, const QString &binding)
{
    auto it = m_entries.find(binding);
    if (it == m_entries.end())
        return;
    if (auto object = it->second->object.lock())
        object->setValueForKeyPath(value, it->second->keyPath);
}

void VRNValueBindings::observeValueForKeyPath(const QString &, platform::Object *object,
                                              const platform::KeyValueChange &, void *context)
{
    // Matched by context, since two bindings may watch the same key path.
    for (auto &[name, entry] : m_entries) {
        if (entry.get() != context)
            continue;
        if (entry->update && object)
            entry->update(object->valueForKeyPath(entry->keyPath));
        return;
    }
}
