#pragma once

// The document-model framework as a whole: the defaults it registers, the
// keys a reset to defaults restores, its public images, its error domain and
// the user defaults of object images.

#include "Documents/PrintInfo.h"
#include "Foundation/Bundle.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>

// User-defaults keys of the framework.
extern const QString VRNSVDocumentDefaults;               // "VRNSVDocumentDefaults"
extern const QString VRNSVGeometryTransformContent;       // "VRNSVGeometryTransformContent"
extern const QString VRNSVScreenObjectImageScaleFactor;   // "VRNSVScreenObjectImageScaleFactor"
extern const QString VRNSVPrintObjectImageScaleFactor;    // "VRNSVPrintObjectImageScaleFactor"
extern const QString VRNSVImageResolutionThreshold;       // "VRNSVImageResolutionThreshold"
extern const QString VRNSVImportDefaultAdjustRule;        // "VRNSVImportDefaultAdjustRule"
extern const QString VRNSVImportDefaultLastUsedDirectory; // "VRNSVImportDefaultLastUsedDirectory"
extern const QString
    VRNSVImportDefaultPlainTextEncodingForRead; // "VRNSVImportDefaultPlainTextEncodingForRead"
extern const QString VRNSVImportDefaultIgnoreRichText; // "VRNSVImportDefaultIgnoreRichText"

// Sub-keys of the document defaults that the framework sets itself.
extern const QString KPLDefaultDocPageSizeWidth;    // "KPLDefaultDocPageSizeWidth"
extern const QString KPLDefaultDocPageSizeHeight;   // "KPLDefaultDocPageSizeHeight"
extern const QString KPLDefaultCoverPageSizeWidth;  // "KPLDefaultCoverPageSizeWidth"
extern const QString KPLDefaultCoverPageSizeHeight; // "KPLDefaultCoverPageSizeHeight"
extern const QString KPLDefaultPrintInfo;           // "KPLDefaultPrintInfo"

// The framework's error domain; code 1000: a content import was cancelled.
extern const QString VRNSorvinaCoreErrorDomain; // "org.vrn.Sorvina.VRNSorvinaCoreErrorDomain"
inline constexpr qint64 VRNSorvinaCoreImportCancelledError = 1000;

namespace VRNSorvinaCore {

QString bundleIdentifier(); // "org.vrn.VRNSorvinaCore"
platform::BundlePtr bundle();
// A text of the framework's string table; the key itself when the table or
// the framework's bundle cannot be found (a program run outside the tree).
QString localizedString(const QString &key, const QString &table);

// The file names of the public images, in registration order.
QStringList publicImageNames();
// Registers the public images of the framework's bundle by name (file name
// without extension) with the application's named images. Our artwork is
// drawn as SVG: a name whose file is missing is looked up with the "svg"
// extension instead. A missing image is logged and left out. Answers how
// many were added.
int registerPublicImages();

// The framework's "UserDefaults.plist" resource, its document defaults
// completed with the page sizes the framework sets (A4, 595 x 842 points,
// for the page and the cover page). A missing resource is an assertion
// failure.
QVariantMap defaultValues();
// Fills the document defaults the framework sets itself: the page sizes and
// the default print settings (a keyed archive of a copy of the platform's
// shared print info, after the document model applied its defaults to it).
void setupDocumentDefaultValues(QVariantMap &documentDefaults);
// How the document model applies its defaults to print settings; installed
// by the document model.
void setPrintInfoDefaultsApplier(std::function<void(platform::PrintInfo &)> applier);
QSet<QString> resetableUserDefaultsKeys();

// Object image scale factors and the image resolution threshold, kept in the
// standard user defaults as floats (a value travels as a double and is
// stored at float precision); 0 when never registered.
double defaultObjectImageScreenOutputScaleFactor();
void setDefaultObjectImageScreenOutputScaleFactor(double factor);
double defaultObjectImagePrintOutputScaleFactor();
void setDefaultObjectImagePrintOutputScaleFactor(double factor);
double imageResolutionThreshold();
void setImageResolutionThreshold(double threshold);

} // namespace VRNSorvinaCore

// What the geometry inspector pane answers as its information centre: a
// stateless singleton.
class VRNInformationCenter
{
public:
    static VRNInformationCenter &sharedInformationCenter();
    VRNInformationCenter(const VRNInformationCenter &) = delete;
    VRNInformationCenter &operator=(const VRNInformationCenter &) = delete;

private:
    VRNInformationCenter() = default;
};
