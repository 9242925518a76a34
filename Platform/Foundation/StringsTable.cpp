/*
 * Reads a strings table, a list of "key" = "value"; entries with optional outer braces and C-style
 * comments, into a StringsTable::Table. Data passes from readFile() to the byte overload of
 * parse(), which picks the encoding, and on to the text overload, which runs a one-use
 * recursive-descent Parser. The parser moves a single position forward through the text; a step
 * that fails leaves its reason in m_message, and fail() adds the line number. The first error ends
 * the parse, and no partial table is returned.
 */
#include "StringsTable.h"

#include <QFile>
#include <QStringDecoder>

namespace platform {

namespace {

// Holds the text by reference, so the string must outlive the parser. Position and message are
// never reset, so each instance serves one run().
class Parser
{
public:
    explicit Parser(const QString &text) : m_text(text) {}

    std::optional<StringsTable::Table> run(QString *error)
    {
        StringsTable::Table table;
        // The result can be ignored here: an unterminated comment leaves the position at its
        // start, so the first skipSpace() in the loop fails on it again and reports it.
        skipSpace();
        bool braced = false;
        if (peek() == u'{') {
            braced = true;
            ++m_pos;
        }
        for (;;) {
            if (!skipSpace())
                return fail(error);
            // The end of the text is a proper end only without braces, so empty or comment-only
            // text gives an empty table.
            if (atEnd()) {
                if (braced) {
                    m_message = QStringLiteral("missing '}'");
                    return fail(error);
                }
                break;
            }
            if (braced && peek() == u'}') {
                ++m_pos;
                if (!skipSpace())
                    return fail(error);
                // Only white space and comments may follow the closing brace.
                if (!atEnd()) {
                    m_message = QStringLiteral("text after '}'");
                    return fail(error);
                }
                break;
            }
            QString key;
            if (!readString(key) || !skipSpace())
                return fail(error);
            // An entry without '=' stands for itself: "OK"; maps OK to OK.
            QString value = key;
            if (peek() == u'=') {
                ++m_pos;
                if (!skipSpace() || !readString(value) || !skipSpace())
                    return fail(error);
            }
            // The ';' is required after the last entry too. At the end of the text peek() gives a
            // null character, which also lands here.
            if (peek() != u';') {
                m_message = QStringLiteral("expected ';'");
                return fail(error);
            }
            ++m_pos;
            table.insert(key, value);
        }
        return table;
    }

private:
    bool atEnd() const { return m_pos >= m_text.size(); }
    QChar peek(qsizetype ahead = 0) const
    {
        // Past the end a null QChar comes back, which equals none of the syntax characters, so
        // callers can look ahead without a bounds check.
        return m_pos + ahead < m_text.size() ? m_text.at(m_pos + ahead) : QChar();
    }

    std::nullopt_t fail(QString *error) const
    {
        if (error) {
            const qsizetype end = std::min(m_pos, m_text.size());
            const int line = 1 + int(QStringView(m_text).left(end).count(u'\n'));
            *error = QStringLiteral("line %1: %2").arg(line).arg(m_message);
        }
        return std::nullopt;
    }

    // Skips white space and comments; false for a comment without its end.
    bool skipSpace()
    {
        while (!atEnd()) {
            const QChar c = peek();
            if (c.isSpace()) {
                ++m_pos;
            } else if (c == u'/' && peek(1) == u'/') {
                while (!atEnd() && peek() != u'\n')
                    ++m_pos;
            } else if (c == u'/' && peek(1) == u'*') {
                const qsizetype end = m_text.indexOf(QStringLiteral("*/"), m_pos + 2);
                if (end < 0) {
                    m_message = QStringLiteral("unterminated comment");
                    return false;
                }
                m_pos = end + 2;
            } else {
                break;
            }
        }
        return true;
    }

    // Characters allowed in a string without quotes. As '/' is one of them, a "//" inside such a
    // word belongs to the word; comments are recognised only between tokens.
    static bool isPlainCharacter(QChar c)
    {
        return (c.unicode() < 128 && c.isLetterOrNumber()) || c == u'_' || c == u'$' || c == u'+' ||
               c == u'/' || c == u':' || c == u'.' || c == u'-';
    }

    // Gives 0 to 15, or -1 for anything that is not a hex digit, which is how the \U loop finds
    // the end of its digits.
    static int hexValue(QChar c)
    {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9')
            return u - u'0';
        if (u >= u'a' && u <= u'f')
            return u - u'a' + 10;
        if (u >= u'A' && u <= u'F')
            return u - u'A' + 10;
        return -1;
    }

    // Reads one quoted or plain string at the position and leaves the position just behind it. A
    // quoted string may be empty and may span lines; a plain one needs at least one character.
    bool readString(QString &out)
    {
        out.clear();
        if (atEnd()) {
            m_message = QStringLiteral("unexpected end of text");
            return false;
        }
        if (peek() != u'"') {
            const qsizetype start = m_pos;
            while (!atEnd() && isPlainCharacter(peek()))
                ++m_pos;
            if (m_pos == start) {
                m_message = QStringLiteral("unexpected character '%1'").arg(peek());
                return false;
            }
            out = m_text.mid(start, m_pos - start);
            return true;
        }
        ++m_pos; // opening quote
        for (;;) {
            if (atEnd()) {
                m_message = QStringLiteral("unterminated string");
                return false;
            }
            const QChar c = m_text.at(m_pos++);
            if (c == u'"')
                return true;
            if (c != u'\\') {
                out.append(c);
                continue;
            }
            if (atEnd()) {
                m_message = QStringLiteral("unterminated string");
                return false;
            }
            const QChar e = m_text.at(m_pos++);
            switch (e.unicode()) {
            case u'n':
                out.append(u'\n');
                break;
            case u't':
                out.append(u'\t');
                break;
            case u'r':
                out.append(u'\r');
                break;
            case u'a':
                out.append(u'\a');
                break;
            case u'b':
                out.append(u'\b');
                break;
            case u'f':
                out.append(u'\f');
                break;
            case u'v':
                out.append(u'\v');
                break;
            case u'U':
            case u'u': {
                char16_t code = 0;
                int digits = 0;
                // Takes up to four hex digits and stops early at another character: \U00e9 gives
                // 14 * 16 + 9 = 233, and \U41 before a space gives 65. Each escape yields one
                // UTF-16 unit, so a character beyond U+FFFF takes two escapes, one per surrogate.
                for (; digits < 4 && !atEnd(); ++digits) {
                    const int v = hexValue(peek());
                    if (v < 0)
                        break;
                    code = char16_t(code * 16 + v);
                    ++m_pos;
                }
                if (digits == 0) {
                    m_message = QStringLiteral("\\U without hex digits");
                    return false;
                }
                out.append(QChar(code));
                break;
            }
            default:
                if (e.unicode() >= u'0' && e.unicode() <= u'7') {
                    int code = e.unicode() - u'0';
                    // Octal escape of one to three digits, the first already in code: \101 gives
                    // (1 * 8 + 0) * 8 + 1 = 65, the letter A. The largest, \777, is 511 and still
                    // fits one UTF-16 unit.
                    for (int digits = 1; digits < 3 && !atEnd() && peek().unicode() >= u'0' &&
                                         peek().unicode() <= u'7';
                         ++digits)
                        code = code * 8 + (m_text.at(m_pos++).unicode() - u'0');
                    out.append(QChar(char16_t(code)));
                } else {
                    out.append(e); // \" \\ and any other character stand for themselves
                }
            }
        }
    }

    const QString &m_text;
    qsizetype m_pos = 0;
    QString m_message;
};

} // namespace

std::optional<StringsTable::Table> StringsTable::parse(const QString &text, QString *error)
{
    return Parser(text).run(error);
}

std::optional<StringsTable::Table> StringsTable::parse(const QByteArray &data, QString *error)
{
    QString text;
    // A byte order mark selects UTF-16 and its byte order; data without one is taken as UTF-8.
    if (data.startsWith("\xFF\xFE") || data.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(data.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE
                                                           : QStringConverter::Utf16BE);
        text = decoder.decode(data.mid(2));
        // The error state is meaningful only after the assignment above, which performs the
        // conversion. The mark is two bytes long, so an odd total means the text ends in half a
        // code unit.
        if (decoder.hasError() || (data.size() % 2) != 0) {
            if (error)
                *error = QStringLiteral("malformed UTF-16 text");
            return std::nullopt;
        }
    } else {
        // Stateless makes a multi-byte sequence cut off at the end of the data an error; otherwise
        // the decoder would keep it, waiting for more input.
        QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        text = decoder.decode(data.startsWith("\xEF\xBB\xBF") ? data.mid(3) : data);
        if (decoder.hasError()) {
            if (error)
                *error = QStringLiteral("malformed UTF-8 text");
            return std::nullopt;
        }
    }
    return parse(text, error);
}

std::optional<StringsTable::Table> StringsTable::readFile(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("cannot read %1").arg(path);
        return std::nullopt;
    }
    QString message;
    auto table = parse(file.readAll(), &message);
    if (!table && error)
        *error = path + QStringLiteral(": ") + message;
    return table;
}

} // namespace platform
