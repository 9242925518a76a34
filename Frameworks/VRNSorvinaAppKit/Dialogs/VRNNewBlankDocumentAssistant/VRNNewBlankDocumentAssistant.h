#pragma once

#include "Interface/TableView.h"
#include "Runtime/Object.h"

#include <memory>

class VRNDocumentDomainServer;

namespace platform {
class Button;
class View;
class ViewController;
class Window;
class WindowController;
} // namespace platform

// The panel that makes a new blank document: the registered document
// domains in a list, below it the creation-parameter view of the selected
// domain, and Create and Cancel. Create asks the selected domain for a new
// untitled document, adds it to the shared document controller and shows
// it. The domain chosen in the list becomes the domain server's selected
// domain for the whole application.
//
// One instance (sharedAssistant). Main thread.
class VRNNewBlankDocumentAssistant : public platform::Object,
                                     public platform::TableViewDataSource,
                                     public platform::TableViewDelegate
{
    PLATFORM_OBJECT(VRNNewBlankDocumentAssistant, platform::Object)

public:
    static constexpr long CreateResponse = 1;
    static constexpr long CancelResponse = 0;

    static std::shared_ptr<VRNNewBlankDocumentAssistant> sharedAssistant();
    static std::shared_ptr<platform::Window> assistantPanel();
    std::shared_ptr<platform::Window> panel() const;
    std::shared_ptr<platform::WindowController> assistantWindowController() const
    {
        return m_windowController;
    }
    VRNDocumentDomainServer &documentDomainServer() const;
    std::shared_ptr<platform::ViewController> accessoryViewController() const
    {
        return m_accessoryViewController;
    }

    // Runs the panel modally: CreateResponse or CancelResponse.
    long runModal();

    void createDocument(platform::Object *sender);
    void cancel(platform::Object *sender);
    // The domain list's selection changed.
    void documentServiceChanged(platform::Object *sender);

    std::shared_ptr<platform::TableView> domainList() const { return m_domainList; }
    std::shared_ptr<platform::View> accessoryView() const { return m_accessoryView; }
    std::shared_ptr<platform::Button> createButton() const { return m_createButton; }
    std::shared_ptr<platform::Button> cancelButton() const { return m_cancelButton; }

    // ---- Domain list
    int numberOfRowsInTableView(platform::TableView &) override;
    QVariant objectValueForTableColumn(platform::TableView &, platform::TableColumn *,
                                       int row) override;
    void selectionDidChange(platform::TableView &) override;

private:
    void loadPanel();
    void updateUI();
    void setAccessoryViewController(const std::shared_ptr<platform::ViewController> &controller);
    void selectDomainInList();

    std::shared_ptr<platform::WindowController> m_windowController;
    std::shared_ptr<platform::TableView> m_domainList;
    std::shared_ptr<platform::View> m_accessoryView;
    std::shared_ptr<platform::Button> m_createButton;
    std::shared_ptr<platform::Button> m_cancelButton;
    std::shared_ptr<platform::ViewController> m_accessoryViewController;
    // Set while the list's selection is being set from the server.
    bool m_selectingFromServer = false;
};
