/*
 * Checks what a stroke dash keeps when it is archived and read back, and how reading copes with
 * damaged data. Real dashes make the round trip and are also read by a Python property list
 * reader. For bad values, a subclass writes chosen contents under the real class's name, so that
 * the real class has to decode them. The failure tests expect a null result together with a
 * filled-in error.
 */
#include "AppKit/VRNStrokeDash/VRNStrokeDash.h"
#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"
#include "Runtime/Error.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Writes whatever archive values a test wants, under the dash's class name.
class ForgedDash : public VRNStrokeDash
{
    PLATFORM_OBJECT(ForgedDash, VRNStrokeDash)
    QVariantList lengths;
    qint64 count = 0;

    void encodeWithCoder(platform::KeyedArchiver &coder) const override
    {
        // The keys match those of a real dash, so a case fails for its values and not for a
        // missing key. A QVariantList lets text stand among the numbers.
        coder.encodeArray(lengths, QStringLiteral("pattern"));
        coder.encodeDouble(1, QStringLiteral("phase"));
        coder.encodeInt64(count, QStringLiteral("count"));
        coder.encodeBool(true, QStringLiteral("scale_to_width"));
    }
};

} // namespace

PLATFORM_DEFINE_CLASS(ForgedDash, [](platform::Class &) {})

namespace {

const QList<const platform::Class *> allowed = {&VRNStrokeDash::staticClass()};

VRNStrokeDashPtr decode(const QByteArray &data, platform::Error *error)
{
    // The cast also gives null for an object of another type, so null alone does not show that the
    // unarchiver failed; the failure tests check the error too.
    return std::dynamic_pointer_cast<VRNStrokeDash>(
        platform::KeyedUnarchiver::unarchivedObject(data, allowed, error));
}

TEST(StrokeDashArchive, RoundTrip)
{
    // The phase of 36 is the sum of the lengths 1 to 8, one whole period, and must come back as 36
    // rather than wrapped to 0.
    struct Case
    {
        std::vector<double> lengths;
        bool scales;
        double phase;
    } cases[] = {
        {{8, 2, 1, 2}, false, 6.5}, {{5, 5}, true, 0}, {{1, 2, 3, 4, 5, 6, 7, 8}, true, 36}};
    for (const Case &c : cases) {
        auto dash = VRNStrokeDash::dashWithPattern(c.lengths.data(), int(c.lengths.size()));
        dash->setScalesToLineWidth(c.scales);
        dash->setPhase(c.phase);
        // This and the editing flag are set to values other than those expected after decoding, or
        // the checks below could not show that they are left out.
        dash->setDashFactor(4);
        dash->setIsBeingEdited(true);
        platform::Error error;
        const auto back = decode(platform::KeyedArchiver::archivedData(dash), &error);
        ASSERT_TRUE(back) << error.localizedDescription().toStdString();
        EXPECT_NE(back, dash);
        EXPECT_EQ(back->dashPattern(), c.lengths);
        EXPECT_EQ(back->scalesToLineWidth(), c.scales);
        EXPECT_EQ(back->phase(), c.phase);
        // Neither is archived.
        EXPECT_EQ(back->dashFactor(), 0);
        EXPECT_FALSE(back->isBeingEdited());
    }
}

TEST(StrokeDashArchive, ReadableByAPropertyListReader)
{
    if (!testsupport::haveProgram("python3"))
        GTEST_SKIP() << "python3 is not installed";
    auto dash = VRNStrokeDash::dashWithPattern({8, 2, 1, 2});
    dash->setScalesToLineWidth(false);
    dash->setPhase(3);
    const QString path = testsupport::saveTemporary(platform::KeyedArchiver::archivedData(dash),
                                                    QStringLiteral("dash.archive"));
    QString err;
    // The text also fixes the stored types: lengths and phase as reals, the count as an integer,
    // the flag as a boolean.
    EXPECT_EQ(testsupport::plistlibEval(path,
                                        QStringLiteral("(classname(root), root['pattern'], "
                                                       "root['phase'], root['count'], "
                                                       "root['scale_to_width'])"),
                                        &err),
              QStringLiteral("VRNStrokeDash [8.0, 2.0, 1.0, 2.0] 3.0 4 False"))
        << err.toStdString();
}

TEST(StrokeDashArchive, BadArchivesFailWithAnError)
{
    // The expected results fit a count that is first limited to 8 and then compared with the
    // stored lengths: 12 with 8 stored reads as 8, but 5 with 2 stored fails. A smaller count
    // drops the rest, and a negative length loses its sign, so -4 reads as 4.
    struct Case
    {
        const char *name;
        QVariantList lengths;
        qint64 count;
        bool reads;
        std::vector<double> expected;
    } cases[] = {
        {"count beyond the stored lengths", {4.0, 2.0}, 5, false, {}},
        {"negative count", {4.0, 2.0}, -1, false, {}},
        {"count above 8 with 8 stored",
         {1, 1, 1, 1, 1, 1, 1, 2.0},
         12,
         true,
         {1, 1, 1, 1, 1, 1, 1, 2}},
        {"fewer than stored", {4.0, 2.0, 9.0}, 2, true, {4, 2}},
        {"a length that is text", {4.0, QStringLiteral("2")}, 2, false, {}},
        {"negative and zero lengths", {-4.0, 0.0}, 2, true, {4, 0}},
    };
    for (const Case &c : cases) {
        auto forged = platform::create<ForgedDash>();
        forged->lengths = c.lengths;
        forged->count = c.count;
        platform::KeyedArchiver archiver;
        // Set before encoding, so the archive names the real class, the only one that decode
        // allows.
        archiver.setClassName(QStringLiteral("VRNStrokeDash"), ForgedDash::staticClass());
        archiver.encodeObject(forged, QStringLiteral("root"));
        platform::Error error;
        const auto dash = decode(archiver.encodedData(), &error);
        EXPECT_EQ(bool(dash), c.reads) << c.name;
        if (dash) {
            EXPECT_EQ(dash->dashPattern(), c.expected) << c.name;
            EXPECT_EQ(dash->phase(), 1);
        } else {
            EXPECT_FALSE(error.isNull()) << c.name;
        }
    }

    // A cut-off archive fails as a whole, wherever it is cut.
    const QByteArray whole =
        platform::KeyedArchiver::archivedData(VRNStrokeDash::dashWithPattern({8, 2, 8, 2, 1, 2}));
    // Sizes run 0, 7, 14 and so on, staying below the full size: empty data is included and the
    // complete archive is not.
    for (qsizetype size = 0; size < whole.size(); size += 7) {
        platform::Error error;
        EXPECT_FALSE(decode(whole.left(size), &error)) << size;
        EXPECT_FALSE(error.isNull()) << size;
    }
}

} // namespace
