#include "Geometry/GeometryStrings.h"

#include <QLocale>
#include <QString>

#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

namespace platform::detail {

namespace {

// Writes the shortest digits of a finite, non-zero v in the layout of Qt's
// 'g' form with the shortest precision: decimal unless the exponent form is
// shorter (exponents of at least two digits, "1e+05", "1e-05"). Gives the
// units written (at most NumberUnits).
int writeShortest(char16_t *text, double v)
{
    char buffer[40];
    const auto written =
        std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::scientific);
    const char *p = buffer;
    const char *end = written.ptr;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    // "d[.ddd]e±x": the digits without the point, then the exponent.
    char digits[24];
    int digitCount = 0;
    while (p < end && *p != 'e') {
        if (*p != '.')
            digits[digitCount++] = *p;
        ++p;
    }
    int exponent = 0;
    std::from_chars(p + 1 + (p[1] == '+'), end, exponent);
    const int decpt = exponent + 1; // digits before the point
    // The shorter of the two forms; decimal when they are as long.
    const int exponentLength = 2 + (std::abs(exponent) >= 100 ? 3 : 2);
    const int scientificLength = digitCount + (digitCount > 1 ? 1 : 0) + exponentLength;
    const int decimalLength = decpt <= 0            ? 2 - decpt + digitCount
                              : decpt >= digitCount ? decpt
                                                    : digitCount + 1;
    const bool useDecimal = decimalLength <= scientificLength;
    int n = 0;
    if (negative)
        text[n++] = u'-';
    if (useDecimal) {
        if (decpt <= 0) {
            text[n++] = u'0';
            text[n++] = u'.';
            for (int i = decpt; i < 0; ++i)
                text[n++] = u'0';
            for (int i = 0; i < digitCount; ++i)
                text[n++] = char16_t(digits[i]);
        } else {
            for (int i = 0; i < std::max(decpt, digitCount); ++i) {
                if (i == decpt)
                    text[n++] = u'.';
                text[n++] = i < digitCount ? char16_t(digits[i]) : u'0';
            }
        }
    } else {
        text[n++] = char16_t(digits[0]);
        if (digitCount > 1) {
            text[n++] = u'.';
            for (int i = 1; i < digitCount; ++i)
                text[n++] = char16_t(digits[i]);
        }
        text[n++] = u'e';
        text[n++] = exponent < 0 ? u'-' : u'+';
        const int magnitude = std::abs(exponent);
        if (magnitude >= 100)
            text[n++] = char16_t(u'0' + magnitude / 100);
        text[n++] = char16_t(u'0' + magnitude / 10 % 10);
        text[n++] = char16_t(u'0' + magnitude % 10);
    }
    return n;
}

// Units a number takes at most: 17 digits, a sign, a point and "e+308", or
// a decimal form no longer than that.
constexpr int NumberUnits = 32;

// Writes the number as geometryNumber gives it; gives the units written.
int writeGeometryNumber(char16_t *text, double v)
{
    if (v == 0) {
        text[0] = u'0'; // no "-0"
        return 1;
    }
    // Whole numbers below 100000 (most of what geometry holds: "1", "612")
    // are written digit by digit: their shortest form is always the decimal
    // one.
    if (std::fabs(v) < 100000 && v == std::trunc(v)) {
        int n = 0;
        if (v < 0)
            text[n++] = u'-';
        char16_t digits[5];
        int count = 0;
        for (int whole = int(std::fabs(v)); whole > 0; whole /= 10)
            digits[count++] = char16_t(u'0' + whole % 10);
        while (count > 0)
            text[n++] = digits[--count];
        return n;
    }
    if (!std::isfinite(v)) {
        const QString name = QString::number(v, 'g', QLocale::FloatingPointShortest);
        std::memcpy(text, name.constData(), std::size_t(name.size()) * sizeof(char16_t));
        return int(name.size());
    }
    // The shortest digits that read back as the very same double, so that
    // geometry written as a string (archives keep points, sizes and
    // rectangles so) comes back bit for bit; "1.5" stays "1.5".
    return writeShortest(text, v);
}

// Appends text to out at n.
void put(char16_t *out, int &n, std::u16string_view text)
{
    for (const char16_t unit : text)
        out[n++] = unit;
}

// Writes "{a, b}"; gives the units written (at most 2 * NumberUnits + 4).
int writePair(char16_t *text, double a, double b)
{
    int n = 0;
    put(text, n, u"{");
    n += writeGeometryNumber(text + n, a);
    put(text, n, u", ");
    n += writeGeometryNumber(text + n, b);
    put(text, n, u"}");
    return n;
}

} // namespace

void appendGeometryNumber(QString &out, double v)
{
    char16_t text[NumberUnits];
    out.append(reinterpret_cast<const QChar *>(text), writeGeometryNumber(text, v));
}

QString geometryNumber(double v)
{
    char16_t text[NumberUnits];
    return QString(reinterpret_cast<const QChar *>(text), writeGeometryNumber(text, v));
}

namespace {

QString writtenPair(double a, double b)
{
    char16_t text[2 * NumberUnits + 4];
    const int n = writePair(text, a, b);
    return QString(reinterpret_cast<const QChar *>(text), n);
}

} // namespace

QString geometryPair(double a, double b)
{
    // Written in place and made a string once: archives write one for every
    // transform. Most transforms scale by 1 and move by 0: those two strings
    // are made once and shared, which spares the archive an allocation and
    // lets its writer find them by their data.
    if (a == b && !std::signbit(a)) {
        if (a == 0) {
            static const QString zero = writtenPair(0, 0);
            return zero;
        }
        if (a == 1) {
            static const QString one = writtenPair(1, 1);
            return one;
        }
    }
    return writtenPair(a, b);
}

QString geometryRect(double x, double y, double width, double height)
{
    char16_t text[4 * NumberUnits + 12];
    int n = 0;
    put(text, n, u"{");
    n += writePair(text + n, x, y);
    put(text, n, u", ");
    n += writePair(text + n, width, height);
    put(text, n, u"}");
    return QString(reinterpret_cast<const QChar *>(text), n);
}

namespace {

// A digit as QChar sees one (other scripts' digits too).
bool isDigit(char16_t c)
{
    return (c >= u'0' && c <= u'9') || (c >= 0x80 && QChar(c).isDigit());
}

// The number in units [begin, end) (a sign, digits, a point, an exponent);
// ok false when it does not read.
double readNumber(const QString &string, qsizetype begin, qsizetype end, bool *ok)
{
    const char16_t *units = reinterpret_cast<const char16_t *>(string.constData());
    char bytes[64];
    const qsizetype length = end - begin;
    // Whole numbers of up to 15 digits (most in archives: "{0, 0}",
    // "{1, 1}") are exact in a double: read without a conversion call.
    {
        qsizetype i = begin;
        const bool negative = units[i] == u'-';
        if (negative || units[i] == u'+')
            ++i;
        if (end > i && end - i <= 15) {
            qint64 whole = 0;
            for (; i < end && units[i] >= u'0' && units[i] <= u'9'; ++i)
                whole = whole * 10 + (units[i] - u'0');
            if (i == end) {
                *ok = true;
                return negative ? -double(whole) : double(whole);
            }
        }
    }
    if (length < qsizetype(sizeof bytes)) {
        qsizetype from = begin;
        if (units[from] == u'+') // from_chars takes no plus sign
            ++from;
        int n = 0;
        bool ascii = true;
        for (qsizetype i = from; i < end; ++i) {
            ascii = ascii && units[i] < 0x80;
            bytes[n++] = char(units[i]);
        }
        double value = 0;
        const auto read = std::from_chars(bytes, bytes + n, value);
        if (ascii && read.ec == std::errc() && read.ptr == bytes + n) {
            *ok = true;
            return value;
        }
    }
    // Too long, out of range or otherwise unusual: as QString reads it.
    return QStringView(string).mid(begin, length).toDouble(ok);
}

// The form geometry is written in ("{12, 3.5}", "{{0, 0}, {612, 792}}"):
// braces, commas and spaces around plain ASCII numbers, read in one pass.
// Archives hold one or two such strings for every object placed on a page.
// Gives false at anything else (exponents, signs other than a leading
// minus, other digits, long numbers), which the general scanner then reads
// as it always has.
bool scanWrittenNumbers(const char16_t *s, qsizetype n, double *values, size_t count)
{
    const auto isSeparator = [](char16_t c) {
        return c == u'{' || c == u'}' || c == u',' || c == u' ';
    };
    size_t found = 0;
    qsizetype i = 0;
    while (i < n && found < count) {
        if (isSeparator(s[i])) {
            ++i;
            continue;
        }
        const qsizetype begin = i;
        const bool negative = s[i] == u'-';
        if (negative)
            ++i;
        qint64 whole = 0;
        const qsizetype digitsBegin = i;
        // Fifteen digits at most: more are left to the general scanner
        // before they could overflow the sum.
        for (; i < n && s[i] >= u'0' && s[i] <= u'9'; ++i) {
            if (i - digitsBegin == 15)
                return false;
            whole = whole * 10 + (s[i] - u'0');
        }
        if (i == digitsBegin)
            return false;
        if (i < n && s[i] == u'.') {
            ++i;
            const qsizetype fractionBegin = i;
            while (i < n && s[i] >= u'0' && s[i] <= u'9')
                ++i;
            char bytes[64];
            if (i == fractionBegin || i - begin >= qsizetype(sizeof bytes))
                return false;
            for (qsizetype k = begin; k < i; ++k)
                bytes[k - begin] = char(s[k]);
            double value = 0;
            const auto read = std::from_chars(bytes, bytes + (i - begin), value);
            if (read.ec != std::errc() || read.ptr != bytes + (i - begin))
                return false;
            values[found++] = value;
        } else {
            values[found++] = negative ? -double(whole) : double(whole);
        }
        if (i < n && !isSeparator(s[i]))
            return false;
    }
    for (; found < count; ++found)
        values[found] = 0;
    return true;
}

} // namespace

void scanGeometryNumbers(const QString &string, double *values, size_t count)
{
    const char16_t *s = reinterpret_cast<const char16_t *>(string.constData());
    const qsizetype n = string.size();
    if (scanWrittenNumbers(s, n, values, count))
        return;
    qsizetype i = 0;
    size_t found = 0;
    while (i < n && found < count) {
        const char16_t c = s[i];
        const bool startsNumber =
            isDigit(c) ||
            ((c == u'-' || c == u'+' || c == u'.') && i + 1 < n &&
             (isDigit(s[i + 1]) || (s[i + 1] == u'.' && i + 2 < n && isDigit(s[i + 2]))));
        if (!startsNumber) {
            ++i;
            continue;
        }
        qsizetype j = i;
        if (s[j] == u'-' || s[j] == u'+')
            ++j;
        while (j < n && isDigit(s[j]))
            ++j;
        if (j < n && s[j] == u'.') {
            ++j;
            while (j < n && isDigit(s[j]))
                ++j;
        }
        if (j < n && (s[j] == u'e' || s[j] == u'E')) {
            qsizetype k = j + 1;
            if (k < n && (s[k] == u'-' || s[k] == u'+'))
                ++k;
            if (k < n && isDigit(s[k])) {
                while (k < n && isDigit(s[k]))
                    ++k;
                j = k;
            }
        }
        bool ok = false;
        const double v = readNumber(string, i, j, &ok);
        values[found++] = ok ? v : 0;
        i = j;
    }
    for (; found < count; ++found)
        values[found] = 0;
}

std::vector<double> scanGeometryNumbers(const QString &string, size_t count)
{
    std::vector<double> result(count);
    scanGeometryNumbers(string, result.data(), count);
    return result;
}

} // namespace platform::detail
