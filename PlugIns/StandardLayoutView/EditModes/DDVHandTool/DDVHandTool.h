#pragma once

#include "EditModes/VRNHandEditMode/VRNHandEditMode.h"

extern const QString DDVHandToolIdentifier; // "DDVHandToolIdentifier"

// The hand of the layout view's tool box (key H): drags scroll the
// document, and holding the button still zooms out for the overview
// navigation, as the application's hand mode does; a grey hand shows
// open, and closed while the document is dragged.
class DDVHandTool : public VRNHandEditMode
{
    PLATFORM_OBJECT(DDVHandTool, VRNHandEditMode)

    DDVHandTool() = default;
    void init() override;

    std::shared_ptr<platform::Cursor> actionCursor() const override;
};
