/*
 * Declares the plug-in class as an always-loaded singleton and, when the instance is initialised,
 * registers the photo-book document domain with the shared domain server.
 */
#include "AlbarindPlugIn.h"

#include "QBKCatalogue.h"
#include "QBKDocumentDomain.h"

#include "DocumentSystem/VRNDocumentDomainServer/VRNDocumentDomainServer.h"

PLATFORM_DEFINE_CLASS(AlbarindPlugIn, [](platform::Class &c) {
    c.setVersion(1);
    c.setClassSide<VRNPlugInClassProtocol>(
        std::make_shared<VRNPlugInSingletonClassSide<AlbarindPlugIn>>(VRNPlugInAlwaysLoaded));
})

void AlbarindPlugIn::init()
{
    VRNAbstractPlugIn::init();
    // Same flag as given to the class side above; keep the two in step.
    m_flags = VRNPlugInAlwaysLoaded;
    VRNDocumentDomainServer::sharedDocumentDomainServer().registerDomain(
        QBKDocumentDomain::sharedDomain());
}

QString AlbarindPlugIn::downloadUpdateURL() const
{
    return QBKLocalizedString(QStringLiteral("QBKDownloadUpdateURL"));
}
