/*
 * Keeps one process-wide registry of file types and answers questions about them: which type an
 * extension, MIME type or path stands for, and whether one type conforms to another. The registry
 * is filled with the common types on first use and grows through declare(); nothing is removed
 * from it. Lookups go from a name to positions in the declaration list, and conformance walks the
 * parents named there. Lookups share a read lock and declaring takes the write lock, while the
 * registry's own methods take none and rely on the caller.
 */
#include "TypeIdentifier.h"

#include <QFileInfo>
#include <QHash>
#include <QReadWriteLock>
#include <QSet>

namespace platform {

// The registry copies these names when it is first used, so that first use belongs after this
// file's statics have been initialized.
const QString TypeData = QStringLiteral("public.data");
const QString TypeContent = QStringLiteral("public.content");
const QString TypeText = QStringLiteral("public.text");
const QString TypePlainText = QStringLiteral("public.plain-text");
const QString TypeRTF = QStringLiteral("public.rtf");
const QString TypeImage = QStringLiteral("public.image");
const QString TypePNG = QStringLiteral("public.png");
const QString TypeJPEG = QStringLiteral("public.jpeg");
const QString TypeTIFF = QStringLiteral("public.tiff");
const QString TypeSVG = QStringLiteral("public.svg-image");
const QString TypePDF = QStringLiteral("com.adobe.pdf");
const QString TypePostScript = QStringLiteral("com.adobe.postscript");
const QString TypeEncapsulatedPostScript = QStringLiteral("com.adobe.encapsulated-postscript");
const QString TypeItem = QStringLiteral("public.item");
const QString TypeDirectory = QStringLiteral("public.directory");
const QString TypeFolder = QStringLiteral("public.folder");
const QString TypePackage = QStringLiteral("public.package");
const QString TypeSorvinaDocument = QStringLiteral("org.vrn.sorvina.document");
const QString TypeSorvinaTemplate = QStringLiteral("org.vrn.sorvina.template");

namespace {

// The hashes hold positions in the list rather than pointers, because appending may move the
// declarations in memory. The positions stay valid only as long as nothing is removed or
// reordered.
struct Registry
{
    // Not recursive: code that holds it must not call the public methods, which lock it again.
    QReadWriteLock lock;
    QList<TypeDeclaration> declarations; // in declaration order
    QHash<QString, qsizetype> byIdentifier;
    // Several types may claim one extension or MIME type, so each maps to a list, with the
    // earliest declared type first.
    QHash<QString, QList<qsizetype>> byExtension; // lower case
    QHash<QString, QList<qsizetype>> byMIMEType;  // lower case

    // Needs the write lock once the registry is shared, and an identifier not yet present: a
    // repeated one would redirect byIdentifier while the other hashes still led to the old entry
    // too.
    void add(const TypeDeclaration &declaration)
    {
        // Taken before the append, so it is the new entry's position: with three declarations
        // present, the fourth gets 3.
        const qsizetype index = declarations.size();
        declarations.append(declaration);
        byIdentifier.insert(declaration.identifier, index);
        for (const QString &extension : declaration.filenameExtensions)
            byExtension[extension.toLower()].append(index);
        for (const QString &mime : declaration.mimeTypes)
            byMIMEType[mime.toLower()].append(index);
    }

    // A type conforms to itself, declared or not. For public.png against public.item the queue
    // yields png, image, data, content and then item, which matches; against public.directory it
    // runs empty and the answer is false.
    bool conforms(const QString &type, const QString &parent) const
    {
        // Breadth-first over the parents; the visited set guards against
        // declarations that conform to each other.
        QSet<QString> seen{type};
        QStringList pending{type};
        while (!pending.isEmpty()) {
            const QString current = pending.takeFirst();
            if (current == parent)
                return true;
            const auto it = byIdentifier.constFind(current);
            // An undeclared type has no known parents, so the walk ends here for it; its own name
            // has already been compared above.
            if (it == byIdentifier.cend())
                continue;
            for (const QString &next : declarations.at(*it).conformsTo) {
                if (!seen.contains(next)) {
                    seen.insert(next);
                    pending.append(next);
                }
            }
        }
        return false;
    }

    // The earliest declared candidate that fits wins, and an empty conformingTo accepts the very
    // first. Empty when no candidate fits.
    QString first(const QList<qsizetype> &candidates, const QString &conformingTo) const
    {
        for (qsizetype index : candidates) {
            const QString &identifier = declarations.at(index).identifier;
            if (conformingTo.isEmpty() || conforms(identifier, conformingTo))
                return identifier;
        }
        return {};
    }
};

// Built once, even when several threads ask at the same time, and never deleted, so it can still
// be used while other statics are being destroyed.
Registry &registry()
{
    static Registry *instance = [] {
        auto *r = new Registry;
        // The first extension and the first MIME type of an entry are its preferred ones, so their
        // order matters: JPEG gives "jpg". Parents may be listed after their children, since they
        // are looked up by name only when asked for.
        const QList<TypeDeclaration> common{
            {TypeItem, {}, {}, {}, QStringLiteral("item")},
            {TypeContent, {}, {}, {}, QStringLiteral("content")},
            {TypeData,
             {TypeItem},
             {},
             {QStringLiteral("application/octet-stream")},
             QStringLiteral("data")},
            {TypeDirectory, {TypeItem}, {}, {}, QStringLiteral("directory")},
            {TypeFolder,
             {TypeDirectory},
             {},
             {QStringLiteral("inode/directory")},
             QStringLiteral("folder")},
            {TypePackage, {TypeDirectory}, {}, {}, QStringLiteral("package")},
            {TypeText, {TypeData, TypeContent}, {}, {}, QStringLiteral("text")},
            // Files dragged from a file manager arrive as a URI list.
            {QStringLiteral("public.file-url"),
             {TypeData},
             {},
             {QStringLiteral("text/uri-list")},
             QStringLiteral("file URL")},
            {TypePlainText,
             {TypeText},
             {QStringLiteral("txt"), QStringLiteral("text")},
             {QStringLiteral("text/plain")},
             QStringLiteral("plain text")},
            {TypeRTF,
             {TypeText},
             {QStringLiteral("rtf")},
             {QStringLiteral("text/rtf"), QStringLiteral("application/rtf")},
             QStringLiteral("rich text")},
            {TypeImage, {TypeData, TypeContent}, {}, {}, QStringLiteral("image")},
            {TypePNG,
             {TypeImage},
             {QStringLiteral("png")},
             {QStringLiteral("image/png")},
             QStringLiteral("PNG image")},
            {TypeJPEG,
             {TypeImage},
             {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("jpe")},
             {QStringLiteral("image/jpeg")},
             QStringLiteral("JPEG image")},
            {TypeTIFF,
             {TypeImage},
             {QStringLiteral("tif"), QStringLiteral("tiff")},
             {QStringLiteral("image/tiff")},
             QStringLiteral("TIFF image")},
            {QStringLiteral("com.compuserve.gif"),
             {TypeImage},
             {QStringLiteral("gif")},
             {QStringLiteral("image/gif")},
             QStringLiteral("GIF image")},
            {QStringLiteral("public.jpeg-2000"),
             {TypeImage},
             {QStringLiteral("jp2"), QStringLiteral("jpf"), QStringLiteral("jpx")},
             {QStringLiteral("image/jp2")},
             QStringLiteral("JPEG 2000 image")},
            {QStringLiteral("com.microsoft.bmp"),
             {TypeImage},
             {QStringLiteral("bmp")},
             {QStringLiteral("image/bmp")},
             QStringLiteral("BMP image")},
            {TypeSVG,
             {TypeImage},
             {QStringLiteral("svg")},
             {QStringLiteral("image/svg+xml")},
             QStringLiteral("SVG image")},
            {TypePDF,
             {TypeData, TypeContent},
             {QStringLiteral("pdf")},
             {QStringLiteral("application/pdf")},
             QStringLiteral("PDF document")},
            {TypePostScript,
             {TypeData, TypeContent},
             {QStringLiteral("ps")},
             {QStringLiteral("application/postscript")},
             QStringLiteral("PostScript document")},
            {TypeEncapsulatedPostScript,
             {TypePostScript},
             {QStringLiteral("eps"), QStringLiteral("epsf")},
             {QStringLiteral("image/x-eps"), QStringLiteral("application/eps")},
             QStringLiteral("Encapsulated PostScript")},
            {TypeSorvinaDocument,
             {TypePackage, TypeContent},
             {QStringLiteral("sorvina")},
             {QStringLiteral("application/x-sorvina-document")},
             QStringLiteral("Sorvina document")},
            {TypeSorvinaTemplate,
             {TypePackage, TypeContent},
             {QStringLiteral("sorvinatemplate")},
             {QStringLiteral("application/x-sorvina-template")},
             QStringLiteral("Sorvina template")},
        };
        // No lock is needed yet, as other threads cannot reach the registry before it is returned.
        // Nothing checks for duplicates here, so the identifiers above must differ.
        for (const TypeDeclaration &declaration : common)
            r->add(declaration);
        return r;
    }();
    return *instance;
}

} // namespace

// The first declaration of an identifier stays: a repeated one, including one of the common types,
// is refused with false, as is an empty identifier.
bool TypeIdentifier::declare(const TypeDeclaration &declaration)
{
    if (declaration.identifier.isEmpty())
        return false;
    Registry &r = registry();
    // Held across both the check and the add, so two threads cannot both declare the same
    // identifier.
    QWriteLocker locker(&r.lock);
    if (r.byIdentifier.contains(declaration.identifier))
        return false;
    r.add(declaration);
    return true;
}

bool TypeIdentifier::isDeclared(const QString &identifier)
{
    Registry &r = registry();
    QReadLocker locker(&r.lock);
    return r.byIdentifier.contains(identifier);
}

// Returns a copy, since a reference into the list could dangle after the lock is released and
// another type is declared. An undeclared identifier gives an empty declaration.
TypeDeclaration TypeIdentifier::declaration(const QString &identifier)
{
    Registry &r = registry();
    QReadLocker locker(&r.lock);
    const auto it = r.byIdentifier.constFind(identifier);
    return it == r.byIdentifier.cend() ? TypeDeclaration{} : r.declarations.at(*it);
}

bool TypeIdentifier::conformsTo(const QString &type, const QString &parent)
{
    // Without this check two empty names would compare equal and count as conforming.
    if (type.isEmpty() || parent.isEmpty())
        return false;
    Registry &r = registry();
    QReadLocker locker(&r.lock);
    return r.conforms(type, parent);
}

// Takes the extension without its dot, in any case: "JPG" finds public.jpeg. A type declared later
// for "png" is answered only when conformingTo rules out public.png.
QString TypeIdentifier::identifierForFilenameExtension(const QString &extension,
                                                       const QString &conformingTo)
{
    Registry &r = registry();
    QReadLocker locker(&r.lock);
    return r.first(r.byExtension.value(extension.toLower()), conformingTo);
}

// The whole string is matched apart from case, so "text/plain; charset=utf-8" does not find
// public.plain-text.
QString TypeIdentifier::identifierForMIMEType(const QString &mimeType, const QString &conformingTo)
{
    Registry &r = registry();
    QReadLocker locker(&r.lock);
    return r.first(r.byMIMEType.value(mimeType.toLower()), conformingTo);
}

// Lists the claimants in declaration order, so the first is what identifierForFilenameExtension
// answers without a conformingTo.
QStringList TypeIdentifier::identifiersForFilenameExtension(const QString &extension)
{
    Registry &r = registry();
    QReadLocker locker(&r.lock);
    QStringList out;
    for (qsizetype index : r.byExtension.value(extension.toLower()))
        out.append(r.declarations.at(index).identifier);
    return out;
}

QString TypeIdentifier::preferredFilenameExtension(const QString &identifier)
{
    const TypeDeclaration d = declaration(identifier);
    // Empty both for an undeclared type and for one without extensions, such as public.image.
    return d.filenameExtensions.value(0);
}

QString TypeIdentifier::preferredMIMEType(const QString &identifier)
{
    const TypeDeclaration d = declaration(identifier);
    return d.mimeTypes.value(0);
}

// Holds no lock itself, because each lookup it calls takes its own.
QString TypeIdentifier::identifierForPath(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    // Only the part after the last dot counts: "a.tar.gz" gives "gz".
    const QString extension = info.suffix();
    if (info.isDir()) {
        // Only package types count for a folder: "notes.sorvina" is a Sorvina document, but a
        // folder named "photos.png" is a plain folder.
        const QString package = extension.isEmpty()
                                    ? QString()
                                    : identifierForFilenameExtension(extension, TypePackage);
        return package.isEmpty() ? TypeFolder : package;
    }
    // A regular file named "notes.sorvina" first gets the document type, which reaches
    // public.directory through public.package, and so ends as public.data, like a file with an
    // unknown extension.
    QString type = extension.isEmpty() ? QString() : identifierForFilenameExtension(extension);
    // A file never has a folder type, whatever its name says.
    if (type.isEmpty() || conformsTo(type, TypeDirectory))
        type = TypeData;
    return type;
}

} // namespace platform
