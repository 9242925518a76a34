#pragma once

#include "GlyphStorage.h"

namespace platform {

// A glyph put in place of the generated one after layout (substituteGlyphs):
// it shows other text than the characters it stands on. Kept in a glyph's
// flags beside the GlyphFlag bits, which leave this one free.
inline constexpr quint8 GlyphSubstituted = 0x80;

} // namespace platform
