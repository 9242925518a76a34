/*
 * Checks page formats from four sides: the table of standard sizes, the format object built from a
 * size, the menu made from the table, and the default read from the user defaults. Sizes are in
 * points, and sizes worked out from millimetres or inches are compared with a tolerance. Table
 * indexes and menu positions are different numbers, because separators stand between the menu's
 * entries. The last test writes to the standard user defaults and puts the old value back at its
 * end.
 */
#include "DocumentModel/KPLPageFormat/KPLPageFormat.h"

#include "VRNSorvinaCore.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"
#include "Foundation/UserDefaults.h"

#include <QSizeF>

#include <gtest/gtest.h>

namespace {

using platform::Size;

// An inch is 25.4 mm or 72 points, so 210 mm gives 595.2755905511812, the width written out for
// entry 4.
double millimetresToPoints(double mm)
{
    return mm / 25.4 * 72.0;
}

struct KnownFormat
{
    qint64 index;
    double width; // points
    double height;
};

} // namespace

TEST(PageFormat, StandardSizesAreTheISOAndUSSizes)
{
    // Width and height are compared separately, so orientation counts: entry 26 is wider than
    // tall, and a swapped pair would fail.
    const KnownFormat known[] = {
        {0, millimetresToPoints(841), millimetresToPoints(1189)},
        {4, 595.2755905511812, 841.8897637795276},
        {5, millimetresToPoints(148), millimetresToPoints(210)},
        {9, millimetresToPoints(110), millimetresToPoints(220)},
        {14, millimetresToPoints(250), millimetresToPoints(353)},
        {20, 8.5 * 72, 11 * 72}, // US Letter
        {21, 8.5 * 72, 14 * 72}, // US Legal
        {22, 11 * 72, 17 * 72},  // Ledger
        {26, millimetresToPoints(85), millimetresToPoints(54)},
        {27, 3.5 * 72, 2 * 72},
        {40, 35 * 72, 45 * 72},
    };
    for (const KnownFormat &format : known) {
        SCOPED_TRACE(format.index);
        const std::optional<Size> size = KPLPageFormat::sizeOfPageStandardFormat(format.index);
        // The size is optional and is read through below, so an empty result must end the test
        // here.
        ASSERT_TRUE(size);
        EXPECT_NEAR(size->width, format.width, 0.01);
        EXPECT_NEAR(size->height, format.height, 0.01);
    }
}

TEST(PageFormat, IndexesOutsideTheTableAreRefused)
{
    // -1 and 41 lie just outside the valid range 0 to 40. The low 32 bits of 1 << 40 are all zero,
    // so an index cut to 32 bits would pass as entry 0.
    for (const qint64 index : {qint64(-1), qint64(41), qint64(1) << 40}) {
        platform::Error error;
        EXPECT_FALSE(KPLPageFormat::sizeOfPageStandardFormat(index, &error));
        EXPECT_TRUE(error.localizedDescription().contains(QString::number(index)));
        EXPECT_EQ(KPLPageFormat::pageFormatWithStandardFormat(index), nullptr);
    }
    const KPLPageFormatPtr a5 = KPLPageFormat::pageFormatWithStandardFormat(5);
    ASSERT_TRUE(a5);
    EXPECT_NEAR(a5->pageFormatSize().width, millimetresToPoints(148), 1e-9);
}

TEST(PageFormat, FormatsAreRectanglesCentredOnTheOrigin)
{
    const KPLPageFormatPtr format = KPLPageFormat::pageFormatWithSize({300, 200});
    EXPECT_EQ(format->pageFormatSize(), (Size{300, 200}));
    // The origin is minus half the size: 300 by 200 starts at -150, -100.
    EXPECT_EQ(format->bounds(), (platform::Rect{-150, -100, 300, 200}));
    EXPECT_TRUE(format->isRectangular());

    // Copies that would take the type share the format.
    for (const QORCopySpec spec : {QORCopySpec(3), QORCopySpec(5)}) {
        QORReferenceTable table;
        EXPECT_EQ(format->copyWithZone(nullptr, table, format->copySpec(spec), 0).get(),
                  format.get());
    }
    platform::Error error;
    // The cast gives null both when decoding fails and when the root object is of another class,
    // so one assertion covers both.
    const auto decoded =
        std::dynamic_pointer_cast<KPLPageFormat>(platform::KeyedUnarchiver::unarchivedObject(
            platform::KeyedArchiver::archivedData(format),
            {&KPLPageFormat::staticClass(), &VRNAffineTransform::staticClass()}, &error));
    ASSERT_TRUE(decoded) << error.localizedDescription().toStdString();
    EXPECT_EQ(decoded->pageFormatSize(), (Size{300, 200}));
}

TEST(PageFormat, TheMenuListsEveryEntryAndFindsSizesEitherWayRound)
{
    const platform::MenuPtr menu = KPLPageFormat::standardPageFormatMenuWithUserDefineEntry(true);
    // 41 formats, five separators and the user-defined item make 47.
    ASSERT_EQ(menu->numberOfItems(), 47);
    QList<int> separators;
    // Counts formats while i counts menu items, so the two drift apart at each separator: entry 10
    // sits at position 11.
    qint64 entry = 0;
    for (int i = 0; i < menu->numberOfItems(); ++i) {
        const platform::MenuItemPtr item = menu->itemAtIndex(i);
        if (item->isSeparatorItem()) {
            separators << i;
            continue;
        }
        // The user-defined item has no table entry, so the loop must stop before the lookup below
        // dereferences an empty optional.
        if (entry == KPLPageFormat::standardFormatCount)
            break;
        const QSizeF size = item->representedObject().toSizeF();
        const Size expected = *KPLPageFormat::sizeOfPageStandardFormat(entry);
        EXPECT_EQ(size, QSizeF(expected.width, expected.height)) << entry;
        EXPECT_EQ(item->title(),
                  VRNSorvinaCore::localizedString(KPLPageFormat::nameKeyOfPageStandardFormat(entry),
                                                  QStringLiteral("KPLPageFormat")))
            << entry;
        ++entry;
    }
    EXPECT_EQ(entry, KPLPageFormat::standardFormatCount);
    // After entries 9, 17, 25 and 27, then before the user-defined item.
    EXPECT_EQ(separators, (QList<int>{10, 19, 28, 31, 45}));
    EXPECT_FALSE(menu->itemAtIndex(46)->representedObject().isValid());

    int direction = -1;
    // A4 is 595.28 by 841.89, so this size matches when turned and within rounding; direction 1
    // reports the turn.
    EXPECT_EQ(KPLPageFormat::indexOfStandardPageFormatWithSize({842, 595}, *menu, &direction), 4);
    EXPECT_EQ(direction, 1);
    // The result is a menu position, not a table index: US Letter is entry 20, and two separators
    // before it make 22.
    EXPECT_EQ(KPLPageFormat::indexOfStandardPageFormatWithSize({612.2, 791.6}, *menu, &direction),
              22);
    EXPECT_EQ(direction, 0);
    // A size that matches no entry selects the user-defined item at 46, with direction 2.
    EXPECT_EQ(KPLPageFormat::indexOfStandardPageFormatWithSize({100, 100}, *menu, &direction), 46);
    EXPECT_EQ(direction, 2);
    const platform::MenuPtr plain = KPLPageFormat::standardPageFormatMenuWithUserDefineEntry(false);
    // Without the user-defined item its separator goes too, 47 - 2 = 45, and an unmatched size has
    // no item to fall back on.
    EXPECT_EQ(plain->numberOfItems(), 45);
    EXPECT_EQ(KPLPageFormat::indexOfStandardPageFormatWithSize({100, 100}, *plain, nullptr), -1);
}

TEST(PageFormat, TheDefaultFormatComesFromTheDocumentDefaults)
{
    const auto defaults = platform::UserDefaults::standardUserDefaults();
    const QVariant saved = defaults->objectForKey(VRNSVDocumentDefaults);
    QVariantMap documentDefaults = defaults->dictionaryForKey(VRNSVDocumentDefaults);
    documentDefaults.insert(KPLDefaultDocPageSizeWidth, 500.5);
    documentDefaults.insert(KPLDefaultDocPageSizeHeight, 300);
    defaults->setObject(documentDefaults, VRNSVDocumentDefaults);
    EXPECT_EQ(KPLPageFormat::defaultFormat()->pageFormatSize(), (Size{500.5, 300}));

    // A damaged value gives A4 rather than a page of no size.
    documentDefaults.insert(KPLDefaultDocPageSizeWidth, -20);
    defaults->setObject(documentDefaults, VRNSVDocumentDefaults);
    // The height is still a usable 300, yet both dimensions come back as A4: one bad value
    // replaces the whole size.
    const Size fallback = KPLPageFormat::defaultFormat()->pageFormatSize();
    EXPECT_NEAR(fallback.width, 595.28, 0.01);
    EXPECT_NEAR(fallback.height, 841.89, 0.01);
    // Puts back the value read at the start, so the damaged width does not reach later tests.
    defaults->setObject(saved, VRNSVDocumentDefaults);
}
