#pragma once

#include "Graphics/Color.h"

// The desktop's colours for the roles controls draw with, taken from the
// application palette (fixed light values without an application).
namespace qor::systemColor {

platform::Color controlShadow();
platform::Color controlDarkShadow();
platform::Color grid();
platform::Color controlHighlight();
platform::Color controlBackground();
platform::Color controlText();
platform::Color disabledControlText();
platform::Color selectedText();
platform::Color selectedTextBackground();
platform::Color windowBackground();
inline platform::Color white()
{
    return platform::Color::deviceGray(1);
}
inline platform::Color darkGray()
{
    return platform::Color::deviceGray(1.0 / 3.0);
}
inline platform::Color lightGray()
{
    return platform::Color::deviceGray(2.0 / 3.0);
}

} // namespace qor::systemColor
