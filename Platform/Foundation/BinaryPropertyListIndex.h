#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QtEndian>

#include <cstdint>
#include <vector>

// Reads a "bplist00" in place, for the keyed unarchiver (not a public
// interface). Opening checks the framing of every object once (its marker,
// that its bytes and references lie inside the object area, that references
// are in range and that dictionary keys are strings) and notes for each
// object where its contents start, how many it holds and whether more than
// one reference leads to it; values are read from the bytes when asked, so
// the index costs a few bytes per object and no QVariant.
namespace platform::propertylist {

class BinaryPropertyListIndex
{
public:
    enum class Kind : std::uint8_t {
        Boolean,
        Integer,
        Real,
        Date,
        Data,
        String,     // one byte a character
        WideString, // UTF-16, big-endian
        UID,
        Array,
        Set,
        Dictionary,
    };

    // False and a reason when the bytes are not a sound binary list. The
    // index keeps (a shallow copy of) the data.
    bool open(const QByteArray &data, QString *reason);

    quint64 objectCount() const { return m_objects.size(); }
    quint64 topObject() const { return m_top; }

    Kind kind(quint64 object) const { return Kind(m_flags[object] & KindMask); }
    bool isContainer(quint64 object) const { return kind(object) >= Kind::Array; }
    // Whether the object is referenced from more than one place.
    bool isShared(quint64 object) const { return m_flags[object] & SharedFlag; }
    // Elements of an array or set, pairs of a dictionary, bytes of data,
    // units of a string.
    quint64 count(quint64 object) const { return m_objects[object].count; }

    // The i-th reference of an array or set; of a dictionary, its keys come
    // first (0 to count - 1), then its values.
    quint64 reference(quint64 object, quint64 i) const
    {
        return readBig(m_objects[object].position + i * quint64(m_refSize), m_refSize);
    }

    bool boolean(quint64 object) const { return m_objects[object].count != 0; }
    // An integer beyond the range of qint64 (a 16-byte one up to 2^64 - 1)
    // gives false; *value then holds its low 64 bits.
    bool integer(quint64 object, qint64 *value) const;
    double real(quint64 object) const;
    QDateTime date(quint64 object) const;
    QByteArray data(quint64 object) const;
    // The bytes of a data object where they stand, valid while the index
    // keeps the list.
    QByteArrayView dataView(quint64 object) const
    {
        const Object &o = m_objects[object];
        return {m_bytes + o.position, qsizetype(o.count)};
    }
    QString string(quint64 object) const;
    quint64 uid(quint64 object) const;
    // Whether a string object holds exactly the text.
    bool stringEquals(quint64 object, const QString &text) const;

    // Any object but an array, set or dictionary as the QVariant the
    // property-list reader makes of it.
    QVariant scalar(quint64 object) const;

private:
    struct Object
    {
        quint32 position; // of the contents, after the marker and count
        quint32 count;    // see count(); the value of a boolean
    };
    static constexpr std::uint8_t KindMask = 0x0F;
    static constexpr std::uint8_t SharedFlag = 0x10;
    static constexpr std::uint8_t ReferencedFlag = 0x20;

    bool fail(QString *reason, const QString &text);
    quint64 readBig(quint64 position, int size) const
    {
        const uchar *p = m_bytes + position;
        switch (size) {
        case 1:
            return p[0];
        case 2:
            return quint64(p[0]) << 8 | p[1];
        case 3:
            return quint64(p[0]) << 16 | quint64(p[1]) << 8 | p[2];
        case 4:
            return quint64(p[0]) << 24 | quint64(p[1]) << 16 | quint64(p[2]) << 8 | p[3];
        case 8: // reals, dates and wide integers
            return qFromBigEndian<quint64>(p);
        default:
            break;
        }
        quint64 value = 0;
        for (int k = 0; k < size; ++k)
            value = (value << 8) | p[k];
        return value;
    }

    QByteArray m_data;
    const uchar *m_bytes = nullptr;
    int m_refSize = 0;
    quint64 m_top = 0;
    std::vector<Object> m_objects;
    std::vector<std::uint8_t> m_flags;
};

} // namespace platform::propertylist
