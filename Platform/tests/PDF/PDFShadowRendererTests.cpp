#include "PDF/PDFShadowRenderer.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <limits>

using platform::PDFShadowRenderer;
using platform::Rect;
using platform::Size;

namespace {

PDFShadowRenderer::Result shadowOf(const Rect &bounds, double blur, double resolution = 72)
{
    return PDFShadowRenderer::render(bounds, Size(3, -3), blur, resolution, [&](cairo_t *cr) {
        cairo_rectangle(cr, bounds.minX(), bounds.minY(), bounds.width(), bounds.height());
        cairo_fill(cr);
    });
}

} // namespace

// The bitmap of a shadow stays within what an image surface can hold, and
// still covers the whole object, however long and thin the object is.
TEST(PDFShadowRenderer, LongThinObjectsGetABitmapThatCoversThem)
{
    const struct
    {
        double length;
        double resolution;
    } visible[] = {{8000, 300}, {1e5, 72}};
    for (const auto &c : visible) {
        const Rect bounds(0, 0, c.length, 4);
        const auto result = shadowOf(bounds, 2, c.resolution);
        ASSERT_GT(result.width, 0) << c.length;
        EXPECT_LE(result.width, 32767) << c.length;
        EXPECT_EQ(result.alpha.size(), qsizetype(result.width) * result.height) << c.length;
        EXPECT_LE(result.placement.minX(), bounds.minX() + 3) << c.length;
        EXPECT_GE(result.placement.maxX(), bounds.maxX() + 3) << c.length;
    }
    // So thin for its length that no pixel of it shows at a size that fits.
    const auto result = shadowOf(Rect(0, 0, 1e13, 4), 2);
    EXPECT_LE(result.width, 32767);
    EXPECT_EQ(result.alpha.size(), qsizetype(result.width) * result.height);
}

// Measures that are not numbers, or too large to draw, give no shadow.
TEST(PDFShadowRenderer, UnusableMeasuresGiveNoShadow)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct
    {
        Rect bounds;
        double blur;
        double resolution;
    } cases[] = {
        {Rect(0, 0, nan, 10), 2, 72},    {Rect(nan, 0, 10, 10), 2, 72},
        {Rect(0, 0, inf, 10), 2, 72},    {Rect(0, 0, 10, 10), nan, 72},
        {Rect(0, 0, 10, 10), 1e300, 72}, {Rect(0, 0, 10, 10), 2, nan},
        {Rect(0, 0, 10, 10), 2, 0},      {Rect(0, 0, -5, 10), 2, 72},
    };
    for (const auto &c : cases) {
        const auto result = shadowOf(c.bounds, c.blur, c.resolution);
        EXPECT_TRUE(result.alpha.isEmpty())
            << c.bounds.width() << " " << c.blur << " " << c.resolution;
    }
    // An ordinary one for comparison.
    EXPECT_FALSE(shadowOf(Rect(0, 0, 10, 10), 2).alpha.isEmpty());
}
