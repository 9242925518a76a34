/*
 * Keeps the open documents and brings files, untitled documents and autosaved copies among them. A
 * table of document types, normally loaded from the bundle's info dictionary, leads from a file to
 * a type identifier, from there to a Document subclass, and so to an instance that reads itself. A
 * document counts as open once addDocument has put it in the list, which holds it strongly; the
 * list is changed on the main thread, and only the reading of a file may happen on a worker.
 * Closing several documents goes one by one through callbacks, since a document may answer later.
 * At launch the autosave folder is swept and its remaining copies are offered for restoring.
 */
#include "DocumentController.h"

#include "Documents/KeptChanges.h"
#include "Documents/WindowController.h"
#include "Foundation/Bundle.h"
#include "Foundation/FileWrapper.h"
#include "Foundation/NotificationCenter.h"
#include "Foundation/OperationQueue.h"
#include "Foundation/PropertyList.h"
#include "Foundation/Threading.h"
#include "Foundation/TypeIdentifier.h"
#include "Foundation/UserDefaults.h"
#include "Interface/Alert.h"
#include "Interface/Application.h"
#include "Interface/SavePanel.h"
#include "Runtime/Log.h"
#include "Runtime/ProgrammingError.h"
#include "Runtime/SharedInstance.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <csignal>
#include <mutex>
#include <unistd.h>

namespace platform {

PLATFORM_DEFINE_CLASS(DocumentController, [](Class &cls) {
    cls.addAction(QStringLiteral("newDocument:"), &DocumentController::newDocument);
    cls.addAction(QStringLiteral("openDocument:"), &DocumentController::openDocument);
    cls.addAction(QStringLiteral("clearRecentDocuments:"),
                  &DocumentController::clearRecentDocuments);
})

const QString RecentDocumentURLsKey = QStringLiteral("RecentDocumentURLs");
// Posted once for each open request, after the request's own completion has run and the count of
// documents being opened has gone down, so an observer sees the final state.
const QString DocumentControllerDidFinishOpeningNotification =
    QStringLiteral("DocumentControllerDidFinishOpeningNotification");

namespace {

// Weak, so it does not keep the controller alive. init fills it with the first controller made,
// and sharedDocumentController fills it again when that one has gone.
std::weak_ptr<DocumentController> gShared;

// The shared controller lets go of the documents still open as the run ends
// (as the event loop is left, else as Qt shuts down), while Qt and the
// services documents use are still there: left to the process's end they
// would go after both. They are not closed: nobody is asked, and the
// autosaved changes of an edited one stay for the next launch. Work queued
// on a document (an autosave being written) ends first.
void releaseSharedDocumentsAsRunEnds()
{
    // This can run twice, once from aboutToQuit and once from Qt's post routine. The second run
    // finds no controller, or only documents added since the first.
    const auto controller = gShared.lock();
    if (!controller)
        return;
    // A copy of the list, because removeDocument erases from the controller's own list during the
    // loop. It also holds the last reference taken here, so documents go when this function
    // returns and not in the middle of the loop.
    const std::vector<DocumentPtr> documents = controller->documents();
    for (const DocumentPtr &document : documents) {
        document->operationQueue().waitUntilAllOperationsAreFinished();
        controller->removeDocument(document);
    }
    // Each goes here unless something else still holds it; one that does
    // closes its windows when it goes, as any document does.
}

QString quoted(const QString &name)
{
    return QStringLiteral("\u201C%1\u201D").arg(name);
}

// Property lists give such values either as one string or as an array. The string "txt" becomes a
// list of one, the array "txt", 5, "md" becomes "txt", "md", and a missing key becomes an empty
// list.
QStringList stringList(const QVariant &value)
{
    QStringList list;
    if (value.typeId() == QMetaType::QString)
        return {value.toString()};
    for (const QVariant &element : value.toList())
        if (element.typeId() == QMetaType::QString)
            list << element.toString();
    return list;
}

// Hands type declarations to the type registry. An entry without an identifier is passed over,
// since nothing could refer to it; other missing keys just leave their part of the declaration
// empty.
void declareTypes(const QVariant &declarations)
{
    for (const QVariant &entry : declarations.toList()) {
        const QVariantMap map = entry.toMap();
        TypeDeclaration declaration;
        declaration.identifier = map.value(QStringLiteral("UTTypeIdentifier")).toString();
        if (declaration.identifier.isEmpty())
            continue;
        declaration.conformsTo = stringList(map.value(QStringLiteral("UTTypeConformsTo")));
        declaration.description = map.value(QStringLiteral("UTTypeDescription")).toString();
        const QVariantMap tags = map.value(QStringLiteral("UTTypeTagSpecification")).toMap();
        declaration.filenameExtensions =
            stringList(tags.value(QStringLiteral("public.filename-extension")));
        declaration.mimeTypes = stringList(tags.value(QStringLiteral("public.mime-type")));
        TypeIdentifier::declare(declaration);
    }
}

} // namespace

DocumentController::DocumentController() = default;
DocumentController::~DocumentController() = default;

namespace {

// Document windows are identified by their document's file (with the window
// controller's place among the document's as fragment, "window=N"), so that
// on relaunch the document opens again and its window takes the saved frame.
const QString DocumentWindowRestorationClass = QStringLiteral("Document");

// Finds or reopens the document behind a saved window identifier and gives back the matching
// window, or null when that is not possible. The file is read at once on the calling thread, and a
// failure is only logged, so a relaunch is not held up by an alert for each file that cannot be
// read.
WindowPtr restoreDocumentWindow(const QString &identifier)
{
    QUrl url(identifier);
    // "window=2" gives 2. Without a fragment the section is empty and toInt gives 0, the first
    // window; a negative number is raised to 0, which the conversion to size_t below relies on.
    const int index = qMax(0, url.fragment().section(QLatin1Char('='), 1).toInt());
    // The fragment has to go before the URL is used further, or a document opened from it would
    // carry the window number in its file URL.
    url.setFragment(QString());
    if (!url.isLocalFile() || !QFileInfo::exists(url.toLocalFile()))
        return nullptr;
    const auto controller = DocumentController::sharedDocumentController();
    DocumentPtr document = controller->documentForURL(url);
    if (!document) {
        Error error;
        const QString type = controller->typeForContentsOfURL(url, &error);
        document =
            type.isEmpty() ? nullptr : controller->makeDocumentWithContentsOfURL(url, type, &error);
        if (!document) {
            log(QStringLiteral("Cannot reopen %1: %2")
                    .arg(url.toLocalFile(), error.localizedDescription()));
            return nullptr;
        }
        controller->addDocument(document);
    }
    // Several windows of one document are restored by separate calls. The first call makes all its
    // window controllers, and the later ones find them here and only pick theirs.
    if (document->windowControllers().empty())
        document->makeWindowControllers();
    const auto &controllers = document->windowControllers();
    if (controllers.empty())
        return nullptr;
    // A document may now have fewer windows than when the identifier was saved: index 5 with three
    // controllers takes the last one, at 2.
    return controllers[std::min(size_t(index), controllers.size() - 1)]->window();
}

// Autosave items that no record stands for: a crash between writing the copy
// and its record leaves a copy; a copy lost after its record leaves a record.
// A copy younger than a minute may be one that a running program is about to
// record, so it stays.
void removeOrphanedAutosaveItems()
{
    const QDir folder(Document::autosaveFolder());
    if (!folder.exists())
        return;
    // The limit protects copies only. A record without a copy is judged by whether the process
    // named in it still runs, not by its age.
    const QDateTime graceLimit = QDateTime::currentDateTime().addSecs(-60);
    const QFileInfoList entries =
        folder.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo &entry : entries) {
        const QString path = entry.filePath();
        if (entry.isFile() && path.endsWith(QStringLiteral(".plist"))) {
            // A record is named after its copy with ".plist" added, and those are the 6 characters
            // taken off: "Letter.txt.plist" stands for "Letter.txt". The link test beside exists()
            // also counts a link whose target is gone, so that record stays.
            const QFileInfo contents(path.chopped(6));
            if (contents.exists() || contents.isSymLink())
                continue;
            const QVariantMap map = PropertyList::readFile(path).toMap();
            // Signal 0 delivers nothing and only tests whether the process can be reached. The
            // number must be above zero first, because kill takes zero and negative numbers as
            // process groups; a missing key reads as 0 and so counts as no running owner.
            const qint64 pid = map.value(QStringLiteral("ProcessIdentifier")).toLongLong();
            if (pid > 0 && pid != ::getpid() && ::kill(pid_t(pid), 0) == 0)
                continue;
            QFile::remove(path);
            continue;
        }
        if (QFileInfo::exists(path + QStringLiteral(".plist")) || entry.lastModified() > graceLimit)
            continue;
        // A link to a folder also answers true to isDir, and removing it recursively would empty
        // the folder it points to. Such a link is therefore removed as a file, which takes away
        // only the link.
        if (entry.isDir() && !entry.isSymLink())
            QDir(path).removeRecursively();
        else
            QFile::remove(path);
    }
}

} // namespace

// Registers the controller as the shared one when there is none, then loads the document types,
// clears unfinished saves and hooks into the application. The shared pointer has to be set before
// the application is offered a controller, since only the shared one is offered.
void DocumentController::init()
{
    Object::init();
    if (gShared.expired())
        gShared = std::static_pointer_cast<DocumentController>(self());
    // Once per process, however many controllers are made. The handler looks up the shared
    // controller when it runs, so it does not depend on the controller that happened to register
    // it.
    static std::once_flag restorationOnce;
    std::call_once(restorationOnce, [] {
        Application::registerRestorationClass(DocumentWindowRestorationClass,
                                              [](const QString &identifier, const QVariantMap &) {
                                                  return restoreDocumentWindow(identifier);
                                              });
    });
    if (const BundlePtr bundle = Bundle::mainBundle())
        loadDocumentTypes(bundle->infoDictionary());
    // Saves that an earlier run did not finish (killed, or the machine went
    // down) leave hidden folders beside the documents; the next save of a
    // document removes them too.
    for (const QUrl &url : recentDocumentURLs())
        if (url.isLocalFile())
            FileWrapper::removeStaleSaves(url.toLocalFile());
    // The shared controller ends the application's action chain.
    if (Application *application = Application::instance();
        application && !application->documentController() && gShared.lock() == self())
        application->setDocumentController(self());
    // The static's initialiser runs at the first init only and its answer is kept, so the
    // QCoreApplication must exist before the first controller is made. Otherwise the release at
    // the end of the run is not hooked up, and later controllers do not try again.
    static const bool releasedAsRunEnds = [] {
        QCoreApplication *core = QCoreApplication::instance();
        if (!core)
            return false;
        QObject::connect(core, &QCoreApplication::aboutToQuit, core,
                         releaseSharedDocumentsAsRunEnds);
        // A program that never leaves its event loop (a test program).
        qAddPostRoutine(releaseSharedDocumentsAsRunEnds);
        return true;
    }();
    (void)releasedAsRunEnds;
}

// Looks at the weak pointer first, so that a controller which registered itself in init is used
// and no second one is made beside it.
std::shared_ptr<DocumentController> DocumentController::sharedDocumentController()
{
    if (auto shared = gShared.lock())
        return shared;
    const auto &made = sharedInstance<DocumentController>();
    gShared = made;
    return made;
}

// Types

void DocumentController::setDocumentTypes(std::vector<DocumentType> types)
{
    m_types = std::move(types);
}

// Builds the type table from an info dictionary. The order of the entries matters afterwards: the
// first Editor type is the default for new documents, and the first type that fits a file wins.
// Exported and imported declarations go to the registry before the document types are read.
void DocumentController::loadDocumentTypes(const QVariantMap &info)
{
    declareTypes(info.value(QStringLiteral("UTExportedTypeDeclarations")));
    declareTypes(info.value(QStringLiteral("UTImportedTypeDeclarations")));
    std::vector<DocumentType> types;
    for (const QVariant &entry : info.value(QStringLiteral("CFBundleDocumentTypes")).toList()) {
        const QVariantMap map = entry.toMap();
        DocumentType type;
        type.name = map.value(QStringLiteral("CFBundleTypeName")).toString();
        type.identifiers = stringList(map.value(QStringLiteral("LSItemContentTypes")));
        type.extensions = stringList(map.value(QStringLiteral("CFBundleTypeExtensions")));
        const QString role = map.value(QStringLiteral("CFBundleTypeRole")).toString();
        // A missing or unknown role counts as Editor, so only an explicit "Viewer" or "None" keeps
        // a type from being a candidate for new documents.
        type.role = role == QLatin1String("Viewer") ? DocumentTypeRole::Viewer
                    : role == QLatin1String("None") ? DocumentTypeRole::None
                                                    : DocumentTypeRole::Editor;
        type.className = map.value(QStringLiteral("NSDocumentClass")).toString();
        type.isPackage = map.value(QStringLiteral("LSTypeIsPackage")).toBool();
        // With neither identifiers nor extensions nothing could lead to this type, so it does not
        // enter the table.
        if (type.identifiers.isEmpty() && type.extensions.isEmpty())
            continue;
        // A type given by extensions only is declared, so that files find it.
        if (type.identifiers.isEmpty()) {
            // The type's name serves as its identifier. An entry named "Notes" with the extension
            // "nts" is declared as "Notes", and that same name is put in the table, so the
            // identifier found for a .nts file leads back to this entry.
            TypeDeclaration declaration;
            declaration.identifier = type.name;
            declaration.filenameExtensions = type.extensions;
            declaration.conformsTo = {type.isPackage ? TypePackage : TypeData};
            declaration.description = type.name;
            TypeIdentifier::declare(declaration);
            type.identifiers = {type.name};
        }
        types.push_back(std::move(type));
    }
    // A dictionary that gives no usable type does not wipe a table that was set earlier.
    if (!types.empty() || m_types.empty())
        m_types = std::move(types);
}

// The first identifier of the first Editor type in table order, or an empty string when there is
// none.
QString DocumentController::defaultType() const
{
    for (const DocumentType &type : m_types)
        if (type.role == DocumentTypeRole::Editor && !type.identifiers.isEmpty())
            return type.identifiers.first();
    return {};
}

// Matches identifiers exactly; conformance is looked at only in typeForContentsOfURL, which
// already answers with an identifier from the table. The pointer leads into m_types and is valid
// only until the table is replaced.
const DocumentType *DocumentController::documentTypeForIdentifier(const QString &identifier) const
{
    for (const DocumentType &type : m_types)
        if (type.identifiers.contains(identifier))
            return &type;
    return nullptr;
}

// Goes from the identifier to the class name in the table and from there to the runtime class. A
// name that is unknown, or that belongs to a class not derived from Document, gives null, and
// instantiate turns that into an error for the caller.
const Class *DocumentController::documentClassForType(const QString &identifier) const
{
    const DocumentType *type = documentTypeForIdentifier(identifier);
    if (!type)
        return nullptr;
    const Class *cls = Class::named(type->className);
    return cls && cls->isSubclassOf(Document::staticClass()) ? cls : nullptr;
}

// Prefers the name in the type table, then the description declared for the type, and at last
// shows the identifier itself, so the result is empty only for an empty identifier.
QString DocumentController::displayNameForType(const QString &identifier) const
{
    if (const DocumentType *type = documentTypeForIdentifier(identifier);
        type && !type->name.isEmpty())
        return type->name;
    const QString description = TypeIdentifier::declaration(identifier).description;
    return description.isEmpty() ? identifier : description;
}

// Declared extensions come first, then those of the table that are not there yet, ignoring case.
// Declared "txt", "text" with "TXT", "md" in the table gives "txt", "text", "md".
QStringList DocumentController::fileExtensionsFromType(const QString &identifier) const
{
    QStringList extensions = TypeIdentifier::declaration(identifier).filenameExtensions;
    if (const DocumentType *type = documentTypeForIdentifier(identifier))
        for (const QString &extension : type->extensions)
            if (!extensions.contains(extension, Qt::CaseInsensitive))
                extensions << extension;
    return extensions;
}

// Answers with the identifier from the type table that the file's type conforms to, not with the
// file's own type, because the class lookup needs an exact match. If a file is found to be
// public.plain-text and the table lists public.text, the answer is public.text. When several
// entries fit, the first in the table wins.
QString DocumentController::typeForContentsOfURL(const QUrl &url, Error *error) const
{
    const QString path = url.toLocalFile();
    const QString found = url.isLocalFile() ? TypeIdentifier::identifierForPath(path) : QString();
    if (!found.isEmpty()) {
        for (const DocumentType &type : m_types)
            for (const QString &identifier : type.identifiers)
                if (TypeIdentifier::conformsTo(found, identifier))
                    return identifier;
        // An extension that several types claim: the first one we handle.
        for (const QString &candidate :
             TypeIdentifier::identifiersForFilenameExtension(QFileInfo(path).suffix()))
            if (documentTypeForIdentifier(candidate))
                return candidate;
    }
    // The message about a missing file needs a local URL, no type found and nothing at the path.
    // Other failures, a URL that is not local among them, get the message about the type.
    Error failure = Error::withDescription(
        PlatformErrorDomain, FileReadUnknownError,
        found.isEmpty() && url.isLocalFile() && !QFileInfo::exists(path)
            ? QStringLiteral("The file %1 does not exist.").arg(quoted(QFileInfo(path).fileName()))
            : QStringLiteral("The document %1 could not be opened. Sorvina cannot open files of "
                             "this type.")
                  .arg(quoted(QFileInfo(path).fileName())));
    failure.userInfo().insert(FilePathErrorKey, path);
    setError(error, failure);
    return {};
}

// The open documents

void DocumentController::addDocument(const DocumentPtr &document)
{
    // Null and a document already in the list are ignored; adding one again does not make it the
    // current document either.
    if (!document ||
        std::find(m_documents.begin(), m_documents.end(), document) != m_documents.end())
        return;
    m_documents.push_back(document);
    // The document points back weakly while the list holds it strongly, so the two do not keep
    // each other alive.
    document->m_controller = std::static_pointer_cast<DocumentController>(self());
    m_currentDocument = document;
}

// Takes the document off the list without closing it; a document that is not there is ignored.
// When it was the current one, the most recently added of the rest takes its place. Pass a pointer
// held outside m_documents: the argument is compared again after the erase, which would have
// changed or ended an element of the list.
void DocumentController::removeDocument(const DocumentPtr &document)
{
    const auto it = std::find(m_documents.begin(), m_documents.end(), document);
    if (it == m_documents.end())
        return;
    m_documents.erase(it);
    if (m_currentDocument.lock() == document)
        m_currentDocument = m_documents.empty() ? DocumentPtr() : m_documents.back();
}

// Compares absolute paths, so the form of the URL does not matter. Symbolic links are not
// followed: a file opened through a link counts as another document. Untitled documents have no
// local URL and are not matched.
DocumentPtr DocumentController::documentForURL(const QUrl &url) const
{
    const QString path = QFileInfo(url.toLocalFile()).absoluteFilePath();
    for (const DocumentPtr &document : m_documents)
        if (document->fileURL().isLocalFile() &&
            QFileInfo(document->fileURL().toLocalFile()).absoluteFilePath() == path)
            return document;
    return nullptr;
}

// The document of the main window comes first. When there is no main window, or its controller
// belongs to no document, the answer is the document last made current by addDocument or
// removeDocument, and null once that has gone.
DocumentPtr DocumentController::currentDocument() const
{
    if (Application *application = Application::instance())
        if (const WindowPtr main = application->mainWindow())
            if (auto controller =
                    std::dynamic_pointer_cast<WindowController>(main->windowController()))
                if (DocumentPtr document = controller->document())
                    return document;
    return m_currentDocument.lock();
}

bool DocumentController::hasEditedDocuments() const
{
    for (const DocumentPtr &document : m_documents)
        if (document->isDocumentEdited())
            return true;
    return false;
}

// Making documents

namespace {

// Only makes the object; the caller has to run one of the init methods before using it. A null
// class is allowed and gives the error that no class handles the type, which
// openDocumentWithContentsOfURL uses to get that message.
DocumentPtr instantiate(const Class *cls, const QString &type, Error *error)
{
    ObjectPtr object = cls ? cls->createInstance() : nullptr;
    auto document = std::dynamic_pointer_cast<Document>(object);
    if (!document)
        setError(error, Error::withDescription(
                            PlatformErrorDomain, FileReadUnknownError,
                            QStringLiteral("No document class handles the type %1.").arg(type)));
    return document;
}

} // namespace

// Makes and names the document but does not add it to the open ones, as with the two methods
// below; the caller calls addDocument.
DocumentPtr DocumentController::makeUntitledDocumentOfType(const QString &type, Error *error)
{
    DocumentPtr document = instantiate(documentClassForType(type), type, error);
    if (!document || !document->initWithType(type, error))
        return nullptr;
    // Counted only once the document is set up, so a failed attempt uses up no number. The first
    // is "Untitled", the second "Untitled 2"; closing a document does not give its number back.
    ++m_untitledCount;
    document->setDisplayName(m_untitledCount == 1
                                 ? QStringLiteral("Untitled")
                                 : QStringLiteral("Untitled %1").arg(m_untitledCount));
    return document;
}

DocumentPtr DocumentController::makeDocumentWithContentsOfURL(const QUrl &url, const QString &type,
                                                              Error *error)
{
    DocumentPtr document = instantiate(documentClassForType(type), type, error);
    if (!document || !document->initWithContentsOfURL(url, type, error))
        return nullptr;
    return document;
}

// Reads from contentsURL while the document stands for url, so a later save goes to the user's
// file and not to the autosaved copy.
DocumentPtr DocumentController::makeDocumentForURL(const QUrl &url, const QUrl &contentsURL,
                                                   const QString &type, Error *error)
{
    DocumentPtr document = instantiate(documentClassForType(type), type, error);
    if (!document || !document->initForURL(url, contentsURL, type, error))
        return nullptr;
    return document;
}

DocumentPtr DocumentController::openUntitledDocumentAndDisplay(bool display, Error *error)
{
    DocumentPtr document = makeUntitledDocumentOfType(defaultType(), error);
    if (!document)
        return nullptr;
    // Added before its windows are made, so that code in makeWindowControllers can already reach
    // the controller through the document.
    addDocument(document);
    if (display) {
        document->makeWindowControllers();
        document->showWindows();
    }
    return document;
}

void DocumentController::openDocumentWithContentsOfURL(const QUrl &url, bool display,
                                                       OpenCompletion openCompletion)
{
    // Held by the callbacks below, so the controller lives until the open has ended, even when the
    // reading happens on a worker.
    const auto controller = std::static_pointer_cast<DocumentController>(self());
    // Every road below ends in the completion exactly once, on the main
    // thread: the document is no longer on its way, and the application
    // looks again whether a window is left (a failed open shows none).
    ++m_openingDocumentCount;
    // Wraps the caller's completion. The count goes down before the caller is told, so the caller
    // no longer sees its own request as pending, and the notification comes last.
    const OpenCompletion completion = [controller, openCompletion](const DocumentPtr &document,
                                                                   bool alreadyOpen,
                                                                   const Error &error) {
        --controller->m_openingDocumentCount;
        if (openCompletion)
            openCompletion(document, alreadyOpen, error);
        NotificationCenter::defaultCenter()->post(DocumentControllerDidFinishOpeningNotification,
                                                  controller);
    };
    // The common end of the roads that did not find the document open at the start. It puts a
    // document that was read into the list, the recent files and, if asked, on screen; with a null
    // document it only passes the error on.
    const auto finish = [controller, display, completion](const DocumentPtr &document,
                                                          const Error &error) {
        // The check at the start cannot see a document that is still being read. When the same
        // file is requested twice in a row, both requests may read it; the one that finishes
        // second finds the first in the list, answers with that one and lets its own go.
        if (document) {
            // Opened twice while reading: the first one stays.
            if (const DocumentPtr open = controller->documentForURL(document->fileURL())) {
                if (completion)
                    completion(open, true, {});
                return;
            }
            controller->addDocument(document);
            controller->noteNewRecentDocumentURL(document->fileURL());
            if (display) {
                document->makeWindowControllers();
                document->showWindows();
            }
        }
        if (completion)
            completion(document, false, error);
    };
    // An open document is not read again, so its unsaved changes stay; its windows are brought up
    // instead.
    if (const DocumentPtr open = documentForURL(url)) {
        performOnMainThread(
            [open, display, completion] {
                if (display)
                    open->showWindows();
                if (completion)
                    completion(open, true, {});
            },
            false);
        return;
    }
    Error error;
    const QString type = typeForContentsOfURL(url, &error);
    const Class *cls = type.isEmpty() ? nullptr : documentClassForType(type);
    if (type.isEmpty() || !cls) {
        // Here the type was found but has no usable class, so no error has been set yet. Calling
        // instantiate with a null class fills in the matching one.
        if (error.isNull())
            instantiate(nullptr, type, &error);
        performOnMainThread([finish, error] { finish(nullptr, error); }, false);
        return;
    }
    DocumentPtr document = instantiate(cls, type, &error);
    if (document && document->canConcurrentlyReadDocumentsOfType(type)) {
        // Read on a worker; the document reaches everyone else only on the
        // main thread, once read.
        performInBackground([document, url, type, finish] {
            // The error and the outcome are copied into the main-thread call, since these locals
            // are gone by the time it runs.
            Error readError;
            const bool read = document->initWithContentsOfURL(url, type, &readError);
            performOnMainThread([document, read, readError,
                                 finish] { finish(read ? document : nullptr, readError); },
                                false);
        });
        return;
    }
    // The road for documents that do not allow reading on a worker, which is the default of
    // Document.
    performOnMainThread(
        [document, url, type, finish] {
            Error readError;
            const bool read = document && document->initWithContentsOfURL(url, type, &readError);
            finish(read ? document : nullptr, readError);
        },
        false);
}

void DocumentController::newDocument(Object *)
{
    Error error;
    if (!openUntitledDocumentAndDisplay(true, &error))
        presentError(error);
}

// Runs the panel until the user answers; cancelling gives an empty list, so openDocument then does
// nothing. Types with the role None are not offered.
QList<QUrl> DocumentController::URLsFromRunningOpenPanel()
{
    OpenPanel panel;
    panel.setAllowsMultipleSelection(true);
    QStringList types;
    for (const DocumentType &type : m_types)
        if (type.role != DocumentTypeRole::None)
            types << type.identifiers;
    panel.setAllowedContentTypes(types);
    if (panel.runModal() != ModalResponseOK)
        return {};
    return panel.urls();
}

// Each chosen file is opened on its own: with three files of which one cannot be read, two
// documents open and one alert is shown.
void DocumentController::openDocument(Object *)
{
    const auto controller = std::static_pointer_cast<DocumentController>(self());
    for (const QUrl &url : URLsFromRunningOpenPanel())
        openDocumentWithContentsOfURL(url, true,
                                      [controller](const DocumentPtr &, bool, const Error &error) {
                                          if (!error.isNull())
                                              controller->presentError(error);
                                      });
}

void DocumentController::presentError(const Error &error)
{
    // Such an error is a mistake in the program that the user can do nothing about, so it goes to
    // the log and no alert is shown.
    if (isProgrammingError(error)) {
        logProgrammingError(error);
        return;
    }
    // Success and cancelling by the user show nothing, so callers can pass on the error they got
    // without testing it first.
    if (error.isNull() ||
        (error.domain() == PlatformErrorDomain && error.code() == UserCancelledError))
        return;
    Alert alert;
    alert.setAlertStyle(AlertStyle::Critical);
    alert.setMessageText(error.localizedDescription());
    // What was found wrong, then what the user can do about it.
    QStringList details;
    // Empty parts are left out before joining, so the text has no stray space when only one of
    // them is there.
    if (!error.localizedFailureReason().isEmpty())
        details << error.localizedFailureReason();
    if (!error.localizedRecoverySuggestion().isEmpty())
        details << error.localizedRecoverySuggestion();
    alert.setInformativeText(details.join(QLatin1Char(' ')));
    alert.runModal();
}

// Recent documents

QList<QUrl> DocumentController::recentDocumentURLs() const
{
    // Stored entries that are not local files are left out here. They also leave the stored list
    // at the next noteNewRecentDocumentURL, which writes back what this method returns.
    QList<QUrl> urls;
    for (const QString &string :
         UserDefaults::standardUserDefaults()->stringArrayForKey(RecentDocumentURLsKey)) {
        const QUrl url(string);
        if (url.isLocalFile())
            urls << url;
    }
    return urls;
}

// Puts the URL first and drops its older entry, so a file appears once, newest first. With a
// maximum of 3 and A, B, C stored, noting B gives B, A, C, and noting D gives D, A, B. A maximum
// of zero or less stops the recording but leaves the stored list alone.
void DocumentController::noteNewRecentDocumentURL(const QUrl &url)
{
    if (!url.isLocalFile() || m_maximumRecentDocumentCount <= 0)
        return;
    QStringList strings;
    strings << url.toString();
    for (const QUrl &recent : recentDocumentURLs())
        if (recent != url && strings.size() < m_maximumRecentDocumentCount)
            strings << recent.toString();
    UserDefaults::standardUserDefaults()->setObject(strings, RecentDocumentURLsKey);
}

void DocumentController::clearRecentDocuments(Object *)
{
    UserDefaults::standardUserDefaults()->setObject(QStringList(), RecentDocumentURLsKey);
}

// Closing all

void DocumentController::closeNext(std::vector<DocumentPtr> documents,
                                   std::function<void(bool)> completion)
{
    // Closes the first document and passes the rest on to the next call. This is not a loop
    // because canClose may answer only later, from a sheet; the remaining list therefore travels
    // by value inside the callback. An empty list means that all agreed.
    if (documents.empty()) {
        completion(true);
        return;
    }
    const DocumentPtr document = documents.front();
    documents.erase(documents.begin());
    const auto controller = std::static_pointer_cast<DocumentController>(self());
    // The first refusal ends the round with false. Documents closed before it stay closed, and
    // those after it are not asked.
    document->canClose([controller, document, documents, completion](bool shouldClose) {
        if (!shouldClose) {
            completion(false);
            return;
        }
        document->close();
        controller->closeNext(documents, completion);
    });
}

// Closes all open documents, first asking once for all of them when more than one is edited. With
// one edited document or none this question is left out, as canClose asks about the single one
// itself. The title completes the sentence "before ...?". The completion gets false when the user
// cancels here or at a document.
void DocumentController::reviewUnsavedDocuments(const QString &title, bool cancellable,
                                                const std::function<void(bool)> &completion)
{
    int edited = 0;
    for (const DocumentPtr &document : m_documents)
        edited += document->isDocumentEdited() ? 1 : 0;
    if (edited > 1) {
        Alert alert;
        alert.setMessageText(
            QStringLiteral(
                "You have %1 documents with unsaved changes. Do you want to review these "
                "changes before %2?")
                .arg(edited)
                .arg(title));
        alert.setInformativeText(QStringLiteral(
            "If you don\u2019t review your documents, all your changes will be lost."));
        // The answer is told by the button's place, so the order of these calls matters. With
        // Cancel the buttons are first, first + 1 and first + 2; without it, Discard Changes moves
        // to first + 1. That is why the test for Cancel also looks at cancellable.
        alert.addButtonWithTitle(QStringLiteral("Review Changes\u2026"));
        if (cancellable)
            alert.addButtonWithTitle(QStringLiteral("Cancel"));
        alert.addButtonWithTitle(QStringLiteral("Discard Changes"));
        const int answer = alert.runModal();
        if (cancellable && answer == FirstButtonReturn + 1) {
            completion(false);
            return;
        }
        if (answer != FirstButtonReturn) {
            // Works on a copy, because close() makes a document leave the controller and so
            // changes m_documents during the loop.
            const std::vector<DocumentPtr> all = m_documents;
            for (const DocumentPtr &document : all)
                document->close();
            completion(true);
            return;
        }
    }
    // The list is passed by value and is settled at this moment; documents opened while the user
    // is answering are not part of the round.
    closeNext(m_documents, completion);
}

void DocumentController::closeAllDocuments(const std::function<void(bool)> &completion)
{
    reviewUnsavedDocuments(QStringLiteral("quitting"), true, completion);
}

// Autosaved copies

std::vector<AutosavedDocument> DocumentController::autosavedDocumentsFromEarlierRuns()
{
    // Sweeps first, so that records whose copies were lost are mostly gone before the records are
    // listed.
    removeOrphanedAutosaveItems();
    std::vector<AutosavedDocument> found;
    const QDir folder(Document::autosaveFolder());
    const QFileInfoList records =
        folder.entryInfoList({QStringLiteral("*.plist")}, QDir::Files, QDir::Name);
    for (const QFileInfo &record : records) {
        const QVariantMap map = PropertyList::readFile(record.filePath()).toMap();
        // Only other running processes are passed over. A record with this process's own number is
        // reported like one left behind, which also covers a number given out again by the system.
        const qint64 pid = map.value(QStringLiteral("ProcessIdentifier")).toLongLong();
        // Copies of documents that another running program has open are its own.
        if (pid > 0 && pid != ::getpid() && ::kill(pid_t(pid), 0) == 0)
            continue;
        const QString contents = record.filePath().chopped(6);
        // The copy must be a real file or folder; when it is missing or a link stands in its
        // place, the record is skipped but not removed here.
        const QFileInfo contentsInfo(contents);
        if (!contentsInfo.exists() || contentsInfo.isSymLink())
            continue;
        AutosavedDocument document;
        document.contentsURL = QUrl::fromLocalFile(contents);
        // Without a local file URL in the record, fileURL stays empty, which marks the document as
        // untitled for makeDocumentForURL and restoreAutosavedDocuments.
        const QUrl file(map.value(QStringLiteral("FileURL")).toString());
        if (file.isLocalFile())
            document.fileURL = file;
        document.fileType = map.value(QStringLiteral("FileType")).toString();
        document.displayName = map.value(QStringLiteral("DisplayName")).toString();
        found.push_back(document);
    }
    return found;
}

// Asks about each left copy in turn with a modal alert and gives back the documents restored. They
// are added to the open ones, but no windows are made here; that is left to the caller.
std::vector<DocumentPtr> DocumentController::restoreAutosavedDocuments()
{
    std::vector<DocumentPtr> restored;
    for (const AutosavedDocument &autosaved : autosavedDocumentsFromEarlierRuns()) {
        const QString name =
            autosaved.displayName.isEmpty() ? QStringLiteral("Untitled") : autosaved.displayName;
        Alert alert;
        // Only the wording depends on this: whether the earlier run was asked to end and kept the
        // changes, or stopped unexpectedly. The buttons and what follows are the same.
        if (wasKeptAtRequestToEnd(autosaved.contentsURL.toLocalFile())) {
            alert.setMessageText(
                QStringLiteral("Sorvina was asked to end while the document %1 had unsaved "
                               "changes.")
                    .arg(quoted(name)));
            alert.setInformativeText(
                QStringLiteral("The changes were kept. Do you want to restore them?"));
        } else {
            alert.setMessageText(
                QStringLiteral("Sorvina quit unexpectedly while the document %1 had unsaved "
                               "changes.")
                    .arg(quoted(name)));
            alert.setInformativeText(QStringLiteral(
                "Do you want to restore the changes that were saved automatically?"));
        }
        alert.addButtonWithTitle(QStringLiteral("Restore"));
        alert.addButtonWithTitle(QStringLiteral("Discard"));
        const QString path = autosaved.contentsURL.toLocalFile();
        // The record goes first. If the program ends between the two steps, a copy without a
        // record is left, which a later sweep removes without asking the user again. A package is
        // a folder and needs the recursive removal.
        const auto discard = [&path] {
            QFile::remove(path + QStringLiteral(".plist"));
            const QFileInfo info(path);
            if (info.isDir())
                QDir(path).removeRecursively();
            else
                QFile::remove(path);
        };
        if (alert.runModal() != FirstButtonReturn) {
            discard();
            continue;
        }
        Error error;
        DocumentPtr document = makeDocumentForURL(autosaved.fileURL, autosaved.contentsURL,
                                                  autosaved.fileType, &error);
        if (!document) {
            // Kept: the copy may be readable by a later version.
            presentError(error);
            continue;
        }
        // A document with a file takes its name from that file, so the recorded name is set only
        // for an untitled one.
        if (autosaved.fileURL.isEmpty())
            document->setDisplayName(name);
        addDocument(document);
        // The copy is now this document's own: it goes when the document is
        // saved or closed, and the next autosave replaces it.
        document->writeAutosaveRecord(path + QStringLiteral(".plist"), nullptr);
        restored.push_back(document);
    }
    return restored;
}

} // namespace platform
