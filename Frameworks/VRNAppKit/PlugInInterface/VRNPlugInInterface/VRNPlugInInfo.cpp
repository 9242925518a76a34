/*
 * Builds the record the plug-in list keeps for one plug-in class and tracks whether that class has
 * an instance. The factory checks the bundle's localized texts first, then copies the flags and
 * texts, so a record is either complete or never returned. Later only the instance and its flag
 * change.
 */
#include "VRNPlugInInfo.h"

#include "VRNPlugInList.h"
#include "VRNPlugInProtocol.h"

#include "Foundation/Bundle.h"
#include "Foundation/VRNErrorTracker/VRNErrorTracker.h"
#include "Runtime/Exception.h"

const QStringList plugInInfoKeys = {
    QStringLiteral("VRNPlugInName"), QStringLiteral("VRNPlugInCompany"),
    QStringLiteral("VRNPlugInVersion"), QStringLiteral("VRNPlugInDescription")};

PLATFORM_DEFINE_CLASS(VRNPlugInInfo, [](platform::Class &c) { c.setVersion(1); })

std::shared_ptr<VRNPlugInInfo>
VRNPlugInInfo::plugInInfoFor(const std::shared_ptr<platform::Bundle> &bundle,
                             const QString &className)
{
    auto info = platform::create<VRNPlugInInfo>();
    info->m_bundle = bundle;
    info->m_className = className;

    // A null bundle takes the same path as one without a localized dictionary: an error is
    // recorded, then the exception is raised.
    const std::optional<QVariantMap> localized =
        bundle ? bundle->localizedInfoDictionary() : std::nullopt;
    // Every info key must be there: a record without a name cannot be listed.
    bool complete = localized.has_value();
    if (complete)
        for (const QString &key : plugInInfoKeys)
            complete = complete && localized->contains(key);
    if (!complete) {
        VRN_REPORT_ERROR(info, &VRNPlugInInfo::staticClass(),
                         QStringLiteral("Could not read localized info dictionary of bundle."));
        platform::raise(VRNPlugInNoLocInfoException, VRNPlugInNoLocInfoException_F);
    }

    // The flags are copied once here; a class that is unknown or has no class side keeps 0.
    if (const platform::Class *cls = platform::Class::named(className))
        if (auto *side = cls->classSide<VRNPlugInClassProtocol>())
            info->m_plugInFlags = side->flags();
    for (const QString &key : plugInInfoKeys)
        info->m_infoDict.insert(key, localized->value(key));
    return info;
}

QString VRNPlugInInfo::defaultInfoKey()
{
    return plugInInfoKeys.first();
}

void VRNPlugInInfo::setPlugInInstance(const platform::ObjectPtr &instance)
{
    // A second instance is ignored while one is held: after A, setting B keeps A until null has
    // been set.
    if (instance && !m_plugInInstance) {
        m_plugInInstance = instance;
        m_instantiated = true;
    } else if (!instance && m_plugInInstance) {
        m_plugInInstance.reset();
        m_instantiated = false;
    }
}
