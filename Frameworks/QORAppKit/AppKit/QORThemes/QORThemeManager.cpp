/*
 * Keeps the themes by key and answers lookups for drawing code. The shared manager is made on
 * first use and registers the standard themes before a caller receives it. A lookup tries the
 * given key, then the default key, which is one value for the whole process, and may end in null,
 * so callers have to check. Themes are handed out as shared pointers, so one that is replaced or
 * removed lives on while a caller still holds it.
 */
#include "QORThemeManager.h"

#include "QORFlatDarkTheme.h"
#include "QORGlassTheme.h"
#include "QORGrayTheme.h"
#include "QORHUDTheme.h"
#include "QORLightGrayTheme.h"
#include "QORWhiteTheme.h"

#include <mutex>

const QString kQORGlassTheme = QStringLiteral("QORGlassTheme");
const QString kQORFlatDarkTheme = QStringLiteral("QORFlatDarkTheme");
const QString kQORHUDTheme = QStringLiteral("QORHUDTheme");
const QString kQORGrayTheme = QStringLiteral("QORGrayTheme");
const QString kQORLightGrayTheme = QStringLiteral("QORLightGrayTheme");
const QString kQORWhiteTheme = QStringLiteral("QORWhiteTheme");

namespace {

QString &defaultKey()
{
    // A null string stands for no default; an empty string that is not null counts as a key.
    static QString key;
    return key;
}

} // namespace

QORThemeManager::QORThemeManager()
{
    m_themes.reserve(10);
}

QORThemeManager &QORThemeManager::sharedThemeManager()
{
    // Lives for the whole process; made and filled once, under the static's
    // own guard.
    static QORThemeManager *manager = [] {
        auto *m = new QORThemeManager;
        m->registerDefaultThemes();
        return m;
    }();
    return *manager;
}

void QORThemeManager::registerDefaultThemes()
{
    setThemeForKey(std::make_shared<QORGlassTheme>(), kQORGlassTheme);
    setThemeForKey(std::make_shared<QORFlatDarkTheme>(), kQORFlatDarkTheme);
    setThemeForKey(std::make_shared<QORHUDTheme>(), kQORHUDTheme);
    setThemeForKey(std::make_shared<QORGrayTheme>(), kQORGrayTheme);
    setThemeForKey(std::make_shared<QORLightGrayTheme>(), kQORLightGrayTheme);
    setThemeForKey(std::make_shared<QORWhiteTheme>(), kQORWhiteTheme);
}

QORThemePtr QORThemeManager::themeForKey(const QString &key) const
{
    // An unknown key is treated like a missing one and falls through to the default.
    if (!key.isNull()) {
        const auto it = m_themes.constFind(key);
        if (it != m_themes.constEnd())
            return *it;
    }
    const QString &fallback = defaultKey();
    // Gives a null pointer when the default key itself has no theme.
    if (!fallback.isNull())
        return m_themes.value(fallback);
    return nullptr;
}

void QORThemeManager::setThemeForKey(const QORThemePtr &theme, const QString &key)
{
    if (theme)
        m_themes.insert(key, theme);
    else
        m_themes.remove(key);
}

QString QORThemeManager::keyOfDefaultTheme()
{
    return defaultKey();
}

void QORThemeManager::setKeyOfDefaultThemeKey(const QString &key)
{
    defaultKey() = key;
}
