#pragma once

#include "VRNInspectorPane.h"
#include "VRNInspectorPaneDividerView.h"
#include "VRNInspectorPaneView.h"

// The panes of an inspector stacked top to bottom. It grows and shrinks with
// its panes instead of scrolling them inside a fixed height; dragging the
// divider below a pane resizes only that pane (within its limits) and the
// list by as much.
class VRNInspectorPaneListView : public platform::View
{
    PLATFORM_OBJECT(VRNInspectorPaneListView, platform::View)

    VRNInspectorPaneListView() = default;
    explicit VRNInspectorPaneListView(const platform::Rect &frame) : platform::View(frame) {}
    bool isFlipped() const override { return true; }
    void addPaneView(const std::shared_ptr<VRNInspectorPaneView> &paneView);
    void removePaneView(const std::shared_ptr<VRNInspectorPaneView> &paneView);
    QList<std::shared_ptr<VRNInspectorPaneView>> paneViews() const { return m_panes; }
    // The sum of the pane views' heights.
    double calculatedHeight() const;
    platform::Size intrinsicContentSize() const;
    // Zero components mean no limit.
    platform::Size maxSize() const;
    bool isHeightSizable() const;
    // Stacks the panes and takes their height.
    void tilePanes();
    void setFrame(const platform::Rect &frame) override;

    // Dividers: between pane i and pane i + 1.
    int numberOfDividers() const { return std::max(0, int(m_panes.size()) - 1); }
    double positionOfDividerAtIndex(int index) const;
    // Whether the divider can be dragged: the pane above is height-sizable
    // and expanded.
    bool isDividerDraggable(int index) const;
    // The pane above's limits for the divider's position.
    double minimumPositionOfDividerAtIndex(int index) const;
    double maximumPositionOfDividerAtIndex(int index) const;
    // The cursor over a draggable divider: resize-down at its minimum (it
    // can only go down), resize-up at its maximum, else resize-up-down; null
    // for a divider that cannot be dragged.
    platform::CursorPtr cursorForDividerAtIndex(int index) const;
    // Moves the divider: the pane above takes the floored difference.
    void setPositionOfDividerAtIndex(double position, int index);
    QList<std::shared_ptr<VRNInspectorPaneDividerView>> dividerViews() const { return m_dividers; }

    // Told after every change of the list's frame.
    std::function<void()> frameDidChange;

private:
    void updateDividers();
    QList<std::shared_ptr<VRNInspectorPaneView>> m_panes;
    QList<std::shared_ptr<VRNInspectorPaneDividerView>> m_dividers;
};
