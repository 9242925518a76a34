#pragma once

#include "Graphics/Color.h"

namespace platform {
class ColorPanel;
}

// Showing a colour in the colour panel without it being taken for the
// user's choice: while setSelectedColor sets the panel's colour, the
// panel is marked as updating, and receivers of its "changeColor:" ask
// isUpdatingColorSelection to ignore that change. The mark is read and
// written under a lock on the panel.
namespace qor {

void setSelectedColor(platform::ColorPanel &panel, const platform::Color &color);
bool isUpdatingColorSelection(const platform::ColorPanel &panel);

} // namespace qor
