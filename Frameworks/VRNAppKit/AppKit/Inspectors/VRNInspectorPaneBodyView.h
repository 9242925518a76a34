#pragma once

#include "VRNInspectorPane.h"

// The body of a pane: holds the pane controller's view at its normal height.
class VRNInspectorPaneBodyView : public platform::View
{
    PLATFORM_OBJECT(VRNInspectorPaneBodyView, platform::View)

    VRNInspectorPaneBodyView() = default;
    explicit VRNInspectorPaneBodyView(const platform::Rect &frame)
        : platform::View(frame), m_normalHeight(frame.height())
    {
    }
    bool isFlipped() const override { return true; }
    double normalHeight() const { return m_normalHeight; }
    // Content that changed its height calls this: the pane follows.
    void reflectChangedBodyContentSize(const platform::Size &size);

private:
    friend class VRNInspectorPaneView;
    double m_normalHeight = 0;
};
