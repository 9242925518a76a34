/*
 * Registers content types and finds the one that fits an identifier, a type identifier of data, a
 * file or a pasteboard. The base registry does the storing; this class adds the handler check on
 * registration and the typed lookups. A pasteboard with a file URL is resolved through
 * contentTypeForURL() and then contentTypeForUTI(), the others by their offered types. Both
 * searches walk the registered types in the order the base registry lists them and stop at the
 * first match, so that order decides between types importing the same data.
 */
#include "KPLContentTypeRegistry.h"

#include "KPLContentType.h"
#include "KPLContentTypeHandler.h"

#include "Foundation/TypeIdentifier.h"
#include "Interface/Pasteboard.h"
#include "Runtime/CachedCast.h"
#include "Runtime/Exception.h"

#include <QFileInfo>

PLATFORM_DEFINE_CLASS(KPLContentTypeRegistry, [](platform::Class &c) { c.setVersion(1); })

const QString KPLContentTypeRegistryErrorDomain =
    QStringLiteral("KPLContentTypeRegistryErrorDomain");
const QString KPLFileURLPasteboardType = QStringLiteral("public.file-url");

std::shared_ptr<KPLContentTypeRegistry> KPLContentTypeRegistry::contentTypeRegistry()
{
    return platform::create<KPLContentTypeRegistry>();
}

void KPLContentTypeRegistry::registerContentType(const std::shared_ptr<KPLContentType> &type,
                                                 platform::Error *error)
{
    if (!type)
        return;
    const QString handlerName = type->typeHandlerClassName();
    // An empty handler name is not an error: a layer type has none and is registered as it is.
    if (!handlerName.isEmpty() && !KPLContentType::loadedContentTypeHandlerClass(handlerName)) {
        // A name from a document or a plug-in that is not loaded: the type
        // stays, unknown, so the contents that use it survive.
        platform::setError(
            error, platform::Error::withDescription(
                       KPLContentTypeRegistryErrorDomain, KPLContentTypeUnknownHandlerClassError,
                       QStringLiteral("The content type \"%1\" names the class \"%2\", which is "
                                      "no loaded content type handler.")
                           .arg(type->typeIdentifier(), handlerName)));
        // The error is set on both branches, so it does not tell whether the type was added. If
        // "KPLPDFContentType" is already registered, a second record with an unloaded class is
        // dropped and the first keeps working; if it is not, the new record is registered as
        // unknown.
        if (!contentTypeForTypeIdentifier(type->typeIdentifier()))
            type->setToUnknown();
        else
            return; // the registered type stays as it is
    }
    // The call must stay qualified, since this class's own registerObjectType() raises.
    KPLObjectTypeRegistry::registerObjectType(type);
}

void KPLContentTypeRegistry::unregisterContentType(const std::shared_ptr<KPLContentType> &type)
{
    KPLObjectTypeRegistry::unregisterObjectType(type);
}

// Refuses the untyped entry point, so that a type cannot be registered here without the handler
// check of registerContentType().
void KPLContentTypeRegistry::registerObjectType(const std::shared_ptr<KPLObjectType> &)
{
    platform::raise(QStringLiteral("Abstract members not allowed"),
                    QStringLiteral("Use methods of content type registry instead"));
}

void KPLContentTypeRegistry::unregisterObjectType(const std::shared_ptr<KPLObjectType> &)
{
    platform::raise(QStringLiteral("Abstract members not allowed"),
                    QStringLiteral("Use methods of content type registry instead"));
}

std::shared_ptr<KPLContentType>
KPLContentTypeRegistry::contentTypeForTypeIdentifier(const QString &identifier) const
{
    return platform::cachedPointerCast<KPLContentType>(objectTypeForTypeIdentifier(identifier));
}

QList<std::shared_ptr<KPLContentType>> KPLContentTypeRegistry::registeredContentTypes() const
{
    QList<std::shared_ptr<KPLContentType>> result;
    for (const auto &type : registeredTypes()) {
        // A registered type of another class is skipped, so the result can be shorter than the
        // base registry's list; the order is kept.
        if (auto contentType = platform::cachedPointerCast<KPLContentType>(type))
            result.append(contentType);
    }
    return result;
}

std::shared_ptr<KPLContentType> KPLContentTypeRegistry::contentTypeForUTI(const QString &uti) const
{
    if (uti.isEmpty())
        return nullptr;
    for (const auto &type : registeredContentTypes()) {
        const KPLContentTypeHandler *handler = type->contentTypeHandler();
        // The strings are compared exactly: a handler that lists only "public.image" does not
        // match "public.jpeg".
        if (handler && handler->supportedUTIsForImport().contains(uti))
            return type;
    }
    return nullptr;
}

KPLContentTypeHandler *KPLContentTypeRegistry::contentTypeHandlerForUTI(const QString &uti) const
{
    const auto type = contentTypeForUTI(uti);
    return type ? type->contentTypeHandler() : nullptr;
}

std::shared_ptr<KPLContentType>
KPLContentTypeRegistry::contentTypeForURL(const QUrl &url, platform::Error *error) const
{
    QString uti;
    // A URL that is not a local file, such as an https one, leaves the identifier empty and ends
    // in the error below.
    if (url.isLocalFile())
        uti = platform::TypeIdentifier::identifierForPath(url.toLocalFile());
    if (uti.isEmpty()) {
        platform::setError(error,
                           platform::Error::withDescription(
                               KPLContentTypeRegistryErrorDomain, KPLContentTypeUnreadableURLError,
                               QStringLiteral("The type of \"%1\" could not be read.")
                                   .arg(url.toDisplayString())));
        return nullptr;
    }
    // Null from here leaves the error unset: the file's type was readable, but no registered
    // handler imports it.
    return contentTypeForUTI(uti);
}

std::shared_ptr<KPLContentType>
KPLContentTypeRegistry::contentTypeForPasteboard(const platform::Pasteboard &pasteboard,
                                                 platform::Error *error) const
{
    const QByteArray fileURL = pasteboard.dataForType(KPLFileURLPasteboardType);
    // A file URL settles the answer alone. If its type has no handler, the result is null even
    // when the pasteboard also holds data that a type could import.
    if (!fileURL.isEmpty())
        return contentTypeForURL(QUrl(QString::fromUtf8(fileURL)), error);
    for (const auto &type : registeredContentTypes()) {
        const QStringList types = type->supportedUTIsForImport();
        // Each type is asked in turn with its own list, so the order of the registered types
        // outweighs that of the pasteboard: with image before text, a pasteboard offering both
        // gives the image type.
        if (!types.isEmpty() && !pasteboard.availableTypeFromArray(types).isEmpty())
            return type;
    }
    return nullptr;
}
