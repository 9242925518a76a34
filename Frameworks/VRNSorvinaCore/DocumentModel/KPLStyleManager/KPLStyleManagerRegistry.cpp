/*
 * Keeps style managers as named links of a model object and casts them back to managers when they
 * are looked up. Registering and unregistering change the links between a pair of key-value
 * notifications for one key, while the lookups read the links directly. The application-wide
 * registry is created on first request or replaced by the setter, both under one mutex. That mutex
 * guards the shared pointer, not the links inside the registry.
 */
#include "KPLStyleManagerRegistry.h"

#include "KPLGenericStyleManager.h"

#include "Runtime/CachedCast.h"
#include "Runtime/Exception.h"
#include "Runtime/KeptUntilExit.h"

#include <mutex>

PLATFORM_DEFINE_CLASS(KPLStyleManagerRegistry, [](platform::Class &c) { c.setVersion(1); })

namespace {
const QString RegisteredKey = QStringLiteral("registeredStyleManagers");
std::mutex defaultRegistryLock;

// The application-wide registry, under defaultRegistryLock. Left to the exit
// with its managers and their styles (builds that check for leaks free it):
// freeing them one by one would only delay the end of the process.
std::shared_ptr<KPLStyleManagerRegistry> &defaultRegistry()
{
    using Shared = std::shared_ptr<KPLStyleManagerRegistry>;
    if constexpr (platform::freesEverythingAtExit) {
        static Shared registry;
        return registry;
    } else {
        static Shared *const registry = new Shared;
        return *registry;
    }
}
} // namespace

void KPLStyleManagerRegistry::registerStyleManager(const KPLGenericStyleManagerPtr &manager,
                                                   const QString &className)
{
    if (!manager)
        platform::raise(KPLOBJInvalArgException, QStringLiteral("Invalid argument exception"));
    willChangeValueForKey(RegisteredKey);
    try {
        // This throws when the name is already linked. The handler then sends the closing
        // notification before rethrowing, because a willChange without its didChange would leave
        // observers unbalanced.
        linkObject(manager, className);
    } catch (...) {
        didChangeValueForKey(RegisteredKey);
        throw;
    }
    didChangeValueForKey(RegisteredKey);
}

void KPLStyleManagerRegistry::unregisterStyleManagerForUsedClass(const QString &className)
{
    // The strong reference keeps the manager alive until the closing notification has been sent,
    // even if the link held the last one. An unknown name returns early, with no notification.
    const platform::ObjectPtr keep = linkedObjectForKey(className);
    if (!keep)
        return;
    willChangeValueForKey(RegisteredKey);
    unlinkObjectForKey(className);
    didChangeValueForKey(RegisteredKey);
}

KPLGenericStyleManagerPtr
KPLStyleManagerRegistry::styleManagerForUsedClass(const QString &className) const
{
    // A name without a link and a link to another kind of object both give null, so
    // isStyleManagerRegisteredForClass answers false for both.
    return platform::cachedPointerCast<KPLGenericStyleManager>(linkedObjectForKey(className));
}

bool KPLStyleManagerRegistry::isStyleManagerRegisteredForClass(const QString &className) const
{
    return styleManagerForUsedClass(className) != nullptr;
}

QMap<QString, KPLGenericStyleManagerPtr> KPLStyleManagerRegistry::registeredStyleManagers() const
{
    QMap<QString, KPLGenericStyleManagerPtr> result;
    const auto links = namedLinks();
    for (auto it = links.cbegin(); it != links.cend(); ++it) {
        // Links that are not managers are left out, which matches what a lookup by name returns.
        if (auto manager = platform::cachedPointerCast<KPLGenericStyleManager>(it.value()))
            result.insert(it.key(), manager);
    }
    return result;
}

std::shared_ptr<KPLStyleManagerRegistry> KPLStyleManagerRegistry::defaultStyleManagerRegistry()
{
    std::lock_guard guard(defaultRegistryLock);
    // This must be a reference: the assignment below has to fill the static slot, not a local
    // copy.
    std::shared_ptr<KPLStyleManagerRegistry> &registry = defaultRegistry();
    if (!registry)
        registry = platform::create<KPLStyleManagerRegistry>();
    return registry;
}

void KPLStyleManagerRegistry::setDefaultStyleManagerRegistry(
    const std::shared_ptr<KPLObject> &registry)
{
    // A null argument also ends as null here, so it fails the assertion just as an object of
    // another class does. The check comes before the lock is taken.
    auto typed = platform::cachedPointerCast<KPLStyleManagerRegistry>(registry);
    PLATFORM_ASSERT(typed != nullptr,
                    QStringLiteral("[aRegistry isKindOfClass:[KPLStyleManagerRegistry class]]"));
    std::lock_guard guard(defaultRegistryLock);
    defaultRegistry() = typed;
}
