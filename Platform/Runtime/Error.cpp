/*
 * Carries a recoverable failure as a value: a domain, a code within it and a map of user info. The
 * constants name the map's keys and the domains. The text getters look the map up at each call, so
 * a change made through userInfo() shows at once.
 */
#include "Error.h"

namespace platform {

const QString LocalizedDescriptionKey = QStringLiteral("LocalizedDescription");
const QString LocalizedFailureReasonKey = QStringLiteral("LocalizedFailureReason");
const QString LocalizedRecoverySuggestionKey = QStringLiteral("LocalizedRecoverySuggestion");
const QString UnderlyingErrorKey = QStringLiteral("UnderlyingError");
const QString FilePathErrorKey = QStringLiteral("FilePath");
const QString URLErrorKey = QStringLiteral("URL");
const QString PlatformErrorDomain = QStringLiteral("PlatformErrorDomain");
const QString POSIXErrorDomain = QStringLiteral("POSIXErrorDomain");

Error::Error(QString domain, qint64 code, QVariantMap userInfo)
    : m_domain(std::move(domain)), m_code(code), m_userInfo(std::move(userInfo))
{
}

Error Error::withDescription(const QString &domain, qint64 code, const QString &description)
{
    return Error(domain, code, {{LocalizedDescriptionKey, description}});
}

// A description that is absent, empty or not convertible to a string falls back to the generic
// text; code 4 of PlatformErrorDomain ends in "(PlatformErrorDomain error 4.)".
QString Error::localizedDescription() const
{
    const QString text = m_userInfo.value(LocalizedDescriptionKey).toString();
    if (!text.isEmpty())
        return text;
    return QStringLiteral("The operation couldn\u2019t be completed. (%1 error %2.)")
        .arg(m_domain)
        .arg(m_code);
}

QString Error::localizedFailureReason() const
{
    return m_userInfo.value(LocalizedFailureReasonKey).toString();
}

QString Error::localizedRecoverySuggestion() const
{
    return m_userInfo.value(LocalizedRecoverySuggestionKey).toString();
}

// User info counts too: errors of equal domain and code differ when their descriptions do.
bool Error::operator==(const Error &other) const
{
    return m_domain == other.m_domain && m_code == other.m_code && m_userInfo == other.m_userInfo;
}

} // namespace platform
