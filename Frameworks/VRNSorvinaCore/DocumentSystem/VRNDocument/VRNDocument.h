#pragma once

#include "DocumentSystem/VRNDocument/VRNSorvinaDocument.h"

#include "Commands/VRNCommandProcessor/VRNCommandTargetDocument.h"
#include "Commands/VRNCommandProcessor/VRNStandardCommandManager.h"
#include "Commands/VRNModelChangeNotification/VRNModelChangeNotificationCenterProvider.h"

#include "Documents/Document.h"

class KPLDocController;
class VRNContentPipeManager;
class VRNDocumentDomainProtocol;

// The platform document at the root of the system's document classes (the
// application framework's and the application's documents derive from it).
// It owns the model root and the services the model needs while it lives in
// a document: the model-change notification centres, the media manager, the
// content pipe manager, the print imposing controller and the document view
// model. It carries out commands and registers their undo steps (the rules
// of VRNStandardCommandManager, on the document's own undo manager), and it
// knows the directory layout of the document package.
//
// Ownership: the document owns its model; the model links back weakly
// (KPLDoc::baseDocument). The undo manager owns the recorded commands, which
// reach the document weakly. The services hold the document weakly.
//
// Threads: a document may be read on a worker thread; its notification
// objects are always made on the main thread. Everything else runs on the
// main thread.
class VRNDocument : public platform::Document,
                    public VRNStandardCommandManager,
                    public VRNCommandTargetDocument,
                    public VRNModelChangeNotificationCenterProvider,
                    public VRNSorvinaDocument
{
    PLATFORM_OBJECT(VRNDocument, platform::Document)

    VRNDocument();
    ~VRNDocument() override;

    // The platform's: shows the error to the user.
    using platform::Document::presentError;

    // ---- Creation
    // A new, untitled document of a domain made from a settings dictionary
    // (the model is created with undo registration off). False with the
    // error when the model or a service cannot be made; the document is then
    // empty and must be dropped. An unknown domain throws "Cannot create
    // document." (KPLDoc).
    bool initForDocumentDomain(const QString &domainIdentifier, const QVariantMap &settings,
                               platform::Error *error);
    using platform::Document::initWithType;
    bool initWithType(const QString &typeName, const QString &domainIdentifier,
                      const QVariantMap &settings, platform::Error *error);
    // Reading: the platform reads (the subclass sets the model), then the
    // services are made.
    bool initWithContentsOfURL(const QUrl &url, const QString &typeName,
                               platform::Error *error) override;
    bool initForURL(const QUrl &url, const QUrl &contentsURL, const QString &typeName,
                    platform::Error *error) override;
    bool canConcurrentlyReadDocumentsOfType(const QString &) const override { return true; }
    // Makes the model services of a document whose model is set; runs once.
    bool bootstrapDocument(platform::Error *error);
    // Makes each missing notification object on the main thread.
    void setupDocumentNotificationCenter();

    // ---- Model and services
    std::shared_ptr<KPLDoc> model() const override { return m_model; }
    void setModel(const std::shared_ptr<KPLDoc> &model) override;
    // Made on first use while a model is set.
    std::shared_ptr<KPLDocController> documentViewModel();
    // The model's domain, or null.
    std::shared_ptr<VRNDocumentDomainProtocol> documentDomain() const;

    std::shared_ptr<platform::NotificationCenter> notificationCenter() const override;
    std::shared_ptr<platform::NotificationCenter> lazyNotificationCenter() const override;
    platform::NotificationQueue &lazyNotificationQueue() const override;
    std::shared_ptr<VRNMediaManager> mediaManager() const override { return m_mediaManager; }
    std::shared_ptr<VRNContentPipeManager> contentPipeManager() const
    {
        return m_contentPipeManager;
    }
    platform::ObjectPtr printImposingController() const;
    void setPrintImposingController(const platform::ObjectPtr &controller);
    platform::FileWrapperPtr documentFileWrapper() const override;
    void setDocumentFileWrapper(const platform::FileWrapperPtr &wrapper) override;

    // ---- Commands: the document is its own target.
    platform::UndoManagerPtr undoManager() const override { return Document::undoManager(); }
    VRNCommandTargetDocument *targetDocument() const override
    {
        return const_cast<VRNDocument *>(this);
    }
    platform::ObjectPtr dataModel() const override;

    // ---- Package directories
    static QString keyForDirectory(quint64 directory);
    static QUrl URLForPackageDirectory(quint64 directory, const QUrl &packageURL);
    static platform::FileWrapperPtr
    fileWrapperForPackageDirectory(quint64 directory, const platform::FileWrapperPtr &package);
    platform::FileWrapperPtr
    fileWrapperForKey(const QString &fileName, quint64 directory,
                      const platform::FileWrapperPtr &packageWrapper) const override;
    // 4 for images, 5 for PDF, 0 for anything else.
    quint64 directoryForMediaOfType(const QString &typeIdentifier) const override;
    QUrl directoryURLForMediaOfType(const QString &typeIdentifier,
                                    const QUrl &packageURL) const override;
    platform::FileWrapperPtr
    directoryFileWrapperForMediaOfType(const QString &typeIdentifier,
                                       const platform::FileWrapperPtr &package) const override;
    QUrl directoryURLForMediaAtURL(const QUrl &fileURL, const QUrl &packageURL,
                                   platform::Error *error) const;
    platform::FileWrapperPtr
    directoryFileWrapperForMediaAtURL(const QUrl &fileURL, const platform::FileWrapperPtr &package,
                                      platform::Error *error) const;

    // ---- Printing: the model's print settings (the platform document's
    // until there is a model). Setting equal settings changes nothing, so
    // printing with the settings the document has leaves it unedited.
    platform::PrintInfo printInfo() const override;
    void setPrintInfo(const platform::PrintInfo &printInfo) override;
    // Abstract here: throws the unrecognised-selector exception.
    bool printDocumentWithView(const platform::ObjectPtr &documentView,
                               const platform::PrintInfo &printInfo, bool showsPrintPanel,
                               platform::Error *error) override;

    // Cancels and drains the document's operations, then closes.
    void close() override;

    // Called when a model replaced another: tells the document's editors to
    // rebuild what they show. Nothing here; the application framework's
    // document forwards it to its editor view controllers.
    virtual void documentModelWasReplaced() {}

private:
    std::shared_ptr<KPLDoc> m_model;
    std::shared_ptr<KPLDocController> m_documentViewModel;
    std::shared_ptr<platform::NotificationCenter> m_notificationCenter;
    std::shared_ptr<platform::NotificationCenter> m_lazyNotificationCenter;
    std::unique_ptr<platform::NotificationQueue> m_lazyNotificationQueue;
    std::shared_ptr<VRNMediaManager> m_mediaManager;
    std::shared_ptr<VRNContentPipeManager> m_contentPipeManager;
    mutable std::mutex m_atomicLock; // the file wrapper and the imposing controller
    platform::ObjectPtr m_printImposingController;
    platform::FileWrapperPtr m_documentFileWrapper;
    bool m_bootstrapped = false;
};

using VRNDocumentPtr = std::shared_ptr<VRNDocument>;
