#pragma once

#include "VRNPlugInInfo.h"

#include <QMap>
#include <QStringList>

// Exception name and reason for a plug-in bundle without its localized info.
extern const QString VRNPlugInNoLocInfoException;   // "VRNPlugInNoLocInfoException"
extern const QString VRNPlugInNoLocInfoException_F; // "Could not load localized info dictionary
                                                    // from file InfoPlist.strings."
// The user-defaults key of the enabled list: principal class names.
extern const QString VRNPlugInListDefaultsKey; // "VRNPlugInList"

// The registry of plug-ins: finds the "plugin" bundles in the program's
// PlugIns/ and System/ folders, registers their principal classes, loads those
// that are always loaded or that the user has enabled, then tells the loaded
// plug-ins that loading finished. Main thread only.
class VRNPlugInList : public platform::Object
{
    PLATFORM_OBJECT(VRNPlugInList, platform::Object)

    // The one list of the process; its creation runs the scan.
    static std::shared_ptr<VRNPlugInList> sharedPlugInList();

    // Makes the containers and scans.
    void init() override;

    // Discovers, registers and loads; true when every plug-in to be loaded
    // was loaded.
    bool scanForPlugIns();
    // Registers the bundle at a path.
    void activatePlugIn(const QString &path);

    platform::ObjectPtr plugInWithBundleIdentifier(const QString &identifier) const;
    QList<const platform::Class *> classList() const { return m_plugInClasses; }
    qsizetype count() const { return m_plugInClasses.size(); }
    // Class names sorted by plug-in name; with bit 1 in flags, hidden plug-ins
    // are left out. The key is not consulted: the order is always by name.
    QStringList classNameArraySortedBy(const QString &key, quint64 matchFlags) const;
    // A null name (nil) fails a parameter assertion.
    std::shared_ptr<VRNPlugInInfo> getInfoByClassName(const QString &className) const;

    bool allocPlugIn(const QString &className);
    bool allocPlugInAddToPref(const QString &className);
    bool deallocPlugIn(const QString &className);
    bool deallocPlugInRemFromPref(const QString &className);

    const QList<const platform::Class *> &plugInClasses() const { return m_plugInClasses; }
    const QMap<QString, std::shared_ptr<VRNPlugInInfo>> &plugInClassInfos() const
    {
        return m_plugInClassInfos;
    }

private:
    QStringList enabledList() const;
    void storeEnabledList(const QStringList &list) const;
    void reportLoadProblem(const QString &path, const QString &description);

    QList<const platform::Class *> m_plugInClasses;
    // Walked in class-name order: the order of loading is the same at every
    // launch, though no plug-in may rely on another being loaded first.
    QMap<QString, std::shared_ptr<VRNPlugInInfo>> m_plugInClassInfos;
};
