/*
 * Compares the outlines made from a layout manager with the glyph extents HarfBuzz reports for the
 * same font. Each expected box is the extents, scaled to the font size and placed at the glyph's
 * drawing origin. The separate outlines are checked first, then the single combined path against
 * their union.
 */
#include "AppKitExtensions/BezierPathGlyphs.h"
#include "Text/FontCache.h"
#include "Text/LayoutManager.h"
#include "Text/TextContainer.h"
#include "Text/TextStorage.h"

#include <hb.h>

#include <gtest/gtest.h>

using namespace platform;

TEST(GlyphOutlines, OutlinesStandWhereTheLayoutManagerDrawsTheGlyphs)
{
    const Font font = *Font::withPostScriptName(QStringLiteral("NimbusSans-Regular"), 20);
    auto storage =
        create<TextStorage>(QStringLiteral("HI x\nT"),
                            AttributeDictionary{{FontAttributeName, QVariant::fromValue(font)}});
    auto layoutManager = create<LayoutManager>();
    layoutManager->setBackgroundLayoutEnabled(false);
    storage->addLayoutManager(layoutManager);
    auto container = create<TextContainer>(Size(300, 300));
    layoutManager->addTextContainer(container);

    const auto paths = VRNAppKit::bezierPathsWithGlyphsFromLayoutManager(layoutManager.get());
    ASSERT_EQ(paths.size(), 4u); // H, I, x, T: the space and the line end have no outline

    hb_font_t *hb = FontCache::shared().hbFont(font);
    // Brings font units to 20 points: with 1000 units per em, for example, the factor is 0.02.
    const double scale = 20.0 / FontCache::shared().unitsPerEm(font);
    // Glyph indices of H, I, x and T in "HI x\nT"; 2 is the space and 4 the line end.
    const qint64 glyphs[] = {0, 1, 3, 5};
    for (int i = 0; i < 4; ++i) {
        hb_glyph_extents_t extents{};
        ASSERT_TRUE(
            hb_font_get_glyph_extents(hb, layoutManager->glyphAtIndex(glyphs[i]), &extents));
        const Point origin = layoutManager->drawingOriginForGlyphAtIndex(glyphs[i]);
        const Rect bounds = paths[std::size_t(i)].bounds();
        // y down: the glyph's top (y bearing) lies above the baseline.
        EXPECT_NEAR(bounds.minX(), origin.x + extents.x_bearing * scale, 0.05) << i;
        EXPECT_NEAR(bounds.minY(), origin.y - extents.y_bearing * scale, 0.05) << i;
        EXPECT_NEAR(bounds.width(), extents.width * scale, 0.05) << i;
        // HarfBuzz measures y upwards from the glyph's top, so its height is negative and the sign
        // is turned here.
        EXPECT_NEAR(bounds.height(), -extents.height * scale, 0.05) << i;
    }
    // The second line's glyph lies below the first line.
    EXPECT_GT(paths[3].bounds().minY(), paths[0].bounds().maxY());
    const BezierPath all = VRNAppKit::bezierPathWithGlyphsFromLayoutManager(layoutManager.get());
    const Rect united = paths[0]
                            .bounds()
                            .united(paths[1].bounds())
                            .united(paths[2].bounds())
                            .united(paths[3].bounds());
    EXPECT_NEAR(all.bounds().minX(), united.minX(), 1e-6);
    EXPECT_NEAR(all.bounds().minY(), united.minY(), 1e-6);
    EXPECT_NEAR(all.bounds().maxX(), united.maxX(), 1e-6);
    EXPECT_NEAR(all.bounds().maxY(), united.maxY(), 1e-6);
    // A null layout manager is allowed and gives an empty list.
    EXPECT_TRUE(VRNAppKit::bezierPathsWithGlyphsFromLayoutManager(nullptr).empty());
}
