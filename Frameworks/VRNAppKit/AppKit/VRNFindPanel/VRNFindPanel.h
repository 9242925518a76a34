#pragma once

#include "AppKit/VRNTextFinder/VRNTextFinder.h"
#include "Interface/Button.h"
#include "Interface/Responder.h"
#include "Interface/TextField.h"
#include "Interface/Window.h"

#include <memory>

// The find panel: find and replace fields, an ignore-case switch, the scope
// of Replace All (entire text or selection), a status line and the buttons
// Replace All, Replace, Replace & Find, Previous and Next. It is the shared
// finder's panel; its buttons send the finder's actions, which go on to the
// first responder of the main window (a text view that takes part answers
// them through the finder). The frame is kept under "FindPanel".
class VRNFindPanel : public platform::Responder, public VRNTextFinderPanel
{
    PLATFORM_OBJECT(VRNFindPanel, platform::Responder)

public:
    static constexpr int kEntireTextTag = 42;
    static constexpr int kSelectionTag = 0;

    // The shared finder's panel, made (and given to the finder) on first use.
    static std::shared_ptr<VRNFindPanel> sharedPanel();

    platform::WindowPtr window();
    std::shared_ptr<platform::TextField> findField();
    std::shared_ptr<platform::TextField> replaceField();
    std::shared_ptr<platform::Button> ignoreCaseSwitch();
    std::shared_ptr<platform::Button> scopeButton(int tag);
    std::shared_ptr<platform::Button> nextButton();

    // VRNTextFinderPanel
    QString findFieldText() const override;
    void setFindFieldText(const QString &text) override;
    QString replaceFieldText() const override;
    void setReplaceFieldText(const QString &text) override;
    bool ignoresCase() const override;
    int replaceAllScopeTag() const override;
    void setStatusText(const QString &text) override;
    QString statusText() const;

    // Actions of the finder (menu items and the panel's buttons).
    void orderFrontFindPanel(platform::Object *sender);
    void findNextAndOrderFindPanelOut(platform::Object *sender);
    void takeFindStringFromSelection(platform::Object *sender);
    void findNext(platform::Object *sender);
    void findPrevious(platform::Object *sender);
    void replace(platform::Object *sender);
    void replaceAll(platform::Object *sender);
    void replaceAllInSelection(platform::Object *sender);
    void replaceAndFind(platform::Object *sender);
    void replaceAndFindPrevious(platform::Object *sender);
    void scopeAction(platform::Object *sender);

private:
    void load();
    void forward(const QString &action, platform::Object *sender);

    platform::WindowPtr m_window;
    std::shared_ptr<platform::TextField> m_find;
    std::shared_ptr<platform::TextField> m_replace;
    std::shared_ptr<platform::Button> m_ignoreCase;
    std::shared_ptr<platform::Button> m_entireText;
    std::shared_ptr<platform::Button> m_selection;
    std::shared_ptr<platform::TextField> m_status;
    std::shared_ptr<platform::Button> m_next;
};
