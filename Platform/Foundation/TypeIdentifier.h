#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// A declared file type: a reverse-DNS identifier, the types it conforms to
// (its parents), its filename extensions and MIME types (the first of each is
// the preferred one).
struct TypeDeclaration
{
    QString identifier;
    QStringList conformsTo;
    QStringList filenameExtensions; // without the dot, matched case-insensitively
    QStringList mimeTypes;          // matched case-insensitively
    QString description;
};

// Identifiers of the common types, declared when the registry is first used.
extern const QString TypeData;                   // "public.data"
extern const QString TypeContent;                // "public.content"
extern const QString TypeText;                   // "public.text"
extern const QString TypePlainText;              // "public.plain-text"
extern const QString TypeRTF;                    // "public.rtf"
extern const QString TypeImage;                  // "public.image"
extern const QString TypePNG;                    // "public.png"
extern const QString TypeJPEG;                   // "public.jpeg"
extern const QString TypeTIFF;                   // "public.tiff"
extern const QString TypeSVG;                    // "public.svg-image"
extern const QString TypePDF;                    // "com.adobe.pdf"
extern const QString TypePostScript;             // "com.adobe.postscript"
extern const QString TypeEncapsulatedPostScript; // "com.adobe.encapsulated-postscript"
extern const QString TypeItem;                   // "public.item"
extern const QString TypeDirectory;              // "public.directory"
extern const QString TypeFolder;                 // "public.folder"
extern const QString TypePackage;                // "public.package": a folder shown as one document
extern const QString TypeSorvinaDocument;        // "org.vrn.sorvina.document"
extern const QString TypeSorvinaTemplate;        // "org.vrn.sorvina.template"

// The registry of file types. Thread-safe; declarations live for the process.
class TypeIdentifier
{
public:
    // Declares a type; a type already declared keeps its first declaration
    // and false is given.
    static bool declare(const TypeDeclaration &declaration);
    static bool isDeclared(const QString &identifier);
    static TypeDeclaration declaration(const QString &identifier);

    // Whether type is parent or conforms to it through its parents (any
    // number of steps). An undeclared type conforms only to itself.
    static bool conformsTo(const QString &type, const QString &parent);

    // The first declared type with that extension (or MIME type) that
    // conforms to conformingTo when one is given; empty when none.
    static QString identifierForFilenameExtension(const QString &extension,
                                                  const QString &conformingTo = {});
    static QString identifierForMIMEType(const QString &mimeType, const QString &conformingTo = {});
    // Every declared type with that extension, in declaration order.
    static QStringList identifiersForFilenameExtension(const QString &extension);

    static QString preferredFilenameExtension(const QString &identifier);
    static QString preferredMIMEType(const QString &identifier);

    // The type of what is at path: by extension for files and for folders
    // whose extension names a package type, else public.folder for folders
    // and public.data for files; empty when nothing is there.
    static QString identifierForPath(const QString &path);
};

} // namespace platform
