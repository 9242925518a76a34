#pragma once

#include "Runtime/Object.h"

#include <QLocale>
#include <QStringList>

#include <mutex>

// A locale for language menus, with the names to show for it.
class QORLocaleEntity : public platform::Object
{
    PLATFORM_OBJECT(QORLocaleEntity, platform::Object)

    static std::shared_ptr<QORLocaleEntity> entityForLocale(const QLocale &locale);
    // Null when no locale can be made for the identifier (empty, or naming no
    // language).
    static std::shared_ptr<QORLocaleEntity> entityForLocaleIdentifier(const QString &identifier);
    // One entity per identifier, in the given order; identifiers that make no
    // locale are left out.
    static QList<std::shared_ptr<QORLocaleEntity>>
    entitiesForLocaleIdentifiers(const QStringList &identifiers);

    // The locale and the identifier it was made from. Safe to use from several
    // threads.
    QLocale locale() const;
    void setLocale(const QLocale &locale);

    // Computed on each call.
    QString localeIdentifier() const;
    // The canonical language identifier: "de-CH" for "de_CH".
    QString languageIdentifier() const;
    // The names of the locale and of its language identifier in the current
    // locale ("German (Switzerland)" in English).
    QString displayName() const;
    QString languageDisplayName() const;

private:
    mutable std::mutex m_mutex;
    QLocale m_locale;
    QString m_identifier;
};
