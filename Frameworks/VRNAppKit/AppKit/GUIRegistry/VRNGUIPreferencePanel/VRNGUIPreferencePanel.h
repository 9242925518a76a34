/*
 * Wraps one pane of the preferences window as an interface element, so that an element manager can
 * hold it like other contributions.
 */
#pragma once

#include "AppKit/GUIRegistry/VRNGUIElementManager/VRNGUIElementManager.h"
#include "AppKit/GUIRegistry/VRNGUIPreferencePanel/VRNPreferencesViewController.h"

// A preference panel: its identifier is its pane's identifier.
class VRNGUIPreferencePanelElement : public VRNGUIElement
{
    PLATFORM_OBJECT(VRNGUIPreferencePanelElement, VRNGUIElement)

    static std::shared_ptr<VRNGUIPreferencePanelElement>
    preferenceElementWithViewController(const VRNPreferencesViewControllerPtr &viewController);
    // Null when the element was made without a pane, or when null was set later; test it before
    // use.
    VRNPreferencesViewControllerPtr viewController() const { return m_viewController; }
    void setViewController(const VRNPreferencesViewControllerPtr &viewController)
    {
        m_viewController = viewController;
    }

private:
    VRNPreferencesViewControllerPtr m_viewController;
};
