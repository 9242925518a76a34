#pragma once

#include "Documents/PrintInfo.h"
#include "Foundation/UndoManager.h"
#include "Interface/Responder.h"
#include "Runtime/Error.h"
#include "Runtime/Object.h"

#include <QDateTime>
#include <QUrl>

#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace platform {

class Alert;
class FileWrapper;
class OperationQueue;
class SavePanel;
class WindowController;
class DocumentController;
using FileWrapperPtr = std::shared_ptr<FileWrapper>;
using WindowControllerPtr = std::shared_ptr<WindowController>;

// How a save goes (the values are the platform's).
enum class SaveOperationType {
    Save = 0,              // to the document's own file; it stays the document's file
    SaveAs = 1,            // to a new file, which becomes the document's file
    SaveTo = 2,            // a copy; the document keeps its file and its edited state
    AutosaveElsewhere = 3, // into the autosave folder; the document keeps its file
};

// What changed the document (the values are the platform's).
enum class DocumentChangeType {
    Done = 0,
    Undone = 1,
    Cleared = 2, // saved or reverted: the document matches its file
    ReadOtherContents = 3,
    Autosaved = 4,
    Redone = 5,
};

// A document: its contents in memory, the file it came from, its type, its
// undo manager, its window controllers and print settings.
//
// Subclasses read and write their contents by overriding either the data
// pair (readFromData / dataOfType) for flat files or the file-wrapper pair
// (readFromFileWrapper / fileWrapperOfType) for packages. Writing always goes
// beside the old file, which is swapped for the new one only when everything
// was written, so a failed or interrupted save leaves the old file as it was.
//
// Edited state: a change count that the undo manager drives (a closed group
// is a change done, an undo a change undone, a redo a change redone) and that
// a save or a revert sets back to zero; the document is edited while the
// count is not zero. A change made after undoing past the saved state can
// never come back to it: the document stays edited until it is saved.
//
// Autosave: an edited document writes its contents into the autosave folder
// ($XDG_STATE_HOME/Sorvina/Autosave) a while after a change, with a small
// record of its file, type and name. Saving, reverting or closing removes
// the autosaved copy, so what is found there at launch was left by a process
// that ended without closing it; the document controller offers to restore it.
//
// Something that holds an edit not yet applied to a document (an inspector
// pane, a field being typed in). It tells the document when it begins and
// ends such an edit; the document asks it to apply the edit before saving.
class Editor
{
public:
    virtual ~Editor() = default;
    // Applies the pending edit; false refuses (the edit is kept).
    virtual bool commitEditing() = 0;
};

// Used on the main thread. Documents are made by the document controller (or
// by create<T>() in tests) and kept by it while they are open.
class Document : public Object, public UndoManagerOwner, public UserInterfaceValidations
{
    PLATFORM_OBJECT(Document, Object)

    Document();
    ~Document() override;

    // Set up as a new, untitled document of a type.
    virtual bool initWithType(const QString &typeName, Error *error);
    // Set up from a file: reads it and takes its URL, type and date.
    virtual bool initWithContentsOfURL(const QUrl &url, const QString &typeName, Error *error);
    // Set up from an autosaved copy (contentsURL) standing for a document
    // whose file is url (empty for an untitled one); the document is edited.
    virtual bool initForURL(const QUrl &url, const QUrl &contentsURL, const QString &typeName,
                            Error *error);

    // The file, its type and its modification date when last read or saved.
    QUrl fileURL() const { return m_fileURL; }
    virtual void setFileURL(const QUrl &url);
    QString fileType() const { return m_fileType; }
    void setFileType(const QString &type) { m_fileType = type; }
    QDateTime fileModificationDate() const { return m_fileModificationDate; }
    void setFileModificationDate(const QDateTime &date) { m_fileModificationDate = date; }

    // The file's name without its extension, or the untitled name the
    // controller gave ("Untitled", "Untitled 2" ...).
    virtual QString displayName() const;
    void setDisplayName(const QString &name) { m_displayName = name; }

    // The document's own undo manager, made when first asked for; its changes
    // drive the edited state.
    UndoManagerPtr undoManager() const override;
    void setUndoManager(const UndoManagerPtr &undoManager);
    bool hasUndoManager() const { return m_hasUndoManager; }
    void setHasUndoManager(bool has);

    bool isDocumentEdited() const;
    virtual void updateChangeCount(DocumentChangeType change);
    // Called whenever the edited state may have changed (window controllers
    // show it as the edited dot of their windows).
    std::function<void(bool edited)> onEditedChanged;

    // Reading. The defaults: readFromURL reads the file (a folder as a
    // package) into a file wrapper and hands it to readFromFileWrapper, which
    // hands a regular file's contents to readFromData; readFromData fails.
    virtual bool readFromURL(const QUrl &url, const QString &typeName, Error *error);
    virtual bool readFromFileWrapper(const FileWrapperPtr &wrapper, const QString &typeName,
                                     Error *error);
    virtual bool readFromData(const QByteArray &data, const QString &typeName, Error *error);
    // Whether readFromURL may run on a worker thread for this type (the
    // document is then not yet shown to anyone). Default: no.
    virtual bool canConcurrentlyReadDocumentsOfType(const QString &typeName) const;

    // Writing. The defaults: fileWrapperOfType wraps dataOfType in a regular
    // file; dataOfType fails; writeToURL writes fileWrapperOfType safely.
    virtual FileWrapperPtr fileWrapperOfType(const QString &typeName, Error *error);
    virtual QByteArray dataOfType(const QString &typeName, Error *error);
    virtual bool writeToURL(const QUrl &url, const QString &typeName, SaveOperationType operation,
                            const QUrl &originalURL, Error *error);

    // Saves to a URL and updates the document as the operation says (its
    // URL, type, date and edited state for Save and SaveAs). The completion
    // gets a null error on success. Runs at once on the main thread.
    void saveToURL(const QUrl &url, const QString &typeName, SaveOperationType operation,
                   const std::function<void(const Error &error)> &completion = {});
    bool saveToURL(const QUrl &url, const QString &typeName, SaveOperationType operation,
                   Error *error);

    // The File menu's actions: Save (asks for a place when the document has
    // no file yet), Save As..., Save To... (a copy). With a save panel they
    // show the panel with the document's accessory view; the user may cancel.
    // Errors are presented. The completion, when given, learns whether the
    // document was saved.
    void saveDocument(Object *sender = nullptr);
    void saveDocumentAs(Object *sender = nullptr);
    void saveDocumentTo(Object *sender = nullptr);
    void saveDocumentWithCompletion(const std::function<void(bool saved)> &completion);
    // Runs the save panel for an operation; gives false when the user
    // cancelled or the save failed.
    bool runModalSavePanelForSaveOperation(SaveOperationType operation);
    // Lets a subclass add its accessory view and set up the panel; false
    // cancels the save.
    virtual bool prepareSavePanel(SavePanel &panel);
    // Types the document can be saved as (the type of the document first).
    virtual QStringList writableTypesForSaveOperation(SaveOperationType operation) const;

    // Autosave.
    // Where the autosaved copy is, or empty.
    QUrl autosavedContentsFileURL() const { return m_autosavedContentsURL; }
    void setAutosavedContentsFileURL(const QUrl &url) { m_autosavedContentsURL = url; }
    // Changes not yet in the autosaved copy.
    bool hasUnautosavedChanges() const { return m_hasUnautosavedChanges; }
    // Writes the autosaved copy now (when edited and not yet autosaved).
    bool autosaveDocument(Error *error);
    // Seconds after a change at which the document autosaves; 0 turns it off.
    static double autosavingDelay();
    static void setAutosavingDelay(double seconds);
    // The folder of autosaved copies and their records.
    static QString autosaveFolder();

    // Revert: reads the file again, forgets the undo steps and is no longer
    // edited. revertDocumentToSaved asks the user first.
    virtual bool revertToContentsOfURL(const QUrl &url, const QString &typeName, Error *error);
    void revertDocumentToSaved(Object *sender = nullptr);

    // Closing. canClose asks the user to save an edited document ("Save",
    // "Cancel", "Don't Save"; a sheet on the document's window when it shows
    // one, answered later) and answers through the completion whether the
    // document may close. close() closes the windows, waits for the
    // document's operations, removes the autosaved copy and leaves the
    // document controller.
    virtual void canClose(const std::function<void(bool shouldClose)> &completion);
    virtual void close();
    void performClose(Object *sender = nullptr);

    // Presents an error to the user, on the main thread (from any thread;
    // without waiting when called elsewhere). willPresentError may replace it.
    void presentError(const Error &error);
    virtual Error willPresentError(const Error &error) const { return error; }

    // Window controllers: the document keeps them; makeWindowControllers
    // makes them (the default makes none) and showWindows shows them.
    const std::vector<WindowControllerPtr> &windowControllers() const
    {
        return m_windowControllers;
    }
    void addWindowController(const WindowControllerPtr &controller);
    void removeWindowController(const WindowControllerPtr &controller);
    virtual void makeWindowControllers();
    virtual void showWindows();

    // Print settings, from the shared print info. A document whose model
    // keeps its own print settings answers and changes those.
    virtual PrintInfo printInfo() const { return m_printInfo; }
    virtual void setPrintInfo(const PrintInfo &printInfo);

    // Save, Save As and Save To are always possible; Revert only for an
    // edited document with a file; other actions as the class allows.
    bool validateUserInterfaceItem(const UserInterfaceItem &item) override;

    // A serial queue for the document's background work (previews, imports);
    // closing waits until it is empty.
    OperationQueue &operationQueue();

    // The document controller that keeps the document (weak).
    std::shared_ptr<DocumentController> documentController() const { return m_controller.lock(); }

    // Editors holding a pending edit of this document (held weakly; an
    // editor that goes away drops out). Beginning twice registers once.
    void objectDidBeginEditing(const std::shared_ptr<Editor> &editor);
    void objectDidEndEditing(const std::shared_ptr<Editor> &editor);
    // Asks each registered editor to apply its edit, in the order they
    // began; stops at the first refusal and answers false. Saving does this
    // first and fails with a cancelled error when an editor refuses.
    bool commitEditing();

private:
    friend class DocumentController;
    void observeUndoManager() const;
    // On the first shown window as a sheet (answered later), else modal.
    void runAlert(const Alert &alert, const std::function<void(int response)> &completion);
    void scheduleAutosave();
    void removeAutosavedContents();
    bool writeAutosaveRecord(const QString &path, Error *error) const;
    void editedStateMayHaveChanged();

    QUrl m_fileURL;
    QString m_fileType;
    QDateTime m_fileModificationDate;
    QString m_displayName;
    mutable UndoManagerPtr m_undoManager;
    bool m_hasUndoManager = true;
    mutable int m_undoCountAtOpen = 0;
    int m_changeCount = 0;
    // A change was made after undoing past the saved state.
    bool m_savedStateLost = false;
    bool m_lastEdited = false;
    QUrl m_autosavedContentsURL;
    bool m_hasUnautosavedChanges = false;
    bool m_autosaveScheduled = false;
    std::vector<WindowControllerPtr> m_windowControllers;
    std::vector<std::weak_ptr<Editor>> m_editors;
    PrintInfo m_printInfo;
    std::unique_ptr<OperationQueue> m_operationQueue;
    std::weak_ptr<DocumentController> m_controller;
    bool m_closed = false;
};

using DocumentPtr = std::shared_ptr<Document>;

// Error codes of documents, in PlatformErrorDomain.
constexpr qint64 DocumentReadUnsupportedError = FileReadUnknownError;
constexpr qint64 DocumentWriteUnsupportedError = FileWriteUnknownError;

} // namespace platform
