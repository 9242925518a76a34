#pragma once

#include "Documents/WindowController.h"
#include "Foundation/NotificationCenter.h"

class QListWidget;
class VRNEncodingManager;

// The panel in which the user picks the text encodings that encoding menus
// offer: one check box per available encoding, and buttons to clear all,
// select all and go back to the default list. Each change applies at once
// (the manager stores it and announces it); the boxes follow changes made
// elsewhere.
class VRNSelectEncodingsPanel : public platform::WindowController
{
    PLATFORM_OBJECT(VRNSelectEncodingsPanel, platform::WindowController)

    VRNSelectEncodingsPanel() = default;
    ~VRNSelectEncodingsPanel() override;

    static std::shared_ptr<VRNSelectEncodingsPanel> sharedPanel();
    // The "Customize Encodings List…" entry's action.
    void showPanel(platform::Object *sender);

    QListWidget *list() const { return m_list; }
    void clearAll(platform::Object *sender);
    void selectAll(platform::Object *sender);
    void revertToDefault(platform::Object *sender);

protected:
    void loadWindow() override;

private:
    void refresh();
    std::shared_ptr<VRNEncodingManager> manager() const;

    QListWidget *m_list = nullptr;
    bool m_refreshing = false;
    platform::NotificationCenter::ObserverToken m_observer;
};
