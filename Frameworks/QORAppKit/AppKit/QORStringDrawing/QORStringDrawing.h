#pragma once

#include "Geometry/Point.h"
#include "Geometry/Rect.h"
#include "Geometry/Size.h"
#include "Graphics/Color.h"
#include "Graphics/GlyphRun.h"
#include "Text/Font.h"

#include <QString>

namespace platform {
class GraphicsContext;
}

// One line of plain text in one font and colour: what control titles and
// captions need, shaped with HarfBuzz and drawn as a glyph run.
namespace qor {

struct StringAttributes
{
    platform::Font font;
    platform::Color color = platform::Color::black();
};

// The interface font at a size (points); the desktop's sans-serif face.
platform::Font systemFontOfSize(double size);
// 13 points: the regular control size.
double systemFontSize();
double smallSystemFontSize();
double miniSystemFontSize();

// One line shaped with HarfBuzz: the glyph run (positions from x = 0 on the
// baseline) and its advance width. Empty for an empty string or an invalid
// font.
struct ShapedLine
{
    platform::GlyphRun run;
    double width = 0;
};
ShapedLine shapeLine(const QString &text, const platform::Font &font);

// Width of the shaped line and height ascender - descender; zero size for an
// empty string or an invalid font.
platform::Size sizeOfString(const QString &text, const platform::Font &font);

// Draws the line with its box's top-left (flipped context) or bottom-left
// (unflipped) at `origin`: the top of the box lies at origin.y in a flipped
// user space and at origin.y + height in an unflipped one.
void drawString(platform::GraphicsContext &context, const QString &text,
                const StringAttributes &attributes, const platform::Point &origin, bool flipped);

// Draws the line centred in the rectangle (clipped to nothing: text wider
// than the rectangle overflows it on both sides).
void drawStringCentered(platform::GraphicsContext &context, const QString &text,
                        const StringAttributes &attributes, const platform::Rect &rect,
                        bool flipped);

} // namespace qor
