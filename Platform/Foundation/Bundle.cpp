/*
 * Maps folders on disk to shared Bundle objects and serves their Info.plist, resource files,
 * string tables and loadable module. The static lookups go through one registry for the whole
 * process, keyed by path and by the bundle name of classes. Each bundle reads its info and string
 * tables on first use and caches them under its own mutex, while load() runs under a second lock
 * that is taken before that one. The registry's and the bundle's mutex are not recursive, so a
 * method that takes one must not be called with it held.
 */
#include "Bundle.h"

#include "PropertyList.h"
#include "Runtime/Error.h"
#include "Runtime/Log.h"
#include "StringsTable.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLibrary>
#include <QRegularExpression>

#include <mutex>

namespace platform {

const QString BundleIdentifierKey = QStringLiteral("CFBundleIdentifier");
const QString BundleExecutableKey = QStringLiteral("CFBundleExecutable");
const QString BundleNameKey = QStringLiteral("CFBundleName");
const QString PrincipalClassKey = QStringLiteral("NSPrincipalClass");

PLATFORM_DEFINE_CLASS(Bundle, [](Class &c) {
    c.addProperty(QStringLiteral("bundlePath"), &Bundle::bundlePath);
    c.addProperty(QStringLiteral("bundleIdentifier"), &Bundle::bundleIdentifier);
    c.addProperty(QStringLiteral("infoDictionary"), &Bundle::infoDictionary);
})

namespace {

// The error code of a module that cannot be loaded.
constexpr qint64 ExecutableLoadError = 3587;

// The mutex guards both maps, and nothing that goes through bundleWithPath() or mainBundle() may
// be called while it is held. Entries of byPath are not removed, so a folder keeps the same
// Bundle, with its caches, for the life of the process.
struct Registry
{
    std::mutex mutex;
    // The key is the canonical path, or the cleaned one for a main bundle whose folder does not
    // exist.
    QHash<QString, BundlePtr> byPath;
    QHash<QString, BundlePtr> byName; // bundle names of classes
};

Registry &registry()
{
    // Never deleted, so the registry can still be used while static objects are destroyed at exit.
    static auto *instance = new Registry;
    return *instance;
}

QString treeRoot()
{
    // The environment variable wins. Without it the root is the parent of the program's folder: a
    // program in /opt/app/bin has its root at /opt/app.
    const QString tree = qEnvironmentVariable("SORVINA_TREE");
    const QString root = !tree.isEmpty()
                             ? QDir(tree).absolutePath()
                             : QCoreApplication::applicationDirPath() + QStringLiteral("/..");
    // canonicalFilePath() is empty for a path that does not exist; the cleaned path then takes its
    // place, so the result can serve as a registry key either way.
    const QString canonical = QFileInfo(root).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(root) : canonical;
}

// A relative path that stays inside the folder it is joined to.
bool staysInside(const QString &relative)
{
    // Empty counts as inside, because join() then leaves the folder as it is. The test looks at
    // the text alone: a part that is exactly ".." is refused, even in a/../b, while a name like
    // a..b passes. Backslashes separate parts on every platform.
    if (relative.isEmpty())
        return true;
    if (QDir::isAbsolutePath(relative) || relative.startsWith(u'/') || relative.startsWith(u'\\'))
        return false;
    const QStringList parts = relative.split(QRegularExpression(QStringLiteral("[/\\\\]")));
    return !parts.contains(QStringLiteral(".."));
}

QString join(const QString &folder, const QString &relative)
{
    return relative.isEmpty() ? folder : folder + u'/' + relative;
}

} // namespace

// mutex guards the fields other than loadMutex; where both locks are needed, loadMutex comes
// first. It is recursive so that code run by loading the module can call load() on the same bundle
// without blocking its own thread.
struct Bundle::Private
{
    mutable std::mutex mutex;
    std::recursive_mutex loadMutex;
    mutable bool infoRead = false;
    mutable QVariantMap info;
    // An entry without a value records a table that is missing or unreadable, so it is looked for
    // only once.
    mutable QHash<QString, std::optional<StringsTable::Table>> tables;
    std::unique_ptr<QLibrary> library;
    bool loaded = false;
    QList<const Class *> classes; // registered by loading the module

    // On first use; the caller holds the mutex.
    const QVariantMap &infoLocked(const QString &path) const
    {
        if (!infoRead) {
            // Set before the reading, so an absent or unreadable Info.plist is tried only once and
            // the info stays empty from then on.
            infoRead = true;
            const QString file = path + QStringLiteral("/Info.plist");
            if (QFileInfo::exists(file)) {
                Error error;
                const QVariant value = PropertyList::readFile(file, nullptr, &error);
                if (value.typeId() == QMetaType::QVariantMap)
                    info = value.toMap();
                else
                    log(QStringLiteral("Bundle: cannot read %1: %2")
                            .arg(file, error.isNull() ? QStringLiteral("not a dictionary")
                                                      : error.localizedDescription()));
            }
        }
        return info;
    }
};

// Touches no files and takes no lock, so it can run while the registry is locked. The callers here
// have cleaned the path beforehand.
Bundle::Bundle(QString path) : m_path(std::move(path)), d(std::make_unique<Private>()) {}

// Defined here because unique_ptr needs the complete Private to delete it.
Bundle::~Bundle() = default;

BundlePtr Bundle::mainBundle()
{
    // Looked up each time: the tree may be moved by SORVINA_TREE (tests do).
    const QString root = treeRoot();
    // bundleWithPath() locks the registry itself, so the lock below may be taken only after it has
    // returned.
    if (BundlePtr bundle = bundleWithPath(root))
        return bundle;
    // A tree that is not there (yet) still has a main bundle.
    std::lock_guard lock(registry().mutex);
    BundlePtr &slot = registry().byPath[root];
    if (!slot)
        slot = create<Bundle>(root);
    return slot;
}

BundlePtr Bundle::bundleWithPath(const QString &path)
{
    // QDir would take an empty path for the current folder.
    if (path.isEmpty())
        return nullptr;
    const QFileInfo info(QDir(path).absolutePath());
    if (!info.isDir())
        return nullptr;
    // Symbolic links and dots are resolved, so different routes to one folder lead to the same
    // registry entry.
    const QString clean = info.canonicalFilePath();
    Registry &reg = registry();
    std::lock_guard lock(reg.mutex);
    // A new path gets a null entry that is filled at once. The reference is good only while the
    // lock is held, as another insertion may move the entries.
    BundlePtr &slot = reg.byPath[clean];
    if (!slot)
        slot = create<Bundle>(clean);
    return slot;
}

BundlePtr Bundle::bundleWithIdentifier(const QString &identifier)
{
    if (identifier.isEmpty())
        return nullptr;
    const auto findKnown = [&identifier]() -> BundlePtr {
        // The list is copied so that the registry is unlocked while bundleIdentifier() reads files
        // under each bundle's own mutex. When two bundles carry the same identifier, the order of
        // the hash decides which is found.
        QList<BundlePtr> known;
        {
            std::lock_guard lock(registry().mutex);
            known = registry().byPath.values();
        }
        for (const BundlePtr &bundle : known)
            if (bundle->bundleIdentifier() == identifier)
                return bundle;
        return nullptr;
    };
    // Asked often (every localized string of a framework): the folder is
    // read only for a bundle not met yet.
    if (BundlePtr bundle = findKnown())
        return bundle;
    // The framework bundles of the tree are known without being asked for.
    const QDir frameworks(mainBundle()->bundlePath() + QStringLiteral("/Frameworks"));
    // The calls are made for their effect on the registry: each folder becomes a known bundle,
    // which the second search then sees.
    for (const QString &name : frameworks.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        bundleWithPath(frameworks.filePath(name));
    return findKnown();
}

void Bundle::registerBundleForName(const QString &bundleName, const BundlePtr &bundle)
{
    if (bundleName.isEmpty() || !bundle)
        return;
    // A name registered before is replaced. bundleForClass() prefers these entries to the folders
    // of the tree.
    std::lock_guard lock(registry().mutex);
    registry().byName.insert(bundleName, bundle);
}

// Tries the registered names first, then the Frameworks, PlugIns and System folders of the tree in
// that order, and falls back to the main bundle. A bundle found in a folder is not entered under
// the name, so the next call looks at the folders again.
BundlePtr Bundle::bundleForClass(const Class &cls)
{
    const QString name = cls.bundleName();
    {
        std::lock_guard lock(registry().mutex);
        auto it = registry().byName.constFind(name);
        if (it != registry().byName.constEnd())
            return *it;
    }
    // The registry is unlocked again by now, as mainBundle() and bundleWithPath() lock it
    // themselves.
    BundlePtr main = mainBundle();
    if (name.isEmpty() || name == QStringLiteral("Sorvina") || !staysInside(name))
        return main;
    const QString tree = main->bundlePath();
    for (const QString &candidate :
         {tree + QStringLiteral("/Frameworks/") + name,
          tree + QStringLiteral("/PlugIns/") + name + QStringLiteral(".plugin"),
          tree + QStringLiteral("/System/") + name + QStringLiteral(".plugin")})
        if (BundlePtr bundle = bundleWithPath(candidate))
            return bundle;
    return main;
}

QUrl Bundle::bundleURL() const
{
    return QUrl::fromLocalFile(m_path);
}

QString Bundle::resourcePath() const
{
    return m_path + QStringLiteral("/Resources");
}

QUrl Bundle::resourceURL() const
{
    return QUrl::fromLocalFile(resourcePath());
}

QString Bundle::builtInPlugInsPath() const
{
    return m_path + QStringLiteral("/PlugIns");
}

QString Bundle::bundleIdentifier() const
{
    return infoDictionary().value(BundleIdentifierKey).toString();
}

QVariantMap Bundle::infoDictionary() const
{
    std::lock_guard lock(d->mutex);
    // The caller's copy is made before the lock is released, so it can be used while other threads
    // ask for the info.
    return d->infoLocked(m_path);
}

QStringList Bundle::preferredLocalizations()
{
    return {QStringLiteral("en"), QStringLiteral("Base")};
}

namespace {

// The folders searched for resources, in order.
QStringList resourceFolders(const QString &resources, const QString &subfolder)
{
    // For the subfolder Images the order is Resources/Images, Resources/en.lproj/Images,
    // Resources/Base.lproj/Images. An unlocalized file therefore hides the localized ones of the
    // same name.
    QStringList folders{join(resources, subfolder)};
    for (const QString &language : Bundle::preferredLocalizations())
        folders << join(resources + u'/' + language + QStringLiteral(".lproj"), subfolder);
    return folders;
}

} // namespace

// Must not take the bundle's mutex, directly or through infoDictionary(): localizedStringForKey()
// calls this with that mutex held.
QString Bundle::pathForResource(const QString &name, const QString &type,
                                const QString &subfolder) const
{
    if (!staysInside(name) || !staysInside(type) || !staysInside(subfolder))
        return QString();
    if (name.isEmpty()) {
        // Without a name, the first resource of the type is meant, in the order of the folders and
        // then by file name.
        const QStringList all = pathsForResourcesOfType(type, subfolder);
        return all.isEmpty() ? QString() : all.first();
    }
    // The type may come with or without its dot: Main with either nib or .nib gives Main.nib.
    const QString file = type.isEmpty()          ? name
                         : type.startsWith(u'.') ? name + type
                                                 : name + u'.' + type;
    for (const QString &folder : resourceFolders(resourcePath(), subfolder)) {
        const QFileInfo info(folder + u'/' + file);
        // A folder counts here as well as a file.
        if (info.exists())
            return info.absoluteFilePath();
    }
    return QString();
}

QUrl Bundle::URLForResource(const QString &name, const QString &type,
                            const QString &subfolder) const
{
    const QString path = pathForResource(name, type, subfolder);
    return path.isEmpty() ? QUrl() : QUrl::fromLocalFile(path);
}

QStringList Bundle::pathsForResourcesOfType(const QString &type, const QString &subfolder) const
{
    if (!staysInside(type) || !staysInside(subfolder))
        return {};
    QStringList found;
    QStringList names;
    const QString extension = type.startsWith(u'.') ? type.mid(1) : type;
    for (const QString &folder : resourceFolders(resourcePath(), subfolder)) {
        QDir dir(folder);
        const QStringList filters =
            extension.isEmpty() ? QStringList() : QStringList{QStringLiteral("*.") + extension};
        for (const QString &entry :
             dir.entryList(filters, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
            // With no type asked for, the language folders inside Resources would otherwise be
            // listed as resources themselves.
            if (extension.isEmpty() && entry.endsWith(QStringLiteral(".lproj")))
                continue;
            if (names.contains(entry)) // a localized copy of one found already
                continue;
            names << entry;
            found << dir.absoluteFilePath(entry);
        }
    }
    return found;
}

QString Bundle::localizedStringForKey(const QString &key, const QString &defaultValue,
                                      const QString &table) const
{
    const QString tableName = table.isEmpty() ? QStringLiteral("Localizable") : table;
    std::optional<StringsTable::Table> strings;
    // A table name that could lead out of the resources skips the lookup and ends at the fallback
    // below.
    if (staysInside(tableName)) {
        std::lock_guard lock(d->mutex);
        auto it = d->tables.constFind(tableName);
        if (it == d->tables.constEnd()) {
            std::optional<StringsTable::Table> loaded;
            const QString path = pathForResource(tableName, QStringLiteral("strings"));
            if (!path.isEmpty()) {
                QString error;
                loaded = StringsTable::readFile(path, &error);
                if (!loaded)
                    log(QStringLiteral("Bundle: string table %1").arg(error));
            }
            it = d->tables.insert(tableName, loaded);
        }
        // Copied out under the lock, so the search for the key needs none.
        strings = *it;
    }
    if (strings) {
        auto found = strings->constFind(key);
        if (found != strings->constEnd())
            return *found;
    }
    // A missing key gives the default, or the key itself when the default is empty. A translation
    // that is present but empty was returned above as it is.
    return defaultValue.isEmpty() ? key : defaultValue;
}

std::optional<QVariantMap> Bundle::localizedInfoDictionary() const
{
    const QString path = pathForResource(QStringLiteral("InfoPlist"), QStringLiteral("strings"));
    if (path.isEmpty())
        return std::nullopt;
    QString error;
    // Read anew at each call, unlike the tables that localizedStringForKey() caches.
    const auto table = StringsTable::readFile(path, &error);
    if (!table) {
        log(QStringLiteral("Bundle: string table %1").arg(error));
        return std::nullopt;
    }
    // Starts from the plain info and lets translated entries replace those with the same key, so
    // the result holds the keys of both.
    QVariantMap info = infoDictionary();
    for (auto it = table->constBegin(); it != table->constEnd(); ++it)
        info.insert(it.key(), it.value());
    return info;
}

QVariant Bundle::objectForInfoDictionaryKey(const QString &key) const
{
    // The merged map already includes the plain info, so the line below matters for a bundle
    // without a readable InfoPlist.strings. A key that is in neither gives an invalid QVariant.
    if (const auto localized = localizedInfoDictionary(); localized && localized->contains(key))
        return localized->value(key);
    return infoDictionary().value(key);
}

QString Bundle::principalClassName() const
{
    return infoDictionary().value(PrincipalClassKey).toString();
}

QString Bundle::executablePath() const
{
    const QString name = infoDictionary().value(BundleExecutableKey).toString();
    // The module must sit next to Info.plist: a name that reaches elsewhere
    // is refused.
    if (name.isEmpty() || name.contains(u'/') || name.contains(u'\\') ||
        name == QStringLiteral("..") || name == QStringLiteral("."))
        return QString();
    // For the name Foo, the files Foo, Foo.so and libFoo.so are tried in turn; a folder with such
    // a name is passed over.
    for (const QString &file : {name, name + QStringLiteral(".so"),
                                QStringLiteral("lib") + name + QStringLiteral(".so")}) {
        const QFileInfo info(m_path + u'/' + file);
        if (info.isFile())
            return info.absoluteFilePath();
    }
    return QString();
}

bool Bundle::isLoaded() const
{
    std::lock_guard lock(d->mutex);
    return d->loaded;
}

bool Bundle::load(Error *error)
{
    // Loading runs the module's static initialisers, which may use this
    // bundle (its strings, its info): the bundle's own lock is not held
    // meanwhile, only the one that makes loads of it one at a time.
    std::lock_guard loading(d->loadMutex);
    // Asked with loadMutex held, so a thread that waited for another's load finds it done. A
    // failed load leaves no mark, and the next call tries again.
    if (isLoaded())
        return true;
    const QString path = executablePath();
    const QString moduleName = infoDictionary().value(BundleExecutableKey).toString();
    if (path.isEmpty()) {
        setError(error, Error(PlatformErrorDomain, ExecutableLoadError,
                              {{LocalizedDescriptionKey,
                                QStringLiteral("The bundle \"%1\" has no loadable module.")
                                    .arg(QFileInfo(m_path).fileName())},
                               {FilePathErrorKey, m_path}}));
        return false;
    }
    // Marks where the new classes begin, which relies on allClasses() adding them at the end: with
    // 12 before and 15 after, mid(12) gives the last three.
    const int before = int(Class::allClasses().size());
    auto library = std::make_unique<QLibrary>(path);
    if (!library->load()) {
        setError(error, Error(PlatformErrorDomain, ExecutableLoadError,
                              {{LocalizedDescriptionKey,
                                QStringLiteral("The bundle \"%1\" could not be loaded: %2")
                                    .arg(QFileInfo(m_path).fileName(), library->errorString())},
                               {FilePathErrorKey, path}}));
        return false;
    }
    const QList<const Class *> all = Class::allClasses();
    QList<const Class *> added = all.mid(before);
    QList<const Class *> own;
    // All classes are searched, not just the new ones: a module already in the process does not
    // run its initialisers again, but its classes still carry its name.
    for (const Class *cls : all)
        if (cls->bundleName() == moduleName)
            own << cls;
    // The this-> is needed because the variable hides the method of the same name in its own
    // initialiser.
    BundlePtr self = std::static_pointer_cast<Bundle>(this->self());
    {
        // Both the module's name and the folder's name without its last suffix (Foo for
        // Foo.plugin) lead to this bundle, so bundleForClass() finds it even outside the tree. The
        // block releases the registry before the bundle's own mutex is taken.
        std::lock_guard registryLock(registry().mutex);
        registry().byName.insert(moduleName, self);
        registry().byName.insert(QFileInfo(m_path).completeBaseName(), self);
    }
    std::lock_guard lock(d->mutex);
    // Classes of the module: those carrying its name, or, when it names
    // them otherwise, those it registered now.
    d->classes = own.isEmpty() ? added : own;
    d->library = std::move(library);
    d->loaded = true;
    return true;
}

const Class *Bundle::principalClass()
{
    // Loading comes first because the class named in the info may be registered only when the
    // module's initialisers run.
    if (!load())
        return nullptr;
    if (const Class *cls = Class::named(principalClassName()))
        return cls;
    // Taken only now, since load() and principalClassName() lock the same mutex. When the info
    // names no registered class, the first class of the module serves, or null when it has none.
    std::lock_guard lock(d->mutex);
    return d->classes.isEmpty() ? nullptr : d->classes.first();
}

} // namespace platform
