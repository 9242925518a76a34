#pragma once

#include "Documents/ViewController.h"
#include "Interface/View.h"

#include <QList>

class VRNInspectorController;
class VRNInspectorPaneView;

// One pane of an inspector: a titled part that shows the inspected objects it
// accepts (by default all of them).
class VRNInspectorPaneController : public platform::ViewController
{
    PLATFORM_OBJECT(VRNInspectorPaneController, platform::ViewController)

    virtual QString paneIdentifier() const { return className(); }
    std::shared_ptr<VRNInspectorController> inspectorController() const
    {
        return m_inspector.lock();
    }
    void setInspectorController(const std::shared_ptr<VRNInspectorController> &inspector)
    {
        m_inspector = inspector;
    }
    // The objects of the inspection set this pane shows; the base takes all.
    virtual QList<platform::ObjectPtr>
    filteredObjectsToInspect(const QList<platform::ObjectPtr> &objects)
    {
        return objects;
    }
    virtual void inspectObjects(const QList<platform::ObjectPtr> &objects)
    {
        m_inspected = objects;
    }
    const QList<platform::ObjectPtr> &inspectedObjects() const { return m_inspected; }

private:
    std::weak_ptr<VRNInspectorController> m_inspector;
    QList<platform::ObjectPtr> m_inspected;
};

using VRNInspectorPaneControllerPtr = std::shared_ptr<VRNInspectorPaneController>;

// A pane as shown: a header with a disclosure button and the title, and the
// pane's view as its body, which collapses to the header.
class VRNInspectorPaneView : public platform::View
{
    PLATFORM_OBJECT(VRNInspectorPaneView, platform::View)

    static constexpr double HeaderHeight = 22;

    VRNInspectorPaneView() = default;
    explicit VRNInspectorPaneView(const VRNInspectorPaneControllerPtr &pane);
    void init() override;
    bool isFlipped() const override { return true; }

    VRNInspectorPaneControllerPtr paneController() const { return m_pane.lock(); }
    bool isCollapsed() const { return m_collapsed; }
    void setCollapsed(bool collapsed);
    void toggleCollapsed(platform::Object *sender);
    double normalHeight() const { return m_normalHeight; }
    void drawRect(const platform::Rect &dirtyRect, platform::GraphicsContext &context) override;
    std::function<void()> heightDidChange;

private:
    void layOut();
    std::weak_ptr<VRNInspectorPaneController> m_pane;
    std::shared_ptr<platform::View> m_disclosure;
    bool m_collapsed = false;
    double m_normalHeight = 0;
};

// The panes of an inspector stacked top to bottom.
class VRNInspectorPaneListView : public platform::View
{
    PLATFORM_OBJECT(VRNInspectorPaneListView, platform::View)

    VRNInspectorPaneListView() = default;
    explicit VRNInspectorPaneListView(const platform::Rect &frame) : platform::View(frame) {}
    bool isFlipped() const override { return true; }
    void addPaneView(const std::shared_ptr<VRNInspectorPaneView> &paneView);
    void removePaneView(const std::shared_ptr<VRNInspectorPaneView> &paneView);
    // The sum of the pane views' heights.
    double calculatedHeight() const;
    // Stacks the panes and takes their height.
    void tilePanes();
};
