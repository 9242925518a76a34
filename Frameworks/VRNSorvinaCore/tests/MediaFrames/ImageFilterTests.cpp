// Corrections and colour profiles of placed pictures: stored settings, the
// filters' effect, colour cubes against lcms2, the slider mapping, and
// output converted into the profile's colour space.

#include "MediaFrameFixtures.h"

#include "TestSupport.h"

#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLContentType/KPLContentType.h"
#include "MediaSystem/KPLImageFrameTypeHandler/KPLImageFrameTypeHandler.h"

#include "AppKit/Colors/VRNColorProfile/VRNColorProfile.h"

#include <QFile>
#include <QRegularExpression>

#include <lcms2.h>

#include <gtest/gtest.h>

using namespace mediaframetests;
using S = KPLImageFilterSetting;

namespace {

// The tests that need this profile look for the file first and skip when it is absent, so a
// machine without it loses those checks rather than failing them.
const QString CMYKProfilePath = QStringLiteral("/usr/share/color/icc/ghostscript/default_cmyk.icc");

// A picture of one row of grey steps.
QImage greySteps(const QList<int> &levels)
{
    // The picture is as wide as the list and one pixel high, so level i is read back at (i, 0).
    // The pixels are opaque greys, which is why the tests look at the red channel alone.
    QImage image(int(levels.size()), 1, QImage::Format_ARGB32);
    for (int i = 0; i < levels.size(); ++i)
        image.setPixel(i, 0, qRgb(levels[i], levels[i], levels[i]));
    return image;
}

// PNG is lossless, so the levels reach the file exactly. No error is passed on: a picture that
// cannot be loaded shows up as a null result, which the caller has to check.
KPLContentPtr pictureContent(const MediaScene &scene, const QImage &image, const QString &name)
{
    return scene.contentFromFile(KPLImageContentType, writeTemporary(name, encoded(image, "PNG")));
}

} // namespace

TEST(ImageFilters, SettingsAreStoredAwayFromTheirDefaultsAndApplied)
{
    MediaScene scene;
    KPLImageFrameTypeHandler &handler = imageHandler();
    const auto content =
        pictureContent(scene, greySteps({51, 128, 204}), QStringLiteral("steps.png"));
    ASSERT_NE(content, nullptr);
    EXPECT_FALSE(handler.needsFilteringForContent(content.get()));

    // Levels (0.2, 0.8) take 0.2 to 0, 0.5 to 0.5 and 0.8 to 1.
    handler.setLevelAdjust({0.2, 0.8}, content.get());
    // The picture to filter is handed in, and the content supplies only the settings, which is why
    // later calls can pass other levels and sizes. For the middle step, 128 / 255 = 0.502, and
    // (0.502 - 0.2) / 0.6 = 0.503, which is level 128 again.
    QImage out = handler.filteredImage(greySteps({51, 128, 204}), content.get(), false);
    EXPECT_NEAR(qRed(out.pixel(0, 0)), 0, 1);
    EXPECT_NEAR(qRed(out.pixel(1, 0)), 128, 1);
    EXPECT_NEAR(qRed(out.pixel(2, 0)), 255, 1);
    EXPECT_TRUE(handler.canResetFilteringOfContent(content.get()));
    // Setting the full range (0, 1) has to remove the stored key, not store the default.
    handler.setLevelAdjust({0, 1}, content.get());
    EXPECT_FALSE(content->attribute(QStringLiteral("TH:LevelAdjust.Min")).isValid());
    // Equal levels make a threshold, not a division by zero.
    handler.setLevelAdjust({0.5, 0.5}, content.get());
    // With the threshold at 0.5, level 51 (0.2) falls below it and goes to 0, while 204 (0.8) lies
    // above and goes to 255. There is no ramp, hence no tolerance.
    out = handler.filteredImage(greySteps({51, 204}), content.get(), false);
    EXPECT_EQ(qRed(out.pixel(0, 0)), 0);
    EXPECT_EQ(qRed(out.pixel(1, 0)), 255);
    // The levels go back to their default so that they do not mix with the colour controls tested
    // next.
    handler.setLevelAdjust({0, 1}, content.get());

    // Saturation back at its default keeps the contrast applied.
    handler.setFilterValue(S::Saturation, 0.2, content.get());
    handler.setFilterValue(S::Contrast, 2, content.get());
    handler.setFilterValue(S::Saturation, 1, content.get());
    const QVariantMap attributes = handler.imageFilterAttributesOfContent(content.get());
    // Only the contrast is away from its default here, yet 13 entries are expected, so the map
    // also covers settings that are not stored. A setting added to that map changes this count.
    EXPECT_EQ(attributes.size(), 13);
    EXPECT_FALSE(attributes.value(QStringLiteral("TH:CIColorControls.Saturation")).isValid());
    EXPECT_EQ(attributes.value(QStringLiteral("TH:CIColorControls.Contrast")).toDouble(), 2.0);
    // The expected values are distances from the middle level 127.5, doubled: 64 goes to 0.5, and
    // 192 goes to 256.5, which is cut to 255.
    out = handler.filteredImage(greySteps({64, 192}), content.get(), false);
    EXPECT_NEAR(qRed(out.pixel(0, 0)), 0, 2);
    EXPECT_NEAR(qRed(out.pixel(1, 0)), 255, 2);
    handler.setFilterValue(S::Contrast, 1, content.get());
    // With the contrast at 1 again nothing may be left to reset, so this also checks that the
    // levels and the saturation were put back completely.
    EXPECT_FALSE(handler.canResetFilteringOfContent(content.get()));

    // Automatic enhancement stretches a flat picture to the full range.
    handler.setShouldAutoEnhanceImage(true, content.get());
    // The darkest level, 100, has to reach 0 and the lightest, 150, has to reach 255. Where 120
    // lands is left open, so the test does not fix the shape of the curve.
    out = handler.filteredImage(greySteps({100, 120, 150}), content.get(), false);
    EXPECT_NEAR(qRed(out.pixel(0, 0)), 0, 2);
    EXPECT_NEAR(qRed(out.pixel(2, 0)), 255, 2);
    // Switched off so that the profile set next is the only setting left on the content.
    handler.setShouldAutoEnhanceImage(false, content.get());

    // A profile alone needs filtering but leaves nothing to reset.
    handler.setColorProfile(VRNColorProfile::profileWithSRGB(), content.get());
    EXPECT_TRUE(handler.needsFilteringForContent(content.get()));
    EXPECT_FALSE(handler.canResetFilteringOfContent(content.get()));
    // Through the sRGB cube, colours come back as they were.
    out = handler.filteredImage(quadrants(8, 8), content.get(), false);
    // Pixels (1, 1) and (6, 6) lie inside the top left and bottom right quadrants, clear of the
    // borders at 4. The tolerance of 3 leaves room for rounding on the way through the cube.
    EXPECT_TRUE(near(out.pixelColor(1, 1), Qt::red, 3))
        << out.pixelColor(1, 1).name().toStdString();
    EXPECT_TRUE(near(out.pixelColor(6, 6), Qt::yellow, 3));
}

TEST(ImageFilters, SliderPositionsMapToValuesAndBack)
{
    struct Case
    {
        double slider, defaultValue, minimum, maximum, value;
    };
    // Below 0 the slider runs from the minimum to the default, above 0 from the default to the
    // maximum. For example, -0.5 with default 1 and minimum 0.25 gives 1 - 0.5 × 0.75 = 0.625, and
    // 0.5 with default 0 and maximum 2.5 gives 1.25.
    for (const Case &c : {Case{-1, 1, 0, 2, 0}, Case{0, 1, 0, 2, 1}, Case{1, 1, 0, 2, 2},
                          Case{0.5, 0, -2.5, 2.5, 1.25}, Case{-0.5, 1, 0.25, 4, 0.625},
                          // Default at the maximum: 0 gives the maximum, 1 the minimum.
                          Case{0, 1, 0.3, 1, 1}, Case{1, 1, 0.3, 1, 0.3}}) {
        EXPECT_DOUBLE_EQ(KPLImageFrameTypeHandler::imageFilterValueForSliderValue(
                             c.slider, c.defaultValue, c.minimum, c.maximum),
                         c.value);
        // The same row is used backwards, so a row's value must belong to one slider position
        // only. The way back is allowed a tiny rounding error.
        EXPECT_NEAR(KPLImageFrameTypeHandler::sliderValueForImageFilterValue(
                        c.value, c.defaultValue, c.minimum, c.maximum),
                    c.slider, 1e-12);
    }
}

TEST(ImageFilters, ColourCubesRoundTripThroughTheProfile)
{
    const auto srgb = VRNColorProfile::profileWithSRGB();
    ASSERT_NE(srgb, nullptr);
    // The cube has 32 steps along each of three axes and four floats per entry, of which the test
    // compares the first three.
    const QVector<float> identity = KPLImageFrameTypeHandler::colorCubeForProfile(*srgb, 32);
    ASSERT_EQ(identity.size(), 32 * 32 * 32 * 4);
    // Only the largest deviation is kept, so a bad cube gives one failure instead of thousands.
    float worst = 0;
    for (int b = 0; b < 32; ++b)
        for (int g = 0; g < 32; ++g)
            for (int r = 0; r < 32; ++r) {
                // Red runs fastest, then green, then blue. Entry r = 1, g = 2, b = 3 starts at ((3
                // × 32 + 2) × 32 + 1) × 4 = 12548. Step 31 stands for 1.0, hence the division by
                // 31 and not 32.
                const float *entry = identity.constData() + ((b * 32 + g) * 32 + r) * 4;
                worst = std::max({worst, std::abs(entry[0] - r / 31.0f),
                                  std::abs(entry[1] - g / 31.0f), std::abs(entry[2] - b / 31.0f)});
            }
    // The limit is one step of an 8-bit channel.
    EXPECT_LE(worst, 1 / 255.0f);

    // The skip comes after the sRGB part, so that part is checked even where no CMYK profile is
    // installed.
    if (!QFile::exists(CMYKProfilePath))
        GTEST_SKIP() << "no CMYK profile installed";
    const auto cmyk = VRNColorProfile::profileWithPath(CMYKProfilePath);
    const QVector<float> cube = KPLImageFrameTypeHandler::colorCubeForProfile(*cmyk, 32);
    ASSERT_EQ(cube.size(), 32 * 32 * 32 * 4);
    // lcms2's own round trip: linear RGB to CMYK, then back, in two steps.
    const QByteArray linearData = VRNColorProfile::linearRGBProfileData();
    // ref() supplies the profile's raw ICC data here, which lcms2 opens from memory.
    const QByteArray cmykData = cmyk->ref();
    cmsHPROFILE linear =
        cmsOpenProfileFromMem(linearData.constData(), cmsUInt32Number(linearData.size()));
    cmsHPROFILE press =
        cmsOpenProfileFromMem(cmykData.constData(), cmsUInt32Number(cmykData.size()));
    // Both steps use the rendering intent named in the CMYK profile's header, so the cube has to
    // be built with that intent to match.
    const cmsUInt32Number intent = cmsGetHeaderRenderingIntent(press);
    cmsHTRANSFORM there = cmsCreateTransform(linear, TYPE_RGB_FLT, press, TYPE_CMYK_FLT, intent, 0);
    cmsHTRANSFORM back = cmsCreateTransform(press, TYPE_CMYK_FLT, linear, TYPE_RGB_FLT, intent, 0);
    ASSERT_TRUE(there && back);
    // The samples are full red, a mixed green, a middle grey and full cyan, given as grid steps so
    // that they fall on cube entries and need no interpolation.
    for (const auto &[r, g, b] : {std::tuple{31, 0, 0}, std::tuple{10, 20, 5},
                                  std::tuple{16, 16, 16}, std::tuple{0, 31, 31}}) {
        const float in[3] = {r / 31.0f, g / 31.0f, b / 31.0f};
        // The ink values only pass from one transform to the other, so their scale does not matter
        // to the comparison.
        float ink[4], out[3];
        cmsDoTransform(there, in, ink, 1);
        cmsDoTransform(back, ink, out, 1);
        const float *entry = cube.constData() + ((b * 32 + g) * 32 + r) * 4;
        // Float transforms can give values slightly outside 0 to 1, so lcms2's result is clamped
        // before it is compared with the cube's entry.
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(entry[c], std::clamp(out[c], 0.0f, 1.0f), 1 / 255.0f)
                << r << "," << g << "," << b << " component " << c;
    }
    cmsDeleteTransform(there);
    cmsDeleteTransform(back);
    cmsCloseProfile(linear);
    cmsCloseProfile(press);
}

// With a CMYK profile the PDF gets the picture in CMYK; the settings travel
// into the output.
TEST(ImageFilters, OutputIsConvertedIntoTheProfilesColourSpace)
{
    if (!QFile::exists(CMYKProfilePath) || !testsupport::haveProgram(QStringLiteral("pdfimages")))
        GTEST_SKIP() << "no CMYK profile or pdfimages";
    MediaScene scene;
    const auto content = pictureContent(scene, quadrants(200, 100), QStringLiteral("press.png"));
    const auto frame = scene.place(content, 100, 100);
    imageHandler().setColorProfile(VRNColorProfile::profileWithPath(CMYKProfilePath),
                                   content.get());
    const QString pdf = drawFramesToPDF({frame}, {200, 200});
    EXPECT_TRUE(testsupport::qpdfCheck(pdf));
    QString listing;
    testsupport::runProgram(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}, &listing);
    // The line looked for has the full 200 × 100 pixels and an ICC colour space of four
    // components, so neither a scaled picture nor an RGB one would match.
    EXPECT_TRUE(listing.contains(QRegularExpression(QStringLiteral("200\\s+100\\s+icc\\s+4"))))
        << listing.toStdString();
    const QImage page = testsupport::renderPDFWithPoppler(pdf);
    // At 300 pixels per inch the picture covers 48 × 24 points around (100, 100), so (85, 94) lies
    // in its red top left quadrant. Red that has gone through CMYK inks comes back duller, hence
    // the wide tolerance.
    EXPECT_TRUE(near(page.pixelColor(85, 94), Qt::red, 70))
        << page.pixelColor(85, 94).name().toStdString();

    // A darkening exposure reaches the screen too.
    imageHandler().setColorProfile(nullptr, content.get());
    imageHandler().setFilterValue(S::Exposure, -2, content.get());
    const QImage screen = drawFrames({frame}, {200, 200}, true);
    // Counted in stops, -2 leaves a quarter of the light. Full red then drops to about 137 when
    // worked out in linear light, or 64 on the coded value, and both are below 170.
    EXPECT_LT(screen.pixelColor(85, 94).red(), 170)
        << screen.pixelColor(85, 94).name().toStdString();
}
