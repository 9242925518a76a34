#include "ControlTestSupport.h"
#include "TestSupport.h"

#include "AppKit/Views/VRNMultiHandleSlider/VRNMultiHandleSlider.h"

#include <QPainter>

#include <gtest/gtest.h>

using namespace platform;
using namespace controltest;

namespace {

Image handleImage()
{
    QImage image(13, 14, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setBrush(Qt::black);
    painter.drawPolygon(QPolygon({QPoint(6, 0), QPoint(12, 13), QPoint(0, 13)}));
    return Image::fromQImage(image);
}

struct LevelsSlider
{
    std::shared_ptr<Window> window = shownWindow(260, 60);
    std::shared_ptr<VRNMultiHandleSlider> slider =
        create<VRNMultiHandleSlider>(Rect(20, 20, 213, 20));
    std::vector<QVariantMap> reports;

    LevelsSlider()
    {
        window->contentView()->addSubview(slider);
        slider->addHandle("black", handleImage(), 0);
        slider->addHandle(
            "mid", handleImage(), 0.5f, [](float r) { return r * 2; },
            [](float v) { return v / 2; });
        slider->addHandle("white", handleImage(), 1);
        slider->setConstrainSlidingRange(false, "mid");
        slider->setValueChangedBlock([this](const QVariantMap &v) { reports.push_back(v); });
        QCoreApplication::processEvents();
    }
    ~LevelsSlider() { window->close(); }

    Rect frameOf(const QString &name) const { return slider->handle(name)->handleView()->frame(); }
    Point centreOf(const QString &name) const
    {
        const Rect r = frameOf(name);
        return Point(r.midX(), r.midY());
    }
};

TEST(MultiHandleSlider, HandlesStandOnTheTrackByTheirRatios)
{
    LevelsSlider s;
    EXPECT_EQ(s.frameOf("black"), Rect(0, 3, 13, 14)); // left edge at the left end
    EXPECT_EQ(s.frameOf("white").maxX(), 213);         // right edge at the right end
    EXPECT_EQ(s.slider->valueOfHandle("mid"), 1);
    s.slider->setValue(1.5f, "mid");
    EXPECT_EQ(s.slider->ratioOfHandle("mid"), 0.75f);
    // Without blocks the value is the ratio; a value outside 0..1 keeps the
    // handle at the end of the track.
    s.slider->setValue(1.5f, "black");
    EXPECT_EQ(s.slider->ratioOfHandle("black"), 1.0f);
    EXPECT_EQ(s.frameOf("black").maxX(), 213);
    s.slider->setValue(-2.0f, "mid");
    EXPECT_EQ(s.slider->ratioOfHandle("mid"), 0.0f);
    EXPECT_EQ(s.frameOf("mid").minX(), 0);
    EXPECT_TRUE(s.reports.empty()); // setting never reports
    // Unknown names read as 0 and constrained; their setters do nothing.
    EXPECT_EQ(s.slider->ratioOfHandle("grey"), 0);
    EXPECT_EQ(s.slider->valueOfHandle("grey"), 0);
    EXPECT_TRUE(s.slider->constrainSlidingRangeOfHandle("grey"));
    s.slider->setRatio(0.3f, "grey");
    EXPECT_FALSE(s.slider->handle("grey"));
}

TEST(MultiHandleSlider, MovingAHandleCentresItOnThePointerWithinItsBoundary)
{
    LevelsSlider s;
    auto white = s.slider->handle("white");
    float old = white->curRatio();
    s.slider->updateHandle(white.get(), &old, std::nullopt, Point(106.5, 10));
    EXPECT_EQ(white->curRatio(), 0.5f);
    EXPECT_EQ(old, 0.5f);
    ASSERT_EQ(s.reports.size(), 1u);
    EXPECT_EQ(s.reports[0].value("white").toFloat(), 0.5f);
    // A change below single precision's epsilon is neither recorded nor told.
    s.slider->updateHandle(white.get(), &old, std::nullopt, Point(106.5 + 1e-6, 10));
    EXPECT_EQ(s.reports.size(), 1u);
    EXPECT_THROW(s.slider->updateHandle(nullptr, &old, std::nullopt, Point()), AssertionFailure);
    EXPECT_THROW(s.slider->updateHandle(white.get(), nullptr, std::nullopt, Point()),
                 AssertionFailure);
}

// Constrained handles stop touching; the unconstrained one passes both. A
// continuous slider reports on the ticks that moved a handle.
TEST(MultiHandleSlider, ConstrainedHandlesStopTouching)
{
    LevelsSlider s;
    drag(*s.slider, {s.centreOf("white"), Point(120, 10), Point(2, 10)}, {},
         150); // several ticks per step
    EXPECT_EQ(s.frameOf("white").minX(), s.frameOf("black").maxX());
    EXPECT_EQ(s.slider->ratioOfHandle("white"), 13.0f / 200.0f);
    ASSERT_GE(s.reports.size(), 2u);
    EXPECT_FLOAT_EQ(s.reports.back().value("white").toFloat(), 13.0f / 200.0f);

    drag(*s.slider, {s.centreOf("black"), Point(210, 10)}, {}, 150); // several ticks per step
    EXPECT_EQ(s.frameOf("black").maxX(), s.frameOf("white").minX());

    drag(*s.slider, {s.centreOf("mid"), Point(1, 10)}, {}, 150); // several ticks per step
    EXPECT_EQ(s.frameOf("mid").minX(), 0);                       // over both neighbours to the end
    EXPECT_EQ(s.slider->valueOfHandle("mid"), 0);
}

TEST(MultiHandleSlider, ANonContinuousSliderReportsOnceAtTheEnd)
{
    LevelsSlider s;
    s.slider->setContinuous(false);
    drag(*s.slider, {s.centreOf("white"), Point(150, 10), Point(100, 10)}, {},
         150); // several ticks per step
    ASSERT_EQ(s.reports.size(), 1u);
    EXPECT_FLOAT_EQ(s.reports[0].value("white").toFloat(), (100 - 6.5f) / 200);
    // A click without motion reports too.
    drag(*s.slider, {s.centreOf("black")}, {}, 150); // several ticks per step
    EXPECT_EQ(s.reports.size(), 2u);

    // A drag released before the first tick still lands where it was let go.
    drag(*s.slider, {s.centreOf("black"), Point(60, 10)}, {}, 5);
    EXPECT_EQ(s.frameOf("black").midX(), 60);
    ASSERT_EQ(s.reports.size(), 3u);
    EXPECT_FLOAT_EQ(s.reports.back().value("black").toFloat(), (60 - 6.5f) / 200);

    const QImage image = grabView(*s.slider);
    image.save(testsupport::screenshotPath(QStringLiteral("multi-handle-slider.png")));
    EXPECT_LT(qGray(pixelAt(image, *s.slider, Point(s.centreOf("black").x, 4)).rgb()), 100);
}

} // namespace
