#pragma once

#include "AppKit/Inspectors/VRNInspectorPane.h"

#include "Foundation/NotificationCenter.h"
#include "Interface/TableView.h"
#include "Runtime/IndexSet.h"
#include "Text/AttributedString.h"

#include <QList>

#include <functional>
#include <memory>

class KPLDoc;
class KPLGenericStyle;
class KPLGenericStyleManager;
class KPLGenericStyleRepresentation;
class KPLTextContainerViewSharing;
class VRNKPLGenericStyleManagerViewModel;
class VRNKPLGenericStyleViewModel;
class VRNTextAttributeRunProxy;
class VRNTextContainerView;

namespace platform {
class Button;
class Menu;
} // namespace platform

// The texts a style list pane shows and names its undo steps with: each a
// key of the plug-in's "Inspector" table and the text used without it.
struct DDVStyleListStrings
{
    struct Text
    {
        const char *key;
        const char *fallback;
    };
    Text title;
    Text newStyleName;
    Text added;
    Text changed;
    Text removed;
    Text orderChanged;
    Text duplicated;
    Text sortedByName;
    Text sortedByValue;
    Text createAndApplyUndo;
};

// What tells one kind of style apart from another: how its manager, its
// styles and their view models are made, and how a style meets the text.
struct DDVStyleListKind
{
    using StylePtr = std::shared_ptr<KPLGenericStyle>;
    using ManagerPtr = std::shared_ptr<KPLGenericStyleManager>;
    using DocPtr = std::shared_ptr<KPLDoc>;

    // Posted when a style of the kind changes.
    QString styleChangeNotificationName;
    // The text attribute that names a run's style of the kind.
    QString styleAttributeName;
    std::function<ManagerPtr(const DocPtr &)> managerOfModel;
    std::function<std::shared_ptr<VRNKPLGenericStyleManagerViewModel>(const ManagerPtr &)>
        makeManagerViewModel;
    std::function<StylePtr(const DocPtr &)> makeFreshStyle;
    // A free style of the document with the attributes of the text.
    std::function<StylePtr(const platform::AttributeDictionary &, const DocPtr &)>
        styleFromAttributes;
    // The name a style made from a run of the text starts from.
    std::function<QString(const KPLGenericStyle &)> nameOfStyleFromText;
    std::function<std::shared_ptr<VRNKPLGenericStyleViewModel>(const StylePtr &)> makeViewModel;
    std::function<void(VRNTextAttributeRunProxy &, const StylePtr &)> applyStyleToProxy;
    std::function<std::shared_ptr<KPLGenericStyleRepresentation>(const VRNTextAttributeRunProxy &)>
        representationOfProxy;
    // Applies the style to the ranges of the text as an undoable edit.
    std::function<void(VRNTextContainerView &, const StylePtr &, const QList<platform::Range> &)>
        applyStyleToText;
    // The attributes of a run that a style made from it takes: all of them
    // without this.
    std::function<platform::AttributeDictionary(const platform::AttributeDictionary &)>
        styleAttributesOfRun;
    // Whether a row may be marked overridden: every row without this.
    std::function<bool(const VRNKPLGenericStyleViewModel &)> marksOverrides;
};

// A list of the styles of one kind of the inspected document (of the
// application-wide manager without a document), the common part of the text
// style and the paragraph style panes of the text inspector.
//
// The list follows the edited text: the styles of the selected runs are the
// selected rows, and the style of the one selected run shows " (+)" while
// the text overrides some of its attributes. A click on a row applies that
// style to the selected text and makes it the manager's current style.
// New, edit, rename, duplicate, remove, sort, reorder by dragging, load and
// save a style list, and making styles from the text work on the list; each
// change is one undo step, and a cancelled dialog leaves none. New and
// duplicated styles go right behind the last selected row.
class DDVStyleListInspectorPane : public VRNInspectorPaneController,
                                  public platform::TableViewDataSource,
                                  public platform::TableViewDelegate
{
    PLATFORM_OBJECT(DDVStyleListInspectorPane, VRNInspectorPaneController)

    DDVStyleListInspectorPane() = default;
    ~DDVStyleListInspectorPane() override;
    void init() override;

    const platform::Class &inspectsClass() const override;
    void inspectDocument(const std::shared_ptr<platform::Document> &document) override;

    std::shared_ptr<KPLDoc> inspectedDocumentModel() const { return m_model; }
    std::shared_ptr<VRNKPLGenericStyleManagerViewModel> styleManagerViewModel() const
    {
        return m_managerViewModel;
    }
    std::shared_ptr<KPLGenericStyleManager> styleManager() const;
    std::shared_ptr<platform::TableView> styleTable() const { return m_table; }
    std::shared_ptr<KPLTextContainerViewSharing> currentTextContainerViewSharing() const
    {
        return m_sharing;
    }
    // The rows: one view model per style, in the manager's order.
    QList<std::shared_ptr<VRNKPLGenericStyleViewModel>> arrangedViewModels() const;
    // The selection; for an item of the table's menu, a right-clicked row
    // outside the selection alone.
    platform::IndexSet indexesToProcess(const platform::Object *sender = nullptr) const;

    // ---- actions
    void handleTableViewItemClick(platform::Object *sender);
    void handleTableViewDoubleClick(platform::Object *sender);
    void newStyle(platform::Object *sender);
    void editStyle(platform::Object *sender);
    void removeStyle(platform::Object *sender);
    void renameStyle(platform::Object *sender);
    void duplicateStyle(platform::Object *sender);
    void sortStylesByName(platform::Object *sender);
    void sortStylesByValue(platform::Object *sender);
    void openStyleList(platform::Object *sender);
    void saveStyleList(platform::Object *sender);
    void createStyleFromSelection(platform::Object *sender);
    void createAndApplyStyles(platform::Object *sender);
    bool validateUserInterfaceItem(const platform::UserInterfaceItem &item) override;

    // Runs the dialog on a style not yet added; true when it was accepted.
    bool showNewStyleDialogWithStyle(const std::shared_ptr<KPLGenericStyle> &style);
    // Edits the styles in the dialog as one undo step; anything but OK
    // undoes what the dialog changed and leaves no step.
    bool showEditStyleDialogWithViewModels(
        const QList<std::shared_ptr<VRNKPLGenericStyleViewModel>> &viewModels,
        platform::Error *error);
    // One new style from the attributes at the start of the text selection
    // (the typing attributes at an insertion point), set up in the dialog,
    // added behind the last selected row and applied. True when cancelled.
    bool createStyleFromTextSelection(platform::Error *error);
    // Gives every run of the edited text without a style of this kind one
    // with its attributes: an equal style of the document when there is one,
    // else a new one that later equal runs share. The new styles and the
    // styled runs make one undo step. False with the error of a failed add
    // command (what was done before stays).
    bool createAndApplyStylesFromText(platform::Error *error);
    // Adds the style at the index as one undo step named "added", selects
    // its row and applies it as a click on that row does.
    bool addStyle(const std::shared_ptr<KPLGenericStyle> &style, qint64 index,
                  platform::Error *error);
    // The index behind the last selected row's style; the end without one.
    qint64 insertionIndex() const;
    // Moves the styles of the rows in front of the row (the end for the
    // row count), as one undo step.
    bool moveRows(const platform::IndexSet &rows, int destinationRow, platform::Error *error);

    // ---- table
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

    void observeValueForKeyPath(const QString &keyPath, platform::Object *object,
                                const platform::KeyValueChange &change, void *context) override;

protected:
    // ---- what differs between the kinds of style
    virtual const DDVStyleListStrings &strings() const = 0;
    virtual const DDVStyleListKind &kind() const = 0;
    // Runs the kind's dialog; 1 for OK.
    virtual long
    runStyleDialog(const QList<std::shared_ptr<VRNKPLGenericStyleViewModel>> &viewModels) = 0;

    QString text(const DDVStyleListStrings::Text &text) const;
    void presentError(const platform::Error &error) const;
    void reloadRows();
    void selectStyle(const std::shared_ptr<KPLGenericStyle> &style);
    // Applies the style to the selected runs (when text is edited) and makes
    // it the manager's current style.
    void applyStyleToSelection(const std::shared_ptr<KPLGenericStyle> &style);

    void loadView() override;
    void viewDidLoad() override;

private:
    void followModel(const std::shared_ptr<KPLDoc> &model);
    void beginObserving();
    void endObserving();
    void observeRows();
    void forgetRows();
    void handleTextSelectionChange(const platform::NotificationPtr &notification);
    void updateAttributeRunProxies();
    void editViewModels(const QList<std::shared_ptr<VRNKPLGenericStyleViewModel>> &rows);
    QList<std::shared_ptr<VRNKPLGenericStyleViewModel>>
    viewModelsAtRows(const platform::IndexSet &rows) const;
    bool sortStyles(bool byValue, platform::Error *error);
    void updateButtons();

    std::shared_ptr<KPLDoc> m_model;
    bool m_followed = false;
    std::shared_ptr<VRNKPLGenericStyleManagerViewModel> m_managerViewModel;
    std::shared_ptr<KPLTextContainerViewSharing> m_sharing;
    QList<std::shared_ptr<VRNTextAttributeRunProxy>> m_proxies;
    std::shared_ptr<platform::TableView> m_table;
    std::shared_ptr<platform::Menu> m_menu;
    std::shared_ptr<platform::Button> m_createAndApplyButton;
    QList<platform::ObjectPtr> m_observedRows;
    QList<platform::NotificationCenter::ObserverToken> m_observers;
    std::shared_ptr<platform::NotificationCenter> m_observedCenter;
    platform::NotificationCenter::ObserverToken m_styleObserver;
    platform::IndexSet m_movedRows;
    bool m_followingText = false;
};
