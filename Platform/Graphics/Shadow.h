#pragma once

#include "Geometry/Size.h"
#include "Graphics/Color.h"

namespace platform {

// A shadow as drawing sets it: an offset and a blur radius in base (device)
// units, and a colour. A value.
struct Shadow
{
    Size offset;
    double blurRadius = 0;
    Color color = Color::deviceGray(0, 1.0 / 3.0);

    // Sets the shadow in the current graphics state of the current context
    // (nothing without one).
    void set() const;

    friend bool operator==(const Shadow &a, const Shadow &b)
    {
        return a.offset == b.offset && a.blurRadius == b.blurRadius && a.color == b.color;
    }
};

} // namespace platform
