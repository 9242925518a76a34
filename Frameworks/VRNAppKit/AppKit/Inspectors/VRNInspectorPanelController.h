#pragma once

#include "AppKit/Inspectors/VRNInspectorController.h"
#include "Documents/WindowController.h"
#include "Interface/SplitView.h"
#include "Interface/Window.h"

// The floating window of an inspector panel: Escape does nothing in it.
class VRNInspectorPanel : public platform::Panel
{
    PLATFORM_OBJECT(VRNInspectorPanel, platform::Panel)

    VRNInspectorPanel() = default;
    VRNInspectorPanel(const platform::Rect &contentRect, unsigned styleMask);
    void init() override;
    bool canBecomeKeyWindow() const override { return true; }
    void cancelOperation(platform::Object *) override {}
    QVariantMap encodeRestorableState() const override;
};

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

    void windowWillClose(platform::Window &window) override;
    void windowDidResignKey(platform::Window &window) override;
    std::shared_ptr<platform::UndoManager>
    windowWillReturnUndoManager(platform::Window &window) override;
    bool shouldSelectTabViewItem(platform::TabView &, platform::TabViewItem &item) override;
    void didSelectTabViewItem(platform::TabView &, platform::TabViewItem &item) override;

protected:
    void loadWindow() override;

private:
    QList<VRNInspectorControllerPtr> m_inspectors;
    std::shared_ptr<platform::TabView> m_tabView;
    bool m_contextual = true;
    int m_updates = 0;
};

using VRNInspectorPanelControllerPtr = std::shared_ptr<VRNInspectorPanelController>;
