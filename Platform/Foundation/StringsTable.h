#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

namespace platform {

// A string table in the ".strings" text format:
//
//   /* a comment */
//   "key" = "value";   // a comment to the end of the line
//   plainKey = plainValue;
//   "key alone";       // the value is the key itself
//
// Quoted strings know the escapes \" \\ \n \t \r \a \b \f \v, \Uxxxx and
// \uxxxx (UTF-16 code unit in hex) and \ooo (octal); any other escaped
// character stands for itself. Unquoted strings are made of letters, digits
// and _ $ + / : . -. The whole may sit inside { }. The text is UTF-8 or, with
// a byte-order mark, UTF-16. A later entry of the same key wins.
class StringsTable
{
public:
    using Table = QHash<QString, QString>;

    // The table, or nothing with a message naming the line of the fault.
    static std::optional<Table> parse(const QByteArray &data, QString *error = nullptr);
    static std::optional<Table> parse(const QString &text, QString *error = nullptr);
    static std::optional<Table> readFile(const QString &path, QString *error = nullptr);
};

} // namespace platform
