/*
 * Defines the runtime classes for preference panes and their panels, wraps a pane in a panel
 * element and hands out the shared panel manager.
 */
#include "AppKit/GUIRegistry/VRNGUIPreferencePanel/VRNGUIPreferencePanel.h"
#include "AppKit/GUIRegistry/VRNGUIPreferencePanel/VRNGUIPreferencePanelManager.h"
#include "Runtime/SharedInstance.h"

using namespace platform;

PLATFORM_DEFINE_CLASS(VRNPreferencesViewController, [](Class &) {})
PLATFORM_DEFINE_CLASS(VRNGUIPreferencePanelElement, [](Class &c) { c.setVersion(1); })
PLATFORM_DEFINE_CLASS(VRNGUIPreferencePanelManager, [](Class &c) { c.setVersion(1); })

std::shared_ptr<VRNGUIPreferencePanelElement>
VRNGUIPreferencePanelElement::preferenceElementWithViewController(
    const VRNPreferencesViewControllerPtr &viewController)
{
    auto element = create<VRNGUIPreferencePanelElement>();
    // A null pane still gives an element, but no identifier is set on it here; users of the
    // element have to test viewController() for null.
    if (viewController)
        element->setIdentifier(viewController->identifier());
    element->m_viewController = viewController;
    return element;
}

const std::shared_ptr<VRNGUIPreferencePanelManager> &
VRNGUIPreferencePanelManager::sharedGUIPreferencePanelManager()
{
    return platform::sharedInstance<VRNGUIPreferencePanelManager>();
}
