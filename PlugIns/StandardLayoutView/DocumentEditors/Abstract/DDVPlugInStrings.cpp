/*
 * Looks strings up in the bundle that holds the plug-in's class, so the tables are the plug-in's
 * own. Without a bundle the caller gets the default value.
 */
#include "DDVPlugInStrings.h"

#include "VRNStandardLayoutViewPlugIn.h"

#include "Foundation/Bundle.h"

QString ddvLocalizedString(const QString &key, const QString &table, const QString &defaultValue)
{
    const auto bundle =
        platform::Bundle::bundleForClass(VRNStandardLayoutViewPlugIn::staticClass());
    return bundle ? bundle->localizedStringForKey(key, defaultValue, table) : defaultValue;
}

QString ddvInspectorString(const QString &key)
{
    return ddvLocalizedString(key, QStringLiteral("Inspector"), QString());
}
