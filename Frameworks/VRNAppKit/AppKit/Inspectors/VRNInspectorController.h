#pragma once

#include "AppKit/Inspectors/VRNInspectorPane.h"
#include "AppKit/Inspectors/VRNInspectorPaneListView.h"
#include "AppKit/Inspectors/VRNInspectorPaneView.h"
#include "Documents/ViewController.h"
#include "Geometry/Size.h"

#include <QIcon>
#include <QList>

class VRNInspectorPanelController;

// One inspector: a tab of an inspector panel. It shows the registry's
// inspected objects (updateInspector hands them to inspect) and tells the
// panel the sizes it wants. Subclasses build the view and their panes.
class VRNInspectorController : public platform::ViewController
{
    PLATFORM_OBJECT(VRNInspectorController, platform::ViewController)

    // The identifier given at creation, else the class name.
    virtual QString inspectorIdentifier() const
    {
        return m_identifier.isEmpty() ? className() : m_identifier;
    }
    void setInspectorIdentifier(const QString &identifier) { m_identifier = identifier; }
    // The tab's icon (none when null); set before the inspector joins a panel.
    QIcon icon() const { return m_icon; }
    void setIcon(const QIcon &icon) { m_icon = icon; }
    virtual QString tooltip() const { return title(); }
    // The size of the inspector's view for the pane list as it stands.
    platform::Size preferredSize() const;
    // Takes the width; the list takes the height when it can (it is
    // height-sizable, not below its intrinsic height, within its maximum).
    void setPreferredSize(const platform::Size &size);
    // Wide enough for the panes with a scroller; 17 points per pane plus 22.
    virtual platform::Size minimumSize() const;
    // The list's maximum with the scroller; zero components mean no limit.
    virtual platform::Size maximumSize() const;
    bool isHeightSizable() const;

    // Fetches the inspected objects and inspects them.
    void updateInspector();
    // Keeps the objects and hands each pane those it accepts.
    virtual void inspectObjects(const QList<platform::ObjectPtr> &objects);

    // Panes, top to bottom. The view (made on first use) is a scroll view
    // around the list of pane views.
    QList<VRNInspectorPaneControllerPtr> paneControllers() const { return m_panes; }
    void addPaneController(const VRNInspectorPaneControllerPtr &pane);
    void removePaneController(const VRNInspectorPaneControllerPtr &pane);
    void removeAllPaneControllers();
    VRNInspectorPaneControllerPtr
    inspectorPaneControllerWithIdentifier(const QString &identifier) const;
    std::shared_ptr<VRNInspectorPaneView>
    paneViewForPaneController(const VRNInspectorPaneController &pane) const;
    std::shared_ptr<VRNInspectorPaneListView> paneListView() const { return m_list; }
    const QList<platform::ObjectPtr> &inspectedObjects() const { return m_inspected; }
    // Applies the values still being typed in the panes, top to bottom; false
    // at the first pane that refuses (the panes below are not asked).
    virtual bool commitEditing();
    virtual void discardEditing();
    virtual void inspectorWillBecomeActive() {}
    virtual void inspectorDidBecomeActive() {}

    std::shared_ptr<VRNInspectorPanelController> inspectorPanelController() const
    {
        return m_panel.lock();
    }
    // Removes all panes. A panel sends it before it loads the inspector's
    // view, so an inspector that adds its panes while its view loads starts
    // from an empty list; panes added before that are dropped.
    virtual void
    inspectorControllerWillMoveToInspectorPanelController(VRNInspectorPanelController *panel);
    virtual void
    inspectorControllerDidMoveToInspectorPanelController(VRNInspectorPanelController *panel);

protected:
    void loadView() override;

private:
    // The list changed its frame: the panel fits itself to this inspector
    // when it shows it (not during a live resize of the panel).
    void paneListFrameDidChange();
    QString m_identifier;
    QIcon m_icon;
    platform::Size m_preferredSize;
    QList<VRNInspectorPaneControllerPtr> m_panes;
    QList<std::shared_ptr<VRNInspectorPaneView>> m_paneViews;
    std::shared_ptr<VRNInspectorPaneListView> m_list;
    QList<platform::ObjectPtr> m_inspected;
    std::weak_ptr<VRNInspectorPanelController> m_panel;
};

using VRNInspectorControllerPtr = std::shared_ptr<VRNInspectorController>;
