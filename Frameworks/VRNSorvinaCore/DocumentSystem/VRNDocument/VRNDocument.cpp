/*
 * Runs a document from creation to closing. A new document gets its model from a domain, a read
 * one from the platform's reading; both then pass through bootstrapDocument, which makes the
 * notification objects first and the media and content pipe managers after them. setModel keeps
 * the model's link to the document in step and drops the view model of the old model. Print
 * settings are read from the model but written through the view model. The mutex covers only the
 * file wrapper and the print imposing controller.
 */
#include "VRNDocument.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLDocController/KPLDocController.h"
#include "DocumentSystem/VRNContentPipeManager/VRNContentPipeManager.h"
#include "DocumentSystem/VRNDocumentDomainServer/VRNDocumentDomainServer.h"
#include "DocumentSystem/VRNMediaManager/VRNMediaManager.h"

#include "Categories/ObjectExtensions.h"

#include "Foundation/NotificationCenter.h"
#include "Foundation/NotificationQueue.h"
#include "Foundation/OperationQueue.h"
#include "Runtime/Exception.h"

PLATFORM_DEFINE_CLASS(VRNDocument, [](platform::Class &c) { c.setVersion(1); })

VRNDocument::VRNDocument() : VRNStandardCommandManager(nullptr)
{
    // Undo and redo that fail when the undo manager runs them are shown to
    // the user.
    setErrorPresenter([this](const platform::Error &error) { Document::presentError(error); });
}

VRNDocument::~VRNDocument()
{
    // The model is shared, so someone else may keep it alive after the document; its link back is
    // cleared first.
    if (m_model)
        m_model->setBaseDocument(nullptr);
    // The queue was built on the lazy centre, so it goes before the centre does.
    m_lazyNotificationQueue.reset();
    m_lazyNotificationCenter.reset();
    m_notificationCenter.reset();
    m_printImposingController.reset();
    // The managers are shared too and may live on, so they are told explicitly that the document
    // is going. The null tests cover a document whose bootstrap failed or never ran.
    if (m_mediaManager)
        m_mediaManager->invalidate();
    if (m_contentPipeManager)
        m_contentPipeManager->invalidate();
}

// ---- Creation

bool VRNDocument::initForDocumentDomain(const QString &domainIdentifier,
                                        const QVariantMap &settings, platform::Error *error)
{
    // Filling a new model must not leave undo steps. Registration stays off through the bootstrap
    // as well and is turned on again whether that succeeds or fails.
    disableUndoRegistration();
    std::shared_ptr<KPLDoc> model;
    try {
        model = KPLDoc::createForDocumentDomain(domainIdentifier, settings, error);
    } catch (...) {
        // Creation throws for an unknown domain. The disable above needs its matching enable
        // before the exception travels on, or the document would record no further undo steps.
        enableUndoRegistration();
        throw;
    }
    bool made = model != nullptr;
    if (made) {
        // The model goes in before the bootstrap, as the services are initialised with this
        // document and may ask it for its model.
        setModel(model);
        made = bootstrapDocument(error);
        // Taking the model out again counts as a replacement, so documentModelWasReplaced runs
        // here with a null model; overrides must cope with that.
        if (!made)
            setModel(nullptr);
    }
    enableUndoRegistration();
    return made;
}

bool VRNDocument::initWithType(const QString &typeName, const QString &domainIdentifier,
                               const QVariantMap &settings, platform::Error *error)
{
    if (!initForDocumentDomain(domainIdentifier, settings, error))
        return false;
    setFileType(typeName);
    return true;
}

bool VRNDocument::initWithContentsOfURL(const QUrl &url, const QString &typeName,
                                        platform::Error *error)
{
    // The services are made only after a successful read, when the subclass has set the model.
    // After a failed read the document is not marked as bootstrapped.
    return Document::initWithContentsOfURL(url, typeName, error) && bootstrapDocument(error);
}

bool VRNDocument::initForURL(const QUrl &url, const QUrl &contentsURL, const QString &typeName,
                             platform::Error *error)
{
    return Document::initForURL(url, contentsURL, typeName, error) && bootstrapDocument(error);
}

bool VRNDocument::bootstrapDocument(platform::Error *error)
{
    PLATFORM_ASSERT(!m_bootstrapped, QStringLiteral("A document is bootstrapped once"));
    // Set before any service is made, so a second call asserts even when the first one failed: a
    // failed document cannot be bootstrapped again.
    m_bootstrapped = true;
    setupDocumentNotificationCenter();
    // Needs a document already held by a shared pointer, so this cannot run from the constructor.
    const auto self = std::static_pointer_cast<VRNDocument>(shared_from_this());
    auto media = platform::create<VRNMediaManager>();
    if (!media->initWithDocument(self, error))
        return false;
    // Stored only once initialised, so mediaManager() does not hand out a manager whose setup
    // failed. If the pipe manager then fails, this one stays until the destructor invalidates it.
    m_mediaManager = media;
    auto pipes = platform::create<VRNContentPipeManager>();
    if (!pipes->initWithDocument(self, error))
        return false;
    m_contentPipeManager = pipes;
    return true;
}

void VRNDocument::setupDocumentNotificationCenter()
{
    // Made on the main thread, also for a document read on a worker thread.
    QORFoundation::performBlockOnMainThread(
        shared_from_this(),
        [this](const platform::ObjectPtr &) {
            // Each object is tested on its own, so calling this again keeps the existing centres
            // and their observers. The queue comes last because it is built on the lazy centre.
            if (!m_notificationCenter)
                m_notificationCenter = std::make_shared<platform::NotificationCenter>();
            if (!m_lazyNotificationCenter)
                m_lazyNotificationCenter = std::make_shared<platform::NotificationCenter>();
            if (!m_lazyNotificationQueue)
                m_lazyNotificationQueue =
                    std::make_unique<platform::NotificationQueue>(m_lazyNotificationCenter);
        },
        true);
}

// ---- Model and services

void VRNDocument::setModel(const std::shared_ptr<KPLDoc> &model)
{
    // Setting the same model again keeps the view model and does not call
    // documentModelWasReplaced.
    if (model == m_model)
        return;
    bool replaced = false;
    // Only a change away from an existing model counts as a replacement: from none to A is silent,
    // while from A to B and from A to none both call the hook at the end.
    if (m_model) {
        m_model->setBaseDocument(nullptr);
        m_model.reset();
        replaced = true;
    }
    // The view model controls the old model; documentViewModel() makes another for the new one
    // when next asked.
    m_documentViewModel.reset();
    m_model = model;
    if (m_model)
        m_model->setBaseDocument(std::static_pointer_cast<VRNDocument>(shared_from_this()));
    if (replaced)
        documentModelWasReplaced();
}

std::shared_ptr<KPLDocController> VRNDocument::documentViewModel()
{
    if (!m_documentViewModel && m_model) {
        m_documentViewModel = std::make_shared<KPLDocController>();
        m_documentViewModel->initWithControlledObject(m_model);
    }
    return m_documentViewModel;
}

std::shared_ptr<VRNDocumentDomainProtocol> VRNDocument::documentDomain() const
{
    if (!m_model)
        return nullptr;
    // Looked up afresh on each call, so the result is also null while the model's domain is not
    // registered.
    return VRNDocumentDomainServer::sharedDocumentDomainServer().domainWithIdentifier(
        m_model->documentDomainIdentifier());
}

std::shared_ptr<platform::NotificationCenter> VRNDocument::notificationCenter() const
{
    return m_notificationCenter;
}

std::shared_ptr<platform::NotificationCenter> VRNDocument::lazyNotificationCenter() const
{
    return m_lazyNotificationCenter;
}

platform::NotificationQueue &VRNDocument::lazyNotificationQueue() const
{
    // A reference cannot say "none" the way the centre accessors do with null, so the missing
    // queue is caught here.
    PLATFORM_ASSERT(m_lazyNotificationQueue != nullptr,
                    QStringLiteral("The document has no lazy notification queue before it is "
                                   "bootstrapped"));
    return *m_lazyNotificationQueue;
}

platform::ObjectPtr VRNDocument::printImposingController() const
{
    // The copy is made under the lock and holds its own reference, so the controller stays alive
    // for the caller even if another thread replaces it right after.
    std::lock_guard guard(m_atomicLock);
    return m_printImposingController;
}

void VRNDocument::setPrintImposingController(const platform::ObjectPtr &controller)
{
    std::lock_guard guard(m_atomicLock);
    m_printImposingController = controller;
}

platform::FileWrapperPtr VRNDocument::documentFileWrapper() const
{
    std::lock_guard guard(m_atomicLock);
    return m_documentFileWrapper;
}

void VRNDocument::setDocumentFileWrapper(const platform::FileWrapperPtr &wrapper)
{
    std::lock_guard guard(m_atomicLock);
    m_documentFileWrapper = wrapper;
}

platform::ObjectPtr VRNDocument::dataModel() const
{
    return m_model;
}

// ---- Printing

platform::PrintInfo VRNDocument::printInfo() const
{
    return m_model ? m_model->printInfo() : platform::Document::printInfo();
}

void VRNDocument::setPrintInfo(const platform::PrintInfo &printInfo)
{
    // Asking for the view model creates it if needed. It is null only without a model, and then
    // the settings go to the platform document, where printInfo() also looks in that case.
    const auto controller = documentViewModel();
    if (!controller) {
        platform::Document::setPrintInfo(printInfo);
        return;
    }
    if (controller->printInfo() != printInfo)
        controller->setPrintInfo(printInfo);
}

bool VRNDocument::printDocumentWithView(const platform::ObjectPtr &, const platform::PrintInfo &,
                                        bool, platform::Error *)
{
    platform::raise(platform::InvalidArgumentException,
                    QStringLiteral("-[%1 printDocumentWithView:printInfo:showsPrintPanel:error:]: "
                                   "unrecognized selector sent to instance")
                        .arg(className()));
}

void VRNDocument::close()
{
    // Cancelling first keeps waiting operations from starting; those already running must still be
    // waited for, as they may use the document that the platform's close then takes down.
    operationQueue().cancelAllOperations();
    operationQueue().waitUntilAllOperationsAreFinished();
    Document::close();
}
