#pragma once

#include "Interface/View.h"
#include "Interface/Window.h"

// One cell of a view-based table in an inspector pane: the panel does not let
// a view inside it take first responder while the panel is not key.
class VRNTableCellView : public platform::View
{
    PLATFORM_OBJECT(VRNTableCellView, platform::View)

    VRNTableCellView() = default;
    explicit VRNTableCellView(const platform::Rect &frame) : platform::View(frame) {}
};
