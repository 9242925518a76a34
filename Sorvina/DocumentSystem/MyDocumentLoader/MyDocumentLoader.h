#pragma once

#include "AppKit/QORProcessingWindow/QORProgress.h"
#include "Foundation/FileWrapper.h"
#include "Foundation/KeyedUnarchiver.h"
#include "Runtime/Error.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <atomic>
#include <memory>

class MyDocument;
class VRNImage;

// The application's error domain of documents; code 0: the document's
// domain is not registered.
extern const QString SorvinaDocumentErrorDomain; // "SorvinaDocumentErrorDomain"

// Reads a document package into its document's model and builds the package
// of a document to write. One loader per read or write; it holds the
// document for its life.
//
// The package (a folder named after the document):
//   Contents/PkgInfo                 "BNDLSvDK"
//   Contents/Info.plist              {CFBundleVersion "2", CFBundleShortVersionString "2.0.0"};
//                                    its presence marks the current layout
//   Contents/Resources/content.qdk   the keyed archive of the model (root "root")
//   Contents/Resources/metadata.plist  the model's search metadata
//   Contents/Resources/Images, PDFs  embedded media, put there by the media
//                                    while the model is archived
//   Contents/QuickLook/Thumbnail.jpg, Preview.jpg  the first sheet
// Every other entry of a package survives a save untouched, symbolic links
// as the links they are: the writer works on the document's own package
// wrapper. A save writes only what changed; the files it did not change are
// carried over (see platform::FileWrapper). An archive larger than
// maximumArchiveSize() is refused before it is read.
//
// Reading runs on the thread that reads the document (a worker); progress
// texts and the domain selection go to the main thread.
class MyDocumentLoader : public platform::KeyedUnarchiverDelegate
{
public:
    explicit MyDocumentLoader(std::shared_ptr<MyDocument> document);
    ~MyDocumentLoader() override;

    // Sets the model of the document from a package of the document or the
    // template type; false with the error otherwise (another type: the
    // unsupported-type error). A package without its resources or archive,
    // an archive that cannot be read or whose root is no model fails with
    // the corrupt-file error; a model whose domain is not registered fails
    // with SorvinaDocumentErrorDomain 0. Nothing is written, and a failed
    // read changes neither the document's model nor the selected domain.
    bool readFromFileWrapper(const platform::FileWrapperPtr &package, const QString &type,
                             platform::Error *error);
    // The package to write (the document's own wrapper, renewed), or null
    // with the error. A model that cannot be archived fails the write, and
    // the document's wrapper then keeps its old archive.
    platform::FileWrapperPtr fileWrapperOfType(const QString &type, platform::Error *error);

    // Counts decoded pages for the progress text, and turns the placed
    // images of older packages into media (one medium per image file); a
    // picture that cannot be converted fails the read with its error.
    platform::ObjectPtr didDecodeObject(platform::KeyedUnarchiver &unarchiver,
                                        const platform::ObjectPtr &object) override;

    quint64 pageCounter() const { return m_pageCounter; }

    // The largest document archive that is read, in bytes: the user default
    // SorvinaMaximumDocumentArchiveSize, 1 GiB when it is not set.
    static constexpr qint64 DefaultMaximumArchiveSize = qint64(1) << 30;
    static qint64 maximumArchiveSize();

    static QByteArray pkgInfoContents(); // "BNDLSvDK"
    static QVariantMap infoPlistContents();

private:
    bool readStructure(const platform::FileWrapperPtr &archive, const QString &type,
                       platform::Error *error);
    platform::FileWrapperPtr metadataFileWrapper(platform::Error *error);
    QByteArray structureData(platform::Error *error);
    platform::ObjectPtr mediumForLegacyImage(platform::KeyedUnarchiver &unarchiver,
                                             const std::shared_ptr<VRNImage> &image);

    std::shared_ptr<MyDocument> m_document;
    // The progress of the open this read belongs to (none for a write).
    std::weak_ptr<QORProgress> m_progress;
    std::atomic<quint64> m_pageCounter{0};
    // The media made from legacy image files, by file name, and the error
    // of a legacy image that failed the read.
    QHash<QString, platform::ObjectPtr> m_legacyMedia;
    platform::Error m_legacyImageError;
};
