#pragma once

#include "AppKit/Inspectors/VRNInspectorPane.h"

#include "Foundation/NotificationCenter.h"
#include "Interface/Menu.h"
#include "Interface/TableView.h"
#include "Runtime/IndexSet.h"

#include <QPointer>

class QPoint;

class DDVEditNumberingStyleDialogController;
class KPLDoc;
class KPLGenericStyle;
class VRNKPLNumberingStyleManagerViewModel;
class VRNKPLNumberingStyleViewModel;

extern const QString DDVNumberingStyleInspectorPaneIdentifier; // "DDVNumberingStyleInspectorPane"

// The numbering styles pane of the document inspector: the numbering styles
// of the inspected document (the application-wide ones without a document),
// each row with its colour label. New, edit, rename, duplicate and remove
// work on the selection (or on the row of a context click alone), from the
// buttons and the context menu; every change is one undo step, and a
// cancelled edit dialog leaves none. Removing goes through the shared style
// removal dialog, which asks for a replacement of styles still in use.
class DDVNumberingStyleInspectorPane : public VRNInspectorPaneController,
                                       public platform::TableViewDataSource,
                                       public platform::TableViewDelegate
{
    PLATFORM_OBJECT(DDVNumberingStyleInspectorPane, VRNInspectorPaneController)

    DDVNumberingStyleInspectorPane();
    ~DDVNumberingStyleInspectorPane() override;
    void init() override;

    QString paneIdentifier() const override;
    // The pane never takes selected objects: it works on the document.
    const platform::Class &inspectsClass() const override;
    void inspectDocument(const std::shared_ptr<platform::Document> &document) override;

    std::shared_ptr<KPLDoc> inspectedDocumentModel() const { return m_model; }
    std::shared_ptr<VRNKPLNumberingStyleManagerViewModel> numberingStyleManagerViewModel() const
    {
        return m_managerViewModel;
    }
    std::shared_ptr<platform::TableView> styleTable() const { return m_table; }

    // The rows: one view model per style, in the manager's order.
    QList<std::shared_ptr<VRNKPLNumberingStyleViewModel>> arrangedViewModels() const;
    // The selection, or a context-clicked row outside it alone.
    platform::IndexSet indexesToProcess() const;

    void newStyle(platform::Object *sender);
    void editStyle(platform::Object *sender);
    void removeStyle(platform::Object *sender);
    void renameStyle(platform::Object *sender);
    void duplicateStyle(platform::Object *sender);
    void handleTableViewDoubleClick(platform::Object *sender);
    bool validateUserInterfaceItem(const platform::UserInterfaceItem &item);
    // The context menu of a row (-1 for none): the items that would act,
    // with the pane as target.
    platform::MenuPtr contextMenuForRow(int row);

    // Runs the dialog on a style not yet added; true when it was accepted.
    bool showNewNumberingStyleDialogWithStyle(const std::shared_ptr<KPLGenericStyle> &style);
    // Edits the styles in the dialog as one undo step named "Style Changed";
    // anything but OK undoes what the dialog changed and leaves no step.
    bool showEditNumberingStyleDialogWithNumberingStyleViewModels(
        const QList<std::shared_ptr<VRNKPLNumberingStyleViewModel>> &viewModels,
        platform::Error *error);
    // Duplicates the styles, in order, as one undo step; when one of them
    // fails, the duplicates made before it are undone and none stays.
    bool duplicateStyles(const QList<std::shared_ptr<KPLGenericStyle>> &styles,
                         platform::Error *error);

    int numberOfRowsInTableView(platform::TableView &table) override;
    QVariant objectValueForTableColumn(platform::TableView &table, platform::TableColumn *column,
                                       int row) override;
    QImage imageForTableColumn(platform::TableView &table, platform::TableColumn *column,
                               int row) override;
    void setObjectValue(platform::TableView &table, const QVariant &value,
                        platform::TableColumn *column, int row) override;

    void observeValueForKeyPath(const QString &keyPath, platform::Object *object,
                                const platform::KeyValueChange &change, void *context) override;

protected:
    void loadView() override;

private:
    void followModel(const std::shared_ptr<KPLDoc> &model);
    void beginObservingStyles();
    void endObservingStyles();
    void reloadRows();
    void hookTableWidget();
    void showContextMenuAt(const QPoint &point);
    void presentError(const platform::Error &error) const;
    void editViewModels(const QList<std::shared_ptr<VRNKPLNumberingStyleViewModel>> &rows);
    QList<std::shared_ptr<VRNKPLNumberingStyleViewModel>>
    viewModelsAtRows(const platform::IndexSet &rows) const;

    std::shared_ptr<KPLDoc> m_model;
    bool m_followed = false;
    std::shared_ptr<VRNKPLNumberingStyleManagerViewModel> m_managerViewModel;
    std::shared_ptr<platform::TableView> m_table;
    QList<platform::ObjectPtr> m_observedRows;
    std::shared_ptr<platform::NotificationCenter> m_observedCenter;
    platform::NotificationCenter::ObserverToken m_styleObserver;
    std::shared_ptr<DDVEditNumberingStyleDialogController> m_dialog;
    int m_contextRow = -1; // the row of the open context menu
    QPointer<QObject> m_hookedWidget;
    platform::MenuPtr m_contextMenu;
};
