#pragma once

#include "AppKit/Views/VRNOverlayView/VRNOverlayViewController.h"

#include <memory>

class VRNNumberField;
namespace platform {
class View;
}

// The floating overlay that shows the width and height of a frame while it
// is dragged: two read-only number fields in the user's page unit on a dark
// plate, placed at the dragged rectangle's far corner. It fades in and out.
class VRNFrameCreationOverlayViewController : public VRNOverlayViewController
{
    PLATFORM_OBJECT(VRNFrameCreationOverlayViewController, VRNOverlayViewController)

    VRNFrameCreationOverlayViewController() = default;
    void init() override;
    void loadView() override;

    // In points; shown through single precision.
    void setWidthValue(double value);
    void setHeightValue(double value);
    std::shared_ptr<VRNNumberField> widthField();
    std::shared_ptr<VRNNumberField> heightField();

    // A row of a creation overlay at height y of its plate: a white label
    // and a read-only number field without frame or background.
    static std::shared_ptr<VRNNumberField> addReadOnlyRow(platform::View &plate,
                                                          const QString &label, double y);

private:
    std::shared_ptr<VRNNumberField> m_widthField;
    std::shared_ptr<VRNNumberField> m_heightField;
};
