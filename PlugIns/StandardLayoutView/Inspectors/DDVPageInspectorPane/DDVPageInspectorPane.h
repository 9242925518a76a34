#pragma once

#include "AppKit/Inspectors/VRNInspectorPane.h"

#include "Foundation/NotificationCenter.h"
#include "Interface/Menu.h"
#include "Interface/TableView.h"
#include "Runtime/IndexSet.h"

#include <QPointer>

class QPoint;

class KPLDoc;
class VRNDocumentDomainProtocol;
class VRNDocumentDomainUIProtocol;
class KPLPageLayoutManager;
class KPLPageRepresentation;
namespace platform {
class Button;
class PopUpButton;
} // namespace platform

extern const QString DDVPageInspectorPaneIdentifier;      // "DDVPageInspectorPane"
extern const QString DDVPageInspectorMovePagesIdentifier; // "DDVPageInspectorMovePagesIdentifier"

// The pages pane of the document inspector: the layout pages of the
// inspected document in their order. Selected pages dragged elsewhere in
// the list move there, after an alert the user may turn off, as one
// undoable "MovePages" command; a drop that would leave them where they are
// does nothing. Adding, removing and editing pages and the document's page
// parameters belong to the document's domain: the pane asks it and hands
// the work over (its dialogs, its commands). A double click on a page shows
// it in the document window, switching to the layout page editor when the
// window shows other pages (Option zooms it to fit). Beside the pages the
// master spreads are listed by name; a double click on one shows it in the
// master page editor.
//
// While a document is inspected the pane listens to the model changes of
// its pages, spreads and page sequence on that document's lazy notification
// centre; the listening moves with every switch to another document.
class DDVPageInspectorPane : public VRNInspectorPaneController,
                             public platform::TableViewDataSource,
                             public platform::TableViewDelegate
{
    PLATFORM_OBJECT(DDVPageInspectorPane, VRNInspectorPaneController)

    DDVPageInspectorPane();
    ~DDVPageInspectorPane() override;
    void init() override;

    QString paneIdentifier() const override;
    void inspectDocument(const std::shared_ptr<platform::Document> &document) override;

    std::shared_ptr<KPLDoc> inspectedDocumentModel() const { return m_model; }
    std::shared_ptr<KPLPageLayoutManager> layoutPageManager() const;
    std::shared_ptr<platform::TableView> pageTable() const { return m_table; }
    std::shared_ptr<platform::TableView> masterTable() const { return m_masterTable; }
    std::shared_ptr<KPLPageLayoutManager> masterPageManager() const;
    // The model-change observations held now (one set per inspected
    // document, none without one).
    int modelObserverCount() const { return int(m_modelObservers.size()); }

    // The pages of the selected rows, in order.
    QList<std::shared_ptr<KPLPageRepresentation>> selectedPages() const;
    // Moves the pages to the index of the page list; nothing when the index
    // lies inside the selected range or directly after it. Otherwise asks
    // first, then moves with one command.
    void movePages(const QList<std::shared_ptr<KPLPageRepresentation>> &pages,
                   const platform::Range &selectedRange, qint64 index);

    std::shared_ptr<VRNDocumentDomainProtocol> documentDomain() const { return m_domain; }
    std::shared_ptr<platform::Button> addButton() const { return m_addButton; }
    std::shared_ptr<platform::Button> removeButton() const { return m_removeButton; }
    std::shared_ptr<platform::PopUpButton> actionButton() const { return m_actionButton; }

    // The page menu (context menu and action button), in its order; every
    // item has the pane as target.
    QList<platform::MenuItemPtr> contextMenuItemsForPages();
    void newPage(platform::Object *sender);
    void removePage(platform::Object *sender);
    void removePageRange(platform::Object *sender);
    void editPages(platform::Object *sender);
    void editPageNumbering(platform::Object *sender);
    void editGlobalPageParameter(platform::Object *sender);
    void selectAllPages(platform::Object *sender);
    void deselectAllPages(platform::Object *sender);
    void handleTableViewDoubleClick(platform::Object *sender);
    // The master spread of the master table's first selected row made the
    // current one of the document window, in the master page editor when
    // the window shows other pages; a beep without a selected row.
    void handleMasterTableViewDoubleClick(platform::Object *sender);
    // The action button's chosen item.
    void performPageAction(platform::Object *sender);
    bool validateUserInterfaceItem(const platform::UserInterfaceItem &item);
    // The domain may remove the selected pages (and offers to).
    bool canRemovePages() const;
    // Makes the page the current one of the inspected document window,
    // switching to the layout page editor when needed.
    void showPageInDocumentWindow(const std::shared_ptr<KPLPageRepresentation> &page,
                                  bool zoomToFit);
    // The add and remove buttons and the action menu follow the document,
    // its domain and the selection.
    void updateUI();

    int numberOfRowsInTableView(platform::TableView &table) override;
    QVariant objectValueForTableColumn(platform::TableView &table, platform::TableColumn *column,
                                       int row) override;
    bool writeRowsWithIndexes(platform::TableView &table, const platform::IndexSet &rows,
                              platform::Pasteboard &pasteboard) override;
    unsigned validateDrop(platform::TableView &table, const platform::DraggingInfo &info,
                          platform::TableView *source, int row) override;
    bool acceptDrop(platform::TableView &table, const platform::DraggingInfo &info,
                    platform::TableView *source, int row) override;
    void selectionDidChange(platform::TableView &table) override;

protected:
    void loadView() override;

private:
    void beginObserving();
    void endObserving();
    void reloadPages();
    VRNDocumentDomainUIProtocol *domainUI() const;
    void hookTableWidget();
    void showContextMenuAt(const QPoint &point);

    std::shared_ptr<KPLDoc> m_model;
    std::shared_ptr<platform::TableView> m_table;
    std::shared_ptr<platform::TableView> m_masterTable;
    std::shared_ptr<VRNDocumentDomainProtocol> m_domain;
    std::shared_ptr<platform::Button> m_addButton;
    std::shared_ptr<platform::Button> m_removeButton;
    std::shared_ptr<platform::PopUpButton> m_actionButton;
    platform::MenuPtr m_contextMenu;
    QPointer<QObject> m_hookedWidget;
    std::shared_ptr<platform::NotificationCenter> m_observedCenter;
    QList<platform::NotificationCenter::ObserverToken> m_modelObservers;
};
