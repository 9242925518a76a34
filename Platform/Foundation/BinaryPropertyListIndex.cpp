#include "BinaryPropertyListIndex.h"

#include "PropertyList.h"
#include "PropertyListBinary.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace platform::propertylist {

namespace {

quint64 bigEndian(const uchar *p, int size)
{
    quint64 value = 0;
    for (int i = 0; i < size; ++i)
        value = (value << 8) | p[i];
    return value;
}

// Beyond a few hundred thousand years QDateTime cannot hold the date.
constexpr double DateLimit = 1.0e13;

// A reference of Size bytes (0: of size bytes, known only when reading).
template <int Size> quint64 readReference(const uchar *p, int size)
{
    if constexpr (Size == 1)
        return p[0];
    else if constexpr (Size == 2)
        return quint64(p[0]) << 8 | p[1];
    else if constexpr (Size == 4)
        return quint64(p[0]) << 24 | quint64(p[1]) << 16 | quint64(p[2]) << 8 | p[3];
    else
        return bigEndian(p, size);
}

// What the second pass of opening found wrong.
struct ReferenceFault
{
    enum { None, OutOfRange, KeyNotString } kind = None;
    quint64 at = 0; // the reference, or the dictionary
};

// Checks and counts every reference of the containers: each in range, each
// dictionary key a string; sets the flags of the objects they lead to (the
// first reference marks an object referenced, the next shared). References
// are read at their size, fixed for the whole list, without a branch on it
// per reference: a document has millions of them.
template <int Size, typename Objects>
ReferenceFault markReferences(const uchar *bytes, int refSize, const Objects &objects,
                              std::uint8_t *flags, std::uint8_t kindMask, std::uint8_t arrayKind,
                              std::uint8_t dictionaryKind, std::uint8_t stringKind,
                              std::uint8_t wideStringKind, std::uint8_t referencedFlag,
                              std::uint8_t sharedFlag)
{
    const quint64 objectCount = objects.size();
    const auto mark = [&](quint64 target) {
        std::uint8_t &f = flags[target];
        if (f & referencedFlag)
            f |= sharedFlag;
        f |= referencedFlag;
    };
    for (quint64 index = 0; index < objectCount; ++index) {
        const std::uint8_t kind = flags[index] & kindMask;
        if (kind < arrayKind)
            continue;
        const uchar *p = bytes + objects[index].position;
        const quint64 n = objects[index].count;
        quint64 values = n;
        if (kind == dictionaryKind) {
            for (quint64 i = 0; i < n; ++i, p += refSize) {
                const quint64 target = readReference<Size>(p, refSize);
                if (target >= objectCount)
                    return {ReferenceFault::OutOfRange, target};
                const std::uint8_t key = flags[target] & kindMask;
                if (key != stringKind && key != wideStringKind)
                    return {ReferenceFault::KeyNotString, index};
                mark(target);
            }
        }
        for (quint64 i = 0; i < values; ++i, p += refSize) {
            const quint64 target = readReference<Size>(p, refSize);
            if (target >= objectCount)
                return {ReferenceFault::OutOfRange, target};
            mark(target);
        }
    }
    return {};
}

} // namespace

bool BinaryPropertyListIndex::fail(QString *reason, const QString &text)
{
    if (reason)
        *reason = text;
    m_objects.clear();
    m_flags.clear();
    return false;
}

bool BinaryPropertyListIndex::open(const QByteArray &data, QString *reason)
{
    m_data = data;
    m_bytes = reinterpret_cast<const uchar *>(m_data.constData());
    const quint64 size = quint64(m_data.size());
    if (size < HeaderSize + 1 + 1 + TrailerSize)
        return fail(reason, QStringLiteral("the data is too short for a binary property list"));
    if (std::memcmp(m_bytes, "bplist00", HeaderSize) != 0)
        return fail(reason, QStringLiteral("the header is not \"bplist00\""));
    // Positions and counts are kept in 32 bits.
    if (size > std::numeric_limits<quint32>::max())
        return fail(reason, QStringLiteral("the data is larger than 4 GiB"));
    const uchar *trailer = m_bytes + size - TrailerSize;
    const int offsetSize = trailer[6];
    m_refSize = trailer[7];
    const quint64 objectCount = bigEndian(trailer + 8, 8);
    m_top = bigEndian(trailer + 16, 8);
    const quint64 tableOffset = bigEndian(trailer + 24, 8);
    const quint64 trailerStart = size - TrailerSize;
    if (offsetSize < 1 || offsetSize > 8)
        return fail(reason, QStringLiteral("offset size %1 is not 1 to 8").arg(offsetSize));
    if (m_refSize < 1 || m_refSize > 8)
        return fail(reason,
                    QStringLiteral("object reference size %1 is not 1 to 8").arg(m_refSize));
    if (tableOffset <= HeaderSize || tableOffset >= trailerStart)
        return fail(
            reason,
            QStringLiteral("the offset table position %1 is outside the data").arg(tableOffset));
    if (objectCount == 0 || objectCount > (trailerStart - tableOffset) / quint64(offsetSize))
        return fail(
            reason,
            QStringLiteral("the object count %1 does not fit the offset table").arg(objectCount));
    if (m_top >= objectCount)
        return fail(reason, QStringLiteral("the top object %1 is not among the %2 objects")
                                .arg(m_top)
                                .arg(objectCount));

    auto failAt = [&](quint64 offset, const QString &what) {
        return fail(reason, QStringLiteral("object at offset %1: %2").arg(offset).arg(what));
    };
    // Whether [position, position + length) lies inside the object area.
    auto available = [&](quint64 position, quint64 length) {
        return position <= tableOffset && length <= tableOffset - position;
    };

    // First pass: each object's kind, contents and count.
    m_objects.resize(objectCount);
    m_flags.assign(objectCount, 0);
    quint64 references = 0;
    for (quint64 index = 0; index < objectCount; ++index) {
        const quint64 offset = readBig(tableOffset + index * quint64(offsetSize), offsetSize);
        if (offset < HeaderSize || offset >= tableOffset)
            return fail(reason, QStringLiteral("object %1 has offset %2, outside the objects")
                                    .arg(index)
                                    .arg(offset));
        const uchar marker = m_bytes[offset];
        const uchar nibble = marker & 0x0F;
        quint64 position = offset + 1;
        quint64 count = nibble;
        Kind kind;
        const int type = marker >> 4;
        // Counts of 15 or more follow the marker as an integer object.
        if (nibble == 0x0F && (type == 0x4 || type == 0x5 || type == 0x6 || type == 0xA ||
                               type == 0xC || type == 0xD)) {
            if (!available(position, 1))
                return failAt(offset, QStringLiteral("the count runs past the objects"));
            const uchar countMarker = m_bytes[position++];
            if ((countMarker >> 4) != 0x1 || (countMarker & 0x0F) > 3)
                return failAt(offset, QStringLiteral("the count is not an integer"));
            const int countSize = 1 << (countMarker & 0x0F);
            if (!available(position, quint64(countSize)))
                return failAt(offset, QStringLiteral("the count runs past the objects"));
            count = readBig(position, countSize);
            position += quint64(countSize);
        }
        switch (type) {
        case 0x0:
            if (marker != 0x08 && marker != 0x09)
                return failAt(offset, QStringLiteral("marker 0x%1 is not supported")
                                          .arg(marker, 2, 16, QLatin1Char('0')));
            kind = Kind::Boolean;
            count = marker == 0x09;
            break;
        case 0x1:
            if (nibble > 4)
                return failAt(offset,
                              QStringLiteral("integer size 2^%1 is not supported").arg(nibble));
            count = quint64(1) << nibble;
            if (!available(position, count))
                return failAt(offset, QStringLiteral("the integer runs past the objects"));
            if (count == 16) {
                const quint64 high = readBig(position, 8);
                const quint64 low = readBig(position + 8, 8);
                if (high != 0 && !(high == ~quint64(0) && (low >> 63) == 1))
                    return failAt(offset, QStringLiteral("the integer is too large"));
            }
            kind = Kind::Integer;
            break;
        case 0x2:
            if ((nibble != 2 && nibble != 3) || !available(position, quint64(1) << nibble))
                return failAt(offset, QStringLiteral("the real is malformed"));
            count = quint64(1) << nibble;
            kind = Kind::Real;
            break;
        case 0x3: {
            if (marker != 0x33 || !available(position, 8))
                return failAt(offset, QStringLiteral("the date is malformed"));
            const quint64 bits = readBig(position, 8);
            double seconds;
            std::memcpy(&seconds, &bits, 8);
            if (!std::isfinite(seconds) || std::fabs(seconds) > DateLimit)
                return failAt(offset, QStringLiteral("the date is out of range"));
            count = 8;
            kind = Kind::Date;
            break;
        }
        case 0x4:
        case 0x5:
        case 0x6: {
            const bool wide = type == 0x6;
            const quint64 room = position <= tableOffset ? tableOffset - position : 0;
            if (count > (wide ? room / 2 : room) ||
                count > quint64(std::numeric_limits<int>::max() / 2))
                return failAt(offset,
                              QStringLiteral("a length of %1 runs past the objects").arg(count));
            kind = type == 0x4 ? Kind::Data : wide ? Kind::WideString : Kind::String;
            break;
        }
        case 0x8:
            count = quint64(nibble) + 1;
            if (count > 8 || !available(position, count))
                return failAt(offset, QStringLiteral("the UID is malformed"));
            kind = Kind::UID;
            break;
        case 0xA:
        case 0xC:
        case 0xD: {
            const quint64 refs = type == 0xD ? count * 2 : count;
            const quint64 room = position <= tableOffset ? tableOffset - position : 0;
            if (count > std::numeric_limits<quint32>::max() || refs > room / quint64(m_refSize))
                return failAt(offset,
                              QStringLiteral("%1 references run past the objects").arg(refs));
            // Objects whose offsets point at the same bytes would each be
            // walked in full, far more than the data holds.
            references += refs;
            if (references > 4 * (tableOffset / quint64(m_refSize)) + 1024)
                return failAt(offset, QStringLiteral("objects share their bytes: more references "
                                                     "are read than the data holds"));
            kind = type == 0xA ? Kind::Array : type == 0xC ? Kind::Set : Kind::Dictionary;
            break;
        }
        default:
            return failAt(offset, QStringLiteral("marker 0x%1 is not a known object type")
                                      .arg(marker, 2, 16, QLatin1Char('0')));
        }
        m_objects[index] = {quint32(position), quint32(count)};
        m_flags[index] = std::uint8_t(kind);
    }

    // Second pass: references in range, keys that are strings, and which
    // objects more than one reference leads to.
    m_flags[m_top] |= ReferencedFlag;
    const auto marked = [&]<int Size>() {
        return markReferences<Size>(m_bytes, m_refSize, m_objects, m_flags.data(), KindMask,
                                    std::uint8_t(Kind::Array), std::uint8_t(Kind::Dictionary),
                                    std::uint8_t(Kind::String), std::uint8_t(Kind::WideString),
                                    ReferencedFlag, SharedFlag);
    };
    const ReferenceFault fault = m_refSize == 1   ? marked.template operator()<1>()
                                 : m_refSize == 2 ? marked.template operator()<2>()
                                 : m_refSize == 4 ? marked.template operator()<4>()
                                                  : marked.template operator()<0>();
    switch (fault.kind) {
    case ReferenceFault::None:
        return true;
    case ReferenceFault::OutOfRange:
        return fail(reason, QStringLiteral("object reference %1 is out of range (%2 objects)")
                                .arg(fault.at)
                                .arg(objectCount));
    case ReferenceFault::KeyNotString:
        return fail(reason,
                    QStringLiteral("object %1: a dictionary key is not a string").arg(fault.at));
    }
    return true;
}

bool BinaryPropertyListIndex::integer(quint64 object, qint64 *value) const
{
    const Object &o = m_objects[object];
    if (o.count == 16) {
        const quint64 high = readBig(o.position, 8);
        const quint64 low = readBig(o.position + 8, 8);
        *value = qint64(low);
        return high != 0 || low <= quint64(std::numeric_limits<qint64>::max());
    }
    // 1, 2 and 4-byte integers are unsigned, 8-byte ones signed.
    *value = qint64(readBig(o.position, int(o.count)));
    return true;
}

double BinaryPropertyListIndex::real(quint64 object) const
{
    const Object &o = m_objects[object];
    if (o.count == 4) {
        const quint32 bits = quint32(readBig(o.position, 4));
        float f;
        std::memcpy(&f, &bits, 4);
        return double(f);
    }
    const quint64 bits = readBig(o.position, 8);
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}

QDateTime BinaryPropertyListIndex::date(quint64 object) const
{
    const quint64 bits = readBig(m_objects[object].position, 8);
    double seconds;
    std::memcpy(&seconds, &bits, 8);
    const qint64 ms = std::llround((seconds + double(ReferenceDateOffsetSeconds)) * 1000.0);
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

QByteArray BinaryPropertyListIndex::data(quint64 object) const
{
    const Object &o = m_objects[object];
    return QByteArray(reinterpret_cast<const char *>(m_bytes + o.position), qsizetype(o.count));
}

QString BinaryPropertyListIndex::string(quint64 object) const
{
    const Object &o = m_objects[object];
    if (kind(object) == Kind::String)
        return QString::fromLatin1(reinterpret_cast<const char *>(m_bytes + o.position),
                                   qsizetype(o.count));
    QString text(qsizetype(o.count), Qt::Uninitialized);
    QChar *units = text.data();
    const uchar *p = m_bytes + o.position;
    for (quint32 i = 0; i < o.count; ++i)
        units[i] = QChar(char16_t((p[2 * i] << 8) | p[2 * i + 1]));
    return text;
}

bool BinaryPropertyListIndex::stringEquals(quint64 object, const QString &text) const
{
    const Object &o = m_objects[object];
    if (qsizetype(o.count) != text.size())
        return false;
    const char16_t *units = reinterpret_cast<const char16_t *>(text.constData());
    const uchar *p = m_bytes + o.position;
    if (kind(object) == Kind::String) {
        for (quint32 i = 0; i < o.count; ++i) {
            if (units[i] != p[i])
                return false;
        }
        return true;
    }
    for (quint32 i = 0; i < o.count; ++i) {
        if (units[i] != char16_t((p[2 * i] << 8) | p[2 * i + 1]))
            return false;
    }
    return true;
}

quint64 BinaryPropertyListIndex::uid(quint64 object) const
{
    const Object &o = m_objects[object];
    return readBig(o.position, int(o.count));
}

QVariant BinaryPropertyListIndex::scalar(quint64 object) const
{
    switch (kind(object)) {
    case Kind::Boolean:
        return QVariant(boolean(object));
    case Kind::Integer: {
        qint64 value = 0;
        if (!integer(object, &value))
            return QVariant(quint64(value));
        return QVariant(value);
    }
    case Kind::Real:
        return QVariant(real(object));
    case Kind::Date:
        return QVariant(date(object));
    case Kind::Data:
        return QVariant(data(object));
    case Kind::String:
    case Kind::WideString:
        return QVariant(string(object));
    case Kind::UID:
        return QVariant::fromValue(PropertyListUID{uid(object)});
    case Kind::Array:
    case Kind::Set:
    case Kind::Dictionary:
        break;
    }
    return {};
}

} // namespace platform::propertylist
