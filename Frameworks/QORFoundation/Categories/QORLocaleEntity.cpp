/*
 * Pairs a QLocale with its identifier string and asks ICU for the language tag and the names to
 * show. The factories fill both fields, and every name is derived afresh from the identifier, not
 * from the QLocale. When ICU reports an error or gives no text, the helpers hand back their input,
 * so a menu still has something to show.
 */
#include "Categories/QORLocaleEntity.h"

#include "Categories/LocaleExtensions.h"

#include <unicode/uloc.h>

PLATFORM_DEFINE_CLASS(QORLocaleEntity, [](platform::Class &) {})

namespace {

// The name is worded in the language of the default QLocale at the time of the call. An error
// status, which includes a name too long for the buffer, gives the identifier itself.
QString displayNameOf(const QString &identifier)
{
    if (identifier.isEmpty())
        return QString();
    const QByteArray locale = identifier.toUtf8();
    const QByteArray displayLocale = QLocale().name().toUtf8();
    UChar buffer[256];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length =
        uloc_getDisplayName(locale.constData(), displayLocale.constData(), buffer, 256, &status);
    if (U_FAILURE(status) || length <= 0)
        return identifier;
    // ICU's UChar and QChar are both 16-bit UTF-16 units, so the buffer can be read as QChars and
    // is copied into the string.
    return QString(reinterpret_cast<const QChar *>(buffer), std::min<int32_t>(length, 256));
}

// A language tag ("de-CH") back to an ICU locale identifier ("de_CH").
QString identifierForLanguageTag(const QString &tag)
{
    const QByteArray bytes = tag.toUtf8();
    char buffer[ULOC_FULLNAME_CAPACITY] = {};
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length =
        uloc_forLanguageTag(bytes.constData(), buffer, sizeof buffer, nullptr, &status);
    if (U_FAILURE(status) || length <= 0)
        return tag;
    return QString::fromUtf8(buffer, length);
}

} // namespace

std::shared_ptr<QORLocaleEntity> QORLocaleEntity::entityForLocale(const QLocale &locale)
{
    auto entity = platform::create<QORLocaleEntity>();
    entity->setLocale(locale);
    return entity;
}

std::shared_ptr<QORLocaleEntity>
QORLocaleEntity::entityForLocaleIdentifier(const QString &identifier)
{
    if (QORFoundation::languageCodeOfLocaleIdentifier(identifier).isEmpty())
        return nullptr;
    auto entity = platform::create<QORLocaleEntity>();
    std::lock_guard lock(entity->m_mutex);
    entity->m_locale = QLocale(identifier);
    // Kept as the caller wrote it, whereas setLocale stores QLocale's own name for the locale.
    entity->m_identifier = identifier;
    return entity;
}

QList<std::shared_ptr<QORLocaleEntity>>
QORLocaleEntity::entitiesForLocaleIdentifiers(const QStringList &identifiers)
{
    QList<std::shared_ptr<QORLocaleEntity>> entities;
    entities.reserve(identifiers.size());
    for (const QString &identifier : identifiers)
        if (auto entity = entityForLocaleIdentifier(identifier))
            entities.append(std::move(entity));
    return entities;
}

QLocale QORLocaleEntity::locale() const
{
    std::lock_guard lock(m_mutex);
    return m_locale;
}

void QORLocaleEntity::setLocale(const QLocale &locale)
{
    std::lock_guard lock(m_mutex);
    m_locale = locale;
    m_identifier = locale.name();
}

QString QORLocaleEntity::localeIdentifier() const
{
    std::lock_guard lock(m_mutex);
    return m_identifier;
}

// Goes from "de_CH" through ICU's canonical form to the tag "de-CH". The mutex is not recursive
// and localeIdentifier() locks it, so this method must not hold it itself.
QString QORLocaleEntity::languageIdentifier() const
{
    const QByteArray identifier = localeIdentifier().toUtf8();
    char canonical[ULOC_FULLNAME_CAPACITY] = {};
    UErrorCode status = U_ZERO_ERROR;
    uloc_canonicalize(identifier.constData(), canonical, sizeof canonical, &status);
    if (U_FAILURE(status))
        return localeIdentifier();
    char tag[ULOC_FULLNAME_CAPACITY] = {};
    status = U_ZERO_ERROR;
    const int32_t length = uloc_toLanguageTag(canonical, tag, sizeof tag, false, &status);
    if (U_FAILURE(status) || length <= 0)
        return localeIdentifier();
    return QString::fromUtf8(tag, length);
}

QString QORLocaleEntity::displayName() const
{
    return displayNameOf(localeIdentifier());
}

QString QORLocaleEntity::languageDisplayName() const
{
    // uloc_getDisplayName expects a locale identifier, so the tag is turned back from "de-CH" to
    // "de_CH" first.
    return displayNameOf(identifierForLanguageTag(languageIdentifier()));
}
