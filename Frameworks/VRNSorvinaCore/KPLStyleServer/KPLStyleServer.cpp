/*
 * Keeps one process-wide map from class name to creator function; each registry call holds the
 * same mutex while it touches the map.
 */
#include "KPLStyleServer.h"

#include <QHash>

// ---- Creators

namespace {

struct CreatorTable
{
    std::mutex mutex;
    QHash<QString, KPLStyleCreatorRegistry::Creator> creators;
};

CreatorTable &creatorTable()
{
    static CreatorTable table;
    return table;
}

} // namespace

void KPLStyleCreatorRegistry::registerCreator(const QString &className, Creator creator)
{
    std::lock_guard lock(creatorTable().mutex);
    // Registering a name again replaces its earlier creator.
    creatorTable().creators.insert(className, std::move(creator));
}

void KPLStyleCreatorRegistry::unregisterCreator(const QString &className)
{
    std::lock_guard lock(creatorTable().mutex);
    creatorTable().creators.remove(className);
}

bool KPLStyleCreatorRegistry::hasCreator(const QString &className)
{
    std::lock_guard lock(creatorTable().mutex);
    return creatorTable().creators.contains(className);
}

KPLObjectPtr KPLStyleCreatorRegistry::createStyle(const QString &className, quint64 styleIdentifier,
                                                  const KPLObjectPtr &document)
{
    Creator creator;
    {
        // The creator is copied out and called after the lock is released, so it may use the
        // registry itself without deadlocking on this non-recursive mutex.
        std::lock_guard lock(creatorTable().mutex);
        creator = creatorTable().creators.value(className);
    }
    return creator ? creator(styleIdentifier, document) : nullptr;
}
