#pragma once

#include "Views/VRNPageEditView/VRNPageEditView.h"

#include "Documents/ViewController.h"
#include "Foundation/NotificationCenter.h"
#include "Interface/TableView.h"

#include <memory>

class VRNDocument;
class VRNKPLPageLayoutManagerViewModel;

namespace platform {
class Button;
class ScrollView;
} // namespace platform

// The pages of a document at a glance: its master spreads in a list (a
// miniature of each spread's pages, its colour tag and its name, renamed in
// place) with New, Edit and Remove, also in the list's context menu with
// Rename, and below it the page overview of the layout pages. The list
// follows the spread shown in the master-page editor, and a document
// reverted to its saved version shows its newly loaded masters.
// Master spreads dragged from the list onto pages apply to the pages under
// the pointer; pages dragged in the overview move. Every change goes
// through the page view models or one command: one undo step each. Main
// thread.
class VRNPageOverviewViewController : public platform::ViewController,
                                      public platform::TableViewDataSource,
                                      public platform::TableViewDelegate,
                                      public VRNPageEditViewDelegate
{
    PLATFORM_OBJECT(VRNPageOverviewViewController, platform::ViewController)

    VRNPageOverviewViewController() = default;
    ~VRNPageOverviewViewController() override;

    static std::shared_ptr<VRNPageOverviewViewController>
    createForDocument(const std::shared_ptr<VRNDocument> &document);
    std::shared_ptr<VRNDocument> document() const { return m_document.lock(); }
    std::shared_ptr<VRNKPLPageLayoutManagerViewModel> masterViewModel() const
    {
        return m_masterViewModel;
    }

    // Re-reads the masters and the pages.
    void reloadData();

    // The rows an action works on: the selected rows, or the clicked row
    // alone when it is not selected.
    platform::IndexSet rowsToProcess() const;
    bool validateAction(const QString &action) const;
    bool validateUserInterfaceItem(const platform::UserInterfaceItem &item) override;
    void newMasterPage(platform::Object *sender);
    void editMasterPage(platform::Object *sender);
    // Starts editing the name of the one row acted on, its text selected.
    void renameMasterPage(platform::Object *sender);
    void removeMasterPage(platform::Object *sender);

    std::shared_ptr<platform::TableView> masterTable() const { return m_table; }
    std::shared_ptr<VRNPageEditView> pageEditView() const { return m_overview; }
    std::shared_ptr<platform::Button> newButton() const { return m_newButton; }
    std::shared_ptr<platform::Button> editButton() const { return m_editButton; }
    std::shared_ptr<platform::Button> removeButton() const { return m_removeButton; }
    // The drag payload of the master rows: their spreads' UUIDs with the
    // model's as owner.
    QByteArray masterDragPayload(const platform::IndexSet &rows) const;

    // --- table
    int numberOfRowsInTableView(platform::TableView &) override;
    QVariant objectValueForTableColumn(platform::TableView &, platform::TableColumn *column,
                                       int row) override;
    QImage imageForTableColumn(platform::TableView &, platform::TableColumn *column,
                               int row) override;
    void setObjectValue(platform::TableView &, const QVariant &value, platform::TableColumn *column,
                        int row) override;
    bool writeRowsWithIndexes(platform::TableView &, const platform::IndexSet &rows,
                              platform::Pasteboard &pasteboard) override;
    void selectionDidChange(platform::TableView &) override;

    // --- overview
    bool pageEditViewMovePages(VRNPageEditView &, const QList<KPLPageRepresentationPtr> &pages,
                               qint64 toIndex, qint64 side) override;
    bool pageEditViewApplyMasterContainer(VRNPageEditView &, const KPLPageContainerPtr &master,
                                          const platform::Range &globalPageIndexes) override;

protected:
    void loadView() override;

private:
    // Takes the document's model afresh when it is not the one shown (after
    // a revert).
    void followDocumentModel();
    // Selects the row of the master spread a master-page editor shows.
    void followCurrentEditorObject(const platform::ObjectPtr &editorView);
    KPLPageLayoutManagerPtr masterManager() const;
    KPLPageLayoutManagerPtr layoutManager() const;
    KPLPageContainerPtr masterAtRow(int row) const;
    void updateButtons();

    std::weak_ptr<VRNDocument> m_document;
    std::shared_ptr<VRNKPLPageLayoutManagerViewModel> m_masterViewModel;
    std::shared_ptr<VRNKPLPageLayoutManagerViewModel> m_layoutViewModel;
    std::shared_ptr<platform::TableView> m_table;
    std::shared_ptr<platform::ScrollView> m_scroll;
    std::shared_ptr<VRNPageEditView> m_overview;
    std::shared_ptr<platform::Button> m_newButton;
    std::shared_ptr<platform::Button> m_editButton;
    std::shared_ptr<platform::Button> m_removeButton;
};
