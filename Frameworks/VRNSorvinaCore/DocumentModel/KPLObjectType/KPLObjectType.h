#pragma once

#include "DocumentModel/KPLObject/KPLObject.h"

class KPLObjectTypeHandler;
class KPLObjectType;
using KPLObjectTypePtr = std::shared_ptr<KPLObjectType>;

// What kind of data a model object carries: a type identifier and the class
// name of the handler that knows that kind. A type whose handler class is
// not loaded is unknown (null handler class name); the objects that use it
// survive loading and saving without it.
//
// Archived under "handler" (absent for an unknown type) and "key".
class KPLObjectType : public KPLObject
{
    PLATFORM_OBJECT(KPLObjectType, KPLObject)

    KPLObjectType() = default;

    KPLObjectClassLayer classLayer() const override { return KPLObjectModelClassLayer; }

    // An unknown type of the identifier.
    static KPLObjectTypePtr typeWithTypeIdentifier(const QString &typeIdentifier);
    // An empty identifier throws "Missing type key".
    void initWithTypeHandlerClassName(const QString &handlerClassName,
                                      const QString &typeIdentifier);

    QString typeIdentifier() const { return m_typeIdentifier; }
    QString typeHandlerClassName() const;
    void setTypeHandlerClassName(const QString &name);

    // The shared handler of the named class; null when the type is unknown
    // or the class is not loaded.
    KPLObjectTypeHandler *typeHandler() const;
    // The loaded type handler class of the name: null when no class of the
    // name is loaded or the class of that name is no type handler (names
    // come from documents).
    static const platform::Class *loadedHandlerClass(const QString &name);
    bool isUnknownObjectType() const { return typeHandlerClassName().isNull(); }
    void setToUnknown() { setTypeHandlerClassName(QString()); }
    // The owners that use this type as their object type.
    KPLObjectList allObjects() const;

    // Same class exactly, equal identifier and handler class name; an
    // unknown type equals nothing, itself included.
    bool isEqual(const KPLObjectType &other) const;

    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver &coder) override;
    platform::ObjectPtr copyWithZone(void *zone, QORReferenceTable &refTable, QORCopySpec copySpec,
                                     QORCopySpec subCopySpec) override;
    // A type met by specs 3 and 5 is shared.
    QORCopySpec copySpec(QORCopySpec spec) override;

private:
    mutable std::mutex m_handlerLock;
    QString m_typeHandlerClassName;
    QString m_typeIdentifier;
};
