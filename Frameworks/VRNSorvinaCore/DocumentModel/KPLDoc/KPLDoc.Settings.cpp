// The document settings: the attribute table with its defaults and settings
// keys, and how a settings dictionary becomes the attributes of a new model.

#include "KPLDoc.h"

#include "DocumentSystem/VRNArchivedPrintInfo/VRNArchivedPrintInfo.h"
#include "KPLDocAttributeTable.h"
#include "VRNSorvinaCore.h"

#include <cmath>
#include <limits>

// Names of the document attributes. The strings follow no single pattern: this one ends in
// “Attribute”, others in “AttributeName”, and the columns one in neither. Use the constants and do
// not build a string from a constant's name.
const QString KPLDocPreferredPageWidthAttributeName =
    QStringLiteral("KPLPreferredPageWidthAttribute");
const QString KPLDocPreferredPageHeightAttributeName =
    QStringLiteral("KPLPreferredPageHeightAttribute");
const QString KPLDoublePageAttributeName = QStringLiteral("KPLDoublePageAttributeName");
const QString KPLRightFirstPageAttributeName = QStringLiteral("KPLRightFirstPageAttributeName");
const QString KPLDocColumnsAttributeName = QStringLiteral("KPLDocColumns");
const QString KPLDocColumnsDistanceAttributeName = QStringLiteral("KPLDocColumnsDistance");
const QString KPLDocTopBorderAttributeName = QStringLiteral("KPLDocTopBorderAttributeName");
const QString KPLDocLeftBorderAttributeName = QStringLiteral("KPLDocLeftBorderAttributeName");
const QString KPLDocRightBorderAttributeName = QStringLiteral("KPLDocRightBorderAttributeName");
const QString KPLDocBottomBorderAttributeName = QStringLiteral("KPLDocBottomBorderAttributeName");
const QString KPLDisplayOverprintAttributeName = QStringLiteral("KPLDisplayOverprintAttributeName");
const QString KPLGridGUIColorTypeAttributeName =
    QStringLiteral("KPLDocGridGUIColorTypeAttributeName");
const QString KPLGridRectWidthAttributeName = QStringLiteral("KPLGridRectWidthAttributeName");
const QString KPLGridRectHeightAttributeName = QStringLiteral("KPLGridRectHeightAttributeName");
// The string says “SubRect” where the constant says “SubRects”; the same holds for the vertical
// one below.
const QString KPLGridHorSubRectsAttributeName = QStringLiteral("KPLGridHorSubRectAttributeName");
const QString KPLGridVerSubRectsAttributeName = QStringLiteral("KPLGridVerSubRectAttributeName");
const QString KPLDisplayGridAttributeName = QStringLiteral("KPLDisplayGridAttributeName");
const QString KPLDisplayGridInFrontAttributeName =
    QStringLiteral("KPLDisplayGridInFrontAttributeName");
const QString KPLSnapToGridAttributeName = QStringLiteral("KPLSnapToGridAttributeName");
const QString KPLProtectHelplinesAttributeName = QStringLiteral("KPLProtectHelplinesAttributeName");
const QString KPLDisplayFrameHelplinesAttributeName =
    QStringLiteral("KPLDisplayFrameHelplinesAttributeName");
const QString KPLDisplayHelplinesAttributeName = QStringLiteral("KPLDisplayHelplinesAttributeName");
const QString KPLSnapToHelplinesAttributeName = QStringLiteral("KPLSnapToHelplinesAttributeName");
const QString KPLDisplayHelplinesInFrontAttributeName =
    QStringLiteral("KPLDisplayHelplinesInFrontAttributeName");
const QString KPLShowSmartGuidesAttributeName = QStringLiteral("KPLShowSmartGuidesAttribute");
const QString KPLSmartGuidesOptionsAttributeName = QStringLiteral("KPLSmartGuidesOptionsAttribute");
const QString KPLHelplineGUIColorTypeAttributeName =
    QStringLiteral("KPLHelplineGUIColorTypeAttributeName");
const QString KPLPageHelplinesGUIColorTypeAttributeName =
    QStringLiteral("KPLPageHelplinesGUIColorTypeAttributeName");
const QString KPLColumnHelplinesGUIColorTypeAttributeName =
    QStringLiteral("KPLColumnHelplinesGUIColorTypeAttributeName");
const QString KPLSmartGuidesGUIColorTypeAttributeName =
    QStringLiteral("KPLSmartGuidesGUIColorTypeAttribute");
const QString KPLCatchRadiusAttributeName = QStringLiteral("KPLCatchRadiusAttributeName");
// Has no row in table(), so attributesFromDocumentSettings() does not fill it from a settings
// dictionary.
const QString KPLDocDomainIdentifierAttributeName =
    QStringLiteral("KPLDocDomainIdentifierAttributeName");

// Keys of a settings dictionary, matched exactly. Several are short words without the prefix, such
// as this one. For an optional setting, a changed string would make the value be passed over
// without an error, since unknown keys are not reported.
const QString KPLDefaultDocPageNumber = QStringLiteral("PageNumber");
const QString KPLDefaultDocDoublePages = QStringLiteral("DoublePages");
const QString KPLDefaultDocRightFirstPage = QStringLiteral("RightFirstPage");
const QString KPLDefaultDocColumns = QStringLiteral("KPLDefaultDocColumns");
const QString KPLDefaultDocColumnsDistance = QStringLiteral("KPLDefaultDocColumnsDistance");
const QString KPLDefaultDocBorderTop = QStringLiteral("KPLDefaultDocBorderTop");
const QString KPLDefaultDocBorderLeft = QStringLiteral("KPLDefaultDocBorderLeft");
const QString KPLDefaultDocBorderRight = QStringLiteral("KPLDefaultDocBorderRight");
const QString KPLDefaultDocBorderBottom = QStringLiteral("KPLDefaultDocBorderBottom");
const QString KPLDefaultDocOverprintVis = QStringLiteral("KPLDefaultDocOverprintVis");
const QString KPLDefaultDocGridGUIColorType = QStringLiteral("KPLDefaultDocGridGUIColorType");
const QString KPLDefaultDocGridSizeWidth = QStringLiteral("KPLDefaultDocGridSizeWidth");
const QString KPLDefaultDocGridSizeHeight = QStringLiteral("KPLDefaultDocGridSizeHeight");
const QString KPLDefaultDocGridHorizontalSubRects =
    QStringLiteral("KPLDefaultDocGridHorizontalSubRects");
const QString KPLDefaultDocGridVerticalSubRects =
    QStringLiteral("KPLDefaultDocGridVerticalSubRects");
// The string shares nothing with the constant's name; the same goes for the snap and frame
// helpline keys below.
const QString KPLDefaultDocGridVis = QStringLiteral("HelplineGridVisible");
const QString KPLDefaultDocGridDrawInFront = QStringLiteral("KPLDefaultDocGridDrawInFront");
const QString KPLDefaultDocGridSnap = QStringLiteral("SnapToHelplineGrid");
const QString KPLDefaultProtectHelplines = QStringLiteral("KPLDefaultProtectHelplines");
const QString KPLDefaultDocFrameHelplineVis = QStringLiteral("FrameHelplineVisible");
const QString KPLDefaultDocHelplineVis = QStringLiteral("KPLDefaultDocHelplineVis");
const QString KPLDefaultDocHelplineSnap = QStringLiteral("KPLDefaultDocHelplineSnap");
const QString KPLDefaultDocHelplineDrawInFront = QStringLiteral("KPLDefaultDocHelplineDrawInFront");
const QString KPLDefaultDocSmartGuidesVis = QStringLiteral("SmartGuides");
const QString KPLDefaultDocSmartGuidesOptions = QStringLiteral("SmartGuidesOptions");
const QString KPLDefaultDocHelplineGUIColorType =
    QStringLiteral("KPLDefaultDocHelplineGUIColorType");
const QString KPLDefaultDocPageHelplineGUIColorType =
    QStringLiteral("KPLDefaultDocPageHelplineGUIColorType");
const QString KPLDefaultDocColumnHelplineGUIColorType =
    QStringLiteral("KPLDefaultDocColumnHelplineGUIColorType");
const QString KPLDefaultDocSmartGuidesGUIColorType =
    QStringLiteral("KPLDefaultDocSmartGuidesGUIColorType");
const QString KPLDefaultDocSnappingCatchRadius = QStringLiteral("KPLDefaultDocSnappingCatchRadius");
// Not in table(): the value is checked to be readable print settings, but it does not become an
// attribute.
const QString KPLDefaultPrintInfoData = QStringLiteral("KPLDefaultPrintInfo");
// The cover keys have no rows in table() either. They are only checked, and the caller has to read
// them from the settings again.
const QString KPLDefaultDocHasCover = QStringLiteral("KPLDefaultDocHasCover");
const QString KPLDefaultCoverPageNumber = QStringLiteral("KPLDefaultCoverPageNumber");
const QString KPLDefaultCoverDoublePages = QStringLiteral("KPLDefaultCoverDoublePages");

namespace KPLDocAttributes {

// Each row joins an attribute, the kind that decides how its value is checked, its default and its
// settings key. A new simple setting needs only a row here to be accepted by
// attributesFromDocumentSettings().
const QList<AttributeRow> &table()
{
    using K = AttributeKind;
    // Built on the first call from the name constants. A call during another file's static
    // initialisation could come before those constants exist, so table() should first be used
    // after start-up. The page width and height have an invalid QVariant as default, as no size is
    // assumed for them. Unsigned defaults are written as quint64, the type checkedValue() returns
    // for that kind.
    static const QList<AttributeRow> rows = {
        {KPLDocPreferredPageWidthAttributeName, K::Double, QVariant(), KPLDefaultDocPageSizeWidth},
        {KPLDocPreferredPageHeightAttributeName, K::Double, QVariant(),
         KPLDefaultDocPageSizeHeight},
        {KPLDoublePageAttributeName, K::Bool, false, KPLDefaultDocDoublePages},
        {KPLRightFirstPageAttributeName, K::Bool, false, KPLDefaultDocRightFirstPage},
        {KPLDocColumnsAttributeName, K::Unsigned, quint64(1), KPLDefaultDocColumns},
        {KPLDocColumnsDistanceAttributeName, K::Double, 15.0, KPLDefaultDocColumnsDistance},
        {KPLDocTopBorderAttributeName, K::Double, 15.0, KPLDefaultDocBorderTop},
        {KPLDocLeftBorderAttributeName, K::Double, 15.0, KPLDefaultDocBorderLeft},
        {KPLDocRightBorderAttributeName, K::Double, 15.0, KPLDefaultDocBorderRight},
        {KPLDocBottomBorderAttributeName, K::Double, 15.0, KPLDefaultDocBorderBottom},
        {KPLDisplayOverprintAttributeName, K::Bool, true, KPLDefaultDocOverprintVis},
        {KPLGridGUIColorTypeAttributeName, K::Unsigned, quint64(3), KPLDefaultDocGridGUIColorType},
        {KPLGridRectWidthAttributeName, K::Double, 50.0, KPLDefaultDocGridSizeWidth},
        {KPLGridRectHeightAttributeName, K::Double, 50.0, KPLDefaultDocGridSizeHeight},
        {KPLGridHorSubRectsAttributeName, K::Unsigned, quint64(8),
         KPLDefaultDocGridHorizontalSubRects},
        {KPLGridVerSubRectsAttributeName, K::Unsigned, quint64(8),
         KPLDefaultDocGridVerticalSubRects},
        {KPLDisplayGridAttributeName, K::Bool, false, KPLDefaultDocGridVis},
        {KPLDisplayGridInFrontAttributeName, K::Bool, false, KPLDefaultDocGridDrawInFront},
        {KPLSnapToGridAttributeName, K::Bool, false, KPLDefaultDocGridSnap},
        {KPLProtectHelplinesAttributeName, K::Bool, false, KPLDefaultProtectHelplines},
        {KPLDisplayFrameHelplinesAttributeName, K::Bool, true, KPLDefaultDocFrameHelplineVis},
        {KPLDisplayHelplinesAttributeName, K::Bool, true, KPLDefaultDocHelplineVis},
        {KPLSnapToHelplinesAttributeName, K::Bool, true, KPLDefaultDocHelplineSnap},
        {KPLDisplayHelplinesInFrontAttributeName, K::Bool, false, KPLDefaultDocHelplineDrawInFront},
        {KPLShowSmartGuidesAttributeName, K::Bool, true, KPLDefaultDocSmartGuidesVis},
        {KPLSmartGuidesOptionsAttributeName, K::Unsigned, quint64(3),
         KPLDefaultDocSmartGuidesOptions},
        {KPLHelplineGUIColorTypeAttributeName, K::Unsigned, quint64(3),
         KPLDefaultDocHelplineGUIColorType},
        {KPLPageHelplinesGUIColorTypeAttributeName, K::Unsigned, quint64(11),
         KPLDefaultDocPageHelplineGUIColorType},
        {KPLColumnHelplinesGUIColorTypeAttributeName, K::Unsigned, quint64(7),
         KPLDefaultDocColumnHelplineGUIColorType},
        {KPLSmartGuidesGUIColorTypeAttributeName, K::Unsigned, quint64(10),
         KPLDefaultDocSmartGuidesGUIColorType},
        {KPLCatchRadiusAttributeName, K::Double, 5.0, KPLDefaultDocSnappingCatchRadius},
    };
    return rows;
}

// Words for a rejected value, made to fit “cannot be …” in settingError().
QString describe(const QVariant &value)
{
    // A missing key arrives as an invalid value, so the message then reads “cannot be nothing”.
    if (!value.isValid())
        return QStringLiteral("nothing");
    // Strings come before the general case so that an empty one shows as a pair of quotes and not
    // as its type name.
    if (value.userType() == QMetaType::QString)
        return QStringLiteral("“%1”").arg(value.toString());
    // Data must be caught before toString(), which would turn the bytes into text and put them in
    // the message.
    if (value.userType() == QMetaType::QByteArray)
        return QStringLiteral("%1 bytes of data").arg(value.toByteArray().size());
    if (value.userType() == QMetaType::QVariantList)
        return QStringLiteral("a list");
    if (value.userType() == QMetaType::QVariantMap)
        return QStringLiteral("a dictionary");
    const QString text = value.toString();
    // Types that have no text form are described by their type name.
    return text.isEmpty() ? QString::fromLatin1(value.typeName()) : text;
}

bool isNumber(const QVariant &value)
{
    switch (value.userType()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// Always returns false, so that a bool function can report and fail in one return statement.
bool settingError(platform::Error *error, const QString &key, const QVariant &value,
                  const QString &expected)
{
    // The three texts are filled in by one arg() call, so a “%3” inside the value's own text is
    // not taken for a placeholder. A page number of 0 reads: The document setting “PageNumber”
    // cannot be 0: it must be a page count from 1 to the maximum.
    platform::setError(error, platform::Error::withDescription(
                                  VRNSorvinaCoreErrorDomain, KPLDocInvalidDocumentSettingError,
                                  QStringLiteral("The document setting “%1” cannot be %2: it "
                                                 "must be %3.")
                                      .arg(key, describe(value), expected)));
    return false;
}

// Gives the value as the attribute will hold it, which may differ in type from what was passed.
// Null means refused, with the error naming the row's settings key.
std::optional<QVariant> checkedValue(const AttributeRow &row, const QVariant &value,
                                     platform::Error *error)
{
    switch (row.kind) {
    case AttributeKind::Bool:
        if (value.userType() == QMetaType::Bool)
            return value;
        // Numbers stand in for yes and no only when they are exactly 0 or 1: 1.0 becomes true,
        // while 2 and 0.5 are refused.
        if (isNumber(value) && (value.toDouble() == 0 || value.toDouble() == 1))
            return QVariant(value.toDouble() != 0);
        settingError(error, row.settingsKey, value, QStringLiteral("yes or no"));
        return std::nullopt;
    case AttributeKind::Unsigned: {
        const double number = value.toDouble();
        // The limit is 4294967295, which a double holds exactly, so the cast to quint64 loses
        // nothing. 8.0 becomes 8; 8.5, -1 and infinity are refused.
        if (isNumber(value) && std::isfinite(number) && number >= 0 &&
            number <= double(std::numeric_limits<quint32>::max()) && std::floor(number) == number)
            return QVariant(quint64(number));
        settingError(error, row.settingsKey, value, QStringLiteral("a whole number, 0 or more"));
        return std::nullopt;
    }
    case AttributeKind::Double:
        if (isNumber(value) && std::isfinite(value.toDouble()))
            return value; // kept as given
        settingError(error, row.settingsKey, value, QStringLiteral("a finite number"));
        return std::nullopt;
    }
    // Reached only by a kind without a case above. It would fail with no error set, so a new
    // AttributeKind needs its own case.
    return std::nullopt;
}

} // namespace KPLDocAttributes

namespace {

// A page count of the settings: 1 to the maximum.
std::optional<quint64> checkedPageCount(const QVariantMap &settings, const QString &key,
                                        platform::Error *error)
{
    using namespace KPLDocAttributes;
    // A missing key yields an invalid value, which isNumber() refuses; the count is therefore
    // required wherever this is called.
    const QVariant count = settings.value(key);
    const double number = count.toDouble();
    // The range is tested on the double, before the cast, as a negative or huge double has no
    // defined quint64 value. 12.0 gives 12, while 0, 2.5 and the maximum plus one are refused.
    if (!isNumber(count) || !std::isfinite(number) || std::floor(number) != number || number < 1 ||
        number > double(KPLDocMaximumPageCount)) {
        settingError(error, key, count,
                     QStringLiteral("a page count from 1 to %1").arg(KPLDocMaximumPageCount));
        return std::nullopt;
    }
    return quint64(number);
}

// A page side of the settings, at single precision as page formats keep it.
std::optional<float> checkedPageSide(const QVariantMap &settings, const QString &key,
                                     platform::Error *error)
{
    using namespace KPLDocAttributes;
    const QVariant side = settings.value(key);
    // Narrowed first, so the tests below see the value that will be used. A side of 1e-50 is
    // positive as a double but 0 as a float, and is refused.
    const float points = float(side.toDouble());
    // Unlike a Double row of the table, a side must be above 0. A string such as “595” fails on
    // its type, whatever it converts to.
    if (!isNumber(side) || !std::isfinite(points) || points <= 0) {
        settingError(error, key, side, QStringLiteral("a page side longer than 0 points"));
        return std::nullopt;
    }
    return points;
}

} // namespace

// Needs a page count and both page sides; everything else may be absent. Checks run in a fixed
// order and stop at the first failure, so the error describes one setting only. Each output
// pointer may be null, which lets a caller just validate a dictionary or ask for a single result.
bool KPLDoc::attributesFromDocumentSettings(const QVariantMap &settings, QVariantMap *attributes,
                                            quint64 *pageCount, platform::Size *pageSize,
                                            platform::Error *error)
{
    using namespace KPLDocAttributes;
    // The count has no attribute and leaves only through pageCount.
    const std::optional<quint64> count = checkedPageCount(settings, KPLDefaultDocPageNumber, error);
    if (!count)
        return false;
    // Width and height are also rows of the table, so they go out twice: as a float in pageSize,
    // and as given in the attributes. A double of 595.276 keeps its full precision there, so the
    // two need not compare equal.
    const std::optional<float> width = checkedPageSide(settings, KPLDefaultDocPageSizeWidth, error);
    if (!width)
        return false;
    const std::optional<float> height =
        checkedPageSide(settings, KPLDefaultDocPageSizeHeight, error);
    if (!height)
        return false;
    // Every other setting that has an attribute.
    QVariantMap result;
    // Driven by the table, so settings without a row are ignored here and cause no error.
    for (const AttributeRow &row : table()) {
        const auto found = settings.constFind(row.settingsKey);
        // The row's default is not filled in: an absent setting leaves its attribute out of the
        // result, and the caller can tell “not given” from “given as the default”.
        if (found == settings.cend())
            continue;
        const std::optional<QVariant> value = checkedValue(row, found.value(), error);
        if (!value)
            return false;
        // Stored under the attribute name and not the settings key. With DoublePages given as 1,
        // the result holds true under KPLDoublePageAttributeName.
        result.insert(row.attribute, *value);
    }
    // The cover, checked now so that a bad one makes no model.
    const QVariant hasCover = settings.value(KPLDefaultDocHasCover);
    // A missing value means no cover. The type is tested first because toBool() would also accept
    // strings, so a text such as “yes” is refused here.
    if (hasCover.isValid() && hasCover.userType() != QMetaType::Bool && !isNumber(hasCover))
        return settingError(error, KPLDefaultDocHasCover, hasCover, QStringLiteral("yes or no"));
    // The cover's page count and sides are required only when there is a cover; without one, bad
    // values under these keys do not matter. The checks run for their errors alone and their
    // results are dropped.
    if (hasCover.toBool() && (!checkedPageCount(settings, KPLDefaultCoverPageNumber, error) ||
                              !checkedPageSide(settings, KPLDefaultCoverPageSizeWidth, error) ||
                              !checkedPageSide(settings, KPLDefaultCoverPageSizeHeight, error)))
        return false;
    // The print settings.
    const QVariant printData = settings.value(KPLDefaultPrintInfoData);
    // Print settings are optional, but when present they must decode. The decoded object is
    // dropped, since this only proves that the data can be read later.
    if (printData.isValid()) {
        platform::Error printError;
        // The type test has to come first: toByteArray() would also turn a string into bytes and
        // pass them to the decoder.
        if (printData.userType() != QMetaType::QByteArray ||
            !VRNArchivedPrintInfo::printInfoFromData(printData.toByteArray(), &printError))
            return settingError(error, KPLDefaultPrintInfoData, printData,
                                QStringLiteral("archived print settings"));
    }
    // Outputs are written only after the last check, so on failure the caller's variables keep
    // what they held.
    if (attributes)
        *attributes = result;
    if (pageCount)
        *pageCount = *count;
    if (pageSize)
        *pageSize = platform::Size(*width, *height);
    return true;
}
