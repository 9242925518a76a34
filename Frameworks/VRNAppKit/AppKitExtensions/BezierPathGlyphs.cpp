/*
 * Turns the text set in a layout manager's first container into paths that can be handled like
 * other shapes. One function walks the container's glyph range and gives a separate outline for
 * each drawn glyph, already moved to its place; the other joins those outlines in glyph order.
 */
#include "BezierPathGlyphs.h"

#include "Geometry/AffineTransform.h"
#include "Text/GlyphOutline.h"
#include "Text/LayoutManager.h"
#include "Text/TextStorage.h"

namespace VRNAppKit {

std::vector<platform::BezierPath>
bezierPathsWithGlyphsFromLayoutManager(platform::LayoutManager *layoutManager)
{
    std::vector<platform::BezierPath> paths;
    if (!layoutManager || !layoutManager->textStorage() || layoutManager->textContainers().empty())
        return paths;
    platform::TextContainer *container = layoutManager->textContainers().front().get();
    const platform::Range glyphs = layoutManager->glyphRangeForTextContainer(container);
    for (qint64 g = glyphs.location; g < glyphs.max(); ++g) {
        const quint32 glyph = layoutManager->glyphAtIndex(g);
        if (glyph == platform::NullGlyph)
            continue;
        platform::BezierPath outline =
            platform::glyphOutline(layoutManager->fontForGlyphAtIndex(g), glyph);
        // Glyphs without an outline, such as a space, add no path, so an index into the result is
        // not a glyph index.
        if (outline.isEmpty())
            continue;
        // The outline is y up about the glyph's origin: flip it into the
        // container's y-down space at the glyph's drawing origin.
        const platform::Point origin = layoutManager->drawingOriginForGlyphAtIndex(g);
        platform::AffineTransform transform;
        // The later call acts on the points first: with the origin at (10, 20), the outline point
        // (3, 5) is flipped to (3, -5) and then moved to (13, 15).
        transform.translate(origin.x, origin.y);
        transform.scale(1, -1);
        outline.transformUsingAffineTransform(transform);
        paths.push_back(std::move(outline));
    }
    return paths;
}

platform::BezierPath bezierPathWithGlyphsFromLayoutManager(platform::LayoutManager *layoutManager)
{
    platform::BezierPath result;
    for (const platform::BezierPath &path : bezierPathsWithGlyphsFromLayoutManager(layoutManager))
        result.appendPath(path);
    return result;
}

} // namespace VRNAppKit
