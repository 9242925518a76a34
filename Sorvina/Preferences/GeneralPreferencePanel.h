#pragma once

#include "AppKit/GUIRegistry/VRNGUIPreferencePanel/VRNGUIPreferencePanel.h"

namespace platform {
class Button;
}

// The General pane of the preferences window: whether the welcome window
// shows, whether the windows of a run come back at the next launch, and the
// reset of the alerts the user chose not to see again.
class GeneralPreferencePanel : public VRNPreferencesViewController
{
    PLATFORM_OBJECT(GeneralPreferencePanel, VRNPreferencesViewController)

    QString identifier() const override { return QStringLiteral("GeneralPreferencePanel"); }
    QIcon toolbarItemImage() const override;
    QString toolbarItemLabel() const override;
    QString toolTip() const override;

    // Every alert that the user silenced shows again.
    void resetAlertsAndWarnings(platform::Object *sender);
    // The welcome-window check box.
    void toggleShowWelcomeWindow(platform::Object *sender);
    // The keep-windows check box ("NSQuitAlwaysKeepsWindows").
    void toggleKeepWindows(platform::Object *sender);
    void viewWillAppear() override;

    std::shared_ptr<platform::Button> showWelcomeWindowBox() const { return m_showWelcome; }
    std::shared_ptr<platform::Button> keepWindowsBox() const { return m_keepWindows; }
    std::shared_ptr<platform::Button> resetButton() const { return m_reset; }

    // A text of the preference panes' string table.
    static QString localizedString(const QString &key);
    // The pane's toolbar image from the application's resources.
    static QIcon toolbarImageNamed(const QString &name);

protected:
    void loadView() override;

private:
    std::shared_ptr<platform::Button> m_showWelcome;
    std::shared_ptr<platform::Button> m_keepWindows;
    std::shared_ptr<platform::Button> m_reset;
};
