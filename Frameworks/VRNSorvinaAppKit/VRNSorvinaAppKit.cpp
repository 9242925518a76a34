/*
 * Defines the framework's shared string constants and the free functions that read its resources
 * and the running program's bundle. Texts, images and defaults come from the framework's own
 * bundle, while the readable versions and the partner configuration come from the main bundle. The
 * partner path runs from configuration() through OEMConfiguration() to OEMPlugIn(), which turns a
 * configured identifier into a loaded plug-in. Apart from the constants, the only state kept here
 * between calls is the cached configuration, guarded by its own mutex.
 */
#include "VRNSorvinaAppKit.h"

#include "PlugInInterface/VRNPlugInInterface/VRNPlugInList.h"
#include "VRNAppKit.h"

#include "Foundation/PropertyList.h"
#include "Foundation/TypeIdentifier.h"
#include "Interface/Menu.h"
#include "Runtime/Error.h"
#include "Runtime/Exception.h"
#include "Runtime/Log.h"

#include <QFileInfo>

#include <cerrno>

#include <mutex>

// The same names as the platform's type identifiers of the packages (a test
// holds them equal); spelt out, since constants of another library may not
// be read while this one's are made.
const QString SorvinaDocumentType = QStringLiteral("org.vrn.sorvina.document");
const QString SorvinaTemplateType = QStringLiteral("org.vrn.sorvina.template");
const QString SorvinaColorStyleListType = QStringLiteral("org.vrn.sorvina.list.style.color");
const QString SorvinaTextStyleListType = QStringLiteral("org.vrn.sorvina.list.style.text");
const QString SorvinaTextParagraphStyleListType =
    QStringLiteral("org.vrn.sorvina.list.style.textparagraph");

const QString VRNDocumentMetadataDomainIdentifierKey =
    QStringLiteral("org.vrn.sorvina.DocDomainIdentifier");

const QString VRNShortcutKeyCodeKey = QStringLiteral("keyCode");
const QString VRNShortcutModifierFlagsKey = QStringLiteral("modifierFlags");

// Both keys are listed again in resetableUserDefaultsKeys(); a new key counts as resettable only
// once it is added there too.
const QString VRNSVDrawPageShadowKey = QStringLiteral("VRNSVDrawPageShadow");
const QString VRNSVZoomInOutGradationKey = QStringLiteral("VRNSVZoomInOutGradation");

// The extension is part of the name callers ask for, even where registerPublicImages() finds an
// SVG instead.
const QString VRNFeatherImage = QStringLiteral("Feather.png");
const QString VRNInfoImage = QStringLiteral("ToolbarInfo.pdf");
const QString VRNPrintImage = QStringLiteral("ToolbarPrint.pdf");
const QString VRNPageSingleLeftMiniImage = QStringLiteral("PageSingleLeftMini.pdf");
const QString VRNPageSingleLeftMiniAltImage = QStringLiteral("PageSingleLeftMiniAlt.pdf");
const QString VRNPageSingleRightMiniImage = QStringLiteral("PageSingleRightMini.pdf");
const QString VRNPageSingleRightMiniAltImage = QStringLiteral("PageSingleRightMiniAlt.pdf");
const QString VRNPageSingleMiniImage = QStringLiteral("PageSingleMini.pdf");
const QString VRNPageSingleMiniAltImage = QStringLiteral("PageSingleMiniAlt.pdf");
const QString VRNShadowNoBlurImage = QStringLiteral("ShadowBlurNo.pdf");
const QString VRNShadowYesBlurImage = QStringLiteral("ShadowBlurYES.pdf");
const QString VRNImageNameCropTemplate = QStringLiteral("CropTemplate.pdf");
const QString VRNImageNamePictureTemplate = QStringLiteral("PictureTemplate.pdf");
const QString VRNImageNameImageAdjust = QStringLiteral("ImageAdjust.pdf");

const QString VRNAppConfigurationOEMKey = QStringLiteral("OEM");
const QString VRNAppConfigurationOEMNameKey = QStringLiteral("Name");
const QString VRNAppConfigurationOEMIdentifierKey = QStringLiteral("Identifier");
const QString VRNAppConfigurationOEMPlugInIdentifierKey = QStringLiteral("PlugInIdentifier");

const QString VRNSorvinaAppKitErrorDomain =
    QStringLiteral("org.vrn.Sorvina.VRNSorvinaAppKitErrorDomain");

namespace VRNSorvinaAppKit {

QString bundleIdentifier()
{
    return QStringLiteral("org.vrn.VRNSorvinaAppKit");
}

platform::BundlePtr bundle()
{
    return platform::Bundle::bundleWithIdentifier(bundleIdentifier());
}

QString localizedString(const QString &key, const QString &table)
{
    // The key doubles as the fallback text, so a missing translation shows the key instead of an
    // empty string.
    if (const platform::BundlePtr frameworkBundle = bundle())
        return frameworkBundle->localizedStringForKey(key, key, table);
    return key;
}

QStringList publicImageNames()
{
    return {VRNFeatherImage,
            VRNInfoImage,
            VRNPrintImage,
            VRNPageSingleLeftMiniImage,
            VRNPageSingleLeftMiniAltImage,
            VRNPageSingleRightMiniImage,
            VRNPageSingleRightMiniAltImage,
            VRNPageSingleMiniImage,
            VRNPageSingleMiniAltImage,
            VRNShadowNoBlurImage,
            VRNShadowYesBlurImage,
            QStringLiteral("ShadowBlurOpacity0.pdf"),
            QStringLiteral("ShadowBlurOpacity100.pdf"),
            VRNImageNameCropTemplate,
            VRNImageNamePictureTemplate,
            VRNImageNameImageAdjust};
}

int registerPublicImages()
{
    const platform::BundlePtr frameworkBundle = bundle();
    // Without the bundle there is nowhere to look, which is answered as no images added, not as an
    // error.
    if (!frameworkBundle)
        return 0;
    int added = 0;
    // The artwork the framework has is drawn as SVG; the images of the
    // document window come with it.
    for (const QString &fileName : publicImageNames()) {
        // "ToolbarInfo.pdf" gives "ToolbarInfo", which serves both to look for "ToolbarInfo.svg"
        // and as the second registered name.
        const QString name = QFileInfo(fileName).completeBaseName();
        QString path = frameworkBundle->pathForResource(fileName, QString());
        if (path.isEmpty())
            path = frameworkBundle->pathForResource(name, QStringLiteral("svg"));
        // An image with neither file is skipped silently; only the returned count tells.
        if (path.isEmpty())
            continue;
        // Registered under the file name callers ask for, and its base name.
        if (VRNAppKit::registerImageNamed(fileName, path))
            ++added;
        // Left out of the count, so the result is a number of images, not of names, and is at most
        // the length of publicImageNames().
        VRNAppKit::registerImageNamed(name, path);
    }
    return added;
}

QVariantMap defaultValues()
{
    const platform::BundlePtr frameworkBundle = bundle();
    // A missing bundle leaves the path empty, so it ends in the same assertion as a missing
    // property list.
    const QString path = frameworkBundle
                             ? frameworkBundle->pathForResource(QStringLiteral("UserDefaults"),
                                                                QStringLiteral("plist"))
                             : QString();
    PLATFORM_ASSERT(!path.isEmpty(),
                    QStringLiteral("VRNSorvinaAppKit cannot find its user defaults!"));
    return platform::PropertyList::readFile(path).toMap();
}

QSet<QString> resetableUserDefaultsKeys()
{
    return {VRNSVDrawPageShadowKey, VRNSVZoomInOutGradationKey};
}

QString humanReadableShortVersionString(const QString &shortVersion)
{
    // The last component is compared as a whole, so the "10" of "3.10" does not match. Two
    // characters are cut, the dot and the zero. The size test keeps out a bare "0", which has no
    // dot to cut.
    if (shortVersion.section(QLatin1Char('.'), -1) == QLatin1String("0") &&
        shortVersion.size() >= 2)
        return shortVersion.left(shortVersion.size() - 2);
    return shortVersion;
}

QString humanReadableShortVersionString()
{
    const QVariant version = platform::Bundle::mainBundle()->objectForInfoDictionaryKey(
        QStringLiteral("CFBundleShortVersionString"));
    return version.isValid() ? humanReadableShortVersionString(version.toString()) : QString();
}

QString humanReadableBundleVersionString()
{
    const QString build = VRNAppKit::bundle()
                              ? VRNAppKit::bundle()->localizedStringForKey(
                                    QStringLiteral("BuildRevision"), QStringLiteral("Build"))
                              : QStringLiteral("Build");
    // Both texts go in with one arg() call, so a percent sign and digit inside the label cannot be
    // taken for the second placeholder. Label "Build" and version "512" give "(Build: 512)".
    return QStringLiteral("(%1: %2)")
        .arg(build, platform::Bundle::mainBundle()
                        ->objectForInfoDictionaryKey(QStringLiteral("CFBundleVersion"))
                        .toString());
}

QVariantMap configuration()
{
    // The lock is held while the file is read, so callers arriving together wait for one result.
    // The map is returned by value, so a caller's changes do not reach the cache.
    static std::mutex lock;
    static QVariantMap found;
    static bool read = false;
    std::lock_guard guard(lock);
    if (!read) {
        const QString path = platform::Bundle::mainBundle()->pathForResource(
            QStringLiteral("configuration"), QStringLiteral("plist"));
        if (!path.isEmpty()) {
            platform::Error error;
            const QVariant value = platform::PropertyList::readFile(path, nullptr, &error);
            // A property list whose root is not a dictionary is refused like an unreadable one.
            // Only success sets the flag, and from then on changes to the file are not seen by
            // this process.
            if (error.isNull() && value.userType() == QMetaType::QVariantMap) {
                found = value.toMap();
                read = true;
            }
        }
    }
    return found;
}

QVariantMap OEMConfiguration(const QVariantMap &configuration)
{
    const QVariant oem = configuration.value(VRNAppConfigurationOEMKey);
    // A missing key gives an invalid variant, which fails this type test too, so both cases end in
    // an empty map.
    return oem.userType() == QMetaType::QVariantMap ? oem.toMap() : QVariantMap();
}

QVariantMap OEMConfiguration()
{
    return OEMConfiguration(configuration());
}

std::shared_ptr<VRNOEMPlugIn> OEMPlugIn()
{
    const QString identifier =
        OEMConfiguration().value(VRNAppConfigurationOEMPlugInIdentifierKey).toString();
    if (identifier.isEmpty())
        return nullptr;
    // Null both when the list answers no plug-in and when the one it answers does not derive from
    // VRNOEMPlugIn. The cast shares ownership with the list's pointer.
    return std::dynamic_pointer_cast<VRNOEMPlugIn>(
        VRNPlugInList::sharedPlugInList()->plugInWithBundleIdentifier(identifier));
}

platform::Error fileSystemError(const QString &description, const QString &path)
{
    // Reads errno as it stands, so call this straight after the failed call, before other work can
    // overwrite it.
    return platform::Error(platform::POSIXErrorDomain, errno ? errno : EIO,
                           {{platform::LocalizedDescriptionKey, description.arg(path)},
                            {platform::FilePathErrorKey, path}});
}

void validateToggleItem(platform::MenuItem &item, bool flag, const QString &setTitle,
                        const QString &clearTitle)
{
    // Any tag other than 42 and 43 counts as not yet titled, so the first call sets a title
    // whatever the flag. The item's tag must not serve another purpose, and new title texts passed
    // with an unchanged flag are not applied.
    if (flag && item.tag() != 42) {
        item.setTitle(setTitle);
        item.setTag(42);
    } else if (!flag && item.tag() != 43) {
        item.setTitle(clearTitle);
        item.setTag(43);
    }
}

} // namespace VRNSorvinaAppKit
