#pragma once

#include "DocumentModel/KPLObjectType/KPLObjectType.h"

#include <QStringList>

class KPLContentTypeHandler;
class KPLContentType;
using KPLContentTypePtr = std::shared_ptr<KPLContentType>;

// Identifiers of the content types (each string is its own name).
extern const QString KPLImageContentType;
extern const QString KPLTextContentType;
extern const QString KPLPDFContentType;
extern const QString KPLGroupContentType;
// Tables are never registered in documents.
extern const QString KPLTableContentType;
// The layer types: made from the identifier alone, without handler.
extern const QString KPLPageLayerContentType;
extern const QString KPLGuideLayerContentType;
extern const QString KPLDocumentLayerContentType;

// The handler class names of the built-in content types, in the order a new
// document registers them (image, text, PDF, group), each with its type
// identifier. A handler whose class is not loaded leaves its type unknown.
struct KPLBuiltInContentType
{
    QString handlerClassName;
    QString typeIdentifier;
};
const QList<KPLBuiltInContentType> &KPLBuiltInContentTypes();

// The type record of a content: a type identifier and the class name of the
// handler of that kind of content (archived by the object type). Its handler
// is the one shared instance of that class, and only a loaded class that is
// a content type handler counts: a name read from a document that names
// another kind of class gives no handler.
class KPLContentType : public KPLObjectType
{
    PLATFORM_OBJECT(KPLContentType, KPLObjectType)

    KPLContentType() = default;

    // A type without handler (the layer types).
    static KPLContentTypePtr contentTypeWithTypeIdentifier(const QString &typeIdentifier);
    // A type naming a handler class that may not be loaded (yet).
    static KPLContentTypePtr contentTypeWithHandlerClassName(const QString &handlerClassName,
                                                             const QString &typeIdentifier);

    // The shared handler; null without a loaded content type handler class.
    KPLContentTypeHandler *contentTypeHandler() const;
    // The content type handler class of the name, or null when no class of
    // that name is loaded or it is no content type handler.
    static const platform::Class *loadedContentTypeHandlerClass(const QString &name);
    // The handler's import types; empty without handler.
    QStringList supportedUTIsForImport() const;
};
