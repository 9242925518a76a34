#pragma once

#include "Documents/WindowController.h"
#include "Interface/TableView.h"

#include <QStringList>

class VRNPlugInList;

// The plug-in list window: every plug-in the plug-in list found, sorted by
// name, with its name, maker, version and description, a check box that
// loads or unloads it where the plug-in allows that, and an information
// button for plug-ins that offer one. One per process, made on first use.
class PlugInListController : public platform::WindowController,
                             public platform::TableViewDataSource,
                             public platform::TableViewDelegate
{
    PLATFORM_OBJECT(PlugInListController, platform::WindowController)

    // Column identifiers.
    static const QString StateColumn; // "VRNPlugInState"
    static const QString InfoColumn;  // "VRNPlugInInfo"
    static const QString NameColumn;  // "VRNPlugInName"
    // The plug-in flag that keeps its check box disabled.
    static constexpr quint64 AlwaysLoadedFlag = 2;

    PlugInListController();
    ~PlugInListController() override;
    void init() override;

    static std::shared_ptr<PlugInListController> sharedPlugInListController();

    std::shared_ptr<VRNPlugInList> plugInList() const { return m_plugInList; }
    // Principal class names sorted by plug-in name.
    QStringList plugInClassNames() const { return m_plugInClassNames; }
    std::shared_ptr<platform::TableView> listView() const { return m_listView; }

    // Scans the plug-in folders again and shows what is there now.
    void rescanPlugIns(platform::Object *sender);
    // The state check box and the information button of a row.
    void toggleState(platform::Object *sender);
    void showInfo(platform::Object *sender);

    // TableViewDataSource and TableViewDelegate
    int numberOfRowsInTableView(platform::TableView &tableView) override;
    QVariant objectValueForTableColumn(platform::TableView &tableView,
                                       platform::TableColumn *column, int row) override;
    void setObjectValue(platform::TableView &tableView, const QVariant &value,
                        platform::TableColumn *column, int row) override;
    std::shared_ptr<platform::View> viewForTableColumn(platform::TableView &tableView,
                                                       platform::TableColumn *column,
                                                       int row) override;

    // Whether the row's cell in that column can be worked.
    bool isCellEnabled(const QString &columnIdentifier, int row) const;

protected:
    void loadWindow() override;

private:
    QString classNameAtRow(int row) const;

    std::shared_ptr<VRNPlugInList> m_plugInList;
    QStringList m_plugInClassNames;
    std::shared_ptr<platform::TableView> m_listView;
};
