#pragma once

#include "AppKit/Inspectors/VRNInspectionSet.h"
#include "AppKit/Inspectors/VRNInspectorPanelController.h"
#include "Foundation/NotificationCenter.h"

#include <QList>

namespace platform {
class Error;
class UndoManager;
class Window;
} // namespace platform

extern const QString VRNInspectionSetChangedNotification;
extern const QString VRNInspectorDocumentHasBeenRevertedToSavedNotification;

// A plug-in that contributes inspectors to every new inspector panel.
class VRNInspectorProviderProtocol
{
public:
    virtual ~VRNInspectorProviderProtocol() = default;
    virtual bool addInspectorControllersToInspectorPanel(VRNInspectorPanelController &panel,
                                                         platform::Error *error) = 0;
};

// The process-wide keeper of the inspector panels and providers. It follows
// the inspected window and rebuilds the inspection set by walking that
// window's responder chain for inspectable controllers; requests that come in
// a burst are merged into one recalculation on the main loop.
class VRNInspectedWindowFollower;

// Once the panels are set up, the shared edit-mode manager follows the
// inspected window too: its document, current editor pane and first
// responder.
//
// Per-window state in a process-wide object: the registry inspects one window
// at a time (the main window, or the one last asked for), linked weakly; the
// inspection set is rebuilt from that window alone whenever it changes, and
// closing it lets it go and empties the set. Other windows never add to it.
class VRNInspectorRegistry : public platform::Object
{
    PLATFORM_OBJECT(VRNInspectorRegistry, platform::Object)

    VRNInspectorRegistry();
    ~VRNInspectorRegistry() override;
    void init() override;

    static const std::shared_ptr<VRNInspectorRegistry> &sharedRegistry();

    // Follows main-window changes and window closing (once).
    void setupInspectorPanels();
    bool hasVisibleInspectorPanels() const;
    bool showAllInspectorPanels(platform::Error *error);
    bool hideAllInspectorPanels();

    QList<VRNInspectorPanelControllerPtr> inspectorPanelControllers() const { return m_panels; }
    void addInspectorPanelController(const VRNInspectorPanelControllerPtr &panel);
    void removeInspectorPanelController(const VRNInspectorPanelControllerPtr &panel);
    // Sent by a panel whose window closes.
    void closeInspectorPanelController(VRNInspectorPanelController *panel);
    // Lets window restoration bring panels back with their selected inspector.
    static void registerRestorationClass();
    QList<std::shared_ptr<VRNInspectorProviderProtocol>> registeredInspectorProviders() const
    {
        return m_providers;
    }
    void registerInspectorProvider(const std::shared_ptr<VRNInspectorProviderProtocol> &provider);
    void unregisterInspectorProvider(const std::shared_ptr<VRNInspectorProviderProtocol> &provider);
    // A new panel filled by every provider in registration order.
    VRNInspectorPanelControllerPtr createInspectorPanelController(platform::Error *error);

    // The main window, queued, only while a panel is visible, updating the
    // inspectors.
    void updateInspectorPanels();
    // The main window, now, whether or not a panel is visible, without
    // updating the inspectors; a queued request then does nothing.
    void updateInspectionSetImmediatelyAndUnconditionally();
    void clearInspectionSet();

    VRNInspectionSetPtr inspectionSet() const { return m_inspectionSet; }
    QList<platform::ObjectPtr> inspectedObjects() const;
    std::shared_ptr<platform::Window> lastWindowAskedToInspect() const
    {
        return m_lastWindow.lock();
    }
    std::shared_ptr<platform::UndoManager> undoManager() const;
    void documentHasBeenRevertedToSavedForEditorView(const platform::ObjectPtr &editorView);
    void invalidate() { m_invalidated = true; }
    // Set once the application has restored its windows at launch; until
    // then panels do not fit themselves to their inspectors.
    bool applicationDidFinishRestoringWindows() const { return m_didFinishRestoringWindows; }
    // The main window remembered when the application stopped being active.
    std::shared_ptr<platform::Window> lastMainWindowBeforeAppSwitch() const
    {
        return m_lastMainWindowBeforeAppSwitch.lock();
    }
    bool isInspectionQueued() const { return m_queued; }
    // How many responder-chain walks ran (for tests and diagnostics).
    int walkCount() const { return m_walks; }

    // The request behind all of the above.
    void inspectWindow(const std::shared_ptr<platform::Window> &window, bool queue,
                       bool onlyIfVisible, bool updateInspectors);

private:
    void recalculate(bool onlyIfVisible, bool updateInspectors);
    void collectInspectedObjects();
    void postChange(bool updateInspectors);
    void windowWillClose(const platform::NotificationPtr &notification);
    void applicationDidActivate();
    void didFinishRestoringWindows();

    QList<VRNInspectorPanelControllerPtr> m_panels;
    QList<std::shared_ptr<VRNInspectorProviderProtocol>> m_providers;
    VRNInspectionSetPtr m_inspectionSet;
    // Weak: a closed window is let go, not kept inspected.
    std::weak_ptr<platform::Window> m_lastWindow;
    std::weak_ptr<platform::Window> m_lastMainWindowBeforeAppSwitch;
    bool m_didFinishRestoringWindows = false;
    bool m_queued = false;
    bool m_listening = false;
    bool m_invalidated = false;
    int m_walks = 0;
    QList<platform::NotificationCenter::ObserverToken> m_tokens;
    std::unique_ptr<VRNInspectedWindowFollower> m_managerFollower;
    std::weak_ptr<platform::NotificationCenter> m_center;
};
