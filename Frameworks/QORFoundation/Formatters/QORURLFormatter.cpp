/*
 * Converts location values to text and typed text back to values. Reading chooses a branch by how
 * the text begins, and each branch fills a local result or error; the caller's pointers are
 * written only at the common exit. An empty error text, not the presence of a result, decides
 * success.
 */
#include "Formatters/QORURLFormatter.h"

#include <QDir>

PLATFORM_DEFINE_CLASS(QORURLFormatter, [](platform::Class &) {})

QString QORURLFormatter::stringForObjectValue(const QVariant &object) const
{
    if (object.metaType() == QMetaType::fromType<QString>())
        return object.toString();
    if (object.metaType() == QMetaType::fromType<QUrl>()) {
        const QUrl url = object.toUrl();
        return url.isLocalFile() ? url.toLocalFile() : url.toString();
    }
    return QString();
}

bool QORURLFormatter::getObjectValue(QVariant *object, const QString &string,
                                     QString *errorDescription) const
{
    QVariant result;
    QString error;
    const QString invalidPath = QStringLiteral("Invalid filesystem path");

    if (string.isEmpty()) {
        // Nothing typed: valid, no object.
    } else if (string.startsWith(u'/')) {
        const QUrl url = QUrl::fromLocalFile(string);
        if (url.isValid())
            result = url;
        else
            error = invalidPath;
    } else if (string.startsWith(QStringLiteral(".."))) {
        const QString path = QDir::cleanPath(string);
        if (!path.isEmpty())
            result = path;
        else
            error = invalidPath;
    } else {
        QUrl url(string, QUrl::StrictMode);
        if (url.isValid() && url.scheme().isEmpty()) {
            url = string.contains(u'.') ? QUrl(QStringLiteral("http://") + string, QUrl::StrictMode)
                                        : QUrl();
        }
        if (url.isValid()) {
            result = url;
            // A file URL names no host; its path locates it.
            const bool located =
                !url.host().isEmpty() ||
                (url.scheme() == QLatin1StringView("file") && !url.path().isEmpty());
            if (!located)
                error = QStringLiteral("Invalid URL");
            else if (m_allowedSchemes && !m_allowedSchemes->contains(url.scheme()))
                error = QStringLiteral("URL protocol must be %1")
                            .arg(m_allowedSchemes->join(QStringLiteral(", ")));
        } else {
            error = QStringLiteral("Invalid URL");
        }
    }

    if (object)
        *object = result;
    // Left untouched on success, so only the return value tells whether it holds a new reason.
    if (!error.isEmpty() && errorDescription)
        *errorDescription = error;
    return error.isEmpty();
}
