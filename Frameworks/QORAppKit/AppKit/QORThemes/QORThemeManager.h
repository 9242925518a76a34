#pragma once

#include "QORTheme.h"

#include <QHash>

// The process-wide registry of themes by key. Controls look their theme up
// at every drawing call and never keep it, so a change here shows at the
// next redraw. Main thread only (creating the shared manager is safe from
// any thread).
class QORThemeManager
{
public:
    // The shared manager; the six standard themes are registered before it
    // is first handed out.
    static QORThemeManager &sharedThemeManager();

    // Stores one new instance of each standard theme under its key,
    // replacing earlier ones.
    void registerDefaultThemes();

    // The theme under the key; without one, the theme under the default key
    // when one is set; else null.
    QORThemePtr themeForKey(const QString &key) const;
    // A null theme removes the key.
    void setThemeForKey(const QORThemePtr &theme, const QString &key);

    // The class-wide default key (none at start; nothing in the program
    // sets it).
    static QString keyOfDefaultTheme();
    static void setKeyOfDefaultThemeKey(const QString &key);

    // Convenience for drawing code: the shared manager's theme for the key.
    static QORThemePtr themeFor(const QString &key)
    {
        return sharedThemeManager().themeForKey(key);
    }

private:
    QORThemeManager();
    QHash<QString, QORThemePtr> m_themes;
};
