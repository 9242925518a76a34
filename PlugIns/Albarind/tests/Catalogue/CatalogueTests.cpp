/*
 * Pins the photo-book catalogue's sizes, page counts, spine widths, menus and names to fixed
 * values. The first three tests run through tables of cases and trace the product and format, so a
 * failure names its row. The menu and name tests depend on useAlbarind and stop at once if it
 * fails. Pairs that the catalogue does not list are tested throughout, as callers rely on their
 * neutral answers.
 */
#include "QBKCatalogue.h"

#include "PhotoBookDocuments.h"

#include "AppKit/VRNMeasurement/VRNMeasurementLib.h"

#include "Interface/Menu.h"
#include "Interface/MenuItem.h"

#include <gtest/gtest.h>

namespace {

// The tags keep the menu's order, so comparing the lists checks the order of the items as well as
// their presence.
QList<long> catalogueMenuTags(const platform::Menu &menu)
{
    QList<long> tags;
    for (const platform::MenuItemPtr &item : menu.itemArray())
        tags << item->tag();
    return tags;
}

// The spine function answers in points; 17.0079 points come to about 6 mm.
double millimetres(double points)
{
    return VRNConvertFloatUnit(VRNUnitPointType, VRNUnitMillimeterType, points);
}

} // namespace

TEST(PhotoBookCatalogue, SizesBleedsAndCoversOfProductsAndFormats)
{
    struct Case
    {
        qint64 type, format;
        platform::Size page;
        double bleed;
        platform::Size cover;
        double coverBleed, sideBleed;
    };
    // Products 4 and 9 have no cover here: an empty size and bleeds of 0. The side bleed equals
    // the cover bleed except for 7 with 34 and 12 with 36, where it is 56.7 wider, 107.7236 points
    // in all.
    const Case cases[] = {
        {0, 0, {552.76, 765.35}, 8.5039, {1176.4, 793.7}, 51.0236, 51.0236},
        {0, 11, {1133.858, 850.393}, 8.5039, {2324.409, 864.567}, 51.0236, 51.0236},
        {1, 5, {595.28, 841.8898}, 8.5039, {1204.7244, 841.8898}, 28.346, 28.346},
        {4, 7, {822.0472, 566.9291}, 8.5039, {}, 0, 0},
        {7, 34, {897.165, 690.236}, 5.924, {1842.52, 707.244}, 51.0236, 51.0236 + 56.7},
        {7, 33, {779.428, 600.945}, 6.236, {1615.748, 617.953}, 28.346, 28.346},
        {12, 36, {897.165, 690.236}, 5.924, {1842.52, 707.244}, 51.0236, 51.0236 + 56.7},
        {9, 51, {240.945, 155.906}, 8.504, {}, 0, 0},
        // A format the product does not list, and no product.
        {0, 5, {}, 0, {}, 0, 0},
        {13, 0, {}, 0, {}, 0, 0},
        {QBKNotFound, 0, {}, 0, {}, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "product " << c.type << ", format " << c.format);
        EXPECT_EQ(QBKPageSizeForProductAndFormat(c.type, c.format), c.page);
        // EXPECT_DOUBLE_EQ allows for rounding in the last places, which matters for the side
        // bleeds written as a sum. The sizes are compared by their own equality instead.
        EXPECT_DOUBLE_EQ(QBKBleedWidthForProductAndFormat(c.type, c.format), c.bleed);
        EXPECT_EQ(QBKCoverPageSizeForProductAndFormat(c.type, c.format), c.cover);
        EXPECT_DOUBLE_EQ(QBKCoverBleedWidthForProductAndFormat(c.type, c.format), c.coverBleed);
        EXPECT_DOUBLE_EQ(QBKCoverSideBleedWidthForProductAndFormat(c.type, c.format), c.sideBleed);
    }
    EXPECT_EQ(QBKNumberOfCoverPagesForProductType(0), 1);
    EXPECT_EQ(QBKNumberOfCoverPagesForProductType(5), 2);
    EXPECT_EQ(QBKNumberOfCoverPagesForProductType(4), 0);
    EXPECT_EQ(QBKNumberOfCoverPagesForProductType(QBKNotFound), 0);
    // The answer depends on the format too: product 7 gives true for 31 and false for 32.
    EXPECT_TRUE(QBKAddCoverBackPageForProductTypeWithFormatType(7, 31));
    EXPECT_FALSE(QBKAddCoverBackPageForProductTypeWithFormatType(7, 32));
    EXPECT_TRUE(QBKAddCoverBackPageForProductTypeWithFormatType(0, 0));
}

TEST(PhotoBookCatalogue, PageCountsComeInTheProductsSteps)
{
    struct Case
    {
        qint64 type, format, minimum, maximum, defaultCount, step;
    };
    // A step of 0 goes with a fixed count, where minimum, maximum and default agree. An unlisted
    // pair gives QBKNotFound for all four values, not 0 as the bleeds do; the PDF recognition
    // tests for it before it cuts a page count.
    const Case cases[] = {
        {0, 0, 24, 180, 24, 4},
        {0, 10, 24, 180, 24, 2},
        {1, 10, 24, 220, 24, 4},
        {6, 5, 8, 48, 8, 4},
        {8, 22, 25, 25, 25, 0},
        {9, 51, 2, 2, 2, 0},
        {0, 5, QBKNotFound, QBKNotFound, QBKNotFound, QBKNotFound},
        {QBKNotFound, 0, QBKNotFound, QBKNotFound, QBKNotFound, QBKNotFound},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "product " << c.type << ", format " << c.format);
        EXPECT_EQ(QBKGetNumberOfMiniumPages(c.type, c.format), c.minimum);
        EXPECT_EQ(QBKGetNumberOfMaximumPages(c.type, c.format), c.maximum);
        EXPECT_EQ(QBKGetNumberOfDefaultPages(c.type, c.format), c.defaultCount);
        EXPECT_EQ(QBKGetNumberOfMinimumPagesChange(c.type, c.format), c.step);
    }
}

// A hard cover's spine grows with the pages; a soft cover's is fixed; the
// other covers have none.
TEST(PhotoBookCatalogue, SpineWidthFollowsThePageCount)
{
    struct Case
    {
        qint64 type, format;
        quint64 pages;
        double spineMillimetres;
    };
    // The page counts sit on both sides of the steps: 36 pages give 6 mm and 37 give 7, 140 give
    // 15 and 141 jump to 17, 168 give 17 and 169 give 18. No pages give no spine, and neither does
    // the unlisted pair in the last row.
    const Case cases[] = {
        {0, 0, 24, 6},    {0, 0, 36, 6},   {0, 0, 37, 7},   {0, 0, 40, 7},   {0, 0, 52, 7},
        {0, 0, 60, 8},    {0, 0, 140, 15}, {0, 0, 141, 17}, {0, 0, 168, 17}, {0, 0, 169, 18},
        {0, 10, 180, 18}, {0, 0, 0, 0},    {5, 8, 40, 0},   {7, 34, 40, 0},  {12, 36, 40, 0},
        {3, 0, 40, 0},    {0, 5, 40, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "product " << c.type << ", format " << c.format << ", "
                                        << c.pages << " pages");
        // The tolerance covers the rounding of the conversion from millimetres to points and back.
        EXPECT_NEAR(millimetres(QBKBookSpineWidthForProductAndFormat(c.type, c.format, c.pages)),
                    c.spineMillimetres, 1e-9);
    }
    // Checks the unit itself: 6 mm times 72 / 25.4 is 17.0079 points.
    EXPECT_NEAR(QBKBookSpineWidthForProductAndFormat(0, 0, 36), 17.0079, 1e-4);
    // The width stays at 14.1732 points, about 5 mm, from the product's minimum of 24 pages to its
    // maximum of 220.
    for (quint64 pages : {24, 100, 220})
        EXPECT_DOUBLE_EQ(QBKBookSpineWidthForProductAndFormat(1, 10, pages), 14.1732);
}

TEST(PhotoBookCatalogue, MenusListWhatTheServiceOffers)
{
    // ASSERT leaves the test on failure, so no menu is asked for without this setup.
    ASSERT_TRUE(photobooktests::useAlbarind());
    // With no current product to keep, 1, 2 and 5 are left out of the menu.
    EXPECT_EQ(catalogueMenuTags(*QBKMenuWithProductTypes(QBKNotFound)),
              (QList<long>{0, 3, 4, 6, 7, 8, 9, 10, 11, 12}));
    // A document's product stays selectable though it is no longer offered.
    EXPECT_EQ(catalogueMenuTags(*QBKMenuWithProductTypes(1)),
              (QList<long>{0, 1, 3, 4, 6, 7, 8, 9, 10, 11, 12}));
    // The order is the menu's own, not numeric. Format 33 has sizes in the first test but is not
    // offered here.
    EXPECT_EQ(catalogueMenuTags(*QBKMenuWithFormatsForProductType(7)), (QList<long>{32, 35, 34}));
    EXPECT_EQ(catalogueMenuTags(*QBKMenuWithFormatsForProductType(13)), QList<long>());

    // The calendar counts its months: a cover sheet and two pages a month.
    const auto calendar = QBKMenuWithAvailablePageNumbersForProductAndFormatType(8, 20);
    QList<long> expected;
    // Twelve months make 1 + 2 x 12 = 25 pages and twenty-four make 49. That is 13 items, so index
    // 12 is the last.
    for (long pages = 25; pages <= 49; pages += 2)
        expected << pages;
    EXPECT_EQ(catalogueMenuTags(*calendar), expected);
    EXPECT_EQ(calendar->itemAtIndex(0)->title(), QStringLiteral("12 months"));
    EXPECT_EQ(calendar->itemAtIndex(12)->title(), QStringLiteral("24 months"));
    EXPECT_EQ(catalogueMenuTags(*QBKMenuWithAvailablePageNumbersForProductAndFormatType(8, 22)),
              QList<long>{25});
    const auto book = QBKMenuWithAvailablePageNumbersForProductAndFormatType(0, 10);
    // (180 - 24) / 2 + 1 = 79 items, so index 78 holds the maximum.
    EXPECT_EQ(book->numberOfItems(), 79); // 24, 26, ... 180
    EXPECT_EQ(book->itemAtIndex(78)->title(), QStringLiteral("180"));
    EXPECT_EQ(QBKMenuWithAvailablePageNumbersForProductAndFormatType(0, 5)->numberOfItems(), 0);

    // Pages that can still be added, in steps, up to the maximum.
    expected.clear();
    // With 24 of 180 pages used, 156 are left, which gives 39 items in steps of 4. The tags are
    // the pages to add, not the new total.
    for (long pages = 4; pages <= 156; pages += 4)
        expected << pages;
    EXPECT_EQ(
        catalogueMenuTags(
            *QBKMenuWithAvailablePageNumbersForProductAndFormatTypeAndNumberOfUsedPages(0, 0, 24)),
        expected);
    // A book at its maximum has nothing left to add.
    EXPECT_EQ(QBKMenuWithAvailablePageNumbersForProductAndFormatTypeAndNumberOfUsedPages(0, 0, 180)
                  ->numberOfItems(),
              0);
    // A fixed count has a step of 0, and the menu must come out empty for it too.
    EXPECT_EQ(QBKMenuWithAvailablePageNumbersForProductAndFormatTypeAndNumberOfUsedPages(8, 22, 25)
                  ->numberOfItems(),
              0);
}

TEST(PhotoBookCatalogue, NamesAndSizeTexts)
{
    ASSERT_TRUE(photobooktests::useAlbarind());
    EXPECT_EQ(QBKGetNameOfProductType(0), QStringLiteral("Hardcover Photo Book"));
    EXPECT_EQ(QBKGetNameOfProductType(13), QString());
    // For format 3 the localized name and the unlocalized one are the same text.
    EXPECT_EQ(QBKGetNameOfFormatType(3), QBKGetUnlocalizedNameOfFormatType(3));
    EXPECT_EQ(QBKGetNameOfFormatType(12), QString());
    // In the page unit (points here), English decimals.
    EXPECT_EQ(QBKPageSizeAsStringForProductAndFormat(0, 0), QStringLiteral("552.76 x 765.35 pt"));
    // An unlisted pair gives an empty text, not one with two zero lengths.
    EXPECT_EQ(QBKPageSizeAsStringForProductAndFormat(0, 5), QString());
}
