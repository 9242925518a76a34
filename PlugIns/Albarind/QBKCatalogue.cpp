/*
 * Holds the photo-book catalogue as constant tables and answers questions about it: sizes, bleeds,
 * spines, page counts, names and ready-made menus. Nearly every question is asked with a product
 * type and a format code, which QBKGetProductAndFormatTypeFromDocument reads from a document's
 * attributes. The type selects a row of photoBooks, and the format then selects a record in that
 * row's page, range or cover table. An unknown combination is no error: lookups give null inside
 * and zero, an empty text, an empty menu or QBKNotFound outside. The tables are never changed at
 * run time, so pointers into them stay valid.
 */
#include "QBKCatalogue.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"

#include "AppKit/VRNMeasurement/VRNMeasurementLib.h"
#include "AppKit/VRNMeasurement/VRNMeasurementUnitSource.h"

#include "Foundation/Bundle.h"
#include "Interface/Menu.h"
#include "Interface/MenuItem.h"

#include <algorithm>
#include <span>

// The string table in which QBKLocalizedString looks up its keys.
const QString QBKDocumentDomainStringTable = QStringLiteral("QBKDocumentDomainAdditional");
const QString QBKKPLPhotoBookNameKey = QStringLiteral("QBKKPLPhotoBookNameKey");
// This attribute and the format attribute together name a document's product. If either is absent,
// the document counts as having none.
const QString QBKKPLPhotoBookTypeKey = QStringLiteral("QBKKPLPhotoBookTypeKey");
const QString QBKKPLPhotoBookFormatKey = QStringLiteral("QBKKPLPhotoBookFormatKey");
const QString QBKKPLPhotoBookNumberOfPagesToCreate =
    QStringLiteral("QBKKPLPhotoBookNumberOfPagesToCreate");
const QString QBKKPLPhotoBookProductIDKey = QStringLiteral("QBKKPLPhotoBookProductIDKey");

namespace {

const QString QBKPlugInBundleIdentifier = QStringLiteral("org.vrn.sorvina.Albarind");

// The allowed page counts of one format.
struct QBKPageRange
{
    // Formats are identified by code, not by position, and the same code can appear under several
    // products with other limits: format 0 allows 180 pages in product 0, 220 in product 1.
    qint64 format;
    qint64 minimum;
    qint64 maximum;
    // In all the tables below this equals the minimum.
    qint64 defaultCount;
    // The pages by which a book grows. 0 marks a fixed page count, with minimum and maximum equal.
    // Otherwise the span from minimum to maximum must be a multiple of the step, or the menus
    // would not end exactly on the maximum: 24 to 180 by 4 is 39 steps.
    qint64 step;
};

// The cover of one format: its size and bleed, and the spine, by page count
// when a function is set, else fixed.
struct QBKCoverRecord
{
    qint64 format;
    // Lengths in this table and in the page table are in points.
    double width;
    double height;
    double bleed;
    // Takes the page count and returns points. Null means that the spine does not depend on the
    // page count.
    double (*spineFunction)(quint64 pageCount);
    // Read only when there is no function, so the values in the rows of product 0 have no effect
    // on the spine.
    double fixedSpine;
};

// The pages of one format. The price list of the service is not part of
// this program; what kind of price table a format has is kept for the
// order form.
struct QBKPageRecord
{
    qint64 format;
    double width;
    double height;
    double bleed;
    // Decides whether the format appears in the format menu. Sizes, bleeds and page counts are
    // found either way, so a document that already has such a format keeps working.
    bool offered;
    int priceTableKind; // 0 none, 1 tiers by copies, 2 packs, 3 base and steps
};

// One product with its tables. The spans only refer to the arrays below, which exist for the whole
// run of the program. A format needs an entry in both ranges and pages to be usable, and one in
// covers too when the product has a cover.
struct QBKProductRecord
{
    qint64 type;
    bool hasCover;
    // Not consulted for product 7, where QBKAddCoverBackPageForProductTypeWithFormatType decides
    // by format.
    bool coverBackPage;
    // Decides whether the product appears in the product menu for documents that do not already
    // use it.
    bool offered;
    std::span<const QBKPageRange> ranges;
    std::span<const QBKCoverRecord> covers; // empty without a cover
    std::span<const QBKPageRecord> pages;
};

double hardcoverSpine(quint64 pageCount)
{
    return QBKHardcoverSpineWidthForPageCount(pageCount);
}

// ---- Product 0: hard-cover photo book
constexpr QBKPageRange ranges0[] = {{0, 24, 180, 24, 4},
                                    {1, 24, 180, 24, 4},
                                    {9, 24, 180, 24, 4},
                                    {10, 24, 180, 24, 2},
                                    {11, 24, 180, 24, 2}};
// Every row has the function, so these spines grow with the number of pages.
const QBKCoverRecord covers0[] = {{0, 1176.4, 793.7, 51.0236, hardcoverSpine, 22.677},
                                  {1, 1176.4, 581.1, 51.0236, hardcoverSpine, 22.677},
                                  {9, 1700.787, 581.102, 51.0236, hardcoverSpine, 22.677},
                                  {10, 1700.787, 836.22, 51.0236, hardcoverSpine, 22.677},
                                  {11, 2324.409, 864.567, 51.0236, hardcoverSpine, 22.677}};
// The sizes agree with the format names: 552.76 points are 19.5 cm and 765.35 points are 27 cm.
constexpr QBKPageRecord pages0[] = {{0, 552.76, 765.35, 8.5039, true, 1},
                                    {1, 552.76, 552.76, 8.5039, true, 1},
                                    {9, 822.047, 566.929, 8.5039, true, 1},
                                    {10, 822.047, 822.047, 8.5039, true, 1},
                                    {11, 1133.858, 850.393, 8.5039, true, 1}};

// ---- Product 1: soft-cover photo book
constexpr QBKPageRange ranges1[] = {{0, 24, 220, 24, 4},
                                    {1, 24, 220, 24, 4},
                                    {5, 24, 220, 24, 4},
                                    {9, 24, 220, 24, 4},
                                    {10, 24, 220, 24, 4}};
// The spine is fixed. For formats 0, 1 and 5 the width is two page widths plus the spine: 2 x
// 552.76 + 14.17 = 1119.69.
const QBKCoverRecord covers1[] = {{0, 1119.68, 765.35, 28.346, nullptr, 14.1732},
                                  {1, 1119.68, 552.7559, 28.346, nullptr, 14.1732},
                                  {5, 1204.7244, 841.8898, 28.346, nullptr, 14.1732},
                                  {9, 1672.441, 566.929, 28.346, nullptr, 14.1732},
                                  {10, 1672.441, 822.047, 28.346, nullptr, 14.1732}};
constexpr QBKPageRecord pages1[] = {{0, 552.76, 765.35, 8.5039, true, 1},
                                    {1, 552.76, 552.76, 8.5039, true, 1},
                                    {5, 595.28, 841.8898, 8.5039, false, 0},
                                    {9, 822.047, 566.929, 8.5039, true, 1},
                                    {10, 822.047, 822.047, 8.5039, true, 1}};

// ---- Product 2: ring-bound photo book
constexpr QBKPageRange ranges2[] = {{0, 16, 160, 16, 8}, {1, 16, 160, 16, 8}};
constexpr QBKPageRecord pages2[] = {{0, 552.76, 765.35, 8.5039, true, 0},
                                    {1, 552.76, 552.76, 8.5039, true, 0}};

// ---- Product 3: leather-bound photo book
constexpr QBKPageRange ranges3[] = {{0, 24, 180, 24, 4},
                                    {1, 24, 180, 24, 4},
                                    {9, 24, 180, 24, 4},
                                    {10, 24, 180, 24, 2},
                                    {11, 24, 180, 24, 2}};
// Page sizes and ranges are those of product 0, but this product has no cover table, so cover
// sizes and spine come out as 0.
constexpr QBKPageRecord pages3[] = {{0, 552.76, 765.35, 8.5039, true, 1},
                                    {1, 552.76, 552.76, 8.5039, true, 1},
                                    {9, 822.047, 566.929, 8.5039, true, 1},
                                    {10, 822.047, 822.047, 8.5039, true, 1},
                                    {11, 1133.858, 850.393, 8.5039, true, 1}};

// ---- Product 4: linen-bound photo book
constexpr QBKPageRange ranges4[] = {{0, 24, 180, 24, 4}, {1, 24, 180, 24, 4}, {8, 20, 180, 20, 4},
                                    {7, 20, 180, 20, 4}, {9, 24, 180, 24, 4}, {10, 24, 180, 24, 2},
                                    {11, 24, 180, 24, 2}};
// Formats 8 and 7 are kept for lookups but not offered; formats 10 and 9 carry the same names and
// are the ones in the menu.
constexpr QBKPageRecord pages4[] = {
    {0, 552.76, 765.35, 8.5039, true, 1},      {1, 552.76, 552.76, 8.5039, true, 1},
    {8, 822.0472, 822.0472, 8.5039, false, 0}, {7, 822.0472, 566.9291, 8.5039, false, 0},
    {9, 822.047, 566.929, 8.5039, true, 1},    {10, 822.047, 822.047, 8.5039, true, 1},
    {11, 1133.858, 850.393, 8.5039, true, 1}};

// ---- Product 5: large-format book with a two-page cover
constexpr QBKPageRange ranges5[] = {{8, 20, 180, 20, 4}, {7, 20, 180, 20, 4}};
// Each record is one of two cover pages: its width is that of a single page, and there is no
// spine.
const QBKCoverRecord covers5[] = {{8, 822.0472, 836.2204, 28.346, nullptr, 0},
                                  {7, 822.0472, 581.1024, 28.346, nullptr, 0}};
constexpr QBKPageRecord pages5[] = {{8, 822.0472, 822.0472, 8.5039, true, 0},
                                    {7, 822.0472, 566.9291, 8.5039, true, 0}};

// ---- Product 6: photo booklet
constexpr QBKPageRange ranges6[] = {{5, 8, 48, 8, 4}};
constexpr QBKPageRecord pages6[] = {{5, 595.28, 841.8898, 8.5039, true, 1}};

// ---- Product 7: photo book laid out in a photo application
constexpr QBKPageRange ranges7[] = {{30, 20, 100, 20, 2}, {31, 20, 100, 20, 2},
                                    {32, 20, 100, 20, 2}, {35, 20, 100, 20, 2},
                                    {33, 20, 100, 20, 2}, {34, 20, 100, 20, 2}};
// The fixed spine is 0 for every format here, whatever the page count.
const QBKCoverRecord covers7[] = {
    {30, 1615.748, 617.953, 28.346, nullptr, 0},  {31, 737.007, 617.953, 28.346, nullptr, 0},
    {32, 1615.748, 617.953, 51.0236, nullptr, 0}, {35, 1615.748, 617.953, 51.0236, nullptr, 0},
    {33, 1615.748, 617.953, 28.346, nullptr, 0},  {34, 1842.52, 707.244, 51.0236, nullptr, 0}};
// Offer and price table are independent: format 33 has a price table but is not offered.
constexpr QBKPageRecord pages7[] = {
    {30, 779.428, 600.945, 6.236, false, 0}, {31, 779.428, 600.945, 6.236, false, 0},
    {32, 779.428, 600.945, 6.236, true, 1},  {35, 779.428, 600.945, 6.236, true, 1},
    {33, 779.428, 600.945, 6.236, false, 1}, {34, 897.165, 690.236, 5.924, true, 1}};

// ---- Product 8: calendar laid out in a photo application
constexpr QBKPageRange ranges8[] = {{20, 25, 49, 25, 2}, {21, 25, 49, 25, 2}, {22, 25, 25, 25, 0}};
// Only format 22 is offered, and its page count is fixed at 25.
constexpr QBKPageRecord pages8[] = {{20, 924.09, 725.67, 5.67, false, 0},
                                    {21, 708.66, 564.1, 5.67, false, 0},
                                    {22, 924.09, 737.008, 5.67, true, 1}};

// ---- Product 9: business cards
constexpr QBKPageRange ranges9[] = {{50, 1, 1, 1, 0}, {51, 2, 2, 2, 0}};
// The two formats differ only in their page count, one page against two.
constexpr QBKPageRecord pages9[] = {{50, 240.945, 155.906, 8.504, true, 2},
                                    {51, 240.945, 155.906, 8.504, true, 2}};

// ---- Product 10: postcards
constexpr QBKPageRange ranges10[] = {{60, 2, 2, 2, 0}};
constexpr QBKPageRecord pages10[] = {{60, 420.945, 297.638, 8.504, true, 3}};

// ---- Product 11: folded cards
constexpr QBKPageRange ranges11[] = {{70, 4, 4, 4, 0}, {71, 4, 4, 4, 0}, {72, 4, 4, 4, 0}};
constexpr QBKPageRecord pages11[] = {{70, 420.945, 595.276, 8.5039, true, 3},
                                     {71, 297.638, 420.945, 8.5039, true, 3},
                                     {72, 297.638, 595.276, 8.5039, true, 3}};

// ---- Product 12: photo book laid out in a second photo application
constexpr QBKPageRange ranges12[] = {{37, 20, 100, 20, 2}, {36, 20, 100, 20, 2}};
const QBKCoverRecord covers12[] = {{37, 1615.748, 617.953, 51.0236, nullptr, 0},
                                   {36, 1842.52, 707.244, 51.0236, nullptr, 0}};
constexpr QBKPageRecord pages12[] = {{37, 779.428, 600.945, 6.236, true, 1},
                                     {36, 897.165, 690.236, 5.924, true, 1}};

// The order of the rows is the order of the product menu. Lookups compare the type and do not use
// it as an index, so rows may be moved without breaking them.
const QBKProductRecord photoBooks[] = {
    {0, true, true, true, ranges0, covers0, pages0},
    {1, true, false, false, ranges1, covers1, pages1},
    {2, false, false, false, ranges2, {}, pages2},
    {3, false, false, true, ranges3, {}, pages3},
    {4, false, false, true, ranges4, {}, pages4},
    {5, true, true, false, ranges5, covers5, pages5},
    {6, false, false, true, ranges6, {}, pages6},
    {7, true, false, true, ranges7, covers7, pages7},
    {8, false, false, true, ranges8, {}, pages8},
    {9, false, false, true, ranges9, {}, pages9},
    {10, false, false, true, ranges10, {}, pages10},
    {11, false, false, true, ranges11, {}, pages11},
    {12, true, false, true, ranges12, covers12, pages12},
};

// Null for a type that is not in the table.
const QBKProductRecord *productRecord(qint64 type)
{
    for (const QBKProductRecord &product : photoBooks)
        if (product.type == type)
            return &product;
    return nullptr;
}

// Works for any record with a format field and returns the first match, so a second entry for the
// same format in one table would never be found. The argument has to be a span already, as the
// record type cannot be deduced from a plain array.
template <typename Record>
const Record *formatRecord(std::span<const Record> records, qint64 format)
{
    for (const Record &record : records)
        if (record.format == format)
            return &record;
    return nullptr;
}

// Null when the type is unknown or the product lacks the format; this and the next two lookups
// also turn away QBKNotFound, the value callers start with before reading a document.
const QBKPageRange *pageRange(qint64 type, qint64 format)
{
    if (type == QBKNotFound || format == QBKNotFound)
        return nullptr;
    const QBKProductRecord *product = productRecord(type);
    return product ? formatRecord(product->ranges, format) : nullptr;
}

const QBKPageRecord *pageRecord(qint64 type, qint64 format)
{
    if (type == QBKNotFound || format == QBKNotFound)
        return nullptr;
    const QBKProductRecord *product = productRecord(type);
    return product ? formatRecord(product->pages, format) : nullptr;
}

// A product whose hasCover is false gives null even if a cover table were entered for it.
const QBKCoverRecord *coverRecord(qint64 type, qint64 format)
{
    if (type == QBKNotFound || format == QBKNotFound)
        return nullptr;
    const QBKProductRecord *product = productRecord(type);
    return product && product->hasCover ? formatRecord(product->covers, format) : nullptr;
}

// ---- Names: the catalogue name in the service's language, and the key of
// the localized name in the string table.
struct QBKNamedCode
{
    qint64 code;
    const char *catalogueName;
};

constexpr QBKNamedCode productNames[] = {{0, "Hardcover Photo Book"},
                                         {1, "Softcover Photo Book"},
                                         {2, "Ring-bound Photo Book"},
                                         {3, "Leather Photo Book"},
                                         {4, "Linen Photo Book"},
                                         {5, "Large Photo Book"},
                                         {6, "Photo Booklet"},
                                         {7, "Photo Book from PDF"},
                                         {8, "Calendar from PDF"},
                                         {9, "Business Cards"},
                                         {10, "Postcards"},
                                         {11, "Folded Cards"},
                                         {12, "Photo Book from PDF (Pro)"}};

// Names are not unique: 7 and 9 share one, and so do 8 and 10. Only the code identifies a format.
constexpr QBKNamedCode formatNames[] = {{0, "Portrait 19.5 x 27"},
                                        {1, "Square 19.5 x 19.5"},
                                        {2, "Portrait 21 x 28"},
                                        {3, "Landscape 28 x 21"},
                                        {4, "Square 21 x 21"},
                                        {5, "Portrait A4"},
                                        {6, "Landscape A4"},
                                        {7, "Landscape 29 x 20"},
                                        {8, "Square 29 x 29"},
                                        {9, "Landscape 29 x 20"},
                                        {10, "Square 29 x 29"},
                                        {11, "Landscape 40 x 30"},
                                        {20, "Calendar Large"},
                                        {21, "Calendar Medium"},
                                        {22, "Calendar Large Single"},
                                        {30, "Book Large"},
                                        {31, "Book Large Softcover"},
                                        {32, "Book Large Hardcover"},
                                        {33, "Book Large Linen"},
                                        {34, "Book Extra Large"},
                                        {35, "Book Large Leather"},
                                        {36, "Pro Book Extra Large"},
                                        {37, "Pro Book Large"},
                                        {50, "Business Card"},
                                        {51, "Business Card Two-sided"},
                                        {60, "Postcard A6"},
                                        {70, "Folded Card A5"},
                                        {71, "Folded Card A6"},
                                        {72, "Folded Card DL"}};

// Empty for an unknown code, which displayName passes on as an empty name.
QString catalogueName(std::span<const QBKNamedCode> names, qint64 code)
{
    for (const QBKNamedCode &name : names)
        if (name.code == code)
            return QString::fromUtf8(name.catalogueName);
    return {};
}

// The catalogue name, with the localized text in brackets when it differs.
QString displayName(const QString &catalogue, const QString &key)
{
    if (catalogue.isEmpty())
        return {};
    const QString localized = QBKLocalizedString(key);
    // A lookup that finds nothing returns the key itself, which must not be shown, so the
    // catalogue name stands alone then. Otherwise "Postcards" with the localized text "Postkarten"
    // becomes "Postcards (Postkarten)".
    return localized == catalogue || localized == key
               ? catalogue
               : QStringLiteral("%1 (%2)").arg(catalogue, localized);
}

std::shared_ptr<platform::Menu> newMenu()
{
    return platform::create<platform::Menu>();
}

// The tag carries the type, format or page count that the item stands for. Code that reads a
// selection has to use the tag, since the title is localized and may hold other numbers.
void addMenuItem(platform::Menu &menu, const QString &title, long tag)
{
    auto item = platform::create<platform::MenuItem>(title, QString());
    item->setTag(tag);
    menu.addItem(item);
}

} // namespace

std::shared_ptr<platform::Bundle> QBKPlugInBundle()
{
    return platform::Bundle::bundleWithIdentifier(QBKPlugInBundleIdentifier);
}

// Falls back to the key when the bundle is not found or the table has no entry, so the result can
// be shown in any case. displayName relies on this to detect a missing translation.
QString QBKLocalizedString(const QString &key)
{
    const platform::BundlePtr bundle = QBKPlugInBundle();
    return bundle ? bundle->localizedStringForKey(key, key, QBKDocumentDomainStringTable) : key;
}

// Writes each value that is present and leaves the other untouched, even when the result is false.
// With a type of 3 and no format, *type becomes 3 and *format keeps the caller's value, which is
// why callers preset both to QBKNotFound. Either pointer may be null.
bool QBKGetProductAndFormatTypeFromDocument(const KPLDoc &document, qint64 *type, qint64 *format)
{
    const QVariant typeValue = document.attribute(QBKKPLPhotoBookTypeKey);
    const QVariant formatValue = document.attribute(QBKKPLPhotoBookFormatKey);
    if (typeValue.isValid() && type)
        *type = qint64(typeValue.toInt());
    if (formatValue.isValid() && format)
        *format = qint64(formatValue.toInt());
    return typeValue.isValid() && formatValue.isValid();
}

// Empty when the document has no such attribute.
QString QBKGetNameFromDocument(const KPLDoc &document)
{
    return document.attribute(QBKKPLPhotoBookNameKey).toString();
}

bool QBKProductTypeHasCover(qint64 type)
{
    const QBKProductRecord *product = productRecord(type);
    return product && product->hasCover;
}

// 0 without a cover, 2 for product 5, whose front and back are separate pages, and 1 for the
// others, where one page spans the cover.
qint64 QBKNumberOfCoverPagesForProductType(qint64 type)
{
    if (!QBKProductTypeHasCover(type))
        return 0;
    return type == 5 ? 2 : 1;
}

// For product 7 the answer depends on the format and is true for 31 alone. For the others it comes
// from the product row and the format is ignored, even an unknown one.
bool QBKAddCoverBackPageForProductTypeWithFormatType(qint64 type, qint64 format)
{
    if (type == 7)
        return format == 31;
    const QBKProductRecord *product = productRecord(type);
    return product && product->coverBackPage;
}

bool QBKProductTypeIsOffered(qint64 type)
{
    const QBKProductRecord *product = productRecord(type);
    return product && product->offered;
}

bool QBKFormatTypeIsOffered(qint64 type, qint64 format)
{
    const QBKPageRecord *record = pageRecord(type, format);
    return record && record->offered;
}

// Groups the products: 0 for types 0 to 7 and 12, 1 for type 8, 2 for the rest. No table is
// consulted, so a type outside the catalogue also gives 2.
qint64 QBKProductNumber(qint64 type)
{
    if ((type >= 0 && type <= 7) || type == 12)
        return 0;
    return type == 8 ? 1 : 2;
}

bool QBKProductIsMadeFromPhotoApplicationPDF(qint64 type)
{
    return type == 7 || type == 8 || type == 12;
}

// In points. A zero size means that the product does not have the format;
// QBKPageSizeAsStringForProductAndFormat tests for just that.
platform::Size QBKPageSizeForProductAndFormat(qint64 type, qint64 format)
{
    const QBKPageRecord *record = pageRecord(type, format);
    return record ? platform::Size(record->width, record->height) : platform::Size();
}

double QBKBleedWidthForProductAndFormat(qint64 type, qint64 format)
{
    const QBKPageRecord *record = pageRecord(type, format);
    return record ? record->bleed : 0;
}

// In points; zero for products without a cover and for unknown formats.
platform::Size QBKCoverPageSizeForProductAndFormat(qint64 type, qint64 format)
{
    const QBKCoverRecord *record = coverRecord(type, format);
    return record ? platform::Size(record->width, record->height) : platform::Size();
}

double QBKCoverBleedWidthForProductAndFormat(qint64 type, qint64 format)
{
    const QBKCoverRecord *record = coverRecord(type, format);
    return record ? record->bleed : 0;
}

// The extra width applies to the listed formats only. It cannot be derived from the bleed: product
// 0 has the same 51.0236 points as these formats and gets no extra.
double QBKCoverSideBleedWidthForProductAndFormat(qint64 type, qint64 format)
{
    const double bleed = QBKCoverBleedWidthForProductAndFormat(type, format);
    const bool wide = (type == 7 && (format == 32 || format == 34 || format == 35)) ||
                      (type == 12 && (format == 36 || format == 37));
    return wide ? bleed + QBKWideCoverSideBleedExtra : bleed;
}

// In points. A book of 0 pages has no spine, and neither has a product without a cover. Product 1
// gives 14.1732 for any other page count, while product 0 asks its function.
double QBKBookSpineWidthForProductAndFormat(qint64 type, qint64 format, quint64 pageCount)
{
    if (pageCount == 0)
        return 0;
    const QBKCoverRecord *record = coverRecord(type, format);
    if (!record)
        return 0;
    return record->spineFunction ? record->spineFunction(pageCount) : record->fixedSpine;
}

double QBKHardcoverSpineWidthForPageCount(quint64 pageCount)
{
    struct Step
    {
        quint64 pagesUpTo;
        double millimetres;
    };
    // The limits are inclusive and must stay in ascending order, because the search stops at the
    // first one that is not exceeded: 60 pages pass 36 and 52, stop at 64 and give 8 mm.
    static constexpr Step steps[] = {{36, 6},   {52, 7},   {64, 8},   {76, 9},   {88, 10}, {96, 11},
                                     {108, 12}, {116, 13}, {128, 14}, {140, 15}, {168, 17}};
    // Holds for every count above the last limit, from 169 pages on.
    double millimetres = 18;
    for (const Step &step : steps)
        if (pageCount <= step.pagesUpTo) {
            millimetres = step.millimetres;
            break;
        }
    // Converted because the catalogue's lengths are in points: 8 mm become about 22.68.
    return VRNConvertFloatUnit(VRNUnitMillimeterType, VRNUnitPointType, millimetres);
}

// Width, height and unit name as text, for the format menu; empty when the product does not have
// the format.
QString QBKPageSizeAsStringForProductAndFormat(qint64 type, qint64 format)
{
    const platform::Size size = QBKPageSizeForProductAndFormat(type, format);
    if (size.width == 0 && size.height == 0)
        return {};
    const VRNUnitType unit = VRNMeasurementUnitSource::unitForAppUnitType(0);
    QString text =
        QString::asprintf("%.2f x %.2f ", VRNConvertFloatUnit(VRNUnitPointType, unit, size.width),
                          VRNConvertFloatUnit(VRNUnitPointType, unit, size.height)) +
        VRNUnitShortcutName(unit);
    const platform::BundlePtr bundle = QBKPlugInBundle();
    // The bundle's own table names the language of its texts, so the decimal mark follows the
    // plug-in's translation and not the system's region setting. Without a bundle or entry it is
    // English.
    const QString language =
        bundle ? bundle->localizedStringForKey(QStringLiteral("VRNPlugInMyLanguage"),
                                               QStringLiteral("en"), QStringLiteral("InfoPlist"))
               : QStringLiteral("en");
    // asprintf writes a point whatever the locale; every language but English gets a comma here.
    if (language != QLatin1String("en"))
        text.replace(QLatin1Char('.'), QLatin1Char(','));
    return text;
}

// QBKNotFound stands for an unknown product or format here and in the three functions that follow,
// so test for it before calculating with the result.
qint64 QBKGetNumberOfMiniumPages(qint64 type, qint64 format)
{
    const QBKPageRange *range = pageRange(type, format);
    return range ? range->minimum : QBKNotFound;
}

qint64 QBKGetNumberOfMaximumPages(qint64 type, qint64 format)
{
    const QBKPageRange *range = pageRange(type, format);
    return range ? range->maximum : QBKNotFound;
}

qint64 QBKGetNumberOfDefaultPages(qint64 type, qint64 format)
{
    const QBKPageRange *range = pageRange(type, format);
    return range ? range->defaultCount : QBKNotFound;
}

// 0 is a valid answer and means a fixed page count. Do not divide by the result or loop with it
// before testing for that.
qint64 QBKGetNumberOfMinimumPagesChange(qint64 type, qint64 format)
{
    const QBKPageRange *range = pageRange(type, format);
    return range ? range->step : QBKNotFound;
}

QString QBKGetUnlocalizedNameOfProductType(qint64 type)
{
    return catalogueName(productNames, type);
}

QString QBKGetUnlocalizedNameOfFormatType(qint64 format)
{
    return catalogueName(formatNames, format);
}

// The translation's key is built from the code, so type 3 is looked up as QBKProduct3. A new
// product needs an entry under that key to get a localized name.
QString QBKGetNameOfProductType(qint64 type)
{
    return displayName(QBKGetUnlocalizedNameOfProductType(type),
                       QStringLiteral("QBKProduct%1").arg(type));
}

QString QBKGetNameOfFormatType(qint64 format)
{
    return displayName(QBKGetUnlocalizedNameOfFormatType(format),
                       QStringLiteral("QBKFormat%1").arg(format));
}

// A product that is no longer offered is listed only when it is currentType, so that a document
// which has it can still show its own product: product 1 appears for its own documents and for no
// others.
std::shared_ptr<platform::Menu> QBKMenuWithProductTypes(qint64 currentType)
{
    auto menu = newMenu();
    for (const QBKProductRecord &product : photoBooks)
        if (!product.pages.empty() && (product.offered || product.type == currentType))
            addMenuItem(*menu, QBKGetNameOfProductType(product.type), long(product.type));
    return menu;
}

// Has no exception for a current format, unlike the product menu. An unknown type gives an empty
// menu, not null.
std::shared_ptr<platform::Menu> QBKMenuWithFormatsForProductType(qint64 type)
{
    auto menu = newMenu();
    const QBKProductRecord *product = type == QBKNotFound ? nullptr : productRecord(type);
    if (!product)
        return menu;
    for (const QBKPageRecord &record : product->pages) {
        if (!record.offered)
            continue;
        const QString name = QBKGetNameOfFormatType(record.format);
        addMenuItem(*menu,
                    QStringLiteral("%1 [%2]").arg(
                        name, QBKPageSizeAsStringForProductAndFormat(type, record.format)),
                    long(record.format));
    }
    return menu;
}

// Lists total page counts, each also stored as the tag. Product 6 with format 5 gives 8, 12, 16
// and so on up to 48.
std::shared_ptr<platform::Menu>
QBKMenuWithAvailablePageNumbersForProductAndFormatType(qint64 type, qint64 format)
{
    auto menu = newMenu();
    const QBKPageRange *range = pageRange(type, format);
    if (!range)
        return menu;
    for (qint64 count = range->minimum; count <= range->maximum; count += range->step) {
        // Calendars show months instead of pages, at two pages a month plus one: 25 pages are 12
        // months and 49 pages are 24. The tag stays the page count.
        const QString title =
            type == 8 ? QBKLocalizedString(QStringLiteral("QBKNumberOfMonth")).arg((count - 1) / 2)
                      : QString::number(count);
        addMenuItem(*menu, title, long(count));
        // A fixed page count has step 0 and would repeat the same item without end. The test comes
        // after the item is added, so that the single count is still listed.
        if (range->step <= 0)
            break;
    }
    return menu;
}

// Lists how many pages can be added to a book that has usedPages already, not the totals. The menu
// is empty when the maximum is reached or the page count is fixed, and the add pages dialog is not
// opened then.
std::shared_ptr<platform::Menu>
QBKMenuWithAvailablePageNumbersForProductAndFormatTypeAndNumberOfUsedPages(qint64 type,
                                                                           qint64 format,
                                                                           qint64 usedPages)
{
    auto menu = newMenu();
    const QBKPageRange *range = pageRange(type, format);
    if (!range || range->step <= 0)
        return menu;
    // A book below its minimum is treated as if it had the minimum.
    const qint64 start = std::max(range->minimum, usedPages);
    // An amount is listed while the book, with one step less than that amount added, is still
    // below the maximum. With 172 pages, maximum 180 and step 4, k = 1 tests 172 and k = 2 tests
    // 176, giving 4 and 8; k = 3 tests 180 and ends the loop.
    for (qint64 k = 1; start + (k - 1) * range->step < range->maximum; ++k)
        addMenuItem(*menu, QString::number(k * range->step), long(k * range->step));
    return menu;
}
