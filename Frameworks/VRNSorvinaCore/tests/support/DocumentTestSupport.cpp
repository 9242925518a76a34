/*
 * Provides a document domain that logs its calls, and a scope that installs it on the shared
 * server for the length of a test. The scope also answers the command system's question for the
 * current document, which is the one makeDocument created last. Steps run through the scope form
 * one undo group each, which is why makeDocument turns off grouping by event.
 */
#include "DocumentTestSupport.h"

#include "DocumentSystem/VRNDocumentDomainServer/VRNDocumentDomainServer.h"
#include "VRNSorvinaCore.h"

#include "Commands/ApplicationCommands.h"

namespace coretests {

PLATFORM_DEFINE_CLASS(TestDocumentDomain, [](platform::Class &) {})

const QString TestDocumentDomain::Identifier = QStringLiteral("org.vrn.Sorvina.TestDocumentDomain");

std::shared_ptr<KPLDoc> TestDocumentDomain::defaultDocument(platform::Error *error)
{
    calls << QStringLiteral("defaultDocument");
    return KPLDoc::createForDocumentDomain(m_identifier, defaultDocumentSettings(), error);
}

std::shared_ptr<platform::Document>
TestDocumentDomain::makeUntitledDocumentOfType(const QString &typeName, platform::Error *error)
{
    calls << QStringLiteral("makeUntitledDocumentOfType");
    auto document = platform::create<VRNDocument>();
    if (!document->initWithType(typeName, m_identifier, defaultDocumentSettings(), error))
        return nullptr;
    return document;
}

bool TestDocumentDomain::prepareDocument(KPLDoc &model, platform::Error *error)
{
    calls << QStringLiteral("prepareDocument");
    // A set prepareError takes precedence, so onPrepare does not run in that case.
    if (prepareError) {
        platform::setError(error, *prepareError);
        return false;
    }
    if (onPrepare)
        onPrepare(model);
    return true;
}

quint64 TestDocumentDomain::docDomainConstrainNumberOfPages(quint64 requested, KPLDoc &,
                                                            platform::Error *)
{
    // Logs the number asked for, not the capped one. With a maximum of 10, a request for 25 is
    // logged as 25 and returns 10; without a maximum it returns 25.
    calls << QStringLiteral("constrain %1").arg(requested);
    return maximumPageCount ? std::min(requested, *maximumPageCount) : requested;
}

QVariantMap defaultDocumentSettings(quint64 pageCount)
{
    QVariantMap settings = VRNSorvinaCore::defaultValues().value(VRNSVDocumentDefaults).toMap();
    settings.insert(KPLDefaultDocPageNumber, pageCount);
    // Pages of whole points (A4 rounded, 595 x 842), so that the places and
    // sizes the tests check are exact; the defaults' own A4 is tested where
    // it is set.
    for (const QString &key : {KPLDefaultDocPageSizeWidth, KPLDefaultCoverPageSizeWidth})
        settings.insert(key, 595.0);
    for (const QString &key : {KPLDefaultDocPageSizeHeight, KPLDefaultCoverPageSizeHeight})
        settings.insert(key, 842.0);
    return settings;
}

TestDomainScope::TestDomainScope() : m_domain(platform::create<TestDocumentDomain>())
{
    VRNDocumentDomainServer &server = VRNDocumentDomainServer::sharedDocumentDomainServer();
    server.setDefaultDomain(m_domain);
    server.setSelectedDomain(m_domain);
    VRNAppKit::CommandEntryHooks hooks;
    // The document is held weakly, so the hook yields null once the test has released it.
    hooks.currentDocument = [this] { return platform::ObjectPtr(m_current.lock()); };
    VRNAppKit::setCommandEntryHooks(hooks);
}

TestDomainScope::~TestDomainScope()
{
    // The hook captured this scope's address, so it must be gone before the scope is.
    VRNAppKit::setCommandEntryHooks({});
    VRNDocumentDomainServer::sharedDocumentDomainServer().unregisterDomain(m_domain);
}

VRNDocumentPtr TestDomainScope::makeDocument(const QVariantMap &settings, platform::Error *error)
{
    auto document = platform::create<VRNDocument>();
    if (!document->initForDocumentDomain(m_domain->docDomainIdentifier(), settings, error))
        return nullptr;
    // Leaves grouping to explicit begin and end calls such as those in step.
    document->undoManager()->setGroupsByEvent(false);
    m_current = document;
    return document;
}

// The group is closed whether or not the work succeeds, keeping begin and end balanced. Changes
// made before a failure stay in the group, and only the success flag reaches the caller.
bool TestDomainScope::step(const VRNDocumentPtr &document,
                           const std::function<bool(platform::Error *)> &work)
{
    const platform::UndoManagerPtr undoManager = document->undoManager();
    undoManager->beginUndoGrouping();
    platform::Error error;
    const bool done = work(&error);
    undoManager->endUndoGrouping();
    return done;
}

} // namespace coretests
