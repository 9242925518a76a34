#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QVariant>

namespace platform {

class Error;

// A reference from one object of a keyed archive to another: an index into the
// archive's object table. Stored in binary property lists only (object type
// 0x8n); an XML property list cannot hold one.
struct PropertyListUID
{
    quint64 value = 0;

    bool operator==(const PropertyListUID &other) const { return value == other.value; }
    bool operator!=(const PropertyListUID &other) const { return value != other.value; }
};

enum class PropertyListFormat {
    XML = 100,    // the plist 1.0 XML document
    Binary = 200, // "bplist00"
};

// Reading and writing property lists. Values are QVariant:
//   dictionary  QVariantMap (QVariantHash is accepted for writing); keys are strings
//   array       QVariantList (QStringList is accepted for writing)
//   string      QString
//   data        QByteArray
//   date        QDateTime (written in UTC; XML keeps whole seconds, binary
//               milliseconds)
//   boolean     bool
//   integer     qint64 (any integer type for writing; an unsigned value above
//               the qint64 range reads back as quint64)
//   real        double (float is accepted for writing)
//   UID         PropertyListUID (binary only)
// Anything else is refused when writing (PropertyListWriteInvalidError).
//
// Reading treats the bytes as outside input: every offset, count, reference and
// length is checked against the data, nesting is bounded, and a container that
// contains itself is refused. A malformed list gives a null QVariant and an
// error of PlatformErrorDomain with code PropertyListReadCorruptError.
class PropertyList
{
public:
    // Deepest nesting of containers that reading accepts.
    static constexpr int MaximumDepth = 512;

    // The format is detected from the bytes and reported through format.
    static QVariant read(const QByteArray &data, PropertyListFormat *format = nullptr,
                         Error *error = nullptr);
    // Empty data and an error when the value cannot be written in the format.
    static QByteArray write(const QVariant &value, PropertyListFormat format,
                            Error *error = nullptr);

    // A missing or unreadable file gives the file error (FileNoSuchFileError,
    // FileReadUnknownError) with the path in the user info.
    static QVariant readFile(const QString &path, PropertyListFormat *format = nullptr,
                             Error *error = nullptr);
    // Writes atomically: the file is replaced only once the whole list is on
    // disk.
    static bool writeFile(const QVariant &value, const QString &path, PropertyListFormat format,
                          Error *error = nullptr);

    // Whether the value (and everything inside it) can be written in the format.
    static bool isValid(const QVariant &value, PropertyListFormat format);
};

} // namespace platform

Q_DECLARE_METATYPE(platform::PropertyListUID)
