/*
 * Converts the pictures of older packages into media, and encodes image representations as new
 * media. A legacy image yields either its archived bytes or a file of the package's Images folder;
 * the file's content, more than its name, decides the type and extension the medium gets. On the
 * file path the orientation is taken out by editing the bytes in place, with one walker each for
 * TIFF, JPEG and PNG; the latter two hand their EXIF part to the TIFF walker and their XMP part to
 * the blanking function. The package entry is dropped just before the medium that replaces it is
 * made.
 */
#include "VRNMediaProxyLegacySupport.h"

#include "DocumentSystem/VRNImage/VRNImage.h"

#include "DocumentSystem/VRNDocument/VRNDocument.h"
#include "DocumentSystem/VRNDocument/VRNSorvinaDocument.h"
#include "Graphics/BitmapImageRep.h"
#include "Graphics/PDFImageRep.h"
#include "MediaSystem/VRNMediaProxy/VRNMediaProxy.h"

#include "AppKitExtensions/ErrorExtensions.h"

#include "Foundation/Bundle.h"
#include "Foundation/FileWrapper.h"
#include "Foundation/TypeIdentifier.h"
#include "Graphics/ImageRep.h"
#include "Runtime/Log.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QUrl>
#include <QUuid>

#include <cctype>
#include <cstring>

#include <zlib.h>

namespace {

const QString GIFType = QStringLiteral("com.compuserve.gif");
const QString BMPType = QStringLiteral("com.microsoft.bmp");
const QString JPEG2000Type = QStringLiteral("public.jpeg-2000");
const QString WebPType = QStringLiteral("org.webmproject.webp");

// The file types Qt's readers name, with their identifier and preferred
// extension.
struct ReaderFormat
{
    const char *format;
    // A reference, so the table copies no identifier and binding it does not depend on the string
    // being constructed first.
    const QString &type;
    const char *extension;
};

// Format names are compared byte for byte with what QImageReader reports, so they must be in lower
// case. Spellings of one format share the type and extension, such as "tif" and "tiff".
const ReaderFormat ReaderFormats[] = {
    {"jpeg", platform::TypeJPEG, "jpg"},
    {"jpg", platform::TypeJPEG, "jpg"},
    {"png", platform::TypePNG, "png"},
    {"tiff", platform::TypeTIFF, "tiff"},
    {"tif", platform::TypeTIFF, "tiff"},
    {"gif", GIFType, "gif"},
    {"bmp", BMPType, "bmp"},
    {"jp2", JPEG2000Type, "jp2"},
    {"webp", WebPType, "webp"},
};

const ReaderFormat *readerFormat(const QByteArray &format)
{
    for (const ReaderFormat &known : ReaderFormats)
        if (format == known.format)
            return &known;
    // Null means a format outside the table; the caller then goes by the file name. A found entry
    // points into the static table and needs no owner.
    return nullptr;
}

QString preferredExtension(const ReaderFormat &format)
{
    const QString declared = platform::TypeIdentifier::preferredFilenameExtension(format.type);
    // The extension in the table serves only when the type declares none.
    return declared.isEmpty() ? QString::fromLatin1(format.extension) : declared;
}

QString withExtension(const QString &name, const QString &extension)
{
    const QFileInfo info(name);
    // Only the last suffix is replaced: "a.b.tif" with "jpg" becomes "a.b.jpg", while "scan",
    // which has no suffix, becomes "scan.jpg".
    const QString base = info.suffix().isEmpty() ? name : info.completeBaseName();
    return base + QLatin1Char('.') + extension;
}

// A name that stays inside the folder it is looked up in.
bool isPlainFileName(const QString &name)
{
    // Both kinds of slash are refused whatever the platform, and so is a NUL, so a name taken from
    // an archive cannot lead to another folder.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           !name.contains(QChar(0));
}

QString pictErrorText()
{
    const QString key = QStringLiteral("UnsupportedPICTImageFoundError");
    const QString text = platform::Bundle::mainBundle()->localizedStringForKey(
        key, QString(), QStringLiteral("Error"));
    // A lookup that returns the key itself counts as untranslated, so the user sees the English
    // sentence instead of a bare key.
    return text.isEmpty() || text == key
               ? QStringLiteral("The document contains a picture in the PICT format, which "
                                "cannot be read.")
               : text;
}

// ---- Orientation tags inside TIFF structures (EXIF is one)

class TIFFBytes
{
public:
    // Borrows the bytes and edits them in place; the buffer must outlive this object. The read and
    // write methods check no bounds, so callers ask fits() first. Offsets count from the TIFF
    // header, which in a JPEG or PNG lies in the middle of the file.
    TIFFBytes(char *bytes, qint64 length)
        : m_bytes(reinterpret_cast<uchar *>(bytes)), m_length(length)
    {
    }

    bool readHeader()
    {
        // Eight bytes hold the byte order, the number 42 and the first directory offset, so after
        // a true result read32(4) is within bounds.
        if (m_length < 8)
            return false;
        if (m_bytes[0] == 'I' && m_bytes[1] == 'I')
            m_little = true;
        else if (m_bytes[0] == 'M' && m_bytes[1] == 'M')
            m_little = false;
        else
            return false;
        return read16(2) == 42;
    }

    bool fits(qint64 offset, qint64 size) const
    {
        // The size is subtracted from the length rather than added to the offset, so the sum
        // cannot overflow; a size larger than the data makes the right side negative and fails.
        return offset >= 0 && size >= 0 && offset <= m_length - size;
    }
    quint32 read16(qint64 at) const
    {
        return m_little ? quint32(m_bytes[at] | m_bytes[at + 1] << 8)
                        : quint32(m_bytes[at] << 8 | m_bytes[at + 1]);
    }
    quint32 read32(qint64 at) const
    {
        return m_little ? read16(at) | read16(at + 2) << 16 : read16(at) << 16 | read16(at + 2);
    }
    void write16(qint64 at, quint32 value)
    {
        // The low byte goes first in little-endian data and second in big-endian data: 3 is stored
        // as 03 00 or as 00 03.
        m_bytes[at + (m_little ? 0 : 1)] = uchar(value & 0xff);
        m_bytes[at + (m_little ? 1 : 0)] = uchar(value >> 8);
    }
    uchar *at(qint64 offset) { return m_bytes + offset; }

private:
    uchar *m_bytes;
    qint64 m_length;
    bool m_little = true;
};

constexpr quint32 OrientationTag = 0x0112;
constexpr quint32 ExifIFDTag = 0x8769;
// An entry is a tag (2 bytes), a field type (2), a count (4) and a value or offset (4), which is
// why the EXIF offset is read at entry + 8.
constexpr qint64 EntrySize = 12;

// Removes the orientation entries of the directory at offset, and of the
// directories it leads to (the next one, the EXIF one); offsets already
// seen are skipped, so a looping file ends.
bool removeOrientationFromDirectory(TIFFBytes &tiff, qint64 offset, QList<qint64> &seen)
{
    bool removed = false;
    // An offset of zero ends the chain. The list is shared with the recursive calls, so the limit
    // of 16 directories holds for the whole structure and also bounds the depth of recursion.
    while (offset > 0 && !seen.contains(offset) && seen.size() < 16) {
        seen << offset;
        if (!tiff.fits(offset, 2))
            break;
        qint64 count = tiff.read16(offset);
        const qint64 entries = offset + 2;
        // The four extra bytes are the offset of the next directory, which follows the last entry.
        // With 3 entries at offset 8, the entries start at 10, end is 46 and the data must reach
        // to 50.
        if (!tiff.fits(entries, count * EntrySize + 4))
            break;
        qint64 end = entries + count * EntrySize;
        QList<qint64> exifDirectories;
        // The index advances only past an entry that stays. After a removal the following entry
        // sits in the same slot and is examined next, so repeated orientation entries all go.
        for (qint64 i = 0; i < count;) {
            const qint64 entry = entries + i * EntrySize;
            const quint32 tag = tiff.read16(entry);
            // With 3 entries from 10 to 46, removing the one at 22 moves the 16 bytes from 34 to
            // 22. The end becomes 34, the next-directory offset now lies at 34, and the 12 bytes
            // from 38 are cleared.
            if (tag == OrientationTag) {
                // The later entries and the next-directory offset move up by
                // one entry; the freed bytes at the end are cleared.
                std::memmove(tiff.at(entry), tiff.at(entry + EntrySize),
                             size_t(end + 4 - (entry + EntrySize)));
                --count;
                end -= EntrySize;
                std::memset(tiff.at(end + 4), 0, EntrySize);
                tiff.write16(offset, quint32(count));
                removed = true;
                continue;
            }
            if (tag == ExifIFDTag)
                exifDirectories << qint64(tiff.read32(entry + 8));
            ++i;
        }
        // Removing an entry shifts bytes only within its own directory, so the offsets gathered
        // above need no correction.
        for (const qint64 exif : std::as_const(exifDirectories))
            removed |= removeOrientationFromDirectory(tiff, exif, seen);
        // The end was lowered with each removal, so this finds the next-directory offset at its
        // new place.
        offset = tiff.read32(end);
    }
    return removed;
}

bool removeOrientationFromTIFF(char *bytes, qint64 length)
{
    // Works on a whole TIFF file as well as on the EXIF block inside a JPEG or PNG, as long as the
    // pointer is at the byte-order mark.
    TIFFBytes tiff(bytes, length);
    if (!tiff.readHeader())
        return false;
    QList<qint64> seen;
    return removeOrientationFromDirectory(tiff, tiff.read32(4), seen);
}

// ---- Orientation properties inside XMP packets

constexpr char XMPSignature[] = "http://ns.adobe.com/xap/1.0/";

bool isNameCharacter(char c)
{
    // The colon is left out on purpose: walking back from ":Orientation" must collect the prefix
    // and stop there. The cast keeps bytes above 127 from reaching isalnum as negative numbers.
    return std::isalnum(uchar(c)) || c == '_' || c == '-' || c == '.';
}

// Blanks every property named "Orientation" (any prefix) of an XMP packet
// with spaces, as an attribute (prefix:Orientation="6") or as an element
// (<prefix:Orientation>6</prefix:Orientation>). The packet keeps its length,
// so nothing around it moves, and stays well-formed.
bool blankXMPOrientation(char *bytes, qint64 length)
{
    static const QByteArray name(":Orientation");
    bool blanked = false;
    const auto find = [&](const QByteArray &what, qint64 from) -> qint64 {
        if (from < 0 || from >= length)
            return -1;
        // Searches by length, since the packet need not end in a NUL.
        const char *found = static_cast<const char *>(
            memmem(bytes + from, size_t(length - from), what.constData(), size_t(what.size())));
        return found ? qint64(found - bytes) : -1;
    };
    // The search resumes one byte after the last match. Blanked text no longer matches, so the
    // closing tag of a removed element is not found again.
    for (qint64 at = find(name, 0); at >= 0; at = find(name, at + 1)) {
        qint64 start = at;
        while (start > 0 && isNameCharacter(bytes[start - 1]))
            --start;
        if (start == at)
            continue; // no prefix: not a qualified name
        const qint64 afterName = at + name.size();
        // Requiring '>' or a space after the name keeps longer names, such as tiff:OrientationX,
        // from being taken for this element.
        if (start > 0 && bytes[start - 1] == '<' && afterName < length &&
            (bytes[afterName] == '>' || bytes[afterName] == ' ')) {
            // An element: up to the end of its closing tag.
            const QByteArray closing =
                "</" + QByteArray(bytes + start, int(afterName - start)) + '>';
            const qint64 close = find(closing, afterName);
            // Without a closing tag the element is left alone, since blanking only its start would
            // break the XML.
            if (close < 0)
                continue;
            std::memset(bytes + start - 1, ' ', size_t(close + closing.size() - (start - 1)));
            blanked = true;
            continue;
        }
        // An attribute: name, optional spaces, '=', a quoted value.
        qint64 i = afterName;
        while (i < length && bytes[i] == ' ')
            ++i;
        if (i >= length || bytes[i] != '=')
            continue;
        ++i;
        while (i < length && bytes[i] == ' ')
            ++i;
        // XML allows either quote, and the value ends at the same kind that opened it.
        if (i >= length || (bytes[i] != '"' && bytes[i] != '\''))
            continue;
        const char quote = bytes[i];
        const char *end =
            static_cast<const char *>(std::memchr(bytes + i + 1, quote, size_t(length - i - 1)));
        if (!end)
            continue;
        // From the prefix to the closing quote: tiff:Orientation="6" at 0 has its name end at 16,
        // its quotes at 17 and 19, and 20 bytes are blanked.
        std::memset(bytes + start, ' ', size_t(end - bytes + 1 - start));
        blanked = true;
    }
    return blanked;
}

bool removeOrientationFromJPEG(QByteArray &data)
{
    // Non-const data() detaches a shared array, so other copies of the same bytes keep their
    // orientation.
    char *bytes = data.data();
    const qint64 size = data.size();
    // Skips the two-byte start marker that removeOrientation has already checked.
    qint64 position = 2;
    bool removed = false;
    while (position + 4 <= size) {
        if (uchar(bytes[position]) != 0xFF)
            break;
        const uchar marker = uchar(bytes[position + 1]);
        if (marker == 0xFF) { // fill byte
            ++position;
            continue;
        }
        // These markers stand alone, with no length after them; reading one would take the next
        // marker for a length.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
            position += 2;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) // the image data starts
            break;
        // The length is big-endian and counts its own two bytes but not the marker: 00 10 means
        // 16, hence 14 bytes of content and a step of 18 to the next marker.
        const qint64 length = qint64(uchar(bytes[position + 2])) << 8 | uchar(bytes[position + 3]);
        if (length < 2 || position + 2 + length > size)
            break;
        const qint64 segment = position + 4;
        const qint64 segmentLength = length - 2;
        // The TIFF structure starts after the six signature bytes, and its offsets count from
        // there.
        if (marker == 0xE1 && segmentLength > 6 && std::memcmp(bytes + segment, "Exif\0\0", 6) == 0)
            removed |= removeOrientationFromTIFF(bytes + segment + 6, segmentLength - 6);
        // The packet's signature ends in a NUL that is part of the file, so the array size,
        // terminator included, is the right length to compare and to skip.
        constexpr qint64 xmpSignatureLength = sizeof(XMPSignature); // with its NUL
        if (marker == 0xE1 && segmentLength > xmpSignatureLength &&
            std::memcmp(bytes + segment, XMPSignature, xmpSignatureLength) == 0)
            removed |= blankXMPOrientation(bytes + segment + xmpSignatureLength,
                                           segmentLength - xmpSignatureLength);
        position += 2 + length;
    }
    return removed;
}

// ---- Orientation inside PNG chunks

quint32 readBigEndian32(const char *bytes)
{
    return quint32(uchar(bytes[0])) << 24 | quint32(uchar(bytes[1])) << 16 |
           quint32(uchar(bytes[2])) << 8 | quint32(uchar(bytes[3]));
}

void writeBigEndian32(char *bytes, quint32 value)
{
    bytes[0] = char(value >> 24);
    bytes[1] = char(value >> 16);
    bytes[2] = char(value >> 8);
    bytes[3] = char(value);
}

// The EXIF chunk's orientation entry and the orientation properties of an
// uncompressed XMP text chunk; each changed chunk gets its checksum again.
bool removeOrientationFromPNG(QByteArray &data)
{
    char *bytes = data.data();
    const qint64 size = data.size();
    bool removed = false;
    // Chunks begin after the eight signature bytes. Each has a length (4), a type (4), the data
    // and a checksum (4), hence the 12 in the steps below.
    qint64 position = 8;
    while (position + 12 <= size) {
        const qint64 length = readBigEndian32(bytes + position);
        // The length is an unsigned 32-bit number held in 64 bits, so neither a huge value nor the
        // subtraction can wrap. A chunk that runs past the end stops the walk; earlier changes
        // stay.
        if (length > size - position - 12)
            break;
        char *type = bytes + position + 4;
        char *chunk = type + 4;
        bool changed = false;
        if (std::memcmp(type, "eXIf", 4) == 0) {
            changed = removeOrientationFromTIFF(chunk, length);
        } else if (std::memcmp(type, "iTXt", 4) == 0) {
            // Keyword, NUL, compression flag, method, language tag, NUL,
            // translated keyword, NUL, then the text.
            static const QByteArray keyword = QByteArrayLiteral("XML:com.adobe.xmp");
            // The keyword has 17 characters. Comparing 18 bytes includes its NUL, and byte 18 must
            // be 0 because compressed text cannot be searched for the property.
            if (length > keyword.size() + 2 &&
                std::memcmp(chunk, keyword.constData(), size_t(keyword.size()) + 1) == 0 &&
                chunk[keyword.size() + 1] == 0) {
                // The language tag starts at 20, after keyword, NUL, flag and method. Two rounds
                // skip the tag and the translated keyword; when both are empty, the text starts at
                // 22. A missing NUL sets length + 1, which ends the loop and skips the blanking.
                qint64 text = keyword.size() + 3;
                for (int field = 0; field < 2 && text <= length; ++field) {
                    const void *nul = std::memchr(chunk + text, 0, size_t(length - text));
                    text = nul ? qint64(static_cast<const char *>(nul) - chunk) + 1 : length + 1;
                }
                if (text <= length)
                    changed = blankXMPOrientation(chunk + text, length - text);
            }
        }
        if (changed) {
            // The checksum covers the type and the data but not the length field, so it starts at
            // the type and runs over length + 4 bytes.
            const uLong crc = crc32(crc32(0L, nullptr, 0), reinterpret_cast<const Bytef *>(type),
                                    uInt(length + 4));
            writeBigEndian32(chunk + length, quint32(crc));
            removed = true;
        }
        if (std::memcmp(type, "IEND", 4) == 0)
            break;
        position += 12 + length;
    }
    return removed;
}

std::shared_ptr<VRNMediaProxy> emptyMedium()
{
    return platform::create<VRNMediaProxy>();
}

} // namespace

bool VRNMediaProxyLegacySupport::removeOrientation(QByteArray &data)
{
    // The leading bytes choose the walker, never a name or a type identifier. Data of another kind
    // comes back unchanged with false.
    if (data.size() >= 4 && uchar(data[0]) == 0xFF && uchar(data[1]) == 0xD8)
        return removeOrientationFromJPEG(data);
    if (data.startsWith("II*") || data.startsWith(QByteArrayLiteral("MM\0*")))
        return removeOrientationFromTIFF(data.data(), data.size());
    if (data.startsWith(QByteArrayLiteral("\x89PNG\r\n\x1a\n")))
        return removeOrientationFromPNG(data);
    return false;
}

bool VRNMediaProxyLegacySupport::isPICTData(const QByteArray &data)
{
    // After the picture size and frame: version 2 ("\0\x11\x02\xff") or
    // version 1 ("\x11\x01").
    for (const qsizetype start : {qsizetype(512), qsizetype(0)}) {
        // The two-byte size and eight-byte frame put the version at 10, or at 522 after a header.
        // Data too short for that gives an empty slice, which matches neither version.
        const QByteArray version = data.mid(start + 10, 4);
        if (version == QByteArrayLiteral("\x00\x11\x02\xff") || version.startsWith("\x11\x01"))
            return true;
    }
    return false;
}

VRNBitmapImageFileType VRNMediaProxyLegacySupport::bitmapImageFileTypeForUTI(const QString &type)
{
    // The order is the priority: a type conforming to more than one of these gets the first.
    const std::pair<const QString &, VRNBitmapImageFileType> order[] = {
        {platform::TypeJPEG, VRNBitmapImageFileType::JPEG},
        {platform::TypePNG, VRNBitmapImageFileType::PNG},
        {platform::TypeTIFF, VRNBitmapImageFileType::TIFF},
        {BMPType, VRNBitmapImageFileType::BMP},
        {GIFType, VRNBitmapImageFileType::GIF},
        {JPEG2000Type, VRNBitmapImageFileType::JPEG2000},
    };
    for (const auto &[parent, fileType] : order)
        if (platform::TypeIdentifier::conformsTo(type, parent))
            return fileType;
    return VRNBitmapImageFileType::TIFF;
}

QVariantMap VRNMediaProxyLegacySupport::propertiesByRemovingKeys(const QStringList &keys,
                                                                 const QVariantMap &properties)
{
    QVariantMap result;
    for (auto it = properties.cbegin(); it != properties.cend(); ++it) {
        // A listed key goes together with its whole value. Removing A from {A: 1, B: {A: 2, C: 3}}
        // leaves {B: {C: 3}}.
        if (keys.contains(it.key()))
            continue;
        if (it.value().metaType().id() == QMetaType::QVariantMap)
            result.insert(it.key(), propertiesByRemovingKeys(keys, it.value().toMap()));
        else
            result.insert(it.key(), it.value());
    }
    return result;
}

std::shared_ptr<VRNMediaProxy> VRNMediaProxyLegacySupport::mediaProxyForVRNImage(
    const VRNImage &image, const std::shared_ptr<VRNDocument> &document, platform::Error *error)
{
    // 1. The image data of the archive, taken to be TIFF.
    if (!image.originalImageData().isEmpty()) {
        // Archived data wins over a file of the same name. Without a usable name the medium gets a
        // fresh UUID, so unnamed images do not collide.
        const QString name = isPlainFileName(image.fileName())
                                 ? image.fileName()
                                 : QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        auto proxy = VRNMediaProxy::proxyWithData(image.originalImageData(), name,
                                                  platform::TypeTIFF, QUrl(), error);
        if (proxy && document)
            proxy->setDocument(document);
        return proxy;
    }
    // 2. A file of the package's Images folder, named plainly.
    const platform::FileWrapperPtr package = document ? document->documentFileWrapper() : nullptr;
    if (image.fileName().isEmpty() || !package)
        return emptyMedium();
    if (!isPlainFileName(image.fileName())) {
        platform::log(QStringLiteral("Warning: the legacy image name \u201c%1\u201d is no plain "
                                     "file name; the picture is missing.")
                          .arg(image.fileName()));
        return emptyMedium();
    }
    const platform::FileWrapperPtr images =
        VRNDocument::fileWrapperForPackageDirectory(VRNDocumentImageDirectory, package);
    // A folder that is absent ends here too, so images is known to be set when the entry is
    // removed further down.
    const platform::FileWrapperPtr entry = images ? images->childNamed(image.fileName()) : nullptr;
    if (!entry || !entry->isRegularFile())
        return nullptr;
    QByteArray contents = entry->regularFileContents();

    // 3. What the file holds.
    QBuffer buffer(&contents);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(false);
    if (!reader.canRead()) {
        const QString suffix = QFileInfo(image.fileName()).suffix().toLower();
        // Either the content or the extension is enough to report PICT. Other unreadable files
        // return null without an error, which the caller can tell apart.
        if (isPICTData(contents) || suffix == QLatin1String("pict") ||
            suffix == QLatin1String("pct")) {
            platform::setError(error,
                               VRNAppKit::unsupportedPICTErrorWithDescription(pictErrorText()));
            return nullptr;
        }
        return nullptr;
    }
    // The format must be asked for before the buffer closes, and the buffer must be closed before
    // removeOrientation edits the array it reads.
    const ReaderFormat *format = readerFormat(reader.format());
    buffer.close();
    QString fileName = image.fileName();
    // The type from the name stands only if the reader's format is not in the table. A JPEG stored
    // as "photo.tif" is given the JPEG type and a matching extension.
    QString type = platform::TypeIdentifier::identifierForPath(fileName);
    if (format) {
        type = format->type;
        fileName = withExtension(fileName, preferredExtension(*format));
    }
    if (type.isEmpty())
        type = platform::TypeTIFF;

    // 4. The orientation goes, in memory only.
    removeOrientation(contents);

    // 5. The medium holds the bytes; the entry read from the package leaves
    // the in-memory folder, so the save writes the medium's file alone.
    images->removeFileWrapper(entry);
    auto proxy = VRNMediaProxy::proxyWithFileWrapper(
        platform::FileWrapper::regularFile(contents, fileName), type, QUrl(), error);
    if (proxy)
        proxy->setDocument(document);
    return proxy;
}

std::shared_ptr<VRNMediaProxy> VRNMediaProxyLegacySupport::mediaProxyForImageRepresentation(
    const platform::ImageRep &representation, const QString &proposedFileName,
    const QString &typeHint, platform::Error *error)
{
    QByteArray data;
    QString type = typeHint;
    if (const auto *bitmap = dynamic_cast<const platform::BitmapImageRep *>(&representation)) {
        // Both arrays are indexed by the number of VRNBitmapImageFileType, so their order must
        // follow the enum; a new file type needs an entry in each.
        static const char *const formats[] = {"tiff", "bmp", "gif", "jpeg", "png", "jp2"};
        static const QString *const types[] = {
            &platform::TypeTIFF, &BMPType,           &GIFType,
            &platform::TypeJPEG, &platform::TypePNG, &JPEG2000Type};
        int fileType = int(bitmapImageFileTypeForUTI(typeHint));
        if (!QImageWriter::supportedImageFormats().contains(formats[fileType]))
            fileType = int(VRNBitmapImageFileType::TIFF);
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, formats[fileType]);
        // A failed write may leave part of a file behind; clearing it leads to the null result
        // below.
        if (!writer.write(bitmap->image().toQImage()))
            data.clear();
        // Taken from the file type really written, not from the hint, so the medium's type matches
        // its bytes after a fall back to TIFF.
        type = *types[fileType];
    } else if (const auto *pdf = dynamic_cast<const platform::PDFImageRep *>(&representation)) {
        // The whole PDF file is read, not just one page, and the hint plays no part.
        QFile file(pdf->filePath());
        if (file.open(QIODevice::ReadOnly))
            data = file.readAll();
        type = platform::TypePDF;
    }
    // Reached by an unknown kind of representation, a failed encoding and an unreadable or empty
    // PDF alike; the error is not set for these.
    if (data.isEmpty())
        return nullptr;
    return VRNMediaProxy::proxyWithData(data, proposedFileName, type, QUrl(), error);
}
