/*
 * Collects glyph outlines as Bezier paths in two separate ways. Drawing through the layout manager
 * ends in showGlyphRun, which adds each placed outline to the one accumulated m_textPath;
 * collectGlyphsForGlyphRange starts that route with a throwaway context. glyphPathsForContainer
 * instead walks the glyphs of a container itself, returns one path for each and leaves m_textPath
 * alone. The two differ in orientation: only the second flips the outlines.
 */
#include "VRNBezierLayoutManager.h"

#include "Geometry/AffineTransform.h"
#include "Graphics/CairoContext.h"
#include "Text/GlyphOutline.h"
#include "Text/TextStorage.h"

PLATFORM_DEFINE_CLASS(VRNBezierLayoutManager, [](platform::Class &) {})

void VRNBezierLayoutManager::showGlyphRun(platform::GraphicsContext &,
                                          const platform::GlyphRun &run,
                                          const platform::AttributeDictionary &)
{
    if (run.glyphs.isEmpty())
        return;
    // The run names its font by file, face and size, so the font is made again from these; if that
    // fails the whole run adds nothing.
    auto font = platform::Font::withFile(run.fontFile, run.faceIndex, run.fontSize);
    if (!font)
        return;
    for (qsizetype i = 0; i < run.glyphs.size(); ++i) {
        platform::BezierPath outline = platform::glyphOutline(*font, run.glyphs[i]);
        // Glyphs without an outline, such as spaces, add nothing to the path.
        if (outline.isEmpty())
            continue;
        platform::AffineTransform move;
        // positions runs parallel to glyphs, one entry per glyph. A move is enough here, as
        // outline and target space both have y up.
        move.translate(run.positions[i].x, run.positions[i].y);
        outline.transformUsingAffineTransform(move);
        m_textPath.appendPath(outline);
    }
}

void VRNBezierLayoutManager::collectGlyphsForGlyphRange(const platform::Range &glyphRange,
                                                        const platform::Point &origin)
{
    // The glyph runs come to showGlyphRun, which keeps them; the context only
    // receives state changes.
    auto sink = platform::CairoContext::forBitmap(1, 1);
    drawGlyphsForGlyphRange(glyphRange, origin, *sink);
}

std::vector<platform::BezierPath>
VRNBezierLayoutManager::glyphPathsForContainer(platform::TextContainer *container,
                                               platform::Size *usedSize)
{
    std::vector<platform::BezierPath> paths;
    // usedSize is optional; pass null when the size is not wanted.
    if (usedSize)
        *usedSize = usedRectForTextContainer(container).size;
    const platform::Range glyphs = glyphRangeForTextContainer(container);
    for (qint64 g = glyphs.location; g < glyphs.max(); ++g) {
        const quint32 glyph = glyphAtIndex(g);
        // Null glyphs leave no entry, so an index into the result is not a glyph index once one
        // has been skipped. A glyph with an empty outline does keep its entry, unlike in
        // showGlyphRun.
        if (glyph == platform::NullGlyph)
            continue;
        platform::BezierPath outline = platform::glyphOutline(fontForGlyphAtIndex(g), glyph);
        const platform::Point p = drawingOriginForGlyphAtIndex(g);
        platform::AffineTransform transform;
        transform.translate(p.x, p.y);
        // Mirrors the outline about its own origin, not the container's: with p = (10, 20), an
        // outline point (2, 5) lands at (12, 15).
        transform.scale(1, -1);
        outline.transformUsingAffineTransform(transform);
        paths.push_back(std::move(outline));
    }
    return paths;
}
