/*
 * Turns a document package into a model in memory, and the model back into a package. Reading
 * checks the folder layout, decodes the archive with this object as the unarchiver's delegate, so
 * old pictures are replaced and pages counted as they come in, then settles the document's domain
 * and hands over the model. Writing updates the package the document already holds: metadata goes
 * into the model, the model is archived, and only then are the old entries replaced. Both
 * directions share the document, from which package and model are fetched and on which they are
 * set. Progress texts go through a weak reference taken when a read starts.
 */
#include "MyDocumentLoader.h"

#include "Views/VRNDocThumbnailView/VRNDocThumbnailView.h"

#include "DocumentSystem/MyDocument/MyDocument.h"
#include "DocumentSystem/VRNImage/VRNImage.h"
#include "DocumentSystem/VRNMediaProxyLegacySupport/VRNMediaProxyLegacySupport.h"
#include "SorvinaApplication/SorvinaApplication.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLPageRepresentation/KPLPageRepresentation.h"
#include "DocumentSystem/VRNDocumentDomainServer/VRNDocumentDomainServer.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedArchiver.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedUnarchiver.h"
#include "DocumentSystem/VRNSorvinaDocumentController/VRNSorvinaDocumentController.h"
#include "MediaSystem/VRNMediaProxy/VRNMediaProxy.h"
#include "TextSystem/KPLTextFrameTypeHandler/KPLTextFrameTypeHandler.h"
#include "TextSystem/VRNTextStorage/VRNTextStorage.h"
#include "VRNSorvinaAppKit.h"

#include "Foundation/Bundle.h"
#include "Foundation/OperationQueue.h"
#include "Foundation/PropertyList.h"
#include "Foundation/RegularFile.h"
#include "Foundation/Threading.h"
#include "Foundation/UserDefaults.h"
#include "Runtime/Log.h"

#include <QDateTime>

// Used here for one failure, a document that names a domain the server does not know. The other
// errors built here carry the platform's domain and its file codes.
const QString SorvinaDocumentErrorDomain = QStringLiteral("SorvinaDocumentErrorDomain");

namespace {

// Looked up directly under the resources folder. Reading and writing share this constant, so a
// package saved under another name could not be opened again.
const QString ArchiveName = QStringLiteral("content.qdk");
const QString MetadataName = QStringLiteral("metadata.plist");

// A text of the program's table "MyDocumentLoader" (empty when missing).
QString loaderText(const QString &key)
{
    const QString text = platform::Bundle::mainBundle()->localizedStringForKey(
        key, QString(), QStringLiteral("MyDocumentLoader"));
    // A result equal to the key counts as a missing entry, so a raw key such as PreparingInfoText
    // is not shown to the user. Callers must cope with the empty text.
    return text == key ? QString() : text;
}

// Shows the text in the progress on the main thread (waiting for it when
// asked); nothing once the progress has ended.
void showText(const std::weak_ptr<QORProgress> &progress, const QString &text, bool wait)
{
    // Tested first to spare a trip to the main thread, which may block the caller when wait is
    // set.
    if (progress.expired())
        return;
    platform::performOnMainThread(
        [progress, text] {
            // Locked again because the progress may end between the test above and the moment the
            // main thread gets here. The block holds just a weak reference, so a queued text does
            // not keep the progress alive.
            if (const QORProgressPtr shown = progress.lock())
                shown->setLocalizedDescription(text);
        },
        wait);
}

// The description is the same for every kind of damage; the reason tells the cases apart.
platform::Error damagedDocumentError(const QString &reason)
{
    return platform::Error(
        platform::PlatformErrorDomain, platform::FileReadCorruptFileError,
        {{platform::LocalizedDescriptionKey,
          QStringLiteral("The document could not be opened because it is damaged.")},
         {platform::LocalizedFailureReasonKey, reason}});
}

// Gates reading and writing alike, so a type added here is accepted in both directions.
bool isPackageType(const QString &type)
{
    return type == SorvinaDocumentType || type == SorvinaTemplateType;
}

// The child directory of that name, added when missing. A folder of the
// package's own layout must be a folder: anything else under its name (a
// file, a symbolic link) gives way to an empty one.
platform::FileWrapperPtr ensureDirectory(const platform::FileWrapperPtr &parent,
                                         const QString &name)
{
    if (const platform::FileWrapperPtr existing = parent->childNamed(name)) {
        if (existing->isDirectory())
            return existing;
        platform::log(QStringLiteral("Warning: the package entry \u201c%1\u201d is not a folder; "
                                     "an empty folder takes its place.")
                          .arg(name));
        // The old entry goes first, so that its name is free for the folder added below.
        parent->removeFileWrapper(existing);
    }
    auto directory = platform::FileWrapper::directory({}, name);
    parent->addFileWrapper(directory);
    return directory;
}

// A null parent or a missing child is no error: the first save of a new document has no old
// entries to remove.
void removeChild(const platform::FileWrapperPtr &parent, const QString &name)
{
    if (parent)
        if (const platform::FileWrapperPtr child = parent->childNamed(name))
            parent->removeFileWrapper(child);
}

} // namespace

// The limit in bytes for the archive alone, not for the whole package. A stored 5000000 is taken
// as it is, while 0 or -1 gives the default, so the setting cannot switch the limit off.
qint64 MyDocumentLoader::maximumArchiveSize()
{
    const qint64 limit = platform::UserDefaults::standardUserDefaults()->integerForKey(
        SorvinaMaximumDocumentArchiveSizeKey);
    return limit > 0 ? limit : DefaultMaximumArchiveSize;
}

// The document must not be null: reading and writing use it without a test.
MyDocumentLoader::MyDocumentLoader(std::shared_ptr<MyDocument> document)
    : m_document(std::move(document))
{
}

MyDocumentLoader::~MyDocumentLoader() = default;

// Eight characters, a four-character type followed by a four-character signature, as the PkgInfo
// format has it. An existing PkgInfo keeps its own bytes when the package is saved.
QByteArray MyDocumentLoader::pkgInfoContents()
{
    return QByteArrayLiteral("BNDLSvDK");
}

// Written just to packages that have no Info.plist. Others keep the values they came with, so a
// change here does not reach them on their next save.
QVariantMap MyDocumentLoader::infoPlistContents()
{
    return {{QStringLiteral("CFBundleVersion"), QStringLiteral("2")},
            {QStringLiteral("CFBundleShortVersionString"), QStringLiteral("2.0.0")}};
}

// ---- Reading

bool MyDocumentLoader::readFromFileWrapper(const platform::FileWrapperPtr &package,
                                           const QString &type, platform::Error *error)
{
    // Refused before the package is changed or handed to the document.
    if (!isPackageType(type)) {
        platform::setError(
            error, platform::Error::withDescription(
                       platform::PlatformErrorDomain, platform::FileReadUnknownError,
                       QStringLiteral("Sorvina cannot read files of the type %1.").arg(type)));
        return false;
    }
    // The texts of this read go to the progress of the open under way, and
    // to no later one.
    platform::performOnMainThread(
        [this] { m_progress = VRNSorvinaDocumentController::currentProgress(); }, true);
    // Waited for, unlike the later texts, so that it is set before the reading begins.
    showText(m_progress, loaderText(QStringLiteral("PreparingInfoText")), true);
    const platform::FileWrapperPtr resources =
        VRNDocument::fileWrapperForPackageDirectory(VRNDocumentResourceDirectory, package);
    if (!resources || !resources->isDirectory()) {
        platform::setError(error, damagedDocumentError(QStringLiteral(
                                      "The package has no Contents/Resources folder.")));
        return false;
    }
    const platform::FileWrapperPtr archive = resources->childNamed(ArchiveName);
    // A folder or a symbolic link under the archive's name is refused like a missing archive.
    if (!archive || !archive->isRegularFile()) {
        platform::setError(
            error, damagedDocumentError(QStringLiteral("The package has no document archive.")));
        return false;
    }
    // The media folders an older package may lack, in memory only: nothing
    // is written until the user saves.
    ensureDirectory(resources, kVRNDocumentPDFDirectoryName);
    ensureDirectory(resources, kVRNDocumentImageDirectoryName);
    // Set before decoding: the conversion of old pictures is given the document, which must hold
    // this package by then.
    m_document->setDocumentFileWrapper(package);
    return readStructure(archive, type, error);
}

// Decodes the archive, finds the domain the model names and lets it examine the model. The model
// reaches the document only after all of these have succeeded, so a new check that can fail
// belongs before setModel.
bool MyDocumentLoader::readStructure(const platform::FileWrapperPtr &archive, const QString &type,
                                     platform::Error *error)
{
    showText(m_progress, loaderText(QStringLiteral("LoadDocumentStuctureInfoText")), false);
    // An archive above the limit is refused from its size, before a byte of
    // it is read.
    const qint64 limit = maximumArchiveSize();
    platform::Error readError;
    // Empty data can mean a failed read or an archive of no bytes; readError tells them apart, so
    // it has to be examined along with the data.
    const QByteArray data = archive->regularFileContents(limit, &readError);
    if (readError.code() == platform::FileReadTooLargeError) {
        platform::setError(
            error,
            platform::Error(
                platform::PlatformErrorDomain, platform::FileReadTooLargeError,
                {{platform::LocalizedDescriptionKey,
                  QStringLiteral("The document could not be opened because it is too large.")},
                 {platform::LocalizedFailureReasonKey,
                  QStringLiteral("Its archive holds %1 bytes; documents of up to %2 bytes are "
                                 "opened (the setting \u201c%3\u201d).")
                      .arg(archive->regularFileSize())
                      .arg(limit)
                      .arg(SorvinaMaximumDocumentArchiveSizeKey)}}));
        return false;
    }
    // Comes after the size test, which would otherwise be reported as damage. Without a read error
    // the file really has no bytes; with one, its text becomes the reason.
    if (data.isEmpty()) {
        platform::setError(error, damagedDocumentError(readError.isNull()
                                                           ? QStringLiteral("The archive is empty.")
                                                           : readError.localizedDescription()));
        return false;
    }
    // Stays null when decoding fails and also when the root object is of another class, so the
    // tests below cover both.
    std::shared_ptr<KPLDoc> model;
    {
        VRNKeyedUnarchiver unarchiver(data);
        // Must be set before decoding starts, because didDecodeObject does its work while the
        // objects come in.
        unarchiver.setDelegate(this);
        const platform::ObjectPtr root = unarchiver.decodeRootObjectForDocument(m_document);
        unarchiver.finishDecoding();
        // The finishing pass checks the whole model: a failure there fails
        // the document as a decoder's does.
        if (!unarchiver.hasFailed())
            model = std::dynamic_pointer_cast<KPLDoc>(root);
        // Tested before the general case: a failed picture fails the unarchiver too, and the
        // message about damage would hide the picture's own error.
        if (!model && !m_legacyImageError.isNull()) {
            // A picture that can no longer be read: its own error says so.
            platform::setError(error, m_legacyImageError);
            return false;
        }
        if (!model) {
            // The archive's own reason names what is wrong in it.
            const platform::Error &archiveError = unarchiver.error();
            const QString reason = archiveError.localizedFailureReason();
            // Three cases: no archive error means the root was absent or of another class; an
            // error without a reason lends its description; otherwise its reason is used.
            platform::setError(
                error, damagedDocumentError(archiveError.isNull()
                                                ? QStringLiteral("The archive holds no document.")
                                            : reason.isEmpty() ? archiveError.localizedDescription()
                                                               : reason));
            return false;
        }
    }

    VRNDocumentDomainServer &server = VRNDocumentDomainServer::sharedDocumentDomainServer();
    const QString named = model->attribute(KPLDocDomainIdentifierAttributeName).toString();
    VRNDocumentDomainPtr domain;
    if (!named.isEmpty()) {
        domain = server.domainWithIdentifier(named);
        // An unknown domain stops the read instead of falling back to the default one, so the
        // document is not taken over by a domain it does not name.
        if (!domain) {
            platform::setError(
                error, platform::Error::withDescription(
                           SorvinaDocumentErrorDomain, 0,
                           QStringLiteral(
                               "Document domain (%1) could not be found. A PlugIn may be missing")
                               .arg(named)));
            return false;
        }
    } else {
        // A model that names no domain belongs to the default domain from now on.
        model->setDocumentDomainIdentifier(server.defaultDomainIdentifier());
    }
    // A domain found by name can still refuse the model. It is given the error to fill, and the
    // read ends before the document receives the model.
    if (domain && !domain->didReadDocumentModel(*model, archive, SorvinaDocumentType, error))
        return false;
    m_document->setModel(model);
    // Only a document that was read selects its domain, so a failed read
    // leaves the user's selection as it was.
    if (domain)
        platform::performOnMainThread(
            [domain] {
                // Reading may run on a worker thread, so the selection is made on the main thread.
                // Waiting for it means the domain is selected by the time the read answers true.
                VRNDocumentDomainServer::sharedDocumentDomainServer().setSelectedDomain(domain);
            },
            true);
    (void)type;
    return true;
}

// The answer takes the decoded object's place in the model. Old pictures are exchanged for media;
// other objects pass through unchanged, page representations being counted on the way.
platform::ObjectPtr MyDocumentLoader::didDecodeObject(platform::KeyedUnarchiver &unarchiver,
                                                      const platform::ObjectPtr &object)
{
    if (auto legacy = std::dynamic_pointer_cast<VRNImage>(object))
        return mediumForLegacyImage(unarchiver, legacy);
    if (std::dynamic_pointer_cast<KPLPageRepresentation>(object)) {
        // Counted even when no text can be shown. The first page decoded is 1, and the order is
        // that of decoding.
        const quint64 count = ++m_pageCounter;
        const QString format = loaderText(QStringLiteral("LoadPageInfoText"));
        if (!format.isEmpty() && !m_progress.expired()) {
            const std::weak_ptr<QORProgress> progress = m_progress;
            // Queued without waiting, so that decoding does not stop at each page. The block
            // copies the progress, format and count instead of using this object, which may be
            // gone when it runs.
            platform::OperationQueue::mainQueue().addOperation([progress, format, count] {
                showText(progress,
                         QString(format).replace(QStringLiteral("%lu"), QString::number(count)),
                         false);
            });
        }
    }
    return object;
}

// Answers the medium that replaces an old picture. A null medium with an error fails the whole
// document; a null medium without one only leaves the picture missing.
platform::ObjectPtr MyDocumentLoader::mediumForLegacyImage(platform::KeyedUnarchiver &unarchiver,
                                                           const std::shared_ptr<VRNImage> &image)
{
    // Only a picture that lives in a file, with no data of its own, is shared by name. Two such
    // pictures naming a.jpg get the same medium, while pictures carrying data are converted one by
    // one, since equal names need not mean equal contents.
    const bool fromFile = image->originalImageData().isEmpty() && !image->fileName().isEmpty();
    if (fromFile)
        if (const platform::ObjectPtr known = m_legacyMedia.value(image->fileName()))
            return known;
    platform::Error conversionError;
    std::shared_ptr<VRNMediaProxy> medium =
        VRNMediaProxyLegacySupport::mediaProxyForVRNImage(*image, m_document, &conversionError);
    if (!medium && !conversionError.isNull()) {
        // Kept for readStructure, which reports it in place of the archive's error. The image
        // returned below does not matter, because the failed unarchiver makes readStructure drop
        // the root.
        m_legacyImageError = conversionError;
        unarchiver.failWithError(conversionError);
        return image;
    }
    if (!medium) {
        // No image could be read from the file: the picture is missing.
        platform::log(QStringLiteral("Warning: the legacy image \u201c%1\u201d could not be "
                                     "read; it is shown as missing.")
                          .arg(image->fileName()));
        // An empty medium stands in, so that the objects pointing at the picture still get one and
        // the document can open.
        medium = platform::create<VRNMediaProxy>();
    }
    if (fromFile)
        m_legacyMedia.insert(image->fileName(), medium);
    return medium;
}

// ---- Writing

platform::FileWrapperPtr MyDocumentLoader::fileWrapperOfType(const QString &type,
                                                             platform::Error *error)
{
    if (!isPackageType(type)) {
        platform::setError(
            error, platform::Error::withDescription(
                       platform::PlatformErrorDomain, platform::FileWriteUnknownError,
                       QStringLiteral("Sorvina cannot write files of the type %1.").arg(type)));
        return nullptr;
    }
    // The package in memory is updated, not rebuilt: entries that are not replaced below, such as
    // the media already in their folders, stay in it.
    platform::FileWrapperPtr package = m_document->documentFileWrapper();
    if (!package || !package->isDirectory()) {
        package = platform::FileWrapper::directory();
        // Handed to the document before archiving, so that the document and this method work on
        // the same package.
        m_document->setDocumentFileWrapper(package);
    }
    const platform::FileWrapperPtr contents =
        ensureDirectory(package, kVRNDocumentContentsDirectoryName);
    if (!contents->childNamed(QStringLiteral("PkgInfo")))
        contents->addRegularFile(pkgInfoContents(), QStringLiteral("PkgInfo"));
    if (!contents->childNamed(QStringLiteral("Info.plist"))) {
        const QByteArray info = platform::PropertyList::write(
            infoPlistContents(), platform::PropertyListFormat::XML, error);
        // Unlike the search metadata, a missing Info.plist fails the save; the error comes from
        // the property list writer.
        if (info.isEmpty())
            return nullptr;
        contents->addRegularFile(info, QStringLiteral("Info.plist"));
    }
    const platform::FileWrapperPtr resources =
        ensureDirectory(contents, kVRNDocumentResourceDirectoryName);
    // Both media folders must exist before structureData runs, because archiving puts the media
    // into them.
    ensureDirectory(resources, kVRNDocumentImageDirectoryName);
    ensureDirectory(resources, kVRNDocumentPDFDirectoryName);

    // The metadata goes into the model, so the archive carries it too. The
    // archive is made while the old one is still in place: archiving puts
    // the media into the media folders, and a model that yields no archive
    // fails the save without touching what the package held.
    const platform::FileWrapperPtr metadata = metadataFileWrapper(error);
    const QByteArray structure = structureData(error);
    if (structure.isEmpty())
        return nullptr;

    removeChild(resources, ArchiveName);
    removeChild(resources, MetadataName);
    // Dropped as a whole, so that pictures from an earlier save do not remain when the document
    // now draws none.
    removeChild(contents, kVRNDocumentQuickLookDirectoryName);
    package->setModificationDate(QDateTime::currentDateTime());
    // Without new metadata the package is saved with no metadata file, as the old one was removed
    // above and would be out of date.
    if (metadata)
        resources->addFileWrapper(metadata);
    // The pictures of the first sheet: 72 dpi for the thumbnail, 144 for the
    // preview. A document that draws none keeps the folder empty.
    const platform::FileWrapperPtr quickLook =
        ensureDirectory(contents, kVRNDocumentQuickLookDirectoryName);
    // The sheet has to be laid out by impose before a picture is asked for. If the view cannot be
    // made or laid out, the save goes on without pictures.
    if (const auto thumbnail =
            VRNOffscreenDocumentView::createForDocument<VRNDocThumbnailView>(*m_document);
        thumbnail && thumbnail->impose()) {
        for (const auto &[name, resolution] : {std::pair{QStringLiteral("Thumbnail.jpg"), 72.0},
                                               std::pair{QStringLiteral("Preview.jpg"), 144.0}}) {
            const QByteArray picture =
                thumbnail->thumbnailImageDataWithFormat(QStringLiteral("JPEG"), resolution, false);
            // Each picture is judged on its own: a failed preview does not cost the thumbnail.
            if (!picture.isEmpty())
                quickLook->addRegularFile(picture, name);
        }
    }
    resources->addRegularFile(structure, ArchiveName);
    return package;
}

// Builds the metadata in a copy of the model's attributes, stores it back in the model and answers
// it as a file. Null does not fail the save by itself; it means there is no file to add.
platform::FileWrapperPtr MyDocumentLoader::metadataFileWrapper(platform::Error *error)
{
    showText(m_progress, loaderText(QStringLiteral("SaveMetadataInfoText")), false);
    const std::shared_ptr<KPLDoc> model = m_document->model();
    if (!model)
        return nullptr; // the archive fails the save
    QVariantMap metadata = model->documentMetadataAttributes();
    metadata.insert(KPLMetadataModificationDateKey, QDateTime::currentDateTime());
    // For the search services: the text of every text storage, each once
    // however many frames it flows through, each followed by a space.
    QString textContent;
    // Storages holding Ab and Cd give "Ab Cd ": the space keeps the last word of one text from
    // running into the first of the next.
    for (const auto &storage : KPLTextFrameTypeHandler::textStoragesOfDocument(*model))
        textContent += storage->string() + QLatin1Char(' ');
    metadata.insert(QStringLiteral("kMDItemTextContent"), textContent);
    metadata.insert(VRNDocumentMetadataDomainIdentifierKey, model->documentDomainIdentifier());
    // Stored before the property list is written, so the archive carries the new metadata even
    // when the separate file cannot be made.
    model->setDocumentMetadataAttributes(metadata);
    platform::Error writeError;
    const QByteArray data =
        platform::PropertyList::write(metadata, platform::PropertyListFormat::XML, &writeError);
    if (data.isEmpty()) {
        platform::log(QStringLiteral("The search metadata was not written: %1")
                          .arg(writeError.localizedDescription()));
        (void)error;
        // The caller's error stays untouched, since the save goes on without this file.
        return nullptr;
    }
    return platform::FileWrapper::regularFile(data, MetadataName);
}

// Answers the archived model, or empty data with the error set. Callers need to test only for
// emptiness.
QByteArray MyDocumentLoader::structureData(platform::Error *error)
{
    showText(m_progress, loaderText(QStringLiteral("SaveDocumentStructureInfoText")), false);
    const std::shared_ptr<KPLDoc> model = m_document->model();
    QByteArray data;
    if (model) {
        // An exception from archiving ends here as an empty result, so the save fails with an
        // ordinary error and the old archive stays in the package.
        try {
            data = VRNKeyedArchiver::archivedDataWithRootObject(model, m_document);
        } catch (const std::exception &exception) {
            platform::log(QStringLiteral("The document could not be archived: %1")
                              .arg(QString::fromUtf8(exception.what())));
            data.clear();
        }
    }
    // A missing model, an exception and an empty archive all end in this one error; for an
    // exception, the details are in the log.
    if (data.isEmpty())
        platform::setError(error,
                           platform::Error::withDescription(
                               platform::PlatformErrorDomain, platform::FileWriteUnknownError,
                               QStringLiteral("The document could not be saved because its "
                                              "contents could not be written.")));
    return data;
}
