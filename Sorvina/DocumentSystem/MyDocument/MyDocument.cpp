/*
 * Reads, writes and autosaves the document as a package, and makes its editor windows.
 * MyDocumentLoader turns a file wrapper into the model and the model into a wrapper. The state
 * shared by these paths is the package held in memory, documentFileWrapper(), which stands for the
 * file at fileURL(). After a copy or an autosave has been written from it, it is read again from
 * that file, and media so far only in memory are carried over. The model is handled on the main
 * thread, and only a detached copy goes to the background queue.
 */
#include "MyDocument.h"

#include "DocumentSystem/MyDocumentLoader/MyDocumentLoader.h"

#include "DocumentDomains/VRNDocumentDomainUIProtocol/VRNDocumentDomainUIProtocol.h"
#include "VRNSorvinaAppKit.h"
#include "Views/VRNSvDocumentEditorWindowController/VRNSvDocumentEditorWindowController.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"
#include "DocumentSystem/VRNDocument/VRNPackageMediaFolder.h"
#include "DocumentSystem/VRNDocument/VRNSorvinaDocument.h"
#include "TextSystem/KPLTextFrameTypeHandler/KPLTextFrameTypeHandler.h"
#include "TextSystem/VRNDateTextGenerator/VRNDateTextGenerator.h"
#include "TextSystem/VRNLayoutManager/VRNLayoutManager.h"
#include "TextSystem/VRNTextStorage/VRNTextStorage.h"

#include "Foundation/FileWrapper.h"
#include "Foundation/OperationQueue.h"
#include "Runtime/Exception.h"
#include "Runtime/FileReadError.h"
#include "Runtime/Log.h"

#include <QDir>
#include <QFileInfo>

// These names are the ones that menus and toolbars send and that validateUserInterfaceItem
// compares, so a renamed action has to change in both places. The methods behind them are the
// document's actions.
PLATFORM_DEFINE_CLASS(MyDocument, [](platform::Class &c) {
    c.setVersion(1);
    c.addAction(QStringLiteral("saveDocumentAsTemplate:"), &MyDocument::saveDocumentAsTemplate);
    c.addAction(QStringLiteral("showDocumentSetup:"), &MyDocument::showDocumentSetup);
    c.addAction(QStringLiteral("insertPages:"), &MyDocument::insertPages);
    c.addAction(QStringLiteral("editAllPages:"), &MyDocument::editAllPages);
    c.addAction(QStringLiteral("removePageRange:"), &MyDocument::removePageRange);
    c.addAction(QStringLiteral("newMasterPage:"), &MyDocument::newMasterPage);
    c.addAction(QStringLiteral("showPageOverview:"), &MyDocument::showPageOverview);
    c.addAction(QStringLiteral("showPageNumbering:"), &MyDocument::showPageNumbering);
    c.addAction(QStringLiteral("editDocumentParameters:"), &MyDocument::editDocumentParameters);
})

MyDocument::MyDocument() = default;
MyDocument::~MyDocument() = default;

namespace {

// With several documents opened at once the user must see which one is
// damaged: the alert names it, what was found wrong below.
void nameDamagedDocument(platform::Error *error, const QUrl &url)
{
    // Only damage is reworded. Other failures, such as a missing file, keep their own text, and a
    // caller that passed no error gets nothing.
    if (!error || error->domain() != platform::PlatformErrorDomain ||
        error->code() != platform::FileReadCorruptFileError)
        return;
    // Both texts are read before the description is replaced below, since the old one would be
    // lost after that.
    const QString reason = error->localizedFailureReason();
    const QString description = error->localizedDescription();
    error->userInfo().insert(platform::LocalizedDescriptionKey,
                             QStringLiteral("The document “%1” could not be opened "
                                            "because it is damaged.")
                                 .arg(QFileInfo(url.toLocalFile()).fileName()));
    // A reason already given stays. Without one, the former description takes its place, so the
    // detail of what was wrong still reaches the user.
    if (reason.isEmpty())
        error->userInfo().insert(platform::LocalizedFailureReasonKey, description);
}

} // namespace

// Reads the package from disk, checks that it has a Contents folder and hands it to
// readFromFileWrapper. Damage is named here because only this method knows the URL.
bool MyDocument::readFromURL(const QUrl &url, const QString &typeName, platform::Error *error)
{
    platform::Error readError;
    const platform::FileWrapperPtr package =
        platform::FileWrapper::readFromPath(url.toLocalFile(), &readError);
    if (!package) {
        platform::setError(error, readError);
        nameDamagedDocument(error, url);
        return false;
    }
    // Checked before the loader runs, so a folder that is no document fails with a clear reason
    // and leaves the model untouched.
    if (!VRNDocument::fileWrapperForPackageDirectory(VRNDocumentContentsDirectory, package)) {
        platform::setError(error, platform::corruptFileError(
                                      QStringLiteral("The package has no Contents folder.")));
        nameDamagedDocument(error, url);
        return false;
    }
    if (readFromFileWrapper(package, typeName, error))
        return true;
    nameDamagedDocument(error, url);
    return false;
}

// Loads the model through a loader that lives for this one call. The document must already be
// owned by a shared pointer, because the loader is given one.
bool MyDocument::readFromFileWrapper(const platform::FileWrapperPtr &wrapper,
                                     const QString &typeName, platform::Error *error)
{
    // Filling the model is not something the user did, so it must not be undoable. The matching
    // enable call stands after the try block and is reached both after a normal read and after a
    // caught exception; an early return between the two would leave undo switched off.
    disableUndoRegistration();
    bool read = false;
    try {
        MyDocumentLoader loader(std::static_pointer_cast<MyDocument>(shared_from_this()));
        read = loader.readFromFileWrapper(wrapper, typeName, error);
    } catch (const std::exception &exception) {
        // Outside input never ends the program: what a model class refused
        // while it was read fails the read.
        platform::setError(error, platform::corruptFileError(QString::fromUtf8(exception.what())));
        read = false;
    }
    enableUndoRegistration();
    return read;
}

platform::FileWrapperPtr MyDocument::fileWrapperOfType(const QString &typeName,
                                                       platform::Error *error)
{
    // A new loader is made for each call, so nothing carries over from one save to the next.
    MyDocumentLoader loader(std::static_pointer_cast<MyDocument>(shared_from_this()));
    return loader.fileWrapperOfType(typeName, error);
}

// Chooses between two paths: an autosave to a separate local file is handed to the background, and
// everything else is written by the base class before the call returns. Afterwards the date fields
// are refreshed, and for a copy the package is read again.
bool MyDocument::writeToURL(const QUrl &url, const QString &typeName,
                            platform::SaveOperationType operation, const QUrl &originalURL,
                            platform::Error *error)
{
    // Cleared first, so that an error left from an earlier call is not taken for one of this save.
    if (error)
        *error = {};
    // The package takes the file name of the target, also when the target is only a copy.
    if (const platform::FileWrapperPtr package = documentFileWrapper())
        package->setPreferredFilename(QFileInfo(url.toLocalFile()).fileName());
    // From here on, true means that the write was queued, not that it is finished.
    if (operation == platform::SaveOperationType::AutosaveElsewhere && url.isLocalFile())
        return autosaveInBackground(url, typeName, error);
    if (!VRNSorvinaAppDocument::writeToURL(url, typeName, operation, originalURL, error))
        return false;
    const std::weak_ptr<MyDocument> weak = std::static_pointer_cast<MyDocument>(shared_from_this());
    // Queued rather than called, so the fields are refreshed after the save has returned. The weak
    // pointer keeps the waiting task from holding a closed document.
    platform::OperationQueue::mainQueue().addOperation([weak] {
        if (const auto document = weak.lock())
            document->updateTextFields();
    });
    // A copy was written, but fileURL() still names the document's own file, so the package in
    // memory is read from there again.
    if (operation == platform::SaveOperationType::SaveTo ||
        operation == platform::SaveOperationType::AutosaveElsewhere)
        return reloadDocumentPackage(error);
    return true;
}

namespace {

// A tree of its own with what the package holds: what still lies unchanged
// in the document's file (ownPath) is read from there when written, the
// rest is copied from memory. Nothing of it is shared with the package.
platform::FileWrapperPtr detachedPackageCopy(const platform::FileWrapperPtr &wrapper,
                                             const QString &name, const QString &ownPath)
{
    // The copy is made by recursion, one case for each kind of wrapper. Null from any level means
    // that some file could not be read.
    switch (wrapper->kind()) {
    case platform::FileWrapper::Kind::SymbolicLink:
        return platform::FileWrapper::symbolicLink(wrapper->symbolicLinkDestination(), name);
    case platform::FileWrapper::Kind::RegularFile: {
        // An empty ownPath means the document has no local file, so everything comes from memory.
        // If the file on disk differs or cannot be read as a regular file, the copy from memory
        // below is used instead.
        if (!ownPath.isEmpty() && wrapper->matchesContentsOfPath(ownPath))
            if (auto onDisk = platform::FileWrapper::readFromPath(ownPath);
                onDisk && onDisk->isRegularFile()) {
                // The entry keeps the name it has in the package.
                onDisk->setPreferredFilename(name);
                return onDisk;
            }
        platform::Error readError;
        const QByteArray contents = wrapper->regularFileContents(&readError);
        if (!readError.isNull())
            return nullptr;
        return platform::FileWrapper::regularFile(contents, name);
    }
    case platform::FileWrapper::Kind::Directory:
        break;
    }
    auto directory = platform::FileWrapper::directory({}, name);
    const auto &children = wrapper->fileWrappers();
    for (auto it = children.begin(); it != children.end(); ++it) {
        // The path grows along with the tree: with ownPath "/docs/Letter", the child "Contents" is
        // compared with "/docs/Letter/Contents". An empty path stays empty at each level below.
        const auto child = detachedPackageCopy(
            it.value(), it.key(),
            ownPath.isEmpty() ? QString() : ownPath + QLatin1Char('/') + it.key());
        // One unreadable file gives up the whole copy, so a package with a hole in it is not
        // written as an autosave.
        if (!child)
            return nullptr;
        directory->addFileWrapper(child);
    }
    return directory;
}

// Whether the two regular files hold the same bytes; sizes first.
bool sameRegularFileContents(const platform::FileWrapperPtr &one,
                             const platform::FileWrapperPtr &other)
{
    // Folders and links answer false here, and a different size settles the matter without reading
    // either file.
    if (!one->isRegularFile() || !other->isRegularFile() ||
        one->regularFileSize() != other->regularFileSize())
        return false;
    platform::Error oneError, otherError;
    const QByteArray contents = one->regularFileContents(&oneError);
    // Two failed reads could both give empty contents and look equal, so both errors must be null
    // as well.
    return oneError.isNull() && contents == other->regularFileContents(&otherError) &&
           otherError.isNull();
}

// The media folders of the package read again (fresh) become what those of
// the package in memory (held) were: a medium embedded since the last save
// (archiving embeds the pictures placed meanwhile, for a copy too) lives only
// in memory, and the next save must write it. Entries the disk holds with
// the same bytes are taken from the disk.
void keepMediaHeldInMemory(const platform::FileWrapperPtr &held,
                           const platform::FileWrapperPtr &fresh, const QString &packagePath)
{
    // Only the image and PDF folders are merged. For a disk with a and b and a memory with a
    // changed b and a new c, the result is the b and c from memory, without a.
    for (const quint64 directory :
         {quint64(VRNDocumentImageDirectory), quint64(VRNDocumentPDFDirectory)}) {
        const platform::FileWrapperPtr kept =
            VRNDocument::fileWrapperForPackageDirectory(directory, held);
        // With no such folder in memory there is nothing to carry over, and the one from the disk
        // stays as it was read.
        if (!kept || !kept->isDirectory())
            continue;
        const platform::FileWrapperPtr folder = VRNPackageMediaFolder(fresh, directory);
        if (!folder)
            continue;
        const QString folderPath =
            VRNDocument::URLForPackageDirectory(directory, QUrl::fromLocalFile(packagePath))
                .toLocalFile();
        // Taken by value because the loop removes entries from the folder. The map in memory is
        // copied below for the same reason.
        const QMap<QString, platform::FileWrapperPtr> onDisk = folder->fileWrappers();
        // An entry the memory no longer has was removed since the last save, and must not return
        // with the package read again.
        for (auto it = onDisk.cbegin(); it != onDisk.cend(); ++it)
            if (!kept->childNamed(it.key()))
                folder->removeFileWrapper(it.value());
        const QMap<QString, platform::FileWrapperPtr> inMemory = kept->fileWrappers();
        for (auto it = inMemory.cbegin(); it != inMemory.cend(); ++it) {
            if (const platform::FileWrapperPtr read = folder->childNamed(it.key())) {
                // Either test is enough to keep the entry from the disk. Only a real difference
                // lets the wrapper from memory replace it.
                if (it.value()->matchesContentsOfPath(folderPath + it.key()) ||
                    sameRegularFileContents(it.value(), read))
                    continue;
                // The old entry goes first, so its name is free when the wrapper from memory is
                // added.
                folder->removeFileWrapper(read);
            }
            // The wrapper moves from one package to the other instead of being shared. The held
            // package loses these media, so the caller has to replace it afterwards.
            kept->removeFileWrapper(it.value());
            // The folder files an entry under its preferred name, so that is set to the key the
            // medium had before.
            it.value()->setPreferredFilename(it.key());
            folder->addFileWrapper(it.value());
        }
    }
}

} // namespace

bool MyDocument::autosaveInBackground(const QUrl &url, const QString &typeName,
                                      platform::Error *error)
{
    // The package is built here, where the model lives; a copy that shares
    // nothing with the document is written on the document's queue, so
    // typing goes on while it is written.
    const platform::FileWrapperPtr package = fileWrapperOfType(typeName, error);
    // The loader has already set the error, and nothing has been queued yet.
    if (!package)
        return false;
    const QString path = url.toLocalFile();
    // Stays empty for a document without a local file; the copy is then built from memory alone.
    const QString ownPath = fileURL().isLocalFile() ? fileURL().toLocalFile() : QString();
    const platform::FileWrapperPtr copy =
        detachedPackageCopy(package, QFileInfo(path).fileName(), ownPath);
    // Reported at once, while the caller still waits. Failures of the later write can only be
    // logged.
    if (!copy) {
        platform::setError(error,
                           platform::Error::withDescription(
                               platform::PlatformErrorDomain, platform::FileWriteUnknownError,
                               QStringLiteral("The document could not be autosaved: a "
                                              "file of its package cannot be read.")));
        return false;
    }
    // The package in memory stands for the document's own file again.
    if (!reloadDocumentPackage(error))
        return false;
    const std::weak_ptr<MyDocument> weak = std::static_pointer_cast<MyDocument>(shared_from_this());
    // The task holds the copy, the path and a weak pointer, and does not touch the model or the
    // package in memory.
    operationQueue().addOperation([copy, path, weak] {
        platform::Error writeError;
        const bool written = copy->writeToPath(path, &writeError);
        // The result goes back to the main queue, because it asks the document for its name and
        // its current autosave URL.
        platform::OperationQueue::mainQueue().addOperation([weak, path, written, writeError] {
            // Null when the document has gone meanwhile. The log then names the path, and the
            // written copy is removed.
            const auto document = weak.lock();
            if (!written)
                platform::log(QStringLiteral("Autosaving %1 failed: %2")
                                  .arg(document ? document->displayName() : path,
                                       writeError.localizedDescription()));
            // A save, a revert or closing took the autosaved copy away
            // while it was written: what was written belongs to no one.
            if (!document || document->autosavedContentsFileURL() != QUrl::fromLocalFile(path)) {
                // Only a real folder is deleted with its contents; a link or a plain file at that
                // path is left alone.
                const QFileInfo info(path);
                if (info.isDir() && !info.isSymLink())
                    QDir(path).removeRecursively();
            }
        });
    });
    return true;
}

// Replaces the package in memory with a fresh reading of the document's own file. If that reading
// fails, the old package stays in place and the error is passed on.
bool MyDocument::reloadDocumentPackage(platform::Error *error)
{
    const QUrl url = fileURL();
    // A document without a package or without a file has nothing to read again, and this counts as
    // success.
    if (!documentFileWrapper() || url.isEmpty())
        return true;
    platform::Error readError;
    const platform::FileWrapperPtr package =
        platform::FileWrapper::readFromPath(url.toLocalFile(), &readError);
    if (!package) {
        platform::log(QStringLiteral("MyDocument: Could not reload document package: %1")
                          .arg(readError.localizedDescription()));
        platform::setError(error, readError);
        return false;
    }
    // The media must move before the new package is set, because documentFileWrapper() still
    // answers the old one here. Reversed, the package would be merged with itself and the unsaved
    // media would be lost.
    keepMediaHeldInMemory(documentFileWrapper(), package, url.toLocalFile());
    setDocumentFileWrapper(package);
    return true;
}

// Marks the current-date and save-date fields in the document's texts as out of date. It runs
// after a save that went through the base class.
void MyDocument::updateTextFields()
{
    // The qualifier is needed: inside its own initializer the plain name would mean the new
    // variable, not the method.
    const auto model = this->model();
    const auto generator = VRNDateTextGenerator::sharedHandler();
    if (!model || !generator)
        return;
    // The fields are the storage's: one layout manager of each walks them.
    for (const auto &storage : KPLTextFrameTypeHandler::textStoragesOfDocument(*model))
        for (const auto &manager : storage->layoutManagers())
            if (const auto layoutManager = std::dynamic_pointer_cast<VRNLayoutManager>(manager)) {
                for (const qint64 subType : {qint64(VRNDateTextGenerator::CurrentDate),
                                             qint64(VRNDateTextGenerator::SaveDate)})
                    layoutManager->invalidateTextFieldsOfTextReplacementGenerator(generator.get(),
                                                                                  subType, false);
                // This leaves only the loop over the layout managers, and the next storage
                // follows. Managers of another class are passed over, so the first
                // VRNLayoutManager found does the work.
                break;
            }
}

QStringList MyDocument::writableTypesForSaveOperation(platform::SaveOperationType) const
{
    // The list is the same for each kind of save. The template type has to be in it because the
    // template actions save with it.
    return {SorvinaDocumentType, SorvinaTemplateType};
}

void MyDocument::makeWindowControllers()
{
    // A second call must not open another window beside the first. Further windows come from the
    // method below, which has no such check.
    if (!windowControllers().empty())
        return;
    const auto domain = documentDomainUI();
    // The domain names the editor to open, so a window cannot be made without one.
    PLATFORM_ASSERT(domain != nullptr,
                    QStringLiteral("Domain has to conform to VRNDocumentDomainUIProtocol"));
    addWindowControllerWithEditorViewControllerIdentifier(
        domain->identifierOfPreferredEditorViewControllerForDocument(*this));
}

platform::WindowControllerPtr
MyDocument::addWindowControllerWithEditorViewControllerIdentifier(const QString &identifier)
{
    // Each call makes a new window controller for the given editor, adds it to the document and
    // returns it, so one document can have several windows.
    auto controller = platform::create<VRNSvDocumentEditorWindowController>(identifier);
    addWindowController(controller);
    return controller;
}
