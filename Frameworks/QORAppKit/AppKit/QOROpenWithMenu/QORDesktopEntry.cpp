/*
 * Parses a .desktop file into a value object and turns its Exec line into an argument list.
 * fromFile collects the main group's keys, checks the required ones and unescapes the string
 * values. commandForFiles then splits Exec by its quoting rules and expands the field codes inside
 * each finished argument. Splitting has to come before expansion: a path with spaces or quotes put
 * in afterwards cannot break into several arguments.
 */
#include "QORDesktopEntry.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>

namespace {

// Unescapes a string value: \s \n \t \r \\ (and \; inside lists).
QString unescapeValue(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (c != QLatin1Char('\\') || i + 1 >= value.size()) {
            out += c;
            continue;
        }
        const QChar n = value[++i];
        switch (n.unicode()) {
        case 's':
            out += QLatin1Char(' ');
            break;
        case 'n':
            out += QLatin1Char('\n');
            break;
        case 't':
            out += QLatin1Char('\t');
            break;
        case 'r':
            out += QLatin1Char('\r');
            break;
        // Covers the escaped backslash and semicolon, and drops the backslash of an unknown
        // escape: "\x" becomes "x".
        default:
            out += n;
            break;
        }
    }
    return out;
}

// Splits at semicolons that are not escaped and drops empty items: "a\;b;c;" gives "a;b" and "c".
// A backslash before another character stays in the item.
QStringList splitList(const QString &value)
{
    QStringList items;
    QString current;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == QLatin1Char('\\') && i + 1 < value.size() &&
            value[i + 1] == QLatin1Char(';')) {
            current += QLatin1Char(';');
            ++i;
        } else if (value[i] == QLatin1Char(';')) {
            if (!current.isEmpty())
                items << current;
            current.clear();
        } else {
            current += value[i];
        }
    }
    // The last item may lack its closing semicolon.
    if (!current.isEmpty())
        items << current;
    return items;
}

} // namespace

// Without a desktopId the plain file name serves as id, which lacks the folder prefix that the
// registry puts into its ids.
std::optional<QORDesktopEntry> QORDesktopEntry::fromFile(const QString &path,
                                                         const QString &desktopId)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QHash<QString, QString> values;
    // Other groups, such as those for desktop actions, can have Name and Exec keys of their own;
    // only the main group may supply values.
    bool inMainGroup = false;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray &raw : lines) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            inMainGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inMainGroup)
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        // The first occurrence of a repeated key wins.
        if (!values.contains(key))
            values.insert(key, line.mid(eq + 1).trimmed());
    }
    // A missing Type reads as an empty string and is rejected here too.
    if (values.value(QStringLiteral("Type")) != QLatin1String("Application"))
        return std::nullopt;
    QORDesktopEntry entry;
    entry.m_path = path;
    entry.m_id = desktopId.isEmpty() ? QFileInfo(path).fileName() : desktopId;
    // The most specific localised name: lang_COUNTRY, then lang, then plain.
    const QString locale = QLocale().name();
    // "de_AT" gives "de". A locale name without an underscore comes back whole, so the second
    // lookup merely repeats the first.
    const QString language = locale.section(QLatin1Char('_'), 0, 0);
    QString name = values.value(QStringLiteral("Name[%1]").arg(locale));
    if (name.isEmpty())
        name = values.value(QStringLiteral("Name[%1]").arg(language));
    if (name.isEmpty())
        name = values.value(QStringLiteral("Name"));
    entry.m_name = unescapeValue(name);
    // Exec has two layers of escaping. This removes the string layer and splitExec later removes
    // the quoting layer, so four backslashes within quotes in the file become two here and one in
    // the argument.
    entry.m_exec = unescapeValue(values.value(QStringLiteral("Exec")));
    entry.m_tryExec = unescapeValue(values.value(QStringLiteral("TryExec")));
    entry.m_icon = unescapeValue(values.value(QStringLiteral("Icon")));
    entry.m_mimeTypes = splitList(values.value(QStringLiteral("MimeType")));
    entry.m_version = unescapeValue(values.value(QStringLiteral("X-AppVersion")));
    // Just the exact text "true" sets the flag; a missing key or any other spelling leaves it
    // false.
    entry.m_noDisplay = values.value(QStringLiteral("NoDisplay")) == QLatin1String("true");
    entry.m_hidden = values.value(QStringLiteral("Hidden")) == QLatin1String("true");
    // Checked after the name fallbacks, so each entry returned from here has a name and an Exec
    // text, though the text may still fail to split.
    if (entry.m_name.isEmpty() || entry.m_exec.isEmpty())
        return std::nullopt;
    return entry;
}

// Without TryExec the entry counts as installed, and the program in Exec is not checked. An
// absolute path must itself be executable; any other value is searched for in PATH.
bool QORDesktopEntry::isInstalled() const
{
    if (m_tryExec.isEmpty())
        return true;
    if (QFileInfo(m_tryExec).isAbsolute())
        return QFileInfo(m_tryExec).isExecutable();
    return !QStandardPaths::findExecutable(m_tryExec).isEmpty();
}

// Walks the text once, switching between quoted and unquoted state. Quotes group characters but do
// not end an argument: app "a b"c "" gives three arguments, "app", "a bc" and an empty one.
std::optional<QStringList> QORDesktopEntry::splitExec(const QString &exec)
{
    QStringList args;
    QString current;
    bool inQuotes = false;
    // Remembers that a quote was opened, which tells an intended empty argument from mere spacing.
    bool hasArg = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (inQuotes) {
            // Within quotes a backslash escapes just these four characters; before any other it
            // stays as text. Outside quotes it is always literal.
            if (c == QLatin1Char('\\') && i + 1 < exec.size()) {
                const QChar n = exec[i + 1];
                if (n == QLatin1Char('"') || n == QLatin1Char('`') || n == QLatin1Char('$') ||
                    n == QLatin1Char('\\')) {
                    current += n;
                    ++i;
                    continue;
                }
            }
            if (c == QLatin1Char('"')) {
                inQuotes = false;
                continue;
            }
            current += c;
        } else if (c == QLatin1Char('"')) {
            inQuotes = true;
            hasArg = true;
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            // Repeated blanks find nothing collected and add no empty arguments.
            if (hasArg || !current.isEmpty())
                args << current;
            current.clear();
            hasArg = false;
        } else {
            current += c;
        }
    }
    if (inQuotes)
        return std::nullopt;
    if (hasArg || !current.isEmpty())
        args << current;
    return args;
}

// The first element is the program. When Exec has no file code, the files do not appear in the
// command at all.
QStringList QORDesktopEntry::commandForFiles(const QList<QUrl> &files) const
{
    const auto split = splitExec(m_exec);
    if (!split || split->isEmpty())
        return {};
    // A URL that is not local has no path, so its text is passed instead.
    auto asPath = [](const QUrl &url) {
        return url.isLocalFile() ? url.toLocalFile() : url.toString();
    };
    QStringList command;
    for (const QString &arg : *split) {
        // Codes that stand alone may expand to several arguments or none.
        if (arg == QLatin1String("%F")) {
            for (const QUrl &url : files)
                command << asPath(url);
            continue;
        }
        if (arg == QLatin1String("%U")) {
            for (const QUrl &url : files)
                command << url.toString(QUrl::FullyEncoded);
            continue;
        }
        if (arg == QLatin1String("%i")) {
            if (!m_icon.isEmpty())
                command << QStringLiteral("--icon") << m_icon;
            continue;
        }
        QString expanded;
        bool dropped = false;
        for (qsizetype i = 0; i < arg.size(); ++i) {
            // A lone percent sign at the end of an argument is copied literally.
            if (arg[i] != QLatin1Char('%') || i + 1 >= arg.size()) {
                expanded += arg[i];
                continue;
            }
            // Advancing past the code keeps it from being read again: "%%f" gives the literal text
            // "%f", not a path.
            const QChar code = arg[++i];
            switch (code.unicode()) {
            case '%':
                expanded += QLatin1Char('%');
                break;
            case 'f':
                // Without files the whole argument goes, so "--open=%f" disappears instead of
                // leaving a bare "--open=".
                if (files.isEmpty())
                    dropped = true;
                else
                    expanded += asPath(files.first());
                break;
            case 'u':
                if (files.isEmpty())
                    dropped = true;
                else
                    expanded += files.first().toString(QUrl::FullyEncoded);
                break;
            case 'c':
                expanded += m_name;
                break;
            case 'k':
                expanded += m_path;
                break;
            default:
                // %d %D %n %N %v %m and unknown codes are removed.
                break;
            }
        }
        // An argument that begins with a code and expands to nothing, such as "%m", is left out.
        // An empty argument quoted in Exec does not start with a percent sign and is kept.
        if (!dropped && !(expanded.isEmpty() && arg.startsWith(QLatin1Char('%'))))
            command << expanded;
    }
    return command;
}
