#pragma once

#include "AppKit/GUIRegistry/VRNGUIPreferencePanel/VRNGUIPreferencePanel.h"
#include "Documents/WindowController.h"

#include <QList>

// A window of preference panes: a toolbar with one selectable item per pane
// (its image and label), the selected pane's view below it. The selected pane
// is remembered in the user defaults.
class VRNPreferencePanesWindowController : public platform::WindowController
{
    PLATFORM_OBJECT(VRNPreferencePanesWindowController, platform::WindowController)

    static constexpr qsizetype NotFound = -1;
    // Where the selected pane's identifier is kept.
    static const QString SelectedPaneKey;

    VRNPreferencePanesWindowController() = default;
    VRNPreferencePanesWindowController(QList<VRNPreferencesViewControllerPtr> viewControllers,
                                       QString title)
        : m_viewControllers(std::move(viewControllers)), m_title(std::move(title))
    {
    }

    const QList<VRNPreferencesViewControllerPtr> &viewControllers() const
    {
        return m_viewControllers;
    }
    qsizetype indexOfSelectedController() const { return m_selected; }
    VRNPreferencesViewControllerPtr selectedViewController() const;
    virtual void selectControllerAtIndex(qsizetype index);
    // The toolbar item's action: selects the pane of its tag.
    void selectPane(platform::Object *sender);

protected:
    void loadWindow() override;
    void windowDidLoad() override;

private:
    QList<VRNPreferencesViewControllerPtr> m_viewControllers;
    QString m_title;
    qsizetype m_selected = NotFound;
};

// The application's preferences window: one pane per preference panel of the
// GUI registry, in the order the panels were added, taken once when the
// window is first made.
class VRNPreferencesWindowController : public VRNPreferencePanesWindowController
{
    PLATFORM_OBJECT(VRNPreferencesWindowController, VRNPreferencePanesWindowController)

    using VRNPreferencePanesWindowController::VRNPreferencePanesWindowController;

    static std::shared_ptr<VRNPreferencesWindowController> sharedPreferencesWindowController();
    // A new controller with the panels registered now.
    static std::shared_ptr<VRNPreferencesWindowController> createWithRegisteredPanels();
    static QString defaultWindowIdentifier();
    // Lets window restoration hand the shared window back for its identifier.
    static void registerRestorationClass();

    qsizetype indexOfPreferencesViewControllerWithIdentifier(const QString &identifier) const;
    // Selects the pane when it exists and is not selected; always shows the
    // window.
    void showPreferencesWindowWithPanelIdentifier(const QString &identifier);

protected:
    void windowDidLoad() override;
};
