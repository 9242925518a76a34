#pragma once

#include "AppKit/Views/VRNOverlayView/VRNOverlayViewController.h"

#include <memory>

class VRNNumberField;

// The floating overlay of the single-line tool: the dragged line's length
// (in the user's page unit) and its angle in degrees, two read-only fields
// on a dark plate. It fades in and out and sits to the top left of its
// point unless told otherwise.
class DDVSingleLineCreationOverlayViewController : public VRNOverlayViewController
{
    PLATFORM_OBJECT(DDVSingleLineCreationOverlayViewController, VRNOverlayViewController)

    DDVSingleLineCreationOverlayViewController() = default;
    void init() override;
    void loadView() override;

    // Shown through single precision; the length in points.
    void setLengthValue(double value);
    void setAngleValue(double value);
    std::shared_ptr<VRNNumberField> lengthField();
    std::shared_ptr<VRNNumberField> angleField();

private:
    std::shared_ptr<VRNNumberField> m_lengthField;
    std::shared_ptr<VRNNumberField> m_angleField;
};
