#pragma once

#include "DocumentModel/KPLObjectType/KPLObjectTypeRegistry.h"

#include "Runtime/Error.h"

#include <QUrl>

class KPLContentType;
class KPLContentTypeHandler;

namespace platform {
class Pasteboard;
}

// Error domain and codes of the registry's lookups.
extern const QString KPLContentTypeRegistryErrorDomain; // "KPLContentTypeRegistryErrorDomain"
enum KPLContentTypeRegistryErrorCode : qint64 {
    // A registered type names a class that is no loaded content type handler.
    KPLContentTypeUnknownHandlerClassError = 1,
    // The type of a URL could not be read (no local file there).
    KPLContentTypeUnreadableURLError = 2,
};

// A document's content types, archived with its model root: the types are
// named links keyed by type identifier, so the enumeration order of
// registeredContentTypes is that of the keyed table (by identifier), not of
// registration. The first registration of an identifier wins; a type whose
// handler class is not loaded stays registered as unknown and is completed
// by a later registration of a loadable class.
//
// Lookups scan the registered types once in that order and return the first
// type whose handler lists the type identifier exactly (no conformance);
// types without handler (layers, unknown types) never match.
class KPLContentTypeRegistry : public KPLObjectTypeRegistry
{
    PLATFORM_OBJECT(KPLContentTypeRegistry, KPLObjectTypeRegistry)

    KPLContentTypeRegistry() = default;

    static std::shared_ptr<KPLContentTypeRegistry> contentTypeRegistry();

    // Registers the type. A handler class name that does not resolve to a
    // loaded content type handler (a class of another kind included) leaves
    // the type unknown and fills the error, naming the class.
    void registerContentType(const std::shared_ptr<KPLContentType> &type,
                             platform::Error *error = nullptr);
    // A type still in use is only made unknown.
    void unregisterContentType(const std::shared_ptr<KPLContentType> &type);
    // Closed on this class: both throw "Abstract members not allowed".
    void registerObjectType(const std::shared_ptr<KPLObjectType> &type) override;
    void unregisterObjectType(const std::shared_ptr<KPLObjectType> &type) override;

    std::shared_ptr<KPLContentType> contentTypeForTypeIdentifier(const QString &identifier) const;
    QList<std::shared_ptr<KPLContentType>> registeredContentTypes() const;

    std::shared_ptr<KPLContentType> contentTypeForUTI(const QString &uti) const;
    KPLContentTypeHandler *contentTypeHandlerForUTI(const QString &uti) const;
    // By the type of the file the URL names. A URL whose type cannot be read
    // gives null and fills the error; a type no handler lists gives null
    // without error.
    std::shared_ptr<KPLContentType> contentTypeForURL(const QUrl &url,
                                                      platform::Error *error = nullptr) const;
    // A pasteboard that holds a file URL ("public.file-url", the URL as UTF-8
    // text) is looked up by the file's type; otherwise the first type whose
    // handler lists a type the pasteboard holds.
    std::shared_ptr<KPLContentType>
    contentTypeForPasteboard(const platform::Pasteboard &pasteboard,
                             platform::Error *error = nullptr) const;
};

// The pasteboard type of a file URL.
extern const QString KPLFileURLPasteboardType; // "public.file-url"
