#pragma once

#include "Geometry/Size.h"
#include "Graphics/Color.h"

#include <QMetaType>

namespace platform {

// The shadow that text casts: offset in points (y up), blur radius in points,
// and colour (an invalid colour means black at one third opacity). A value.
struct TextShadow
{
    Size shadowOffset;
    double shadowBlurRadius = 0;
    Color shadowColor;

    friend bool operator==(const TextShadow &a, const TextShadow &b)
    {
        return a.shadowOffset.width == b.shadowOffset.width &&
               a.shadowOffset.height == b.shadowOffset.height &&
               a.shadowBlurRadius == b.shadowBlurRadius && a.shadowColor == b.shadowColor;
    }
};

} // namespace platform

Q_DECLARE_METATYPE(platform::TextShadow)
