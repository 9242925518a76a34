/*
 * Keeps one object type per identifier by linking it under that identifier. Registration either
 * links a new type or lends its handler name to an unknown one already there, and removal depends
 * on whether objects still use the type.
 */
#include "KPLObjectTypeRegistry.h"

#include "KPLObjectType.h"
#include "Runtime/CachedCast.h"

PLATFORM_DEFINE_CLASS(KPLObjectTypeRegistry, [](platform::Class &c) { c.setVersion(1); })

std::shared_ptr<KPLObjectTypeRegistry> KPLObjectTypeRegistry::registry()
{
    return platform::create<KPLObjectTypeRegistry>();
}

void KPLObjectTypeRegistry::registerObjectType(const std::shared_ptr<KPLObjectType> &type)
{
    if (!type)
        return;
    const QString identifier = type->typeIdentifier();
    const auto existing = objectTypeForTypeIdentifier(identifier);
    // A name that resolves to a class of another kind is no loaded handler.
    const platform::Class *handlerClass =
        type->isUnknownObjectType()
            ? nullptr
            : KPLObjectType::loadedHandlerClass(type->typeHandlerClassName());
    if (!existing) {
        // A name without a loaded handler class is cleared before linking, so a later type with a
        // loaded handler can complete this one.
        if (!handlerClass)
            type->setToUnknown();
        linkObject(type, identifier);
        return;
    }
    // Only the handler name is taken over; the passed type is not linked, so callers fetch the
    // registered one by identifier.
    if (existing->isUnknownObjectType() && handlerClass)
        existing->setTypeHandlerClassName(type->typeHandlerClassName());
}

void KPLObjectTypeRegistry::unregisterObjectType(const std::shared_ptr<KPLObjectType> &type)
{
    if (!type)
        return;
    if (!type->allObjects().isEmpty()) {
        type->setToUnknown();
        return;
    }
    // The identity test keeps a type that lost to an earlier registration from unlinking the
    // winner.
    if (linkedObjectForKey(type->typeIdentifier()) == type)
        unlinkObjectForKey(type->typeIdentifier());
}

std::shared_ptr<KPLObjectType>
KPLObjectTypeRegistry::objectTypeForTypeIdentifier(const QString &identifier) const
{
    if (identifier.isEmpty())
        return nullptr;
    return platform::cachedPointerCast<KPLObjectType>(linkedObjectForKey(identifier));
}

QList<std::shared_ptr<KPLObjectType>> KPLObjectTypeRegistry::registeredTypes() const
{
    QList<std::shared_ptr<KPLObjectType>> result;
    for (const platform::ObjectPtr &value : namedLinks()) {
        if (auto type = platform::cachedPointerCast<KPLObjectType>(value))
            result.append(type);
    }
    return result;
}
