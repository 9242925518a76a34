#pragma once

#include "AppKit/Inspectors/VRNInspectorPane.h"

#include "Foundation/NotificationCenter.h"
#include "Interface/TableView.h"

#include <QImage>
#include <QList>

#include <memory>

class KPLDoc;
class KPLTextContainerViewSharing;
class QORArrayController;
class DDVEditColorStyleDialogController;
class DDVEditGradationColorStyleDialogController;
class KPLGenericStyle;
class VRNKPLColorManagerViewModel;
class VRNKPLColorViewModel;
class VRNKPLFrameStyleManagerViewModel;
class VRNTextAttributeRunProxy;

namespace platform {
class Button;
class Menu;
class SegmentedControl;
} // namespace platform

extern const QString DDVColorStyleInspectorPaneIdentifier; // "DDVColorStyleInspectorPane"

// The colour list pane: the colours of the inspected document, filtered by
// where a click sends them. The destination is the selected frames (0) or
// the edited text (1); the hint picks fill, outline or shadow of frames,
// or foreground, outline (stroke) or shadow of text. Shadows take plain
// colours only, text takes no gradations. A click on a row applies its
// colour to the selected frames (or, with none selected, to the default
// frame style) or to the selected runs of the edited text, as one undo
// step. Destination and hint live in the user defaults (the document
// view's keys DDVColorDestinationKey and DDVColorDestinationHintKey).
//
// The list follows the selection: its chosen rows are the colours the
// selected frames (or, with none, the default frame style) use for the
// hint, or those of the selected runs of the edited text; for frames the
// colour panel shows the first of them. Each row shows the colour's label
// tag, swatch and name, a lock for a protected colour, and the image of its
// kind or colour space; the rows on screen are observed, so a new label,
// protection or look redraws the row. The list offers only the kinds of
// colour the document's domain allows.
class DDVColorStyleInspectorPane : public VRNInspectorPaneController,
                                   public platform::TableViewDataSource,
                                   public platform::TableViewDelegate
{
    PLATFORM_OBJECT(DDVColorStyleInspectorPane, VRNInspectorPaneController)

    DDVColorStyleInspectorPane();
    ~DDVColorStyleInspectorPane() override;
    void init() override;

    QString paneIdentifier() const override;
    // Each selected frame's controller once.
    QList<platform::ObjectPtr>
    filteredObjectsToInspect(const QList<platform::ObjectPtr> &objects) override;
    void inspectDocument(const std::shared_ptr<platform::Document> &document) override;
    // The list then selects the colours of the newly inspected frames.
    void inspectObjects(const QList<platform::ObjectPtr> &objects) override;

    unsigned colorDestination() const { return m_destination; }
    void setColorDestination(unsigned destination);
    unsigned colorDestinationHint() const { return m_hint; }
    void setColorDestinationHint(unsigned hint);
    // 0 frames (fill, outline), 1 frame shadows, 2 text, 3 text shadows.
    unsigned colorListType() const { return m_listType; }
    // The colour types the list shows: 2 plain, 4 gradations, 8
    // registration, 16 spot colours; of those the document's domain allows.
    unsigned colorTypeMask() const;
    // The colour types the inspected document's domain allows users (30,
    // every type, without a document or a domain that says otherwise).
    unsigned allowedUserColorTypes() const { return m_domainColorTypes; }
    // The followed colours (the colour view models the selection uses for
    // the destination and hint) as its content and selected objects.
    const std::shared_ptr<QORArrayController> &selectedColorViewModelsController() const
    {
        return m_selectedColorsController;
    }
    // The rows shown so far whose label, protection and swatch are observed.
    const QList<std::shared_ptr<VRNKPLColorViewModel>> &observedVisibleItems() const
    {
        return m_observedVisibleItems;
    }
    // The images of the list's protected column (a lock) and the colour
    // column's label tag beside the swatch.
    static QImage protectedColorImage();
    static QImage colorCellImage(const VRNKPLColorViewModel &color);

    // The rows: the listed colours' view models.
    const QList<std::shared_ptr<VRNKPLColorViewModel>> &listedColors() const { return m_rows; }
    const std::shared_ptr<platform::TableView> &colorTable() const { return m_table; }
    std::shared_ptr<VRNKPLColorManagerViewModel> colorManagerViewModel() const
    {
        return m_colorManagerViewModel;
    }

    void handleTableViewItemClick(platform::Object *sender);
    // Edits the plain colours of the selected rows in the colour dialog, as
    // one undo step (Cancel restores them); a choice of gradations, spot or
    // registration colours only, or of nothing, beeps.
    void editColor(platform::Object *sender);
    // Makes a colour from the first selected plain colour (CMYK black
    // without one, or for the transparent colour) with a unique name,
    // adds it behind the last selected row and edits it in the colour
    // dialog; it becomes the selected row and is applied as on a click. The
    // addition and the edits are one undo step; Cancel takes it out again.
    void newColor(platform::Object *sender);
    // Runs the colour dialog on the colours inside a command sequence that
    // OK ends and Cancel aborts.
    bool showEditColorStyleDialogWithColorViewModels(
        const QList<std::shared_ptr<VRNKPLColorViewModel>> &colors, platform::Error *error);
    std::shared_ptr<DDVEditColorStyleDialogController> editColorDialog() const
    {
        return m_editColorDialog;
    }
    void takeDestinationFrom(platform::Object *sender);

    // ---- the list's commands (buttons and the table's menu)
    // A copy of the first chosen gradation (a new two-stop gradation
    // without one) under a unique name, set up in the gradation dialog,
    // added behind the last chosen row and applied; Cancel adds nothing.
    void newGradationColor(platform::Object *sender);
    // Renaming edits the name in the row; a protected colour, an empty name
    // or the name of another colour is refused.
    void renameColor(platform::Object *sender);
    // Through the shared removal dialog: one undo step, replacements for
    // colours in use; protected colours stay.
    void removeColor(platform::Object *sender);
    // Duplicates of plain, visible colours behind their originals, as one
    // undo step.
    void duplicateColor(platform::Object *sender);
    void sortColorsByName(platform::Object *sender);
    void sortColorsByValue(platform::Object *sender);
    void loadColorList(platform::Object *sender);
    void saveColorList(platform::Object *sender);
    void handleTableViewDoubleClick(platform::Object *sender);
    bool validateUserInterfaceItem(const platform::UserInterfaceItem &item) override;
    // The chosen rows; for an item of the table's menu, a right-clicked row
    // outside them alone.
    platform::IndexSet indexesToProcess(const platform::Object *sender = nullptr) const;
    // Runs the gradation dialog on the gradations inside a command sequence
    // that OK ends and Cancel aborts.
    bool showEditGradationColorStyleDialogWithColorViewModels(
        const QList<std::shared_ptr<VRNKPLColorViewModel>> &gradations, platform::Error *error);
    std::shared_ptr<DDVEditGradationColorStyleDialogController> editGradationColorDialog() const
    {
        return m_editGradationDialog;
    }
    void setObjectValue(platform::TableView &tableView, const QVariant &value,
                        platform::TableColumn *column, int row) override;
    // Moves the colours of the listed rows in front of the colour of the
    // destination row (behind the last listed colour for the row count),
    // as one undoable command. Rows are mapped to the manager's colours by
    // identity, so a filtered list moves the colours the user sees.
    bool moveRows(const platform::IndexSet &rows, int destinationRow, platform::Error *error);

    // --- table
    int numberOfRowsInTableView(platform::TableView &tableView) override;
    QVariant objectValueForTableColumn(platform::TableView &tableView,
                                       platform::TableColumn *column, int row) override;
    QImage imageForTableColumn(platform::TableView &tableView, platform::TableColumn *column,
                               int row) override;
    bool writeRowsWithIndexes(platform::TableView &tableView, const platform::IndexSet &rows,
                              platform::Pasteboard &pasteboard) override;
    unsigned validateDrop(platform::TableView &tableView, const platform::DraggingInfo &info,
                          platform::TableView *source, int row) override;
    bool acceptDrop(platform::TableView &tableView, const platform::DraggingInfo &info,
                    platform::TableView *source, int row) override;

    // The list follows the manager's colours.
    void observeValueForKeyPath(const QString &keyPath, platform::Object *object,
                                const platform::KeyValueChange &change, void *context) override;

protected:
    void loadView() override;
    void viewDidLoad() override;

private:
    void setColorManagerViewModel(const std::shared_ptr<VRNKPLColorManagerViewModel> &viewModel);
    void colorDestinationDidChange();
    void updateDomainColorTypes();
    void reloadColors();
    void selectionDidChange(platform::TableView &tableView) override;
    // Edit and Remove are on for the chosen colours as the list's menu is.
    void updateListButtons();
    // The colours the selection uses for the destination and hint, else
    // the default frame style's; they become the followed colours.
    QList<std::shared_ptr<VRNKPLColorViewModel>> colorViewModelsToSelect() const;
    QList<std::shared_ptr<VRNKPLColorViewModel>> colorViewModelsForSelectedObjects() const;
    QList<std::shared_ptr<VRNKPLColorViewModel>> defaultColorViewModels() const;
    // Always: the list chooses the followed colours (other frames, another
    // destination or hint). Changes: only when they are other colours than
    // those followed so far, so a row the user chose stays chosen through
    // changes that leave the selection's colours as they were.
    enum FollowRule { FollowAlways, FollowChanges };
    void followSelectedColors(FollowRule rule);
    // Chooses the rows of the followed colours (and, for frames, shows the
    // first in the colour panel).
    void updateColorSelection();
    void observeVisibleItem(int row);
    void forgetVisibleItems(bool all);
    void reloadRowForViewModel(const platform::Object *viewModel);
    void beginObservingModel();
    void endObservingModel();
    void updateAttributeRunProxies();
    void handleTextSelectionChange(const platform::NotificationPtr &notification);
    void applyColorToFrames(const std::shared_ptr<VRNKPLColorViewModel> &color);
    void applyColorToText(const std::shared_ptr<VRNKPLColorViewModel> &color);
    void showDestination();
    void editViewModels(const QList<std::shared_ptr<VRNKPLColorViewModel>> &chosen);
    void presentListError(const platform::Error &error) const;
    bool sortColors(bool byValue, platform::Error *error);
    void selectAndApply(const std::shared_ptr<KPLGenericStyle> &color);
    qint64 insertionIndexBehindSelection() const;

    unsigned m_destination = 0;
    unsigned m_hint = 0;
    unsigned m_listType = 0;
    unsigned m_domainColorTypes = 30;
    std::shared_ptr<QORArrayController> m_selectedColorsController;
    QList<std::shared_ptr<KPLGenericStyle>> m_followedStyles;
    QList<std::shared_ptr<VRNKPLColorViewModel>> m_observedVisibleItems;
    std::shared_ptr<platform::NotificationCenter> m_observedCenter;
    QList<platform::NotificationCenter::ObserverToken> m_modelObservers;
    bool m_reloading = false;
    std::shared_ptr<KPLDoc> m_documentModel;
    std::shared_ptr<VRNKPLColorManagerViewModel> m_colorManagerViewModel;
    std::shared_ptr<VRNKPLFrameStyleManagerViewModel> m_frameStyleManagerViewModel;
    std::shared_ptr<KPLTextContainerViewSharing> m_sharing;
    std::shared_ptr<QORArrayController> m_proxyController;
    QList<std::shared_ptr<VRNKPLColorViewModel>> m_rows;
    platform::IndexSet m_movedRows;
    QList<platform::NotificationCenter::ObserverToken> m_observers;
    std::shared_ptr<platform::SegmentedControl> m_destinationControl;
    std::shared_ptr<platform::SegmentedControl> m_hintControl;
    std::shared_ptr<platform::TableView> m_table;
    std::shared_ptr<platform::Button> m_newButton;
    std::shared_ptr<platform::Button> m_editButton;
    std::shared_ptr<DDVEditColorStyleDialogController> m_editColorDialog;
    std::shared_ptr<DDVEditGradationColorStyleDialogController> m_editGradationDialog;
    std::shared_ptr<platform::Button> m_newGradationButton;
    std::shared_ptr<platform::Button> m_removeButton;
    std::shared_ptr<platform::Menu> m_menu;
};
