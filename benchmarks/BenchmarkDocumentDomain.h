// The least document domain that lets a benchmark make a model root: it
// answers its identifier and takes every page count. One program includes
// it once (it registers its class).
#pragma once

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentSystem/VRNDocumentDomainServer/VRNDocumentDomainProtocol.h"
#include "DocumentSystem/VRNDocumentDomainServer/VRNDocumentDomainServer.h"

#include <QIcon>

class BenchmarkDocumentDomain : public platform::Object, public VRNDocumentDomainProtocol
{
    PLATFORM_OBJECT(BenchmarkDocumentDomain, platform::Object)

public:
    QString docDomainIdentifier() const override { return identifier; }
    QString docDomainName() const override { return QStringLiteral("Benchmark"); }
    QIcon docDomainIcon() const override { return {}; }
    std::shared_ptr<KPLDoc> defaultDocument(platform::Error *) override { return nullptr; }
    std::shared_ptr<platform::Document> makeUntitledDocumentOfType(const QString &,
                                                                   platform::Error *) override
    {
        return nullptr;
    }
    bool prepareDocument(KPLDoc &, platform::Error *) override { return true; }
    quint64 docDomainConstrainNumberOfPages(quint64 requested, KPLDoc &, platform::Error *) override
    {
        return requested;
    }
    double objectImagePrintOutputScaleFactor() const override { return 1; }
    platform::ObjectPtr createDocumentViewForPrintingDocument(KPLDoc &,
                                                              const platform::PrintInfo &) override
    {
        return nullptr;
    }

    QString identifier = QStringLiteral("org.vrn.Sorvina.Benchmark");

    // A domain with the identifier, made the server's default.
    static std::shared_ptr<BenchmarkDocumentDomain> installed(const QString &identifier)
    {
        auto domain = platform::create<BenchmarkDocumentDomain>();
        domain->identifier = identifier;
        VRNDocumentDomainServer::sharedDocumentDomainServer().setDefaultDomain(domain);
        return domain;
    }
};

PLATFORM_DEFINE_CLASS(BenchmarkDocumentDomain, [](platform::Class &) {})
