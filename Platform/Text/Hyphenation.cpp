/*
 * Looks the hyphenation plug-in's class up by name anew on each call, keeping nothing but the name
 * between calls.
 */
#include "Hyphenation.h"

#include "Runtime/Class.h"

namespace platform {

const QString &hyphenatorPlugInClassName()
{
    static const QString name = QStringLiteral("VRNHyphenatorPlugIn");
    return name;
}

HyphenatorPlugInInterface *hyphenatorPlugIn()
{
    const Class *cls = Class::named(hyphenatorPlugInClassName());
    return cls ? cls->classSide<HyphenatorPlugInInterface>() : nullptr;
}

} // namespace platform
