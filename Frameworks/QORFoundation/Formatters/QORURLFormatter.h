#pragma once

#include "Runtime/Object.h"

#include <QStringList>
#include <QUrl>

#include <optional>

// Turns what a user types into a location field into a URL (or a path) and
// says why a text is no valid location.
class QORURLFormatter : public platform::Object
{
    PLATFORM_OBJECT(QORURLFormatter, platform::Object)

    // The schemes a URL may have; std::nullopt allows every scheme. Starts as
    // "http", "https", "file", "ssh".
    const std::optional<QStringList> &allowedSchemes() const { return m_allowedSchemes; }
    void setAllowedSchemes(const std::optional<QStringList> &schemes)
    {
        m_allowedSchemes = schemes;
    }

    // A string as it is, a file URL as its path, another URL as its full text,
    // anything else the empty string.
    QString stringForObjectValue(const QVariant &object) const;

    // Reads a location. *object (when given) becomes a QUrl, a QString (a
    // relative path starting with "..", standardised) or invalid (the empty
    // text). Gives false with the reason in *errorDescription when the text is
    // no valid location; the URL that was read, if any, is still handed out.
    //   "/..."      a file URL of that path
    //   "..."       the path standardised
    //   other text  a URL; a text without a scheme that has a "." is read with
    //               "http://" in front. A URL needs a host (file URLs a path)
    //               and an allowed scheme.
    bool getObjectValue(QVariant *object, const QString &string,
                        QString *errorDescription = nullptr) const;

private:
    std::optional<QStringList> m_allowedSchemes =
        QStringList{QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("file"),
                    QStringLiteral("ssh")};
};
