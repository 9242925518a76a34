/*
 * Finds, creates and keeps one shared handler for each type identifier, and makes object types for
 * a handler class. Identifier and type class are read from the class-side record set at
 * registration, so no instance is needed to ask for them. sharedTypeHandler looks in the registry
 * first and creates and registers a handler only on a miss. Two locks are involved: an outer one
 * around the whole lookup and creation, and the registry's own around its map.
 */
#include "KPLObjectTypeHandler.h"

#include "KPLObjectType.h"

#include "Runtime/CachedCast.h"
#include "Runtime/Exception.h"

PLATFORM_DEFINE_CLASS(KPLObjectTypeHandler, [](platform::Class &c) { c.setVersion(1); })

namespace {
// Serialises the creation of shared handlers.
std::recursive_mutex &handlerCreationLock()
{
    // Recursive, so that a handler whose construction asks for another shared handler on the same
    // thread does not lock itself out.
    static std::recursive_mutex lock;
    return lock;
}
} // namespace

QString KPLObjectTypeHandler::typeIdentifierOfClass(const platform::Class &handlerClass)
{
    const auto *side = handlerClass.classSide<KPLObjectTypeHandlerClassSide>();
    return side ? side->typeIdentifier : QString();
}

const platform::Class &KPLObjectTypeHandler::classOfObjectType(const platform::Class &handlerClass)
{
    const auto *side = handlerClass.classSide<KPLObjectTypeHandlerClassSide>();
    // A class with no class-side record and one whose record names no type class end in the same
    // exception.
    if (!side || !side->classOfObjectType)
        platform::raise(
            platform::InvalidArgumentException,
            QStringLiteral("+[%1 classOfObjectType]: unrecognized selector sent to class")
                .arg(handlerClass.name()));
    return *side->classOfObjectType;
}

std::shared_ptr<KPLObjectTypeHandler>
KPLObjectTypeHandler::sharedTypeHandler(const platform::Class &handlerClass)
{
    // Held from the lookup to the registration. The registry locks only single calls, so without
    // this two threads could both miss and the second registration would fail its assertion.
    std::lock_guard guard(handlerCreationLock());
    VRNObjectTypeHandlerRegistry &registry = VRNObjectTypeHandlerRegistry::sharedRegistry();
    const QString identifier = typeIdentifierOfClass(handlerClass);
    if (auto existing = registry.objectTypeHandlerForTypeIdentifier(identifier))
        return existing;
    auto handler = platform::cachedPointerCast<KPLObjectTypeHandler>(handlerClass.createInstance());
    PLATFORM_ASSERT(handler != nullptr,
                    QStringLiteral("%1 is not a type handler class").arg(handlerClass.name()));
    registry.registerObjectTypeHandler(handler);
    return handler;
}

std::shared_ptr<KPLObjectType> KPLObjectTypeHandler::createType(const platform::Class &handlerClass)
{
    // This raises before anything is allocated when the handler class names no type class.
    const platform::Class &typeClass = classOfObjectType(handlerClass);
    // The instance is only allocated here; initWithTypeHandlerClassName below runs init() and sets
    // both names.
    auto type = platform::cachedPointerCast<KPLObjectType>(typeClass.allocInstance());
    PLATFORM_ASSERT(type != nullptr,
                    QStringLiteral("%1 does not make object types").arg(handlerClass.name()));
    type->initWithTypeHandlerClassName(handlerClass.name(), typeIdentifierOfClass(handlerClass));
    return type;
}

VRNObjectTypeHandlerRegistry &VRNObjectTypeHandlerRegistry::sharedRegistry()
{
    // Allocated once and not deleted, so handlers can still be reached while other static objects
    // are destroyed at exit.
    static VRNObjectTypeHandlerRegistry *registry = new VRNObjectTypeHandlerRegistry();
    return *registry;
}

void VRNObjectTypeHandlerRegistry::registerObjectTypeHandler(
    const std::shared_ptr<KPLObjectTypeHandler> &handler)
{
    PLATFORM_ASSERT(handler != nullptr,
                    QStringLiteral("Invalid parameter not satisfying: aTypeHandler != nil"));
    const QString identifier = handler->typeIdentifier();
    PLATFORM_ASSERT(
        !identifier.isEmpty(),
        QStringLiteral("Invalid parameter not satisfying: [aTypeIdentifier length] > 0"));
    std::lock_guard guard(m_lock);
    const auto existing = m_handlers.value(identifier);
    // Registering the same handler again falls through to the assertion below and passes it
    // without change.
    if (!existing) {
        m_handlers.insert(identifier, handler);
        return;
    }
    PLATFORM_ASSERT(existing == handler,
                    QStringLiteral("Invalid parameter not satisfying: existingTypeHandler == "
                                   "aTypeHandler"));
}

void VRNObjectTypeHandlerRegistry::unregisterObjectTypeHandler(
    const std::shared_ptr<KPLObjectTypeHandler> &handler)
{
    PLATFORM_ASSERT(handler != nullptr,
                    QStringLiteral("Invalid parameter not satisfying: aTypeHandler != nil"));
    std::lock_guard guard(m_lock);
    m_handlers.remove(handler->typeIdentifier());
}

QList<std::shared_ptr<KPLObjectTypeHandler>>
VRNObjectTypeHandlerRegistry::registeredObjectTypeHandlers() const
{
    std::lock_guard guard(m_lock);
    // The list is a snapshot made under the lock; a hash gives its values in no fixed order.
    return m_handlers.values();
}

std::shared_ptr<KPLObjectTypeHandler>
VRNObjectTypeHandlerRegistry::objectTypeHandlerForTypeIdentifier(
    const QString &typeIdentifier) const
{
    PLATFORM_ASSERT(
        !typeIdentifier.isEmpty(),
        QStringLiteral("Invalid parameter not satisfying: [aTypeIdentifier length] > 0"));
    std::lock_guard guard(m_lock);
    return m_handlers.value(typeIdentifier);
}
