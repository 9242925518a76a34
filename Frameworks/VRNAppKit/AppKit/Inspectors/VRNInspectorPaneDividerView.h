#pragma once

#include "VRNInspectorPane.h"

// A divider between two panes: a band 4 points tall across the list, where
// the pane above can be made taller or shorter by dragging.
class VRNInspectorPaneDividerView : public platform::View
{
    PLATFORM_OBJECT(VRNInspectorPaneDividerView, platform::View)

    static constexpr double BandHeight = 4;

    VRNInspectorPaneDividerView() = default;
    explicit VRNInspectorPaneDividerView(const platform::Rect &frame) : platform::View(frame) {}
    bool isFlipped() const override { return true; }
    int dividerIndex() const { return m_index; }
    void setDividerIndex(int index) { m_index = index; }
    bool acceptsFirstMouse(const platform::Event *) override { return true; }
    void mouseDown(const platform::Event &event) override;
    void mouseDragged(const platform::Event &event) override;
    void mouseUp(const platform::Event &event) override;
    void resetCursorRects() override;

private:
    int m_index = 0;
    bool m_tracking = false;
    double m_startY = 0;
    double m_startHeight = 0;
};
