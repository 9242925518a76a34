/*
 * Converts between property list bytes and QVariant trees, handling XML here and passing binary
 * data to readBinary() and writeBinary(). read() picks the decoder from the first bytes, while
 * write() is told the format. Both XML classes recurse over the value: the reader moves one
 * forward-only stream along, the writer appends to one buffer. A failure at any depth stores its
 * reason in a member and returns false up the recursion, so a partial result is dropped and the
 * entry point wraps the reason in an Error. The file functions are built on read() and write(),
 * and a temporary reader or writer serves a single call.
 */
#include "PropertyList.h"

#include "FileWrapper.h"
#include "PropertyListBinary.h"
#include "Runtime/Error.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QXmlStreamReader>

#include <cmath>
#include <limits>

namespace platform {

namespace {

Error readError(const QString &reason)
{
    return Error(PlatformErrorDomain, PropertyListReadCorruptError,
                 {{LocalizedDescriptionKey,
                   QStringLiteral("The data couldn\u2019t be read because it isn\u2019t in the "
                                  "correct format.")},
                  {LocalizedFailureReasonKey, reason}});
}

Error writeError(const QString &reason)
{
    return Error(PlatformErrorDomain, PropertyListWriteInvalidError,
                 {{LocalizedDescriptionKey,
                   QStringLiteral("The data couldn\u2019t be written because it isn\u2019t in "
                                  "the correct format.")},
                  {LocalizedFailureReasonKey, reason}});
}

// ---------------------------------------------------------------------------
// XML reading

class XMLReader
{
public:
    explicit XMLReader(const QByteArray &data) : m_xml(data) {}

    // An invalid QVariant signals failure, and reason is written in that case alone. Every element
    // that parses gives a valid QVariant, even an empty string or an empty dictionary, so the two
    // outcomes cannot be confused.
    QVariant parse(QString *reason)
    {
        QVariant result;
        if (!parseDocument(&result)) {
            *reason = m_reason;
            return {};
        }
        return result;
    }

private:
    // Returns false so that callers can write "return fail(...)". The stream's own error wins over
    // the given reason, because readNextStartElement() returns false both at a normal end tag and
    // on malformed XML. A caller can therefore name the structural problem it expects and still
    // have a syntax error reported correctly.
    bool fail(const QString &reason)
    {
        if (m_xml.hasError())
            m_reason =
                QStringLiteral("line %1: %2").arg(m_xml.lineNumber()).arg(m_xml.errorString());
        else
            m_reason = QStringLiteral("line %1: %2").arg(m_xml.lineNumber()).arg(reason);
        return false;
    }

    bool parseDocument(QVariant *out)
    {
        if (!m_xml.readNextStartElement())
            return fail(QStringLiteral("no property list element"));
        // The plist wrapper is optional: a document whose root is, say, a bare <dict> is parsed as
        // the value itself. The wrapper's attributes, version included, are not looked at.
        if (m_xml.name() == QLatin1String("plist")) {
            if (!m_xml.readNextStartElement())
                return fail(QStringLiteral("the property list is empty"));
            if (!parseValue(0, out))
                return false;
            // Success here means a second start element before </plist>. False means either the
            // end tag or a parse error, which the next check tells apart.
            if (m_xml.readNextStartElement())
                return fail(QStringLiteral("more than one value in the property list"));
            if (m_xml.hasError())
                return fail({});
        } else if (!parseValue(0, out)) {
            return false;
        }
        // Nothing but comments and white space may follow.
        while (!m_xml.atEnd()) {
            m_xml.readNext();
            if (m_xml.isStartElement() || (m_xml.isCharacters() && !m_xml.isWhitespace()))
                return fail(QStringLiteral("content after the property list"));
        }
        // atEnd() is also true once the stream has an error, so leaving the loop does not yet
        // prove that the document was complete.
        if (m_xml.hasError())
            return fail({});
        return true;
    }

    // Reads the character content of the current element and leaves the stream on its end tag. A
    // child element counts as an error, so <string>a<b/></string> is refused rather than
    // flattened.
    bool text(QString *out)
    {
        *out = m_xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        return !m_xml.hasError() || fail({});
    }

    // Called with the reader on the value's start element; leaves it on the
    // value's end element.
    bool parseValue(int depth, QVariant *out)
    {
        // Bounds the recursion, and with it the stack that hostile or damaged input can use. The
        // outermost value has depth 0, and leaves are counted like containers.
        if (depth > PropertyList::MaximumDepth)
            return fail(QStringLiteral("containers are nested more than %1 deep")
                            .arg(PropertyList::MaximumDepth));
        const QStringView name = m_xml.name();
        if (name == QLatin1String("dict")) {
            QVariantMap map;
            // Each round consumes one key element and one value element. parseValue() has to stop
            // on the value's own end tag, or the next call here would step out of the dictionary
            // too early.
            while (m_xml.readNextStartElement()) {
                if (m_xml.name() != QLatin1String("key"))
                    return fail(QStringLiteral("a dictionary entry has no key"));
                QString key;
                if (!text(&key))
                    return false;
                // With <key>a</key></dict> this returns false at </dict> and the key is named in
                // the error. With two keys in a row the second is taken as the value, and
                // parseValue() rejects <key> as an unknown element.
                if (!m_xml.readNextStartElement())
                    return fail(QStringLiteral("the key \"%1\" has no value").arg(key));
                QVariant value;
                if (!parseValue(depth + 1, &value))
                    return false;
                // A repeated key replaces the earlier entry, so the last value wins.
                map.insert(key, value);
            }
            // The loop also ends on malformed XML; without this check a truncated dictionary would
            // pass as a shorter one.
            if (m_xml.hasError())
                return fail({});
            *out = map;
            return true;
        }
        if (name == QLatin1String("array")) {
            QVariantList list;
            while (m_xml.readNextStartElement()) {
                QVariant value;
                if (!parseValue(depth + 1, &value))
                    return false;
                list.append(value);
            }
            if (m_xml.hasError())
                return fail({});
            *out = list;
            return true;
        }
        if (name == QLatin1String("true") || name == QLatin1String("false")) {
            // Decided before text() moves the stream, since name is a view into the reader's
            // current token and must not be used after that.
            const bool value = name == QLatin1String("true");
            QString content;
            if (!text(&content))
                return false;
            if (!content.trimmed().isEmpty())
                return fail(QStringLiteral("a boolean has content"));
            *out = value;
            return true;
        }
        // Not trimmed, unlike numbers and dates: white space in a string belongs to the value.
        if (name == QLatin1String("string")) {
            QString value;
            if (!text(&value))
                return false;
            *out = value;
            return true;
        }
        if (name == QLatin1String("integer")) {
            QString content;
            if (!text(&content))
                return false;
            // The trimmed text is parsed but the message quotes the content as it stood. An empty
            // element fails here too, because no digits are found.
            return parseInteger(content.trimmed(), out) ||
                   fail(QStringLiteral("\"%1\" is not an integer").arg(content));
        }
        if (name == QLatin1String("real")) {
            QString content;
            if (!text(&content))
                return false;
            return parseReal(content.trimmed(), out) ||
                   fail(QStringLiteral("\"%1\" is not a real number").arg(content));
        }
        if (name == QLatin1String("data")) {
            QString content;
            if (!text(&content))
                return false;
            QByteArray base64 = content.toLatin1();
            // XMLWriter breaks base64 into indented lines, and the strict decoding below stops at
            // any character outside the alphabet, so the layout has to go first.
            base64.replace(' ', "").replace('\t', "").replace('\n', "").replace('\r', "");
            const auto decoded =
                QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded)
                return fail(QStringLiteral("the data is not base64"));
            *out = decoded.decoded;
            return true;
        }
        if (name == QLatin1String("date")) {
            QString content;
            if (!text(&content))
                return false;
            // An offset in the text is honoured and then normalised: 03:04:05+02:00 becomes
            // 01:04:05 UTC. A time without Z or an offset is taken as local time by Qt.
            QDateTime date = QDateTime::fromString(content.trimmed(), Qt::ISODate);
            if (!date.isValid())
                return fail(QStringLiteral("\"%1\" is not a date").arg(content));
            *out = date.toUTC();
            return true;
        }
        return fail(QStringLiteral("<%1> is not a property list element").arg(name.toString()));
    }

    // Prefers qint64 and falls back to quint64 only for values above its maximum, so callers see
    // the signed type for ordinary numbers. Hexadecimal is accepted with an optional minus sign;
    // out is left alone on failure.
    static bool parseInteger(const QString &text, QVariant *out)
    {
        bool ok = false;
        const bool hex = text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ||
                         text.startsWith(QLatin1String("-0x"), Qt::CaseInsensitive);
        if (hex) {
            const bool negative = text.startsWith(QLatin1Char('-'));
            // The sign and prefix are cut off so that the digits parse as an unsigned magnitude:
            // "-0x10" skips 3 characters and gives 16.
            const quint64 magnitude = text.mid(negative ? 3 : 2).toULongLong(&ok, 16);
            if (!ok)
                return false;
            if (!negative) {
                *out = magnitude > quint64(std::numeric_limits<qint64>::max())
                           ? QVariant(magnitude)
                           : QVariant(qint64(magnitude));
                return true;
            }
            // The negative range reaches one further than the positive one. "-0x8000000000000000"
            // has magnitude 2^63, which is just allowed, and the unsigned subtraction below wraps
            // to the bit pattern of the smallest qint64.
            if (magnitude > quint64(std::numeric_limits<qint64>::max()) + 1)
                return false;
            *out = QVariant(qint64(0 - magnitude));
            return true;
        }
        const qint64 value = text.toLongLong(&ok, 10);
        if (ok) {
            *out = value;
            return true;
        }
        // Reached when the signed parse failed, either from overflow or from bad text.
        // 9223372036854775808 succeeds here as quint64, while "12a" fails both times.
        const quint64 big = text.toULongLong(&ok, 10);
        if (ok)
            *out = big;
        return ok;
    }

    // The special names are matched in lower case before the numeric parse, and they include the
    // spellings realText() produces, so NaN and the infinities survive a round trip.
    static bool parseReal(const QString &text, QVariant *out)
    {
        const QString lower = text.toLower();
        if (lower == QLatin1String("nan")) {
            *out = std::numeric_limits<double>::quiet_NaN();
            return true;
        }
        if (lower == QLatin1String("inf") || lower == QLatin1String("+inf") ||
            lower == QLatin1String("infinity") || lower == QLatin1String("+infinity")) {
            *out = std::numeric_limits<double>::infinity();
            return true;
        }
        if (lower == QLatin1String("-inf") || lower == QLatin1String("-infinity")) {
            *out = -std::numeric_limits<double>::infinity();
            return true;
        }
        bool ok = false;
        const double value = text.toDouble(&ok);
        if (ok)
            *out = value;
        return ok;
    }

    QXmlStreamReader m_xml;
    // Set by fail(), and meaningful only after a parse function has returned false.
    QString m_reason;
};

// ---------------------------------------------------------------------------
// XML writing

class XMLWriter
{
public:
    // Returns empty bytes on failure. Success cannot look like that, since the output then holds
    // at least the header and the closing tag; PropertyList::write() relies on this.
    QByteArray write(const QVariant &value, QString *reason)
    {
        // No document type line: readers of this format do not need one.
        m_out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                "<plist version=\"1.0\">\n";
        if (!writeValue(value, 0)) {
            *reason = m_reason;
            return {};
        }
        m_out += "</plist>\n";
        return m_out;
    }

private:
    bool fail(const QString &reason)
    {
        m_reason = reason;
        return false;
    }

    void indent(int depth) { m_out.append(depth, '\t'); }

    // Escapes into a local string first, so a refused character leaves none of this text in m_out.
    bool appendEscaped(const QString &text)
    {
        QString escaped;
        escaped.reserve(text.size());
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            switch (u) {
            case '&':
                escaped += QLatin1String("&amp;");
                break;
            case '<':
                escaped += QLatin1String("&lt;");
                break;
            case '>':
                escaped += QLatin1String("&gt;");
                break;
            case '\r':
                // A literal carriage return would be read back as a line feed.
                escaped += QLatin1String("&#13;");
                break;
            default:
                // XML 1.0 has no way to hold these characters, not even as numeric references, so
                // the whole write fails instead of producing a document that parsers reject.
                // U+0001, for instance, is reported as "U+0001".
                if ((u < 0x20 && u != '\t' && u != '\n') || u == 0xFFFE || u == 0xFFFF)
                    return fail(QStringLiteral("the character U+%1 cannot be written in XML")
                                    .arg(int(u), 4, 16, QLatin1Char('0')));
                escaped += c;
            }
        }
        // Converted in one go because a character beyond U+FFFF is two QChars here, and only the
        // pair together encodes to valid UTF-8.
        m_out += escaped.toUtf8();
        return true;
    }

    bool writeElement(int depth, const char *tag, const QString &text)
    {
        indent(depth);
        m_out += '<';
        m_out += tag;
        m_out += '>';
        if (!appendEscaped(text))
            return false;
        m_out += "</";
        m_out += tag;
        m_out += ">\n";
        return true;
    }

    static QString realText(double value)
    {
        if (std::isnan(value))
            return QStringLiteral("nan");
        if (std::isinf(value))
            return value > 0 ? QStringLiteral("+infinity") : QStringLiteral("-infinity");
        // The shortest digits that read back as the same double: 0.1 is written as "0.1", not with
        // 17 digits. A float was widened before, so its extra digits show.
        return QString::number(value, 'g', QLocale::FloatingPointShortest);
    }

    bool writeMap(const QVariantMap &map, int depth)
    {
        indent(depth);
        if (map.isEmpty()) {
            m_out += "<dict/>\n";
            return true;
        }
        m_out += "<dict>\n";
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            // The short-circuit keeps the key directly before its value, the order parseValue()
            // expects. QVariantMap iterates in key order, so equal maps give equal text.
            if (!writeElement(depth + 1, "key", it.key()) || !writeValue(it.value(), depth + 1))
                return false;
        }
        indent(depth);
        m_out += "</dict>\n";
        return true;
    }

    bool writeList(const QVariantList &list, int depth)
    {
        indent(depth);
        if (list.isEmpty()) {
            m_out += "<array/>\n";
            return true;
        }
        m_out += "<array>\n";
        for (const QVariant &element : list) {
            if (!writeValue(element, depth + 1))
                return false;
        }
        indent(depth);
        m_out += "</array>\n";
        return true;
    }

    // Dispatches on the exact stored type: a QVariant that could merely be converted to a
    // supported type is refused. The depth rule matches the reader's, so nesting accepted here is
    // accepted when read back.
    bool writeValue(const QVariant &value, int depth)
    {
        if (depth > PropertyList::MaximumDepth)
            return fail(QStringLiteral("containers are nested more than %1 deep")
                            .arg(PropertyList::MaximumDepth));
        switch (value.userType()) {
        case QMetaType::QString:
            return writeElement(depth, "string", value.toString());
        case QMetaType::Bool:
            indent(depth);
            m_out += value.toBool() ? "<true/>\n" : "<false/>\n";
            return true;
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::Long:
        case QMetaType::Short:
        case QMetaType::SChar:
        case QMetaType::Char:
            return writeElement(depth, "integer", QString::number(value.toLongLong()));
        // Unsigned types go through toULongLong(), because a quint64 above the qint64 maximum
        // would turn negative on the signed path.
        case QMetaType::UInt:
        case QMetaType::ULong:
        case QMetaType::UShort:
        case QMetaType::UChar:
        case QMetaType::ULongLong:
            return writeElement(depth, "integer", QString::number(value.toULongLong()));
        case QMetaType::Double:
        case QMetaType::Float:
            return writeElement(depth, "real", realText(value.toDouble()));
        case QMetaType::QDateTime: {
            const QDateTime date = value.toDateTime();
            if (!date.isValid())
                return fail(QStringLiteral("an invalid date cannot be written"));
            // The fraction of a second is cut off, not rounded: 12:00:00.900 is written as
            // 12:00:00.
            return writeElement(depth, "date",
                                date.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ")));
        }
        case QMetaType::QByteArray: {
            const QByteArray base64 = value.toByteArray().toBase64();
            indent(depth);
            m_out += "<data>\n";
            constexpr int LineLength = 68;
            // 68 characters are 17 whole base64 groups, or 51 bytes. 100 bytes encode to 136
            // characters and so fill two lines; empty data writes no line between the tags.
            for (qsizetype i = 0; i < base64.size(); i += LineLength) {
                indent(depth);
                m_out += base64.mid(i, LineLength);
                m_out += '\n';
            }
            indent(depth);
            m_out += "</data>\n";
            return true;
        }
        case QMetaType::QVariantList:
            return writeList(value.toList(), depth);
        case QMetaType::QStringList: {
            QVariantList list;
            for (const QString &s : value.toStringList())
                list.append(s);
            return writeList(list, depth);
        }
        case QMetaType::QVariantMap:
            return writeMap(value.toMap(), depth);
        case QMetaType::QVariantHash: {
            const QVariantHash hash = value.toHash();
            // Copying into a map sorts the keys; a hash's own iteration order is unspecified and
            // would make the output vary.
            QVariantMap map;
            for (auto it = hash.cbegin(); it != hash.cend(); ++it)
                map.insert(it.key(), it.value());
            return writeMap(map, depth);
        }
        default:
            break;
        }
        // The UID's type id is obtained at run time and cannot be a case label, so it is tested
        // after the switch.
        if (value.userType() == qMetaTypeId<PropertyListUID>())
            return fail(QStringLiteral("an XML property list cannot hold a UID"));
        // Has to precede the general message, as an invalid QVariant has no type name to report.
        if (!value.isValid())
            return fail(QStringLiteral("a property list cannot hold an empty value"));
        return fail(QStringLiteral("a property list cannot hold a value of type %1")
                        .arg(QString::fromLatin1(value.typeName())));
    }

    QByteArray m_out;
    QString m_reason;
};

// A cheap routing test that skips a UTF-8 byte order mark and leading white space, then wants a
// '<'. Whether the data is well-formed XML is left to the parser.
bool looksLikeXML(const QByteArray &data)
{
    qsizetype i = 0;
    if (data.startsWith("\xEF\xBB\xBF"))
        i = 3;
    while (i < data.size() &&
           (data[i] == ' ' || data[i] == '\t' || data[i] == '\n' || data[i] == '\r'))
        ++i;
    return i < data.size() && data[i] == '<';
}

} // namespace

// When given, format is set as soon as the kind is recognised, so it is filled in even if decoding
// then fails; for unrecognised data it keeps the caller's value.
QVariant PropertyList::read(const QByteArray &data, PropertyListFormat *format, Error *error)
{
    QString reason;
    QVariant result;
    // Compares the prefix without its version digits, so another binary version reaches the binary
    // reader and gets an error about its header instead of "not a property list".
    if (data.startsWith("bplist")) {
        if (format)
            *format = PropertyListFormat::Binary;
        result = propertylist::readBinary(data, &reason);
    } else if (looksLikeXML(data)) {
        if (format)
            *format = PropertyListFormat::XML;
        result = XMLReader(data).parse(&reason);
    } else {
        reason = data.isEmpty() ? QStringLiteral("the data is empty")
                                : QStringLiteral("the data is not a property list");
    }
    if (!result.isValid())
        setError(error, readError(reason));
    return result;
}

QByteArray PropertyList::write(const QVariant &value, PropertyListFormat format, Error *error)
{
    QString reason;
    QByteArray data = format == PropertyListFormat::Binary
                          ? propertylist::writeBinary(value, &reason)
                          : XMLWriter().write(value, &reason);
    if (data.isEmpty())
        setError(error, writeError(reason));
    return data;
}

QVariant PropertyList::readFile(const QString &path, PropertyListFormat *format, Error *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // Asked after open() has failed, to separate a missing file from one that exists but
        // cannot be opened.
        const bool missing = !file.exists();
        setError(
            error,
            Error(PlatformErrorDomain, missing ? FileNoSuchFileError : FileReadUnknownError,
                  {{FilePathErrorKey, path},
                   {LocalizedDescriptionKey,
                    QStringLiteral("The file \u201c%1\u201d couldn\u2019t be opened.").arg(path)},
                   {LocalizedFailureReasonKey, file.errorString()}}));
        return {};
    }
    // A local Error is there whether or not the caller passed one, so the path can be added
    // without a null check before the result is handed on.
    Error readFailure;
    QVariant value = read(file.readAll(), format, &readFailure);
    if (!value.isValid()) {
        readFailure.userInfo().insert(FilePathErrorKey, path);
        setError(error, readFailure);
    }
    return value;
}

bool PropertyList::writeFile(const QVariant &value, const QString &path, PropertyListFormat format,
                             Error *error)
{
    // Encoding finishes before the path is touched, so a value that cannot be written leaves an
    // existing file as it was. write() has already filled in the error by then.
    const QByteArray data = write(value, format, error);
    if (data.isEmpty())
        return false;
    return FileWrapper::regularFile(data)->writeToPath(path, error);
}

bool PropertyList::isValid(const QVariant &value, PropertyListFormat format)
{
    // Performs a complete encoding and discards it. That applies exactly the rules of write(), but
    // costs as much, so calling this just before write() doubles the work.
    return !write(value, format).isEmpty();
}

} // namespace platform
