#pragma once

#include "VRNInspectorPane.h"

// The state of a pane header's triangle: pointing right while the pane is
// collapsed, down while it is expanded.
enum class VRNDisclosureState { Collapsed = 0, Expanded = 1 };

// The triangle of a pane header: Expanded while the pane is expanded.
class VRNInspectorDisclosureButton : public platform::View
{
    PLATFORM_OBJECT(VRNInspectorDisclosureButton, platform::View)

    VRNInspectorDisclosureButton() = default;
    explicit VRNInspectorDisclosureButton(const platform::Rect &frame) : platform::View(frame) {}
    bool isFlipped() const override { return true; }
    VRNDisclosureState state() const { return m_state; }
    void setState(VRNDisclosureState state);
    // Flips the state and toggles the enclosing pane view.
    void performClick(platform::Object *sender);
    void mouseDown(const platform::Event &event) override;
    void mouseUp(const platform::Event &event) override;
    bool acceptsFirstMouse(const platform::Event *) override { return true; }
    void drawRect(const platform::Rect &dirtyRect, platform::GraphicsContext &context) override;

private:
    VRNDisclosureState m_state = VRNDisclosureState::Expanded;
};
