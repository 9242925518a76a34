/*
 * Checks a binary property list in two passes, then decodes single values straight from its bytes.
 * open() tests the header and trailer, lets an ObjectFramer turn each offset-table entry into a
 * kind, a position and a count, and then has markReferences follow the references of the
 * containers. The accessors use those records without testing bounds again, so they need an open()
 * that returned true, an object number below objectCount() and an object of the matching kind. In
 * the checks that return a QString, an empty one means sound; fail() turns the others into a false
 * result.
 */
#include "BinaryPropertyListIndex.h"

#include "PropertyList.h"
#include "PropertyListBinary.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace platform::propertylist {

namespace {

// Each step moves the value up a byte and adds the next, so the bytes 01 02 give 0x0102 = 258. A
// size above 8 would push the first bytes out of the 64 bits; the callers here pass at most 8.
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
    // The fixed sizes become plain byte reads with no loop. Sizes 3 and 5 to 8 arrive as Size 0
    // and go to bigEndian, the one case that uses the size argument.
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

    QString description(quint64 objectCount) const
    {
        if (kind == OutOfRange)
            return QStringLiteral("object reference %1 is out of range (%2 objects)")
                .arg(at)
                .arg(objectCount);
        return QStringLiteral("object %1: a dictionary key is not a string").arg(at);
    }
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
        // Flags are only added, so the kind in the low bits stays readable while marking goes on.
        // open() has set the referenced flag of the top object beforehand, so a single reference
        // back to it already makes it shared.
        std::uint8_t &f = flags[target];
        if (f & referencedFlag)
            f |= sharedFlag;
        f |= referencedFlag;
    };
    for (quint64 index = 0; index < objectCount; ++index) {
        const std::uint8_t kind = flags[index] & kindMask;
        // Array, Set and Dictionary stand last in Kind, so one comparison skips the scalars. A
        // kind added after them would have its contents walked as references.
        if (kind < arrayKind)
            continue;
        const uchar *p = bytes + objects[index].position;
        const quint64 n = objects[index].count;
        quint64 values = n;
        // A dictionary of n pairs holds n key references and then n value references. This loop
        // leaves p at the first value, so the loop below serves the values of a dictionary and the
        // elements of an array or set alike.
        if (kind == dictionaryKind) {
            for (quint64 i = 0; i < n; ++i, p += refSize) {
                const quint64 target = readReference<Size>(p, refSize);
                // The range is tested before flags[target] is read or written; a reference equal
                // to objectCount is already one too many.
                if (target >= objectCount)
                    return {ReferenceFault::OutOfRange, target};
                // The first pass has set the kind of every object by now, so a key may stand later
                // in the table than its dictionary.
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

// What the header and the size of the data say against them; empty when
// they may hold a binary list.
QString framingFault(const uchar *bytes, quint64 size)
{
    // The shortest data that passes has the header, one byte of objects, one byte of offset table
    // and the trailer. This test comes first because memcmp here and readTrailer later read those
    // bytes without asking.
    if (size < HeaderSize + 1 + 1 + TrailerSize)
        return QStringLiteral("the data is too short for a binary property list");
    if (std::memcmp(bytes, "bplist00", HeaderSize) != 0)
        return QStringLiteral("the header is not \"bplist00\"");
    // Positions and counts are kept in 32 bits.
    if (size > std::numeric_limits<quint32>::max())
        return QStringLiteral("the data is larger than 4 GiB");
    return {};
}

// The fields of the trailer at the end of the data.
struct Trailer
{
    int offsetSize = 0;
    int refSize = 0;
    quint64 objectCount = 0;
    quint64 top = 0;
    quint64 tableOffset = 0;
    quint64 start = 0; // of the trailer
};

// Takes the fields as they stand. framingFault must have found the data long enough before this,
// and trailerFault must accept the fields before they are used as sizes or positions.
Trailer readTrailer(const uchar *bytes, quint64 size)
{
    const uchar *trailer = bytes + size - TrailerSize;
    Trailer fields;
    fields.offsetSize = trailer[6];
    fields.refSize = trailer[7];
    fields.objectCount = bigEndian(trailer + 8, 8);
    fields.top = bigEndian(trailer + 16, 8);
    fields.tableOffset = bigEndian(trailer + 24, 8);
    fields.start = size - TrailerSize;
    return fields;
}

// What is wrong with the trailer's fields; empty when they fit the data.
QString trailerFault(const Trailer &trailer)
{
    // The order of these tests matters: the offset size is a divisor below, and the table must
    // start before the trailer or start - tableOffset would wrap.
    if (trailer.offsetSize < 1 || trailer.offsetSize > 8)
        return QStringLiteral("offset size %1 is not 1 to 8").arg(trailer.offsetSize);
    if (trailer.refSize < 1 || trailer.refSize > 8)
        return QStringLiteral("object reference size %1 is not 1 to 8").arg(trailer.refSize);
    if (trailer.tableOffset <= HeaderSize || trailer.tableOffset >= trailer.start)
        return QStringLiteral("the offset table position %1 is outside the data")
            .arg(trailer.tableOffset);
    // Dividing the room, rather than multiplying the count, keeps a huge count from wrapping. With
    // 100 bytes between table and trailer and offsets of 3 bytes, 33 objects fit and 34 are
    // refused.
    if (trailer.objectCount == 0 ||
        trailer.objectCount > (trailer.start - trailer.tableOffset) / quint64(trailer.offsetSize))
        return QStringLiteral("the object count %1 does not fit the offset table")
            .arg(trailer.objectCount);
    if (trailer.top >= trailer.objectCount)
        return QStringLiteral("the top object %1 is not among the %2 objects")
            .arg(trailer.top)
            .arg(trailer.objectCount);
    return {};
}

// Reads the framing of the objects one after another: each one's kind,
// where its contents start and how many it holds, all inside the object
// area (which ends at the offset table).
class ObjectFramer
{
public:
    using Kind = BinaryPropertyListIndex::Kind;
    struct Framing
    {
        quint64 position = 0; // of the contents, after the marker and count
        quint64 count = 0;
        Kind kind = Kind::Boolean;
    };

    ObjectFramer(const uchar *bytes, quint64 tableOffset, quint64 refSize)
        : m_bytes(bytes), m_tableOffset(tableOffset), m_refSize(refSize)
    {
    }

    // Empty when the object at offset is sound, else what is wrong with it.
    QString frame(quint64 offset, Framing *framing);

private:
    // Whether [position, position + length) lies inside the object area.
    bool available(quint64 position, quint64 length) const
    {
        // The position is compared first, so the subtraction cannot go below zero. The sum
        // position + length is never formed, as it could wrap for a large length.
        return position <= m_tableOffset && length <= m_tableOffset - position;
    }
    quint64 roomAfter(quint64 position) const
    {
        return position <= m_tableOffset ? m_tableOffset - position : 0;
    }
    quint64 readBig(quint64 position, int size) const
    {
        return bigEndian(m_bytes + position, size);
    }
    static QString markerFault(uchar marker, const char *what)
    {
        return QStringLiteral("marker 0x%1 is %2")
            .arg(marker, 2, 16, QLatin1Char('0'))
            .arg(QLatin1String(what));
    }

    // A count of 15 or more, which follows the marker as an integer object.
    QString readLongCount(Framing &framing) const;
    QString frameBoolean(uchar marker, Framing &framing) const;
    QString frameInteger(uchar nibble, Framing &framing) const;
    QString frameReal(uchar nibble, Framing &framing) const;
    QString frameDate(uchar marker, Framing &framing) const;
    QString frameBytes(int type, Framing &framing) const; // data and strings
    QString frameUID(uchar nibble, Framing &framing) const;
    QString frameContainer(int type, Framing &framing);

    const uchar *m_bytes;
    quint64 m_tableOffset;
    quint64 m_refSize;
    // References of the containers framed so far.
    quint64 m_references = 0;
};

// Splits the marker into a type (high half) and a nibble (low half) and hands over to the method
// for that type. The caller must pass an offset before the offset table, as the marker is read
// unchecked. Marker 0x53 has type 5 and count 3: a string of three bytes that starts at offset +
// 1.
QString ObjectFramer::frame(quint64 offset, Framing *framing)
{
    const uchar marker = m_bytes[offset];
    const uchar nibble = marker & 0x0F;
    const int type = marker >> 4;
    framing->position = offset + 1;
    framing->count = nibble;
    // Only in data, strings and containers does a nibble of 15 mean that the count follows. In the
    // other types the nibble is a size or part of the marker, and their own methods judge it.
    if (nibble == 0x0F &&
        (type == 0x4 || type == 0x5 || type == 0x6 || type == 0xA || type == 0xC || type == 0xD)) {
        if (QString fault = readLongCount(*framing); !fault.isEmpty())
            return fault;
    }
    switch (type) {
    case 0x0:
        return frameBoolean(marker, *framing);
    case 0x1:
        return frameInteger(nibble, *framing);
    case 0x2:
        return frameReal(nibble, *framing);
    case 0x3:
        return frameDate(marker, *framing);
    case 0x4:
    case 0x5:
    case 0x6:
        return frameBytes(type, *framing);
    case 0x8:
        return frameUID(nibble, *framing);
    case 0xA:
    case 0xC:
    case 0xD:
        return frameContainer(type, *framing);
    default:
        return markerFault(marker, "not a known object type");
    }
}

// Reads an integer marker and then 1, 2, 4 or 8 bytes, and moves the position past both. For the
// bytes 5F 10 14 the marker 0x10 announces one byte, so the count is 20 and the contents start at
// offset + 3. How large the count may be is left to frameBytes and frameContainer.
QString ObjectFramer::readLongCount(Framing &framing) const
{
    if (!available(framing.position, 1))
        return QStringLiteral("the count runs past the objects");
    const uchar countMarker = m_bytes[framing.position++];
    if ((countMarker >> 4) != 0x1 || (countMarker & 0x0F) > 3)
        return QStringLiteral("the count is not an integer");
    const int countSize = 1 << (countMarker & 0x0F);
    if (!available(framing.position, quint64(countSize)))
        return QStringLiteral("the count runs past the objects");
    framing.count = readBig(framing.position, countSize);
    framing.position += quint64(countSize);
    return {};
}

QString ObjectFramer::frameBoolean(uchar marker, Framing &framing) const
{
    if (marker != 0x08 && marker != 0x09)
        return markerFault(marker, "not supported");
    framing.kind = Kind::Boolean;
    // A boolean has no contents, so its value takes the place of the count: 1 for 0x09, 0 for
    // 0x08.
    framing.count = marker == 0x09;
    return {};
}

QString ObjectFramer::frameInteger(uchar nibble, Framing &framing) const
{
    if (nibble > 4)
        return QStringLiteral("integer size 2^%1 is not supported").arg(nibble);
    // The nibble is a power of two: marker 0x12 means 2^2 = 4 bytes.
    framing.count = quint64(1) << nibble;
    if (!available(framing.position, framing.count))
        return QStringLiteral("the integer runs past the objects");
    // Sixteen bytes are accepted when the value fits 64 bits, unsigned or signed. A zero high half
    // allows 0 to 2^64 - 1; a high half of all ones with the top bit of low set allows -2^63 to
    // -1. integer() relies on this when it takes any nonzero high half for a negative number.
    if (framing.count == 16) {
        const quint64 high = readBig(framing.position, 8);
        const quint64 low = readBig(framing.position + 8, 8);
        if (high != 0 && !(high == ~quint64(0) && (low >> 63) == 1))
            return QStringLiteral("the integer is too large");
    }
    framing.kind = Kind::Integer;
    return {};
}

QString ObjectFramer::frameReal(uchar nibble, Framing &framing) const
{
    // The nibble is tested before it is used as a shift, which leaves 4 and 8 bytes, the two sizes
    // that real() tells apart.
    if ((nibble != 2 && nibble != 3) || !available(framing.position, quint64(1) << nibble))
        return QStringLiteral("the real is malformed");
    framing.count = quint64(1) << nibble;
    framing.kind = Kind::Real;
    return {};
}

QString ObjectFramer::frameDate(uchar marker, Framing &framing) const
{
    if (marker != 0x33 || !available(framing.position, 8))
        return QStringLiteral("the date is malformed");
    const quint64 bits = readBig(framing.position, 8);
    double seconds;
    std::memcpy(&seconds, &bits, 8);
    // NaN needs the isfinite test, since its comparison with DateLimit is false and would let it
    // through. The limit also keeps the seconds times 1000 within 1e16, which a qint64 holds with
    // room to spare for date().
    if (!std::isfinite(seconds) || std::fabs(seconds) > DateLimit)
        return QStringLiteral("the date is out of range");
    framing.count = 8;
    framing.kind = Kind::Date;
    return {};
}

QString ObjectFramer::frameBytes(int type, Framing &framing) const
{
    const bool wide = type == 0x6;
    const quint64 room = roomAfter(framing.position);
    // The count is in bytes, or in 16-bit units for a wide string, so 9 bytes of room hold 4
    // units. Halving the room instead of doubling the count avoids a wrap. The second bound keeps
    // a length within an int even when doubled.
    if (framing.count > (wide ? room / 2 : room) ||
        framing.count > quint64(std::numeric_limits<int>::max() / 2))
        return QStringLiteral("a length of %1 runs past the objects").arg(framing.count);
    framing.kind = type == 0x4 ? Kind::Data : wide ? Kind::WideString : Kind::String;
    return {};
}

QString ObjectFramer::frameUID(uchar nibble, Framing &framing) const
{
    // The nibble is one less than the size, so marker 0x81 is followed by two bytes.
    framing.count = quint64(nibble) + 1;
    if (framing.count > 8 || !available(framing.position, framing.count))
        return QStringLiteral("the UID is malformed");
    framing.kind = Kind::UID;
    return {};
}

QString ObjectFramer::frameContainer(int type, Framing &framing)
{
    // The doubling wraps for a count of 2^63 or more, which could make refs look small. That is
    // why the count has a bound of its own besides the test of refs against the room.
    const quint64 refs = type == 0xD ? framing.count * 2 : framing.count;
    if (framing.count > std::numeric_limits<quint32>::max() ||
        refs > roomAfter(framing.position) / m_refSize)
        return QStringLiteral("%1 references run past the objects").arg(refs);
    // Objects whose offsets point at the same bytes would each be walked in
    // full, far more than the data holds.
    m_references += refs;
    // The sum over all containers may reach four times what the object area could hold, plus 1024:
    // with 1000 bytes and 2-byte references, 4 * 500 + 1024 = 3024. This bounds the work of the
    // second pass. The sum is not reset, so a framer serves one list.
    if (m_references > 4 * (m_tableOffset / m_refSize) + 1024)
        return QStringLiteral("objects share their bytes: more references are read than the "
                              "data holds");
    framing.kind = type == 0xA ? Kind::Array : type == 0xC ? Kind::Set : Kind::Dictionary;
    return {};
}

} // namespace

// Empties both tables, so objectCount() is 0 after a failed open() even when an earlier one had
// succeeded. The constant false lets open() return this call directly.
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
    // m_bytes points into the buffer that m_data holds, so the two must change together.
    // constData() does not detach, so the bytes stay shared with the caller's array.
    m_data = data;
    m_bytes = reinterpret_cast<const uchar *>(m_data.constData());
    const quint64 size = quint64(m_data.size());
    if (const QString fault = framingFault(m_bytes, size); !fault.isEmpty())
        return fail(reason, fault);
    const Trailer trailer = readTrailer(m_bytes, size);
    m_refSize = trailer.refSize;
    m_top = trailer.top;
    if (const QString fault = trailerFault(trailer); !fault.isEmpty())
        return fail(reason, fault);

    // First pass: each object's kind, contents and count.
    m_objects.resize(trailer.objectCount);
    // Both tables get an entry per object. Their size is bounded by the data, since trailerFault
    // lets through no more objects than the offset table has room for.
    m_flags.assign(trailer.objectCount, 0);
    ObjectFramer framer{m_bytes, trailer.tableOffset, quint64(m_refSize)};
    for (quint64 index = 0; index < trailer.objectCount; ++index) {
        // The object count was tested against the room of the table, so this read ends before the
        // trailer.
        const quint64 offset =
            readBig(trailer.tableOffset + index * quint64(trailer.offsetSize), trailer.offsetSize);
        if (offset < HeaderSize || offset >= trailer.tableOffset)
            return fail(reason, QStringLiteral("object %1 has offset %2, outside the objects")
                                    .arg(index)
                                    .arg(offset));
        ObjectFramer::Framing framing;
        if (const QString fault = framer.frame(offset, &framing); !fault.isEmpty())
            return fail(reason, QStringLiteral("object at offset %1: %2").arg(offset).arg(fault));
        // The casts lose nothing: positions stay inside data that fits 32 bits, and frameBytes and
        // frameContainer bound the counts.
        m_objects[index] = {quint32(framing.position), quint32(framing.count)};
        m_flags[index] = std::uint8_t(framing.kind);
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
    // The lambda has no argument to deduce Size from, so its call operator must be named to pass
    // it.
    const ReferenceFault fault = m_refSize == 1   ? marked.template operator()<1>()
                                 : m_refSize == 2 ? marked.template operator()<2>()
                                 : m_refSize == 4 ? marked.template operator()<4>()
                                                  : marked.template operator()<0>();
    if (fault.kind == ReferenceFault::None)
        return true;
    return fail(reason, fault.description(trailer.objectCount));
}

bool BinaryPropertyListIndex::integer(quint64 object, qint64 *value) const
{
    const Object &o = m_objects[object];
    // frameInteger leaves all ones as the only nonzero high half, so low is then the negative
    // value in two's complement and fits. With a zero high half, a low of 2^63 or more does not
    // fit and gives false.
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
    // frameReal leaves 4 and 8 as the only counts, so what is not a float is a double. readBig has
    // put the bytes into the machine's order, and memcpy carries the bit pattern over without
    // breaking the aliasing rules.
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
    // The stored seconds count from the reference date of property lists; the offset moves them to
    // the Unix epoch before they are rounded to milliseconds. NaN and infinity, for which llround
    // has no defined result, were refused by frameDate.
    const qint64 ms = std::llround((seconds + double(ReferenceDateOffsetSeconds)) * 1000.0);
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

QByteArray BinaryPropertyListIndex::data(quint64 object) const
{
    const Object &o = m_objects[object];
    // This constructor copies the bytes, so the result may outlive the index, unlike the view from
    // dataView().
    return QByteArray(reinterpret_cast<const char *>(m_bytes + o.position), qsizetype(o.count));
}

QString BinaryPropertyListIndex::string(quint64 object) const
{
    const Object &o = m_objects[object];
    // One-byte strings are read as Latin-1, so bytes from 0x80 up become U+0080 to U+00FF rather
    // than an error.
    if (kind(object) == Kind::String)
        return QString::fromLatin1(reinterpret_cast<const char *>(m_bytes + o.position),
                                   qsizetype(o.count));
    // The text may start uninitialized because the loop writes each of its units. Joining the
    // bytes by hand needs neither alignment nor a particular machine byte order: 00 41 gives
    // U+0041, the letter A. Surrogate pairs pass through as two units.
    QString text(qsizetype(o.count), Qt::Uninitialized);
    QChar *units = text.data();
    const uchar *p = m_bytes + o.position;
    for (quint32 i = 0; i < o.count; ++i)
        units[i] = QChar(char16_t((p[2 * i] << 8) | p[2 * i + 1]));
    return text;
}

// Compares in place, without making a QString of the object. Equality is by UTF-16 unit, with no
// case folding or normalization: an e followed by a combining accent does not equal the single
// accented letter.
bool BinaryPropertyListIndex::stringEquals(quint64 object, const QString &text) const
{
    const Object &o = m_objects[object];
    // The count is in units for both kinds of string, so it compares with size() directly, and the
    // loops can then use one index for both texts.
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
    // frameUID lets through 1 to 8 bytes, so the value fits; the bytes 01 00 give 256.
    return readBig(o.position, int(o.count));
}

QVariant BinaryPropertyListIndex::scalar(quint64 object) const
{
    switch (kind(object)) {
    case Kind::Boolean:
        return QVariant(boolean(object));
    case Kind::Integer: {
        qint64 value = 0;
        // False means a value of 2^63 or more, whose low 64 bits are taken again as unsigned: the
        // -1 left for 2^64 - 1 becomes 18446744073709551615.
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
    // Containers give an invalid QVariant; their contents are reached through count() and
    // reference(). Naming them, rather than writing a default, lets the compiler warn when a new
    // Kind is not handled.
    case Kind::Array:
    case Kind::Set:
    case Kind::Dictionary:
        break;
    }
    return {};
}

} // namespace platform::propertylist
