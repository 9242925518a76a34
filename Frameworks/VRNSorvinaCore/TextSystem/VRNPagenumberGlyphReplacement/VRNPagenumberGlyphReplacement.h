#pragma once

#include "TextSystem/VRNGenericGlyphReplacment/VRNGenericGlyphReplacment.h"

// A glyph replacement that stands for a page number.
class VRNPagenumberGlyphReplacement : public VRNGenericGlyphReplacment
{
    PLATFORM_OBJECT(VRNPagenumberGlyphReplacement, VRNGenericGlyphReplacment)

    VRNPagenumberGlyphReplacement() = default;

    static std::shared_ptr<VRNPagenumberGlyphReplacement> pagenumberGlyphReplacement();
};
