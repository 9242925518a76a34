/*
 * Sets up the shape and style servers and the default document domain, makes untitled documents,
 * and opens documents behind a processing window. Untitled documents come about in two ways: the
 * platform's hook passes the request to the selected domain, while the overload with a domain
 * identifier creates the instance, initialises it and names it. init registers the default domain,
 * without which the hook answers null. An open publishes its progress in one slot for the whole
 * process, from which currentProgress hands it to code that runs during the open. The style
 * manager getters share one lookup by class name in the current document's model.
 */
#include "VRNSorvinaDocumentController.h"

#include "Dialogs/VRNNewBlankDocumentAssistant/VRNNewBlankDocumentAssistant.h"
#include "DocumentDomains/VRNDefaultDocumentDomain/VRNDefaultDocumentDomain.h"
#include "VRNSorvinaAppKit.h"
#include "Views/VRNSorvinaDocumentView/VRNSorvinaDocumentView.h"

#include "AppKit/QORProcessingWindow/QORProcessingWindowController.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"
#include "DocumentSystem/VRNDocumentDomainServer/VRNDocumentDomainServer.h"
#include "KPLShadowStyleServer/KPLShadowStyleServer.h"
#include "KPLStrokeStyleServer/KPLStrokeStyleServer.h"
#include "KPLVectorShapeServer/KPLVectorShapeServer.h"

#include "Foundation/Threading.h"
#include "Interface/Application.h"
#include "Interface/Window.h"

PLATFORM_DEFINE_CLASS(VRNSorvinaDocumentController, [](platform::Class &c) {
    c.setVersion(1);
    c.addAction(QStringLiteral("newDocument:"),
                &VRNSorvinaDocumentController::runNewDocumentAssistant);
})

namespace {

// The progress of the document being opened; main thread only.
QORProgressPtr &openingProgress()
{
    // Handed out by reference, so that an open can read the slot and replace its content; it
    // starts as null, which is what readers get while nothing is being opened.
    static QORProgressPtr progress;
    return progress;
}

} // namespace

VRNSorvinaDocumentController::VRNSorvinaDocumentController() = default;
VRNSorvinaDocumentController::~VRNSorvinaDocumentController() = default;

void VRNSorvinaDocumentController::init()
{
    // The base class goes first, so that the servers and the default domain are added to a
    // controller that is already set up.
    DocumentController::init();
    m_vectorShapeServer = KPLVectorShapeServer::sharedVectorShapeServer();
    m_strokeStyleServer = KPLStrokeStyleServer::sharedStrokeStyleServer();
    m_shadowStyleServer = KPLShadowStyleServer::sharedShadowStyleServer();
    // From now on the domain server has a default domain.
    VRNDocumentDomainServer::sharedDocumentDomainServer().setDefaultDomain(
        VRNDefaultDocumentDomain::sharedDomain());
}

void VRNSorvinaDocumentController::runNewDocumentAssistant(platform::Object *)
{
    VRNNewBlankDocumentAssistant::sharedAssistant()->runModal();
}

std::shared_ptr<VRNSorvinaDocumentController>
VRNSorvinaDocumentController::sharedSorvinaDocumentController()
{
    return std::dynamic_pointer_cast<VRNSorvinaDocumentController>(sharedDocumentController());
}

std::shared_ptr<VRNDocument> VRNSorvinaDocumentController::makeUntitledDocumentOfType(
    const QString &type, const QString &domainIdentifier, const QVariantMap &settings,
    platform::Error *error)
{
    // An unknown type gives no class, and an instance that is no VRNDocument fails the cast. Both
    // leave the document null, and the test below then skips initWithType, so the caller's error
    // stays untouched.
    const platform::Class *cls = documentClassForType(type);
    const auto document =
        std::dynamic_pointer_cast<VRNDocument>(cls ? cls->createInstance() : nullptr);
    if (!document || !document->initWithType(type, domainIdentifier, settings, error))
        return nullptr;
    // Untitled documents are counted across all ways of making them.
    static int untitledCount = 0;
    // Reached only after initWithType succeeded, so a failed attempt uses up no number. The first
    // document is "Untitled", the second "Untitled 2"; closing one does not give its number back.
    ++untitledCount;
    document->setDisplayName(untitledCount == 1 ? QStringLiteral("Untitled")
                                                : QStringLiteral("Untitled %1").arg(untitledCount));
    return document;
}

std::shared_ptr<VRNDocument> VRNSorvinaDocumentController::openUntitledDocumentAndDisplay(
    bool display, const QString &domainIdentifier, const QVariantMap &settings,
    platform::Error *error)
{
    const QString type = defaultType();
    if (type.isEmpty())
        return nullptr;
    const auto document = makeUntitledDocumentOfType(type, domainIdentifier, settings, error);
    if (!document)
        return nullptr;
    // Added whether or not it is displayed. With display false the document is returned without
    // window controllers made here.
    addDocument(document);
    if (display) {
        document->makeWindowControllers();
        document->showWindows();
    }
    return document;
}

platform::DocumentPtr
VRNSorvinaDocumentController::makeUntitledDocumentOfType(const QString &type,
                                                         platform::Error *error)
{
    // Both classes have to be found and the type's class has to descend from VRNDocument before a
    // domain is asked; otherwise the answer is null and no error is set.
    const platform::Class *cls = documentClassForType(type);
    const platform::Class *base = platform::Class::named(QStringLiteral("VRNDocument"));
    VRNDocumentDomainServer &server = VRNDocumentDomainServer::sharedDocumentDomainServer();
    // Without a default there may be no selection to ask (the server asserts).
    if (!cls || !base || !cls->isSubclassOf(*base) || !server.defaultDomain())
        return nullptr;
    const VRNDocumentDomainPtr domain = server.selectedDomain();
    return domain ? domain->makeUntitledDocumentOfType(type, error) : nullptr;
}

void VRNSorvinaDocumentController::openDocumentWithContentsOfURL(const QUrl &url, bool display,
                                                                 OpenCompletion completion)
{
    // The block below holds this reference, which keeps the controller alive until the later turn
    // in which the open begins.
    const auto self = std::static_pointer_cast<VRNSorvinaDocumentController>(shared_from_this());
    // On its way from now on, though the open begins in a later turn.
    adjustOpeningDocumentCount(1);
    platform::performOnMainThread(
        [self, url, display, completion] {
            // The early count covered only the wait for this turn; it is taken back here, just
            // before the base class's open takes over. Left in place, it would report a document
            // on its way for good.
            self->adjustOpeningDocumentCount(-1);
            auto window = platform::create<QORProcessingWindowController>();
            window->setTitle(
                VRNSorvinaAppKit::localizedString(QStringLiteral("LoadHeadlineText"),
                                                  QStringLiteral("VRNSorvinaDocumentController")));
            auto progress = std::make_shared<QORProgress>(-1);
            progress->setCancellable(false);
            progress->setLocalizedDescription(QString());
            window->showProcessingWindowWithProgress(progress, {});
            // Kept so that opens can nest: when a second document is opened during the first and
            // ends before it, the first one's progress is back in the slot.
            const QORProgressPtr previous = openingProgress();
            openingProgress() = progress;
            // Qualified on purpose: a plain call would come back to this method and schedule
            // itself again without end.
            self->DocumentController::openDocumentWithContentsOfURL(
                url, display,
                [window, previous, completion](const platform::DocumentPtr &document,
                                               bool alreadyOpen, const platform::Error &error) {
                    window->hideProcessingWindow();
                    // Restored before the completion runs, so a completion that opens another
                    // document does not find this finished progress in the slot.
                    openingProgress() = previous;
                    if (completion)
                        completion(document, alreadyOpen, error);
                });
        },
        false);
}

QORProgressPtr VRNSorvinaDocumentController::currentProgress()
{
    // The slot has no lock and belongs to the main thread, so other threads get null instead of
    // reading it.
    return platform::isMainThread() ? openingProgress() : nullptr;
}

QStringList VRNSorvinaDocumentController::defaultToolbarItemIdentifiersForDocument(
    VRNDocument &document, const platform::ObjectPtr &toolbar)
{
    // The interface side is found by a cast from the core domain. A domain without one and a
    // domain that answers no value both end in an empty list.
    const auto domain =
        std::dynamic_pointer_cast<VRNDocumentDomainUIProtocol>(document.documentDomain());
    if (!domain)
        return {};
    return domain->toolbarDefaultItemIdentifiers(toolbar).value_or(QStringList());
}

std::shared_ptr<KPLGenericStyleManager>
VRNSorvinaDocumentController::currentStyleManagerForUsedClass(const QString &className) const
{
    // Null is passed on from step to step: no current document, one of another class, and one
    // without a model all give a null manager.
    const auto document = std::dynamic_pointer_cast<VRNDocument>(currentDocument());
    const auto model = document ? document->model() : nullptr;
    return model ? model->styleManagerForUsedClass(className) : nullptr;
}

std::shared_ptr<KPLGenericStyleManager> VRNSorvinaDocumentController::currentColorManager() const
{
    // The class name is the key under which the model finds the manager, here and in the getters
    // below.
    return currentStyleManagerForUsedClass(QStringLiteral("KPLColor"));
}

std::shared_ptr<KPLGenericStyleManager>
VRNSorvinaDocumentController::currentTextStyleManager() const
{
    return currentStyleManagerForUsedClass(QStringLiteral("KPLTextStyle"));
}

std::shared_ptr<KPLGenericStyleManager>
VRNSorvinaDocumentController::currentTextParagraphStyleManager() const
{
    return currentStyleManagerForUsedClass(QStringLiteral("KPLTextParagraphStyle"));
}

std::shared_ptr<KPLGenericStyleManager>
VRNSorvinaDocumentController::currentShadowStyleManager() const
{
    return currentStyleManagerForUsedClass(QStringLiteral("KPLShadow"));
}

std::shared_ptr<KPLGenericStyleManager>
VRNSorvinaDocumentController::currentFillStyleManager() const
{
    return currentStyleManagerForUsedClass(QStringLiteral("KPLFillStyle"));
}

std::shared_ptr<KPLGenericStyleManager>
VRNSorvinaDocumentController::currentLineStyleManager() const
{
    return currentStyleManagerForUsedClass(QStringLiteral("KPLLineStyle"));
}

std::shared_ptr<KPLGenericStyleManager>
VRNSorvinaDocumentController::currentFrameStyleManager() const
{
    return currentStyleManagerForUsedClass(QStringLiteral("KPLFrameStyle"));
}

std::shared_ptr<KPLGenericStyleManager>
VRNSorvinaDocumentController::currentTextReplacementStyleManager() const
{
    return currentStyleManagerForUsedClass(QStringLiteral("KPLTextReplacementStyle"));
}

std::shared_ptr<KPLGenericStyleManager>
VRNSorvinaDocumentController::currentNumberingStyleManager() const
{
    return currentStyleManagerForUsedClass(QStringLiteral("KPLNumberingStyle"));
}

std::shared_ptr<VRNSorvinaDocumentView> VRNSorvinaDocumentController::currentDocumentView()
{
    // Asks the main window's first responder, not the current document, so the answer can be null
    // although a document is current.
    const auto window = platform::Application::sharedApplication()->mainWindow();
    return window ? std::dynamic_pointer_cast<VRNSorvinaDocumentView>(window->firstResponder())
                  : nullptr;
}
