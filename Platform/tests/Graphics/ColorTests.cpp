/*
 * Checks that colours convert between spaces, are written out and read back unchanged, and that
 * image files load with the right pixels, encoding and errors. Most colour tests build a Color,
 * reduce it to RGBA and compare the channels through nearRGB. CMYK results depend on a default
 * profile shared by the whole process, so tests that replace it hold a CMYKProfileGuard, and tests
 * that need a profile or Ghostscript skip themselves without it. The later tests send colours
 * through property lists and keyed archives, load a PNG and a JPEG written on the spot, and look
 * into the headers of the generated profiles.
 */
#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"
#include "Graphics/Color.h"
#include "Graphics/ColorManagement.h"
#include "Graphics/Image.h"
#include "Runtime/Error.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>

#include <cmath>

using namespace platform;

namespace {

::testing::AssertionResult nearRGB(const RGBA &c, double r, double g, double b, double tolerance)
{
    // Alpha is not compared. A difference equal to the tolerance passes, and a NaN channel fails
    // because every comparison with it is false.
    if (std::abs(c.red - r) <= tolerance && std::abs(c.green - g) <= tolerance &&
        std::abs(c.blue - b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << c.red << ", " << c.green << ", " << c.blue
                                         << "), expected (" << r << ", " << g << ", " << b << ")";
}

// Restores the default CMYK profile after a test changed it.
struct CMYKProfileGuard
{
    // Read when the guard is constructed, so the guard must be declared before the test sets
    // another profile. The destructor then also restores it when a failed ASSERT returns early.
    QByteArray saved = colormanagement::defaultCMYKProfile();
    ~CMYKProfileGuard() { colormanagement::setDefaultCMYKProfile(saved); }
};

} // namespace

TEST(ColorConversion, CMYKThroughTheProfileLooksLikeInk)
{
    if (colormanagement::defaultCMYKProfile().isEmpty())
        GTEST_SKIP() << "no CMYK profile installed";
    // Paper is (nearly) white, full black is dark, and process cyan, magenta
    // and yellow keep their hue: what any press profile gives.
    const RGBA paper = Color::deviceCMYK(0, 0, 0, 0).toRGBA();
    // Bounding the smallest channel bounds all three. Black below does the same with its largest.
    EXPECT_GT(std::min({paper.red, paper.green, paper.blue}), 0.95);
    const RGBA black = Color::deviceCMYK(0, 0, 0, 1).toRGBA();
    EXPECT_LT(std::max({black.red, black.green, black.blue}), 0.3);
    const RGBA cyan = Color::deviceCMYK(1, 0, 0, 0).toRGBA();
    EXPECT_LT(cyan.red, 0.2);
    EXPECT_GT(cyan.blue, 0.75);
    const RGBA magenta = Color::deviceCMYK(0, 1, 0, 0).toRGBA();
    EXPECT_LT(magenta.green, 0.2);
    EXPECT_GT(magenta.red, 0.75);
    const RGBA yellow = Color::deviceCMYK(0, 0, 1, 0).toRGBA();
    EXPECT_LT(yellow.blue, 0.2);
    EXPECT_GT(yellow.red, 0.9);
}

TEST(ColorConversion, CMYKMatchesGhostscriptWithTheSameProfile)
{
    // Ghostscript, told to use the same CMYK profile, is an independent
    // reference for CMYK shown in sRGB.
    const QByteArray profile = colormanagement::defaultCMYKProfile();
    const QString profilePath = QStringLiteral("/usr/share/color/icc/ghostscript/default_cmyk.icc");
    if (!testsupport::haveProgram("gs"))
        GTEST_SKIP() << "Ghostscript is not installed";
    QFile profileFile(profilePath);
    // Byte equality is required, since two different profiles would give different colours without
    // either side being wrong.
    if (profile.isEmpty() || !profileFile.open(QIODevice::ReadOnly) ||
        profileFile.readAll() != profile)
        GTEST_SKIP() << "the default CMYK profile is not Ghostscript's";
    const std::vector<std::array<double, 4>> inks = {
        {0, 1, 1, 0}, {1, 0, 0, 0}, {0.2, 0.4, 0.6, 0.1}, {0, 0, 0, 1}, {0.5, 0.5, 0.5, 0.5}};
    const QString folder = testsupport::temporaryFolder();
    for (const auto &ink : inks) {
        QFile ps(folder + "/ink.ps");
        ASSERT_TRUE(ps.open(QIODevice::WriteOnly));
        // The doubled percent sign is asprintf's escape, so the file starts with "%!PS".
        ps.write(QString::asprintf("%%!PS\n%g %g %g %g setcmykcolor 0 0 4 4 rectfill showpage\n",
                                   ink[0], ink[1], ink[2], ink[3])
                     .toLatin1());
        // Closing flushes the program to disk before Ghostscript opens it by name.
        ps.close();
        const QString out = folder + "/ink.ppm";
        // At 72 dpi one point is one pixel, so the 4 by 4 rectangle covers the whole 4 by 4 page.
        ASSERT_EQ(testsupport::runProgram("gs", {"-q", "-dNOPAUSE", "-dBATCH", "-dSAFER",
                                                 "-sDEVICE=ppmraw", "-r72", "-g4x4",
                                                 "-sDefaultCMYKProfile=" + profilePath, "-o", out,
                                                 ps.fileName()}),
                  0);
        QFile ppm(out);
        ASSERT_TRUE(ppm.open(QIODevice::ReadOnly));
        // A raw PPM ends with its pixel data, three bytes to a pixel. The page has a single
        // colour, so the last pixel stands for all of it and the header needs no parsing.
        const QByteArray pixels = ppm.readAll().right(3);
        const RGBA ours = Color::deviceCMYK(ink[0], ink[1], ink[2], ink[3]).toRGBA();
        // The uchar casts matter where char is signed: a byte of 200 would otherwise count as -56.
        // The tolerance is three steps of an 8-bit channel.
        EXPECT_TRUE(nearRGB(ours, uchar(pixels[0]) / 255.0, uchar(pixels[1]) / 255.0,
                            uchar(pixels[2]) / 255.0, 3 / 255.0))
            << ink[0] << " " << ink[1] << " " << ink[2] << " " << ink[3];
    }
}

TEST(ColorConversion, InGamutColoursSurviveARoundTripThroughCMYK)
{
    for (const auto &rgb :
         std::vector<std::array<double, 3>>{{0.5, 0.4, 0.3}, {0.3, 0.5, 0.6}, {0.7, 0.7, 0.7}}) {
        const Color original = Color::deviceRGB(rgb[0], rgb[1], rgb[2]);
        const auto cmyk = original.converted(ColorSpace::deviceCMYK());
        ASSERT_TRUE(cmyk);
        EXPECT_EQ(cmyk->colorSpace()->kind(), ColorSpace::Kind::DeviceCMYK);
        const auto back = cmyk->converted(ColorSpace::deviceRGB());
        ASSERT_TRUE(back);
        // Two profile conversions lose some precision, so about ten 8-bit steps are allowed (0.04
        // × 255 = 10.2).
        EXPECT_TRUE(nearRGB(back->toRGBA(), rgb[0], rgb[1], rgb[2], 0.04));
    }
}

TEST(ColorConversion, WithoutAProfileCMYKUsesThePlainFormula)
{
    CMYKProfileGuard guard;
    colormanagement::setDefaultCMYKProfile(QByteArray());
    // Each channel is (1 - ink) × (1 - black): 0.8 × 0.5 = 0.4, 0.6 × 0.5 = 0.3 and 0.4 × 0.5 =
    // 0.2.
    EXPECT_TRUE(nearRGB(Color::deviceCMYK(0.2, 0.4, 0.6, 0.5).toRGBA(), 0.4, 0.3, 0.2, 1e-9));
    const auto cmyk = Color::deviceRGB(0.4, 0.3, 0.2).converted(ColorSpace::deviceCMYK());
    ASSERT_TRUE(cmyk);
    // Black is 1 minus the largest channel, 1 - 0.4 = 0.6, not the 0.5 used above: several CMYK
    // mixtures give the same RGB, so only the colour has to come back.
    EXPECT_NEAR(cmyk->component(3), 0.6, 1e-9);
    EXPECT_TRUE(nearRGB(cmyk->toRGBA(), 0.4, 0.3, 0.2, 1e-9));
}

// The conversions a thread keeps for the colours it shows again are not
// answered once the default profile has changed.
TEST(ColorConversion, AChangedCMYKProfileChangesTheColoursShown)
{
    if (colormanagement::defaultCMYKProfile().isEmpty())
        GTEST_SKIP() << "no CMYK profile is installed";
    CMYKProfileGuard guard;
    const Color ink = Color::deviceCMYK(0.2, 0.4, 0.6, 0.5);
    const RGBA throughProfile = ink.toRGBA();
    // If the profile happened to agree with the plain formula, the change of profile below would
    // prove nothing.
    ASSERT_FALSE(nearRGB(throughProfile, 0.4, 0.3, 0.2, 1e-3));
    // Asking again may be answered from the kept conversion, which has to equal the first answer
    // exactly.
    EXPECT_EQ(ink.toRGBA(), throughProfile);
    colormanagement::setDefaultCMYKProfile(QByteArray());
    EXPECT_TRUE(nearRGB(ink.toRGBA(), 0.4, 0.3, 0.2, 1e-9));
    // Going back to the first profile must not return the plain result just computed for the same
    // ink.
    colormanagement::setDefaultCMYKProfile(guard.saved);
    EXPECT_EQ(ink.toRGBA(), throughProfile);
}

TEST(ColorConversion, RGBSpacesAgreeWhereTheyShould)
{
    // The ICC sRGB space shows exactly as device RGB; the calibrated RGB
    // (gamma 2.2, sRGB primaries) stays close to it.
    for (double v : {0.0, 0.25, 0.5, 0.75, 1.0}) {
        // Red rises while blue falls, so swapped channels would show at every step but v = 0.5.
        EXPECT_TRUE(
            nearRGB(Color(ColorSpace::sRGB(), {v, 0.5, 1 - v}).toRGBA(), v, 0.5, 1 - v, 0.01));
        EXPECT_TRUE(nearRGB(Color::calibratedRGB(v, 0.5, 1 - v).toRGBA(), v, 0.5, 1 - v, 0.04));
    }
    EXPECT_TRUE(nearRGB(Color::deviceGray(0.3).toRGBA(), 0.3, 0.3, 0.3, 1e-9));
    EXPECT_EQ(ColorSpace::iccBased(QByteArray("not a profile")), nullptr);
}

TEST(ColorConversion, SeparationConvertsThroughItsAlternate)
{
    // The list gives the alternate's components at full tint.
    auto space = ColorSpace::separation("Orange", ColorSpace::deviceCMYK(), {0, 0.5, 1, 0});
    ASSERT_TRUE(space);
    // Half tint lies midway between paper and the full ink: magenta 0.5 becomes 0.25 and yellow 1
    // becomes 0.5.
    const Color spot = Color::separation(space, 0.5);
    EXPECT_TRUE(nearRGB(spot.toRGBA(), Color::deviceCMYK(0, 0.25, 0.5, 0).toRGBA().red,
                        Color::deviceCMYK(0, 0.25, 0.5, 0).toRGBA().green,
                        Color::deviceCMYK(0, 0.25, 0.5, 0).toRGBA().blue, 1e-9));
    // Tint 0 is paper, also for a grey alternate (whose paper is 1).
    auto grey = ColorSpace::separation("Varnish", ColorSpace::deviceGray(), {0.2});
    // Tint runs from paper at 1 down to 0.2. Merely multiplying the component by the tint would
    // make tint 0 black.
    EXPECT_TRUE(nearRGB(Color::separation(grey, 0).toRGBA(), 1, 1, 1, 1e-9));
    EXPECT_TRUE(nearRGB(Color::separation(grey, 1).toRGBA(), 0.2, 0.2, 0.2, 1e-9));
    // Spaces that cannot be alternates, and tint lists of the wrong length.
    EXPECT_EQ(ColorSpace::separation("x", ColorSpace::pattern(), {}), nullptr);
    EXPECT_EQ(ColorSpace::separation("x", ColorSpace::deviceRGB(), {1}), nullptr);
    // One component is the right count for a separation, so this is refused for the kind of its
    // alternate, not for the length of the list.
    EXPECT_EQ(ColorSpace::separation("x", space, {1}), nullptr);
}

TEST(Color, PropertyListKeepsEverySpaceKind)
{
    // The name mixes non-ASCII letters, spaces and a slash, all of which must survive the property
    // list.
    auto spot = ColorSpace::separation(QString::fromUtf8("Pantone\xc2\xae 123 / Grün"),
                                       ColorSpace::deviceCMYK(), {0, 0.3, 1, 0});
    CalibratedRGBParameters wide;
    // A gamma other than the usual 2.2 requires the list to carry the space's parameters and not
    // just its kind.
    wide.gamma = {1.8, 1.8, 1.8};
    const std::vector<Color> colors = {
        Color::deviceGray(0.25, 0.5),
        Color::deviceRGB(0.1, 0.2, 0.3),
        Color::deviceCMYK(0.1, 0.2, 0.3, 0.4, 0.9),
        Color::calibratedGray(0.7),
        Color::calibratedRGB(0.3, 0.2, 0.1),
        Color(ColorSpace::calibratedRGB(wide), {0.5, 0.5, 0.5}),
        Color(ColorSpace::sRGB(), {0.9, 0.8, 0.7}),
        Color::separation(spot, 0.75, 0.5),
    };
    for (const Color &color : colors) {
        const Color back = Color::fromPropertyList(color.toPropertyList());
        EXPECT_EQ(back, color) << int(color.colorSpace()->kind());
    }
    // Relies on the spot colour staying last in the vector.
    EXPECT_EQ(
        Color::fromPropertyList(colors.back().toPropertyList()).colorSpace()->separationName(),
        spot->separationName());
    // Malformed lists give an invalid colour, never a crash.
    QVariantMap bad = colors[1].toPropertyList();
    // One component where device RGB needs three.
    bad.insert("components", QVariantList{1});
    EXPECT_FALSE(Color::fromPropertyList(bad).isValid());
    EXPECT_FALSE(Color::fromPropertyList({{"space", QVariantMap{{"kind", 99}}}}).isValid());
    EXPECT_FALSE(Color::fromPropertyList({}).isValid());
}

TEST(Image, LoadsFilesWithTheirPixelsAndKeepsJPEGBytes)
{
    QImage source(3, 2, QImage::Format_ARGB32);
    source.fill(qRgba(10, 20, 30, 255));
    // The first pixel alone is half transparent, which the alpha check below looks for.
    source.setPixel(0, 0, qRgba(255, 0, 0, 128));
    const QString png = testsupport::temporaryFolder() + "/pixels.png";
    ASSERT_TRUE(source.save(png));
    Error error;
    const Image image = Image::fromFile(png, &error);
    ASSERT_FALSE(image.isNull()) << error.localizedDescription().toStdString();
    EXPECT_EQ(image.width(), 3);
    EXPECT_EQ(image.height(), 2);
    EXPECT_EQ(image.colorSpace()->model(), ColorSpaceModel::RGB);
    ASSERT_TRUE(image.hasAlpha());
    EXPECT_EQ(uchar(image.alpha()[0]), 128);
    // Colour data holds three bytes a pixel with alpha kept apart, so byte 3 is the red of the
    // second pixel.
    EXPECT_EQ(uchar(image.data()[3]), 10);
    EXPECT_EQ(image.encoding(), Image::Encoding::None);

    // This fill also overwrites the half-transparent pixel. JPEG stores no alpha, hence the RGB32
    // copy that is saved.
    source.fill(qRgb(200, 100, 50));
    const QString jpeg = testsupport::temporaryFolder() + "/photo.jpg";
    ASSERT_TRUE(source.convertToFormat(QImage::Format_RGB32).save(jpeg, "JPEG"));
    const Image photo = Image::fromFile(jpeg);
    ASSERT_FALSE(photo.isNull());
    EXPECT_EQ(photo.encoding(), Image::Encoding::JPEG);
    QFile file(jpeg);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Comparing with the file itself shows that nothing was encoded again, which would lose
    // quality.
    EXPECT_EQ(photo.encodedData(), file.readAll());

    // Each failure gets a fresh Error, so an earlier one cannot satisfy its check.
    Error missing;
    EXPECT_TRUE(Image::fromFile(testsupport::temporaryFolder() + "/none.png", &missing).isNull());
    EXPECT_EQ(missing.code(), FileNoSuchFileError);
    Error corrupt;
    EXPECT_TRUE(Image::fromData(QByteArray("\x89PNG garbage"), &corrupt).isNull());
    EXPECT_FALSE(corrupt.isNull());
}

TEST(Color, KeyedArchivesKeepColours)
{
    auto spot =
        ColorSpace::separation(QString::fromUtf8("Grün"), ColorSpace::deviceRGB(), {0, 0.5, 0.2});
    const QVariantList colors = {QVariant::fromValue(Color::deviceCMYK(0.1, 0.2, 0.3, 0.4, 0.5)),
                                 QVariant::fromValue(Color(ColorSpace::sRGB(), {0.3, 0.2, 0.1})),
                                 QVariant::fromValue(Color::separation(spot, 0.25)),
                                 QVariant::fromValue(Color())};
    KeyedArchiver archiver;
    archiver.encodeArray(colors, "colors");
    const QByteArray data = archiver.encodedData();
    KeyedUnarchiver unarchiver(data);
    const QVariantList back = unarchiver.decodeArray("colors");
    // Checked before the size, so that a failed decode reports its own reason.
    ASSERT_FALSE(unarchiver.hasFailed()) << unarchiver.error().localizedDescription().toStdString();
    ASSERT_EQ(back.size(), colors.size());
    for (qsizetype i = 0; i < colors.size(); ++i)
        EXPECT_EQ(back[i].value<Color>(), colors[i].value<Color>()) << i;
}

TEST(ColorManagement, GeneratedProfilesCarryAFixedDate)
{
    // Embedded in documents and PDFs, so they must not change from run to run.
    for (const QByteArray &profile : {platform::colormanagement::sRGBProfileData(),
                                      platform::colormanagement::genericGrayProfileData()}) {
        // An ICC header is 128 bytes long, so the date field read next lies inside the data.
        ASSERT_GE(profile.size(), 128);
        // The ICC creation date takes bytes 24 to 35: six big-endian 16-bit numbers, from the year
        // down to the second.
        EXPECT_EQ(profile.mid(24, 12), QByteArray::fromHex("07d0000100010000000000"
                                                           "00"));
    }
}
