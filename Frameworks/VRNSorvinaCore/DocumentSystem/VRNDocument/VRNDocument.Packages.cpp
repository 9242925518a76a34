// The fixed layout of a document package: the package reader and writer and
// the media code agree on where things lie through these.

#include "VRNDocument.h"

#include "Foundation/TypeIdentifier.h"
#include "Runtime/Error.h"

// VRNSorvinaDocument.h, which VRNDocument.h includes, declares these names extern. Without that
// declaration a const at namespace scope would be local to this source file, and other users of
// the names would not link.
const QString kVRNDocumentContentsDirectoryName = QStringLiteral("Contents");
const QString kVRNDocumentResourceDirectoryName = QStringLiteral("Resources");
const QString kVRNDocumentQuickLookDirectoryName = QStringLiteral("QuickLook");
const QString kVRNDocumentImageDirectoryName = QStringLiteral("Images");
const QString kVRNDocumentPDFDirectoryName = QStringLiteral("PDFs");

namespace {

// The folders of a directory code from the package down; empty for no code.
QStringList pathOfDirectory(quint64 directory)
{
    // Components run from the outermost folder inwards. keyForDirectory relies on this when it
    // takes the last one, and fileWrapperForPackageDirectory when it descends one level per
    // component.
    switch (directory) {
    case VRNDocumentContentsDirectory:
        return {kVRNDocumentContentsDirectoryName};
    case VRNDocumentResourceDirectory:
        return {kVRNDocumentContentsDirectoryName, kVRNDocumentResourceDirectoryName};
    case VRNDocumentQuickLookDirectory:
        return {kVRNDocumentContentsDirectoryName, kVRNDocumentQuickLookDirectoryName};
    case VRNDocumentImageDirectory:
        return {kVRNDocumentContentsDirectoryName, kVRNDocumentResourceDirectoryName,
                kVRNDocumentImageDirectoryName};
    case VRNDocumentPDFDirectory:
        return {kVRNDocumentContentsDirectoryName, kVRNDocumentResourceDirectoryName,
                kVRNDocumentPDFDirectoryName};
    // The parameter is a plain number, so 0 and any value outside the enum both end here. Callers
    // read the empty list as "no such directory", not as the package root.
    default:
        return {};
    }
}

// Media that is neither an image nor a PDF is placed with the images. Only the folder lookups
// apply this; directoryForMediaOfType still reports 0 for such media.
quint64 mediaDirectoryOrImages(quint64 directory)
{
    return directory == VRNDocumentNoDirectory ? VRNDocumentImageDirectory : directory;
}

QString typeOfFile(const QUrl &fileURL, platform::Error *error)
{
    // Only a local URL has a path to look up. Any other URL gets an empty type and takes the same
    // error path as a local file of unknown type.
    const QString type = fileURL.isLocalFile()
                             ? platform::TypeIdentifier::identifierForPath(fileURL.toLocalFile())
                             : QString();
    if (type.isEmpty())
        platform::setError(error, platform::Error::withDescription(
                                      platform::PlatformErrorDomain, platform::FileReadUnknownError,
                                      QStringLiteral("The type of “%1” cannot be determined.")
                                          .arg(fileURL.toDisplayString())));
    return type;
}

} // namespace

QString VRNDocument::keyForDirectory(quint64 directory)
{
    const QStringList path = pathOfDirectory(directory);
    // Gives the innermost name alone: code 5 gives "PDFs", without the folders above it. The test
    // is needed because last() must not be called on an empty list.
    return path.isEmpty() ? QString() : path.last();
}

QUrl VRNDocument::URLForPackageDirectory(quint64 directory, const QUrl &packageURL)
{
    const QStringList path = pathOfDirectory(directory);
    if (path.isEmpty() || !packageURL.isValid())
        return {};
    QString base = packageURL.path();
    // A package path may come with or without its final slash: for code 4, "/a/b" and "/a/b/" both
    // become "/a/b/Contents/Resources/Images/".
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    // Starting from a copy keeps the scheme and host of the package URL; only the path is
    // replaced. The closing slash lets a relative file name resolve inside the folder instead of
    // replacing its last component.
    QUrl url = packageURL;
    url.setPath(base + path.join(QLatin1Char('/')) + QLatin1Char('/'));
    return url;
}

platform::FileWrapperPtr
VRNDocument::fileWrapperForPackageDirectory(quint64 directory,
                                            const platform::FileWrapperPtr &package)
{
    const QStringList path = pathOfDirectory(directory);
    if (path.isEmpty() || !package)
        return nullptr;
    platform::FileWrapperPtr wrapper = package;
    // Code 4 takes three lookups: Contents, Resources, Images. Each parent must be a directory
    // before its children are asked for. A missing folder ends the walk with null and is not
    // created, unlike in VRNPackageMediaFolder.
    for (const QString &component : path) {
        if (!wrapper->isDirectory())
            return nullptr;
        wrapper = wrapper->fileWrappers().value(component);
        if (!wrapper)
            return nullptr;
    }
    return wrapper;
}

platform::FileWrapperPtr
VRNDocument::fileWrapperForKey(const QString &fileName, quint64 directory,
                               const platform::FileWrapperPtr &packageWrapper) const
{
    const platform::FileWrapperPtr folder =
        fileWrapperForPackageDirectory(directory, packageWrapper);
    // The walk tests only the parents, so the wrapper it returns may still be a regular file; that
    // is ruled out here before its children are read.
    if (!folder || !folder->isDirectory())
        return nullptr;
    return folder->fileWrappers().value(fileName);
}

quint64 VRNDocument::directoryForMediaOfType(const QString &typeIdentifier) const
{
    // Conformance is tested rather than equality, so subtypes such as PNG or JPEG count as images.
    // A type that conformed to both would go to Images, as that test comes first.
    if (platform::TypeIdentifier::conformsTo(typeIdentifier, platform::TypeImage))
        return VRNDocumentImageDirectory;
    if (platform::TypeIdentifier::conformsTo(typeIdentifier, platform::TypePDF))
        return VRNDocumentPDFDirectory;
    return VRNDocumentNoDirectory;
}

QUrl VRNDocument::directoryURLForMediaOfType(const QString &typeIdentifier,
                                             const QUrl &packageURL) const
{
    // Uses the same fallback as the file wrapper variant below, so a medium gets the same folder
    // whether the package is addressed by URL or by wrapper.
    return URLForPackageDirectory(mediaDirectoryOrImages(directoryForMediaOfType(typeIdentifier)),
                                  packageURL);
}

platform::FileWrapperPtr
VRNDocument::directoryFileWrapperForMediaOfType(const QString &typeIdentifier,
                                                const platform::FileWrapperPtr &package) const
{
    return fileWrapperForPackageDirectory(
        mediaDirectoryOrImages(directoryForMediaOfType(typeIdentifier)), package);
}

QUrl VRNDocument::directoryURLForMediaAtURL(const QUrl &fileURL, const QUrl &packageURL,
                                            platform::Error *error) const
{
    const QString type = typeOfFile(fileURL, error);
    // An empty URL has two causes: an unknown file type, for which typeOfFile has set the error,
    // or an invalid package URL, for which no error is set here.
    return type.isEmpty() ? QUrl() : directoryURLForMediaOfType(type, packageURL);
}

platform::FileWrapperPtr VRNDocument::directoryFileWrapperForMediaAtURL(
    const QUrl &fileURL, const platform::FileWrapperPtr &package, platform::Error *error) const
{
    const QString type = typeOfFile(fileURL, error);
    // Null without an error means that the type was found but the package has no such folder.
    return type.isEmpty() ? nullptr : directoryFileWrapperForMediaOfType(type, package);
}
