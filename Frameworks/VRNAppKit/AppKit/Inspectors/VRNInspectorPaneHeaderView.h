/*
 * Declares the header strip of a pane view, which takes mouse events and draws itself; the pane
 * view's own title() returns the string kept here.
 */
#pragma once

#include "VRNInspectorDisclosureButton.h"
#include "VRNInspectorPane.h"

// The 17-point strip on top of a pane: the disclosure triangle and the
// title; a click anywhere in it clicks the triangle.
class VRNInspectorPaneHeaderView : public platform::View
{
    PLATFORM_OBJECT(VRNInspectorPaneHeaderView, platform::View)

    VRNInspectorPaneHeaderView() = default;
    explicit VRNInspectorPaneHeaderView(const platform::Rect &frame) : platform::View(frame) {}
    void init() override;
    bool isFlipped() const override { return true; }
    QString title() const { return m_title; }
    void setTitle(const QString &title);
    std::shared_ptr<VRNInspectorDisclosureButton> disclosureButton() const { return m_disclosure; }
    bool isPressed() const { return m_pressed; }
    // Returning true lets the click that activates an inactive window also reach mouseDown, so one
    // click is enough.
    bool acceptsFirstMouse(const platform::Event *) override { return true; }
    void mouseDown(const platform::Event &event) override;
    void mouseDragged(const platform::Event &event) override;
    void mouseUp(const platform::Event &event) override;
    void drawRect(const platform::Rect &dirtyRect, platform::GraphicsContext &context) override;

private:
    // Neither constructor creates the button, so disclosureButton() returns null until this is
    // assigned.
    std::shared_ptr<VRNInspectorDisclosureButton> m_disclosure;
    QString m_title;
    bool m_pressed = false;
};
