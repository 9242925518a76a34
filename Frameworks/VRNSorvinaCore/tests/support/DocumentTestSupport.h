#pragma once

// Shared fixtures of the document model's tests: a document domain whose
// behaviour a test sets, documents made through it from a settings
// dictionary, and the command entry aimed at one document.

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"
#include "DocumentSystem/VRNDocumentDomainServer/VRNDocumentDomainProtocol.h"

#include <QStringList>

#include <functional>
#include <optional>

namespace coretests {

// A document domain for tests. It allows at most maximumPageCount layout
// pages (when set), can refuse to prepare a model, and writes down the calls
// it receives.
class TestDocumentDomain : public platform::Object, public VRNDocumentDomainProtocol
{
    PLATFORM_OBJECT(TestDocumentDomain, platform::Object)

    static const QString Identifier; // "org.vrn.Sorvina.TestDocumentDomain"

    QString docDomainIdentifier() const override { return m_identifier; }
    QString docDomainName() const override { return QStringLiteral("Test Documents"); }
    QIcon docDomainIcon() const override { return {}; }
    std::shared_ptr<KPLDoc> defaultDocument(platform::Error *error) override;
    std::shared_ptr<platform::Document> makeUntitledDocumentOfType(const QString &typeName,
                                                                   platform::Error *error) override;
    bool prepareDocument(KPLDoc &model, platform::Error *error) override;
    quint64 docDomainConstrainNumberOfPages(quint64 requested, KPLDoc &model,
                                            platform::Error *error) override;
    double objectImagePrintOutputScaleFactor() const override { return 2; }
    platform::ObjectPtr createDocumentViewForPrintingDocument(KPLDoc &,
                                                              const platform::PrintInfo &) override
    {
        return nullptr;
    }

    // A domain of another class answers another identifier.
    void setIdentifier(const QString &identifier) { m_identifier = identifier; }

    std::optional<quint64> maximumPageCount;
    // When set, prepareDocument fails with this error.
    std::optional<platform::Error> prepareError;
    // Runs in prepareDocument (after the checks above).
    std::function<void(KPLDoc &)> onPrepare;
    QStringList calls;

private:
    QString m_identifier = Identifier;
};

// The framework's default document settings with a page count: what a new
// document of the application is made from.
QVariantMap defaultDocumentSettings(quint64 pageCount = 1);

// Registers a test domain for the life of the object (and selects it), and
// aims the application's command entry at the documents made through it
// (the last one made is the current document).
class TestDomainScope
{
public:
    TestDomainScope();
    ~TestDomainScope();
    TestDomainScope(const TestDomainScope &) = delete;
    TestDomainScope &operator=(const TestDomainScope &) = delete;

    const std::shared_ptr<TestDocumentDomain> &domain() const { return m_domain; }
    // A new document of the test domain made from settings; null with the
    // error when it cannot be made. Undo steps are grouped by hand.
    VRNDocumentPtr makeDocument(const QVariantMap &settings, platform::Error *error = nullptr);
    VRNDocumentPtr makeDocument() { return makeDocument(defaultDocumentSettings()); }
    // One undo step around the work on the document; the work's result.
    static bool step(const VRNDocumentPtr &document,
                     const std::function<bool(platform::Error *)> &work);

private:
    std::shared_ptr<TestDocumentDomain> m_domain;
    std::weak_ptr<VRNDocument> m_current;
};

} // namespace coretests
