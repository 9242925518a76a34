#pragma once

#include "AppKit/Inspectors/VRNInspectorPane.h"

#include "Foundation/NotificationCenter.h"
#include "Interface/TableView.h"
#include "Runtime/IndexSet.h"

#include <QImage>

class DDVEditDocumentLayerDialogController;
class KPLDoc;
class KPLDocumentLayer;
class VRNKPLDocumentLayerManagerViewModel;
class VRNKPLDocumentLayerViewModel;

extern const QString DDVLayerInspectorPaneIdentifier;      // "DDVLayerInspectorPane"
extern const QString DDVLayerInspectorPaneLayerPboardType; // "DDVLayerInspectorPaneLayerPboardType"

// The layers pane of the document inspector: the document's layers, topmost
// first (the reverse of the model's order), each with a marker for the
// active layer (a pencil; a barred circle when that layer is protected).
// Selecting one row makes its layer active (not undoable); rows dragged
// between other rows move their layers with one undoable command; new and
// remove work on the selection (or on the row of a context click).
class DDVLayerInspectorPane : public VRNInspectorPaneController,
                              public platform::TableViewDataSource,
                              public platform::TableViewDelegate
{
    PLATFORM_OBJECT(DDVLayerInspectorPane, VRNInspectorPaneController)

    DDVLayerInspectorPane();
    ~DDVLayerInspectorPane() override;
    void init() override;

    QString paneIdentifier() const override;
    void inspectDocument(const std::shared_ptr<platform::Document> &document) override;

    std::shared_ptr<KPLDoc> inspectedDocumentModel() const { return m_model; }
    std::shared_ptr<VRNKPLDocumentLayerManagerViewModel> documentLayerManagerViewModel() const
    {
        return m_managerViewModel;
    }
    std::shared_ptr<platform::TableView> layerTable() const { return m_table; }

    // The rows: the document layer view models, topmost first.
    QList<std::shared_ptr<VRNKPLDocumentLayerViewModel>> arrangedViewModels() const;
    // The model index of a row (n - 1 - row), and the model's destination
    // index of a drop above a row (n - row).
    static qint64 modelIndexOfRow(qint64 row, qint64 count) { return count - 1 - row; }
    static qint64 destinationIndexOfDropRow(qint64 row, qint64 count) { return count - row; }

    const platform::IndexSet &indexesOfSelectedLayers() const { return m_selectedRows; }
    // One row makes its layer the active one.
    void setIndexesOfSelectedLayers(const platform::IndexSet &rows);
    // The rows actions work on: the selection, or a context-clicked row
    // outside it alone.
    platform::IndexSet indexesToProcess() const;

    // Moves the layers of the rows so that they stand above the drop row
    // (a row of the table, the row count below the last), as one command
    // named "MoveDocumentLayer"; false (the error presented) when refused.
    bool moveRowsAboveRow(const platform::IndexSet &rows, int dropRow, platform::Error *error);

    // Edits the layers in the layer dialog as one undo step named "Layer
    // Changed"; a cancelled dialog undoes what it changed and leaves no
    // step. False with the error of ending or aborting the sequence.
    bool showEditDocumentLayerDialogWithDocumentLayerViewModels(
        const QList<std::shared_ptr<VRNKPLDocumentLayerViewModel>> &viewModels,
        platform::Error *error);
    // The rows to act on in the dialog; a protected layer among them beeps.
    void editLayer(platform::Object *sender);
    void handleTableViewDoubleClick(platform::Object *sender);

    void newLayer(platform::Object *sender);
    void removeLayer(platform::Object *sender);
    bool validateUserInterfaceItem(const platform::UserInterfaceItem &item);

    // The markers: active, active and protected, none.
    const QImage &activeLayerImage() const { return m_activeImage; }
    const QImage &activeLayerImageProtected() const { return m_activeProtectedImage; }

    // Table data source and delegate.
    int numberOfRowsInTableView(platform::TableView &table) override;
    QVariant objectValueForTableColumn(platform::TableView &table, platform::TableColumn *column,
                                       int row) override;
    QImage imageForTableColumn(platform::TableView &table, platform::TableColumn *column,
                               int row) override;
    void setObjectValue(platform::TableView &table, const QVariant &value,
                        platform::TableColumn *column, int row) override;
    bool writeRowsWithIndexes(platform::TableView &table, const platform::IndexSet &rows,
                              platform::Pasteboard &pasteboard) override;
    unsigned validateDrop(platform::TableView &table, const platform::DraggingInfo &info,
                          platform::TableView *source, int row) override;
    bool acceptDrop(platform::TableView &table, const platform::DraggingInfo &info,
                    platform::TableView *source, int row) override;
    void selectionDidChange(platform::TableView &table) override;

    void observeValueForKeyPath(const QString &keyPath, platform::Object *object,
                                const platform::KeyValueChange &change, void *context) override;

protected:
    void loadView() override;

private:
    void followModel(const std::shared_ptr<KPLDoc> &model);
    void observeRows();
    void stopObservingRows();
    // Shows the rows again, the active layer's row selected.
    void reloadRows();
    // Shows the rows' texts and markers again (all rows when their number
    // changed).
    void refreshRows();
    void presentError(const platform::Error &error) const;
    void editRows(const QList<std::shared_ptr<VRNKPLDocumentLayerViewModel>> &rows);

    std::shared_ptr<KPLDoc> m_model;
    std::shared_ptr<VRNKPLDocumentLayerManagerViewModel> m_managerViewModel;
    std::shared_ptr<platform::TableView> m_table;
    QList<platform::ObjectPtr> m_observedRows;
    platform::IndexSet m_selectedRows;
    QImage m_activeImage;
    QImage m_activeProtectedImage;
    bool m_reloading = false;
    std::shared_ptr<platform::NotificationCenter> m_observedCenter;
    platform::NotificationCenter::ObserverToken m_activeLayerObserver;
    std::shared_ptr<DDVEditDocumentLayerDialogController> m_dialog;
};
