/*
 * Keeps a process-wide table from image names to file paths and answers framework-wide defaults
 * and settings. registerNamedImagesFromBundle takes the listed file names, finds each file in a
 * bundle and stores its path through registerImageNamed; pathForImageNamed reads the table back.
 * One mutex guards the table and is taken per call, not across a whole registration pass. No image
 * is decoded here, only paths are kept. The clipping functions merely forward to GraphicsContext.
 */
#include "VRNAppKit.h"

#include "AppKit/Colors/VRNColorProfile/VRNColorProfile.h"
#include "Foundation/PropertyList.h"
#include "Graphics/GraphicsContext.h"
#include "Runtime/Exception.h"
#include "Runtime/Log.h"

#include <QFileInfo>
#include <QHash>

#include <mutex>

namespace VRNAppKit {

namespace {

std::mutex &imageMutex()
{
    static std::mutex mutex;
    return mutex;
}

// The table carries no lock of its own: hold imageMutex() for as long as the returned reference is
// used.
QHash<QString, QString> &namedImages()
{
    static QHash<QString, QString> images;
    return images;
}

void warnImage(const QString &name, const platform::BundlePtr &bundle)
{
    platform::log(QStringLiteral("Warning: Could not load image:%1 from %2")
                      .arg(name, bundle ? bundle->bundlePath() : QStringLiteral("(null)")));
}

} // namespace

QString bundleIdentifier()
{
    return QStringLiteral("org.vrn.VRNAppKit");
}

platform::BundlePtr bundle()
{
    return platform::Bundle::bundleWithIdentifier(bundleIdentifier());
}

void lockDefaultClipping(bool lock)
{
    platform::GraphicsContext::setRectClippingLocked(lock);
}

bool isDefaultClippingLocked()
{
    return platform::GraphicsContext::isRectClippingLocked();
}

QStringList publicImageNames()
{
    return {
        QStringLiteral("VRNGrayActionMenuImage.pdf"),
        QStringLiteral("VRNGlassBarGearImage.pdf"),
        QStringLiteral("VRNActiveTabClose.pdf"),
        QStringLiteral("VRNActiveTabClosePressed.pdf"),
        QStringLiteral("VRNActiveTabCloseRollover.pdf"),
        QStringLiteral("VRNInactiveTabClose.pdf"),
        QStringLiteral("VRNInactiveTabClosePressed.pdf"),
        QStringLiteral("VRNInactiveTabCloseRollover.pdf"),
        QStringLiteral("VRNChessboardPattern.pdf"),
        QStringLiteral("ColorFieldCMYK.pdf"),
        QStringLiteral("ColorFieldGray.pdf"),
        QStringLiteral("ColorFieldRegister.pdf"),
        QStringLiteral("ColorFieldRGB.pdf"),
        QStringLiteral("ColorFieldSpot.pdf"),
        QStringLiteral("VRNRulerMarkerCenterTabStop.pdf"),
        QStringLiteral("VRNRulerMarkerDecimalTabStop.pdf"),
        QStringLiteral("VRNRulerMarkerFirstLineIndent.pdf"),
        QStringLiteral("VRNRulerMarkerIndent.pdf"),
        QStringLiteral("VRNRulerMarkerLeftTabStop.pdf"),
        QStringLiteral("VRNRulerMarkerRightTabStop.pdf"),
        QStringLiteral("OutlineCornerBevel.pdf"),
        QStringLiteral("OutlineCornerMiter.pdf"),
        QStringLiteral("OutlineCornerRound.pdf"),
        QStringLiteral("OutlineEndButt.pdf"),
        QStringLiteral("OutlineEndRound.pdf"),
        QStringLiteral("OutlineEndSquare.pdf"),
        QStringLiteral("BeginningTemplate.pdf"),
        QStringLiteral("EndTemplate.pdf"),
        QStringLiteral("gray-warning.pdf"),
        QStringLiteral("FollowLink.pdf"),
        QStringLiteral("edit.pdf"),
    };
}

bool registerImageNamed(const QString &name, const QString &path)
{
    // An empty path must not get in, since pathForImageNamed answers an empty string for a name it
    // does not know.
    if (name.isEmpty() || path.isEmpty())
        return false;
    std::lock_guard lock(imageMutex());
    // Test and insertion share one lock, so of two threads registering the same name only one gets
    // true.
    if (namedImages().contains(name))
        return false;
    namedImages().insert(name, path);
    return true;
}

QString pathForImageNamed(const QString &name)
{
    std::lock_guard lock(imageMutex());
    const QString path = namedImages().value(name);
    if (!path.isEmpty())
        return path;
    // A full file name finds the image registered under its base name.
    const QString baseName = QFileInfo(name).completeBaseName();
    // For "edit.pdf" the first lookup finds nothing and "edit" is tried; a name without an
    // extension equals its base name and needs no second lookup.
    return baseName != name ? namedImages().value(baseName) : QString();
}

int registerNamedImagesFromBundle(const platform::BundlePtr &bundle)
{
    int added = 0;
    // With a null bundle every name ends in a warning and the answer is 0.
    for (const QString &fileName : publicImageNames()) {
        QString path = bundle ? bundle->pathForResource(fileName, QString()) : QString();
        // The artwork may come as SVG under the same name.
        if (path.isEmpty() && bundle)
            path = bundle->pathForResource(QFileInfo(fileName).completeBaseName(),
                                           QStringLiteral("svg"));
        if (path.isEmpty()) {
            warnImage(fileName, bundle);
            continue;
        }
        // The name comes from the file found, so a PDF and an SVG both register "edit" for the
        // entry "edit.pdf".
        const QString imageName = QFileInfo(path).completeBaseName();
        if (!pathForImageNamed(imageName).isEmpty())
            continue;
        // The image is read when first drawn; here only its file must be there.
        if (!QFileInfo(path).isReadable()) {
            warnImage(imageName, bundle);
            continue;
        }
        // Another thread may have taken the name since the check above; registerImageNamed tests
        // again under the lock, so only real additions are counted.
        if (registerImageNamed(imageName, path))
            ++added;
    }
    return added;
}

void loadNamedImages()
{
    static std::once_flag once;
    // Threads that arrive during the first run wait for it to end, so the registration pass is
    // over when the call returns.
    std::call_once(once, [] { registerNamedImagesFromBundle(bundle()); });
}

QVariantMap defaultValues()
{
    const auto frameworkBundle = bundle();
    const QString path = frameworkBundle
                             ? frameworkBundle->pathForResource(QStringLiteral("UserDefaults"),
                                                                QStringLiteral("plist"))
                             : QString();
    // A missing bundle and a missing resource both leave the path empty, so this one check covers
    // both.
    PLATFORM_ASSERT(!path.isEmpty(), QStringLiteral("VRNAppKit cannot find its user defaults!"));
    QVariantMap values = platform::PropertyList::readFile(path).toMap();
    const QVariantMap profiles = VRNColorProfile::factoryDefaults();
    // Values from the plist win: a profile default is added only under a key the plist lacks.
    for (auto it = profiles.begin(); it != profiles.end(); ++it)
        if (!values.contains(it.key()))
            values.insert(it.key(), it.value());
    return values;
}

QSet<QString> resetableUserDefaultsKeys()
{
    return {
        QStringLiteral("VRNAPPPageUnitMeasurementType"),
        QStringLiteral("VRNAPPFontUnitMeasurementType"),
        QStringLiteral("VRNAPPLineUnitMeasurementType"),
        QStringLiteral("VRNAPPTextRulerUnitMeasurementType"),
        QStringLiteral("VRNUpdateCheckerCheckForBetaUpdatesToo"),
        QStringLiteral("VRNUpdateCheckerCheckForUpgradesTooKey"),
    };
}

} // namespace VRNAppKit
