#pragma once

#include "Documents/WindowController.h"
#include "Interface/TableView.h"

#include <QUrl>

#include <functional>
#include <memory>
#include <vector>

class QORFileURLEntity;
namespace platform {
class Button;
class OpenPanel;
class SavePanel;
class TextField;
} // namespace platform

// A small window from which the user picks what to work on: a recent
// document, another document chosen in an open panel, a new document whose
// place is chosen in a save panel, or nothing (cancel). The choice is
// reported once to the completion handler.
class QORDocumentSelectionWindowController : public platform::WindowController,
                                             public platform::TableViewDataSource
{
    PLATFORM_OBJECT(QORDocumentSelectionWindowController, platform::WindowController)

    enum Result : long { Cancelled = 0, RecentDocument = 1, OtherDocument = 2, NewDocument = 3 };
    using CompletionHandler = std::function<void(long result, const QUrl &url)>;

    QORDocumentSelectionWindowController();
    ~QORDocumentSelectionWindowController() override;

    QStringList allowedFileTypes() const { return m_allowedFileTypes; }
    void setAllowedFileTypes(const QStringList &types) { m_allowedFileTypes = types; }
    // 0 lists every recent document.
    quint64 numberOfVisibleRecents() const { return m_numberOfVisibleRecents; }
    void setNumberOfVisibleRecents(quint64 count) { m_numberOfVisibleRecents = count; }
    const std::vector<std::shared_ptr<QORFileURLEntity>> &recentDocumentURLEntities() const
    {
        return m_recents;
    }

    // Shows the window, lists the recent documents afresh and keeps the handler.
    void beginWithCompletionHandler(CompletionHandler handler);

    // Actions of the window's buttons and the table's double click.
    void openSelection(platform::Object *sender);
    void openOther(platform::Object *sender);
    void createDocument(platform::Object *sender);
    void cancel(platform::Object *sender);

    // Hooks: set the panels up (the defaults allow the file types, one
    // selection, hidden extensions the user may show, no new folders).
    virtual bool prepareOpenPanel(platform::OpenPanel &panel);
    // False, with the panel left alone, when the documents folder is unknown.
    virtual bool prepareSavePanel(platform::SavePanel &panel);

    std::shared_ptr<platform::TableView> recentTableView() const { return m_table; }
    std::shared_ptr<platform::TextField> selectedRecentField() const { return m_dateField; }

    // TableViewDataSource
    int numberOfRowsInTableView(platform::TableView &tableView) override;
    QVariant objectValueForTableColumn(platform::TableView &tableView,
                                       platform::TableColumn *column, int row) override;

protected:
    void loadWindow() override;
    // Runs a panel and answers its response and the chosen file; tests
    // replace it.
    virtual long runPanel(platform::SavePanel &panel, QUrl *chosen);

private:
    void updateRecentDocumentURLEntities();
    void updateDateField();
    void invokeCompletionHandler(long result, const QUrl &url);

    QStringList m_allowedFileTypes;
    quint64 m_numberOfVisibleRecents = 0;
    std::vector<std::shared_ptr<QORFileURLEntity>> m_recents;
    CompletionHandler m_completionHandler;
    std::shared_ptr<platform::TableView> m_table;
    std::shared_ptr<platform::TextField> m_dateField;
    struct SelectionWatcher;
    std::unique_ptr<SelectionWatcher> m_watcher;
};
