/*
 * Checks spot colours from name to drawing: the byte searches, the PDF code and carrier profile
 * made from a colour space, and what a colour puts into a graphics context. The drawing tests
 * build a space, wrap it with a tint and an alpha, and make a RecordingContext or a Cairo bitmap
 * current through GraphicsContextScope, since set(), setFill() and setStroke() take no context
 * argument. A current VRNContext can swap the colour on its way there. It stays current for the
 * thread, so a test that installs one has to restore it before the next test draws.
 */
#include "AppKit/Colors/VRNSpotColor/VRNSpotColor.h"
#include "AppKit/Colors/VRNSpotColorSpace/VRNByteSearch.h"
#include "AppKit/Colors/VRNSpotColorSpace/VRNSpotColorSpace.h"
#include "AppKit/VRNContext/VRNContext.h"
#include "RecordingContext.h"

#include "Graphics/CairoContext.h"
#include "Graphics/ColorManagement.h"
#include "Runtime/Exception.h"

#include <gtest/gtest.h>

#include <cstring>

using platform::Color;

namespace {

// Lets string literals go to searches that take unsigned bytes. The callers pass the length
// themselves, so the terminating zero is not part of the data.
const unsigned char *bytes(const char *text)
{
    return reinterpret_cast<const unsigned char *>(text);
}

std::shared_ptr<VRNSpotColorSpace> cmykSpace(const QString &name = "Deep Blue")
{
    return VRNSpotColorSpace::colorSpaceWithName(name, Color::deviceCMYK(1, 0.5, 0, 0), false);
}

} // namespace

// The two directions report different ends of a match. In "abcabc" the needle "bc" sits at offsets
// 1 and 4: the forward search returns its first byte (1), the backward search the last byte of the
// last match (5, not 4).
TEST(VRNByteSearch, FindsFirstAndLastOccurrences)
{
    const auto *data = bytes("abcabc");
    EXPECT_EQ(VRNAppKit::memrmem(data, 6, bytes("bc"), 2), data + 5);
    EXPECT_EQ(VRNAppKit::VRNmemmem(data, 6, bytes("bc"), 2), data + 1);
    // An empty needle matches at the very start.
    EXPECT_EQ(VRNAppKit::VRNmemmem(data, 6, bytes(""), 0), data);
    // The haystack is one byte long here, shorter than the needle, so there can be no match.
    EXPECT_EQ(VRNAppKit::VRNmemmem(data, 1, bytes("bc"), 2), nullptr);
    EXPECT_EQ(VRNAppKit::memrmem(data, 6, bytes("cb"), 2), nullptr);
    // With a limit of the needle length only the last final byte counts.
    const auto *ending = bytes("xbcz");
    // The last "c" is at offset 2 with "b" before it. As with memrmem, the result points at the
    // final byte of the match.
    EXPECT_EQ(VRNAppKit::memnrmem(ending, 4, bytes("bc"), 2, 2), ending + 2);
    // The last "c" is at offset 3 and follows "x". The limit is then used up, so the earlier "bc"
    // at offset 0 is not found.
    EXPECT_EQ(VRNAppKit::memnrmem(bytes("bcxc"), 4, bytes("bc"), 2, 2), nullptr);
    // Zero bytes do not stop the byte searches.
    const unsigned char withZero[] = {'a', 0, 'b', 0, 'a'};
    EXPECT_EQ(VRNAppKit::strnchr(withZero, 'b', 5), withZero + 2);
    // A length of 2 covers offsets 0 and 1 only, while "b" is at offset 2.
    EXPECT_EQ(VRNAppKit::strnchr(withZero, 'b', 2), nullptr);
    EXPECT_EQ(VRNAppKit::memrchr(withZero, 'a', 5), withZero + 4);
    EXPECT_EQ(VRNAppKit::memrchr(withZero, 'c', 5), nullptr);
}

// The code is compared as a whole string, so spacing, the order of the entries and the number of
// decimals all count.
TEST(VRNSpotColorSpace, PDFCodeOfEachAlternateKind)
{
    struct Case
    {
        Color alternate;
        bool allPlanes;
        const char *code;
    };
    // The function runs straight from C0 at tint 0 to C1 at tint 1, the alternate colour. With
    // gray 0.25, tint 0.5 gives 1 + 0.5 * (0.25 - 1) = 0.625. C0 depends on the model: zeros for
    // CMYK, ones for gray and RGB. The all-planes case writes /All even though a name is passed.
    const Case cases[] = {
        {Color::deviceCMYK(1, 0.5, 0, 0), false,
         "[ /Separation /Deep#20Blue /DeviceCMYK << /FunctionType 2 /Domain [0.0 1.0] /Range "
         "[0.0 1.0 0.0 1.0 0.0 1.0 0.0 1.0] /N 1 /C0 [0.0 0.0 0.0 0.0] /C1 [1.000000 0.500000 "
         "0.000000 0.000000] >> ]"},
        {Color::deviceGray(0), true,
         "[ /Separation /All /DeviceGray << /FunctionType 2 /Domain [0.0 1.0] /Range [0.0 1.0] "
         "/N 1 /C0 [1.0] /C1 [0.000000] >> ]"},
        {Color::deviceGray(0.25), false,
         "[ /Separation /Deep#20Blue /DeviceGray << /FunctionType 2 /Domain [0.0 1.0] /Range "
         "[0.0 1.0] /N 1 /C0 [1.0] /C1 [0.250000] >> ]"},
        // Tint 0 of an RGB ink is white paper, not black.
        {Color::deviceRGB(1, 0.8, 0), false,
         "[ /Separation /Deep#20Blue /DeviceRGB << /FunctionType 2 /Domain [0.0 1.0] /Range "
         "[0.0 1.0 0.0 1.0 0.0 1.0] /N 1 /C0 [1.0 1.0 1.0] /C1 [1.000000 0.800000 0.000000] >> ]"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(
            VRNSpotColorSpace::colorSpaceWithName("Deep Blue", c.alternate, c.allPlanes)->pdfCode(),
            QString::fromLatin1(c.code));
}

// The plate name overrides the ink name in both the PDF code and the drawing space, and both
// follow a later change. In "Plate#205" the "#20" is the escaped space and the "5" belongs to the
// name.
TEST(VRNSpotColorSpace, PlateNameStandsInsteadOfTheName)
{
    auto space = cmykSpace();
    space->setPlaneName("Plate 5");
    EXPECT_TRUE(space->pdfCode().startsWith("[ /Separation /Plate#205 "));
    EXPECT_EQ(space->cgColorSpace()->separationName(), "Plate 5");
    // A null plate name takes the override away and the ink name shows again.
    space->setPlaneName(QString());
    EXPECT_TRUE(space->pdfCode().startsWith("[ /Separation /Deep#20Blue "));
    const QString before = space->pdfCode();
    // A null ink name, by contrast, is ignored: the space keeps its name and its code.
    space->setName(QString());
    EXPECT_EQ(space->name(), "Deep Blue");
    EXPECT_EQ(space->pdfCode(), before);
    space->setName("Ink");
    EXPECT_TRUE(space->pdfCode().startsWith("[ /Separation /Ink "));
    EXPECT_EQ(space->cgColorSpace()->separationName(), "Ink");
}

TEST(VRNSpotColorSpace, EveryNameBecomesAValidPDFName)
{
    // Delimiters, "#" and non-ASCII letters are escaped byte by byte in UTF-8;
    // nothing is cut off.
    auto space = cmykSpace(QString::fromUtf8("Grün/Rot (50%) #1 \xe2\x84\xa2"));
    const QString code = space->pdfCode();
    // Split at spaces, the code begins "[", "/Separation", name, so the name is field 2. This
    // works only while spaces inside the name are escaped.
    const QString name = code.section(' ', 2, 2);
    // "ü" becomes its two UTF-8 bytes C3 BC and the trademark sign its three bytes E2 84 A2. A "#"
    // is itself escaped, so "#1" turns into "#231".
    EXPECT_EQ(name, "/Gr#C3#BCn#2FRot#20#2850#25#29#20#231#20#E2#84#A2");
    // Skips the leading slash, which marks a name and would fail the delimiter check below.
    for (QChar c : name.mid(1)) {
        EXPECT_TRUE(c.unicode() > 0x20 && c.unicode() < 0x7F) << code.toStdString();
        EXPECT_FALSE(QStringLiteral("()<>[]{}/%").contains(c)) << code.toStdString();
    }
    // The drawing space keeps the name as it is.
    EXPECT_EQ(space->cgColorSpace()->separationName(),
              QString::fromUtf8("Grün/Rot (50%) #1 \xe2\x84\xa2"));
}

// The refusal comes when the space is made, not later when its code is asked for.
TEST(VRNSpotColorSpace, OnlyDeviceAlternatesMakeACode)
{
    try {
        VRNSpotColorSpace::colorSpaceWithName("Lab ink", Color::calibratedRGB(1, 0, 0), false);
        // Reached only if the call above returns normally; without it a missing exception would
        // pass unnoticed.
        FAIL() << "no exception";
    } catch (const platform::Exception &e) {
        EXPECT_EQ(e.name(), "Cannot create PDF code for alternative color");
        EXPECT_EQ(e.reason(), "Currently only device white, device RGB and device CMYK supported");
    }
}

// The profile carries the PDF code as text, and reading it back puts one space in front. Data
// without a readable code gives a null string, be it an ordinary gray profile, a bare piece of the
// marker text or a profile cut in half.
TEST(VRNSpotColorSpace, CarrierProfileGivesBackItsCode)
{
    auto space = cmykSpace(QString::fromUtf8("Grün"));
    const QByteArray profile = space->createColorSyncProfile();
    ASSERT_FALSE(profile.isEmpty());
    EXPECT_EQ(platform::colormanagement::modelOfProfile(profile), platform::ColorSpaceModel::Gray);
    EXPECT_EQ(VRNSpotColorSpace::pdfCodeOfProfileData(profile), " " + space->pdfCode());
    EXPECT_TRUE(
        VRNSpotColorSpace::pdfCodeOfProfileData(platform::colormanagement::genericGrayProfileData())
            .isNull());
    EXPECT_TRUE(VRNSpotColorSpace::pdfCodeOfProfileData(QByteArray("NSpotColorProfile")).isNull());
    EXPECT_TRUE(VRNSpotColorSpace::pdfCodeOfProfileData(profile.left(profile.size() / 2)).isNull());
    // A text length running past the tag is refused, not read.
    QByteArray damaged = profile;
    // The length field is the four bytes before the marker text. If the marker were missing,
    // indexOf() would return -1 and at would be -5; the assertion then stops the test before the
    // write below.
    const qsizetype at = damaged.indexOf("VRNSpotColorProfile") - 4;
    ASSERT_GT(at, 0);
    // Profile numbers are big-endian, so 0x7f in the second byte makes the length at least
    // 0x7f0000, over eight million bytes and far beyond the data.
    damaged[at + 1] = char(0x7f);
    EXPECT_TRUE(VRNSpotColorSpace::pdfCodeOfProfileData(damaged).isNull());
}

TEST(VRNSpotColor, TintIsClampedAndAlphaKept)
{
    auto space = cmykSpace();
    EXPECT_EQ(VRNSpotColor::spotColorWithColorSpace(space, 1.5, 1)->tintComponent(), 1.0);
    EXPECT_EQ(VRNSpotColor::spotColorWithColorSpace(space, -0.2, 1)->tintComponent(), 0.0);
    EXPECT_EQ(VRNSpotColor::spotColorWithColorSpace(space, 0.5, 1.7)->alphaComponent(), 1.7);
    auto color = VRNSpotColor::spotColorWithColorSpace(space, 0.4, 0.5);
    EXPECT_EQ(color->colorWithAlphaComponent(0.9)->tintComponent(), 0.4);
    EXPECT_EQ(color->colorWithTintComponent(0.9)->alphaComponent(), 0.5);
    EXPECT_EQ(color->colorWithTintComponent(0.9)->spotColorSpace(), space);
    EXPECT_FALSE(color->colorUsingColorSpace(platform::ColorSpace::deviceRGB()).isValid());
    EXPECT_EQ(color->numberOfComponents(), 2u);
}

// The alternate colour takes no part: a CMYK and an RGB ink of the same name compare equal, so
// equal colours may still look different on screen.
TEST(VRNSpotColor, EqualityIsByNameTintAndAlpha)
{
    auto a = VRNSpotColor::spotColorWithColorSpace(cmykSpace("Ink"), 0.3, 1);
    auto b = VRNSpotColor::spotColorWithColorSpace(
        VRNSpotColorSpace::colorSpaceWithName("Ink", Color::deviceRGB(0, 1, 0), false), 0.3, 1);
    EXPECT_TRUE(a->isEqual(*b));
    EXPECT_FALSE(a->isEqual(*a->colorWithTintComponent(0.31)));
    EXPECT_FALSE(a->isEqual(*a->colorWithAlphaComponent(0.5)));
    auto copy = a->copy();
    EXPECT_TRUE(copy->isEqual(*a));
    // The pointers are compared, so the copy shares its space instead of duplicating it.
    EXPECT_EQ(copy->spotColorSpace(), a->spotColorSpace());
}

TEST(VRNSpotColor, DisplayColourScalesComponentsAndAlphaByTheTint)
{
    auto space =
        VRNSpotColorSpace::colorSpaceWithName("Ink", Color::deviceCMYK(0.2, 0.4, 0.6, 0.8), false);
    auto color = VRNSpotColor::spotColorWithColorSpace(space, 0.5, 1);
    // Each component is multiplied by the tint of 0.5, and so is the alpha: 1 * 0.5 = 0.5.
    EXPECT_EQ(color->displayColor(), Color::deviceCMYK(0.1, 0.2, 0.3, 0.4, 0.5));
    // PDF output gets the tint in the ink's separation space.
    EXPECT_EQ(color->cgColor().colorSpace()->kind(), platform::ColorSpace::Kind::Separation);
    EXPECT_EQ(color->cgColor().component(0), 0.5);
    // Tint 1 is the full ink, hence the unscaled alternate components.
    EXPECT_EQ(color->cgColor().colorSpace()->alternateComponentsForTint(1),
              (std::vector<double>{0.2, 0.4, 0.6, 0.8}));
}

TEST(VRNSpotColor, SetChoosesWhatTheContextDraws)
{
    auto space = cmykSpace();
    // Makes the blend mode tell: an ink that is not opaque multiplies in PDF output, while on
    // screen the mode stays Normal.
    space->setIsOpaque(false);
    auto color = VRNSpotColor::spotColorWithColorSpace(space, 0.5, 1);

    RecordingContext screen;
    {
        platform::GraphicsContextScope scope(screen);
        color->setFill();
    }
    EXPECT_EQ(screen.fillColor(), color->displayColor());
    // setFill() must leave the stroke colour at its default; set() further down changes both.
    EXPECT_EQ(screen.strokeColor(), Color::black());
    EXPECT_EQ(screen.blendMode(), platform::BlendMode::Normal);

    RecordingContext pdf(true);
    {
        platform::GraphicsContextScope scope(pdf);
        color->set();
    }
    EXPECT_EQ(pdf.fillColor(), color->cgColor());
    EXPECT_EQ(pdf.strokeColor(), color->cgColor());
    EXPECT_EQ(pdf.blendMode(), platform::BlendMode::Multiply);

    // A drawing context may put another colour in its place.
    class Replacing : public VRNContext
    {
    public:
        using VRNContext::VRNContext;
        // Returns a plain colour whatever it is given, so neither the ink nor its Multiply mode
        // may reach the context.
        QVariant transformColor(const QVariant &) const override
        {
            return QVariant::fromValue(Color::deviceCMYK(0, 0, 0, 0, 0));
        }
    };
    // Current for the whole thread until restored below; left in place, it would recolour the
    // drawing of later tests.
    VRNContext::setCurrentContext(
        VRNContext::contextWithAttributes<Replacing>(std::make_shared<QVariantMap>()));
    RecordingContext replaced(true);
    {
        platform::GraphicsContextScope scope(replaced);
        color->setStroke();
    }
    VRNContext::restoreContextStateOfCurrent();
    EXPECT_EQ(replaced.strokeColor(), Color::deviceCMYK(0, 0, 0, 0, 0));
    EXPECT_EQ(replaced.blendMode(), platform::BlendMode::Normal);
}

// The original and the substitute have opposite opacity and pattern flags in each case, so a
// property wrongly taken from the original shows up.
TEST(VRNSpotColor, ASubstitutedSpotColourDrawsWithItsOwnOpacityAndPattern)
{
    const auto checkerboard = [] {
        QVariantMap attributes{{kVRNPatternAttributeColors,
                                QVariantList{QVariant::fromValue(Color::deviceRGB(1, 0, 0)),
                                             QVariant::fromValue(Color::white())}}};
        return VRNPatternColor::colorWithPatternId(
            "VRNCheckerboardPattern", platform::AffineTransform::scaling(5, 5), attributes, 1);
    };
    // Both inks get the same CMYK values and tint and so the same display colour. Only the name
    // and the two flags tell them apart.
    const auto makeColor = [&](const QString &name, bool opaque, bool patterned) {
        auto space = cmykSpace(name);
        space->setIsOpaque(opaque);
        auto color = VRNSpotColor::spotColorWithColorSpace(space, 0.5, 1);
        if (patterned)
            color->setDisplayPattern(checkerboard());
        return color;
    };
    // A drawing context that swaps every colour for one spot colour.
    class Substituting : public VRNContext
    {
    public:
        using VRNContext::VRNContext;
        std::shared_ptr<VRNSpotColor> substitute;
        QVariant transformColor(const QVariant &) const override
        {
            return platform::toVariant(substitute);
        }
    };

    struct Case
    {
        bool originalOpaque, originalPatterned, substituteOpaque, substitutePatterned;
    };
    for (const Case &c : {Case{false, true, true, false}, Case{true, false, false, true}}) {
        SCOPED_TRACE(testing::Message() << "substitute opaque " << c.substituteOpaque);
        auto original = makeColor("Original", c.originalOpaque, c.originalPatterned);
        auto substitute = makeColor("Substitute", c.substituteOpaque, c.substitutePatterned);
        auto drawing =
            VRNContext::contextWithAttributes<Substituting>(std::make_shared<QVariantMap>());
        // Set after construction because the factory is given only the attributes; it must be in
        // place before the first setFill().
        drawing->substitute = substitute;
        VRNContext::setCurrentContext(drawing);
        RecordingContext screen;
        RecordingContext pdf(true);
        {
            platform::GraphicsContextScope scope(screen);
            original->setFill();
        }
        {
            platform::GraphicsContextScope scope(pdf);
            original->setFill();
        }
        VRNContext::restoreContextStateOfCurrent();

        // The pattern is for the screen only. PDF output gets the substitute's separation colour
        // in both cases, patterned or not.
        const Color expectedScreen = c.substitutePatterned ? substitute->drawingPattern()->color()
                                                           : substitute->displayColor();
        EXPECT_EQ(screen.fillColor(), expectedScreen);
        EXPECT_EQ(pdf.fillColor(), substitute->cgColor());
        EXPECT_EQ(pdf.blendMode(),
                  c.substituteOpaque ? platform::BlendMode::Normal : platform::BlendMode::Multiply);
    }
}

// The display colour takes the place of the pattern's first colour, red, and the second, white,
// stays. Tint and alpha are 1, so the display colour is the full blue of the alternate.
TEST(VRNSpotColor, DisplayPatternDrawsWithTheDisplayColour)
{
    auto space = VRNSpotColorSpace::colorSpaceWithName("Lacquer", Color::deviceRGB(0, 0, 1), false);
    auto color = VRNSpotColor::spotColorWithColorSpace(space, 1, 1);
    QVariantMap attributes{
        {kVRNPatternAttributeColors, QVariantList{QVariant::fromValue(Color::deviceRGB(1, 0, 0)),
                                                  QVariant::fromValue(Color::white())}}};
    auto pattern = VRNPatternColor::colorWithPatternId(
        "VRNCheckerboardPattern", platform::AffineTransform::scaling(5, 5), attributes, 1);
    color->setDisplayPattern(pattern);
    // The display pattern itself is left as it was.
    EXPECT_EQ(pattern->attributes(), attributes);
    ASSERT_TRUE(color->drawingPattern());

    auto canvas = platform::CairoContext::forBitmap(20, 20);
    {
        platform::GraphicsContextScope scope(*canvas);
        color->setFill();
        canvas->fillRect(platform::Rect(0, 0, 20, 20));
    }
    const QImage image = canvas->image();
    // Bottom-left 5x5 square: the first colour, now the display colour (blue).
    EXPECT_EQ(image.pixelColor(2, 17), QColor(0, 0, 255));
    EXPECT_EQ(image.pixelColor(7, 17), QColor(255, 255, 255));
}
