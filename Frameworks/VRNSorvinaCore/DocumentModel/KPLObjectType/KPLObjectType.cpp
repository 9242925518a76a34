/*
 * Ties a type identifier to the name of a handler class and turns that name into a live handler
 * only when asked. The name is looked up among the runtime's classes at each request, so a type
 * read from a document may name a handler that is not loaded and still keep its identifier. The
 * accessors of the name take a lock, because it can change after initialisation. A null name marks
 * the type as unknown, which equality, archiving and registration all test for.
 */
#include "KPLObjectType.h"

#include "KPLObjectTypeHandler.h"

#include "Categories/MapTableExtensions.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"
#include "Runtime/Exception.h"

PLATFORM_DEFINE_CLASS(KPLObjectType, [](platform::Class &c) { c.setVersion(1); })

KPLObjectTypePtr KPLObjectType::typeWithTypeIdentifier(const QString &typeIdentifier)
{
    auto type = std::make_shared<KPLObjectType>();
    type->initWithTypeHandlerClassName(QString(), typeIdentifier);
    return type;
}

void KPLObjectType::initWithTypeHandlerClassName(const QString &handlerClassName,
                                                 const QString &typeIdentifier)
{
    if (typeIdentifier.isEmpty())
        platform::raise(QStringLiteral("Missing type key"),
                        QStringLiteral("Type handler does not implement +typeIdentifier or "
                                       "method returns nil"));
    init();
    m_typeHandlerClassName = handlerClassName;
    m_typeIdentifier = typeIdentifier;
}

QString KPLObjectType::typeHandlerClassName() const
{
    std::lock_guard guard(m_handlerLock);
    return m_typeHandlerClassName;
}

void KPLObjectType::setTypeHandlerClassName(const QString &name)
{
    std::lock_guard guard(m_handlerLock);
    m_typeHandlerClassName = name;
}

KPLObjectTypeHandler *KPLObjectType::typeHandler() const
{
    // The name is copied out under its lock and the class lookup runs with the lock released, so
    // creating a handler may read this type again without deadlock.
    const QString name = typeHandlerClassName();
    if (name.isEmpty())
        return nullptr;
    const platform::Class *cls = loadedHandlerClass(name);
    if (!cls)
        return nullptr;
    // The registry keeps shared handlers for the life of the process.
    return KPLObjectTypeHandler::sharedTypeHandler(*cls).get();
}

const platform::Class *KPLObjectType::loadedHandlerClass(const QString &name)
{
    if (name.isEmpty())
        return nullptr;
    const platform::Class *cls = platform::Class::named(name);
    // A handler class without an identifier is refused too: sharedTypeHandler would look up an
    // empty identifier and fail the registry's assertion.
    if (!cls || !cls->isSubclassOf(KPLObjectTypeHandler::staticClass()) ||
        KPLObjectTypeHandler::typeIdentifierOfClass(*cls).isEmpty())
        return nullptr;
    return cls;
}

KPLObjectList KPLObjectType::allObjects() const
{
    // Owners are compared by identity of their object type, so an owner that merely links the
    // type, as a registry does, is not taken for a user of it.
    return filteredOwnersUsingFunction(
        [this](KPLObject *owner) { return owner->objectType().get() == this; });
}

bool KPLObjectType::isEqual(const KPLObjectType &other) const
{
    if (&other.objectClass() != &objectClass())
        return false;
    const QString handler = typeHandlerClassName();
    if (handler.isNull())
        return false;
    return m_typeIdentifier == other.m_typeIdentifier && handler == other.typeHandlerClassName();
}

void KPLObjectType::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    Super::encodeWithCoder(coder);
    const QString handler = typeHandlerClassName();
    if (!handler.isNull())
        coder.encodeString(handler, QStringLiteral("handler"));
    coder.encodeString(m_typeIdentifier, QStringLiteral("key"));
}

bool KPLObjectType::initWithCoder(platform::KeyedUnarchiver &coder)
{
    if (!Super::initWithCoder(coder))
        return false;
    m_typeHandlerClassName = coder.decodeString(QStringLiteral("handler"));
    m_typeIdentifier = coder.decodeString(QStringLiteral("key"));
    // The failure test keeps an earlier decoding error from being overlaid by this one.
    if (m_typeIdentifier.isEmpty() && !coder.hasFailed())
        coder.failWithReason(QStringLiteral("KPLObjectType: missing type key"));
    return !coder.hasFailed();
}

platform::ObjectPtr KPLObjectType::copyWithZone(void *zone, QORReferenceTable &refTable,
                                                QORCopySpec copySpec, QORCopySpec subCopySpec)
{
    platform::ObjectPtr result = Super::copyWithZone(zone, refTable, copySpec, subCopySpec);
    // When the copy is shared, the result is this very object and has nothing to fill in.
    if (result.get() != this) {
        auto *copied = static_cast<KPLObjectType *>(result.get());
        copied->m_typeHandlerClassName = typeHandlerClassName();
        copied->m_typeIdentifier = m_typeIdentifier;
    }
    return result;
}

QORCopySpec KPLObjectType::copySpec(QORCopySpec spec)
{
    // Specs 3 and 5 both become 4; other values pass through, so 1 stays 1.
    return (spec == 3 || spec == 5) ? 4 : spec;
}
