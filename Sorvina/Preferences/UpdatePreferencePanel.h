#pragma once

#include "AppKit/GUIRegistry/VRNGUIPreferencePanel/VRNGUIPreferencePanel.h"
#include "Foundation/NotificationCenter.h"

#include <QDateTime>

namespace platform {
class Button;
class TextField;
} // namespace platform

// The Updates pane: automatic checks with betas and upgrades (available only
// while automatic checks are on), a check now, and the date of the last
// check, kept up to date while the pane exists.
class UpdatePreferencePanel : public VRNPreferencesViewController
{
    PLATFORM_OBJECT(UpdatePreferencePanel, VRNPreferencesViewController)

    UpdatePreferencePanel() = default;
    ~UpdatePreferencePanel() override;
    void init() override;

    QString identifier() const override { return QStringLiteral("UpdatePreferencePanel"); }
    QIcon toolbarItemImage() const override;
    QString toolbarItemLabel() const override;
    QString toolTip() const override;

    // Starts a check that always reports its outcome.
    void checkForUpdateNow(platform::Object *sender);
    // The three check boxes; the automatic one also enables or disables the
    // other two.
    void adjustUpdateCheckboxes(platform::Object *sender);
    void toggleOption(platform::Object *sender);
    void viewWillAppear() override;

    // The last successful check; invalid when there has been none.
    QDateTime lastCheckDate() const { return m_lastCheckDate; }
    void updateLastCheckDate();

    std::shared_ptr<platform::Button> checkForUpdates() const { return m_checkForUpdates; }
    std::shared_ptr<platform::Button> checkForBetas() const { return m_checkForBetas; }
    std::shared_ptr<platform::Button> checkForUpgrades() const { return m_checkForUpgrades; }
    std::shared_ptr<platform::TextField> lastSearchDateField() const { return m_lastSearchDate; }

protected:
    void loadView() override;

private:
    void showLastCheckDate();

    std::shared_ptr<platform::Button> m_checkForUpdates;
    std::shared_ptr<platform::Button> m_checkForBetas;
    std::shared_ptr<platform::Button> m_checkForUpgrades;
    std::shared_ptr<platform::Button> m_checkNow;
    std::shared_ptr<platform::TextField> m_lastSearchDate;
    QDateTime m_lastCheckDate;
    platform::NotificationCenter::ObserverToken m_observer;
};
