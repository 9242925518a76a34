#pragma once

#include "DocumentSystem/VRNSorvinaAppDocument/VRNSorvinaAppDocument.h"

class VRNAbstractDialogWindowController;

// The document of every open document and template of the program: it reads
// and writes the document package through MyDocumentLoader, keeps the
// package in memory in step with its file after each save, and opens its
// window with the editor its domain prefers.
//
// A package of the older layout (without Contents/Info.plist) is read into
// memory like any other and gains the current layout when the user saves
// it: opening never writes to the user's files.
//
// Read on a worker thread (the platform's concurrent reading); everything
// else on the main thread.
class VRNPageOverviewViewController;
namespace platform {
class Window;
}

class MyDocument : public VRNSorvinaAppDocument
{
    PLATFORM_OBJECT(MyDocument, VRNSorvinaAppDocument)

    MyDocument();
    ~MyDocument() override;

    bool readFromURL(const QUrl &url, const QString &typeName, platform::Error *error) override;
    bool readFromFileWrapper(const platform::FileWrapperPtr &wrapper, const QString &typeName,
                             platform::Error *error) override;
    platform::FileWrapperPtr fileWrapperOfType(const QString &typeName,
                                               platform::Error *error) override;
    bool writeToURL(const QUrl &url, const QString &typeName, platform::SaveOperationType operation,
                    const QUrl &originalURL, platform::Error *error) override;
    // Every type the program writes, whatever the operation.
    QStringList writableTypesForSaveOperation(platform::SaveOperationType operation) const override;

    // A window with the editor the document's domain prefers, when the
    // document has none yet.
    void makeWindowControllers() override;
    platform::WindowControllerPtr
    addWindowControllerWithEditorViewControllerIdentifier(const QString &identifier);

    // ---- Actions (MyDocument.Actions.cpp)
    // Asks whether to add the document to the user's templates, to save it
    // as a template elsewhere, or to cancel; the document keeps its own file.
    void saveDocumentAsTemplate(platform::Object *sender);
    // Saves a copy of the document in the template type into the user's
    // custom templates folder under a free name made from its display name;
    // answers the template's URL (empty with the error when it was not saved).
    QUrl addToTemplates(platform::Error *error);
    // Asks for a place and saves a copy there in the template type; false
    // when the user cancelled or the save failed (the error says why).
    bool saveTemplateToChosenPlace(platform::Error *error);
    // The document setup of the document's domain, as a sheet on the
    // document's window (modal without one); a beep when the domain offers
    // none or a sheet is shown already.
    void showDocumentSetup(platform::Object *sender);
    // The domain's insert-pages dialog, proposing the last page, and its
    // remove-pages dialog; a beep when the domain offers none.
    void insertPages(platform::Object *sender);
    // The domain's edit-pages dialog for every layout page.
    void editAllPages(platform::Object *sender);
    void removePageRange(platform::Object *sender);
    // The page-numbering dialog as a sheet on the document's window.
    void showPageNumbering(platform::Object *sender);
    // The domain's document-parameter dialog (page layout, format, borders
    // and columns of every page); a beep when it offers none.
    void editDocumentParameters(platform::Object *sender);
    // The domain's new-master-page dialog; a beep when it offers none.
    void newMasterPage(platform::Object *sender);
    // The document's pages panel (master pages and the page overview), made
    // on first use, brought to the front; closed with the document.
    void showPageOverview(platform::Object *sender);
    std::shared_ptr<VRNPageOverviewViewController> pageOverview() const { return m_pageOverview; }
    void close() override;
    // Saving under a new name clears the change count: the pages panel
    // follows the name.
    void updateChangeCount(platform::DocumentChangeType change) override;
    // The dialog that shows the setup, made on first use and kept.
    std::shared_ptr<VRNAbstractDialogWindowController> documentSetupDialog();
    bool validateUserInterfaceItem(const platform::UserInterfaceItem &item) override;

    // A free name in the folder for proposed: proposed itself, else
    // "base 2.ext", "base 3.ext" ... Every entry of the folder, of any kind,
    // counts as taken. Empty with the error when the folder cannot be listed.
    static QString uniqueTemplateFileName(const QUrl &directory, const QString &proposed,
                                          platform::Error *error);

private:
    void retitlePageOverview();
    std::shared_ptr<VRNAbstractDialogWindowController> m_setupDialog;
    std::shared_ptr<VRNPageOverviewViewController> m_pageOverview;
    std::shared_ptr<platform::Window> m_pageOverviewPanel;
    // After a save elsewhere (a copy, an autosave) the package in memory is
    // read again from the document's own file.
    bool reloadDocumentPackage(platform::Error *error);
    // An autosave: the package is built now and written on the document's
    // queue.
    bool autosaveInBackground(const QUrl &url, const QString &typeName, platform::Error *error);
    // Date fields showing today or the file's save date take the new dates
    // after a write (not undoably).
    void updateTextFields();
};
