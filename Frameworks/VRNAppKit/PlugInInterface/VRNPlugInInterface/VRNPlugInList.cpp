/*
 * Finds plug-in bundles, registers their principal classes and manages their instances. A scan
 * first activates each bundle, which adds a record to the map, then allocates the plug-ins that
 * are flagged or enabled, and only then notifies the new instances. Allocation goes through the
 * class side, which makes the instance, and the record, which remembers it. The enabled list lives
 * in the user defaults and changes only through the two methods that also allocate or release.
 * Load problems are logged and recorded, while a failed allocation also shows a critical alert.
 */
#include "VRNPlugInList.h"

#include "VRNPlugInProtocol.h"

#include "Foundation/Bundle.h"
#include "Foundation/UserDefaults.h"
#include "Foundation/VRNErrorTracker/VRNErrorTracker.h"
#include "Interface/Alert.h"
#include "Runtime/Error.h"
#include "Runtime/Exception.h"
#include "Runtime/Log.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <mutex>

const QString VRNPlugInNoLocInfoException = QStringLiteral("VRNPlugInNoLocInfoException");
const QString VRNPlugInNoLocInfoException_F =
    QStringLiteral("Could not load localized info dictionary from file InfoPlist.strings.");
const QString VRNPlugInListDefaultsKey = QStringLiteral("VRNPlugInList");

PLATFORM_DEFINE_CLASS(VRNPlugInList, [](platform::Class &c) { c.setVersion(1); })

namespace {

// Null both for a null class and for one that does not conform to the plug-in protocol, so callers
// need a single check.
VRNPlugInClassProtocol *classSideOf(const platform::Class *cls)
{
    return cls ? cls->classSide<VRNPlugInClassProtocol>() : nullptr;
}

// A text of this framework's "alerts" string table.
QString alertString(const QString &key)
{
    // Falls back to the key itself when the framework's bundle is not found, so the alert still
    // has some text.
    auto bundle = platform::Bundle::bundleWithIdentifier(QStringLiteral("org.vrn.VRNAppKit"));
    return bundle ? bundle->localizedStringForKey(key, QString(), QStringLiteral("alerts")) : key;
}

void runCriticalAlert(const QString &message, const QString &informative)
{
    platform::Alert alert;
    alert.setAlertStyle(platform::AlertStyle::Critical);
    alert.setMessageText(message);
    alert.setInformativeText(informative);
    alert.runModal();
}

} // namespace

std::shared_ptr<VRNPlugInList> VRNPlugInList::sharedPlugInList()
{
    static std::once_flag once;
    static std::shared_ptr<VRNPlugInList> list;
    // Creating the list runs the whole scan inside this call. Code run by that scan, such as a
    // plug-in's initializer, must not ask for the shared list, because it would wait on the call
    // that is running it.
    std::call_once(once, [] { list = platform::create<VRNPlugInList>(); });
    return list;
}

void VRNPlugInList::init()
{
    m_plugInClasses.clear();
    m_plugInClassInfos.clear();
    scanForPlugIns();
}

bool VRNPlugInList::scanForPlugIns()
{
    auto main = platform::Bundle::mainBundle();
    // The order matters: when both folders hold a bundle declaring the same class, the built-in
    // one is activated first and wins.
    const QStringList folders = {main->builtInPlugInsPath(),
                                 QDir(main->bundlePath()).filePath(QStringLiteral("System"))};
    for (const QString &folder : folders) {
        const QFileInfo info(folder);
        if (!info.isDir())
            continue;
        // Directories and plain files both match, and sorting by name makes the choice between
        // duplicates within a folder repeatable.
        const QStringList items = QDir(folder).entryList(
            {QStringLiteral("*.plugin")}, QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString &item : items) {
            const QString path = QDir(folder).filePath(item);
            try {
                activatePlugIn(path);
            } catch (const platform::Exception &exception) {
                // A bundle without its localized info is rejected on its own
                // (the error tracker already has the error); the others still
                // load.
                platform::log(QStringLiteral("VRNPlugInList: plug-in %1 rejected: %2")
                                  .arg(path, exception.reason()));
            }
        }
    }

    // Read after discovery and before allocation; a name in it that has no record is simply never
    // reached by the loop below.
    const QStringList enabled = enabledList();
    QStringList loadedNow;
    for (auto it = m_plugInClassInfos.cbegin(); it != m_plugInClassInfos.cend(); ++it) {
        const std::shared_ptr<VRNPlugInInfo> &info = it.value();
        // On a repeated scan, plug-ins that already have an instance are skipped and so are not
        // notified a second time.
        if (info->plugInInstance())
            continue;
        // Flags of 3 (hidden and always loaded) give 3 & 2 = 2, so the plug-in loads without being
        // enabled; flags of 1 need an entry in the enabled list.
        if ((info->flags() & VRNPlugInAlwaysLoaded) || enabled.contains(it.key())) {
            if (!allocPlugIn(it.key()))
                return false;
            loadedNow.append(it.key());
        }
    }

    // A separate pass, so that a plug-in told that loading finished can already find the instances
    // of the others.
    for (auto it = m_plugInClassInfos.cbegin(); it != m_plugInClassInfos.cend(); ++it) {
        if (!loadedNow.contains(it.key()))
            continue;
        if (auto *plugIn = dynamic_cast<VRNPlugInProtocol *>(it.value()->plugInInstance().get()))
            plugIn->applicationDidFinishLoadingPlugIns();
    }
    return true;
}

void VRNPlugInList::activatePlugIn(const QString &path)
{
    auto bundle = platform::Bundle::bundleWithPath(path);
    if (!bundle)
        return;
    const QString declared =
        bundle->objectForInfoDictionaryKey(QStringLiteral("NSPrincipalClass")).toString();
    if (declared.isEmpty())
        return;
    // Tested before loading, so a duplicate's code is never brought into the process. It also
    // makes a repeated scan pass over bundles whose class is already known.
    if (platform::Class::named(declared))
        return; // the first bundle that brings a class wins

    platform::Error loadError;
    if (!bundle->load(&loadError)) {
        reportLoadProblem(path, loadError.localizedDescription());
        return;
    }
    const platform::Class *yielded = bundle->principalClass();
    // The declared name is the key for later class lookups and for the enabled list, so a bundle
    // yielding another class is not registered.
    if (!yielded || yielded->name() != declared) {
        runCriticalAlert(QStringLiteral("Internal Error"),
                         QStringLiteral("plug-in class name does not match principal class "
                                        "name:(class name:%1, principal class name:%2")
                             .arg(yielded ? yielded->name() : QStringLiteral("(null)"), declared));
        return;
    }

    VRNPlugInClassProtocol *side = classSideOf(yielded);
    // The tests run left to right: initializePlugIn is called only on a class that has a class
    // side and descends from the platform object, and its false answer leaves the class
    // unregistered.
    if (!side || !yielded->isSubclassOf(platform::Object::staticClass()) ||
        !side->initializePlugIn(bundle))
        return;

    // This may throw, so it comes before both insertions; the class list and the record map then
    // stay in step.
    auto info = VRNPlugInInfo::plugInInfoFor(bundle, declared);
    m_plugInClasses.append(yielded);
    m_plugInClassInfos.insert(declared, info);
}

platform::ObjectPtr VRNPlugInList::plugInWithBundleIdentifier(const QString &identifier) const
{
    platform::ObjectPtr found;
    for (const auto &info : m_plugInClassInfos) {
        // A matching record without an instance does not end the search, since another record may
        // share the identifier. The result is null when no match is loaded.
        if (info->bundle() && info->bundle()->bundleIdentifier() == identifier) {
            found = info->plugInInstance();
            if (found)
                break;
        }
    }
    return found;
}

QStringList VRNPlugInList::classNameArraySortedBy(const QString &, quint64 matchFlags) const
{
    QStringList names;
    for (auto it = m_plugInClassInfos.cbegin(); it != m_plugInClassInfos.cend(); ++it) {
        // The bit must be set on both sides. With matchFlags 1, a plug-in with flags 3 is left out
        // and one with flags 2 stays; with matchFlags 0 all are listed.
        if ((matchFlags & VRNPlugInHidden) && (it.value()->flags() & VRNPlugInHidden))
            continue;
        names.append(it.key());
    }
    const QString nameKey = VRNPlugInInfo::defaultInfoKey();
    // The names arrive in class-name order, and the stable sort keeps that order for equal plug-in
    // names. The comparison is by character code, so "Zeta" comes before "alpha".
    std::stable_sort(names.begin(), names.end(), [&](const QString &a, const QString &b) {
        const auto infoA = m_plugInClassInfos.value(a);
        const auto infoB = m_plugInClassInfos.value(b);
        if (!infoA || !infoB)
            return false;
        return infoA->objectForKey(nameKey).toString() < infoB->objectForKey(nameKey).toString();
    });
    return names;
}

std::shared_ptr<VRNPlugInInfo> VRNPlugInList::getInfoByClassName(const QString &className) const
{
    const void *nil = nullptr;
    // Only a null string fails the assertion; an empty but non-null one goes on to the lookup,
    // which gives null for a name without a record.
    const void *aClassName = className.isNull() ? nullptr : &className;
    PLATFORM_PARAMETER_ASSERT(aClassName != nil);
    return m_plugInClassInfos.value(className);
}

bool VRNPlugInList::allocPlugIn(const QString &className)
{
    const platform::Class *cls = platform::Class::named(className);
    VRNPlugInClassProtocol *side = classSideOf(cls);
    const std::shared_ptr<VRNPlugInInfo> info = m_plugInClassInfos.value(className);
    // Both are needed: the class side makes the instance and the record stores it.
    if (!side || !info) {
        platform::log(
            QStringLiteral("VRNPlugInList: Could not determine plug-in %1.").arg(className));
        runCriticalAlert(QStringLiteral("Could not determine plugIn class %1.").arg(className),
                         alertString(QStringLiteral("AL_PLUG_INIT_ERROR")));
        return false;
    }
    // Makes repeated calls harmless: a loaded plug-in counts as success and its class side is not
    // asked again.
    if (info->instantiated())
        return true;
    platform::ObjectPtr instance = side->sharedPlugInInstance();
    if (!instance) {
        platform::log(
            QStringLiteral("VRNPlugInList: Could not allocate plug-in %1.").arg(className));
        runCriticalAlert(alertString(QStringLiteral("AL_PLUG_ERROR_HEAD")),
                         alertString(QStringLiteral("AL_PLUG_INIT_ERROR")));
        return false;
    }
    info->setPlugInInstance(instance);
    return true;
}

bool VRNPlugInList::allocPlugInAddToPref(const QString &className)
{
    // The name is stored only after a successful allocation, so a plug-in that fails here is not
    // added to those loaded at the next launch.
    if (!allocPlugIn(className))
        return false;
    QStringList list = enabledList();
    if (!list.contains(className)) {
        list.append(className);
        storeEnabledList(list);
    }
    return true;
}

bool VRNPlugInList::deallocPlugIn(const QString &className)
{
    // The class side and the record each hold a reference, so both must let go; the object itself
    // lives on while anyone else holds it. A name that is unknown or not loaded is not an error.
    if (VRNPlugInClassProtocol *side = classSideOf(platform::Class::named(className)))
        side->deallocSharedPlugInInstance();
    if (const auto info = m_plugInClassInfos.value(className))
        info->setPlugInInstance(nullptr);
    return true;
}

bool VRNPlugInList::deallocPlugInRemFromPref(const QString &className)
{
    if (!deallocPlugIn(className))
        return false;
    QStringList list = enabledList();
    // Removes every occurrence, so a name stored twice does not stay enabled.
    list.removeAll(className);
    storeEnabledList(list);
    return true;
}

QStringList VRNPlugInList::enabledList() const
{
    // Without a stored value the conversion gives an empty list, so only always-loaded plug-ins
    // start.
    return platform::UserDefaults::standardUserDefaults()
        ->objectForKey(VRNPlugInListDefaultsKey)
        .toStringList();
}

void VRNPlugInList::storeEnabledList(const QStringList &list) const
{
    platform::UserDefaults::standardUserDefaults()->setObject(QVariant(list),
                                                              VRNPlugInListDefaultsKey);
}

void VRNPlugInList::reportLoadProblem(const QString &path, const QString &description)
{
    platform::log(QStringLiteral("VRNPlugInList: plug-in %1 rejected: %2").arg(path, description));
    VRN_REPORT_ERROR(shared_from_this(), &VRNPlugInList::staticClass(),
                     QStringLiteral("Plug-in %1 rejected: %2").arg(path, description));
}
