/*
 * Finds the kit's bundle by its identifier and reads the default settings from its property list;
 * the keys a reset restores are a fixed set, not taken from that list.
 */
#include "QORAppKit.h"

#include "Foundation/PropertyList.h"
#include "Runtime/Exception.h"

namespace QORAppKit {

QString bundleIdentifier()
{
    return QStringLiteral("org.vrn.QORAppKit");
}

platform::BundlePtr bundle()
{
    return platform::Bundle::bundleWithIdentifier(bundleIdentifier());
}

QVariantMap defaultValues()
{
    const auto kit = bundle();
    // Without a bundle the path stays empty, so the assertion below covers that case too.
    const QString path =
        kit ? kit->pathForResource(QStringLiteral("UserDefaults"), QStringLiteral("plist"))
            : QString();
    PLATFORM_ASSERT(!path.isEmpty(), QStringLiteral("QORAppKit cannot find its user defaults!"));
    return platform::PropertyList::readFile(path).toMap();
}

QSet<QString> resetableUserDefaultsKeys()
{
    return {QStringLiteral("QORStringMatchFinderMatchingType"),
            QStringLiteral("QORStringMatchFinderSearchOptions"),
            QStringLiteral("QORStringMatchFinderWrapAround")};
}

} // namespace QORAppKit
