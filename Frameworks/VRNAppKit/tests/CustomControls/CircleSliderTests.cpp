#include "ControlTestSupport.h"
#include "TestSupport.h"

#include "AppKit/VRNCircleSlider/VRNCircleSlider.h"

#include <gtest/gtest.h>

using namespace platform;
using namespace controltest;
using Size_ = VRNCircleSliderCell::Size;

namespace {

// Points around the centre (38, 38) of the regular dial, y up.
TEST(CircleSlider, AngleOfAPointRunsClockwiseFromThreeOClock)
{
    struct Case
    {
        Point point;
        EventModifierFlags flags;
        double angle;
    };
    const Case cases[] = {
        {{38, 38}, 0, 0},   {{38.9, 38.7}, 0, 0}, // the centre pixel
        {{60, 38}, 0, 0},   {{38, 10}, 0, 90},    {{5, 38}, 0, 180},
        {{38, 70}, 0, 270}, {{48, 28}, 0, 45},    {{28, 48}, 0, 225},
    };
    for (const auto &c : cases)
        EXPECT_NEAR(VRNCircleSliderCell::angleForPoint(c.point, Size_::Regular, c.flags), c.angle,
                    1e-9)
            << c.point.x << "," << c.point.y;
    // The small dial has its centre at (19, 19).
    EXPECT_EQ(VRNCircleSliderCell::angleForPoint({19, 5}, Size_::Small, 0), 90);
}

TEST(CircleSlider, ShiftSnapsToFortyFiveAndControlToTheTenBelow)
{
    const std::pair<double, double> shift[] = {{22, 0},    {22.9, 0},  {23, 45},   {67, 45},
                                               {68, 90},   {200, 180}, {203, 225}, {350, 360},
                                               {180, 180}, {181, 180}};
    for (auto [in, out] : shift)
        EXPECT_EQ(VRNCircleSliderCell::shiftSnapped(in), out) << in;
    const std::pair<double, double> control[] = {{19.99, 10}, {90, 90}, {359.5, 350},
                                                 {9, 0},      {91, 90}, {275, 270}};
    for (auto [in, out] : control)
        EXPECT_EQ(VRNCircleSliderCell::controlSnapped(in), out) << in;
    // Shift wins over Control: 23 degrees (a point at (60, 29)) with both.
    const Point p(38 + 100 * std::cos(0.4014), 38 - 100 * std::sin(0.4014));
    EXPECT_EQ(VRNCircleSliderCell::angleForPoint(p, Size_::Regular, ShiftKeyMask | ControlKeyMask),
              0);
    EXPECT_EQ(VRNCircleSliderCell::angleForPoint(p, Size_::Regular, ControlKeyMask), 20);
}

TEST(CircleSlider, ValuesAreClampedToTheRange)
{
    auto slider = create<VRNCircleSlider>(Rect(0, 0, 77, 77));
    EXPECT_EQ(slider->minValue(), 0);
    EXPECT_EQ(slider->maxValue(), 360);
    EXPECT_EQ(slider->doubleValue(), 0);
    slider->setDoubleValue(400);
    EXPECT_EQ(slider->doubleValue(), 360);
    slider->setDoubleValue(-5);
    EXPECT_EQ(slider->doubleValue(), 0);
    slider->setObjectValue(QVariant());
    EXPECT_FALSE(slider->objectValue().isValid());
    EXPECT_EQ(slider->doubleValue(), 0);
    // A range setter does not clamp the value already there.
    slider->setDoubleValue(300);
    slider->setMaxValue(100);
    EXPECT_EQ(slider->doubleValue(), 300);
    // With a maximum of 100 the dial's quarter turn is 25.
    EXPECT_EQ(slider->circleCell()->valueForAngle(90), 25);
}

struct DialWindow
{
    std::shared_ptr<Window> window = shownWindow(160, 120);
    std::shared_ptr<VRNCircleSlider> slider = create<VRNCircleSlider>(Rect(20, 20, 77, 77));
    std::shared_ptr<ActionRecorder> recorder = create<ActionRecorder>();
    std::vector<std::pair<unsigned, double>> seen; // (phase, value) at each action

    DialWindow()
    {
        window->contentView()->addSubview(slider);
        slider->setTarget(recorder);
        slider->setAction(QStringLiteral("act:"));
        recorder->onAction = [this](Object *) {
            seen.emplace_back(slider->trackingState(), slider->doubleValue());
        };
        QCoreApplication::processEvents();
    }
    ~DialWindow() { window->close(); }
};

// A real drag: the press right of the centre gives 0, the pointer moving
// below the centre gives 90. The phases run 1, 2 ..., 3 and the bound model
// hears every value, ending with the last one.
TEST(CircleSlider, DraggingReportsEveryPhaseAndWritesTheBinding)
{
    DialWindow w;
    auto model = create<NumberModel>();
    model->setNumber(12);
    w.slider->bindValue(model, QStringLiteral("number"));
    EXPECT_EQ(w.slider->doubleValue(), 12); // the model's value came in
    std::vector<double> modelValues;
    w.recorder->onAction = [&](Object *) {
        w.seen.emplace_back(w.slider->trackingState(), w.slider->doubleValue());
        modelValues.push_back(model->number());
    };

    drag(*w.slider, {{70, 38}, {60, 20}, {38, 5}});
    ASSERT_GE(w.seen.size(), 4u);
    EXPECT_EQ(w.seen.front(), std::make_pair(1u, 12.0)); // the value before the click
    EXPECT_EQ(w.seen[1], std::make_pair(2u, 0.0));       // the press itself
    for (size_t i = 1; i + 1 < w.seen.size(); ++i)
        EXPECT_EQ(w.seen[i].first, 2u);
    EXPECT_EQ(w.seen.back().first, 3u);
    EXPECT_EQ(w.seen.back().second, 90);
    EXPECT_EQ(w.slider->trackingState(), 0u);
    EXPECT_EQ(w.slider->doubleValue(), 90);
    EXPECT_EQ(model->number(), 90);
    // The model took the values as they came: the phase-1 write repeats the
    // old one and the drag's values follow.
    EXPECT_EQ(modelValues.front(), 12);

    // A value set in the model comes back into the control.
    model->setNumber(180);
    EXPECT_EQ(w.slider->doubleValue(), 180);
}

TEST(CircleSlider, ShiftAndControlSnapAClick)
{
    DialWindow w;
    // 29.98 degrees from three o'clock, below the centre (38, 38) on screen.
    const Point p(38 + 26, 38 - 15);
    drag(*w.slider, {p}, Qt::ShiftModifier);
    EXPECT_EQ(w.slider->doubleValue(), 45);
    drag(*w.slider, {p}, Qt::MetaModifier); // Control is the Meta key here
    EXPECT_EQ(w.slider->doubleValue(), 20);
    drag(*w.slider, {p}, Qt::ShiftModifier | Qt::MetaModifier);
    EXPECT_EQ(w.slider->doubleValue(), 45);
    drag(*w.slider, {p});
    EXPECT_NEAR(w.slider->doubleValue(), 29.98, 0.01);
    // Shift on the right of the dial, a little above: 350 degrees give 360.
    drag(*w.slider, {{38 + 30, 38 + 5}}, Qt::ShiftModifier);
    EXPECT_EQ(w.slider->doubleValue(), 360);
}

TEST(CircleSlider, ADisabledDialNeitherTracksNorSends)
{
    DialWindow w;
    w.slider->setDoubleValue(30);
    w.slider->setEnabled(false);
    drag(*w.slider, {{70, 38}, {38, 5}});
    EXPECT_EQ(w.recorder->count, 0);
    EXPECT_EQ(w.slider->doubleValue(), 30);
    EXPECT_EQ(w.slider->trackingState(), 0u);

    // A nil from the "enabled" binding disables; a true value enables.
    auto model = create<NumberModel>();
    model->setNumber(1);
    w.slider->bindEnabled(model, QStringLiteral("number"));
    EXPECT_TRUE(w.slider->isEnabled());
    model->setNumber(0);
    EXPECT_FALSE(w.slider->isEnabled());
}

// The line from the centre points at the value's angle and ends in the
// knob; a disabled dial draws a paler ring.
TEST(CircleSlider, TheKnobIsDrawnAtTheValuesAngle)
{
    DialWindow w;
    const auto grey = [&](const QImage &image, const Point &p) {
        return qGray(pixelAt(image, *w.slider, p).rgb());
    };
    const Point down(38.5, 38.5 - 15), right(38.5 + 15, 38.5);
    w.slider->setDoubleValue(90);
    QImage image = grabView(*w.slider);
    image.save(testsupport::screenshotPath(QStringLiteral("circle-slider-90.png")));
    EXPECT_LT(grey(image, down), 110);  // the line runs down
    EXPECT_GT(grey(image, right), 200); // not to the right
    // The knob is a light disc on the ring, lighter than the ring itself.
    EXPECT_GT(grey(image, Point(39, 39 - 30)), grey(image, Point(39, 39 + 30)) + 40);

    w.slider->setDoubleValue(0);
    image = grabView(*w.slider);
    EXPECT_LT(grey(image, right), 110);
    EXPECT_GT(grey(image, down), 200);

    const int enabledRing = grey(image, Point(39, 39 + 30));
    w.slider->setEnabled(false);
    image = grabView(*w.slider);
    EXPECT_GT(grey(image, Point(39, 39 + 30)), enabledRing + 20);
}

} // namespace
