#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

namespace platform {

// A reference to an indirect object of a PDF file (object number, generation).
struct PDFReference
{
    int number = 0;
    int generation = 0;

    bool isNull() const { return number <= 0; }
    auto operator<=>(const PDFReference &) const = default;
};

// One direct PDF object as a value: null, boolean, integer, real, string,
// name, array, dictionary or reference. Streams are not values: the writer
// writes them as indirect objects from a dictionary and their bytes.
//
// Serialization follows the public PDF standard's syntax: literal strings
// escape backslash, parentheses and control bytes; names escape delimiters,
// white space, '#' and every byte outside 0x21-0x7E as #xx, so any UTF-8 text
// makes a valid name (a zero byte, which no name may hold, is left out).
class PDFObject
{
public:
    enum class Kind {
        Null,
        Boolean,
        Integer,
        Real,
        String,
        HexString,
        Name,
        Array,
        Dictionary,
        Reference
    };
    using Entry = std::pair<QByteArray, PDFObject>;

    PDFObject() = default;
    PDFObject(bool value);
    PDFObject(int value);
    PDFObject(int64_t value);
    PDFObject(double value);
    PDFObject(PDFReference reference);

    static PDFObject null() { return {}; }
    static PDFObject integer(int64_t value) { return PDFObject(value); }
    static PDFObject real(double value) { return PDFObject(value); }
    // A literal string of raw bytes.
    static PDFObject string(const QByteArray &bytes);
    // A string written in hexadecimal form.
    static PDFObject hexString(const QByteArray &bytes);
    // A text string: ASCII as it stands, anything else as UTF-16BE with a byte
    // order mark.
    static PDFObject textString(const QString &text);
    // A name from its raw bytes (without the leading slash).
    static PDFObject name(const QByteArray &bytes);
    // A name from text, as UTF-8 bytes.
    static PDFObject name(const QString &text) { return name(text.toUtf8()); }
    static PDFObject name(const char *text) { return name(QByteArray(text)); }
    static PDFObject array(std::vector<PDFObject> members = {});
    static PDFObject dictionary(std::vector<Entry> entries = {});
    // An array of reals, for rectangles, matrices and colour components.
    static PDFObject realArray(std::initializer_list<double> values);

    Kind kind() const { return m_kind; }
    bool isNull() const { return m_kind == Kind::Null; }
    bool boolValue() const { return m_int != 0; }
    int64_t integerValue() const { return m_int; }
    double realValue() const { return m_kind == Kind::Integer ? double(m_int) : m_real; }
    const QByteArray &bytes() const { return m_bytes; }
    PDFReference reference() const { return {int(m_int), m_generation}; }

    // Arrays.
    const std::vector<PDFObject> &members() const { return m_members; }
    PDFObject &append(PDFObject member);

    // Dictionaries: entries keep their order; setting an existing key replaces
    // its value in place.
    const std::vector<Entry> &entries() const { return m_entries; }
    PDFObject &set(const QByteArray &key, PDFObject value);
    const PDFObject *find(const QByteArray &key) const;
    bool remove(const QByteArray &key);

    // Appends the object's PDF syntax.
    void writeTo(QByteArray &out) const;
    QByteArray toBytes() const;

    bool operator==(const PDFObject &other) const;

    // Syntax helpers shared with the content-stream writer.
    static void appendReal(QByteArray &out, double value);
    // Writes a real as appendReal does at `out`, which has room for
    // MaxRealLength characters; answers the end of what it wrote.
    static constexpr int MaxRealLength = 24;
    static char *formatReal(char *out, double value);
    static void appendInteger(QByteArray &out, int64_t value);
    static void appendEscapedName(QByteArray &out, const QByteArray &name);
    static void appendLiteralString(QByteArray &out, const QByteArray &bytes);

private:
    Kind m_kind = Kind::Null;
    int64_t m_int = 0;
    double m_real = 0;
    int m_generation = 0;
    QByteArray m_bytes;
    std::vector<PDFObject> m_members;
    std::vector<Entry> m_entries;
};

} // namespace platform
