/*
 * Carries a document between its file and its edited state: reading, writing, counting changes,
 * autosaving, reverting and closing. Reading passes from URL to file wrapper to data, writing asks
 * in the opposite direction, and a subclass supplies the format by overriding one of these steps.
 * Notifications of the undo manager feed updateChangeCount, which settles whether the document is
 * edited, tells the windows and schedules the autosave. A save or a revert resets that state and
 * removes the autosaved copy. Questions to the user may be answered after the asking method has
 * returned, so their results arrive through completion functions.
 */
#include "Document.h"

#include "Documents/DocumentController.h"
#include "Documents/WindowController.h"
#include "Foundation/FileWrapper.h"
#include "Foundation/NotificationCenter.h"
#include "Foundation/OperationQueue.h"
#include "Foundation/PropertyList.h"
#include "Foundation/ReplacedPackageRemovals.h"
#include "Foundation/Threading.h"
#include "Foundation/TypeIdentifier.h"
#include "Interface/Alert.h"
#include "Interface/SavePanel.h"
#include "Runtime/Log.h"
#include "Runtime/ProgrammingError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <algorithm>

#include <unistd.h>

namespace platform {

PLATFORM_DEFINE_CLASS(Document, [](Class &cls) {
    // The names registered here are also what validateUserInterfaceItem looks up to decide whether
    // a menu item or button is enabled.
    cls.addAction(QStringLiteral("saveDocument:"), &Document::saveDocument);
    cls.addAction(QStringLiteral("saveDocumentAs:"), &Document::saveDocumentAs);
    cls.addAction(QStringLiteral("saveDocumentTo:"), &Document::saveDocumentTo);
    cls.addAction(QStringLiteral("revertDocumentToSaved:"), &Document::revertDocumentToSaved);
    cls.addAction(QStringLiteral("performClose:"), &Document::performClose);
})

namespace {

// Seconds, shared by all documents. Zero or less turns the scheduling off.
double gAutosavingDelay = 30;

// The documents whose failing autosave the user has been told of: told once,
// not at every change after it, until an autosave of theirs succeeds again.
// Main thread only.
std::vector<std::weak_ptr<Document>> &documentsToldOfFailingAutosave()
{
    // Weak pointers, so that having been told of a failure does not keep a document alive.
    static std::vector<std::weak_ptr<Document>> told;
    return told;
}

// Whether the document is newly marked (it was not yet told).
bool markToldOfFailingAutosave(const DocumentPtr &document)
{
    auto &told = documentsToldOfFailingAutosave();
    told.erase(std::remove_if(told.begin(), told.end(),
                              [](const std::weak_ptr<Document> &d) { return d.expired(); }),
               told.end());
    for (const auto &known : told)
        if (known.lock() == document)
            return false;
    told.push_back(document);
    return true;
}

void forgetFailingAutosave(const DocumentPtr &document)
{
    auto &told = documentsToldOfFailingAutosave();
    // Besides the document's own entry, this drops those of documents that are gone.
    told.erase(std::remove_if(told.begin(), told.end(),
                              [&](const std::weak_ptr<Document> &d) {
                                  const auto known = d.lock();
                                  return !known || known == document;
                              }),
               told.end());
}

QString quoted(const QString &name)
{
    return QStringLiteral("\u201C%1\u201D").arg(name);
}

// The path is added to the error for a local URL; the default empty URL adds nothing.
Error documentError(qint64 code, const QString &description, const QUrl &url = {})
{
    Error error = Error::withDescription(PlatformErrorDomain, code, description);
    if (url.isLocalFile())
        error.userInfo().insert(FilePathErrorKey, url.toLocalFile());
    return error;
}

} // namespace

Document::Document() : m_printInfo(PrintInfo::sharedPrintInfo()) {}

Document::~Document()
{
    // Drops a pending autosave, which scheduleAutosave registered with this object as its target.
    cancelPreviousPerformRequests(this);
    // A document whose last owner lets go while its windows are open takes
    // them with it: no window stays on screen showing a document that is
    // gone, with inspectors and timers still working on its views. (A
    // document freed after Qt has gone, at the end of the process, has no
    // windows left to close.)
    if (!m_closed && QCoreApplication::instance() && !QCoreApplication::closingDown()) {
        // The loop runs over a copy because a closing controller may take itself out of
        // m_windowControllers, which would invalidate the iteration.
        const std::vector<WindowControllerPtr> controllers = m_windowControllers;
        for (const WindowControllerPtr &controller : controllers)
            controller->close();
    }
    // The observers capture this document as a raw pointer, so they have to go before it does.
    // Without an undo manager none are registered.
    if (m_undoManager)
        NotificationCenter::defaultCenter()->removeObserver(this);
}

// A new document gets a type but no file URL, which is why its first save goes through the save
// panel.
bool Document::initWithType(const QString &typeName, Error *)
{
    m_fileType = typeName;
    return true;
}

// The URL, type and date are taken over after the read has succeeded. The date is what
// saveDocumentWithCompletion later compares with the file to notice a change by another
// application.
bool Document::initWithContentsOfURL(const QUrl &url, const QString &typeName, Error *error)
{
    if (!readFromURL(url, typeName, error))
        return false;
    m_fileURL = url;
    m_fileType = typeName;
    m_fileModificationDate = QFileInfo(url.toLocalFile()).lastModified();
    return true;
}

// Restores a document whose contents lie elsewhere than its own file. With url naming a.txt and
// contentsURL a copy x.txt, the text comes from x.txt, while the title and the next save belong to
// a.txt. An empty url stands for a document that was never saved.
bool Document::initForURL(const QUrl &url, const QUrl &contentsURL, const QString &typeName,
                          Error *error)
{
    if (!readFromURL(contentsURL, typeName, error))
        return false;
    m_fileURL = url;
    m_fileType = typeName;
    if (url.isLocalFile())
        m_fileModificationDate = QFileInfo(url.toLocalFile()).lastModified();
    // When both URLs are the same there is no separate copy. Recording one would let
    // removeAutosavedContents treat the document's own file as a copy to delete.
    if (contentsURL != url)
        m_autosavedContentsURL = contentsURL;
    // The restored contents are not those of the file: edited until saved.
    m_savedStateLost = true;
    // The contents are already on disk in the copy, so no autosave is due until the next change,
    // even though the document counts as edited.
    m_hasUnautosavedChanges = false;
    editedStateMayHaveChanged();
    return true;
}

void Document::setFileURL(const QUrl &url)
{
    m_fileURL = url;
}

QString Document::displayName() const
{
    if (m_fileURL.isLocalFile()) {
        // The suffix is what follows the last dot. If txt is a known extension, "Plan.v2.txt" is
        // shown as "Plan.v2"; a file "Plan.v2" keeps its whole name as long as v2 names no known
        // type.
        const QFileInfo info(m_fileURL.toLocalFile());
        const QString extension = info.suffix();
        // Only an extension that names a known type is hidden.
        if (!extension.isEmpty() &&
            !TypeIdentifier::identifierForFilenameExtension(extension).isEmpty())
            return info.completeBaseName();
        return info.fileName();
    }
    if (!m_displayName.isEmpty())
        return m_displayName;
    return QStringLiteral("Untitled");
}

UndoManagerPtr Document::undoManager() const
{
    // The manager is made on first use, and its observers with it. Once undo has been switched
    // off, this returns null instead of making a new one.
    if (!m_undoManager && m_hasUndoManager) {
        m_undoManager = create<UndoManager>();
        observeUndoManager();
    }
    return m_undoManager;
}

void Document::setUndoManager(const UndoManagerPtr &undoManager)
{
    if (undoManager == m_undoManager)
        return;
    // This removes the observers of the old manager, which hold a raw pointer to it.
    if (m_undoManager)
        NotificationCenter::defaultCenter()->removeObserver(this);
    m_undoManager = undoManager;
    // Setting null also stops undoManager() from making a manager on demand.
    m_hasUndoManager = bool(undoManager);
    if (m_undoManager)
        observeUndoManager();
}

// Switching undo on makes no manager yet; the next call of undoManager() does.
void Document::setHasUndoManager(bool has)
{
    m_hasUndoManager = has;
    if (!has)
        setUndoManager(nullptr);
}

// Const because undoManager() makes the manager lazily from a const method. The document itself is
// the observer, so one removeObserver(this) takes away all the handlers added here, and the sender
// limits them to this manager's notifications.
void Document::observeUndoManager() const
{
    auto *document = const_cast<Document *>(this);
    auto center = NotificationCenter::defaultCenter();
    UndoManager *manager = m_undoManager.get();
    const ObjectPtr sender = m_undoManager;
    center->addObserver(
        UndoManagerDidOpenUndoGroupNotification, sender,
        [document, manager](const NotificationPtr &) {
            // The level is 1 when the outermost group has just opened; nested groups do not
            // overwrite the count. Groups opened during an undo or redo are left out because those
            // report through their own notifications below.
            if (manager->groupingLevel() == 1 && !manager->isUndoing() && !manager->isRedoing())
                document->m_undoCountAtOpen = manager->undoCount();
        },
        document);
    center->addObserver(
        UndoManagerDidCloseUndoGroupNotification, sender,
        [document, manager](const NotificationPtr &) {
            if (manager->groupingLevel() != 0 || manager->isUndoing() || manager->isRedoing())
                return;
            // A group that recorded nothing is no change. At the undo limit
            // the oldest step makes room, so the count stays.
            const int levels = manager->levelsOfUndo();
            // A group opened at 3 steps and closed at 4 is one change; closed at 3 it is none.
            // With a limit of 10 and 10 steps at opening, the count is 10 again at closing, and
            // the second condition reports the change.
            if (manager->undoCount() != document->m_undoCountAtOpen ||
                (levels > 0 && document->m_undoCountAtOpen == levels))
                document->updateChangeCount(DocumentChangeType::Done);
        },
        document);
    center->addObserver(
        UndoManagerDidUndoChangeNotification, sender,
        [document](const NotificationPtr &) {
            document->updateChangeCount(DocumentChangeType::Undone);
        },
        document);
    center->addObserver(
        UndoManagerDidRedoChangeNotification, sender,
        [document](const NotificationPtr &) {
            document->updateChangeCount(DocumentChangeType::Redone);
        },
        document);
}

bool Document::isDocumentEdited() const
{
    // A count below zero is edited too. Saving and then undoing twice gives -2, and redoing twice
    // returns to 0, the saved state, unless that state has been lost.
    return m_savedStateLost || m_changeCount != 0;
}

// m_changeCount is the signed distance in undo steps from the saved state, and m_savedStateLost
// says that no number of steps leads back there. m_hasUnautosavedChanges is kept apart from both,
// because an autosave brings the copy up to date without making the document a saved one.
void Document::updateChangeCount(DocumentChangeType change)
{
    switch (change) {
    // Save, undo twice and make a new change: the count goes from -2 to -1 and the flag is set.
    // One more change brings the count to 0, and without the flag the document would then pass for
    // unedited.
    case DocumentChangeType::Done:
        // The saved state was among the undone steps, which this change
        // throws away: it cannot be reached again.
        if (m_changeCount < 0)
            m_savedStateLost = true;
        ++m_changeCount;
        m_hasUnautosavedChanges = true;
        break;
    case DocumentChangeType::Undone:
        --m_changeCount;
        m_hasUnautosavedChanges = true;
        break;
    case DocumentChangeType::Redone:
        ++m_changeCount;
        m_hasUnautosavedChanges = true;
        break;
    case DocumentChangeType::Cleared:
        m_changeCount = 0;
        m_savedStateLost = false;
        m_hasUnautosavedChanges = false;
        break;
    // Contents replaced from outside the undo steps leave the count alone; the flag alone keeps
    // the document edited until a save or revert clears it.
    case DocumentChangeType::ReadOtherContents:
        m_savedStateLost = true;
        m_hasUnautosavedChanges = true;
        break;
    case DocumentChangeType::Autosaved:
        m_hasUnautosavedChanges = false;
        break;
    }
    // Undoing back to the saved state sets the autosave flag but leaves the document unedited. The
    // file already holds those contents, so no copy is scheduled.
    if (m_hasUnautosavedChanges && isDocumentEdited())
        scheduleAutosave();
    editedStateMayHaveChanged();
}

void Document::editedStateMayHaveChanged()
{
    const bool edited = isDocumentEdited();
    // Windows and onEditedChanged hear of a switch between edited and unedited, not of each
    // change.
    if (edited == m_lastEdited)
        return;
    m_lastEdited = edited;
    for (const WindowControllerPtr &controller : m_windowControllers)
        controller->setDocumentEdited(edited);
    if (onEditedChanged)
        onEditedChanged(edited);
}

// Reading

bool Document::readFromURL(const QUrl &url, const QString &typeName, Error *error)
{
    if (!url.isLocalFile()) {
        setError(error, documentError(FileReadUnsupportedSchemeError,
                                      QStringLiteral("The document cannot be opened from %1.")
                                          .arg(url.toDisplayString())));
        return false;
    }
    const FileWrapperPtr wrapper = FileWrapper::readFromPath(url.toLocalFile(), error);
    if (!wrapper)
        return false;
    return readFromFileWrapper(wrapper, typeName, error);
}

bool Document::readFromFileWrapper(const FileWrapperPtr &wrapper, const QString &typeName,
                                   Error *error)
{
    // This base step handles documents that are a single file. A format stored as a folder has to
    // override it.
    if (!wrapper->isRegularFile()) {
        setError(error, documentError(FileReadCorruptFileError,
                                      QStringLiteral("The document is a folder, not a file.")));
        return false;
    }
    // An empty file gives empty data without having failed, so the error object decides, not the
    // data.
    Error readError;
    const QByteArray data = wrapper->regularFileContents(&readError);
    if (!readError.isNull()) {
        setError(error, readError);
        return false;
    }
    return readFromData(data, typeName, error);
}

// The base class knows no format: it fails unless a subclass overrides this or an earlier reading
// step.
bool Document::readFromData(const QByteArray &, const QString &typeName, Error *error)
{
    setError(error, documentError(
                        DocumentReadUnsupportedError,
                        QStringLiteral("Documents of the type %1 cannot be read.").arg(typeName)));
    return false;
}

bool Document::canConcurrentlyReadDocumentsOfType(const QString &) const
{
    return false;
}

// Writing

FileWrapperPtr Document::fileWrapperOfType(const QString &typeName, Error *error)
{
    // As in reading, empty data is a valid result and is written as an empty file; a failure shows
    // in the error alone.
    Error dataError;
    const QByteArray data = dataOfType(typeName, &dataError);
    if (!dataError.isNull()) {
        setError(error, dataError);
        return nullptr;
    }
    return FileWrapper::regularFile(data);
}

QByteArray Document::dataOfType(const QString &typeName, Error *error)
{
    setError(
        error,
        documentError(DocumentWriteUnsupportedError,
                      QStringLiteral("Documents of the type %1 cannot be written.").arg(typeName)));
    return {};
}

// The operation and the original URL are not used here; they are passed for overriding classes
// that need to know why and from where the document is saved.
bool Document::writeToURL(const QUrl &url, const QString &typeName, SaveOperationType, const QUrl &,
                          Error *error)
{
    if (!url.isLocalFile()) {
        setError(
            error,
            documentError(
                FileWriteUnknownError,
                QStringLiteral("The document cannot be saved to %1.").arg(url.toDisplayString())));
        return false;
    }
    const FileWrapperPtr wrapper = fileWrapperOfType(typeName, error);
    if (!wrapper)
        return false;
    return wrapper->writeToPath(url.toLocalFile(), error);
}

void Document::objectDidBeginEditing(const std::shared_ptr<Editor> &editor)
{
    if (!editor)
        return;
    // Editors are held weakly, so entries of destroyed ones are swept out here. One that is
    // already registered is not added again and so commits once.
    std::erase_if(m_editors, [](const std::weak_ptr<Editor> &e) { return e.expired(); });
    for (const auto &registered : m_editors)
        if (registered.lock() == editor)
            return;
    m_editors.push_back(editor);
}

void Document::objectDidEndEditing(const std::shared_ptr<Editor> &editor)
{
    std::erase_if(m_editors, [&](const std::weak_ptr<Editor> &e) {
        const auto registered = e.lock();
        return !registered || registered == editor;
    });
}

// Stops at the first editor that refuses, and those before it stay committed. saveToURL then fails
// with UserCancelledError, for which presentError shows no alert.
bool Document::commitEditing()
{
    // An editor that commits ends its edit and may leave the list meanwhile.
    const std::vector<std::weak_ptr<Editor>> editors = m_editors;
    for (const auto &weak : editors)
        if (auto editor = weak.lock(); editor && !editor->commitEditing())
            return false;
    return true;
}

bool Document::saveToURL(const QUrl &url, const QString &typeName, SaveOperationType operation,
                         Error *error)
{
    // Pending edits are committed before anything is written, so that text still being typed is
    // part of the file.
    if (!commitEditing()) {
        setError(error, documentError(UserCancelledError,
                                      QStringLiteral("A pending edit could not be applied.")));
        return false;
    }
    // What the current event registered belongs to this save.
    if (m_undoManager && m_undoManager->groupingLevel() == 1 && m_undoManager->groupsByEvent())
        m_undoManager->endUndoGrouping();
    // Closing the undo group above has already counted its change, so the reset after the write
    // covers it. Were the group to close later, the document just saved would show as edited
    // again. If the write fails, the URL, count and autosaved copy stay as they were.
    if (!writeToURL(url, typeName, operation, m_fileURL, error))
        return false;
    if (operation == SaveOperationType::Save || operation == SaveOperationType::SaveAs) {
        // SaveTo and autosaves skip this block: they write a copy, and the document goes on
        // belonging to its former file and stays edited.
        m_fileURL = url;
        m_fileType = typeName;
        // Read after the write, so that the document's own save is not taken for a change by
        // another application at the next one.
        m_fileModificationDate = QFileInfo(url.toLocalFile()).lastModified();
        m_displayName.clear();
        removeAutosavedContents();
        updateChangeCount(DocumentChangeType::Cleared);
        // Typing that goes on after the save is a change of its own.
        if (m_undoManager)
            m_undoManager->markCoalescingBoundary();
        for (const WindowControllerPtr &window : m_windowControllers)
            window->synchronizeWindowTitleWithDocumentName();
        if (auto controller = documentController())
            controller->noteNewRecentDocumentURL(url);
    }
    return true;
}

// The save is finished when this returns. The completion runs before that, with a null error on
// success.
void Document::saveToURL(const QUrl &url, const QString &typeName, SaveOperationType operation,
                         const std::function<void(const Error &)> &completion)
{
    Error error;
    saveToURL(url, typeName, operation, &error);
    if (completion)
        completion(error);
}

// The current type comes first, followed by the types that the controller lists for this class in
// the Editor role, without duplicates. A current type a and a listed entry with a and b give a, b.
QStringList Document::writableTypesForSaveOperation(SaveOperationType) const
{
    QStringList types;
    if (!m_fileType.isEmpty())
        types << m_fileType;
    if (auto controller = documentController())
        for (const DocumentType &type : controller->documentTypes())
            if (type.role == DocumentTypeRole::Editor && type.className == className())
                for (const QString &identifier : type.identifiers)
                    if (!types.contains(identifier))
                        types << identifier;
    return types;
}

// A subclass can adjust the panel here; returning false abandons the save without an error.
bool Document::prepareSavePanel(SavePanel &)
{
    return true;
}

bool Document::runModalSavePanelForSaveOperation(SaveOperationType operation)
{
    SavePanel panel;
    panel.setAllowedContentTypes(writableTypesForSaveOperation(operation));
    panel.setTitle(operation == SaveOperationType::SaveTo ? QStringLiteral("Save To")
                                                          : QStringLiteral("Save As"));
    const QFileInfo current(m_fileURL.toLocalFile());
    if (m_fileURL.isLocalFile())
        panel.setDirectoryURL(QUrl::fromLocalFile(current.absolutePath()));
    panel.setNameFieldStringValue(displayName());
    if (!prepareSavePanel(panel))
        return false;
    if (panel.runModal() != ModalResponseOK)
        return false;
    // Without a choice in the panel the document keeps its current type.
    QString type = panel.selectedContentType();
    if (type.isEmpty())
        type = m_fileType;
    Error error;
    // The result is false both for a cancelled panel and for a failed save, but just the failure
    // is presented.
    if (!saveToURL(panel.url(), type, operation, &error)) {
        presentError(error);
        return false;
    }
    return true;
}

// The completion is told whether the document was saved, which is false when the user cancels. If
// the question below appears as a sheet, it is called after this method has returned.
void Document::saveDocumentWithCompletion(const std::function<void(bool)> &completion)
{
    bool saved = false;
    if (!m_fileURL.isValid() || m_fileURL.isEmpty()) {
        saved = runModalSavePanelForSaveOperation(SaveOperationType::SaveAs);
    } else {
        // Someone else changed the file since we read or saved it: ask before
        // putting our version over theirs.
        const QFileInfo info(m_fileURL.toLocalFile());
        bool proceed = true;
        // Any difference counts, an older date too, as when a backup was put back. A file that no
        // longer exists raises no question and is written anew.
        if (m_fileModificationDate.isValid() && info.exists() &&
            info.lastModified() != m_fileModificationDate) {
            Alert alert;
            alert.setMessageText(QStringLiteral("The file for the document %1 has been changed by "
                                                "another application since you opened or saved it.")
                                     .arg(quoted(displayName())));
            alert.setInformativeText(QStringLiteral("Do you want to save your version anyway?"));
            alert.addButtonWithTitle(QStringLiteral("Save Anyway"));
            alert.addButtonWithTitle(QStringLiteral("Cancel"));
            proceed = false;
            // The strong pointer keeps the document alive until the question is answered.
            const DocumentPtr keep = std::static_pointer_cast<Document>(self());
            runAlert(alert, [keep, completion](int response) {
                bool savedAnyway = false;
                if (response == FirstButtonReturn) {
                    Error error;
                    savedAnyway = keep->saveToURL(keep->m_fileURL, keep->m_fileType,
                                                  SaveOperationType::Save, &error);
                    if (!savedAnyway)
                        keep->presentError(error);
                }
                if (completion)
                    completion(savedAnyway);
            });
            return;
        }
        if (proceed) {
            Error error;
            saved = saveToURL(m_fileURL, m_fileType, SaveOperationType::Save, &error);
            if (!saved)
                presentError(error);
        }
    }
    if (completion)
        completion(saved);
}

// The first visible window gets the alert as a sheet, and this returns at once. With no visible
// window the alert runs modally and the completion is called before the return, so callers must
// cope with both orders. Asking isWindowLoaded first means window() is called for loaded windows
// alone.
void Document::runAlert(const Alert &alert, const std::function<void(int)> &completion)
{
    for (const WindowControllerPtr &controller : m_windowControllers)
        if (controller->isWindowLoaded() && controller->window()->isVisible()) {
            const DocumentPtr keep = std::static_pointer_cast<Document>(self());
            alert.beginSheetModalForWindow(
                controller->window(), [keep, completion](int response) { completion(response); });
            return;
        }
    completion(alert.runModal());
}

void Document::saveDocument(Object *)
{
    saveDocumentWithCompletion({});
}

void Document::saveDocumentAs(Object *)
{
    runModalSavePanelForSaveOperation(SaveOperationType::SaveAs);
}

void Document::saveDocumentTo(Object *)
{
    runModalSavePanelForSaveOperation(SaveOperationType::SaveTo);
}

// Autosave

double Document::autosavingDelay()
{
    return gAutosavingDelay;
}

// Applies to autosaves scheduled from now on; one already pending keeps its delay.
void Document::setAutosavingDelay(double seconds)
{
    gAutosavingDelay = seconds;
}

QString Document::autosaveFolder()
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // A relative path is ignored, as the XDG base directory rules demand, and the default below
    // the home folder is used instead.
    if (state.isEmpty() || !QDir::isAbsolutePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/Sorvina/Autosave");
}

void Document::scheduleAutosave()
{
    // One request is pending at a time and later changes do not push it back. With a delay of 30
    // seconds, changes at 0 and 20 seconds both go into the copy written at 30, so steady typing
    // cannot put the autosave off for ever.
    if (m_autosaveScheduled || gAutosavingDelay <= 0 || m_closed)
        return;
    m_autosaveScheduled = true;
    // A pending autosave does not keep the document alive.
    const std::weak_ptr<Document> weak = std::static_pointer_cast<Document>(self());
    performAfterDelay(
        [weak] {
            const DocumentPtr document = weak.lock();
            if (!document)
                return;
            // Reset before the attempt, so that a later change can schedule again whatever the
            // outcome. After a failure nothing is pending until such a change comes.
            document->m_autosaveScheduled = false;
            Error error;
            if (document->autosaveDocument(&error)) {
                forgetFailingAutosave(document);
                return;
            }
            log(QStringLiteral("Autosaving %1 failed: %2")
                    .arg(document->displayName(), error.localizedDescription()));
            // The user has to know that a crash would lose the changes; the
            // document itself stays as it was, edited and not autosaved.
            if (markToldOfFailingAutosave(document))
                document->presentError(error);
        },
        gAutosavingDelay, {DefaultRunLoopMode}, this);
}

bool Document::autosaveDocument(Error *error)
{
    // Having nothing to copy is a success. This happens when the changes were saved or undone
    // while the request was waiting.
    if (!isDocumentEdited() || !m_hasUnautosavedChanges)
        return true;
    const QString folder = autosaveFolder();
    if (!QDir().mkpath(folder)) {
        setError(error, documentError(
                            FileWriteUnknownError,
                            QStringLiteral("The autosave folder %1 cannot be made.").arg(folder)));
        return false;
    }
    // Autosaved copies are the user's documents: only the user reads them.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // A document keeps one copy, which later autosaves overwrite. Its random name keeps untitled
    // documents from writing over each other's copies.
    const bool firstCopy = m_autosavedContentsURL.isEmpty();
    if (firstCopy) {
        QString name = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QString extension = TypeIdentifier::preferredFilenameExtension(m_fileType);
        if (!extension.isEmpty())
            name += QLatin1Char('.') + extension;
        m_autosavedContentsURL = QUrl::fromLocalFile(folder + QLatin1Char('/') + name);
    }
    // writeToURL is called directly, not saveToURL, so an autosave neither commits open editors
    // nor changes the document's file. The record is written second, once the contents it
    // describes are there.
    if (!writeToURL(m_autosavedContentsURL, m_fileType, SaveOperationType::AutosaveElsewhere,
                    m_fileURL, error) ||
        !writeAutosaveRecord(m_autosavedContentsURL.toLocalFile() + QStringLiteral(".plist"),
                             error)) {
        // A first copy that failed is no copy: the document has none yet.
        if (firstCopy)
            removeAutosavedContents();
        // When a later copy fails, its URL is kept and the next attempt writes to the same place.
        // The changes still count as not autosaved.
        return false;
    }
    updateChangeCount(DocumentChangeType::Autosaved);
    // Typing that goes on after the copy was written is a change the copy
    // lacks: it opens a step of its own, which schedules the next autosave.
    if (m_undoManager)
        m_undoManager->markCoalescingBoundary();
    return true;
}

bool Document::writeAutosaveRecord(const QString &path, Error *error) const
{
    QVariantMap record;
    // A record without FileURL describes a document that has no file yet; its display name is then
    // the title to show. The process identifier below is that of the process that wrote the copy.
    if (m_fileURL.isLocalFile())
        record.insert(QStringLiteral("FileURL"), m_fileURL.toString());
    record.insert(QStringLiteral("FileType"), m_fileType);
    record.insert(QStringLiteral("DisplayName"), displayName());
    record.insert(QStringLiteral("ProcessIdentifier"), qint64(::getpid()));
    return PropertyList::writeFile(record, path, PropertyListFormat::XML, error);
}

void Document::removeAutosavedContents()
{
    if (m_autosavedContentsURL.isEmpty())
        return;
    // The copy's parent folder is compared with the autosave folder, so files in subfolders or
    // elsewhere are not deleted. Their URL is still forgotten at the end.
    const QString path = m_autosavedContentsURL.toLocalFile();
    // Only our own copies go: a document restored from elsewhere keeps it.
    if (QFileInfo(path).absolutePath() == QFileInfo(autosaveFolder()).absoluteFilePath()) {
        QFile::remove(path + QStringLiteral(".plist"));
        const QFileInfo info(path);
        // The copy of a package document is a folder and is removed with its contents. A symbolic
        // link to a folder is removed as a link, leaving its target alone.
        if (info.isDir() && !info.isSymLink())
            QDir(path).removeRecursively();
        else
            QFile::remove(path);
    }
    // With the URL empty, the next autosave counts as a first copy and picks a new name.
    m_autosavedContentsURL.clear();
}

// Revert

bool Document::revertToContentsOfURL(const QUrl &url, const QString &typeName, Error *error)
{
    // The read comes first, so that a failure keeps the undo steps and the autosaved copy.
    if (!readFromURL(url, typeName, error))
        return false;
    m_fileURL = url;
    m_fileType = typeName;
    m_fileModificationDate = QFileInfo(url.toLocalFile()).lastModified();
    // The recorded steps belong to the contents just replaced and could not be undone on the new
    // ones.
    if (m_undoManager)
        m_undoManager->removeAllActions();
    removeAutosavedContents();
    updateChangeCount(DocumentChangeType::Cleared);
    return true;
}

void Document::revertDocumentToSaved(Object *)
{
    // A document without a local file has no saved version to return to.
    if (!m_fileURL.isLocalFile())
        return;
    Alert alert;
    alert.setMessageText(
        QStringLiteral("Do you want to revert to the most recently saved version of the "
                       "document %1?")
            .arg(quoted(displayName())));
    alert.setInformativeText(QStringLiteral("Your current changes will be lost."));
    alert.addButtonWithTitle(QStringLiteral("Revert"));
    alert.addButtonWithTitle(QStringLiteral("Cancel"));
    const DocumentPtr keep = std::static_pointer_cast<Document>(self());
    runAlert(alert, [keep](int response) {
        if (response != FirstButtonReturn)
            return;
        Error error;
        if (!keep->revertToContentsOfURL(keep->m_fileURL, keep->m_fileType, &error))
            keep->presentError(error);
    });
}

// Closing

void Document::canClose(const std::function<void(bool)> &completion)
{
    // An unedited document is answered at once, before this method returns.
    if (!isDocumentEdited()) {
        completion(true);
        return;
    }
    Alert alert;
    alert.setMessageText(QStringLiteral("Do you want to save the changes made to the document %1?")
                             .arg(quoted(displayName())));
    alert.setInformativeText(
        QStringLiteral("Your changes will be lost if you don\u2019t save them."));
    alert.addButtonWithTitle(QStringLiteral("Save"));
    alert.addButtonWithTitle(QStringLiteral("Cancel"));
    alert.addButtonWithTitle(QStringLiteral("Don\u2019t Save"));
    const DocumentPtr keep = std::static_pointer_cast<Document>(self());
    runAlert(alert, [keep, completion](int response) {
        // Responses count up from FirstButtonReturn in the order the buttons were added: Save is
        // +0, Cancel +1 and Don't Save +2. Cancel and any other answer fall to the default, which
        // keeps the document open.
        switch (response) {
        case FirstButtonReturn:
            // The answer is whether the save succeeded, so a cancelled save panel or a failed
            // write also keeps the document open.
            keep->saveDocumentWithCompletion(completion);
            break;
        case FirstButtonReturn + 2:
            completion(true);
            break;
        default:
            completion(false);
            break;
        }
    });
}

// Closes without asking about unsaved changes; performClose asks through canClose first. A second
// call does nothing.
void Document::close()
{
    if (m_closed)
        return;
    // Set before the windows close, so that a call coming back from them returns early and no new
    // autosave is scheduled.
    m_closed = true;
    // Closing the windows and leaving the controller may release the last other owners; this
    // pointer keeps the document alive to the end of the method.
    const DocumentPtr keep = std::static_pointer_cast<Document>(self());
    cancelPreviousPerformRequests(this);
    m_autosaveScheduled = false;
    const std::vector<WindowControllerPtr> controllers = m_windowControllers;
    for (const WindowControllerPtr &controller : controllers)
        controller->close();
    m_windowControllers.clear();
    // Queued operations finish before the autosaved copy is deleted and the document leaves the
    // controller.
    if (m_operationQueue)
        m_operationQueue->waitUntilAllOperationsAreFinished();
    // Nothing that a save of it replaced is left beside it once it is closed.
    platform::waitUntilReplacedPackagesAreRemoved();
    removeAutosavedContents();
    if (auto controller = documentController())
        controller->removeDocument(keep);
}

void Document::performClose(Object *)
{
    // The answer may come much later, so the document is looked up again and left alone if it is
    // gone by then.
    const std::weak_ptr<Document> weak = std::static_pointer_cast<Document>(self());
    canClose([weak](bool shouldClose) {
        if (const DocumentPtr document = weak.lock(); document && shouldClose)
            document->close();
    });
}

void Document::presentError(const Error &error)
{
    // Alerts belong to the main thread, so a call from another thread passes the error on,
    // together with a pointer that keeps the document alive.
    if (!isMainThread()) {
        const DocumentPtr keep = std::static_pointer_cast<Document>(self());
        performOnMainThread([keep, error] { keep->presentError(error); }, false);
        return;
    }
    // The checks below look at the error that willPresentError returns, so an override can change
    // the text or suppress the alert by returning a null or cancelled error.
    const Error shown = willPresentError(error);
    if (isProgrammingError(shown)) {
        logProgrammingError(shown);
        return;
    }
    if (shown.isNull() ||
        (shown.domain() == PlatformErrorDomain && shown.code() == UserCancelledError))
        return;
    Alert alert;
    alert.setAlertStyle(AlertStyle::Critical);
    alert.setMessageText(shown.localizedDescription());
    QStringList details;
    if (!shown.localizedFailureReason().isEmpty())
        details << shown.localizedFailureReason();
    if (!shown.localizedRecoverySuggestion().isEmpty())
        details << shown.localizedRecoverySuggestion();
    alert.setInformativeText(details.join(QLatin1Char(' ')));
    runAlert(alert, [](int) {});
}

// Windows and print settings

void Document::addWindowController(const WindowControllerPtr &controller)
{
    // Null and controllers already in the list are ignored.
    if (!controller || std::find(m_windowControllers.begin(), m_windowControllers.end(),
                                 controller) != m_windowControllers.end())
        return;
    m_windowControllers.push_back(controller);
    controller->setDocument(std::static_pointer_cast<Document>(self()));
    // editedStateMayHaveChanged reports switches alone, so a window added to an already edited
    // document has to be told here.
    controller->setDocumentEdited(isDocumentEdited());
}

void Document::removeWindowController(const WindowControllerPtr &controller)
{
    const auto it = std::find(m_windowControllers.begin(), m_windowControllers.end(), controller);
    // A controller that is not in the list keeps the document it has.
    if (it == m_windowControllers.end())
        return;
    m_windowControllers.erase(it);
    controller->setDocument(nullptr);
}

// The base class has no windows; a subclass makes its controllers here and hands them to
// addWindowController.
void Document::makeWindowControllers() {}

void Document::showWindows()
{
    for (const WindowControllerPtr &controller : m_windowControllers)
        controller->showWindow(this);
}

void Document::setPrintInfo(const PrintInfo &printInfo)
{
    m_printInfo = printInfo;
}

bool Document::validateUserInterfaceItem(const UserInterfaceItem &item)
{
    const QString action = item.action();
    // Reverting needs a local file and something to revert. Any other action is valid if the
    // document's class has registered it.
    if (action == QLatin1String("revertDocumentToSaved:"))
        return m_fileURL.isLocalFile() && isDocumentEdited();
    return objectClass().findAction(action) != nullptr;
}

OperationQueue &Document::operationQueue()
{
    // Made on first use. The limit of one keeps the document's operations from running side by
    // side, and the name is the title at this moment, which a later rename does not update.
    if (!m_operationQueue) {
        m_operationQueue = std::make_unique<OperationQueue>();
        m_operationQueue->setMaxConcurrentOperationCount(1);
        m_operationQueue->setName(QStringLiteral("Document %1").arg(displayName()));
    }
    return *m_operationQueue;
}

} // namespace platform
