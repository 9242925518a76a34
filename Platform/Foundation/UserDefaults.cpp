/*
 * Stores settings in two layers: persistent values, kept in one property list file per domain, and
 * registered defaults, which live in memory and show through where nothing is stored. The typed
 * getters go through objectForKey() and then convert or reject by the type found. A change updates
 * the map, tells observers and ends in changed(), which marks the object dirty and, for the shared
 * instance, schedules one delayed synchronize(). m_mutex guards the maps and flags and is released
 * before observers are called, so that they can read the defaults.
 */
#include "UserDefaults.h"
#include "Runtime/VariantTypes.h"

#include "Bundle.h"
#include "NotificationCenter.h"
#include "PropertyList.h"
#include "RunLoop.h"
#include "Runtime/Error.h"
#include "Runtime/Log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cmath>

namespace platform {

const QString UserDefaultsDidChangeNotification =
    QStringLiteral("UserDefaultsDidChangeNotification");

PLATFORM_DEFINE_CLASS(UserDefaults, [](Class &) {})

namespace {

// The domain when the main bundle has no identifier (a bare test tree).
const QString FallbackDomain = QStringLiteral("org.vrn.sorvina");

// A relative XDG_CONFIG_HOME is ignored as if unset, as the XDG base directory rules ask, so the
// folder does not depend on the working directory.
QString configFolder()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/Sorvina");
}

bool isNumber(const QVariant &value)
{
    return isNumberVariant(value);
}

// A local static is built on first call, so this also works from the initialisers of other static
// objects.
std::mutex &standardMutex()
{
    static std::mutex mutex;
    return mutex;
}

// The pointer is allocated and deliberately not freed: no destructor runs at exit, and code
// running late in shutdown still finds a valid slot. Read or change it with standardMutex() held.
std::shared_ptr<UserDefaults> &standardSlot()
{
    static auto *slot = new std::shared_ptr<UserDefaults>;
    return *slot;
}

} // namespace

// Takes the given domain, else the main bundle's identifier, else the fallback, and loads its file
// at once. No lock is taken, as no other thread can know the object yet.
UserDefaults::UserDefaults(const QString &domainName) : m_domain(domainName)
{
    if (m_domain.isEmpty())
        m_domain = Bundle::mainBundle()->bundleIdentifier();
    if (m_domain.isEmpty())
        m_domain = FallbackDomain;
    // The domain becomes a file name: keep it to one plain name.
    QString fileName = m_domain;
    // Separators become underscores and a leading dot gets one in front, so "a/b" is stored as
    // "a_b.plist" and ".x" as "_.x.plist". m_domain itself keeps the original text.
    fileName.replace(u'/', u'_').replace(u'\\', u'_');
    if (fileName.startsWith(u'.'))
        fileName.prepend(u'_');
    m_path = configFolder() + u'/' + fileName + QStringLiteral(".plist");
    readFile();
}

UserDefaults::~UserDefaults() = default;

// Creation happens under the lock, so threads racing here get one instance. The mutex is not
// recursive: nothing the constructor reaches may call this function.
std::shared_ptr<UserDefaults> UserDefaults::standardUserDefaults()
{
    std::lock_guard lock(standardMutex());
    std::shared_ptr<UserDefaults> &slot = standardSlot();
    if (!slot) {
        slot = create<UserDefaults>(QString());
        // Makes changed() schedule writes for the shared instance.
        slot->m_autoSave = true;
        static bool quitHooked = false;
        if (!quitHooked && QCoreApplication::instance()) {
            quitHooked = true;
            // Connected once per process. It looks the instance up at quit time instead of
            // capturing it, so after a reset the current one is saved.
            QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] {
                std::shared_ptr<UserDefaults> defaults;
                {
                    std::lock_guard lock(standardMutex());
                    defaults = standardSlot();
                }
                // The strong copy lets the file be written after standardMutex() is released.
                if (defaults)
                    defaults->synchronize();
            });
        }
    }
    return slot;
}

// Detaches the shared instance and saves its unsaved changes outside the lock. Holders of the old
// pointer keep a working object, but the next standardUserDefaults() call builds another from the
// file.
void UserDefaults::resetStandardUserDefaults()
{
    std::shared_ptr<UserDefaults> old;
    {
        std::lock_guard lock(standardMutex());
        old = std::move(standardSlot());
        standardSlot() = nullptr;
    }
    if (old)
        old->synchronize();
}

// Replaces the persistent values with the file's. Takes no lock itself: synchronize() calls it
// with m_mutex held. A missing file means no values, while one that cannot be read or is not a
// dictionary is logged and leaves the values in memory as they were.
void UserDefaults::readFile()
{
    if (!QFileInfo::exists(m_path)) {
        m_persistent.clear();
        return;
    }
    Error error;
    const QVariant value = PropertyList::readFile(m_path, nullptr, &error);
    if (value.typeId() == QMetaType::QVariantMap)
        m_persistent = value.toMap();
    else
        log(QStringLiteral("UserDefaults: cannot read %1: %2")
                .arg(m_path, error.isNull() ? QStringLiteral("not a dictionary")
                                            : error.localizedDescription()));
}

// Merges into earlier registrations, a later value replacing an earlier one for the same key.
// These values are not written to the file, so they have to be registered again in each run, and
// no change is announced.
void UserDefaults::registerDefaults(const QVariantMap &defaults)
{
    std::lock_guard lock(m_mutex);
    for (auto it = defaults.constBegin(); it != defaults.constEnd(); ++it)
        m_registered.insert(it.key(), it.value());
}

QVariantMap UserDefaults::registeredDefaults() const
{
    std::lock_guard lock(m_mutex);
    return m_registered;
}

QVariantMap UserDefaults::persistentDomain() const
{
    std::lock_guard lock(m_mutex);
    return m_persistent;
}

// Stored values win: with {a: 1, b: 2} registered and {b: 3} stored the result is {a: 1, b: 3}.
QVariantMap UserDefaults::dictionaryRepresentation() const
{
    std::lock_guard lock(m_mutex);
    QVariantMap all = m_registered;
    for (auto it = m_persistent.constBegin(); it != m_persistent.constEnd(); ++it)
        all.insert(it.key(), it.value());
    return all;
}

// The lookup the getters share. A stored value hides the registered one, whatever their types;
// with neither, the result is an invalid QVariant.
QVariant UserDefaults::objectForKey(const QString &key) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_persistent.constFind(key);
    if (it != m_persistent.constEnd())
        return *it;
    return m_registered.value(key);
}

// Numbers are given as text; other types, and a missing key, give a null string.
QString UserDefaults::stringForKey(const QString &key) const
{
    const QVariant value = objectForKey(key);
    if (value.typeId() == QMetaType::QString)
        return value.toString();
    if (isNumber(value))
        return value.toString();
    return QString();
}

// Text counts as true for "YES" or "true" in either case, or for a whole number other than zero: "
// 2 " is true, "0" and "on" are false. Missing keys and other types give false.
bool UserDefaults::boolForKey(const QString &key) const
{
    const QVariant value = objectForKey(key);
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (isNumber(value))
        return value.toDouble() != 0;
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        return text.compare(QStringLiteral("YES"), Qt::CaseInsensitive) == 0 ||
               text.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0 ||
               text.toLongLong() != 0;
    }
    return false;
}

qint64 UserDefaults::integerForKey(const QString &key) const
{
    const QVariant value = objectForKey(key);
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? 1 : 0;
    // Reals are cut towards zero (QVariant would round them).
    auto truncated = [](double real) {
        // The largest qint64 is about 9.223e18, and converting a double beyond the range is
        // undefined, so larger values, infinities and NaN give 0. Within it, 2.9 gives 2 and -2.9
        // gives -2.
        return std::isfinite(real) && std::abs(real) < 9.2e18 ? qint64(real) : qint64(0);
    };
    // Reals must be caught before toLongLong() below, which would round 2.9 to 3.
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
        return truncated(value.toDouble());
    if (isNumber(value) || value.typeId() == QMetaType::QString) {
        bool ok = false;
        // Whole numbers are tried first because a double cannot hold every 64-bit integer exactly.
        // The text "42" stops here; "3.7" fails, is read as a real and gives 3; "abc" fails both
        // and gives 0.
        const qint64 integer = value.toLongLong(&ok);
        if (ok)
            return integer;
        const double real = value.toDouble(&ok);
        if (ok)
            return truncated(real);
    }
    return 0;
}

// Text that is not a number gives 0, the same as a missing key; use objectForKey() to tell them
// apart.
double UserDefaults::doubleForKey(const QString &key) const
{
    const QVariant value = objectForKey(key);
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? 1 : 0;
    if (isNumber(value) || value.typeId() == QMetaType::QString) {
        bool ok = false;
        const double real = value.toDouble(&ok);
        return ok ? real : 0;
    }
    return 0;
}

// A QStringList is accepted too and comes back as a list of variants.
QVariantList UserDefaults::arrayForKey(const QString &key) const
{
    const QVariant value = objectForKey(key);
    if (value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QStringList)
        return value.toList();
    return {};
}

// All or nothing: a single element that is not a string, as in ["a", 1], makes the whole result
// empty.
QStringList UserDefaults::stringArrayForKey(const QString &key) const
{
    const QVariantList list = arrayForKey(key);
    QStringList strings;
    for (const QVariant &element : list) {
        if (element.typeId() != QMetaType::QString)
            return {};
        strings << element.toString();
    }
    return strings;
}

QVariantMap UserDefaults::dictionaryForKey(const QString &key) const
{
    const QVariant value = objectForKey(key);
    return value.typeId() == QMetaType::QVariantMap ? value.toMap() : QVariantMap();
}

QByteArray UserDefaults::dataForKey(const QString &key) const
{
    const QVariant value = objectForKey(key);
    return value.typeId() == QMetaType::QByteArray ? value.toByteArray() : QByteArray();
}

// Storing an invalid value removes the key. Otherwise the value is checked, compared with the
// stored one and, if different, inserted between the two change calls.
void UserDefaults::setObject(const QVariant &value, const QString &key)
{
    if (!value.isValid()) {
        removeObjectForKey(key);
        return;
    }
    // synchronize() writes the whole domain as one XML property list, so a value that format
    // cannot hold is turned away here, leaving the old value in place.
    if (!PropertyList::isValid(value, PropertyListFormat::XML)) {
        log(QStringLiteral("UserDefaults: a value of type %1 cannot be stored under \"%2\"")
                .arg(QString::fromLatin1(value.typeName()), key));
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        auto it = m_persistent.constFind(key);
        // QVariant treats 1 and 1.0 as equal, so the type is compared too and replacing one by the
        // other counts as a change. The registered layer is not consulted: a value equal to its
        // default is still stored.
        if (it != m_persistent.constEnd() && *it == value && it->typeId() == value.typeId())
            return;
    }
    willChangeValueForKey(key);
    {
        std::lock_guard lock(m_mutex);
        m_persistent.insert(key, value);
    }
    didChangeValueForKey(key);
    changed(key, true);
}

// Removes just the stored value, so a registered default for the key shows through again. A key
// that is not stored causes no notice and no write.
void UserDefaults::removeObjectForKey(const QString &key)
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_persistent.contains(key))
            return;
    }
    willChangeValueForKey(key);
    {
        std::lock_guard lock(m_mutex);
        m_persistent.remove(key);
    }
    didChangeValueForKey(key);
    changed(key, true);
}

void UserDefaults::changed(const QString &, bool scheduleWrite)
{
    bool schedule = false;
    {
        std::lock_guard lock(m_mutex);
        m_dirty = true;
        // One pending write serves all changes until it runs: changes at 0, 0.3 and 0.9 seconds
        // share the write due at about 1 second.
        if (scheduleWrite && m_autoSave && !m_writeScheduled) {
            m_writeScheduled = true;
            schedule = true;
        }
    }
    if (schedule && QCoreApplication::instance()) {
        // A weak pointer, so the pending call neither keeps the object alive nor touches it after
        // its end.
        std::weak_ptr<Object> weak = weak_from_this();
        RunLoop::main().performAfterDelay(
            [weak] {
                if (auto defaults = std::static_pointer_cast<UserDefaults>(weak.lock()))
                    defaults->synchronize();
            },
            1.0, {RunLoopCommonModes});
    }
    NotificationCenter::defaultCenter()->post(UserDefaultsDidChangeNotification,
                                              weak_from_this().lock());
}

// Writes unsaved changes or, when there are none, reloads the file to pick up what others wrote
// there. Holds m_mutex throughout, so other threads' reads and changes wait for the file.
bool UserDefaults::synchronize(Error *error)
{
    std::lock_guard lock(m_mutex);
    // Cleared before the outcome is known, so that after a failed write the next change can
    // schedule another attempt.
    m_writeScheduled = false;
    if (!m_dirty) {
        readFile();
        return true;
    }
    if (!QDir().mkpath(QFileInfo(m_path).absolutePath())) {
        setError(error,
                 Error(PlatformErrorDomain, FileWriteUnknownError,
                       {{LocalizedDescriptionKey,
                         QStringLiteral("The folder for \"%1\" cannot be made.").arg(m_path)},
                        {FilePathErrorKey, m_path}}));
        return false;
    }
    // On failure m_dirty stays set, so the next call tries to write again instead of reloading the
    // file over the unsaved values.
    if (!PropertyList::writeFile(m_persistent, m_path, PropertyListFormat::XML, error))
        return false;
    m_dirty = false;
    return true;
}

// Key-value access by name leads to the same lookup as objectForKey(), registered defaults
// included.
QVariant UserDefaults::valueForKey(const QString &key) const
{
    return objectForKey(key);
}

// Goes through setObject(), so the same checks, change notices and scheduled write apply.
void UserDefaults::setValueForKey(const QVariant &value, const QString &key)
{
    setObject(value, key);
}

} // namespace platform
