#pragma once

#include "Geometry/Size.h"
#include "Text/AttributedString.h"
#include "Text/Font.h"

// Text measures the text-drawing rasterizers share.
namespace KPLRasterizing {

// The size of the text set on one line without limits.
platform::Size sizeOfAttributedString(const platform::AttributedString &text);
// The font at the first character (the layout default without one).
platform::Font fontAtStart(const platform::AttributedString &text);
// A copy of the attributes whose paragraph style has the alignment.
platform::AttributeDictionary
attributesWithAlignment(const platform::AttributeDictionary &attributes, int alignment);

} // namespace KPLRasterizing
