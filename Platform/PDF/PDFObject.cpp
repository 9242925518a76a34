/*
 * Holds PDF values as a tree and writes them in PDF syntax. The kind, set by a constructor or
 * factory, decides which fields count: m_int serves booleans, integers and reference numbers,
 * m_bytes serves strings and names, and containers hold their children by value. writeTo walks the
 * tree and leaves numbers, names and literal strings to static functions that append to a byte
 * buffer and can also be used without an object.
 */
#include "PDFObject.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace platform {

PDFObject::PDFObject(bool value) : m_kind(Kind::Boolean), m_int(value ? 1 : 0) {}
PDFObject::PDFObject(int value) : m_kind(Kind::Integer), m_int(value) {}
PDFObject::PDFObject(int64_t value) : m_kind(Kind::Integer), m_int(value) {}
PDFObject::PDFObject(double value) : m_kind(Kind::Real), m_real(value) {}
PDFObject::PDFObject(PDFReference reference)
    : m_kind(Kind::Reference), m_int(reference.number), m_generation(reference.generation)
{
}

PDFObject PDFObject::string(const QByteArray &bytes)
{
    PDFObject object;
    object.m_kind = Kind::String;
    object.m_bytes = bytes;
    return object;
}

PDFObject PDFObject::hexString(const QByteArray &bytes)
{
    PDFObject object = string(bytes);
    object.m_kind = Kind::HexString;
    return object;
}

// Text with no unit above 0x7E goes out one byte per character. A single higher one turns the
// whole string into big-endian UTF-16 behind the mark FE FF, so "é" is written <feff00e9>.
PDFObject PDFObject::textString(const QString &text)
{
    bool ascii = true;
    for (QChar c : text)
        if (c.unicode() > 0x7E) {
            ascii = false;
            break;
        }
    if (ascii)
        return string(text.toLatin1());
    QByteArray bytes("\xFE\xFF", 2);
    for (QChar c : text) {
        bytes.append(char(c.unicode() >> 8));
        bytes.append(char(c.unicode() & 0xFF));
    }
    return hexString(bytes);
}

PDFObject PDFObject::name(const QByteArray &bytes)
{
    PDFObject object;
    object.m_kind = Kind::Name;
    object.m_bytes = bytes;
    return object;
}

PDFObject PDFObject::array(std::vector<PDFObject> members)
{
    PDFObject object;
    object.m_kind = Kind::Array;
    object.m_members = std::move(members);
    return object;
}

// Entries go through set, so a repeated key keeps its first position and takes its last value.
PDFObject PDFObject::dictionary(std::vector<Entry> entries)
{
    PDFObject object;
    object.m_kind = Kind::Dictionary;
    for (auto &entry : entries)
        object.set(entry.first, std::move(entry.second));
    return object;
}

PDFObject PDFObject::realArray(std::initializer_list<double> values)
{
    PDFObject object = array();
    for (double value : values)
        object.m_members.emplace_back(value);
    return object;
}

PDFObject &PDFObject::append(PDFObject member)
{
    m_members.push_back(std::move(member));
    return *this;
}

// Replaces in place or adds at the end, so the dictionary is written in the order its keys were
// first set. The search is linear.
PDFObject &PDFObject::set(const QByteArray &key, PDFObject value)
{
    for (auto &entry : m_entries)
        if (entry.first == key) {
            entry.second = std::move(value);
            return *this;
        }
    m_entries.emplace_back(key, std::move(value));
    return *this;
}

// The pointer leads into m_entries and may dangle once set adds a key or remove takes one out.
const PDFObject *PDFObject::find(const QByteArray &key) const
{
    for (const auto &entry : m_entries)
        if (entry.first == key)
            return &entry.second;
    return nullptr;
}

bool PDFObject::remove(const QByteArray &key)
{
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
        if (it->first == key) {
            m_entries.erase(it);
            return true;
        }
    return false;
}

void PDFObject::appendInteger(QByteArray &out, int64_t value)
{
    // The longest value, -9223372036854775808, takes 20 characters, so to_chars cannot run out of
    // room.
    char buffer[24];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr - buffer);
}

namespace {

// The two decimal digits of each number below 100.
constexpr char DecimalDigitPairs[201] = "0001020304050607080910111213141516171819"
                                        "2021222324252627282930313233343536373839"
                                        "4041424344454647484950515253545556575859"
                                        "6061626364656667686970717273747576777879"
                                        "8081828384858687888990919293949596979899";

} // namespace

// Answers the end of the text and writes no terminating zero. For -12.5 the scaled value is
// -1250000, the whole part 12 and the fraction 50000; "-12.50000" is then cut back to "-12.5".
char *PDFObject::formatReal(char *out, double value)
{
    // PDF has no exponent notation; five decimals keep 1/100000 pt, far below
    // any output device, and values beyond the implementation limits are clamped.
    // Written from the value in hundred-thousandths as an integer: the
    // content streams hold millions of these, and the integer digits cost a
    // fraction of a floating-point conversion.
    if (!std::isfinite(value))
        value = 0;
    // NaN and infinities are 0 by now. The limit keeps the scaled value within 3e15, which a
    // double holds exactly to the integer and an int64_t holds easily. The whole part then has at
    // most 11 digits, so the longest text is 1 + 11 + 6 = 18 characters.
    value = std::clamp(value, -3.0e10, 3.0e10);
    constexpr int64_t Scale = 100000;
    // Rounded half away from zero as llround does, without its call: the
    // difference to the truncated value is exact at these magnitudes.
    const double exact = value * double(Scale);
    // The cast cuts toward zero and the remainder decides the rounding: 1.234567 scales to about
    // 123456.7, is cut to 123456, and the rest of 0.7 lifts it to 123457.
    int64_t scaled = int64_t(exact);
    if (const double rest = exact - double(scaled); rest >= 0.5)
        ++scaled;
    else if (rest <= -0.5)
        --scaled;
    // The sign is taken after rounding, so -0.000001 gives "0" and not "-0".
    if (scaled < 0)
        *out++ = '-';
    const uint64_t magnitude = uint64_t(scaled < 0 ? -scaled : scaled);
    const uint64_t whole = magnitude / uint64_t(Scale);
    const uint32_t fraction = uint32_t(magnitude - whole * uint64_t(Scale));
    // Whole parts below 1000 (most coordinates and text adjustments) are
    // written digit by digit, the rest by the library.
    if (whole < 10) {
        *out++ = char('0' + whole);
    } else if (whole < 100) {
        // Each number owns two characters of the table, so 42 is found at offset 84.
        std::memcpy(out, DecimalDigitPairs + 2 * whole, 2);
        out += 2;
    } else if (whole < 1000) {
        out[0] = char('0' + whole / 100);
        std::memcpy(out + 1, DecimalDigitPairs + 2 * (whole % 100), 2);
        out += 3;
    } else {
        out = std::to_chars(out, out + 12, whole).ptr;
    }
    if (fraction != 0) {
        // All five decimals, then the trailing zeros taken back: the last
        // decimal written is not zero, as the fraction is not.
        out[0] = '.';
        // Five digits are written as two, two and one. For 0.0507 the fraction is 5070: high is 5
        // and gives "05", low is 70 and gives "07" and "0", so ".05070" is cut to ".0507".
        const uint32_t high = fraction / 1000, low = fraction % 1000;
        std::memcpy(out + 1, DecimalDigitPairs + 2 * high, 2);
        std::memcpy(out + 3, DecimalDigitPairs + 2 * (low / 10), 2);
        out[5] = char('0' + low % 10);
        out += 6;
        while (out[-1] == '0')
            --out;
    }
    return out;
}

void PDFObject::appendReal(QByteArray &out, double value)
{
    char buffer[MaxRealLength];
    out.append(buffer, formatReal(buffer, value) - buffer);
}

// True for bytes a name can hold as they are: printable ones other than the delimiters and '#',
// which itself begins an escape.
static bool isNameRegular(unsigned char c)
{
    if (c < 0x21 || c > 0x7E)
        return false;
    switch (c) {
    case '(':
    case ')':
    case '<':
    case '>':
    case '[':
    case ']':
    case '{':
    case '}':
    case '/':
    case '%':
    case '#':
        return false;
    default:
        return true;
    }
}

// Adds the leading slash itself, so name comes without one. "A B" is written /A#20B.
void PDFObject::appendEscapedName(QByteArray &out, const QByteArray &name)
{
    static const char hex[] = "0123456789ABCDEF";
    out.append('/');
    for (char ch : name) {
        // Made unsigned so that bytes from 0x80 up give a table index below 16 when shifted.
        auto c = static_cast<unsigned char>(ch);
        if (c == 0)
            continue; // no name can hold a zero byte, not even escaped
        if (isNameRegular(c)) {
            out.append(ch);
        } else {
            out.append('#');
            out.append(hex[c >> 4]);
            out.append(hex[c & 15]);
        }
    }
}

// Parentheses are escaped even when balanced, which saves counting them. Bytes from 0x80 up go out
// raw.
void PDFObject::appendLiteralString(QByteArray &out, const QByteArray &bytes)
{
    out.append('(');
    for (char ch : bytes) {
        auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '(':
        case ')':
        case '\\':
            out.append('\\');
            out.append(ch);
            break;
        case '\n':
            out.append("\\n");
            break;
        // A bare carriage return inside a literal string would be read back as a line feed, so it
        // has to be escaped.
        case '\r':
            out.append("\\r");
            break;
        case '\t':
            out.append("\\t");
            break;
        case '\b':
            out.append("\\b");
            break;
        case '\f':
            out.append("\\f");
            break;
        default:
            if (c < 0x20 || c == 0x7F) {
                // Three octal digits are written even for small values, or a digit that follows
                // would be read as part of the escape: byte 1 before the character '2' gives
                // \0012. Byte 0x1B gives \033.
                char octal[5] = {'\\', char('0' + (c >> 6)), char('0' + ((c >> 3) & 7)),
                                 char('0' + (c & 7)), 0};
                out.append(octal, 4);
            } else {
                out.append(ch);
            }
        }
    }
    out.append(')');
}

// Recurses into arrays and dictionaries held by value. A reference is written as number,
// generation and R without being followed, so objects that refer to each other cause no endless
// loop.
void PDFObject::writeTo(QByteArray &out) const
{
    switch (m_kind) {
    case Kind::Null:
        out.append("null");
        break;
    case Kind::Boolean:
        out.append(m_int ? "true" : "false");
        break;
    case Kind::Integer:
        appendInteger(out, m_int);
        break;
    case Kind::Real:
        appendReal(out, m_real);
        break;
    case Kind::String:
        appendLiteralString(out, m_bytes);
        break;
    case Kind::HexString:
        out.append('<');
        out.append(m_bytes.toHex());
        out.append('>');
        break;
    case Kind::Name:
        appendEscapedName(out, m_bytes);
        break;
    case Kind::Array:
        out.append('[');
        for (size_t i = 0; i < m_members.size(); ++i) {
            if (i)
                out.append(' ');
            m_members[i].writeTo(out);
        }
        out.append(']');
        break;
    case Kind::Dictionary:
        out.append("<<");
        for (const auto &entry : m_entries) {
            appendEscapedName(out, entry.first);
            out.append(' ');
            entry.second.writeTo(out);
        }
        out.append(">>");
        break;
    case Kind::Reference:
        appendInteger(out, m_int);
        out.append(' ');
        appendInteger(out, m_generation);
        out.append(" R");
        break;
    }
}

QByteArray PDFObject::toBytes() const
{
    QByteArray out;
    writeTo(out);
    return out;
}

// Compares the stored form, not the meaning: the integer 1 differs from the real 1.0, a string
// from a hex string of the same bytes, and dictionaries whose keys were set in another order are
// unequal.
bool PDFObject::operator==(const PDFObject &other) const
{
    return m_kind == other.m_kind && m_int == other.m_int && m_real == other.m_real &&
           m_generation == other.m_generation && m_bytes == other.m_bytes &&
           m_members == other.m_members && m_entries == other.m_entries;
}

} // namespace platform
