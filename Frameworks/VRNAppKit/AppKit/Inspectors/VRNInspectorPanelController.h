#pragma once

#include "AppKit/Inspectors/VRNInspectorController.h"
#include "Documents/WindowController.h"
#include "Interface/SplitView.h"
#include "Interface/TabView.h"
#include "Interface/Window.h"

// The controller of an inspector panel: one tab per inspector, in the order
// the providers added them. The selected inspector is kept in the window's
// restorable state under "inspectorIdentifier". Closing the window removes
// the inspectors and takes the panel out of the registry.
class VRNInspectorPanelController : public platform::WindowController,
                                    public platform::TabViewDelegate
{
    PLATFORM_OBJECT(VRNInspectorPanelController, platform::WindowController)

    static std::shared_ptr<VRNInspectorPanelController> inspectorPanel();

    const QList<VRNInspectorControllerPtr> &inspectorControllers() const { return m_inspectors; }
    void addInspectorController(const VRNInspectorControllerPtr &inspector);
    void addInspectorControllers(const QList<VRNInspectorControllerPtr> &inspectors);
    void removeInspectorController(const VRNInspectorControllerPtr &inspector);
    void removeAllInspectorControllers();
    VRNInspectorControllerPtr inspectorControllerForIdentifier(const QString &identifier) const;
    VRNInspectorControllerPtr selectedInspectorController() const;
    void selectInspectorController(const VRNInspectorControllerPtr &inspector);
    void selectInspectorControllerWithIdentifier(const QString &identifier);

    bool isContextual() const { return m_contextual; }
    void setIsContextual(bool contextual) { m_contextual = contextual; }
    std::shared_ptr<platform::TabView> tabView() const { return m_tabView; }

    // Every inspector fetches the inspected objects again.
    virtual void updateInspectorPanel();
    virtual void awakeFromLoadingInspectors();
    int updateCount() const { return m_updates; }
    // The window's content limits for an inspector: the widest minimum width
    // of all inspectors and the inspector's own height limits.
    platform::Size
    minimumContentSizeForInspectorController(const VRNInspectorController &inspector) const;
    // The largest content size for an inspector: its maximum size with the
    // tab bar added to a bounded height; unbounded components are
    // std::numeric_limits<float>::max().
    platform::Size
    maximumContentSizeForInspectorController(const VRNInspectorController &inspector) const;
    // Resizes the panel to the inspector's width and preferred height,
    // keeping the top-right corner in place and shortening a panel that
    // would reach below the screen; then applies the content limits. Not
    // during a live resize, nor before the application restored its windows.
    void updatePanelSizeForInspectorController(VRNInspectorController &inspector);
    void updateMinimumWindowSizeForInspectorController(VRNInspectorController &inspector);
    void updateMaximumWindowSizeForInspectorController(VRNInspectorController &inspector);
    // The content limits applied last.
    platform::Size contentMinSize() const { return m_contentMinSize; }
    platform::Size contentMaxSize() const { return m_contentMaxSize; }
    // The height of the chrome around the inspectors' views (the tab bar).
    double tabBarHeight() const;
    void windowDidResize(platform::Window &window) override;
    // While the user resizes the panel with the mouse.
    bool isInLiveResize() const;

    void windowWillClose(platform::Window &window) override;
    void windowDidResignKey(platform::Window &window) override;
    std::shared_ptr<platform::UndoManager>
    windowWillReturnUndoManager(platform::Window &window) override;
    bool shouldSelectTabViewItem(platform::TabView &, platform::TabViewItem &item) override;
    void didSelectTabViewItem(platform::TabView &, platform::TabViewItem &item) override;
    // Every inspector's preferred size follows the tab view: its width, and
    // the height for the selected one (the others keep their own).
    void updatePreferredSizeOfInspectorControllers();

protected:
    void loadWindow() override;

private:
    platform::Size m_contentMinSize;
    bool m_inLiveResize = false;
    bool m_fitting = false;
    platform::Size m_contentMaxSize;
    QList<VRNInspectorControllerPtr> m_inspectors;
    std::shared_ptr<platform::TabView> m_tabView;
    bool m_contextual = true;
    int m_updates = 0;
};

using VRNInspectorPanelControllerPtr = std::shared_ptr<VRNInspectorPanelController>;
