/*
 * Gives the tests a registered plug-in, new photo books and a current document for commands.
 * newPhotoBook first calls useAlbarind, then stores the wanted product in the standard user
 * defaults, and the shared domain builds the untitled document from them. Those defaults and the
 * command hooks are shared state, so each new book overwrites the defaults of the one before.
 */
#include "PhotoBookDocuments.h"

#include "AlbarindPlugIn.h"
#include "QBKDocumentDomain.h"

#include "AppKitDocumentController.h"

#include "Commands/ApplicationCommands.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"
#include "DocumentSystem/VRNDocumentDomainServer/VRNDocumentDomainServer.h"
#include "PlugInInterface/VRNPlugInInterface/VRNPlugInProtocol.h"

#include "Foundation/Bundle.h"
#include "Foundation/UserDefaults.h"

namespace photobooktests {

bool useAlbarind()
{
    // A function-local static runs its initializer once, so a failed setup is remembered too and
    // not tried again.
    static const bool ready = [] {
        appkittests::documentController(); // the framework's defaults and document type
        const auto bundle = platform::Bundle::bundleWithPath(
            QStringLiteral(SORVINA_BINARY_DIR "/Sorvina/PlugIns/Albarind.plugin"));
        if (!bundle)
            return false;
        auto *side = AlbarindPlugIn::staticClass().classSide<VRNPlugInClassProtocol>();
        return side && side->initializePlugIn(bundle) && side->sharedPlugInInstance() &&
               VRNDocumentDomainServer::sharedDocumentDomainServer().domainWithIdentifier(
                   QBKDocumentDomain::identifier()) == QBKDocumentDomain::sharedDomain();
    }();
    return ready;
}

void setPhotoBookDefaults(qint64 type, qint64 format, qint64 pageCount)
{
    QVariantMap node = QBKDocumentDomain::photoBookDefaults();
    node.insert(QBKDefaultProductTypeKey, type);
    node.insert(QBKDefaultFormatTypeKey, format);
    node.insert(QBKDefaultPageCountKey, pageCount);
    platform::UserDefaults::standardUserDefaults()->setObject(node, QBKDefaultNode);
}

std::shared_ptr<VRNDocument> newPhotoBook(qint64 type, qint64 format, qint64 pageCount,
                                          platform::Error *error)
{
    if (!useAlbarind())
        return nullptr;
    setPhotoBookDefaults(type, format, pageCount);
    platform::Error failure;
    const auto document = std::dynamic_pointer_cast<VRNDocument>(
        QBKDocumentDomain::sharedDomain()->makeUntitledDocumentOfType(QString(), &failure));
    // Written on success as well, so an error from an earlier call is cleared.
    if (error)
        *error = failure;
    return document;
}

PhotoBookCommandTarget::PhotoBookCommandTarget(const std::shared_ptr<VRNDocument> &document)
{
    VRNAppKit::CommandEntryHooks hooks;
    // The weak pointer keeps the hook from prolonging the document's life; once the book is gone,
    // the hook returns null.
    hooks.currentDocument = [weak = std::weak_ptr<VRNDocument>(document)] {
        return platform::ObjectPtr(weak.lock());
    };
    VRNAppKit::setCommandEntryHooks(hooks);
}

PhotoBookCommandTarget::~PhotoBookCommandTarget()
{
    // Sets empty hooks instead of the former ones, so two targets must not overlap.
    VRNAppKit::setCommandEntryHooks({});
}

} // namespace photobooktests
