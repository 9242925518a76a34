#pragma once

#include "Runtime/Object.h"

#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <memory>
#include <optional>

namespace platform {

class Error;
class Bundle;
using BundlePtr = std::shared_ptr<Bundle>;

// Keys of Info.plist that the platform reads.
extern const QString BundleIdentifierKey; // "CFBundleIdentifier"
extern const QString BundleExecutableKey; // "CFBundleExecutable"
extern const QString BundleNameKey;       // "CFBundleName"
extern const QString PrincipalClassKey;   // "NSPrincipalClass"

// A folder with an Info.plist, a Resources/ folder (string tables in
// Resources/<language>.lproj/ or Resources/ itself) and, for plug-ins, the
// module named by CFBundleExecutable next to Info.plist.
//
// The main bundle is the root of the runnable tree: the folder named by the
// environment variable SORVINA_TREE, else the program's folder's parent.
// Frameworks live in <tree>/Frameworks/<Name>/; a class finds its bundle by
// the name of the library or module that registered it. Bundles are made
// once per folder and shared; they may be used from any thread.
class Bundle : public Object
{
    PLATFORM_OBJECT(Bundle, Object)

    explicit Bundle(QString path);
    ~Bundle() override;

    static BundlePtr mainBundle();
    // The bundle of that folder, or null when there is no such folder.
    static BundlePtr bundleWithPath(const QString &path);
    // The bundle whose identifier is that, among the bundles made so far and
    // the framework bundles of the tree.
    static BundlePtr bundleWithIdentifier(const QString &identifier);
    // The bundle of the library or plug-in that brought the class; the main
    // bundle for the program's classes and for what cannot be placed.
    static BundlePtr bundleForClass(const Class &cls);
    // Makes the bundle the home of the classes registered under that bundle
    // name (loading a bundle's code does this for its module name).
    static void registerBundleForName(const QString &bundleName, const BundlePtr &bundle);

    QString bundlePath() const { return m_path; }
    QUrl bundleURL() const;
    QString resourcePath() const;
    QUrl resourceURL() const;
    QString builtInPlugInsPath() const;

    QString bundleIdentifier() const;
    QVariantMap infoDictionary() const;
    // Info.plist overlaid with the "InfoPlist" string table; nothing when the
    // bundle has no such table.
    std::optional<QVariantMap> localizedInfoDictionary() const;
    // The localized value when there is one, else Info.plist's.
    QVariant objectForInfoDictionaryKey(const QString &key) const;

    // The localizations looked in, in order ("en", then "Base").
    static QStringList preferredLocalizations();

    // Resources: the name may carry the extension when type is empty; with an
    // empty name the first file of that type is found. Resources/ itself is
    // searched first, then each localization's folder. Names or folders that
    // would leave the bundle ("..", absolute paths) find nothing.
    QString pathForResource(const QString &name, const QString &type,
                            const QString &subfolder = QString()) const;
    QUrl URLForResource(const QString &name, const QString &type,
                        const QString &subfolder = QString()) const;
    QStringList pathsForResourcesOfType(const QString &type,
                                        const QString &subfolder = QString()) const;

    // A missing key gives the default value, or the key itself when the
    // default is empty. The table defaults to "Localizable".
    QString localizedStringForKey(const QString &key, const QString &defaultValue = QString(),
                                  const QString &table = QString()) const;

    // Code. The principal class name is read as stored in Info.plist.
    QString principalClassName() const;
    QString executablePath() const;
    bool isLoaded() const;
    // Loads the module (once; it stays loaded), registering its classes.
    // False with an error when the bundle has no module or it cannot load.
    bool load(Error *error = nullptr);
    // Loads the code and gives the class named by NSPrincipalClass, else the
    // first class that the module registered; null when there is none.
    const Class *principalClass();

private:
    struct Private;
    QString m_path;
    std::unique_ptr<Private> d;
};

} // namespace platform
