#include "PropertyListBinary.h"

#include "ContainerIdentityTable.h"
#include "IntegerKeyTable.h"
#include "PropertyList.h"

#include <QDateTime>
#include <QHash>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <type_traits>
#include <unordered_map>
#include <vector>

// Layout of "bplist00": the 8-byte header, the objects, the offset table (one
// big-endian offset per object, offsetIntSize bytes each) and a 32-byte
// trailer: 6 unused bytes (the 6th is the sort version), offsetIntSize,
// objectRefSize, then the object count, the top object's number and the offset
// table's position, each as a big-endian 64-bit integer. An object starts with
// a marker byte, type in the high nibble:
//   0x08/0x09 false/true   0x1n integer of 2^n bytes   0x2n real of 2^n bytes
//   0x33 date (8-byte real, seconds since 2001-01-01 UTC)
//   0x4n data   0x5n ASCII string   0x6n UTF-16BE string (n = length in units)
//   0x8n UID of n+1 bytes   0xAn array   0xCn set   0xDn dictionary (n keys,
//   then n values, as object references of objectRefSize bytes)
// A count of 15 or more is written as nibble 0xF followed by an integer object.

namespace platform::propertylist {

namespace {

constexpr char Header[] = "bplist00";

quint64 readBigEndian(const uchar *p, int size)
{
    quint64 value = 0;
    for (int i = 0; i < size; ++i)
        value = (value << 8) | p[i];
    return value;
}

QDateTime dateFromReferenceSeconds(double seconds, bool *ok)
{
    // Beyond a few hundred thousand years QDateTime cannot hold the date.
    constexpr double Limit = 1.0e13;
    if (!std::isfinite(seconds) || std::fabs(seconds) > Limit) {
        *ok = false;
        return {};
    }
    *ok = true;
    const qint64 ms = std::llround((seconds + double(ReferenceDateOffsetSeconds)) * 1000.0);
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

class BinaryReader
{
public:
    explicit BinaryReader(const QByteArray &data)
        : m_data(reinterpret_cast<const uchar *>(data.constData())), m_size(quint64(data.size()))
    {
    }

    QVariant parse(QString *reason)
    {
        QVariant result;
        int height = 0;
        if (!parseTrailer() || !readObject(m_topObject, 0, &result, &height)) {
            if (reason)
                *reason = m_reason;
            return {};
        }
        return result;
    }

    // Reads the top dictionary and the array under listKey without a map per
    // element of the array; *shaped is false (and nothing read) when the
    // list is not of that shape.
    bool parseArchive(const QString &listKey, ReadArchive *archive, bool *shaped, QString *reason)
    {
        *shaped = false;
        const bool ok = parseTrailer() && readArchive(listKey, archive, shaped);
        if (!ok && reason)
            *reason = m_reason;
        return ok;
    }

private:
    // The offset of an object that is neither read nor being read, checked
    // as readObject checks it; 0 when it is read or being read (or already
    // failed).
    quint64 unreadObjectOffset(quint64 index)
    {
        if (index >= m_objectCount || m_state[index] != Unread)
            return 0;
        const quint64 offset =
            readBigEndian(m_data + m_tableOffset + index * quint64(m_offsetSize), m_offsetSize);
        if (offset < HeaderSize || offset >= m_tableOffset)
            return 0;
        return offset;
    }

    // The count and position of the references of a dictionary or array
    // at offset (whose marker says which).
    bool containerReferences(quint64 offset, quint64 *count, quint64 *pos)
    {
        const uchar marker = m_data[offset];
        *pos = offset + 1;
        if (!readCount(offset, *pos, marker & 0x0F, count))
            return false;
        if ((marker >> 4) == 0xD) {
            if (*count > std::numeric_limits<quint64>::max() / 2)
                return failAt(offset,
                              QStringLiteral("%1 references run past the objects").arg(*count));
            return haveReferences(offset, *pos, *count * 2);
        }
        return haveReferences(offset, *pos, *count);
    }

    bool readKey(quint64 offset, quint64 index, int depth, QString *key)
    {
        // Keys repeat from dictionary to dictionary: one read before is
        // taken from the cache without a copy of its QVariant.
        if (index < m_objectCount && m_state[index] == Read) {
            if (depth + m_height[index] > PropertyList::MaximumDepth)
                return failTooDeep();
            const QVariant &cached = m_cache[index];
            if (cached.data_ptr().typeId() != QMetaType::QString)
                return failAt(offset, QStringLiteral("a dictionary key is not a string"));
            *key = *static_cast<const QString *>(cached.constData());
            return true;
        }
        QVariant value;
        int height = 0;
        if (!readObject(index, depth, &value, &height))
            return false;
        if (value.userType() != QMetaType::QString)
            return failAt(offset, QStringLiteral("a dictionary key is not a string"));
        *key = *static_cast<const QString *>(value.constData());
        return true;
    }

    bool readArchive(const QString &listKey, ReadArchive *archive, bool *shaped)
    {
        const quint64 topOffset = unreadObjectOffset(m_topObject);
        if (!topOffset || (m_data[topOffset] >> 4) != 0xD)
            return true;
        quint64 count = 0;
        quint64 pos = 0;
        if (!containerReferences(topOffset, &count, &pos))
            return false;
        m_state[m_topObject] = Reading;
        std::vector<QString> keys(count);
        qsizetype listPosition = -1;
        for (quint64 i = 0; i < count; ++i) {
            if (!readKey(topOffset, referenceAt(pos, i), 1, &keys[i]))
                return false;
            if (keys[i] == listKey)
                listPosition = listPosition < 0 ? qsizetype(i) : count; // twice: not shaped
        }
        if (listPosition < 0 || quint64(listPosition) >= count)
            return resetToUnread();
        const quint64 listIndex = referenceAt(pos, count + quint64(listPosition));
        const quint64 listOffset = unreadObjectOffset(listIndex);
        if (!listOffset || (m_data[listOffset] >> 4) != 0xA)
            return resetToUnread();
        *shaped = true;
        for (quint64 i = 0; i < count; ++i) {
            if (qsizetype(i) == listPosition) {
                if (!readEntries(listIndex, listOffset, archive))
                    return false;
                continue;
            }
            QVariant value;
            int height = 0;
            if (!readObject(referenceAt(pos, count + i), 1, &value, &height))
                return false;
            archive->topLevel.insert(archive->topLevel.cend(), keys[i], std::move(value));
        }
        return true;
    }

    // Only the keys of the top dictionary were read: they stay read, the rest
    // is read as any list.
    bool resetToUnread()
    {
        m_state[m_topObject] = Unread;
        return true;
    }

    bool readEntries(quint64 listIndex, quint64 listOffset, ReadArchive *archive)
    {
        quint64 count = 0;
        quint64 pos = 0;
        if (!containerReferences(listOffset, &count, &pos))
            return false;
        m_state[listIndex] = Reading;
        archive->elements.resize(count);
        archive->entries.resize(count);
        archive->isDictionary.assign(count, false);
        reservePairs(count, pos, archive);
        // An entry listed twice is read once.
        constexpr std::size_t NotListed = ~std::size_t(0);
        std::vector<std::size_t> listedAt(m_objectCount, NotListed);
        for (quint64 i = 0; i < count; ++i) {
            const quint64 index = referenceAt(pos, i);
            if (index < m_objectCount && listedAt[index] != NotListed) {
                const std::size_t first = listedAt[index];
                archive->elements[i] = archive->elements[first];
                archive->entries[i] = archive->entries[first];
                archive->isDictionary[i] = archive->isDictionary[first];
                continue;
            }
            const quint64 offset = unreadObjectOffset(index);
            if (offset && (m_data[offset] >> 4) == 0xD) {
                if (!readEntry(index, offset, archive, i))
                    return false;
            } else {
                QVariant value;
                int height = 0;
                if (!readObject(index, 2, &value, &height))
                    return false;
                if (value.userType() == QMetaType::QVariantMap) {
                    const auto &map = *static_cast<const QVariantMap *>(value.constData());
                    archive->entries[i] = {archive->pairs.size(), std::size_t(map.size())};
                    for (auto it = map.cbegin(); it != map.cend(); ++it)
                        archive->pairs.emplace_back(it.key(), it.value());
                    archive->isDictionary[i] = true;
                } else {
                    archive->elements[i] = std::move(value);
                }
            }
            listedAt[index] = i;
        }
        return true;
    }

    // Reserves room for the pairs of the list's dictionaries, each counted
    // once however often it is listed, so that the pairs are not moved as
    // they are read. What a dictionary claims is checked as reading checks
    // it (a claim that does not fit the data counts nothing; reading then
    // fails on it), and the room is never more than the data can hold
    // without two objects sharing their bytes.
    void reservePairs(quint64 count, quint64 pos, ReadArchive *archive)
    {
        std::vector<bool> counted(m_objectCount, false);
        quint64 pairs = 0;
        for (quint64 i = 0; i < count; ++i) {
            const quint64 index = referenceAt(pos, i);
            const quint64 offset = unreadObjectOffset(index);
            if (!offset || (m_data[offset] >> 4) != 0xD || counted[index])
                continue;
            counted[index] = true;
            quint64 size = 0;
            quint64 at = offset + 1;
            if (!readCount(offset, at, m_data[offset] & 0x0F, &size) ||
                size > std::numeric_limits<quint64>::max() / 2 || !referencesFit(at, size * 2)) {
                m_reason.clear();
                continue;
            }
            pairs += size;
        }
        const quint64 room = (m_tableOffset - HeaderSize) / (2 * quint64(m_refSize));
        archive->pairs.reserve(archive->pairs.size() + std::size_t(std::min(pairs, room)));
    }

    // A dictionary of the list as pairs; the dictionary is being read while
    // its values are, so a value that leads back to it is refused.
    bool readEntry(quint64 index, quint64 offset, ReadArchive *archive, quint64 position)
    {
        constexpr int Depth = 2; // the top dictionary, the list, the entry
        quint64 count = 0;
        quint64 pos = 0;
        if (!containerReferences(offset, &count, &pos))
            return false;
        m_state[index] = Reading;
        const std::size_t first = archive->pairs.size();
        for (quint64 i = 0; i < count; ++i) {
            QString key;
            if (!readKey(offset, referenceAt(pos, i), Depth + 1, &key))
                return false;
            const quint64 valueIndex = referenceAt(pos, count + i);
            if (valueIndex < m_objectCount && m_state[valueIndex] == Read) {
                // Shared values (class references, repeated strings and
                // numbers) are copied from the cache straight into place.
                if (Depth + 1 + m_height[valueIndex] > PropertyList::MaximumDepth)
                    return failTooDeep();
                archive->pairs.emplace_back(std::move(key), m_cache[valueIndex]);
                continue;
            }
            QVariant value;
            int height = 0;
            if (!readObject(valueIndex, Depth + 1, &value, &height))
                return false;
            archive->pairs.emplace_back(std::move(key), std::move(value));
        }
        // A value elsewhere that refers to the dictionary reads it as a map.
        m_state[index] = Unread;
        archive->entries[position] = {first, archive->pairs.size() - first};
        archive->isDictionary[position] = true;
        return true;
    }

    bool fail(const QString &reason)
    {
        m_reason = reason;
        return false;
    }
    bool failAt(quint64 offset, const QString &reason)
    {
        return fail(QStringLiteral("object at offset %1: %2").arg(offset).arg(reason));
    }

    bool parseTrailer()
    {
        if (m_size < HeaderSize + 1 + 1 + TrailerSize)
            return fail(QStringLiteral("the data is too short for a binary property list"));
        if (std::memcmp(m_data, Header, HeaderSize) != 0)
            return fail(QStringLiteral("the header is not \"bplist00\""));
        const uchar *trailer = m_data + m_size - TrailerSize;
        m_offsetSize = trailer[6];
        m_refSize = trailer[7];
        m_objectCount = readBigEndian(trailer + 8, 8);
        m_topObject = readBigEndian(trailer + 16, 8);
        m_tableOffset = readBigEndian(trailer + 24, 8);
        const quint64 trailerStart = m_size - TrailerSize;
        if (m_offsetSize < 1 || m_offsetSize > 8)
            return fail(QStringLiteral("offset size %1 is not 1 to 8").arg(m_offsetSize));
        if (m_refSize < 1 || m_refSize > 8)
            return fail(QStringLiteral("object reference size %1 is not 1 to 8").arg(m_refSize));
        if (m_tableOffset <= HeaderSize || m_tableOffset >= trailerStart)
            return fail(QStringLiteral("the offset table position %1 is outside the data")
                            .arg(m_tableOffset));
        if (m_objectCount == 0 ||
            m_objectCount > (trailerStart - m_tableOffset) / quint64(m_offsetSize))
            return fail(QStringLiteral("the object count %1 does not fit the offset table")
                            .arg(m_objectCount));
        if (m_topObject >= m_objectCount)
            return fail(QStringLiteral("the top object %1 is not among the %2 objects")
                            .arg(m_topObject)
                            .arg(m_objectCount));
        // One entry per object; the object count is bounded by the table's
        // size, so this is bounded by the size of the data.
        m_cache.resize(m_objectCount);
        m_state.assign(m_objectCount, Unread);
        m_height.assign(m_objectCount, 0);
        return true;
    }

    // Whether [pos, pos + length) lies inside the object area.
    bool available(quint64 pos, quint64 length) const
    {
        return pos <= m_tableOffset && length <= m_tableOffset - pos;
    }

    bool readCount(quint64 offset, quint64 &pos, uchar nibble, quint64 *count)
    {
        if (nibble != 0x0F) {
            *count = nibble;
            return true;
        }
        if (!available(pos, 1))
            return failAt(offset, QStringLiteral("the count runs past the objects"));
        const uchar marker = m_data[pos++];
        if ((marker >> 4) != 0x1 || (marker & 0x0F) > 3)
            return failAt(offset, QStringLiteral("the count is not an integer"));
        const int size = 1 << (marker & 0x0F);
        if (!available(pos, quint64(size)))
            return failAt(offset, QStringLiteral("the count runs past the objects"));
        *count = readBigEndian(m_data + pos, size);
        pos += quint64(size);
        return true;
    }

    // Checks that count references of m_refSize bytes follow at pos.
    bool referencesFit(quint64 pos, quint64 count) const
    {
        const quint64 room = pos <= m_tableOffset ? m_tableOffset - pos : 0;
        return count <= room / quint64(m_refSize);
    }

    // Checks that count references follow at pos, and counts them as read.
    // Each object is read once (the top dictionary and an archive's entries
    // at most twice), so the references read stay within what the object
    // area holds; objects whose offsets point at the same bytes would each
    // be read in full, far more than the data holds, and fail instead.
    bool haveReferences(quint64 offset, quint64 pos, quint64 count)
    {
        if (!referencesFit(pos, count))
            return failAt(offset, QStringLiteral("%1 references run past the objects").arg(count));
        m_referencesRead += count;
        if (m_referencesRead > 4 * (m_tableOffset / quint64(m_refSize)) + 1024)
            return failAt(offset, QStringLiteral("objects share their bytes: more references "
                                                 "are read than the data holds"));
        return true;
    }

    quint64 referenceAt(quint64 pos, quint64 i) const
    {
        return readBigEndian(m_data + pos + i * quint64(m_refSize), m_refSize);
    }

    bool failTooDeep()
    {
        return fail(QStringLiteral("containers are nested more than %1 deep")
                        .arg(PropertyList::MaximumDepth));
    }

    // Reads the object at the given nesting depth; *height receives how deep
    // containers nest inside it (0 for anything but a container). An object
    // referenced again is shared, not read again, but its nesting still
    // counts where the new reference puts it.
    bool readObject(quint64 index, int depth, QVariant *out, int *height)
    {
        if (index >= m_objectCount)
            return fail(QStringLiteral("object reference %1 is out of range (%2 objects)")
                            .arg(index)
                            .arg(m_objectCount));
        if (m_state[index] == Read) {
            if (depth + m_height[index] > PropertyList::MaximumDepth)
                return failTooDeep();
            *out = m_cache[index];
            *height = m_height[index];
            return true;
        }
        if (m_state[index] == Reading)
            return fail(QStringLiteral("object %1 contains itself").arg(index));
        if (depth > PropertyList::MaximumDepth)
            return failTooDeep();
        const quint64 offset =
            readBigEndian(m_data + m_tableOffset + index * quint64(m_offsetSize), m_offsetSize);
        if (offset < HeaderSize || offset >= m_tableOffset)
            return fail(QStringLiteral("object %1 has offset %2, outside the objects")
                            .arg(index)
                            .arg(offset));
        m_state[index] = Reading;
        QVariant value;
        *height = 0;
        if (!readAt(offset, depth, &value, height))
            return false;
        m_state[index] = Read;
        m_height[index] = qint16(*height);
        m_cache[index] = value;
        *out = std::move(value);
        return true;
    }

    bool readAt(quint64 offset, int depth, QVariant *out, int *height)
    {
        const uchar marker = m_data[offset];
        const uchar nibble = marker & 0x0F;
        quint64 pos = offset + 1;
        switch (marker >> 4) {
        case 0x0:
            if (marker == 0x08 || marker == 0x09) {
                *out = QVariant(marker == 0x09);
                return true;
            }
            return failAt(offset, QStringLiteral("marker 0x%1 is not supported")
                                      .arg(marker, 2, 16, QLatin1Char('0')));
        case 0x1: {
            if (nibble > 4)
                return failAt(offset,
                              QStringLiteral("integer size 2^%1 is not supported").arg(nibble));
            const int size = 1 << nibble;
            if (!available(pos, quint64(size)))
                return failAt(offset, QStringLiteral("the integer runs past the objects"));
            if (size == 16) {
                const quint64 high = readBigEndian(m_data + pos, 8);
                const quint64 low = readBigEndian(m_data + pos + 8, 8);
                if (high == 0) {
                    *out = low > quint64(std::numeric_limits<qint64>::max())
                               ? QVariant(low)
                               : QVariant(qint64(low));
                    return true;
                }
                if (high == ~quint64(0) && (low >> 63) == 1) {
                    *out = QVariant(qint64(low));
                    return true;
                }
                return failAt(offset, QStringLiteral("the integer is too large"));
            }
            const quint64 raw = readBigEndian(m_data + pos, size);
            // 1, 2 and 4-byte integers are unsigned, 8-byte ones signed.
            *out = QVariant(qint64(raw));
            return true;
        }
        case 0x2: {
            if (nibble == 2 && available(pos, 4)) {
                const quint32 bits = quint32(readBigEndian(m_data + pos, 4));
                float f;
                std::memcpy(&f, &bits, 4);
                *out = QVariant(double(f));
                return true;
            }
            if (nibble == 3 && available(pos, 8)) {
                const quint64 bits = readBigEndian(m_data + pos, 8);
                double d;
                std::memcpy(&d, &bits, 8);
                *out = QVariant(d);
                return true;
            }
            return failAt(offset, QStringLiteral("the real is malformed"));
        }
        case 0x3: {
            if (marker != 0x33 || !available(pos, 8))
                return failAt(offset, QStringLiteral("the date is malformed"));
            const quint64 bits = readBigEndian(m_data + pos, 8);
            double seconds;
            std::memcpy(&seconds, &bits, 8);
            bool ok = false;
            const QDateTime date = dateFromReferenceSeconds(seconds, &ok);
            if (!ok)
                return failAt(offset, QStringLiteral("the date is out of range"));
            *out = QVariant(date);
            return true;
        }
        case 0x4:
        case 0x5:
        case 0x6: {
            quint64 count = 0;
            if (!readCount(offset, pos, nibble, &count))
                return false;
            const bool wide = (marker >> 4) == 0x6;
            const quint64 room = pos <= m_tableOffset ? m_tableOffset - pos : 0;
            if (count > (wide ? room / 2 : room) ||
                count > quint64(std::numeric_limits<int>::max() / 2))
                return failAt(offset,
                              QStringLiteral("a length of %1 runs past the objects").arg(count));
            const char *bytes = reinterpret_cast<const char *>(m_data + pos);
            if ((marker >> 4) == 0x4) {
                *out = QVariant(QByteArray(bytes, qsizetype(count)));
            } else if (!wide) {
                *out = QVariant(QString::fromLatin1(bytes, qsizetype(count)));
            } else {
                QString text(qsizetype(count), Qt::Uninitialized);
                QChar *units = text.data();
                for (quint64 i = 0; i < count; ++i)
                    units[i] =
                        QChar(char16_t((m_data[pos + 2 * i] << 8) | m_data[pos + 2 * i + 1]));
                *out = QVariant(text);
            }
            return true;
        }
        case 0x8: {
            const int size = nibble + 1;
            if (size > 8 || !available(pos, quint64(size)))
                return failAt(offset, QStringLiteral("the UID is malformed"));
            *out = QVariant::fromValue(PropertyListUID{readBigEndian(m_data + pos, size)});
            return true;
        }
        case 0xA:
        case 0xC: {
            quint64 count = 0;
            if (!readCount(offset, pos, nibble, &count) || !haveReferences(offset, pos, count))
                return false;
            QVariantList list;
            list.reserve(qsizetype(count));
            for (quint64 i = 0; i < count; ++i) {
                QVariant element;
                int elementHeight = 0;
                if (!readObject(referenceAt(pos, i), depth + 1, &element, &elementHeight))
                    return false;
                *height = std::max(*height, elementHeight + 1);
                list.append(std::move(element));
            }
            *out = QVariant(std::move(list));
            return true;
        }
        case 0xD: {
            quint64 count = 0;
            if (!readCount(offset, pos, nibble, &count))
                return false;
            if (count > std::numeric_limits<quint64>::max() / 2 ||
                !haveReferences(offset, pos, count * 2))
                return false;
            // Built as the standard map under QVariantMap, without a check
            // for sharing per key.
            std::map<QString, QVariant> map;
            for (quint64 i = 0; i < count; ++i) {
                QVariant key;
                QVariant value;
                int keyHeight = 0;
                int valueHeight = 0;
                if (!readObject(referenceAt(pos, i), depth + 1, &key, &keyHeight))
                    return false;
                if (key.userType() != QMetaType::QString)
                    return failAt(offset, QStringLiteral("a dictionary key is not a string"));
                if (!readObject(referenceAt(pos, count + i), depth + 1, &value, &valueHeight))
                    return false;
                *height = std::max(*height, valueHeight + 1);
                // Writers store keys in order, so the end is the place to look first.
                map.insert_or_assign(map.end(), *static_cast<const QString *>(key.constData()),
                                     std::move(value));
            }
            *out = QVariant(QVariantMap(std::move(map)));
            return true;
        }
        default:
            return failAt(offset, QStringLiteral("marker 0x%1 is not a known object type")
                                      .arg(marker, 2, 16, QLatin1Char('0')));
        }
    }

    enum State : uchar { Unread, Reading, Read };

    const uchar *m_data;
    quint64 m_size;
    int m_offsetSize = 0;
    int m_refSize = 0;
    quint64 m_objectCount = 0;
    quint64 m_topObject = 0;
    quint64 m_tableOffset = 0;
    std::vector<QVariant> m_cache;
    std::vector<uchar> m_state;
    std::vector<qint16> m_height; // of each object read, at most MaximumDepth
    quint64 m_referencesRead = 0;
    QString m_reason;
};

// FNV-1a over the UTF-16 units: the writer looks up every key of every
// dictionary, and most are short.
struct StringHash
{
    std::size_t operator()(const QString &text) const noexcept
    {
        quint64 hash = 14695981039346656037ull;
        const char16_t *units = reinterpret_cast<const char16_t *>(text.constData());
        for (qsizetype i = 0, n = text.size(); i < n; ++i) {
            hash ^= units[i];
            hash *= 1099511628211ull;
        }
        return std::size_t(hash);
    }
};

// The bytes a writer has written: a QByteArray used as a buffer whose length
// is kept apart, so that appending a byte is a store and a count, and the
// buffer grows by doubling.
class WriterOutput
{
public:
    qsizetype size() const { return m_size; }
    char *data() { return m_base; }
    void reserve(qsizetype capacity)
    {
        if (capacity > m_capacity)
            grow(capacity);
    }
    // Room for count more bytes, written by the caller.
    char *room(qsizetype count)
    {
        if (m_size + count > m_capacity) [[unlikely]]
            grow(std::max(m_size + count, 2 * m_capacity));
        char *at = m_base + m_size;
        m_size += count;
        return at;
    }
    void resize(qsizetype size)
    {
        reserve(size);
        m_size = size;
    }
    void append(char byte) { *room(1) = byte; }
    void append(const char *bytes, qsizetype count)
    {
        if (count > 0)
            std::memcpy(room(count), bytes, std::size_t(count));
    }
    void append(const QByteArray &bytes) { append(bytes.constData(), bytes.size()); }
    void append(qsizetype count, char byte)
    {
        if (count > 0)
            std::memset(room(count), byte, std::size_t(count));
    }
    // The bytes written. The room left over is given back when it is more
    // than what was written; less is kept (pages never written take no
    // memory), which spares copying a large archive once more.
    QByteArray take()
    {
        m_bytes.truncate(m_size);
        if (m_capacity > 2 * m_size)
            m_bytes.squeeze();
        m_base = nullptr;
        m_size = m_capacity = 0;
        return std::move(m_bytes);
    }

private:
    void grow(qsizetype capacity)
    {
        m_bytes.resize(capacity); // the new bytes are left uninitialised
        m_base = m_bytes.data();
        m_capacity = capacity;
    }

    QByteArray m_bytes;
    char *m_base = nullptr;
    qsizetype m_size = 0;
    qsizetype m_capacity = 0;
};

// Writes in two passes: the first numbers the objects (top first, then
// depth-first) and writes every leaf at once, since leaves hold no references;
// once the count of objects fixes the reference size, the containers follow.
// Equal strings, numbers, dates, booleans and UIDs become one object, and so
// does an array or dictionary that the value holds in several places (Qt's
// containers share their data when copied): a list that a reader shared, or
// built by reusing one container, is written as often as it is stored, not as
// often as it is reached.
class BinaryWriter
{
public:
    QByteArray write(const QVariant &value, QString *reason)
    {
        begin();
        if (!add(value, 0)) {
            if (reason)
                *reason = m_reason;
            return {};
        }
        return finish(reason);
    }

    QByteArray writeArchive(const QVariantMap &topLevel, const QString &topKey,
                            const QString &listKey, const QVariant &first,
                            const ArchiveEntries &archive, QString *reason,
                            const ArchiveValueCounts &counts)
    {
        begin();
        m_archive = &archive;
        const std::vector<ArchivedEntry> &entries = archive.entries;
        // Each entry is a container, and so is each array and dictionary in
        // the values; each pair and element takes up to two references and
        // at most a leaf of a few bytes (leaves repeat, so half of them is a
        // fair guess). Reserving it all at once spares copying the tables as
        // they grow; the output shrinks to its size at the end.
        const std::size_t items = archive.pairCount + counts.elements;
        m_containers.reserve(entries.size() + counts.containers + 16);
        m_sharedContainers = counts.shared;
        if (!m_sharedContainers)
            m_containerObjects.reserve(counts.containers);
        // Entries refer to each other by their numbers: one UID object each.
        m_uidObjects.assign(entries.size(), NoObject);
        m_keyObjectsByNumber.assign(archive.keys.size(), NoObject);
        growReferences(2 * items + entries.size() + 64);
        m_offsets.reserve(entries.size() + counts.containers + items / 2 + 64);
        m_out.reserve(qsizetype(16 * items) + (1 << 16));
        m_strings.reserve(archive.strings.size() / 2 + archive.keys.size() + 64);
        const quint64 count = quint64(topLevel.size()) + 2;
        const Slot slot = reserve(0xD0, count);
        quint64 i = 0;
        bool ok = true;
        quint64 ref = 0;
        for (auto it = topLevel.cbegin(); ok && it != topLevel.cend(); ++it, ++i) {
            m_refs[slot.firstRef + i] = addString(it.key());
            ok = add(it.value(), 1, &ref);
            m_refs[slot.firstRef + count + i] = ref;
        }
        m_refs[slot.firstRef + i] = addString(topKey);
        ok = ok && addArchivedPairs(archive.top.data(), archive.top.size(), 1, &ref);
        m_refs[slot.firstRef + count + i] = ref;
        ++i;
        m_refs[slot.firstRef + i] = addString(listKey);
        const Slot list = reserve(0xA0, std::max<quint64>(entries.size(), 1));
        m_refs[slot.firstRef + count + i] = list.index;
        ok = ok && add(first, 2, &ref);
        m_refs[list.firstRef] = ref;
        for (std::size_t j = 1; ok && j < entries.size(); ++j) {
            ok = addArchivedPairs(entries[j].pairs, entries[j].count, 2, &ref);
            m_refs[list.firstRef + j] = ref;
        }
        if (!ok) {
            if (reason)
                *reason = m_reason;
            return {};
        }
        return finish(reason);
    }

private:
    struct Slot
    {
        quint64 index;
        quint64 firstRef;
    };

    void begin()
    {
        m_out.reserve(1 << 16);
        m_out.append(Header, HeaderSize);
    }

    QByteArray finish(QString *reason)
    {
        const quint64 count = m_offsets.size();
        // References are kept in 32 bits (far more objects than memory holds).
        if (count > std::numeric_limits<Ref>::max()) {
            if (reason)
                *reason = QStringLiteral("a property list cannot hold more than %1 objects")
                              .arg(std::numeric_limits<Ref>::max());
            return {};
        }
        m_refSize = sizeFor(count);
        // The containers' size is known now: one resize, then plain stores.
        quint64 containerBytes = 0;
        for (const Container &container : m_containers)
            containerBytes +=
                markerSize(container.count) + container.refCount() * quint64(m_refSize);
        qsizetype at = m_out.size();
        m_out.resize(at + qsizetype(containerBytes));
        // The containers' references lie in m_refs in the order of the
        // containers; all of them have the same size.
        switch (m_refSize) {
        case 1:
            at = writeContainers<quint8>(at);
            break;
        case 2:
            at = writeContainers<quint16>(at);
            break;
        default:
            at = writeContainers<quint32>(at);
            break;
        }
        const quint64 tableOffset = quint64(m_out.size());
        const int offsetSize = sizeFor(tableOffset);
        m_out.resize(m_out.size() + qsizetype(count) * offsetSize);
        writeBigEndian(m_out.data() + tableOffset, m_offsets.data(), count, offsetSize);
        m_out.append(6, '\0');
        m_out.append(char(offsetSize));
        m_out.append(char(m_refSize));
        appendBigEndian(count, 8);
        appendBigEndian(0, 8); // the top object is object 0
        appendBigEndian(tableOffset, 8);
        return m_out.take();
    }

    // Writes every container from at on, its references in Unit's size;
    // gives where they end.
    template <typename Unit> qsizetype writeContainers(qsizetype at)
    {
        const Ref *refs = m_refs.get();
        char *out = m_out.data();
        for (const Container &container : m_containers) {
            m_offsets[container.index] = quint64(at);
            at += writeMarker(out + at, container.marker, container.count);
            const quint64 count = container.refCount();
            char *to = out + at;
            for (quint64 i = 0; i < count; ++i) {
                const Unit unit = qToBigEndian(Unit(refs[i]));
                std::memcpy(to + i * sizeof(Unit), &unit, sizeof(Unit));
            }
            at += qsizetype(count * sizeof(Unit));
            refs += count;
        }
        return at;
    }

    // Bytes of a container's marker and count.
    static quint64 markerSize(quint64 count)
    {
        return count < 15 ? 1 : 2 + quint64(sizeFor(count));
    }

    // Writes what appendMarker appends; gives the bytes written.
    static qsizetype writeMarker(char *out, uchar type, quint64 count)
    {
        if (count < 15) {
            out[0] = char(type | uchar(count));
            return 1;
        }
        out[0] = char(type | 0x0F);
        const int size = sizeFor(count);
        out[1] = char(0x10 | (size == 1 ? 0 : size == 2 ? 1 : size == 4 ? 2 : 3));
        writeBigEndian(out + 2, &count, 1, size);
        return 2 + size;
    }

    // Writes count values of size bytes each, big-endian; gives the bytes.
    template <typename Value>
    static qsizetype writeBigEndian(char *out, const Value *values, quint64 count, int size)
    {
        auto put = [&](auto width) {
            constexpr int Size = decltype(width)::value;
            using Unit = std::conditional_t<
                Size == 1, quint8,
                std::conditional_t<Size == 2, quint16,
                                   std::conditional_t<Size == 4, quint32, quint64>>>;
            for (quint64 i = 0; i < count; ++i) {
                const Unit unit = qToBigEndian(Unit(values[i]));
                std::memcpy(out + i * Size, &unit, Size);
            }
        };
        switch (size) {
        case 1:
            put(std::integral_constant<int, 1>());
            break;
        case 2:
            put(std::integral_constant<int, 2>());
            break;
        case 4:
            put(std::integral_constant<int, 4>());
            break;
        default:
            put(std::integral_constant<int, 8>());
            break;
        }
        return qsizetype(count) * size;
    }

    // Numbers a container now; its references are filled in by the caller
    // and it is written by finish().
    Slot reserve(uchar marker, quint64 count)
    {
        const quint64 index = m_offsets.size();
        m_offsets.push_back(0);
        const quint64 first = m_refCount;
        m_containers.push_back({index, count, marker});
        const quint64 refs = marker == 0xD0 ? 2 * count : count;
        if (first + refs > m_refCapacity) [[unlikely]]
            growReferences(std::max<std::size_t>(first + refs, 2 * m_refCapacity));
        m_refCount = first + refs;
        return {index, first};
    }

    // Room for at least size references in all, left uninitialised: only
    // the first m_refCount are in use, and the caller fills in each one.
    void growReferences(std::size_t size)
    {
        if (size <= m_refCapacity)
            return;
        std::unique_ptr<Ref[]> refs(new Ref[size]);
        if (m_refCount > 0)
            std::memcpy(refs.get(), m_refs.get(), std::size_t(m_refCount) * sizeof(Ref));
        m_refs = std::move(refs);
        m_refCapacity = size;
    }

    // An entry of a keyed archive: written as a dictionary of its pairs
    // would be, with the same objects in the same order.
    bool addArchivedPairs(const ArchivedPair *pairs, std::size_t size, int depth, quint64 *index)
    {
        const quint64 count = quint64(size);
        const Slot slot = reserve(0xD0, count);
        *index = slot.index;
        m_deepest = std::max(m_deepest, depth + 1);
        for (quint64 i = 0; i < count; ++i) {
            const ArchivedPair &pair = pairs[i];
            m_refs[slot.firstRef + i] = addKeyNumber(pair.key);
            quint64 element;
            // The kinds most pairs are of, without a call.
            if (pair.kind == ArchivedPair::Uid)
                element = addUid(pair.payload);
            else if (pair.kind == ArchivedPair::Real)
                element = addRealBits(pair.payload, 0x23, m_reals);
            else if (!addArchivedValue(pair, depth + 1, &element))
                return false;
            m_refs[slot.firstRef + count + i] = element;
        }
        return true;
    }

    bool addArchivedValue(const ArchivedPair &pair, int depth, quint64 *index)
    {
        const ArchiveEntries &archive = *m_archive;
        switch (pair.kind) {
        case ArchivedPair::Uid:
            *index = addUid(pair.payload);
            return true;
        case ArchivedPair::Integer:
            *index = addInteger(qint64(pair.payload));
            return true;
        case ArchivedPair::Real:
            *index = addRealBits(pair.payload, 0x23, m_reals);
            return true;
        case ArchivedPair::Boolean:
            *index = addBool(pair.payload != 0);
            return true;
        case ArchivedPair::String:
            *index = addStringValue(archive.strings[pair.payload]);
            return true;
        case ArchivedPair::Bytes:
            *index = addBytes(archive.bytes[pair.payload]);
            return true;
        case ArchivedPair::Variant:
            return add(archive.variants[pair.payload], depth, index);
        case ArchivedPair::UidArray: {
            // Written as a list of UIDs made for this pair alone (never shared).
            const quint64 *refs = archive.references.data() + pair.payload;
            const quint64 count = refs[0];
            const Slot slot = reserve(0xA0, count);
            *index = slot.index;
            if (count > 0)
                m_deepest = std::max(m_deepest, depth + 1);
            for (quint64 i = 0; i < count; ++i)
                m_refs[slot.firstRef + i] = addUid(refs[1 + i]);
            return true;
        }
        case ArchivedPair::UidDictionary: {
            const quint64 *refs = archive.references.data() + pair.payload;
            const quint64 count = refs[0];
            const Slot slot = reserve(0xD0, count);
            *index = slot.index;
            if (count > 0)
                m_deepest = std::max(m_deepest, depth + 1);
            for (quint64 i = 0; i < count; ++i) {
                m_refs[slot.firstRef + i] = addKeyNumber(quint32(refs[1 + 2 * i]));
                m_refs[slot.firstRef + count + i] = addUid(refs[2 + 2 * i]);
            }
            return true;
        }
        }
        return fail(QStringLiteral("an archived value of an unknown kind"));
    }

    quint64 addKeyNumber(quint32 key)
    {
        quint64 &known = m_keyObjectsByNumber[key];
        if (known == NoObject)
            known = addString(m_archive->keys[key]);
        return known;
    }

    struct Container
    {
        quint64 index;
        quint64 count; // elements, or key-value pairs
        uchar marker;
        quint64 refCount() const { return marker == 0xD0 ? count * 2 : count; }
    };

    static int sizeFor(quint64 value)
    {
        if (value <= 0xFF)
            return 1;
        if (value <= 0xFFFF)
            return 2;
        if (value <= 0xFFFFFFFFull)
            return 4;
        return 8;
    }

    void appendBigEndian(quint64 value, int size)
    {
        char bytes[8];
        for (int i = size - 1; i >= 0; --i) {
            bytes[i] = char(value & 0xFF);
            value >>= 8;
        }
        m_out.append(bytes, size);
    }

    void appendMarker(uchar type, quint64 count)
    {
        if (count < 15) {
            m_out.append(char(type | uchar(count)));
            return;
        }
        m_out.append(char(type | 0x0F));
        appendInteger(count);
    }

    void appendInteger(quint64 value)
    {
        if (value <= 0xFF) {
            m_out.append(char(0x10));
            appendBigEndian(value, 1);
        } else if (value <= 0xFFFF) {
            m_out.append(char(0x11));
            appendBigEndian(value, 2);
        } else if (value <= 0xFFFFFFFFull) {
            m_out.append(char(0x12));
            appendBigEndian(value, 4);
        } else {
            m_out.append(char(0x13));
            appendBigEndian(value, 8);
        }
    }

    quint64 newLeaf()
    {
        const quint64 index = m_offsets.size();
        m_offsets.push_back(quint64(m_out.size()));
        return index;
    }

    bool fail(const QString &reason)
    {
        m_reason = reason;
        return false;
    }

    // Gives the object number of the value through *index (when not null).
    bool add(const QVariant &value, int depth, quint64 *index = nullptr)
    {
        quint64 dummy;
        if (!index)
            index = &dummy;
        if (depth > PropertyList::MaximumDepth)
            return failTooDeep();
        m_deepest = std::max(m_deepest, depth);
        const int type = value.userType();
        switch (type) {
        case QMetaType::QString:
            *index = addStringValue(*static_cast<const QString *>(value.constData()));
            return true;
        case QMetaType::Bool:
            *index = addBool(value.toBool());
            return true;
        case QMetaType::LongLong: // the archiver's integers
            *index = addInteger(*static_cast<const qint64 *>(value.constData()));
            return true;
        case QMetaType::Int:
        case QMetaType::Long:
        case QMetaType::Short:
        case QMetaType::SChar:
        case QMetaType::Char:
            *index = addInteger(value.toLongLong());
            return true;
        case QMetaType::UInt:
        case QMetaType::ULong:
        case QMetaType::UShort:
        case QMetaType::UChar:
            *index = addInteger(qint64(value.toULongLong()));
            return true;
        case QMetaType::ULongLong: {
            const quint64 u = value.toULongLong();
            if (u <= quint64(std::numeric_limits<qint64>::max())) {
                *index = addInteger(qint64(u));
            } else {
                *index = newLeaf();
                m_out.append(char(0x14));
                appendBigEndian(0, 8);
                appendBigEndian(u, 8);
            }
            return true;
        }
        case QMetaType::Double:
            *index = addReal(*static_cast<const double *>(value.constData()), 0x23, m_reals);
            return true;
        case QMetaType::Float:
            *index = addReal(value.toDouble(), 0x23, m_reals);
            return true;
        case QMetaType::QDateTime: {
            const QDateTime date = value.toDateTime();
            if (!date.isValid())
                return fail(QStringLiteral("an invalid date cannot be written"));
            const double seconds =
                double(date.toMSecsSinceEpoch() - ReferenceDateOffsetSeconds * 1000) / 1000.0;
            *index = addReal(seconds, 0x33, m_dates);
            return true;
        }
        case QMetaType::QByteArray:
            *index = addBytes(*static_cast<const QByteArray *>(value.constData()));
            return true;
        case QMetaType::QVariantList: {
            const auto &list = *static_cast<const QVariantList *>(value.constData());
            if (list.isEmpty() || metOnce({list.constData(), list.size()}))
                return addList(list, depth, index);
            return addShared({list.constData(), list.size()}, depth, index,
                             [&] { return addList(list, depth, index); });
        }
        case QMetaType::QStringList: {
            QVariantList list;
            for (const QString &s : value.toStringList())
                list.append(s);
            return addList(list, depth, index);
        }
        case QMetaType::QVariantMap: {
            const auto &map = *static_cast<const QVariantMap *>(value.constData());
            if (map.isEmpty())
                return addMap(map, depth, index);
            // The first value's node identifies the map's shared data.
            if (metOnce({&*map.cbegin(), map.size()}))
                return addMap(map, depth, index);
            return addShared({&*map.cbegin(), map.size()}, depth, index,
                             [&] { return addMap(map, depth, index); });
        }
        case QMetaType::QVariantHash: {
            const QVariantHash hash = value.toHash();
            QVariantMap map;
            for (auto it = hash.cbegin(); it != hash.cend(); ++it)
                map.insert(it.key(), it.value());
            return addMap(map, depth, index);
        }
        default:
            break;
        }
        if (type == qMetaTypeId<PropertyListUID>()) {
            *index = addUid(static_cast<const PropertyListUID *>(value.constData())->value);
            return true;
        }
        if (!value.isValid())
            return fail(QStringLiteral("a property list cannot hold an empty value"));
        return fail(QStringLiteral("a property list cannot hold a value of type %1")
                        .arg(QString::fromLatin1(value.typeName())));
    }

    bool failTooDeep()
    {
        return fail(QStringLiteral("containers are nested more than %1 deep")
                        .arg(PropertyList::MaximumDepth));
    }

    // The data of a container inside the value being written, and its size.
    // The value holds the data for the whole write, so the address cannot
    // come back for another container.
    using ContainerKey = ContainerIdentityTable<quint64>::Key;
    struct WrittenContainer
    {
        quint64 index;
        int height; // how deep containers nest inside it
    };

    // Whether the caller said which containers are met more than once, and
    // this is not one of them: then it is written without being remembered.
    bool metOnce(const ContainerKey &key) const
    {
        return m_sharedContainers && !m_sharedContainers->find(key);
    }

    // Writes a container the first time its data is met; later it is the
    // same object, as long as the nesting where it is met again stays in
    // bounds.
    template <typename Write>
    bool addShared(const ContainerKey &key, int depth, quint64 *index, Write write)
    {
        if (const WrittenContainer *known = m_containerObjects.find(key)) {
            if (depth + known->height > PropertyList::MaximumDepth)
                return failTooDeep();
            m_deepest = std::max(m_deepest, depth + known->height);
            *index = known->index;
            return true;
        }
        const int outer = m_deepest;
        m_deepest = depth;
        if (!write())
            return false;
        m_containerObjects.insert(key, WrittenContainer{*index, m_deepest - depth});
        m_deepest = std::max(outer, m_deepest);
        return true;
    }

    quint64 addString(const QString &text)
    {
        const auto [it, inserted] = m_strings.try_emplace(text, m_offsets.size());
        if (!inserted)
            return it->second;
        const quint64 index = newLeaf();
        const qsizetype length = text.size();
        const QChar *units = text.constData();
        bool ascii = true;
        for (qsizetype i = 0; i < length; ++i) {
            if (units[i].unicode() >= 0x80) {
                ascii = false;
                break;
            }
        }
        if (ascii) {
            appendMarker(0x50, quint64(length));
            const qsizetype start = m_out.size();
            m_out.resize(start + length);
            char *bytes = m_out.data() + start;
            for (qsizetype i = 0; i < length; ++i)
                bytes[i] = char(units[i].unicode());
        } else {
            appendMarker(0x60, quint64(length));
            const qsizetype start = m_out.size();
            m_out.resize(start + 2 * length);
            char *bytes = m_out.data() + start;
            for (qsizetype i = 0; i < length; ++i) {
                bytes[2 * i] = char(units[i].unicode() >> 8);
                bytes[2 * i + 1] = char(units[i].unicode() & 0xFF);
            }
        }
        return index;
    }

    quint64 addBool(bool value)
    {
        qint64 &slot = value ? m_true : m_false;
        if (slot < 0) {
            slot = qint64(newLeaf());
            m_out.append(char(value ? 0x09 : 0x08));
        }
        return quint64(slot);
    }

    quint64 addBytes(const QByteArray &data)
    {
        const quint64 index = newLeaf();
        appendMarker(0x40, quint64(data.size()));
        m_out.append(data);
        return index;
    }

    // Most UIDs are the numbers of entries met before.
    quint64 addUid(quint64 uid)
    {
        if (uid < m_uidObjects.size() && m_uidObjects[uid] != NoObject) [[likely]]
            return m_uidObjects[uid];
        return addNewUid(uid);
    }

    Q_NEVER_INLINE quint64 addNewUid(quint64 uid)
    {
        const bool numbered = uid < m_uidObjects.size();
        if (!numbered) {
            if (const quint64 *known = m_uids.find(uid))
                return *known;
        }
        const quint64 index = newLeaf();
        const int size = uid <= 0xFF ? 1 : uid <= 0xFFFF ? 2 : uid <= 0xFFFFFFFFull ? 4 : 8;
        m_out.append(char(0x80 | (size - 1)));
        appendBigEndian(uid, size);
        if (numbered)
            m_uidObjects[uid] = index;
        else
            m_uids.insert(uid, index);
        return index;
    }

    quint64 addInteger(qint64 value)
    {
        if (const quint64 *known = m_integers.find(quint64(value)))
            return *known;
        const quint64 index = newLeaf();
        if (value < 0) {
            m_out.append(char(0x13));
            appendBigEndian(quint64(value), 8);
        } else {
            appendInteger(quint64(value));
        }
        m_integers.insert(quint64(value), index);
        return index;
    }

    quint64 addReal(double value, uchar marker, IntegerKeyTable &table)
    {
        quint64 bits;
        std::memcpy(&bits, &value, 8);
        return addRealBits(bits, marker, table);
    }

    quint64 addRealBits(quint64 bits, uchar marker, IntegerKeyTable &table)
    {
        if (const quint64 *known = table.find(bits))
            return *known;
        const quint64 index = newLeaf();
        m_out.append(char(marker));
        appendBigEndian(bits, 8);
        table.insert(bits, index);
        return index;
    }

    bool addList(const QVariantList &list, int depth, quint64 *index)
    {
        const Slot slot = reserve(0xA0, quint64(list.size()));
        *index = slot.index;
        for (qsizetype i = 0; i < list.size(); ++i) {
            quint64 element;
            if (!add(list.at(i), depth + 1, &element))
                return false;
            m_refs[slot.firstRef + quint64(i)] = element;
        }
        return true;
    }

    bool addMap(const QVariantMap &map, int depth, quint64 *index)
    {
        const quint64 count = quint64(map.size());
        const Slot slot = reserve(0xD0, count);
        *index = slot.index;
        quint64 i = 0;
        for (auto it = map.cbegin(); it != map.cend(); ++it, ++i) {
            m_refs[slot.firstRef + i] = addKey(it.key());
            quint64 element;
            if (!add(it.value(), depth + 1, &element))
                return false;
            m_refs[slot.firstRef + count + i] = element;
        }
        return true;
    }

    // A dictionary key: most keys are the same few strings, held by many
    // dictionaries that share the strings' data, so their data is looked up
    // before their text is hashed. The value being written holds the data for
    // the whole write, so an address cannot come back with another text.
    quint64 addKey(const QString &key)
    {
        // A string that only one place holds cannot have been met before.
        if (key.isEmpty() || key.isDetached())
            return addString(key);
        // The few strings met most are found in a small cache first.
        RecentString &recent = recentString(key);
        if (recent.data == key.constData() && recent.size == key.size())
            return recent.index;
        const ContainerIdentityTable<quint64>::Key identity{key.constData(), key.size()};
        quint64 index;
        if (const quint64 *known = m_keyObjects.find(identity)) {
            index = *known;
        } else {
            index = addString(key);
            m_keyObjects.insert(identity, index);
        }
        recent = {key.constData(), key.size(), index};
        return index;
    }

    // A string value: values repeat less than keys, so only the small cache
    // of recent strings is asked before the text is hashed.
    quint64 addStringValue(const QString &text)
    {
        if (text.isEmpty() || text.isDetached())
            return addString(text);
        RecentString &recent = recentString(text);
        if (recent.data == text.constData() && recent.size == text.size())
            return recent.index;
        const quint64 index = addString(text);
        recent = {text.constData(), text.size(), index};
        return index;
    }

    struct RecentString
    {
        const QChar *data = nullptr;
        qsizetype size = 0;
        quint64 index = 0;
    };
    RecentString &recentString(const QString &text)
    {
        return m_recentStrings[((quintptr(text.constData()) >> 4) ^ quintptr(text.size())) %
                               RecentStringCount];
    }
    static constexpr std::size_t RecentStringCount = 64;
    RecentString m_recentStrings[RecentStringCount];

    WriterOutput m_out;
    std::vector<quint64> m_offsets;
    using Ref = quint32;
    // The containers' references, in the order of the containers.
    std::unique_ptr<Ref[]> m_refs;
    quint64 m_refCount = 0;    // in use
    quint64 m_refCapacity = 0; // room
    std::vector<Container> m_containers;
    std::unordered_map<QString, quint64, StringHash> m_strings;
    IntegerKeyTable m_integers;
    IntegerKeyTable m_reals;
    IntegerKeyTable m_dates;
    static constexpr quint64 NoObject = ~quint64(0);
    // UIDs below the size of this table (the entries of an archive) by
    // number, others in the hash.
    std::vector<quint64> m_uidObjects;
    IntegerKeyTable m_uids;
    const ArchiveEntries *m_archive = nullptr; // the keyed archive being written
    std::vector<quint64> m_keyObjectsByNumber; // its keys' objects, NoObject until met
    ContainerIdentityTable<WrittenContainer> m_containerObjects;
    ContainerIdentityTable<bool> *m_sharedContainers = nullptr; // not owned
    ContainerIdentityTable<quint64> m_keyObjects;
    int m_deepest = 0; // the deepest nesting written so far
    qint64 m_true = -1;
    qint64 m_false = -1;
    int m_refSize = 1;
    QString m_reason;
};

} // namespace

QVariant readBinary(const QByteArray &data, QString *reason)
{
    return BinaryReader(data).parse(reason);
}

bool readBinaryArchive(const QByteArray &data, const QString &listKey, ReadArchive *archive,
                       QVariant *plain, QString *reason)
{
    bool shaped = false;
    if (!BinaryReader(data).parseArchive(listKey, archive, &shaped, reason))
        return false;
    if (shaped)
        return true;
    *archive = ReadArchive();
    *plain = readBinary(data, reason);
    return plain->isValid();
}

QByteArray writeBinary(const QVariant &value, QString *reason)
{
    return BinaryWriter().write(value, reason);
}

QByteArray writeBinaryArchive(const QVariantMap &topLevel, const QString &topKey,
                              const QString &listKey, const QVariant &first,
                              const ArchiveEntries &archive, QString *reason,
                              const ArchiveValueCounts &counts)
{
    return BinaryWriter().writeArchive(topLevel, topKey, listKey, first, archive, reason, counts);
}

} // namespace platform::propertylist
