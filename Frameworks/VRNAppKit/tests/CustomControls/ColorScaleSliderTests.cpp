/*
 * Checks the colour slider's track at two levels: the colours the cell computes for a scale type,
 * and the pixels a shown slider paints. The table test needs no window. The screen tests put the
 * slider in a window, set its colour and scale type, redisplay, let the events run and only then
 * grab the widget. They read pixels just inside the bar, turning points into image pixels with the
 * grab's device pixel ratio.
 */
#include "ControlTestSupport.h"
#include "TestSupport.h"

#include "AppKit/VRNColorScaleSlider/VRNColorScaleSlider.h"

#include <gtest/gtest.h>

using namespace platform;
using namespace controltest;

namespace {

// Alpha is appended after the components, so grey gives two numbers, RGB four and CMYK five. The
// size check in the table test therefore also catches a colour that came back in the wrong colour
// space.
std::vector<double> parts(const Color &c)
{
    std::vector<double> v = c.components();
    v.push_back(c.alpha());
    return v;
}

TEST(ColorScaleSlider, TheTrackRunsOneComponentFromZeroToOne)
{
    auto cell = create<VRNColorScaleSliderCell>();
    EXPECT_FALSE(cell->scaleColors()); // no colour: no track
    struct Case
    {
        Color color;
        unsigned type;
        std::vector<double> start, end;
    };
    // One component runs from 0 to 1 while the others and alpha keep the colour's values. Type 1
    // on (0.2, 0.4, 0.6) runs from (0, 0.4, 0.6) to (1, 0.4, 0.6). Type 0 turns an RGB colour into
    // a grey scale that keeps the alpha of 0.7.
    const Case cases[] = {
        {Color::deviceRGB(0.2, 0.4, 0.6, 0.5), 1, {0, 0.4, 0.6, 0.5}, {1, 0.4, 0.6, 0.5}},
        {Color::deviceRGB(0.2, 0.4, 0.6, 0.5), 3, {0.2, 0.4, 0, 0.5}, {0.2, 0.4, 1, 0.5}},
        {Color::deviceRGB(0.2, 0.4, 0.6, 0.7), 0, {0, 0.7}, {1, 0.7}},
        {Color::deviceCMYK(0.1, 0.2, 0.3, 0.4), 12, {0.1, 0.2, 0.3, 0, 1}, {0.1, 0.2, 0.3, 1, 1}},
        {Color::deviceCMYK(0.1, 0.2, 0.3, 0.4), 5, {0.1, 0, 0.3, 0.4, 1}, {0.1, 1, 0.3, 0.4, 1}},
        {Color::deviceRGB(1, 0, 0), 9, {0, 0, 0, 1}, {1, 0, 0, 1}}, // brightness of red
    };
    for (const auto &c : cases) {
        cell->setColor(c.color);
        cell->setScaleType(c.type);
        const auto colors = cell->scaleColors();
        ASSERT_TRUE(colors) << c.type;
        const auto start = parts(colors->first), end = parts(colors->second);
        ASSERT_EQ(start.size(), c.start.size()) << c.type;
        for (size_t i = 0; i < start.size(); ++i) {
            EXPECT_NEAR(start[i], c.start[i], 1e-6) << c.type << " start " << i;
            EXPECT_NEAR(end[i], c.end[i], 1e-6) << c.type << " end " << i;
        }
    }
    // The cell still holds the last colour of the table here, so a missing track can only come
    // from the scale type. The last value is the largest unsigned number.
    for (unsigned off : {10u, 11u, 13u, 255u, unsigned(-1)}) {
        cell->setScaleType(off);
        EXPECT_FALSE(cell->scaleColors()) << off;
    }
}

TEST(ColorScaleSlider, TheTrackShowsTheScaleOnScreen)
{
    auto window = shownWindow(240, 60);
    auto slider = create<VRNColorScaleSlider>(Rect(10, 15, 200, 30));
    window->contentView()->addSubview(slider);
    slider->setColor(Color::deviceRGB(0.2, 0.4, 0.6));
    slider->setDrawsTrackAsColorScaleType(1);
    slider->redisplay();
    QCoreApplication::processEvents();
    const QImage image = slider->controlWidget()->grab().toImage();
    image.save(testsupport::screenshotPath(QStringLiteral("color-scale-slider.png")));
    const Rect bar = slider->scaleCell()->barRect(slider->bounds());
    const double dpr = image.devicePixelRatio();
    const auto at = [&](double x) {
        return image.pixelColor(int(x * dpr), int((bar.minY() + 2) * dpr));
    };
    // Red grows from left to right; green and blue stay.
    EXPECT_LT(at(bar.minX() + 8).red(), 60);
    EXPECT_GT(at(bar.maxX() - 8).red(), 200);
    // Blue stays at 0.6, which is 153 of 255.
    EXPECT_NEAR(at(bar.maxX() - 8).blue(), 153, 20);
    window->close();
}

// The hue scale runs once round the hue circle, red to red through yellow,
// green, cyan, blue and magenta, at the colour's saturation and brightness.
TEST(ColorScaleSlider, TheHueScaleShowsTheHueCircle)
{
    auto window = shownWindow(340, 60);
    auto slider = create<VRNColorScaleSlider>(Rect(10, 15, 312, 30));
    window->contentView()->addSubview(slider);
    slider->setColor(Color::deviceRGB(0.2, 0.6, 0.4)); // saturation 2/3, brightness 0.6
    slider->setDrawsTrackAsColorScaleType(7);
    const std::vector<Color> stops = slider->scaleCell()->scaleStops();
    ASSERT_EQ(stops.size(), 7u);
    // Six corners of the hue circle and red once more to close it. Each mixes the brightness 0.6
    // with the smallest component, 0.6 * (1 - 2/3) = 0.2.
    const std::vector<std::vector<double>> corners = {
        {0.6, 0.2, 0.2}, {0.6, 0.6, 0.2}, {0.2, 0.6, 0.2}, {0.2, 0.6, 0.6},
        {0.2, 0.2, 0.6}, {0.6, 0.2, 0.6}, {0.6, 0.2, 0.2}};
    for (size_t i = 0; i < stops.size(); ++i)
        for (size_t k = 0; k < 3; ++k)
            EXPECT_NEAR(stops[i].component(k), corners[i][k], 1e-3) << i << " " << k;

    slider->setColor(Color::deviceRGB(1, 0, 0)); // full saturation and brightness
    slider->redisplay();
    QCoreApplication::processEvents();
    const QImage image = slider->controlWidget()->grab().toImage();
    image.save(testsupport::screenshotPath(QStringLiteral("color-scale-slider-hue.png")));
    const Rect bar = slider->scaleCell()->barRect(slider->bounds());
    const double dpr = image.devicePixelRatio();
    // Both the position and the hue run from 0 to 1, so they can be compared directly: a sixth of
    // the way along, yellow has the hue 1/6. The ends are left out of the samples because red is
    // both 0 and 1.
    const auto hueAt = [&](double fraction) {
        const double x = bar.minX() + fraction * bar.width();
        return image.pixelColor(int(x * dpr), int((bar.minY() + 2) * dpr)).hueF();
    };
    // Away from the knob (at the slider's value, 0), the track's hue follows
    // its position.
    for (double fraction : {1.0 / 6, 2.0 / 6, 0.5, 4.0 / 6, 5.0 / 6})
        EXPECT_NEAR(hueAt(fraction), fraction, 0.03) << fraction;
    window->close();
}

} // namespace
