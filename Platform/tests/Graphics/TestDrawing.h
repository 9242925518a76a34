#pragma once

// A test drawing shared by the backends' tests: the same calls drawn by the
// Cairo context and by the PDF writer (then rendered with pdftoppm) must give
// the same picture.
//
// The page is 200 x 200 points, y up. Every flat area is axis-aligned on whole
// points, so at 72 dpi (1 pixel per point) rendered edges fall on pixel
// boundaries. samples() lists points well inside flat areas with the colour a
// correct rendering shows there, in 8-bit sRGB; tolerance() is the allowed
// difference per channel. Device CMYK and the spot colour's CMYK alternate are
// shown through the default CMYK profile (ColorManagement's
// defaultCMYKProfile(); pass the same file to pdftoppm with
// -defaultcmykprofile, see cmykProfilePath()).

#include "Geometry/BezierPath.h"
#include "Graphics/ColorManagement.h"
#include "Graphics/GraphicsContext.h"

#include <QString>

#include <vector>

namespace testdrawing {

constexpr double pageWidth = 200;
constexpr double pageHeight = 200;

// Per channel, 0..255, at flat sample points.
constexpr int tolerance()
{
    return 12;
}

// The CMYK profile the expected colours assume (empty when none is
// installed; the plain formula is then used).
inline QString cmykProfilePath()
{
    return QStringLiteral("/usr/share/color/icc/ghostscript/default_cmyk.icc");
}

inline platform::ColorSpacePtr spotSpace()
{
    static const platform::ColorSpacePtr space =
        platform::ColorSpace::separation(QStringLiteral("Test Spot Orange"),
                                         platform::ColorSpace::deviceCMYK(), {0.0, 0.5, 1.0, 0.0});
    return space;
}

inline void draw(platform::GraphicsContext &c)
{
    using platform::Color;
    using platform::Rect;

    c.setFillColor(Color::white());
    c.fillRect(Rect(0, 0, pageWidth, pageHeight));

    // Top row: RGB, CMYK and grey fills.
    c.setFillColor(Color::deviceRGB(1, 0, 0));
    c.fillRect(Rect(10, 150, 50, 40));
    c.setFillColor(Color::deviceCMYK(0, 1, 1, 0));
    c.fillRect(Rect(70, 150, 50, 40));
    c.setFillColor(Color::deviceGray(0.5));
    c.fillRect(Rect(130, 150, 50, 40));

    // Even-odd fill: a rectangle with a hole.
    platform::BezierPath ring;
    ring.appendRect(Rect(10, 90, 60, 50));
    ring.appendRect(Rect(25, 105, 30, 20));
    ring.setWindingRule(platform::WindingRule::EvenOdd);
    c.setFillColor(Color::deviceRGB(0, 0, 1));
    c.fillPath(ring);

    // Clipping: a large green fill seen only through the clip.
    c.saveGState();
    c.clipToRect(Rect(85, 95, 30, 40));
    c.setFillColor(Color::deviceRGB(0, 0.5, 0));
    c.fillRect(Rect(75, 85, 50, 60));
    c.restoreGState();

    // Multiply: cyan over yellow gives green where they overlap.
    c.setFillColor(Color::deviceRGB(1, 1, 0));
    c.fillRect(Rect(130, 90, 50, 50));
    c.saveGState();
    c.setBlendMode(platform::BlendMode::Multiply);
    c.setFillColor(Color::deviceRGB(0, 1, 1));
    c.fillRect(Rect(155, 90, 25, 50));
    c.restoreGState();

    // A dashed line, 6 wide, dashes of 20.
    c.setStrokeColor(Color::black());
    c.setLineWidth(6);
    c.setLineDash(0, {20, 20});
    c.beginPath();
    c.moveTo(10, 75);
    c.lineTo(190, 75);
    c.strokePath();
    c.setLineDash(0, {});

    // Constant alpha: half-transparent black over white.
    c.saveGState();
    c.setAlpha(0.5);
    c.setFillColor(Color::black());
    c.fillRect(Rect(10, 10, 40, 40));
    c.restoreGState();

    // Linear gradient, black to white from x = 60 to x = 120.
    c.saveGState();
    c.clipToRect(Rect(60, 10, 60, 40));
    c.drawLinearGradient(platform::Gradient::fromColors(platform::ColorSpace::deviceGray(),
                                                        {Color::black(), Color::white()}),
                         platform::Point(60, 0), platform::Point(120, 0),
                         platform::GradientDrawsBeforeStart | platform::GradientDrawsAfterEnd);
    c.restoreGState();

    // A spot colour at half tint.
    c.setFillColor(Color::separation(spotSpace(), 0.5));
    c.fillRect(Rect(130, 10, 50, 40));
}

struct Sample
{
    double x, y; // page coordinates, y up
    int red, green, blue;
    const char *what;
};

inline std::vector<Sample> samples()
{
    auto rgb = [](const platform::Color &color, double x, double y, const char *what) {
        const platform::RGBA c = color.toRGBA();
        return Sample{
            x, y, int(c.red * 255 + 0.5), int(c.green * 255 + 0.5), int(c.blue * 255 + 0.5), what};
    };
    using platform::Color;
    return {
        {5, 195, 255, 255, 255, "background"},
        {35, 170, 255, 0, 0, "RGB red"},
        rgb(Color::deviceCMYK(0, 1, 1, 0), 95, 170, "CMYK red"),
        rgb(Color::deviceGray(0.5), 155, 170, "grey 0.5"),
        {15, 95, 0, 0, 255, "even-odd outer"},
        {40, 115, 255, 255, 255, "even-odd hole"},
        {100, 115, 0, 128, 0, "inside the clip"},
        {80, 140, 255, 255, 255, "outside the clip"},
        {140, 115, 255, 255, 0, "yellow"},
        {168, 115, 0, 255, 0, "cyan multiplied over yellow"},
        {20, 75, 0, 0, 0, "dash"},
        {40, 75, 255, 255, 255, "gap between dashes"},
        {30, 30, 128, 128, 128, "half-transparent black"},
        {62, 30, 8, 8, 8, "gradient start"},
        {90, 30, 128, 128, 128, "gradient middle"},
        rgb(Color::separation(spotSpace(), 0.5), 155, 30, "spot colour at half tint"),
    };
}

} // namespace testdrawing
