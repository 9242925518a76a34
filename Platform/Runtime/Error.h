#pragma once

#include <QString>
#include <QVariantMap>

namespace platform {

// Keys of an error's user info.
extern const QString LocalizedDescriptionKey;        // "LocalizedDescription"
extern const QString LocalizedFailureReasonKey;      // "LocalizedFailureReason"
extern const QString LocalizedRecoverySuggestionKey; // "LocalizedRecoverySuggestion"
extern const QString UnderlyingErrorKey; // "UnderlyingError" (a QVariant holding an Error)
extern const QString FilePathErrorKey;   // "FilePath"
extern const QString URLErrorKey;        // "URL"

// Domains of the errors the platform layer reports.
extern const QString PlatformErrorDomain; // "PlatformErrorDomain": file, coding and format errors
extern const QString POSIXErrorDomain;    // "POSIXErrorDomain": codes are errno values

// Codes of the platform's own domain.
enum PlatformErrorCode : qint64 {
    FileNoSuchFileError = 4,
    FileReadUnknownError = 256,
    FileReadCorruptFileError = 259,
    FileReadUnsupportedSchemeError = 262,
    FileWriteUnknownError = 512,
    FileWriteFileExistsError = 516,
    UserCancelledError = 3072,
    PropertyListReadCorruptError = 3840,
    PropertyListWriteInvalidError = 3851,
    CoderReadCorruptError = 4864,
    CoderValueNotFoundError = 4865,
    CoderInvalidValueError = 4866,
};

// A recoverable failure: domain, code and user info. A value type; an empty
// domain means "no error".
class Error
{
public:
    Error() = default;
    Error(QString domain, qint64 code, QVariantMap userInfo = {});

    // An error with a localized description only.
    static Error withDescription(const QString &domain, qint64 code, const QString &description);

    bool isNull() const { return m_domain.isEmpty(); }
    const QString &domain() const { return m_domain; }
    qint64 code() const { return m_code; }
    const QVariantMap &userInfo() const { return m_userInfo; }
    QVariantMap &userInfo() { return m_userInfo; }

    // The user info's description, or a generic text naming domain and code.
    QString localizedDescription() const;
    QString localizedFailureReason() const;
    QString localizedRecoverySuggestion() const;

    bool operator==(const Error &other) const;

private:
    QString m_domain;
    qint64 m_code = 0;
    QVariantMap m_userInfo;
};

// Stores an error through an optional out-parameter.
inline void setError(Error *out, const Error &error)
{
    if (out)
        *out = error;
}

} // namespace platform

Q_DECLARE_METATYPE(platform::Error)
