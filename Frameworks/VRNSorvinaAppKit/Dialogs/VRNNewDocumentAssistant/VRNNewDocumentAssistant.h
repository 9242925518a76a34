#pragma once

#include "Documents/WindowController.h"
#include "Interface/TableView.h"
#include "Runtime/Error.h"

#include <QHash>
#include <QImage>
#include <QUrl>

#include <memory>

class VRNTemplateLibrary;

namespace platform {
class OperationQueue;
class Button;
class PopUpButton;
class TextField;
} // namespace platform

// The template chooser: a sidebar of template categories read from the
// user's custom templates folder (the folder as a group, "All",
// "Uncategorized" and one category per sub-folder at any depth, shown flat)
// and the templates of the selected category that belong to the selected
// document domain. Choose opens the selected templates as untitled copies;
// a double-click opens one; Blank Document runs the new-blank-document
// assistant. The templates show as a grid of their thumbnails.
//
// While it runs, the user edits the folder through it: new, renamed and
// trashed categories, renamed and trashed templates (a name with "/" is
// refused, a taken name fails with the file-exists error, the extension
// stays). Every edit acts on disk at once; the lists are read anew at the
// next run.
//
// Rename mode (an initial editing file set, as after Save as Template):
// the chooser opens with that template selected and its name being edited;
// Choose then opens nothing and ends rename mode.
//
// One instance (sharedAssistant). Main thread.
class VRNNewDocumentAssistant : public platform::WindowController,
                                public platform::TableViewDataSource,
                                public platform::TableViewDelegate
{
    PLATFORM_OBJECT(VRNNewDocumentAssistant, platform::WindowController)

public:
    static constexpr long ChooseResponse = 1;
    static constexpr long CancelResponse = 0;
    static constexpr long AbortResponse = -1001;

    VRNNewDocumentAssistant();
    ~VRNNewDocumentAssistant() override;

    static std::shared_ptr<VRNNewDocumentAssistant> sharedAssistant();

    QString initialGroupIdentifier() const { return m_initialGroupIdentifier; }
    void setInitialGroupIdentifier(const QString &identifier)
    {
        m_initialGroupIdentifier = identifier;
    }
    QUrl initialEditingFileURL() const { return m_initialEditingFileURL; }
    void setInitialEditingFileURL(const QUrl &url) { m_initialEditingFileURL = url; }

    // ChooseResponse, CancelResponse, or AbortResponse when the custom
    // templates folder is missing or cannot be read (nothing is shown).
    long runModal();
    // Reads the folder into the lists again.
    bool reloadData(platform::Error *error);

    void loadTemplateDocument(platform::Object *sender);
    void loadTemplate(platform::Object *sender);
    void createBlankDocument(platform::Object *sender);
    void cancel(platform::Object *sender);
    void selectedDomainChanged(platform::Object *sender);

    void createFolder(platform::Object *sender);
    void renameFolder(platform::Object *sender);
    void deleteFolders(platform::Object *sender);
    void renameTemplate(platform::Object *sender);
    void deleteTemplates(platform::Object *sender);
    void deleteSelection(platform::Object *sender);
    // The rename and delete commands need user categories only: false when
    // a fixed category (or the group) is among the rows; an empty list may.
    bool canEditFoldersOfRows(const QList<int> &sidebarRows) const;
    bool canRenameFoldersOfItems(const QList<int> &sidebarRows) const
    {
        return canEditFoldersOfRows(sidebarRows);
    }
    bool canDeleteFoldersOfItems(const QList<int> &sidebarRows) const
    {
        return canEditFoldersOfRows(sidebarRows);
    }
    // A right click on a template selects it alone, so that the commands of
    // its context menu act on the template clicked.
    void templateCollectionViewItemRightClick(int row);
    bool validateUserInterfaceItem(const platform::UserInterfaceItem &item) override;

    // The sidebar: row 0 the group (the folder), then the categories.
    std::shared_ptr<platform::TableView> sidebar() const { return m_sidebar; }
    std::shared_ptr<platform::TableView> templateList() const { return m_templateList; }
    std::shared_ptr<platform::PopUpButton> domainPopUp() const { return m_domainPopUp; }
    std::shared_ptr<platform::TextField> heading() const { return m_heading; }
    std::shared_ptr<platform::Button> chooseButton() const { return m_chooseButton; }
    std::shared_ptr<platform::Button> blankDocumentButton() const { return m_blankButton; }
    std::shared_ptr<platform::Button> cancelButton() const { return m_cancelButton; }
    std::shared_ptr<VRNTemplateLibrary> library() const { return m_library; }
    // The selected category's index in the library, or -1.
    int selectedCategory() const;
    // Selects the category (library index) in the sidebar.
    void selectCategory(int index);
    // What the template list shows: file paths in order.
    QStringList shownTemplatePaths() const;
    // Starts the in-place edit of a sidebar row's or a template row's name.
    void editNameInRow(platform::TableView &table, int row);

    // ---- Both lists
    int numberOfRowsInTableView(platform::TableView &table) override;
    QVariant objectValueForTableColumn(platform::TableView &table, platform::TableColumn *,
                                       int row) override;
    void setObjectValue(platform::TableView &table, const QVariant &value, platform::TableColumn *,
                        int row) override;
    // A template's thumbnail: the picture saved in its package, or a blank
    // page for one that has none.
    QImage imageForTableColumn(platform::TableView &table, platform::TableColumn *,
                               int row) override;
    bool shouldSelectRow(platform::TableView &table, int row) override;
    // Templates are dragged onto a user category to move their files into
    // its folder; only drags from the template list itself are taken.
    bool writeRowsWithIndexes(platform::TableView &table, const platform::IndexSet &rows,
                              platform::Pasteboard &pasteboard) override;
    unsigned validateDrop(platform::TableView &table, const platform::DraggingInfo &info,
                          platform::TableView *source, int row) override;
    bool acceptDrop(platform::TableView &table, const platform::DraggingInfo &info,
                    platform::TableView *source, int row) override;
    void selectionDidChange(platform::TableView &table) override;

protected:
    void loadWindow() override;

private:
    void refilter();
    QImage thumbnailOfTemplate(const QString &path);
    void endRun(long response);
    bool endEditing();
    bool openTemplates(const QList<QString> &paths, platform::Error *error);
    void presentError(const platform::Error &error);
    bool confirmDeletion(const QString &formatKey, const QString &name);
    // The sidebar rows a category command acts on: the clicked row when the
    // command comes from the sidebar's context menu and the row lies
    // outside the selection, else the selected rows.
    QList<int> sidebarRowsToProcess(const void *sender) const;
    // The user category a drag over the sidebar points at (a library
    // index), or -1; and the dragged template files.
    int dropCategory(const platform::DraggingInfo &info, platform::TableView *source) const;
    static QStringList draggedPaths(const platform::DraggingInfo &info);

    QString m_initialGroupIdentifier;
    QUrl m_initialEditingFileURL;
    std::shared_ptr<VRNTemplateLibrary> m_library;
    QStringList m_shownPaths;
    QHash<QString, QImage> m_thumbnails; // by template path, for one run
    // Thumbnails are read on this queue; a blank page stands in until one
    // arrives. Answers of an earlier listing (another generation) are
    // dropped.
    std::unique_ptr<platform::OperationQueue> m_thumbnailQueue;
    quint64 m_thumbnailGeneration = 0;
    int m_shownCategory = -1;
    std::shared_ptr<platform::TableView> m_sidebar;
    std::shared_ptr<platform::TableView> m_templateList;
    std::shared_ptr<platform::PopUpButton> m_domainPopUp;
    std::shared_ptr<platform::TextField> m_heading;
    std::shared_ptr<platform::Button> m_chooseButton;
    std::shared_ptr<platform::Button> m_blankButton;
    std::shared_ptr<platform::Button> m_cancelButton;
    bool m_running = false;
};
