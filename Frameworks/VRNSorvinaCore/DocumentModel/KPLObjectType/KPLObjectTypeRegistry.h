#pragma once

#include "DocumentModel/KPLList/KPLList.h"

class KPLObjectType;

// A document's object types, linked by type identifier (so the registry
// owns each). The first registration of an identifier wins; an unknown
// type is completed when a type of the same identifier with a loaded
// handler class arrives.
class KPLObjectTypeRegistry : public KPLList
{
    PLATFORM_OBJECT(KPLObjectTypeRegistry, KPLList)

    KPLObjectTypeRegistry() = default;

    static std::shared_ptr<KPLObjectTypeRegistry> registry();

    // Registries of one kind of type close these two in favour of their
    // own (they throw).
    virtual void registerObjectType(const std::shared_ptr<KPLObjectType> &type);
    // A type still in use is only made unknown; an unused one is unlinked.
    virtual void unregisterObjectType(const std::shared_ptr<KPLObjectType> &type);
    std::shared_ptr<KPLObjectType> objectTypeForTypeIdentifier(const QString &identifier) const;
    QList<std::shared_ptr<KPLObjectType>> registeredTypes() const;
};
