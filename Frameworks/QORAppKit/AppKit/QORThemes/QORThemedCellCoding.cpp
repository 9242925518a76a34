/*
 * Writes the data of themed cells to keyed archives, reads it back and copies it between cells.
 * Common cell data, button data and the theme key are separate parts with their own keys. Writers
 * leave out several values that an absent key decodes to anyway, and readers supply those
 * defaults. Bad input fails the coder, and the number and image readers then return 0 or a null
 * image, so the coder's state has to be checked before the result is used.
 */
#include "QORThemedCellCoding.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"
#include "Graphics/Image.h"
#include "Interface/Control.h"

#include <QBuffer>
#include <QImage>

#include <limits>

namespace {
const QString kHighlightsBy = QStringLiteral("ButtonCellHighlightsBy");
const QString kBordered = QStringLiteral("ButtonCellBordered");
const QString kImagePosition = QStringLiteral("ButtonCellImagePosition");
const QString kControlSize = QStringLiteral("ButtonCellControlSize");
const QString kBackgroundStyle = QStringLiteral("ButtonCellBackgroundStyle");
const QString kImage = QStringLiteral("ButtonCellImage");
} // namespace

void QORButtonCellData::encodeButtonCellData(platform::KeyedArchiver &coder) const
{
    coder.encodeInt64(m_highlightsBy, kHighlightsBy);
    coder.encodeBool(m_bordered, kBordered);
    coder.encodeInt64(m_imagePosition, kImagePosition);
    coder.encodeInt64(m_controlSize, kControlSize);
    coder.encodeInt64(m_backgroundStyle, kBackgroundStyle);
    qor::encodeImage(m_image, coder, kImage);
}

// Starts from a fresh object so that keys the archive lacks give the defaults, not what this cell
// held before. Nothing is returned: range and image errors show up on the coder.
void QORButtonCellData::decodeButtonCellData(platform::KeyedUnarchiver &coder)
{
    *this = QORButtonCellData();
    // The default here is 12, not 0, so the key is read only when present; the bezel flag below
    // defaults to true and needs the same care.
    if (coder.containsValueForKey(kHighlightsBy))
        m_highlightsBy = qor::decodeUnsigned(coder, kHighlightsBy);
    if (coder.containsValueForKey(kBordered))
        m_bordered = coder.decodeBool(kBordered);
    m_imagePosition = qor::decodeUnsigned(coder, kImagePosition);
    m_controlSize = qor::decodeUnsigned(coder, kControlSize);
    m_backgroundStyle = long(coder.decodeInt64(kBackgroundStyle));
    m_image = qor::decodeImage(coder, kImage);
    // Bit 8 is the change of background; a stored 4 on a cell without a bezel becomes 12, while a
    // value that has the bit stays as it is.
    if (!m_bordered && !(m_highlightsBy & 8))
        m_highlightsBy |= 8;
}

namespace qor {

namespace {

const QString kTitle = QStringLiteral("CellTitle");
const QString kValue = QStringLiteral("CellValue");
const QString kEnabled = QStringLiteral("CellEnabled");
const QString kTag = QStringLiteral("CellTag");
const QString kAction = QStringLiteral("CellAction");
const QString kContinuous = QStringLiteral("CellContinuous");
const QString kThemeKey = QStringLiteral("themeKey");

// Guards both directions: encoding skips other kinds and decoding refuses them, so the two must
// keep using the same list.
bool isPlainValue(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::QString:
        return true;
    default:
        return false;
    }
}

} // namespace

void encodeCellData(const platform::Cell &cell, platform::KeyedArchiver &coder)
{
    if (!cell.title().isEmpty())
        coder.encodeString(cell.title(), kTitle);
    // Values of other kinds (objects a control was given) stay behind.
    if (isPlainValue(cell.objectValue()))
        coder.encodeValue(cell.objectValue(), kValue);
    // Written whether true or false; the tag, action and continuity are written only when they
    // differ from 0, empty and false.
    coder.encodeBool(cell.isEnabled(), kEnabled);
    if (cell.tag() != 0)
        coder.encodeInt64(cell.tag(), kTag);
    if (!cell.action().isEmpty())
        coder.encodeString(cell.action(), kAction);
    if (cell.isContinuous())
        coder.encodeBool(true, kContinuous);
}

bool decodeCellData(platform::Cell &cell, platform::KeyedUnarchiver &coder)
{
    cell.setTitle(coder.decodeString(kTitle));
    if (coder.containsValueForKey(kValue)) {
        const QVariant value = coder.decodeValue(kValue);
        // An invalid value passes as no value; the check is for a value that was read but is of
        // another kind, such as a list.
        if (!coder.hasFailed() && value.isValid() && !isPlainValue(value)) {
            coder.failWithReason(
                QStringLiteral("A cell's value is neither a number nor a string."));
            return false;
        }
        cell.setObjectValue(value);
    }
    cell.setEnabled(coder.containsValueForKey(kEnabled) ? coder.decodeBool(kEnabled) : true);
    cell.setTag(long(coder.decodeInt64(kTag)));
    cell.setAction(coder.decodeString(kAction));
    cell.setContinuous(coder.decodeBool(kContinuous));
    return !coder.hasFailed();
}

// Also carries the target and formatter, which encodeCellData does not write, so a copied cell
// keeps more than an archived one.
void copyCellData(const platform::Cell &from, platform::Cell &to)
{
    to.setTitle(from.title());
    to.setObjectValue(from.objectValue());
    to.setEnabled(from.isEnabled());
    to.setTag(from.tag());
    to.setAction(from.action());
    to.setTarget(from.target());
    to.setContinuous(from.isContinuous());
    to.setFormatter(from.formatter());
}

void encodeThemeKey(const QString &key, platform::KeyedArchiver &coder)
{
    // An empty key that is not null is still written; only null means that the cell has none.
    if (!key.isNull())
        coder.encodeString(key, kThemeKey);
}

QString decodeThemeKey(platform::KeyedUnarchiver &coder)
{
    return coder.decodeString(kThemeKey);
}

unsigned decodeUnsigned(platform::KeyedUnarchiver &coder, const QString &key)
{
    // Read as a signed 64-bit number so that the range can be tested before narrowing: 4294967295
    // passes, while -1 and 4294967296 fail instead of wrapping.
    const qint64 value = coder.decodeInt64(key);
    if (value < 0 || value > qint64(std::numeric_limits<quint32>::max())) {
        coder.failWithReason(
            QStringLiteral("The cell's \"%1\" is out of range (%2).").arg(key).arg(value));
        return 0;
    }
    return unsigned(value);
}

void encodeImage(const platform::Image &image, platform::KeyedArchiver &coder, const QString &key)
{
    if (image.isNull())
        return;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (image.toQImage().save(&buffer, "PNG"))
        coder.encodeBytes(png, key);
}

platform::Image decodeImage(platform::KeyedUnarchiver &coder, const QString &key)
{
    if (!coder.containsValueForKey(key))
        return {};
    const QByteArray data = coder.decodeBytes(key);
    if (coder.hasFailed())
        return {};
    platform::Image image = platform::Image::fromData(data);
    if (image.isNull())
        coder.failWithReason(QStringLiteral("The cell's \"%1\" is not an image.").arg(key));
    return image;
}

} // namespace qor
