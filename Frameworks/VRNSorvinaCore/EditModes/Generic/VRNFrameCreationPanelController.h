#pragma once

#include "Documents/WindowController.h"
#include "Geometry/Rect.h"

#include <memory>
#include <mutex>

class VRNNumberField;
namespace platform {
class Button;
}

// The modal panel in which the user types the rectangle of a new frame: x,
// y, width and height in the user's page unit (held in points), OK and
// Cancel. The values pass through single precision on their way in and out.
// Built in code; the fields are its outlets. Main thread only.
class VRNFrameCreationPanelController : public platform::WindowController
{
    PLATFORM_OBJECT(VRNFrameCreationPanelController, platform::WindowController)

    VRNFrameCreationPanelController() = default;
    // {0, 0, 100, 100} for a controller made without a rectangle.
    void initWithRect(const platform::Rect &rect) { setFrameRect(rect); }
    static std::shared_ptr<VRNFrameCreationPanelController>
    frameCreationPanelWithRect(const platform::Rect &rect);

    platform::Rect frameRect() const;
    void setFrameRect(const platform::Rect &rect);

    // Shows the rectangle in the fields and runs the panel modally; on OK
    // (1) reads the fields back into frameRect. Answers the modal result.
    long runModal();
    // OK: only when every field's entry is valid (the window can end
    // editing) the panel closes with 1.
    void panelOK(platform::Object *sender);
    // Cancel: closes with 0.
    void panelCancel(platform::Object *sender);

    std::shared_ptr<VRNNumberField> xField() const { return m_xField; }
    std::shared_ptr<VRNNumberField> yField() const { return m_yField; }
    std::shared_ptr<VRNNumberField> wField() const { return m_wField; }
    std::shared_ptr<VRNNumberField> hField() const { return m_hField; }
    std::shared_ptr<platform::Button> okButton() const { return m_okButton; }
    std::shared_ptr<platform::Button> cancelButton() const { return m_cancelButton; }

    void loadWindow() override;

private:
    mutable std::mutex m_lock;
    platform::Rect m_frameRect{0, 0, 100, 100};
    std::shared_ptr<VRNNumberField> m_xField, m_yField, m_wField, m_hField;
    std::shared_ptr<platform::Button> m_okButton, m_cancelButton;
};
