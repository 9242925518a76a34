#pragma once

#include "Graphics/GraphicsContext.h"

#include <optional>

// Blend modes are stored in documents, and read and set by key, as numbers:
// -1 for none, then the modes in the order of platform::BlendMode. A number
// no version wrote blends normally, as it always drew.
inline platform::BlendMode KPLBlendModeFromNumber(qint64 number)
{
    return number >= qint64(platform::BlendMode::Normal) &&
                   number <= qint64(platform::BlendMode::Luminosity)
               ? platform::BlendMode(number)
               : platform::BlendMode::Normal;
}

inline std::optional<platform::BlendMode> KPLOptionalBlendModeFromNumber(qint64 number)
{
    if (number < 0)
        return std::nullopt;
    return KPLBlendModeFromNumber(number);
}

inline qint64 KPLNumberOfBlendMode(std::optional<platform::BlendMode> mode)
{
    return mode ? qint64(*mode) : -1;
}
