/*
 * Tests looking up fonts by PostScript name and scaling their metrics to a point size. To have
 * independent numbers, readHorizontalHeader parses the font file itself and the test scales those
 * values. Lookups return an empty optional for unknown names or unusable sizes. The last test goes
 * through a font descriptor to the same lookup. The DejaVu and Nimbus fonts must be installed.
 */
#include "AppKit/Fonts/VRNFontDescriptor.h"
#include "TestSupport.h"
#include "Text/Font.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using platform::Font;

namespace {

// Reads head.unitsPerEm and hhea ascender/descender/lineGap straight from a
// TrueType file, independently of the font code.
struct HorizontalHeader
{
    // All four values are in font units. A length in points is value * size / unitsPerEm: an
    // ascender of 1901 with 2048 units is about 11.14 at 12 points.
    int unitsPerEm = 0;
    int ascender = 0;
    int descender = 0;
    int lineGap = 0;
};

// Returns true only when both tables were found and read. After a failure the header may be partly
// filled, so the result has to be checked first.
bool readHorizontalHeader(const QString &path, HorizontalHeader &header)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = file.readAll();
    // TrueType numbers are big-endian. The cast to quint8 is needed because char may be signed and
    // a byte such as 0xFF would otherwise turn into -1. The callers check the bounds before
    // reading.
    auto u16 = [&](qsizetype at) {
        return int((quint8(data.at(at)) << 8) | quint8(data.at(at + 1)));
    };
    // Going through qint16 restores the sign: 0xFE00 reads as 65024 unsigned and becomes -512, as
    // a descender needs.
    auto s16 = [&](qsizetype at) { return int(qint16(u16(at))); };
    auto u32 = [&](qsizetype at) { return (quint32(u16(at)) << 16) | quint32(u16(at + 2)); };
    if (data.size() < 12)
        return false;
    const int tables = u16(4);
    bool haveHead = false, haveHhea = false;
    for (int i = 0; i < tables; ++i) {
        // The directory follows the 12-byte file header, with 16 bytes per table: tag, checksum,
        // offset and length. Record 2 starts at byte 44 and its offset field at 52.
        const qsizetype record = 12 + 16 * i;
        if (record + 16 > data.size())
            return false;
        const QByteArray tag = data.mid(record, 4);
        const qsizetype offset = u32(record + 8);
        // The bound covers the last field read: two bytes at 18 need 20 bytes, and in the hhea
        // table two bytes at 8 need 10.
        if (tag == "head" && offset + 20 <= data.size()) {
            header.unitsPerEm = u16(offset + 18);
            haveHead = true;
        } else if (tag == "hhea" && offset + 10 <= data.size()) {
            header.ascender = s16(offset + 4);
            header.descender = s16(offset + 6);
            header.lineGap = s16(offset + 8);
            haveHhea = true;
        }
    }
    return haveHead && haveHhea;
}

TEST(Font, FindsInstalledFaceWithMetricsFromTheFile)
{
    auto font = Font::withPostScriptName(QStringLiteral("DejaVuSans-Bold"), 12);
    ASSERT_TRUE(font.has_value());
    EXPECT_EQ(font->familyName(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(font->styleName(), QStringLiteral("Bold"));
    EXPECT_TRUE(font->filePath().endsWith(QStringLiteral("DejaVuSans-Bold.ttf")));
    EXPECT_EQ(font->pointSize(), 12);

    HorizontalHeader header;
    ASSERT_TRUE(readHorizontalHeader(font->filePath(), header));
    // Kept as a double so that the divisions below are not integer divisions.
    const double em = header.unitsPerEm;
    EXPECT_EQ(font->metrics().unitsPerEm, header.unitsPerEm);
    EXPECT_NEAR(font->metrics().ascender, 12 * header.ascender / em, 1e-9);
    EXPECT_NEAR(font->metrics().descender, 12 * header.descender / em, 1e-9);
    EXPECT_LT(font->metrics().descender, 0);
    // A line gap of zero makes both sides equal, so a tiny slack keeps rounding from failing the
    // check.
    EXPECT_GE(font->metrics().lineHeight + 1e-9,
              font->metrics().ascender - font->metrics().descender);
    EXPECT_GT(font->metrics().capHeight, font->metrics().xHeight);
    EXPECT_GT(font->metrics().xHeight, 0);

    // withSize returns a new font and leaves this one at 12 points. Equality includes the size, so
    // the two differ until the larger one is brought back to 12.
    auto larger = font->withSize(24);
    ASSERT_TRUE(larger.has_value());
    EXPECT_NEAR(larger->metrics().capHeight, 2 * font->metrics().capHeight, 1e-9);
    EXPECT_FALSE(*larger == *font);
    EXPECT_TRUE(*larger->withSize(12) == *font);
    // A second lookup of the face gives the same face at the new size.
    auto again = Font::withPostScriptName(QStringLiteral("DejaVuSans-Bold"), 6);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->filePath(), font->filePath());
    EXPECT_NEAR(again->metrics().ascender, font->metrics().ascender / 2, 1e-9);
}

TEST(Font, ItalicFaceHasSlantAndType1CopiesGiveWayToOpenType)
{
    auto italic = Font::withPostScriptName(QStringLiteral("NimbusRoman-Italic"), 10);
    ASSERT_TRUE(italic.has_value());
    EXPECT_TRUE(italic->filePath().endsWith(QStringLiteral(".otf")))
        << italic->filePath().toStdString();
    // A slant to the right is a negative angle, by the convention of the font formats.
    EXPECT_LT(italic->metrics().italicAngle, 0);
    EXPECT_GT(italic->metrics().capHeight, 5);
    EXPECT_LT(italic->metrics().capHeight, 8);
}

TEST(Font, RefusesUnknownNamesAndUnusableSizes)
{
    // NaN makes every ordering comparison false, so a test for size <= 0 alone would let it
    // through, and infinity is greater than 0.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        QString name;
        double size;
    } cases[] = {
        {QStringLiteral("NoSuchFace-Regular"), 12},
        {QString(), 12},
        {QStringLiteral("DejaVuSans"), 0},
        {QStringLiteral("DejaVuSans"), -3},
        {QStringLiteral("DejaVuSans"), nan},
        {QStringLiteral("DejaVuSans"), inf},
        // Family names are not PostScript names.
        {QStringLiteral("DejaVu Sans"), 12},
    };
    for (const Case &c : cases)
        EXPECT_FALSE(Font::withPostScriptName(c.name, c.size).has_value())
            << c.name.toStdString() << " " << c.size;
    auto font = Font::withPostScriptName(QStringLiteral("DejaVuSans"), 12);
    ASSERT_TRUE(font.has_value());
    EXPECT_FALSE(font->withSize(0).has_value());
    EXPECT_FALSE(font->withSize(nan).has_value());
}

TEST(FontDescriptor, FontOfSizeFindsTheFaceByItsPostScriptName)
{
    auto descriptor = platform::create<VRNFontDescriptor>();
    descriptor->setPostScriptFontName(QStringLiteral("DejaVuSerif-Italic"));
    auto font = descriptor->fontOfSize(16);
    ASSERT_TRUE(font.has_value());
    EXPECT_EQ(font->postScriptName(), QStringLiteral("DejaVuSerif-Italic"));
    EXPECT_EQ(font->pointSize(), 16);
    // The name is resolved on each fontOfSize call, so renaming the same descriptor takes effect
    // and no earlier font is returned.
    descriptor->setPostScriptFontName(QStringLiteral("DejaVuSerif-Missing"));
    EXPECT_FALSE(descriptor->fontOfSize(16).has_value());
}

} // namespace
