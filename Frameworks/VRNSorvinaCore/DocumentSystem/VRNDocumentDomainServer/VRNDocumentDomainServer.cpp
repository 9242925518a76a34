/*
 * Keeps the one registry of document domains, found by identifier and listed in order of
 * registration, together with a default and a selected domain. The server is made on first use
 * under a lock that guards only its creation, not the registry. The default is held strongly, the
 * selection weakly, so a selection can lapse by itself. Whatever needs the current domain goes
 * through selectedDomain(), which falls back to the default.
 */
#include "VRNDocumentDomainServer.h"

#include "Foundation/NotificationCenter.h"
#include "Runtime/Exception.h"
#include "Runtime/Log.h"

const QString VRNDocumentDomainServerSelectionDidChangeNotification =
    QStringLiteral("VRNDocumentDomainServerSelectionDidChange");
const QString VRNDocumentDomainRegistrationError =
    QStringLiteral("Document domain registration error");

PLATFORM_DEFINE_CLASS(VRNDocumentDomainServer, [](platform::Class &c) { c.setVersion(1); })

namespace {

std::mutex serverLock;
// Lives as long as the process (never freed, so no domain outlives it).
std::shared_ptr<VRNDocumentDomainServer> *sharedServer = nullptr;

// The caller holds serverLock and has seen that no server exists. Locking again here would
// deadlock, as std::mutex is not recursive; for the same reason the server's construction must not
// ask for the shared server.
std::shared_ptr<VRNDocumentDomainServer> &makeSharedServerLocked()
{
    sharedServer =
        new std::shared_ptr<VRNDocumentDomainServer>(platform::create<VRNDocumentDomainServer>());
    return *sharedServer;
}

} // namespace

std::shared_ptr<VRNDocumentDomainServer> VRNDocumentDomainServer::alloc()
{
    std::lock_guard guard(serverLock);
    // The first call makes the shared server itself. Later calls, or a first call after
    // sharedDocumentDomainServer(), give null, so no second server comes from here.
    if (sharedServer)
        return nullptr;
    return makeSharedServerLocked();
}

VRNDocumentDomainServer &VRNDocumentDomainServer::sharedDocumentDomainServer()
{
    std::lock_guard guard(serverLock);
    return sharedServer ? **sharedServer : *makeSharedServerLocked();
}

QString VRNDocumentDomainServer::checkedIdentifier(const VRNDocumentDomainPtr &domain)
{
    // A null domain and one with an empty identifier fail alike. The exception comes before the
    // callers change anything, so the registry stays as it was.
    const QString identifier = domain ? domain->docDomainIdentifier() : QString();
    if (identifier.isEmpty())
        platform::raise(VRNDocumentDomainRegistrationError,
                        QStringLiteral("Domain identifier is missing"));
    return identifier;
}

void VRNDocumentDomainServer::registerDomain(const VRNDocumentDomainPtr &domain)
{
    const QString identifier = checkedIdentifier(domain);
    // The first registration wins: another domain with the same identifier is ignored without an
    // error, and m_order gets no duplicate.
    if (m_domains.contains(identifier))
        return;
    m_domains.insert(identifier, domain);
    m_order.append(identifier);
}

void VRNDocumentDomainServer::unregisterDomain(const VRNDocumentDomainPtr &domain)
{
    const QString identifier = checkedIdentifier(domain);
    if (m_defaultDomain == domain)
        m_defaultDomain.reset();
    // The entry is removed by identifier and is null if there was none. The selection is then
    // compared with the removed entry rather than with the argument.
    const VRNDocumentDomainPtr registered = m_domains.take(identifier);
    m_order.removeAll(identifier);
    if (registered && m_selectedDomain.lock() == registered)
        m_selectedDomain.reset();
}

VRNDocumentDomainPtr VRNDocumentDomainServer::domainWithIdentifier(const QString &identifier) const
{
    return m_domains.value(identifier);
}

qint64 VRNDocumentDomainServer::count() const
{
    return m_domains.size();
}

QList<VRNDocumentDomainPtr> VRNDocumentDomainServer::allDomains() const
{
    QList<VRNDocumentDomainPtr> domains;
    // m_order and m_domains change together, so each identifier listed here has its domain.
    domains.reserve(m_order.size());
    for (const QString &identifier : m_order)
        domains.append(m_domains.value(identifier));
    return domains;
}

VRNDocumentDomainPtr VRNDocumentDomainServer::defaultDomain() const
{
    return m_defaultDomain;
}

void VRNDocumentDomainServer::setDefaultDomain(const VRNDocumentDomainPtr &domain)
{
    // Registering first makes a null domain raise here, so the default cannot be cleared this way;
    // unregisterDomain does that.
    registerDomain(domain);
    m_defaultDomain = domain;
}

QString VRNDocumentDomainServer::defaultDomainIdentifier() const
{
    return m_defaultDomain ? m_defaultDomain->docDomainIdentifier() : QString();
}

VRNDocumentDomainPtr VRNDocumentDomainServer::selectedDomain() const
{
    // Fails both when nothing was selected and when the selected domain has since been destroyed.
    // Each such call logs the warning and needs a default domain.
    if (VRNDocumentDomainPtr selected = m_selectedDomain.lock())
        return selected;
    platform::log(
        QStringLiteral("Warning: No document domain selected. Using default document domain."));
    PLATFORM_ASSERT(m_defaultDomain != nullptr,
                    QStringLiteral("No Default Document Domain available"));
    return m_defaultDomain;
}

void VRNDocumentDomainServer::setSelectedDomain(const VRNDocumentDomainPtr &domain)
{
    // The domain is neither checked nor registered; null clears the selection. It is stored before
    // the post, so observers already read the new one, and setting the same domain again posts
    // too.
    m_selectedDomain = domain;
    platform::NotificationCenter::defaultCenter()->post(
        VRNDocumentDomainServerSelectionDidChangeNotification, self());
}

QString VRNDocumentDomainServer::selectedDomainIdentifier() const
{
    // With no selection this is the default domain's identifier, whereas defaultDomainIdentifier()
    // may answer an empty string.
    return selectedDomain()->docDomainIdentifier();
}

std::shared_ptr<KPLDoc> VRNDocumentDomainServer::defaultDocument(platform::Error *error) const
{
    return selectedDomain()->defaultDocument(error);
}
