#pragma once

#include "AppKit/Inspectors/VRNInspectorPane.h"

#include "Foundation/NotificationCenter.h"
#include "Interface/Menu.h"
#include "Interface/TableView.h"
#include "Runtime/IndexSet.h"

#include <QImage>
#include <QPointer>

class DDVEditDocumentLayerDialogController;
class QPoint;
class KPLDoc;
class KPLDocumentLayer;
class VRNKPLDocumentLayerManagerViewModel;
class VRNKPLDocumentLayerViewModel;

extern const QString DDVLayerInspectorPaneIdentifier;      // "DDVLayerInspectorPane"
extern const QString DDVLayerInspectorPaneLayerPboardType; // "DDVLayerInspectorPaneLayerPboardType"

// The layers pane of the document inspector: the document's layers, topmost
// first (the reverse of the model's order), each with a marker for the
// active layer (a pencil; a barred circle when that layer is protected), its
// colour label, and whether it is shown and protected (a click in those
// columns switches them, one undo step each). Selecting one row makes its
// layer active (not undoable); rows dragged between other rows move their
// layers with one undoable command; new, edit, rename and remove work on the
// selection (or on the row of a context click alone).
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

    // A new layer, named "Layer 1" (the number counted on while taken), goes
    // directly above the last selected row (at the bottom without one) and
    // becomes the active layer; the layer dialog shows it first. OK leaves
    // one undo step, Cancel takes the layer back and leaves none.
    void newLayer(platform::Object *sender);
    // Runs the layer dialog on a layer; true when it ended with OK.
    bool showNewDocumentLayerDialogWithDocumentLayer(
        const std::shared_ptr<KPLDocumentLayer> &documentLayer);
    void removeLayer(platform::Object *sender);
    // Starts editing the name of the first row to act on, its text selected.
    void renameLayer(platform::Object *sender);
    // Show or hide, protect or unprotect the layers of the rows to act on:
    // all take the opposite of the first one's state, as one undo step.
    void toggleLayerVisibility(platform::Object *sender);
    void toggleLayerProtection(platform::Object *sender);
    // Sets "visible" or "protected" of the layers of the rows as one undo
    // step; rows already so are left alone. False when nothing changed.
    bool setLayerFlagOfRows(const platform::IndexSet &rows, const QString &key, bool on);
    bool validateUserInterfaceItem(const platform::UserInterfaceItem &item);
    // The context menu of a row (-1 for none): the items that would act,
    // with the pane as target.
    platform::MenuPtr contextMenuForRow(int row);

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
    // Clicks in the flag columns and context clicks reach the pane through
    // the table's widget, hooked once it is made.
    void hookTableWidget();
    void tableCellClicked(int row, int column);
    void showContextMenuAt(const QPoint &point);

    std::shared_ptr<KPLDoc> m_model;
    std::shared_ptr<VRNKPLDocumentLayerManagerViewModel> m_managerViewModel;
    std::shared_ptr<platform::TableView> m_table;
    QList<platform::ObjectPtr> m_observedRows;
    platform::IndexSet m_selectedRows;
    QImage m_activeImage;
    QImage m_activeProtectedImage;
    QImage m_visibleImages[2];   // hidden, shown
    QImage m_protectedImages[2]; // open, protected
    bool m_reloading = false;
    int m_contextRow = -1; // the row of the open context menu
    QPointer<QObject> m_hookedWidget;
    platform::MenuPtr m_contextMenu;
    std::shared_ptr<platform::NotificationCenter> m_observedCenter;
    platform::NotificationCenter::ObserverToken m_activeLayerObserver;
    std::shared_ptr<DDVEditDocumentLayerDialogController> m_dialog;
};
