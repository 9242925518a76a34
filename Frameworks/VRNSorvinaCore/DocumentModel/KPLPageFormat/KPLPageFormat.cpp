/*
 * Makes page formats, which are rectangular vector shapes centred on the origin, from a size in
 * points, a numbered standard format or the user's document defaults. A fixed table supplies the
 * standard formats; its sizes are converted to points once and then serve both the lookup by
 * number and the menu. The menu items carry their size as represented object, and the search for a
 * size reads it back from there, so building and searching must agree on its type. Menu positions
 * are not format numbers, because separators take up places too.
 */
#include "KPLPageFormat.h"

#include "VRNSorvinaCore.h"

#include "AppKit/VRNMeasurement/VRNMeasurementLib.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"
#include "Foundation/UserDefaults.h"
#include "Runtime/Exception.h"
#include "Runtime/Log.h"

#include <QSizeF>

#include <array>
#include <cmath>

PLATFORM_DEFINE_CLASS(KPLPageFormat, [](platform::Class &c) { c.setVersion(1); })

namespace {

// One row of the table. The width and height are millimetres or points depending on the flag, so
// they must not be read without it; standardSizes has them all in points.
struct StandardFormat
{
    const char *nameKey;
    double width;
    double height;
    bool millimetres;
    bool separatorAfter;
};

// A row's position is its format number, so inserting or moving a row renumbers the formats after
// it and can make a4Index point elsewhere. Fewer rows than standardFormatCount would still compile
// and leave empty ones with a null name key.
constexpr std::array<StandardFormat, KPLPageFormat::standardFormatCount> standardFormatTable{{
    {"KPLPageFormatA0Name", 841, 1189, true, false},
    {"KPLPageFormatA1Name", 594, 841, true, false},
    {"KPLPageFormatA2Name", 420, 594, true, false},
    {"KPLPageFormatA3Name", 297, 420, true, false},
    {"KPLPageFormatA4Name", 210, 297, true, false},
    {"KPLPageFormatA5Name", 148, 210, true, false},
    {"KPLPageFormatA6Name", 105, 148, true, false},
    {"KPLPageFormatA7Name", 74, 105, true, false},
    {"KPLPageFormatDINLongName", 99, 210, true, false},
    {"KPLPageFormatDINLongEnvelopeName", 110, 220, true, true},
    {"KPLPageFormatB0Name", 1000, 1414, true, false},
    {"KPLPageFormatB1Name", 707, 1000, true, false},
    {"KPLPageFormatB2Name", 500, 707, true, false},
    {"KPLPageFormatB3Name", 353, 500, true, false},
    {"KPLPageFormatB4Name", 250, 353, true, false},
    {"KPLPageFormatB5Name", 176, 250, true, false},
    {"KPLPageFormatB6Name", 125, 176, true, false},
    {"KPLPageFormatB7Name", 88, 125, true, true},
    {"KPLPageFormatInvoiceName", 396, 612, false, false},
    {"KPLPageFormatExecutiveName", 522, 756, false, false},
    {"KPLPageFormatLetterName", 612, 792, false, false},
    {"KPLPageFormatLegalName", 612, 1008, false, false},
    {"KPLPageFormatLedgerName", 792, 1224, false, false},
    {"KPLPageFormatBroadsheetCName", 1224, 1584, false, false},
    {"KPLPageFormatBroadsheetDName", 1584, 2448, false, false},
    {"KPLPageFormatBroadsheetEName", 2448, 3168, false, true},
    // 85 x 54 millimetres.
    {"KPLPageFormatBusinessCardEuropeName", 240.94488188976376, 153.0708661417323, false, false},
    {"KPLPageFormatBusinessCardAmericaName", 252, 144, false, true},
    {"KPLPageFormatDollarBillName", 216, 504, false, false},
    {"KPLPageFormatQuartoName", 576, 720, false, false},
    {"KPLPageFormatFoolscapName", 576, 936, false, false},
    {"KPLPageFormatCrownName", 1080, 1440, false, false},
    {"KPLPageFormatPostName", 1116, 1386, false, false},
    {"KPLPageFormatLargePostName", 1188, 1512, false, false},
    {"KPLPageFormatDemyName", 1260, 1620, false, false},
    {"KPLPageFormatMediumName", 1296, 1656, false, false},
    {"KPLPageFormatRoyalName", 1440, 1800, false, false},
    {"KPLPageFormatDoubleCrownName", 1440, 2160, false, false},
    {"KPLPageFormatElephantName", 1656, 2016, false, false},
    {"KPLPageFormatDoubleDemyName", 1692, 2520, false, false},
    {"KPLPageFormatQuadDemyName", 2520, 3240, false, false},
}};

// The table's sizes in points, converted once.
const std::array<platform::Size, KPLPageFormat::standardFormatCount> &standardSizes()
{
    // A function-local static is filled on the first call, and the language makes that safe across
    // threads. A4, 210 by 297 millimetres, becomes about 595.28 by 841.89 points.
    static const auto sizes = [] {
        std::array<platform::Size, KPLPageFormat::standardFormatCount> result;
        for (std::size_t i = 0; i < standardFormatTable.size(); ++i) {
            const StandardFormat &entry = standardFormatTable[i];
            result[i] = entry.millimetres
                            ? platform::Size(VRNConvertFloatUnit(VRNUnitMillimeterType,
                                                                 VRNUnitPointType, entry.width),
                                             VRNConvertFloatUnit(VRNUnitMillimeterType,
                                                                 VRNUnitPointType, entry.height))
                            : platform::Size(entry.width, entry.height);
        }
        return result;
    }();
    return sizes;
}

QString localizedFormatString(const QString &key)
{
    const QString text = VRNSorvinaCore::localizedString(key, QStringLiteral("KPLPageFormat"));
    // A lookup that hands back the key itself counts as having no text, so a menu item shows an
    // empty title rather than the raw key.
    return text == key ? QString() : text;
}

// The A4 size the framework's document defaults give.
constexpr qint64 a4Index = 4;

} // namespace

void KPLPageFormat::initWithSize(const platform::Size &size)
{
    // The rectangle is centred on the origin: 612 by 792 becomes x -306, y -396 with the full
    // width and height. The size is not checked here.
    initWithBezierPath(platform::BezierPath::withRect(
        {-size.width / 2, -size.height / 2, size.width, size.height}));
}

KPLPageFormatPtr KPLPageFormat::pageFormatWithSize(const platform::Size &size)
{
    auto format = std::make_shared<KPLPageFormat>();
    format->initWithSize(size);
    return format;
}

bool KPLPageFormat::initWithStandardFormat(qint64 index, platform::Error *error)
{
    const std::optional<platform::Size> size = sizeOfPageStandardFormat(index, error);
    // On a bad number the shape is left untouched, and sizeOfPageStandardFormat has already filled
    // in the error.
    if (!size)
        return false;
    initWithSize(*size);
    return true;
}

KPLPageFormatPtr KPLPageFormat::pageFormatWithStandardFormat(qint64 index, platform::Error *error)
{
    auto format = std::make_shared<KPLPageFormat>();
    // The half-made object is dropped on failure, so callers get either a usable format or null.
    return format->initWithStandardFormat(index, error) ? format : nullptr;
}

KPLPageFormatPtr KPLPageFormat::defaultFormat()
{
    const QVariantMap defaults =
        platform::UserDefaults::standardUserDefaults()->dictionaryForKey(VRNSVDocumentDefaults);
    bool widthOK = false;
    bool heightOK = false;
    const float width = defaults.value(KPLDefaultDocPageSizeWidth).toFloat(&widthOK);
    const float height = defaults.value(KPLDefaultDocPageSizeHeight).toFloat(&heightOK);
    // Both sides must hold up: a good width with a missing height is discarded too. The finite
    // test is needed because text such as "inf" converts without an error and would also pass the
    // test for above 0.
    if (widthOK && heightOK && std::isfinite(width) && std::isfinite(height) && width > 0 &&
        height > 0)
        return pageFormatWithSize({width, height});
    platform::log(QStringLiteral("The document defaults hold no usable page size; new documents "
                                 "get A4."));
    // The optional is dereferenced unchecked, which holds only as long as a4Index lies within the
    // table.
    return pageFormatWithSize(*sizeOfPageStandardFormat(a4Index));
}

platform::Size KPLPageFormat::pageFormatSize() const
{
    // Read from the shape's bounds, not from a stored size, so it follows the path.
    return bounds().size;
}

std::optional<platform::Size> KPLPageFormat::sizeOfPageStandardFormat(qint64 index,
                                                                      platform::Error *error)
{
    // The range is tested before the cast to an unsigned index, where a negative number would turn
    // into a huge one.
    if (index < 0 || index >= standardFormatCount) {
        platform::setError(error, platform::Error::withDescription(
                                      VRNSorvinaCoreErrorDomain, 0,
                                      QStringLiteral("There is no standard page format %1 "
                                                     "(the formats are numbered 0 to %2).")
                                          .arg(index)
                                          .arg(standardFormatCount - 1)));
        return std::nullopt;
    }
    return standardSizes()[std::size_t(index)];
}

QString KPLPageFormat::nameKeyOfPageStandardFormat(qint64 index)
{
    // Unlike the size lookup, a bad number here just gives an empty string and no error.
    if (index < 0 || index >= standardFormatCount)
        return {};
    return QString::fromLatin1(standardFormatTable[std::size_t(index)].nameKey);
}

platform::MenuPtr KPLPageFormat::standardPageFormatMenuWithUserDefineEntry(bool userDefinedEntry)
{
    auto menu = platform::create<platform::Menu>();
    for (qint64 i = 0; i < standardFormatCount; ++i) {
        const StandardFormat &entry = standardFormatTable[std::size_t(i)];
        const platform::Size size = standardSizes()[std::size_t(i)];
        auto item = std::make_shared<platform::MenuItem>(
            localizedFormatString(QString::fromLatin1(entry.nameKey)), QString(), QString());
        // The size in points is stored as a QSizeF, the type indexOfStandardPageFormatWithSize
        // tests for; with another type the item would no longer be matched by size.
        item->setRepresentedObject(QSizeF(size.width, size.height));
        menu->addItem(item);
        // Separators shift the positions: the first one follows format 9 and takes position 10, so
        // format 10 (B0) sits at position 11.
        if (entry.separatorAfter)
            menu->addItem(platform::MenuItem::separatorItem());
    }
    // The table's last row asks for no separator, so one is added here. The entry has no
    // represented object, and that is how the search recognises it as the fallback.
    if (userDefinedEntry) {
        menu->addItem(platform::MenuItem::separatorItem());
        menu->addItem(std::make_shared<platform::MenuItem>(
            localizedFormatString(QStringLiteral("KPLPageFormatUserDefined")), QString(),
            QString()));
    }
    return menu;
}

qint64 KPLPageFormat::indexOfStandardPageFormatWithSize(const platform::Size &size,
                                                        const platform::Menu &menu, int *direction)
{
    // Both sides are rounded to whole points, so a stored 595 by 842 still finds A4 with its
    // 595.28 by 841.89.
    const double width = std::round(size.width);
    const double height = std::round(size.height);
    if (direction)
        *direction = 2;
    qint64 fallback = -1;
    for (int i = 0; i < menu.numberOfItems(); ++i) {
        const platform::MenuItemPtr item = menu.itemAtIndex(i);
        if (!item || item->isSeparatorItem())
            continue;
        const QVariant represented = item->representedObject();
        if (represented.metaType() != QMetaType::fromType<QSizeF>()) {
            // An item without a size is remembered while the search goes on, so a real match
            // further down still wins. The last such item counts; with none the result is -1, and
            // the direction stays 2.
            fallback = i;
            continue;
        }
        const QSizeF itemSize = represented.toSizeF();
        const double itemWidth = std::round(itemSize.width());
        const double itemHeight = std::round(itemSize.height());
        // Either orientation matches, and the first matching item ends the search.
        if ((itemWidth == width && itemHeight == height) ||
            (itemWidth == height && itemHeight == width)) {
            // The direction describes the size asked for, not the item's: 612 by 792 gives 0, 792
            // by 612 gives 1 for the same Letter item, and equal sides give 2.
            if (direction)
                *direction = width < height ? 0 : width > height ? 1 : 2;
            return i;
        }
    }
    return fallback;
}

void KPLPageFormat::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    PLATFORM_ASSERT(coder.allowsKeyedCoding() == true,
                    QStringLiteral("[coder allowsKeyedCoding] == YES"));
    // Nothing is added to what the vector shape writes: a format has no stored fields of its own
    // here, as its size comes from the shape.
    KPLVectorShape::encodeWithCoder(coder);
}

bool KPLPageFormat::initWithCoder(platform::KeyedUnarchiver &coder)
{
    PLATFORM_ASSERT(coder.allowsKeyedCoding() == true,
                    QStringLiteral("[coder allowsKeyedCoding] == YES"));
    // The counterpart of encodeWithCoder: the shape reads itself back, and its result tells
    // whether that worked.
    return KPLVectorShape::initWithCoder(coder);
}
