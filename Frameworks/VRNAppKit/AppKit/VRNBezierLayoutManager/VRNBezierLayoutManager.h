#pragma once

#include "Geometry/BezierPath.h"
#include "Geometry/Size.h"
#include "Text/LayoutManager.h"

#include <vector>

// A layout manager that turns glyphs into paths instead of marks: drawing
// through it appends the outline of every glyph run to textPath(), placed
// where the run would have been drawn (in the drawing context's user space,
// y up), and puts nothing into the context. Underlines and strikethroughs add
// nothing. textPath() only grows.
class VRNBezierLayoutManager : public platform::LayoutManager
{
    PLATFORM_OBJECT(VRNBezierLayoutManager, platform::LayoutManager)

    const platform::BezierPath &textPath() const { return m_textPath; }

    // Draws the glyphs of the range at origin (as drawGlyphsForGlyphRange)
    // without needing a context of the caller's.
    void collectGlyphsForGlyphRange(const platform::Range &glyphRange,
                                    const platform::Point &origin);

    // The outlines of the container's glyphs, one path per drawn glyph in
    // glyph order, in container coordinates (y down) about each glyph's
    // drawing origin; usedSize receives the size of the container's used rect.
    std::vector<platform::BezierPath> glyphPathsForContainer(platform::TextContainer *container,
                                                             platform::Size *usedSize);

    void showGlyphRun(platform::GraphicsContext &context, const platform::GlyphRun &run,
                      const platform::AttributeDictionary &attributes) override;
    void drawUnderlineForGlyphRange(platform::GraphicsContext &, const platform::Range &, int,
                                    const platform::Color &, double, double, double,
                                    const platform::Font &) override
    {
    }
    void drawStrikethroughForGlyphRange(platform::GraphicsContext &, const platform::Range &, int,
                                        const platform::Color &, double, double, double,
                                        const platform::Font &) override
    {
    }

private:
    platform::BezierPath m_textPath;
};
