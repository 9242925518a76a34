#pragma once

#include "Runtime/Object.h"

#include <QVariantMap>

#include <memory>

namespace platform {
class Bundle;
}

// The localized info keys of a plug-in bundle, in order; the name is the first
// and the default key.
extern const QStringList plugInInfoKeys; // "VRNPlugInName", "VRNPlugInCompany", "VRNPlugInVersion",
                                         // "VRNPlugInDescription"

// What the plug-in list knows of one registered plug-in class.
class VRNPlugInInfo : public platform::Object
{
    PLATFORM_OBJECT(VRNPlugInInfo, platform::Object)

    // A record for the bundle and the declared class name; throws
    // VRNPlugInNoLocInfoException (after recording an error with the current
    // thread's error tracker) when the bundle has no localized info dictionary
    // or lacks one of the info keys.
    static std::shared_ptr<VRNPlugInInfo>
    plugInInfoFor(const std::shared_ptr<platform::Bundle> &bundle, const QString &className);
    static QString defaultInfoKey();

    const std::shared_ptr<platform::Bundle> &bundle() const { return m_bundle; }
    const QString &plugInClassName() const { return m_className; }
    const QVariantMap &infoDict() const { return m_infoDict; }
    quint64 flags() const { return m_plugInFlags; }
    bool instantiated() const { return m_instantiated; }
    void setInstantiated(bool instantiated) { m_instantiated = instantiated; }
    const platform::ObjectPtr &plugInInstance() const { return m_plugInInstance; }
    // Keeps instantiated in step: the first instance stays until nil is set.
    void setPlugInInstance(const platform::ObjectPtr &instance);

    QVariant objectForKey(const QString &key) const { return m_infoDict.value(key); }

private:
    std::shared_ptr<platform::Bundle> m_bundle;
    QVariantMap m_infoDict;
    QString m_className;
    quint64 m_plugInFlags = 0;
    bool m_instantiated = false;
    platform::ObjectPtr m_plugInInstance;
};
