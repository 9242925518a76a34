#pragma once

#include "VRNDocumentDomainProtocol.h"

#include <QList>
#include <QMap>

#include <mutex>

// Posted on the process's default centre whenever a domain is selected
// (also when the same one is selected again); the object is the server.
extern const QString VRNDocumentDomainServerSelectionDidChangeNotification;
// "VRNDocumentDomainServerSelectionDidChange"

// Raised for a domain without identifier.
extern const QString VRNDocumentDomainRegistrationError; // "Document domain registration error"

// The process-wide registry of document domains: the model, its views and the
// application find a domain by identifier through it; it knows the default
// domain and the domain the user selected for new documents.
//
// One instance per process, never destroyed: the first alloc() (or the first
// sharedDocumentDomainServer()) makes it, later alloc() calls answer null.
// Ownership: the server owns its registered domains and the default domain;
// the selected domain is held weakly (it is one of the registered ones).
// Threads: creation is serialised; registration, lookup and selection run on
// the main thread.
class VRNDocumentDomainServer : public platform::Object
{
    PLATFORM_OBJECT(VRNDocumentDomainServer, platform::Object)

public:
    static VRNDocumentDomainServer &sharedDocumentDomainServer();
    // The shared instance when this call made it, else null.
    static std::shared_ptr<VRNDocumentDomainServer> alloc();

    VRNDocumentDomainServer(const VRNDocumentDomainServer &) = delete;
    VRNDocumentDomainServer &operator=(const VRNDocumentDomainServer &) = delete;

    // The first registration of an identifier wins; later ones are ignored.
    // A domain without identifier (or null) throws
    // VRNDocumentDomainRegistrationError "Domain identifier is missing".
    void registerDomain(const VRNDocumentDomainPtr &domain);
    // Removes the entry of the domain's identifier (and the default and the
    // selection when they are that domain); the same identifier check.
    void unregisterDomain(const VRNDocumentDomainPtr &domain);
    VRNDocumentDomainPtr domainWithIdentifier(const QString &identifier) const;
    qint64 count() const;
    QList<VRNDocumentDomainPtr> allDomains() const;

    VRNDocumentDomainPtr defaultDomain() const;
    // Registers the domain, then makes it the default.
    void setDefaultDomain(const VRNDocumentDomainPtr &domain);
    QString defaultDomainIdentifier() const;

    // The selected domain; without one the default domain (logged); without
    // both an assertion failure "No Default Document Domain available".
    VRNDocumentDomainPtr selectedDomain() const;
    void setSelectedDomain(const VRNDocumentDomainPtr &domain);
    QString selectedDomainIdentifier() const;

    // The selected domain's default model root.
    std::shared_ptr<KPLDoc> defaultDocument(platform::Error *error) const;

    // Made only through alloc() and sharedDocumentDomainServer().
    VRNDocumentDomainServer() = default;

private:
    static QString checkedIdentifier(const VRNDocumentDomainPtr &domain);

    QMap<QString, VRNDocumentDomainPtr> m_domains;
    QList<QString> m_order; // registration order of the identifiers
    VRNDocumentDomainPtr m_defaultDomain;
    std::weak_ptr<VRNDocumentDomainProtocol> m_selectedDomain;
};
