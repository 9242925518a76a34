#include "AppKitTestDocuments.h"

#include "DocumentDomains/VRNDefaultDocumentDomain/VRNDefaultDocumentDomain.h"
#include "EditModes/VRNSorvinaEditModeManager/VRNSorvinaEditModeManager.h"
#include "VRNSorvinaAppKit.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentSystem/VRNDocumentDomainServer/VRNDocumentDomainServer.h"
#include "VRNSorvinaCore.h"

#include "Foundation/UndoManager.h"
#include "Foundation/UserDefaults.h"

#include "ApplicationEnvironment.h"

#include <gtest/gtest.h>

namespace {

// The program makes its own edit mode manager at launch, before anything
// shows a document view or loads a plug-in; the first of those to ask for the
// shared manager would otherwise make a plain one, and every later test of
// the process that needs the program's kind would find none.
[[maybe_unused]] ::testing::Environment *const sorvinaEditModeManagerEnvironment =
    testsupport::addApplicationEnvironment(
        [] { VRNSorvinaEditModeManager::sharedSorvinaEditModeManager(); });

} // namespace

namespace appkittests {

std::shared_ptr<VRNDocument> untitledDocumentWithPages(quint64 pages)
{
    platform::Error error;
    const auto document = makeUntitledDocument(pages, &error);
    EXPECT_NE(document, nullptr) << error.localizedDescription().toStdString();
    return document;
}

std::shared_ptr<VRNDocument> untitledDocument(quint64 pages, double width, double height,
                                              bool facing)
{
    documentController(); // registers the defaults
    const auto defaults = platform::UserDefaults::standardUserDefaults();
    // The size is this document's only: the user's new-document defaults are
    // put back once it is made, so later documents of the process keep theirs.
    const QVariant stored = defaults->persistentDomain().value(VRNSVDocumentDefaults);
    if (width > 0 && height > 0) {
        QVariantMap settings = defaults->dictionaryForKey(VRNSVDocumentDefaults);
        settings.insert(KPLDefaultDocDoublePages, facing);
        settings.insert(KPLDefaultDocPageSizeWidth, width);
        settings.insert(KPLDefaultDocPageSizeHeight, height);
        defaults->setObject(settings, VRNSVDocumentDefaults);
    }
    const auto document = untitledDocumentWithPages(pages);
    if (width > 0 && height > 0)
        defaults->setObject(stored, VRNSVDocumentDefaults);
    if (document)
        document->undoManager()->disableUndoRegistration();
    return document;
}

void selectBuiltInDomain()
{
    documentController();
    auto &server = VRNDocumentDomainServer::sharedDocumentDomainServer();
    if (!server.domainWithIdentifier(VRNDefaultDocumentDomain::identifier()))
        server.registerDomain(VRNDefaultDocumentDomain::sharedDomain());
    server.setSelectedDomain(VRNDefaultDocumentDomain::sharedDomain());
}

} // namespace appkittests
