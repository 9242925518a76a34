#pragma once

#include "Runtime/Object.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <memory>
#include <mutex>

namespace platform {

class Error;

// Posted through the default centre, with the defaults as sender, when a value
// of the persistent domain is set or removed.
extern const QString UserDefaultsDidChangeNotification; // "UserDefaultsDidChangeNotification"

// The user's settings: a persistent domain, stored as an XML property list
// "<XDG_CONFIG_HOME>/Sorvina/<domain>.plist" (XDG_CONFIG_HOME defaults to
// ~/.config), over a registration domain of defaults that the program
// registers at launch and never stores. A value is looked up in the
// persistent domain first.
//
// Changes are written by synchronize(), which the standard defaults also run
// on their own shortly after a change and when the application quits. Writing
// replaces the file atomically. May be used from any thread.
//
// Key-value coding reaches the values too (valueForKey gives
// objectForKey), and setting through it notifies observers of the key.
class UserDefaults : public Object
{
    PLATFORM_OBJECT(UserDefaults, Object)

    UserDefaults() : UserDefaults(QString()) {}
    // The defaults of that domain (a bundle identifier); an empty name is the
    // main bundle's identifier.
    explicit UserDefaults(const QString &domainName);
    ~UserDefaults() override;

    // Made on first use for the main bundle's identifier.
    static std::shared_ptr<UserDefaults> standardUserDefaults();
    // Writes pending changes and forgets the standard defaults; the next
    // standardUserDefaults() reads the file again.
    static void resetStandardUserDefaults();

    QString domainName() const { return m_domain; }
    QString filePath() const { return m_path; }

    void registerDefaults(const QVariantMap &defaults);
    QVariantMap registeredDefaults() const;
    QVariantMap persistentDomain() const;
    // Both domains merged, the persistent one winning.
    QVariantMap dictionaryRepresentation() const;

    // Null when the key has no value in either domain.
    QVariant objectForKey(const QString &key) const;
    // A string, or a number given as text; otherwise a null string.
    QString stringForKey(const QString &key) const;
    // true, non-zero numbers and the strings "YES", "true" and "1" (any case)
    // are true; everything else is false.
    bool boolForKey(const QString &key) const;
    // Numbers, booleans and numeric strings; otherwise 0.
    qint64 integerForKey(const QString &key) const;
    double doubleForKey(const QString &key) const;
    // A list (or a string list); otherwise empty.
    QVariantList arrayForKey(const QString &key) const;
    // A list all of whose elements are strings; otherwise empty.
    QStringList stringArrayForKey(const QString &key) const;
    QVariantMap dictionaryForKey(const QString &key) const;
    QByteArray dataForKey(const QString &key) const;

    // A value that a property list cannot hold is refused (logged, nothing
    // changes); a null value removes the key.
    void setObject(const QVariant &value, const QString &key);
    void setBool(bool value, const QString &key) { setObject(value, key); }
    void setInteger(qint64 value, const QString &key) { setObject(value, key); }
    void setDouble(double value, const QString &key) { setObject(value, key); }
    void setString(const QString &value, const QString &key) { setObject(value, key); }
    void removeObjectForKey(const QString &key);

    // Writes pending changes, or, with none, reads the file again so that
    // changes made elsewhere show. False with an error when writing fails.
    bool synchronize(Error *error = nullptr);

    QVariant valueForKey(const QString &key) const override;
    void setValueForKey(const QVariant &value, const QString &key) override;

private:
    void readFile();
    void changed(const QString &key, bool scheduleWrite);

    QString m_domain;
    QString m_path;
    mutable std::recursive_mutex m_mutex;
    QVariantMap m_registered;
    QVariantMap m_persistent;
    bool m_dirty = false;
    bool m_writeScheduled = false;
    bool m_autoSave = false;
};

using UserDefaultsPtr = std::shared_ptr<UserDefaults>;

} // namespace platform
