#pragma once

#include "Documents/WindowController.h"
#include "Foundation/NotificationCenter.h"
#include "Interface/Button.h"
#include "Interface/TableView.h"
#include "Interface/TextField.h"

#include <QList>
#include <QUrl>

#include <array>
#include <functional>

class QORFileURLEntity;
class SorvinaOptionButton;

// The welcome window: the program's version, up to ten recently opened
// documents and four ways to start. It ends with a result code (and the URL
// of the selected recent document) handed to the handler of its current
// showing, which the application delegate turns into an action.
//
// One per process, made on first use and reused for every showing. Main
// thread only.
class SorvinaWelcomeWindowController : public platform::WindowController,
                                       public platform::TableViewDataSource,
                                       public platform::TableViewDelegate
{
    PLATFORM_OBJECT(SorvinaWelcomeWindowController, platform::WindowController)

    enum Result : long {
        CancelResult = 0,
        OpenSelectionResult = 1,
        OpenOtherResult = 2,
        NewDocumentResult = 3,
        NewFromTemplateResult = 4,
        HelpResult = 5,
        SupportResult = 6,
    };
    static constexpr int MaximumRecentDocuments = 10;

    using CompletionHandler = std::function<void(long result, const QUrl &url)>;

    SorvinaWelcomeWindowController();
    ~SorvinaWelcomeWindowController() override;

    static std::shared_ptr<SorvinaWelcomeWindowController> sharedController();

    // Shows the window in front with a fresh list and arranges for the
    // handler to be called once with the result. A showing that is still
    // open gets the new handler in place of its own.
    void beginWithCompletionHandler(CompletionHandler handler);
    bool hasCompletionHandler() const { return bool(m_completionHandler); }
    // Called when the user closes the window with its close button, which
    // ends a showing without calling its handler.
    void setDismissalHandler(std::function<void()> handler)
    {
        m_dismissalHandler = std::move(handler);
    }

    // The actions that end the window: each closes it, then hands its result
    // to the handler.
    void cancel(platform::Object *sender);
    void openSelection(platform::Object *sender);
    void openOther(platform::Object *sender);
    void welcomeShowNewDocumentDialog(platform::Object *sender);
    void welcomeShowNewDocumentFromTemplate(platform::Object *sender);
    void welcomeShowHelp(platform::Object *sender);
    void welcomeVisitSorvinaSupportOnline(platform::Object *sender);
    void handleTableViewDoubleAction(platform::Object *sender);

    const QList<std::shared_ptr<QORFileURLEntity>> &recentDocumentURLEntities() const
    {
        return m_recentDocumentURLEntities;
    }
    void updateRecentDocumentURLEntities();

    std::shared_ptr<platform::TableView> recentTableView() const { return m_recentTableView; }
    std::shared_ptr<platform::TextField> selectedRecentField() const
    {
        return m_selectedRecentField;
    }
    std::shared_ptr<platform::TextField> shortInfoField() const { return m_shortInfoField; }
    std::shared_ptr<platform::TextField> buildInfoField() const { return m_buildInfoField; }
    // First to fourth: new document, new from a template, open another
    // document, help.
    const std::array<std::shared_ptr<SorvinaOptionButton>, 4> &optionButtons() const
    {
        return m_optionButtons;
    }
    std::shared_ptr<platform::Button> openButton() const { return m_openButton; }
    std::shared_ptr<platform::Button> cancelButton() const { return m_cancelButton; }
    std::shared_ptr<platform::Button> supportButton() const { return m_supportButton; }

    // TableViewDataSource and TableViewDelegate
    int numberOfRowsInTableView(platform::TableView &tableView) override;
    QVariant objectValueForTableColumn(platform::TableView &tableView,
                                       platform::TableColumn *column, int row) override;
    std::shared_ptr<platform::View> viewForTableColumn(platform::TableView &tableView,
                                                       platform::TableColumn *column,
                                                       int row) override;
    void selectionDidChange(platform::TableView &tableView) override;

    void windowWillClose(platform::Window &window) override;

    static QString localizedString(const QString &key);

protected:
    void loadWindow() override;
    void windowDidLoad() override;

private:
    void setOptionTexts();
    void endWithResult(long result);
    void invokeCompletionHandlerWithResult(long result);
    void stopObserving();
    void showSelectedRecentDate();

    std::shared_ptr<platform::TextField> m_shortInfoField;
    std::shared_ptr<platform::TextField> m_buildInfoField;
    std::shared_ptr<platform::TextField> m_selectedRecentField;
    std::shared_ptr<platform::TableView> m_recentTableView;
    std::array<std::shared_ptr<SorvinaOptionButton>, 4> m_optionButtons;
    std::shared_ptr<platform::Button> m_openButton;
    std::shared_ptr<platform::Button> m_cancelButton;
    std::shared_ptr<platform::Button> m_supportButton;
    QList<std::shared_ptr<QORFileURLEntity>> m_recentDocumentURLEntities;
    CompletionHandler m_completionHandler;
    std::function<void()> m_dismissalHandler;
    bool m_endingWithResult = false;
    platform::NotificationCenter::ObserverToken m_keyWindowObserver;
};
