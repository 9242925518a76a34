/*
 * Builds content type records and resolves the handler class name that each one stores to the
 * shared handler object. Both factories end in the same initialiser, and neither looks at whether
 * the class is loaded. That check belongs to the handler lookup, so a record can be made and kept
 * before its class exists. Questions for the handler go through contentTypeHandler(), where a
 * missing handler reads as null or as an empty list.
 */
#include "KPLContentType.h"

#include "KPLContentTypeHandler.h"
#include "Runtime/CachedCast.h"

PLATFORM_DEFINE_CLASS(KPLContentType, [](platform::Class &c) { c.setVersion(1); })

const QString KPLImageContentType = QStringLiteral("KPLImageContentType");
const QString KPLTextContentType = QStringLiteral("KPLTextContentType");
const QString KPLPDFContentType = QStringLiteral("KPLPDFContentType");
const QString KPLGroupContentType = QStringLiteral("KPLGroupContentType");
const QString KPLTableContentType = QStringLiteral("KPLTableContentType");
const QString KPLPageLayerContentType = QStringLiteral("KPLPageLayerContentType");
const QString KPLGuideLayerContentType = QStringLiteral("KPLGuideLayerContentType");
const QString KPLDocumentLayerContentType = QStringLiteral("KPLDocumentLayerContentType");

const QList<KPLBuiltInContentType> &KPLBuiltInContentTypes()
{
    // Built on the first call and kept, so the returned reference stays valid. The entries copy
    // the identifier constants above, so another file's static initialiser must not be the first
    // caller: those constants might not be constructed yet.
    static const QList<KPLBuiltInContentType> types{
        {QStringLiteral("KPLImageFrameTypeHandler"), KPLImageContentType},
        {QStringLiteral("KPLTextFrameTypeHandler"), KPLTextContentType},
        {QStringLiteral("KPLPDFFrameTypeHandler"), KPLPDFContentType},
        {QStringLiteral("KPLGroupFrameTypeHandler"), KPLGroupContentType},
    };
    return types;
}

KPLContentTypePtr KPLContentType::contentTypeWithTypeIdentifier(const QString &typeIdentifier)
{
    // The empty class name marks a type without handler, which the registry accepts without
    // reporting an error.
    return contentTypeWithHandlerClassName(QString(), typeIdentifier);
}

KPLContentTypePtr KPLContentType::contentTypeWithHandlerClassName(const QString &handlerClassName,
                                                                  const QString &typeIdentifier)
{
    auto type = std::make_shared<KPLContentType>();
    type->initWithTypeHandlerClassName(handlerClassName, typeIdentifier);
    return type;
}

const platform::Class *KPLContentType::loadedContentTypeHandlerClass(const QString &name)
{
    const platform::Class *cls = loadedHandlerClass(name);
    if (!cls || !cls->isSubclassOf(KPLContentTypeHandler::staticClass()))
        return nullptr;
    return cls;
}

KPLContentTypeHandler *KPLContentType::contentTypeHandler() const
{
    const platform::Class *cls = loadedContentTypeHandlerClass(typeHandlerClassName());
    if (!cls)
        return nullptr;
    // The handler registry keeps shared handlers for the life of the process.
    // A second class answering a taken identifier gets the first class's
    // instance, which need not be a content type handler.
    return platform::cachedCast<KPLContentTypeHandler>(
        KPLObjectTypeHandler::sharedTypeHandler(*cls).get());
}

QStringList KPLContentType::supportedUTIsForImport() const
{
    const KPLContentTypeHandler *handler = contentTypeHandler();
    // With the empty list, a type without handler is passed over when the registry searches a
    // pasteboard.
    return handler ? handler->supportedUTIsForImport() : QStringList();
}
