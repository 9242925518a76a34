#pragma once

#include "Documents/WindowController.h"
#include "Interface/TableView.h"

#include <functional>

class KPLGenericStyle;
namespace platform {
class Button;
class TextField;
} // namespace platform

// The window in which the user picks the style that takes the place of the
// styles being removed: the question above a list of the candidates, and
// Replace (tag 1) and Cancel (tag 0) buttons that both end the window's
// modal run with their tag. The candidates are let go after every run.
// Main thread.
class VRNKPLStyleReplacementWindowController : public platform::WindowController,
                                               public platform::TableViewDataSource
{
    PLATFORM_OBJECT(VRNKPLStyleReplacementWindowController, platform::WindowController)

public:
    using Completion =
        std::function<void(long returnCode, const std::shared_ptr<KPLGenericStyle> &selected)>;

    QString title() const { return m_title; }
    void setTitle(const QString &title);
    const QList<std::shared_ptr<KPLGenericStyle>> &replacementStyleArray() const
    {
        return m_candidates;
    }
    void setReplacementStyleArray(const QList<std::shared_ptr<KPLGenericStyle>> &styles);

    // Runs the window application-modally, then calls the completion with
    // the button's tag and the selected candidate (null when none is).
    void runModalWithCompletionHandler(const Completion &completion);
    void dismissDialogAction(platform::Object *sender);

    std::shared_ptr<platform::TableView> replaceTableView() const { return m_table; }
    std::shared_ptr<platform::TextField> titleTextField() const { return m_titleField; }
    std::shared_ptr<platform::Button> replaceButton() const { return m_replaceButton; }
    std::shared_ptr<platform::Button> cancelButton() const { return m_cancelButton; }

    int numberOfRowsInTableView(platform::TableView &tableView) override;
    QVariant objectValueForTableColumn(platform::TableView &tableView,
                                       platform::TableColumn *column, int row) override;

protected:
    void loadWindow() override;

private:
    QString m_title;
    QList<std::shared_ptr<KPLGenericStyle>> m_candidates;
    std::shared_ptr<platform::TableView> m_table;
    std::shared_ptr<platform::TextField> m_titleField;
    std::shared_ptr<platform::Button> m_replaceButton;
    std::shared_ptr<platform::Button> m_cancelButton;
};
