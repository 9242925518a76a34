#pragma once

#include "AppKit/Inspectors/VRNInspectorPane.h"

#include "Foundation/NotificationCenter.h"
#include "Interface/TableView.h"
#include "Runtime/IndexSet.h"

class KPLDoc;
class KPLPageLayoutManager;
class KPLPageRepresentation;

extern const QString DDVPageInspectorPaneIdentifier;      // "DDVPageInspectorPane"
extern const QString DDVPageInspectorMovePagesIdentifier; // "DDVPageInspectorMovePagesIdentifier"

// The pages pane of the document inspector: the layout pages of the
// inspected document in their order. Selected pages dragged elsewhere in
// the list move there, after an alert the user may turn off, as one
// undoable "MovePages" command; a drop that would leave them where they are
// does nothing.
//
// While a document is inspected the pane listens to the model changes of
// its pages, spreads and page sequence on that document's lazy notification
// centre; the listening moves with every switch to another document.
class DDVPageInspectorPane : public VRNInspectorPaneController, public platform::TableViewDataSource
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

    int numberOfRowsInTableView(platform::TableView &table) override;
    QVariant objectValueForTableColumn(platform::TableView &table, platform::TableColumn *column,
                                       int row) override;
    bool writeRowsWithIndexes(platform::TableView &table, const platform::IndexSet &rows,
                              platform::Pasteboard &pasteboard) override;
    unsigned validateDrop(platform::TableView &table, const platform::DraggingInfo &info,
                          platform::TableView *source, int row) override;
    bool acceptDrop(platform::TableView &table, const platform::DraggingInfo &info,
                    platform::TableView *source, int row) override;

protected:
    void loadView() override;

private:
    void beginObserving();
    void endObserving();
    void reloadPages();

    std::shared_ptr<KPLDoc> m_model;
    std::shared_ptr<platform::TableView> m_table;
    std::shared_ptr<platform::NotificationCenter> m_observedCenter;
    QList<platform::NotificationCenter::ObserverToken> m_modelObservers;
};
