#pragma once

#include "AppKit/Inspectors/VRNInspectorPane.h"

#include "Foundation/NotificationCenter.h"
#include "Interface/TableView.h"

#include <memory>

class KPLDoc;
class KPLTextContainerViewSharing;
class KPLTextStyleManager;

namespace platform {
class Button;
}

extern const QString DDVTextStyleInspectorPaneIdentifier; // "DDVTextStyleInspectorPane"

// The text style pane of the text inspector: the character styles of the
// inspected document. A click on a style applies it to the text being
// edited; "Create and apply" gives every run of the edited text that has no
// character style a style with its attributes: an equal style of the
// document when there is one, else a new one (equal runs share it).
class DDVTextStyleInspectorPane : public VRNInspectorPaneController,
                                  public platform::TableViewDataSource
{
    PLATFORM_OBJECT(DDVTextStyleInspectorPane, VRNInspectorPaneController)

    DDVTextStyleInspectorPane();
    ~DDVTextStyleInspectorPane() override;
    void init() override;

    QString paneIdentifier() const override;
    const platform::Class &inspectsClass() const override;
    void inspectDocument(const std::shared_ptr<platform::Document> &document) override;

    std::shared_ptr<KPLTextStyleManager> styleManager() const;
    void handleTableViewItemClick(platform::Object *sender);
    void createAndApplyTextStyles(platform::Object *sender);
    // The work of createAndApplyTextStyles: false with the error of the
    // add command that failed (what was done before stays).
    bool createAndApplyStylesFromText(platform::Error *error);

    int numberOfRowsInTableView(platform::TableView &tableView) override;
    QVariant objectValueForTableColumn(platform::TableView &tableView,
                                       platform::TableColumn *column, int row) override;

protected:
    void loadView() override;
    void viewDidLoad() override;

private:
    void handleTextSelectionChange(const platform::NotificationPtr &notification);
    void updateState();

    std::shared_ptr<KPLDoc> m_documentModel;
    std::shared_ptr<KPLTextContainerViewSharing> m_sharing;
    QList<platform::NotificationCenter::ObserverToken> m_observers;
    std::shared_ptr<platform::TableView> m_table;
    std::shared_ptr<platform::Button> m_createAndApplyButton;
};
