#pragma once

#include "Documents/Document.h"
#include "Runtime/Error.h"
#include "Runtime/Object.h"

#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <vector>

namespace platform {

class Bundle;

enum class DocumentTypeRole {
    None = 0,
    Viewer = 1,
    Editor = 2,
};

// One document type of the program's Info.plist ("CFBundleDocumentTypes"):
// its name ("CFBundleTypeName"), type identifiers ("LSItemContentTypes"),
// extensions ("CFBundleTypeExtensions"), role ("CFBundleTypeRole": "Editor",
// "Viewer" or "None"), document class ("NSDocumentClass") and whether it is
// a package ("LSTypeIsPackage").
struct DocumentType
{
    QString name;
    QStringList identifiers;
    QStringList extensions;
    DocumentTypeRole role = DocumentTypeRole::Editor;
    QString className;
    bool isPackage = false;
};

// What an autosaved copy left by an earlier run stands for.
struct AutosavedDocument
{
    QUrl contentsURL; // the copy in the autosave folder
    QUrl fileURL;     // the document's own file; empty for an untitled one
    QString fileType;
    QString displayName;
};

// Posted (object: the controller) on the main thread when an open has ended,
// with or without a document: the application then looks again whether a
// window is left in use.
extern const QString DocumentControllerDidFinishOpeningNotification;

// Keeps the open documents and makes new ones: untitled, from files (in the
// background when the class allows, with a completion on the main thread),
// from autosaved copies after a crash. Knows the document types, keeps the
// recent documents, runs the open panel and closes all documents with a
// review of unsaved changes.
//
// The first controller made becomes the shared one (a program's own
// subclass is made before anything asks for the shared one). Main thread.
class DocumentController : public Object
{
    PLATFORM_OBJECT(DocumentController, Object)

    DocumentController();
    ~DocumentController() override;
    void init() override;

    static std::shared_ptr<DocumentController> sharedDocumentController();

    // Document types, from the main bundle's Info.plist (also declaring its
    // exported and imported type declarations ("UTExportedTypeDeclarations",
    // "UTImportedTypeDeclarations") with TypeIdentifier), or set directly.
    const std::vector<DocumentType> &documentTypes() const { return m_types; }
    void setDocumentTypes(std::vector<DocumentType> types);
    void loadDocumentTypes(const QVariantMap &infoDictionary);
    // The first editor type.
    QString defaultType() const;
    const DocumentType *documentTypeForIdentifier(const QString &type) const;
    // The registered document class of a type, or null.
    const Class *documentClassForType(const QString &type) const;
    QString displayNameForType(const QString &type) const;
    QStringList fileExtensionsFromType(const QString &type) const;
    // The document type of a file: its identifier when a document type names
    // it (or a type it conforms to); an error when no type fits.
    QString typeForContentsOfURL(const QUrl &url, Error *error) const;

    // The open documents.
    const std::vector<DocumentPtr> &documents() const { return m_documents; }
    void addDocument(const DocumentPtr &document);
    void removeDocument(const DocumentPtr &document);
    DocumentPtr documentForURL(const QUrl &url) const;
    // The document of the main window; without one, the document last
    // added or made current.
    DocumentPtr currentDocument() const;
    void setCurrentDocument(const DocumentPtr &document) { m_currentDocument = document; }
    bool hasEditedDocuments() const;

    // Making documents (not yet added).
    virtual DocumentPtr makeUntitledDocumentOfType(const QString &type, Error *error);
    virtual DocumentPtr makeDocumentWithContentsOfURL(const QUrl &url, const QString &type,
                                                      Error *error);
    virtual DocumentPtr makeDocumentForURL(const QUrl &url, const QUrl &contentsURL,
                                           const QString &type, Error *error);

    // Opening: added, shown when display is true.
    DocumentPtr openUntitledDocumentAndDisplay(bool display, Error *error);
    // The completion runs on the main thread in a later turn, with the
    // document (null on failure), whether it was open already, and the error.
    using OpenCompletion =
        std::function<void(const DocumentPtr &document, bool alreadyOpen, const Error &error)>;
    virtual void openDocumentWithContentsOfURL(const QUrl &url, bool display,
                                               OpenCompletion completion);
    // How many documents are being opened now (read, not yet handed to their
    // completion): a document on its way counts as a window in use.
    int openingDocumentCount() const { return m_openingDocumentCount; }

    // File menu actions.
    void newDocument(Object *sender = nullptr);
    // Runs the open panel over the types this program reads, then opens the
    // chosen files; failures are presented.
    void openDocument(Object *sender = nullptr);
    QList<QUrl> URLsFromRunningOpenPanel();
    virtual void presentError(const Error &error);

    // Recent documents, newest first, kept in the user defaults.
    QList<QUrl> recentDocumentURLs() const;
    void noteNewRecentDocumentURL(const QUrl &url);
    void clearRecentDocuments(Object *sender = nullptr);
    int maximumRecentDocumentCount() const { return m_maximumRecentDocumentCount; }
    void setMaximumRecentDocumentCount(int count) { m_maximumRecentDocumentCount = count; }

    // Closing all (quitting): with several edited documents the user first
    // chooses to review them, discard the changes or cancel; reviewing asks
    // each edited document in turn (its canClose). The completion learns
    // whether every document closed.
    void closeAllDocuments(const std::function<void(bool allClosed)> &completion);
    void reviewUnsavedDocuments(const QString &title, bool cancellable,
                                const std::function<void(bool allClosed)> &completion);

    // Autosaved copies left by an earlier run that ended without closing its
    // documents (ours, or of a process that no longer runs).
    static std::vector<AutosavedDocument> autosavedDocumentsFromEarlierRuns();
    // Offers each one to the user ("Restore" or "Discard"); restored ones
    // open as edited documents standing for their files, discarded ones are
    // deleted. Gives the restored documents.
    std::vector<DocumentPtr> restoreAutosavedDocuments();

protected:
    // For a subclass that starts an open in a later turn: the document is
    // on its way from the request on (+1), until the open begins here (-1).
    void adjustOpeningDocumentCount(int delta) { m_openingDocumentCount += delta; }

private:
    void closeNext(std::vector<DocumentPtr> documents, std::function<void(bool)> completion);

    std::vector<DocumentType> m_types;
    std::vector<DocumentPtr> m_documents;
    std::weak_ptr<Document> m_currentDocument;
    int m_untitledCount = 0;
    int m_openingDocumentCount = 0;
    int m_maximumRecentDocumentCount = 10;
};

using DocumentControllerPtr = std::shared_ptr<DocumentController>;

// The user-defaults key of the recent documents (an array of URL strings).
extern const QString RecentDocumentURLsKey;

} // namespace platform
