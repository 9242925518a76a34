/*
 * Builds the user's template folders on disk and fills the custom one with packages found in older
 * folder layouts. Both folder getters end in createLocalizedDirectory, which makes what is
 * missing, so merely asking for a URL can create folders; the custom folder lies inside the
 * templates folder and asks for that one first. copyOldTemplates gets the custom folder, then
 * hands each older layout to migrateTemplates, which lists the packages and copies them. No flag
 * records a finished migration: an existing destination folder is what stops a second run.
 */
#include "VRNDocumentTemplateManager.h"

#include "VRNSorvinaAppKit.h"

#include "Categories/FileManagerExtensions.h"
#include "FoundationExtensions/StringAdditions.h"

#include "Foundation/Bundle.h"
#include "Foundation/TypeIdentifier.h"
#include "Runtime/Log.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <cerrno>
#include <cstring>
#include <mutex>

PLATFORM_DEFINE_CLASS(VRNDocumentTemplateManager, [](platform::Class &) {})

namespace {

// Used below both the legacy and the current support folder, so the two application paths coincide
// as long as no separate legacy URL is set.
const QString ApplicationFolderName = QStringLiteral("Sorvina");
const QString LocalizedExtension = QStringLiteral("localized");

QString localPath(const QUrl &url)
{
    // cleanPath drops a trailing slash, so callers can append a suffix or a sub-path directly:
    // "/a/Templates/" becomes "/a/Templates".
    return QDir::cleanPath(url.toLocalFile());
}

// A text of the program's table "VRNSorvinaAppKit"; the framework's own table
// stands in when the program has none.
QString templateFolderName(const QString &key, const QString &fallback)
{
    const QString table = QStringLiteral("VRNSorvinaAppKit");
    QString text = platform::Bundle::mainBundle()->localizedStringForKey(key, QString(), table);
    // A missing entry may show as empty text or as the key itself; both count as not found, here
    // and after the second lookup.
    if (text.isEmpty() || text == key)
        text = VRNSorvinaAppKit::localizedString(key, table);
    return text.isEmpty() || text == key ? fallback : text;
}

// The packages below a folder, at any depth: hidden items are skipped and
// packages are not entered. Symbolic links are not followed.
QStringList packagesBelow(const QString &folder)
{
    QStringList packages;
    QStringList pending{folder};
    // Folders are taken from the front and added at the back, so shallower packages come first in
    // the result. That order matters later: of two packages with the same name, the first one
    // copied keeps it.
    while (!pending.isEmpty()) {
        const QDir dir(pending.takeFirst());
        // Only folders are listed, so a template stored as a single file is not found.
        const QFileInfoList entries =
            dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        for (const QFileInfo &entry : entries) {
            if (entry.isSymLink())
                continue;
            const QString path = entry.absoluteFilePath();
            if (platform::TypeIdentifier::conformsTo(
                    platform::TypeIdentifier::identifierForPath(path), platform::TypePackage))
                packages.append(path);
            else
                pending.append(path);
        }
    }
    return packages;
}

// Copies a folder's tree (regular files and folders; links are left out so
// nothing outside the package is read). False when anything failed.
bool copyTree(const QString &from, const QString &to)
{
    if (!QDir().mkpath(to))
        return false;
    bool copied = true;
    // Hidden entries are listed here, unlike in packagesBelow, because they are part of the
    // package's content.
    const QFileInfoList entries = QDir(from).entryInfoList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo &entry : entries) {
        const QString target = to + QLatin1Char('/') + entry.fileName();
        if (entry.isSymLink())
            continue;
        // The copy stands to the left of && so that it still runs after an earlier failure; the
        // other way round, one failed entry would stop all later ones from being copied.
        if (entry.isDir())
            copied = copyTree(entry.absoluteFilePath(), target) && copied;
        else if (entry.isFile())
            copied = QFile::copy(entry.absoluteFilePath(), target) && copied;
    }
    return copied;
}

// Copies the readable packages into folder, side by side; a taken name is
// made unique against the folder's current contents. Failures are ignored.
void copyPackagesInto(const QStringList &packages, const QString &folder)
{
    for (const QString &package : packages) {
        if (!QFileInfo(package).isReadable())
            continue;
        QString name = QFileInfo(package).fileName();
        // Read again for each package, so a package copied earlier in this loop counts as taken.
        // Two packages of the same name from different sub-folders thus both arrive.
        const QStringList present =
            QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        if (present.contains(name))
            name = VRNDocumentTemplateManager::uniqueFilename(name, present);
        if (!copyTree(package, folder + QLatin1Char('/') + name))
            platform::log(
                QStringLiteral("Template %1 was not carried over completely").arg(package));
    }
}

// Carries one earlier version's templates into destination, once: only when
// there is something to carry and the destination does not exist yet.
void migrateTemplates(const QString &legacyFolder, const QString &destination,
                      platform::Error *error)
{
    const QStringList packages = packagesBelow(legacyFolder);
    // With nothing to carry over the destination is not made, so a later run can still pick up
    // templates that appear in the legacy folder. Once it exists, even empty, this layout is
    // skipped for good.
    if (packages.isEmpty() || QFileInfo::exists(destination))
        return;
    if (!QDir().mkpath(destination)) {
        if (error)
            *error = VRNSorvinaAppKit::fileSystemError(
                QStringLiteral("The folder %1 could not be made."), destination);
        return;
    }
    copyPackagesInto(packages, destination);
}

} // namespace

std::shared_ptr<VRNDocumentTemplateManager> VRNDocumentTemplateManager::sharedInstance()
{
    static std::once_flag once;
    static std::shared_ptr<VRNDocumentTemplateManager> manager;
    std::call_once(once, [] { manager = platform::create<VRNDocumentTemplateManager>(); });
    return manager;
}

QString VRNDocumentTemplateManager::localizedTemplateDirectoryName() const
{
    return templateFolderName(QStringLiteral("TemplateDirectoryName"), QStringLiteral("Templates"));
}

QString VRNDocumentTemplateManager::localizedCustomTemplateDirectoryName() const
{
    return templateFolderName(QStringLiteral("CustomTemplateDirectoryName"),
                              QStringLiteral("Custom Templates"));
}

QString VRNDocumentTemplateManager::localizationLanguage()
{
    // Keeps the part before the underscore: "de_DE" gives "de". The "C" locale names no language
    // and falls back to "en".
    const QString language = QLocale().name().section(QLatin1Char('_'), 0, 0);
    return language.isEmpty() || language == QLatin1String("C") ? QStringLiteral("en") : language;
}

QUrl VRNDocumentTemplateManager::createLocalizedDirectory(const QUrl &url,
                                                          const QString &displayName,
                                                          platform::Error *error)
{
    // The plain name is the last part of the encoded URL, with encoded spaces turned back:
    // "Custom%20Templates" becomes "Custom Templates". Without StripTrailingSlash, a URL ending in
    // a slash would give an empty name.
    QString plainName =
        url.toString(QUrl::FullyEncoded | QUrl::StripTrailingSlash).section(QLatin1Char('/'), -1);
    plainName.replace(QStringLiteral("%20"), QStringLiteral(" "));
    // The extension is appended to the whole name: "/x/Templates" becomes
    // "/x/Templates.localized".
    const QString folder = localPath(url) + QLatin1Char('.') + LocalizedExtension;
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = VRNSorvinaAppKit::fileSystemError(
                QStringLiteral("The folder %1 could not be made."), folder);
        return {};
    }
    const QString hidden = folder + QStringLiteral("/.localized");
    // Has to exist before the strings file is opened, since opening a file for writing does not
    // make its folder.
    if (!QDir().mkpath(hidden)) {
        if (error)
            *error = VRNSorvinaAppKit::fileSystemError(
                QStringLiteral("The folder %1 could not be made."), hidden);
        return {};
    }
    const QString stringsFile =
        hidden + QLatin1Char('/') + localizationLanguage() + QStringLiteral(".strings");
    // The check is per language: after a change from English to German, "de.strings" is added and
    // "en.strings" stays as it was.
    if (!QFileInfo::exists(stringsFile)) {
        QFile file(stringsFile);
        // A display name that cannot be written leaves the folder usable
        // under its plain name.
        if (file.open(QIODevice::WriteOnly))
            file.write(QStringLiteral("\"%1\" = \"%2\";").arg(plainName, displayName).toUtf8());
        else
            platform::log(QStringLiteral("Cannot write %1").arg(stringsFile));
    }
    return QUrl::fromLocalFile(folder + QLatin1Char('/'));
}

QUrl VRNDocumentTemplateManager::templateDirectoryURL(platform::Error *error) const
{
    const QUrl support = QORFoundation::userApplicationSupportDirectory();
    if (support.isEmpty()) {
        if (error)
            *error = platform::Error::withDescription(
                platform::POSIXErrorDomain, ENOENT,
                QStringLiteral("The user has no application-support folder."));
        return {};
    }
    // The program's folder may be a link to a folder the user keeps
    // elsewhere (a synced folder): it is followed, never replaced.
    const QString application = localPath(support) + QLatin1Char('/') + ApplicationFolderName;
    // Making this folder also makes the application folder above it when that is missing, since
    // mkpath creates the whole path.
    return createLocalizedDirectory(QUrl::fromLocalFile(application + QStringLiteral("/Templates")),
                                    localizedTemplateDirectoryName(), error);
}

QUrl VRNDocumentTemplateManager::customTemplateDirectoryURL(platform::Error *error) const
{
    // On failure the error has already been filled in by this call, so the empty URL is simply
    // passed on.
    const QUrl templates = templateDirectoryURL(error);
    if (templates.isEmpty())
        return {};
    return createLocalizedDirectory(
        QUrl::fromLocalFile(localPath(templates) + QStringLiteral("/Custom Templates")),
        localizedCustomTemplateDirectoryName(), error);
}

QUrl VRNDocumentTemplateManager::legacyApplicationSupportURL() const
{
    return m_legacyURL.isEmpty() ? QORFoundation::userApplicationSupportDirectory() : m_legacyURL;
}

bool VRNDocumentTemplateManager::copyOldTemplates(platform::Error *error) const
{
    // A failure here shows only as the false result, because no error is passed in. The call also
    // makes the current templates folder, which therefore exists by the time the second layout is
    // checked below.
    const QUrl custom = customTemplateDirectoryURL(nullptr);
    const QUrl legacy = legacyApplicationSupportURL();
    if (custom.isEmpty() || legacy.isEmpty())
        return false;
    const QString customFolder = localPath(custom);
    const QString legacyApplication = localPath(legacy) + QLatin1Char('/') + ApplicationFolderName;

    // This step does not affect the result: a run that finds only the first layout still returns
    // false.
    const QString firstVersion = legacyApplication + QStringLiteral("/Templates");
    if (QFileInfo(firstVersion).isDir())
        migrateTemplates(firstVersion, customFolder + QStringLiteral("/Sorvina 1.x"), error);

    // Where the earlier second version kept its data is this program's own
    // folder unless the legacy folder was set apart: a folder is never
    // carried over into itself.
    const QString secondVersion = legacyApplication + QStringLiteral("/Templates.localized");
    // The parent of the custom folder, that is, the current "Templates.localized".
    const QString currentTemplates = QFileInfo(customFolder).absolutePath();
    // Canonical paths resolve links, so the same folder reached by two routes is still recognized.
    // With the default legacy folder both sides are equal and the method ends here, before the
    // styles file is considered.
    if (!QFileInfo(secondVersion).isDir() || QFileInfo(secondVersion).canonicalFilePath() ==
                                                 QFileInfo(currentTemplates).canonicalFilePath())
        return false;
    migrateTemplates(secondVersion, customFolder + QStringLiteral("/Sorvina 2.x"), error);

    const QString legacyStyles = legacyApplication + QStringLiteral("/DefaultStyles.data");
    const QString styles = localPath(QORFoundation::userApplicationSupportDirectory()) +
                           QLatin1Char('/') + ApplicationFolderName +
                           QStringLiteral("/DefaultStyles.data");
    // Existing styles of the current program win; the legacy file only fills a gap. The outcome of
    // the copy does not change the result.
    if (QFileInfo::exists(legacyStyles) && !QFileInfo::exists(styles))
        QFile::copy(legacyStyles, styles);
    return true;
}

// Splits off the last extension, makes the base unique, then puts the extension back. For
// "Letter.abc" the base is the first 10 - 3 - 1 = 6 characters, "Letter". An existing "Letter.xyz"
// also has the base "Letter", so the name counts as taken although the extensions differ. A name
// whose base is free comes back unchanged.
QString VRNDocumentTemplateManager::uniqueFilename(const QString &name, const QStringList &names)
{
    const QFileInfo info(name);
    const QString extension = info.suffix();
    QString base = extension.isEmpty() ? name : name.left(name.size() - extension.size() - 1);
    QStringList bases;
    for (const QString &existing : names) {
        const QString suffix = QFileInfo(existing).suffix();
        bases.append(suffix.isEmpty() ? existing
                                      : existing.left(existing.size() - suffix.size() - 1));
    }
    if (bases.contains(base))
        base = VRNAppKit::uniqueCopyStringWithString(base, bases);
    return extension.isEmpty() ? base : base + QLatin1Char('.') + extension;
}
