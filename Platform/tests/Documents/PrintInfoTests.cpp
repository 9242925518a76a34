/*
 * Exercises PrintInfo through its setters and getters, its access by key, its conversion to and
 * from QPageLayout, and its archived form. Sizes and margins are in points, 72 to the inch, so
 * checks against metric papers or Qt convert units or allow a tolerance. The archive tests wrap
 * the object in a one-element list under the key "root", finish the encoding and then take the
 * bytes. Those bytes go back through KeyedUnarchiver, to a Python reader, or through PropertyList
 * to be altered before decoding.
 */
#include "Documents/PrintInfo.h"
#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"
#include "Foundation/PropertyList.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QPageLayout>
#include <QPageSize>
#include <QRectF>

using namespace platform;

namespace {

// Only the encoded bytes link the two sides, as the value is read back by a fresh unarchiver. If
// nothing decodes, toList() gives an empty list and value(0) an invalid QVariant, so callers
// should look at error or test the result before using it.
QVariant roundTrip(const QVariant &value, Error *error = nullptr)
{
    KeyedArchiver archiver;
    archiver.encodeValue(QVariantList{value}, "root");
    archiver.finishEncoding();
    KeyedUnarchiver unarchiver(archiver.encodedData());
    const QVariantList list = unarchiver.decodeValue("root").toList();
    // Read after decodeValue(), so that it covers what went wrong while decoding.
    if (error)
        *error = unarchiver.error();
    return list.value(0);
}

// Standard papers measure their nominal size, not whole points: A4 is
// 210 x 297 mm, not 595 x 842 pt (209.903 x 297.039 mm).
TEST(PrintInfoTest, StandardPapersHaveTheirNominalSize)
{
    struct Case
    {
        const char *name;
        double width, height; // millimetres
    };
    for (const Case &c : {Case{"A4", 210, 297}, Case{"A5", 148, 210}, Case{"A3", 297, 420},
                          Case{"Letter", 215.9, 279.4}, Case{"Legal", 215.9, 355.6}}) {
        PrintInfo info;
        info.setPaperName(c.name);
        // The tolerance of 1e-6 mm is far below the 0.097 mm lost by rounding A4's width from
        // 595.276 to 595 pt, so a size kept in whole points fails here.
        EXPECT_NEAR(info.paperSize().width * 25.4 / 72, c.width, 1e-6) << c.name;
        EXPECT_NEAR(info.paperSize().height * 25.4 / 72, c.height, 1e-6) << c.name;
        EXPECT_EQ(info.paperName(), c.name);
    }
}

TEST(PrintInfoTest, TurningThePaperSwapsItsSizeAndKeepsItsName)
{
    PrintInfo info;
    info.setPaperName("A4");
    EXPECT_NEAR(info.paperSize().width, 595.3, 0.5);
    EXPECT_NEAR(info.paperSize().height, 841.9, 0.5);
    info.setOrientation(PaperOrientation::Landscape);
    EXPECT_NEAR(info.paperSize().width, 841.9, 0.5);
    EXPECT_EQ(info.paperName(), "A4");
    // A custom size that happens to be a standard paper takes its name.
    info.setOrientation(PaperOrientation::Portrait);
    // 612 / 72 = 8.5 and 792 / 72 = 11 inches, which is Letter. The 500 x 500 sheet further down
    // matches no standard paper.
    info.setPaperSize({612, 792});
    EXPECT_EQ(info.paperName(), "Letter");
    info.setPaperSize({500, 500});
    EXPECT_EQ(info.paperName(), "");
    // Values that make no sense are refused.
    info.setPaperSize({0, 500});
    info.setLeftMargin(-1);
    info.setScalingFactor(0);
    // A refused value leaves the earlier one in place: the 500 x 500 size set above, and the left
    // margin of 72 and scaling factor of 1 that the object had from the start.
    EXPECT_EQ(info.paperSize(), Size(500, 500));
    EXPECT_EQ(info.leftMargin(), 72);
    EXPECT_EQ(info.scalingFactor(), 1);
    // The paper less its margins: 144 is left plus right, 180 is top plus bottom, which leaves 356
    // x 320.
    EXPECT_EQ(info.imageablePageSize(), Size(500 - 144, 500 - 180));
}

// Drawing reads single settings many times over: value() answers each
// without building the dictionary, and answers what the dictionary holds.
TEST(PrintInfoTest, EachSettingReadsAsTheDictionaryHoldsIt)
{
    PrintInfo info;
    info.setPaperName("A4");
    info.setOrientation(PaperOrientation::Landscape);
    info.setLeftMargin(10);
    info.setBottomMargin(20);
    info.setScalingFactor(1.5);
    info.setVerticallyCentered(false);
    ASSERT_TRUE(info.setValue(12.5, "VRNPrintBleedTopOffset"));
    ASSERT_TRUE(info.setValue(true, "VRNPrintMarks"));
    const QVariantMap dictionary = info.dictionary();
    // Walks the dictionary's own keys, so a setting that dictionary() reports but value() does not
    // answer fails here without a change to the test.
    for (auto it = dictionary.begin(); it != dictionary.end(); ++it)
        EXPECT_EQ(info.value(it.key()), it.value()) << qPrintable(it.key());
    // A key written as another string with the same text is the same key.
    EXPECT_EQ(info.value(QString::fromUtf8("PrintLeftMargin")), QVariant(10.0));
    EXPECT_FALSE(info.value("VRNPrintBleedBottomOffset").isValid());
    // An invalid QVariant removes a prefixed key. The call still returns true, and the key then
    // reads like one that was never set.
    ASSERT_TRUE(info.setValue(QVariant(), "VRNPrintMarks"));
    EXPECT_FALSE(info.value("VRNPrintMarks").isValid());
}

TEST(PrintInfoTest, MapsToQtPageLayoutAndBack)
{
    PrintInfo info;
    info.setPaperName("A4");
    info.setOrientation(PaperOrientation::Landscape);
    // Four different margins, so that two sides swapped on the way to Qt would show.
    info.setLeftMargin(10);
    info.setTopMargin(20);
    info.setRightMargin(30);
    info.setBottomMargin(40);
    const QPageLayout layout = info.toPageLayout();
    // The paper has to arrive as Qt's own A4, not as a custom size of the same measure. The id is
    // the same in both orientations; fullRect() is what shows the page turned.
    EXPECT_EQ(layout.pageSize().id(), QPageSize::A4);
    EXPECT_EQ(layout.orientation(), QPageLayout::Landscape);
    const QRectF full = layout.fullRect(QPageLayout::Point);
    EXPECT_NEAR(full.width(), 841.9, 0.5);
    EXPECT_NEAR(full.height(), 595.3, 0.5);
    const QRectF paint = layout.paintRect(QPageLayout::Point);
    EXPECT_NEAR(paint.left(), 10, 0.01);
    EXPECT_NEAR(paint.top(), 20, 0.01);
    // paintRect() gives edges, not margins, so the right margin is the distance from its right
    // edge to the page's: about 841.9 - 811.9 = 30.
    EXPECT_NEAR(full.width() - paint.right(), 30, 0.01);
    EXPECT_NEAR(full.height() - paint.bottom(), 40, 0.01);

    const PrintInfo back = PrintInfo::fromPageLayout(layout);
    EXPECT_EQ(back.paperName(), "A4");
    EXPECT_EQ(back.orientation(), PaperOrientation::Landscape);
    EXPECT_TRUE(equalSizes(back.paperSize(), info.paperSize(), 0.5));
    EXPECT_EQ(back.leftMargin(), 10);
    EXPECT_EQ(back.bottomMargin(), 40);

    PrintInfo custom;
    custom.setPaperSize({300, 400});
    const QPageLayout customLayout = custom.toPageLayout();
    EXPECT_NEAR(customLayout.fullRect(QPageLayout::Point).width(), 300, 0.01);
    EXPECT_NEAR(customLayout.fullRect(QPageLayout::Point).height(), 400, 0.01);
}

TEST(PrintInfoTest, ArchivesEverySettingAndThePrefixedKeys)
{
    PrintInfo info;
    info.setPaperName("Letter");
    info.setOrientation(PaperOrientation::Landscape);
    info.setRightMargin(12.5);
    info.setScalingFactor(0.75);
    info.setVerticallyCentered(false);
    // A nested map, so the archive has to carry a container and not just numbers and text.
    EXPECT_TRUE(info.setValue(QVariantMap{{"crop", true}}, "VRNPrintMarks"));
    EXPECT_FALSE(info.setValue("wide", PrintLeftMargin)) << "a standard key keeps its kind";
    EXPECT_EQ(info.dictionary().value(PrintRightMargin).toDouble(), 12.5);

    Error error;
    const QVariant back = roundTrip(QVariant::fromValue(info), &error);
    ASSERT_TRUE(error.isNull()) << error.localizedDescription().toStdString();
    // Checked first because value<PrintInfo>() on another type would quietly return a
    // default-constructed object.
    ASSERT_TRUE(back.canConvert<PrintInfo>());
    EXPECT_EQ(back.value<PrintInfo>(), info);
    // Looks into the nested map itself, so the check does not depend on what operator== compares.
    EXPECT_EQ(back.value<PrintInfo>().value("VRNPrintMarks").toMap().value("crop"), true);
}

TEST(PrintInfoTest, AnIndependentReaderSeesTheSettings)
{
    if (!testsupport::haveProgram("python3"))
        GTEST_SKIP() << "python3 is not installed";
    PrintInfo info;
    info.setPaperName("A4");
    info.setTopMargin(36);
    info.setValue("crop", "VRNMarks");
    KeyedArchiver archiver;
    archiver.encodeValue(QVariantList{QVariant::fromValue(info)}, "root");
    archiver.finishEncoding();
    const QString path = testsupport::saveTemporary(archiver.encodedData(), "print.plist");
    QString err;
    // The object is found by its PrintPaperName key, not by its position, so the order of the
    // archive's objects does not matter. The final 0 is portrait, the orientation a new PrintInfo
    // starts with.
    EXPECT_EQ(testsupport::plistlibEval(
                  path,
                  "[(classname(o), deref(o['PrintPaperName']), deref(o['PrintTopMargin']), "
                  "deref(o['PrintOrientation'])) for o in objects "
                  "if isinstance(o, dict) and 'PrintPaperName' in o][0]",
                  &err),
              "PlatformPrintInfo A4 36.0 0")
        << err.toStdString();
}

TEST(PrintInfoTest, AMalformedArchiveIsRefused)
{
    PrintInfo info;
    KeyedArchiver archiver;
    archiver.encodeValue(QVariantList{QVariant::fromValue(info)}, "root");
    archiver.finishEncoding();
    // Make the margin negative in the written property list.
    QVariantMap plist = PropertyList::read(archiver.encodedData()).toMap();
    QVariantList objects = plist.value("$objects").toList();
    bool changed = false;
    for (QVariant &object : objects) {
        QVariantMap map = object.toMap();
        // toMap() gives an empty map for entries that are not dictionaries, so those are passed
        // over.
        if (map.contains(PrintLeftMargin)) {
            map.insert(PrintLeftMargin, -5.0);
            // toMap() and value() return copies. The altered map must be assigned to its list
            // entry, and the list inserted again under "$objects", or the change would be lost.
            object = map;
            changed = true;
        }
    }
    // Without an altered margin the archive would still be valid, and the checks below would say
    // nothing about refusal.
    ASSERT_TRUE(changed);
    plist.insert("$objects", objects);
    KeyedUnarchiver unarchiver(PropertyList::write(plist, PropertyListFormat::Binary));
    const QVariantList list = unarchiver.decodeValue("root").toList();
    // The property list is still well formed; it is the value that is refused. Decoding has to
    // fail as a whole instead of substituting a default margin.
    EXPECT_TRUE(unarchiver.hasFailed());
    EXPECT_FALSE(list.value(0).canConvert<PrintInfo>() && !unarchiver.hasFailed());
}

} // namespace
