#pragma once

#include "DocumentModel/KPLObjectType/VRNObjectTypeHandlerRegistry.h"
#include "Runtime/Object.h"

#include <QHash>
#include <QString>

#include <memory>
#include <mutex>

class KPLObject;
class KPLObjectType;

// What a handler class answers as a class: its type identifier and the
// class its types are made of. Set once when the handler class registers:
//   c.setClassSide<KPLObjectTypeHandlerClassSide>(std::make_shared<...>(...))
struct KPLObjectTypeHandlerClassSide
{
    QString typeIdentifier;
    const platform::Class *classOfObjectType = nullptr;
};

// The base of the handlers of object types: one shared instance per handler
// class, which knows how to create, copy, draw and edit one kind of data.
// The hooks are told when a type is given to or taken from an object and
// when an object of the type was copied.
class KPLObjectTypeHandler : public platform::Object
{
    PLATFORM_OBJECT(KPLObjectTypeHandler, platform::Object)

    KPLObjectTypeHandler() = default;

    // The one instance of the handler class (created and registered with
    // the handler registry on first use). Lookup is by identifier: a second
    // class answering the same identifier gets the first class's instance.
    static std::shared_ptr<KPLObjectTypeHandler>
    sharedTypeHandler(const platform::Class &handlerClass);
    template <typename H> static std::shared_ptr<H> sharedTypeHandler()
    {
        return std::dynamic_pointer_cast<H>(sharedTypeHandler(H::staticClass()));
    }
    // The class's identifier; null for the base class.
    static QString typeIdentifierOfClass(const platform::Class &handlerClass);
    // The class of the types; the base class throws (unrecognised selector).
    static const platform::Class &classOfObjectType(const platform::Class &handlerClass);
    // A new known type: an instance of classOfObjectType named after the
    // handler class, with its identifier.
    static std::shared_ptr<KPLObjectType> createType(const platform::Class &handlerClass);

    QString typeIdentifier() const { return typeIdentifierOfClass(objectClass()); }

    virtual void hasBeenAddedToObject(KPLObject *) {}
    virtual void willBeRemovedFromObject(KPLObject *) {}
    virtual void objectHasBeenCopied(KPLObject * /*source*/, KPLObject * /*copy*/) {}
};

// A handler that also hears the observations its typed objects receive;
// true when it handled the notice.
class KPLTypedObjectObserver
{
public:
    virtual ~KPLTypedObjectObserver() = default;
    virtual bool observeValueForKeyPath(const QString &keyPath, platform::Object *object,
                                        const platform::KeyValueChange &change,
                                        KPLObject *typedObject, void *context) = 0;
};
