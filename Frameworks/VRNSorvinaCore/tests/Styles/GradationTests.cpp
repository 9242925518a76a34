/*
 * Checks colour gradations from the interpolation arithmetic up to the pixels they paint. A
 * gradation keeps stops, each with a colour, a position and an emphasis; it turns them into a
 * shading gradient and draws that into whichever graphics context is current. The helpers build
 * grey gradations and draw them either to a bitmap or to a PDF that is rendered back, so both
 * outputs can be held to the same expected greys. Other tests cover stop order, the choice of
 * colour space, opacity, matching and archiving.
 */
#include "DocumentModel/KPLColorManager/KPLColorManager.h"
#include "DocumentModel/KPLGradationColor/KPLGradationColor.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedArchiver.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedUnarchiver.h"

#include "Graphics/CairoContext.h"
#include "PDF/PDFContext.h"
#include "PDF/PDFDataConsumer.h"
#include "Runtime/Exception.h"

#include "TestSupport.h"

#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

namespace {

using Sample = KPLGradationColor::Sample;

KPLColorPtr grey(double white)
{
    return KPLColor::createColorWithNSColor(platform::Color::deviceGray(white), nullptr);
}

// A gradation of device grey stops (white, position, emphasis).
KPLGradationColorPtr greyGradation(const QList<std::array<double, 3>> &stops)
{
    // A new gradation already has two stops, which would mix with the requested ones, so they are
    // removed first. Removing index 0 repeatedly works because the remaining stops move down.
    auto gradation = KPLObject::createForDocument<KPLGradationColor>(nullptr);
    while (gradation->countOfColorRepresentations() > 0)
        gradation->removeColorRepresentationAtIndex(0);
    for (const auto &s : stops) {
        auto stop = KPLColorRepresentation::colorRepresentationWithColor(grey(s[0]), s[1]);
        stop->setGradationEmphasis(s[2]);
        gradation->addColorRepresentation(stop);
    }
    return gradation;
}

int greyAt(const QImage &image, int x, int y)
{
    // Red stands for the whole pixel, since grey has equal red, green and blue. The result runs
    // from 0 for black to 255 for white.
    return qRed(image.pixel(x, y));
}

TEST(Gradation, InterpolationHonoursPositionsAndEmphasis)
{
    // A sample is position, emphasis and components. The second component is 1 at both ends, so it
    // must come out as 1 at every x.
    const std::vector<Sample> linear = {{0, 0.5, {1, 1}}, {1, 0.5, {0, 1}}};
    // The emphasis of the left stop bends the ramp: halfway between the stops the left colour has
    // exactly that weight. With 0.25 the middle value is 0.25 * 1 + 0.75 * 0 = 0.25, where 0.5
    // would give the straight 0.5.
    const std::vector<Sample> bent = {{0, 0.25, {1, 1}}, {1, 0.5, {0, 1}}};
    const std::vector<Sample> inner = {{0.2, 0.5, {1, 1}}, {0.8, 0.5, {0, 1}}};
    // Two samples at the same position make a hard step. At 0.49 the value is still 1, and at 0.5
    // the later sample wins with 0.
    const std::vector<Sample> edge = {
        {0, 0.5, {1, 1}}, {0.5, 0.5, {1, 1}}, {0.5, 0.5, {0, 1}}, {1, 0.5, {0, 1}}};
    struct Case
    {
        const std::vector<Sample> *table;
        double x;
        double expected;
    };
    // Before the first stop its value is held, so inner gives 1 at 0.1. Inside, x is scaled to the
    // gap between stops: (0.5 - 0.2) / 0.6 = 0.5.
    const QList<Case> cases = {
        {&linear, 0.25, 0.75}, {&linear, 1.0, 0.0}, {&bent, 0.5, 0.25},
        {&bent, 0.0, 1.0},     {&inner, 0.1, 1.0},  {&inner, 0.8, 0.0},
        {&inner, 0.5, 0.5},    {&edge, 0.49, 1.0},  {&edge, 0.5, 0.0},
    };
    for (const Case &c : cases) {
        // The start values lie outside the range of valid results, so a component that interpolate
        // fails to write shows up.
        double out[2] = {-1, -1};
        KPLGradationColor::interpolate(*c.table, 2, c.x, out);
        EXPECT_NEAR(out[0], c.expected, 1e-9) << "x " << c.x;
        EXPECT_EQ(out[1], 1.0);
    }
}

TEST(Gradation, NewGradationRunsFromWhiteToBlackInCMYK)
{
    auto manager = KPLObject::createForDocument<KPLColorManager>(nullptr);
    // The manager becomes the default before the gradation is created, because the new gradation's
    // stops are expected to be this manager's own standard colours, compared by pointer.
    KPLGenericStyleManager::setDefaultStyleManagerOfClass(KPLColorManager::staticClass(), manager);
    auto gradation = KPLObject::createForDocument<KPLGradationColor>(nullptr);
    const auto stops = gradation->colorRepresentations();
    ASSERT_EQ(stops.size(), 2);
    EXPECT_EQ(stops[0]->color(), manager->standardColor(2));
    EXPECT_EQ(stops[1]->color(), manager->standardColor(1));
    EXPECT_EQ(stops[1]->gradationColorPosition(), 1.0);
    EXPECT_EQ(gradation->opacity(), 1.0);
    EXPECT_TRUE(gradation->isGradationColor());
    EXPECT_EQ(gradation->drawingColorSpace(), platform::ColorSpace::deviceCMYK());
    const platform::Gradient shading = gradation->shadingGradient();
    ASSERT_TRUE(shading.isValid());
    // Four components per stop show that the gradient is built in CMYK, not converted to RGB.
    EXPECT_EQ(shading.stops().front().components.size(), 4u);
    EXPECT_EQ(manager->colorArrayOfListType(KPLColorListGradations).size(), 0);
    // Creating a gradation does not list it; it appears among the manager's gradations once it is
    // added as a style.
    manager->addStyle(gradation);
    EXPECT_EQ(manager->colorArrayOfListType(KPLColorListGradations).size(), 1);
    EXPECT_EQ(manager->colorArrayOfListType(KPLColorListProcessColors).size(), 6);
}

TEST(Gradation, StopsStayInPositionOrderAndOnlyStopsGoIn)
{
    auto gradation = greyGradation({{1, 0, 0.5}, {0, 1, 0.5}});
    auto middle = KPLColorRepresentation::colorRepresentationWithColor(grey(0.5), 0.5);
    gradation->addColorRepresentation(middle);
    EXPECT_EQ(gradation->colorRepresentations().at(1), middle);
    auto first = gradation->colorRepresentations().at(0);
    // Moving a stop reorders the list by itself, without removing and adding it again. The
    // positions 0, 0.5, 1 become 0.5, 0.9, 1, so an index held across such a change may point to
    // another stop.
    first->setGradationColorPosition(0.9);
    EXPECT_EQ(gradation->colorRepresentations().at(0), middle);
    EXPECT_EQ(gradation->colorRepresentations().at(1), first);
    EXPECT_EQ(gradation->colorRepresentations().at(2)->gradationColorPosition(), 1.0);
    EXPECT_THROW(gradation->insertColorRepresentation(nullptr, 0), platform::AssertionFailure);
    EXPECT_EQ(platform::objectFromVariant(middle->valueForKey(QStringLiteral("color"))),
              middle->color());

    // The drawing space is the one with the most components.
    auto mixed = greyGradation({{1, 0, 0.5}});
    // Grey has one component and RGB three, so a single RGB stop moves the whole gradation to RGB.
    mixed->addColorRepresentation(KPLColorRepresentation::colorRepresentationWithColor(
        KPLColor::createColorWithNSColor(platform::Color::deviceRGB(1, 0, 0), nullptr), 1));
    EXPECT_EQ(mixed->drawingColorSpace(), platform::ColorSpace::deviceRGB());

    // One stop draws nothing; opacity scales the drawn alpha, not the stops.
    EXPECT_FALSE(greyGradation({{1, 0, 0.5}})->shadingGradient().isValid());
    gradation->setOpacity(0.5);
    // The drawn alpha is the stop's alpha times the opacity: 1 * 0.5 = 0.5.
    EXPECT_EQ(gradation->shadingGradient().stops().front().alpha, 0.5);
    EXPECT_EQ(gradation->colorRepresentations().at(0)->color()->alphaComponent(), 1.0);
    EXPECT_FALSE(gradation->isOpaque());
}

TEST(Gradation, MatchingAndArchivingKeepStopsAndOpacity)
{
    auto a = greyGradation({{1, 0, 0.25}, {0, 1, 0.5}});
    auto b = greyGradation({{1, 0, 0.25}, {0, 1, 0.5}});
    EXPECT_TRUE(a->matchesObject(b.get()));
    b->colorRepresentations().at(0)->setGradationEmphasis(0.3);
    EXPECT_FALSE(a->matchesObject(b.get()));
    // 0.75 and the emphasis 0.25 have exact binary forms, so the decoded values can be compared
    // with EXPECT_EQ instead of a tolerance.
    a->setOpacity(0.75);
    auto decoded = std::dynamic_pointer_cast<KPLGradationColor>(
        VRNKeyedUnarchiver::unarchiveDefaultObjectWithData(
            VRNKeyedArchiver::archivedDefaultDataWithRootObject(a)));
    ASSERT_NE(decoded, nullptr);
    EXPECT_TRUE(decoded->matchesObject(a.get()));
    EXPECT_EQ(decoded->opacity(), 0.75);
    EXPECT_EQ(decoded->colorRepresentations().at(0)->gradationEmphasis(), 0.25);

    auto style = KPLObject::createForDocument<KPLGradationColorDrawingStyle>(nullptr);
    style->setAngle(30);
    style->setDrawingType(1);
    auto decodedStyle = std::dynamic_pointer_cast<KPLGradationColorDrawingStyle>(
        VRNKeyedUnarchiver::unarchiveDefaultObjectWithData(
            VRNKeyedArchiver::archivedDefaultDataWithRootObject(style)));
    ASSERT_NE(decodedStyle, nullptr);
    EXPECT_TRUE(decodedStyle->matchesObject(style.get()));
    EXPECT_EQ(decodedStyle->angle(), 30);
}

// Draws the gradation into a bitmap of w x h points, into the rectangle.
QImage drawToBitmap(KPLGradationColor &gradation, int w, int h, const platform::Rect &rect,
                    quint64 type, double angle)
{
    auto context = platform::CairoContext::forBitmap(w, h);
    // drawGradationColorInRect takes no context argument. The scope makes this one current, and
    // drawing has to happen while the scope is alive.
    platform::GraphicsContextScope scope(*context);
    context->setFillColor(platform::Color::white());
    context->fillRect({{0, 0}, {double(w), double(h)}});
    gradation.drawGradationColorInRect(rect, type, angle);
    return context->image();
}

QImage drawToPDFAndRender(KPLGradationColor &gradation, int w, int h, const platform::Rect &rect,
                          quint64 type, double angle)
{
    QByteArray data;
    {
        // The consumer writes into data through a pointer, so data must outlive the context. The
        // inner block ends both scope and context before the bytes are read.
        platform::PDFContext pdf(platform::PDFDataConsumer::forData(&data));
        pdf.beginPage(platform::Rect{{0, 0}, {double(w), double(h)}});
        platform::GraphicsContextScope scope(pdf);
        gradation.drawGradationColorInRect(rect, type, angle);
        pdf.endPage();
        EXPECT_TRUE(pdf.close());
    }
    // Type 2 is PDF's axial shading and type 3 its radial one. Finding either shows that the ramp
    // was written as a real shading, not as a picture.
    EXPECT_TRUE(data.contains("/ShadingType 2") || data.contains("/ShadingType 3"));
    const QString path = testsupport::saveTemporary(data, QStringLiteral("gradation.pdf"));
    return testsupport::renderPDFWithPoppler(path);
}

TEST(Gradation, AxialAndRadialShadingsDrawTheRampOnScreenAndInPDF)
{
    auto linear = greyGradation({{1, 0, 0.5}, {0, 1, 0.5}});
    auto bent = greyGradation({{1, 0, 0.25}, {0, 1, 0.5}});
    const platform::Rect strip{{0, 0}, {200, 20}};
    const platform::Rect oval{{50, 25}, {100, 50}};
    // Our PDF's shading renders as the screen draws it.
    for (KPLGradationColor *gradation : {linear.get(), bent.get()}) {
        const QImage screen = drawToBitmap(*gradation, 200, 20, strip, 0, 0);
        const QImage printed = drawToPDFAndRender(*gradation, 200, 20, strip, 0, 0);
        ASSERT_EQ(printed.width(), 200);
        for (int x = 0; x < 200; x += 5)
            EXPECT_NEAR(greyAt(printed, x, 10), greyAt(screen, x, 10), 3) << "column " << x;
    }
    for (bool pdf : {false, true}) {
        SCOPED_TRACE(pdf ? "PDF" : "Cairo");
        auto draw = [&](KPLGradationColor &g, int w, int h, const platform::Rect &r, quint64 type) {
            return pdf ? drawToPDFAndRender(g, w, h, r, type, 0)
                       : drawToBitmap(g, w, h, r, type, 0);
        };
        const QImage axial = draw(*linear, 200, 20, strip, 0);
        ASSERT_EQ(axial.width(), 200);
        // The centre of column 50 lies at 50.5 / 200 = 0.2525 of the strip, so the grey is about
        // 0.7475 * 255 = 191.
        EXPECT_NEAR(greyAt(axial, 50, 10), 190, 3);
        for (int x = 0; x < 200; x += 7) {
            for (int y = 0; y < 20; y += 4)
                EXPECT_NEAR(greyAt(axial, x, y), greyAt(axial, x, 10), 1) << x << "," << y;
        }
        EXPECT_GT(greyAt(axial, 0, 10), greyAt(axial, 199, 10));

        const QImage emphasised = draw(*bent, 200, 20, strip, 0);
        ASSERT_FALSE(emphasised.isNull());
        // Halfway along, an emphasis of 0.25 leaves a quarter of the white: 0.25 * 255 = 64.
        EXPECT_NEAR(greyAt(emphasised, 100, 10), 64, 3);

        const QImage radial = draw(*linear, 200, 100, oval, 1);
        ASSERT_FALSE(radial.isNull());
        EXPECT_GE(greyAt(radial, 100, 50), 250);
        // Column 151 and row 0 lie outside the oval's rectangle, yet they are black and not the
        // white background. The radial shading paints past its rectangle, so a caller that needs
        // an edge must clip.
        EXPECT_LE(greyAt(radial, 151, 50), 3);
        EXPECT_LE(greyAt(radial, 100, 0), 3);
        // Column 125 is 25 points from the centre at 100, half of the 50 point radius, hence half
        // grey.
        EXPECT_NEAR(greyAt(radial, 125, 50), 128, 4);
    }
}

TEST(Gradation, AxialAngleTurnsTheAxisAboutTheCentre)
{
    auto linear = greyGradation({{1, 0, 0.5}, {0, 1, 0.5}});
    // 90 degrees in y-up space: white at the bottom, black at the top.
    const QImage image = drawToBitmap(*linear, 40, 40, {{0, 0}, {40, 40}}, 0, 90);
    // Image rows count down from the top, so row 38 is near the bottom, where y-up space begins.
    // There the ramp has covered 1.5 / 40 of its way, about grey 245.
    EXPECT_GT(greyAt(image, 20, 38), 240);
    EXPECT_LT(greyAt(image, 20, 1), 15);
    EXPECT_NEAR(greyAt(image, 2, 20), greyAt(image, 37, 20), 1);
}

} // namespace
