#pragma once

// The application framework as a whole: its document and style-list types,
// the defaults it registers and the keys a reset restores, its public
// images, its error domain, the readable version strings of the program and
// the partner configuration of the program's bundle.

#include "Foundation/Bundle.h"
#include "Runtime/Error.h"
#include "Runtime/Object.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>

namespace platform {
class MenuItem;
}

// Type identifiers.
extern const QString SorvinaDocumentType;               // "org.vrn.sorvina.document"
extern const QString SorvinaTemplateType;               // "org.vrn.sorvina.template"
extern const QString SorvinaColorStyleListType;         // "org.vrn.sorvina.list.style.color"
extern const QString SorvinaTextStyleListType;          // "org.vrn.sorvina.list.style.text"
extern const QString SorvinaTextParagraphStyleListType; // "...sorvina.list.style.textparagraph"

// The key of a document package's metadata that names its document domain.
extern const QString
    VRNDocumentMetadataDomainIdentifierKey; // "org.vrn.sorvina.DocDomainIdentifier"

// The entries of a keyboard shortcut (a style's shortcut descriptor): the
// key code (an unsigned 16-bit number) and the modifier flags.
extern const QString VRNShortcutKeyCodeKey;       // "keyCode"
extern const QString VRNShortcutModifierFlagsKey; // "modifierFlags"

// User-defaults keys; both may be reset by the user.
extern const QString VRNSVDrawPageShadowKey;     // "VRNSVDrawPageShadow"
extern const QString VRNSVZoomInOutGradationKey; // "VRNSVZoomInOutGradation"

// Image names.
extern const QString VRNFeatherImage;                // "Feather.png"
extern const QString VRNInfoImage;                   // "ToolbarInfo.pdf"
extern const QString VRNPrintImage;                  // "ToolbarPrint.pdf"
extern const QString VRNPageSingleLeftMiniImage;     // "PageSingleLeftMini.pdf"
extern const QString VRNPageSingleLeftMiniAltImage;  // "PageSingleLeftMiniAlt.pdf"
extern const QString VRNPageSingleRightMiniImage;    // "PageSingleRightMini.pdf"
extern const QString VRNPageSingleRightMiniAltImage; // "PageSingleRightMiniAlt.pdf"
extern const QString VRNPageSingleMiniImage;         // "PageSingleMini.pdf"
extern const QString VRNPageSingleMiniAltImage;      // "PageSingleMiniAlt.pdf"
extern const QString VRNShadowNoBlurImage;           // "ShadowBlurNo.pdf"
extern const QString VRNShadowYesBlurImage;          // "ShadowBlurYES.pdf"
extern const QString VRNImageNameCropTemplate;       // "CropTemplate.pdf"
extern const QString VRNImageNamePictureTemplate;    // "PictureTemplate.pdf"
extern const QString VRNImageNameImageAdjust;        // "ImageAdjust.pdf"

// Keys of the partner configuration ("configuration.plist" of the program).
extern const QString VRNAppConfigurationOEMKey;                 // "OEM"
extern const QString VRNAppConfigurationOEMNameKey;             // "Name"
extern const QString VRNAppConfigurationOEMIdentifierKey;       // "Identifier"
extern const QString VRNAppConfigurationOEMPlugInIdentifierKey; // "PlugInIdentifier"

// The framework's error domain.
extern const QString VRNSorvinaAppKitErrorDomain; // "org.vrn.Sorvina.VRNSorvinaAppKitErrorDomain"

// What a partner plug-in may answer; every hook is optional (the defaults
// answer "nothing"). The program finds the plug-in by the bundle identifier
// its configuration names.
class VRNOEMPlugIn
{
public:
    virtual ~VRNOEMPlugIn() = default;
    // The domain the program selects at launch, before the stored one.
    virtual QString preferredDocumentDomainID() const { return {}; }
    virtual QString downloadUpdateURL() const { return {}; }
    // Each answers whether the plug-in showed something.
    virtual bool showWelcomeWindow(platform::Object * /*sender*/) { return false; }
    virtual bool showSplashScreen() { return false; }
    virtual bool showByeSplashScreen() { return false; }
};

namespace VRNSorvinaAppKit {

QString bundleIdentifier(); // "org.vrn.VRNSorvinaAppKit"
platform::BundlePtr bundle();
// A text of one of the framework's string tables; the key itself when the
// table or the bundle cannot be found.
QString localizedString(const QString &key, const QString &table);

// The file names of the public images, in registration order.
QStringList publicImageNames();
// Registers those of the framework's images that it ships (an SVG stands in
// for a missing file of the listed name); answers how many were added.
int registerPublicImages();
// The framework's "UserDefaults.plist" resource. A missing resource is an
// assertion failure ("VRNSorvinaAppKit cannot find its user defaults!").
QVariantMap defaultValues();
QSet<QString> resetableUserDefaultsKeys();

// A short version for people: a last component "0" is cut once ("3.0.0"
// gives "3.0", "3.0" gives "3", "3.10" stays); empty stays empty.
QString humanReadableShortVersionString(const QString &shortVersion);
// Of the main bundle: its CFBundleShortVersionString made readable, and
// "(Build: <CFBundleVersion>)".
QString humanReadableShortVersionString();
QString humanReadableBundleVersionString();

// The main bundle's "configuration" property list, read once it is found
// (a missing or unreadable file is looked for again on the next call).
QVariantMap configuration();
// Its "OEM" dictionary; empty when missing or not a dictionary.
QVariantMap OEMConfiguration(const QVariantMap &configuration);
QVariantMap OEMConfiguration();
// The loaded partner plug-in the configuration names, when it answers the
// partner hooks; null otherwise.
std::shared_ptr<VRNOEMPlugIn> OEMPlugIn();

// The error of a failed file-system call: errno (EIO when it is not set) in
// the POSIX domain, the description with the path for its placeholder, and
// the path.
platform::Error fileSystemError(const QString &description, const QString &path);

// Titles a show/hide menu item after a flag. The tag remembers the title
// shown (42 the set title, 43 the clear one), so the title is set only when
// the flag changes.
void validateToggleItem(platform::MenuItem &item, bool flag, const QString &setTitle,
                        const QString &clearTitle);

} // namespace VRNSorvinaAppKit
