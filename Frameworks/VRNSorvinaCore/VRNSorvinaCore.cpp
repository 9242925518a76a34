/*
 * Gathers the framework's constants, resource lookups, default values and stored image settings as
 * free functions. defaultValues() reads the property list and hands its nested document defaults
 * to setupDocumentDefaultValues(), which overwrites the page sizes and print settings; an applier
 * given to setPrintInfoDefaultsApplier() takes part only if it is installed before that call.
 * Image registration and text lookup both start from bundle(), which may be null. The scale
 * factors and the threshold are not cached here: they go to and come from the standard user
 * defaults on each call.
 */
#include "VRNSorvinaCore.h"

#include "DocumentSystem/VRNArchivedPrintInfo/VRNArchivedPrintInfo.h"
#include "VRNAppKit.h"

#include "Foundation/PropertyList.h"
#include "Foundation/UserDefaults.h"
#include "Runtime/Exception.h"
#include "Runtime/Log.h"

#include <QFileInfo>

// These strings are built during static initialisation, so a static initialiser in another source
// file cannot count on them being ready. Their external linkage comes from the extern declarations
// in the header; without that include, a const at namespace scope would be local to this file.
const QString VRNSVDocumentDefaults = QStringLiteral("VRNSVDocumentDefaults");
const QString VRNSVGeometryTransformContent = QStringLiteral("VRNSVGeometryTransformContent");
const QString VRNSVScreenObjectImageScaleFactor =
    QStringLiteral("VRNSVScreenObjectImageScaleFactor");
const QString VRNSVPrintObjectImageScaleFactor = QStringLiteral("VRNSVPrintObjectImageScaleFactor");
const QString VRNSVImageResolutionThreshold = QStringLiteral("VRNSVImageResolutionThreshold");
const QString VRNSVImportDefaultAdjustRule = QStringLiteral("VRNSVImportDefaultAdjustRule");
const QString VRNSVImportDefaultLastUsedDirectory =
    QStringLiteral("VRNSVImportDefaultLastUsedDirectory");
const QString VRNSVImportDefaultPlainTextEncodingForRead =
    QStringLiteral("VRNSVImportDefaultPlainTextEncodingForRead");
const QString VRNSVImportDefaultIgnoreRichText = QStringLiteral("VRNSVImportDefaultIgnoreRichText");

const QString KPLDefaultDocPageSizeWidth = QStringLiteral("KPLDefaultDocPageSizeWidth");
const QString KPLDefaultDocPageSizeHeight = QStringLiteral("KPLDefaultDocPageSizeHeight");
const QString KPLDefaultCoverPageSizeWidth = QStringLiteral("KPLDefaultCoverPageSizeWidth");
const QString KPLDefaultCoverPageSizeHeight = QStringLiteral("KPLDefaultCoverPageSizeHeight");
const QString KPLDefaultPrintInfo = QStringLiteral("KPLDefaultPrintInfo");

const QString VRNSorvinaCoreErrorDomain =
    QStringLiteral("org.vrn.Sorvina.VRNSorvinaCoreErrorDomain");

namespace VRNSorvinaCore {

namespace {

// Standard page format 4 of the page-format table: A4, 210 x 297 mm in
// points (not rounded to whole points, which would show as 209.903 x
// 297.039 mm).
constexpr double A4Width = 210.0 * 72.0 / 25.4;
constexpr double A4Height = 297.0 * 72.0 / 25.4;

// Rounds to float precision and widens again: 0.1 becomes about 0.10000000149, while 1.5 comes
// back unchanged. Code that reads a stored factor should not expect exact equality with the double
// that was set.
double storedAsFloat(double value)
{
    return double(float(value));
}

} // namespace

QString bundleIdentifier()
{
    return QStringLiteral("org.vrn.VRNSorvinaCore");
}

// The result is null when no such bundle is found, and the callers here test for that before using
// it.
platform::BundlePtr bundle()
{
    return platform::Bundle::bundleWithIdentifier(bundleIdentifier());
}

QString localizedString(const QString &key, const QString &table)
{
    if (const platform::BundlePtr frameworkBundle = bundle())
        return frameworkBundle->localizedStringForKey(key, QString(), table);
    // VRNKPLColorManagerViewModel::menuTitleForNoSelection() compares the result with the key to
    // notice a missing title, so this fallback has to be the key unchanged.
    return key;
}

QStringList publicImageNames()
{
    return {QStringLiteral("GrayForwardBall.pdf"),     QStringLiteral("GrayPipeBall.pdf"),
            QStringLiteral("GreenMinusBall.pdf"),      QStringLiteral("RedPlusBall.pdf"),
            QStringLiteral("OpenObjectArrowDown.pdf"), QStringLiteral("OpenObjectArrowRight.pdf"),
            QStringLiteral("InvalidMediaImage.pdf"),   QStringLiteral("chain.pdf"),
            QStringLiteral("PropFlagYES.pdf"),         QStringLiteral("PropFlagNO.pdf")};
}

std::function<void(platform::PrintInfo &)> &printInfoDefaultsApplier()
{
    // A function-local static is constructed on the first call, so an applier can be installed
    // even from another file's static initialiser.
    static std::function<void(platform::PrintInfo &)> applier;
    return applier;
}

void setPrintInfoDefaultsApplier(std::function<void(platform::PrintInfo &)> applier)
{
    // Replaces an earlier applier. An empty function switches the step off, because
    // setupDocumentDefaultValues() tests it before calling.
    printInfoDefaultsApplier() = std::move(applier);
}

void setupDocumentDefaultValues(QVariantMap &documentDefaults)
{
    // insert() replaces entries already read from the property list, so the values set here win
    // for these keys; other entries of the map stay as they are.
    documentDefaults.insert(KPLDefaultDocPageSizeWidth, A4Width);
    documentDefaults.insert(KPLDefaultCoverPageSizeWidth, A4Width);
    documentDefaults.insert(KPLDefaultDocPageSizeHeight, A4Height);
    documentDefaults.insert(KPLDefaultCoverPageSizeHeight, A4Height);
    platform::PrintInfo printInfo = platform::PrintInfo::sharedPrintInfo();
    // The applier has to run before the archive is made below, or its changes to printInfo would
    // be missing from the stored data.
    if (const auto &applier = printInfoDefaultsApplier())
        applier(printInfo);
    documentDefaults.insert(KPLDefaultPrintInfo, VRNArchivedPrintInfo::archivedData(printInfo));
}

int registerPublicImages()
{
    const platform::BundlePtr frameworkBundle = bundle();
    int added = 0;
    for (const QString &fileName : publicImageNames()) {
        // Only the last extension is dropped: "chain.pdf" is registered as "chain", and the svg
        // lookup below uses that same name.
        const QString name = QFileInfo(fileName).completeBaseName();
        QString path =
            frameworkBundle ? frameworkBundle->pathForResource(fileName, QString()) : QString();
        if (path.isEmpty() && frameworkBundle)
            path = frameworkBundle->pathForResource(name, QStringLiteral("svg"));
        // Without a bundle the path stays empty, so each name is logged and the function returns
        // 0. One bad image does not stop the others.
        if (path.isEmpty() || !QFileInfo(path).isReadable()) {
            platform::log(
                QStringLiteral("Warning: VRNSorvinaCore cannot find its image %1").arg(name));
            continue;
        }
        if (VRNAppKit::registerImageNamed(name, path))
            ++added;
    }
    return added;
}

QVariantMap defaultValues()
{
    const platform::BundlePtr frameworkBundle = bundle();
    const QString path = frameworkBundle
                             ? frameworkBundle->pathForResource(QStringLiteral("UserDefaults"),
                                                                QStringLiteral("plist"))
                             : QString();
    PLATFORM_ASSERT(!path.isEmpty(),
                    QStringLiteral("VRNSorvinaCore cannot find its user defaults!"));
    // toMap() yields an empty map when the file's content is not a map; the block below is then
    // skipped.
    QVariantMap values = platform::PropertyList::readFile(path).toMap();
    // Document defaults are completed only where the property list has them as a map; they are not
    // created here. toMap() returns a copy, so the completed map must be inserted again to take
    // effect.
    if (values.value(VRNSVDocumentDefaults).userType() == QMetaType::QVariantMap) {
        QVariantMap documentDefaults = values.value(VRNSVDocumentDefaults).toMap();
        setupDocumentDefaultValues(documentDefaults);
        values.insert(VRNSVDocumentDefaults, documentDefaults);
    }
    return values;
}

QSet<QString> resetableUserDefaultsKeys()
{
    // Page sizes and print settings are covered too, since they are nested under
    // VRNSVDocumentDefaults. The image scale factors and the resolution threshold are separate
    // keys and are left out.
    return {VRNSVGeometryTransformContent, VRNSVDocumentDefaults};
}

double defaultObjectImageScreenOutputScaleFactor()
{
    return platform::UserDefaults::standardUserDefaults()->doubleForKey(
        VRNSVScreenObjectImageScaleFactor);
}

void setDefaultObjectImageScreenOutputScaleFactor(double factor)
{
    platform::UserDefaults::standardUserDefaults()->setDouble(storedAsFloat(factor),
                                                              VRNSVScreenObjectImageScaleFactor);
}

double defaultObjectImagePrintOutputScaleFactor()
{
    return platform::UserDefaults::standardUserDefaults()->doubleForKey(
        VRNSVPrintObjectImageScaleFactor);
}

void setDefaultObjectImagePrintOutputScaleFactor(double factor)
{
    platform::UserDefaults::standardUserDefaults()->setDouble(storedAsFloat(factor),
                                                              VRNSVPrintObjectImageScaleFactor);
}

double imageResolutionThreshold()
{
    return platform::UserDefaults::standardUserDefaults()->doubleForKey(
        VRNSVImageResolutionThreshold);
}

void setImageResolutionThreshold(double threshold)
{
    platform::UserDefaults::standardUserDefaults()->setDouble(storedAsFloat(threshold),
                                                              VRNSVImageResolutionThreshold);
}

} // namespace VRNSorvinaCore

VRNInformationCenter &VRNInformationCenter::sharedInformationCenter()
{
    // Created on the first call and never deleted, so the reference stays valid even while other
    // static objects are being destroyed.
    static VRNInformationCenter *center = new VRNInformationCenter;
    return *center;
}
