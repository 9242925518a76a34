// Archiving a medium, and moving it into and out of the document package.

#include "VRNMediaProxy.h"

#include "DocumentSystem/VRNDocument/VRNDocument.h"
#include "DocumentSystem/VRNDocument/VRNPackageMediaFolder.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedArchiver.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedUnarchiver.h"
#include "DocumentSystem/VRNMediaManager/VRNMediaManager.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"
#include "Foundation/TypeIdentifier.h"
#include "Runtime/Exception.h"
#include "Runtime/Log.h"

#include <QFile>
#include <QFileInfo>

namespace {

// These strings are the archive's format: encodeWithCoder() and initWithCoder() share them, so a
// changed string makes values in existing archives unreadable under the new key.
const QString TypeKey = QStringLiteral("type");
const QString MediaUTIKey = QStringLiteral("mediaUTI");
const QString FileNameKey = QStringLiteral("fileName");
const QString BookmarkDataKey = QStringLiteral("bookmarkData");
const QString SourceURLKey = QStringLiteral("sourceURL");
const QString RegularFileContentsKey = QStringLiteral("regularFileContents");

using Guard = std::lock_guard<std::recursive_mutex>;

// The media folder of the type inside the package wrapper, made (with the
// folders above it) when the package has none yet.
platform::FileWrapperPtr mediaFolderWrapper(VRNDocument &document, const QString &uti,
                                            const platform::FileWrapperPtr &package)
{
    // An entry under the folder's name that is not a directory gives null, and embed() then
    // refuses instead of building a second folder beside it.
    if (const platform::FileWrapperPtr folder =
            document.directoryFileWrapperForMediaOfType(uti, package))
        return folder->isDirectory() ? folder : nullptr;
    // A type the document assigns to no directory goes into the image directory, so an unusual
    // medium still gets a place in the package.
    quint64 directory = document.directoryForMediaOfType(uti);
    if (directory == VRNDocumentNoDirectory)
        directory = VRNDocumentImageDirectory;
    return VRNPackageMediaFolder(package, directory);
}

} // namespace

// Moves an in-memory medium into the document package. The checks come before the proxy is
// touched, so a refusal is logged and returns false with type, name and wrapper as they were. On
// success the bytes belong to the package and the proxy keeps just the type and name needed to
// find them again.
bool VRNMediaProxy::embed()
{
    Guard guard(m_lock);
    // Returns false so that each refusal below is a single return; the message's placeholder is
    // filled with the proxy's description.
    const auto warn = [this](const QString &message) {
        platform::log(message.arg(description()));
        return false;
    };
    const auto owner = document();
    if (!owner)
        return warn(QStringLiteral("Warning: VRNMediaProxy cannot embed media in document as no "
                                   "document specified. Media proxy:%1)"));
    switch (m_type) {
    case VRNMediaProxyUnknownType:
        return warn(QStringLiteral("Warning: VRNMediaProxy cannot embed media of type "
                                   "VRNMediaProxyUnknownType %1"));
    case VRNMediaProxyEmbeddedType:
        return warn(QStringLiteral("Warning: VRNMediaProxy cannot embed media as it already has "
                                   "been embedded %1"));
    case VRNMediaProxyLinkType:
        return warn(QStringLiteral("Warning: VRNMediaProxy cannot embed media of type "
                                   "VRNMediaProxyLinkType %1"));
    case VRNMediaProxyInMemoryType:
        break;
    default:
        return warn(QStringLiteral("Warning: VRNMediaProxy cannot embed media as it supports "
                                   "embedding for VRNMediaProxyInMemoryType type only %1"));
    }
    // The type decides the folder, here and in later lookups: an entry stored without one could
    // not be found again.
    if (m_mediaUTI.isEmpty())
        return warn(QStringLiteral("Warning: VRNMediaProxy cannot embed media as UTI of media is "
                                   "unknown %1"));
    // Lookups accept a plain file name only, so a name that safeFileName() empties is refused
    // before anything is stored.
    if (safeFileName(m_embeddedFileName).isEmpty())
        return warn(QStringLiteral("Warning: VRNMediaProxy cannot embed media of as preferred "
                                   "file name of media is unknown %1"));
    if (!m_inMemoryWrapper)
        return warn(QStringLiteral("Warning: VRNMediaProxy cannot embed media as no file wrapper "
                                   "is available %1"));
    const platform::FileWrapperPtr package = owner->documentFileWrapper();
    if (!package || !package->isDirectory())
        return warn(QStringLiteral("Warning: VRNMediaProxy cannot embed media because document "
                                   "directory file wrapper is not available %1"));
    const platform::FileWrapperPtr folder = mediaFolderWrapper(*owner, m_mediaUTI, package);
    if (!folder)
        return warn(QStringLiteral("Warning: VRNMediaProxy cannot embed media document because "
                                   "destination directory file wrapper is not available %1"));
    // The wrapper may have come without a usable name of its own; it takes the proxy's, which was
    // checked above, because the package files the entry by it.
    if (safeFileName(m_inMemoryWrapper->preferredFilename()).isEmpty()) {
        platform::log(QStringLiteral("Warning: No preferred file name for file wrapper found. "
                                     "Fixed. Name is:%1. Affected media proxy:%2")
                          .arg(m_embeddedFileName, description()));
        m_inMemoryWrapper->setPreferredFilename(m_embeddedFileName);
    }
    // Copies of a proxy share its in-memory wrapper, and a wrapper lives in
    // one folder only: the package gets a wrapper of its own.
    const platform::FileWrapperPtr wrapper = platform::FileWrapper::regularFile(
        m_inMemoryWrapper->regularFileContents(), m_inMemoryWrapper->preferredFilename());
    // A wrapper made from bytes does not carry the old wrapper's date, so the date is passed on by
    // hand.
    wrapper->setModificationDate(m_inMemoryWrapper->modificationDate());
    // The folder answers with the name it really used, which can differ from the one asked for.
    // The proxy must adopt it, since fileWrapperForEmbeddedMediaFoundIn() looks the entry up by
    // exactly that name.
    const QString name = folder->addFileWrapper(wrapper);
    if (name != m_embeddedFileName) {
        willChangeValueForKey(QStringLiteral("embeddedFileName"));
        m_embeddedFileName = name;
        didChangeValueForKey(QStringLiteral("embeddedFileName"));
    }
    // The type changes after the entry is in the folder. Dropping the in-memory wrapper releases
    // this proxy's reference alone; copies that share it keep their medium.
    m_type = VRNMediaProxyEmbeddedType;
    m_inMemoryWrapper.reset();
    return true;
}

// Takes the medium out of the package and back into memory. Call it on an embedded proxy only, as
// its callers check: for another type the lookup finds nothing and the medium would be replaced by
// the invalid-media picture. A lost entry therefore still returns true; false means that even that
// picture could not be read, and then nothing has changed.
bool VRNMediaProxy::unembed()
{
    Guard guard(m_lock);
    platform::FileWrapperPtr folder;
    const platform::FileWrapperPtr entry = fileWrapperForEmbeddedMediaFoundIn(&folder);
    // The bytes are fetched while the entry is still in its folder. An entry with no bytes is
    // handled below just like a missing one.
    QByteArray contents = entry ? entry->regularFileContents() : QByteArray();
    QString name = entry ? entry->preferredFilename() : QString();
    if (name.isEmpty() && entry)
        name = entry->filename();
    if (contents.isEmpty()) {
        // A file that is gone becomes the invalid-media picture, so the
        // content still shows that something is missing.
        const QString imagePath = invalidMediaImageFilePath();
        QFile file(imagePath);
        if (imagePath.isEmpty() || !file.open(QIODevice::ReadOnly))
            return false;
        contents = file.readAll();
        name = QFileInfo(imagePath).fileName();
        // The identity becomes the picture's URL, so proxies that lost their media this way share
        // one UUID, and the type must follow the new bytes.
        m_uuid = QUrl::fromLocalFile(imagePath).toString();
        m_mediaUTI = platform::TypeIdentifier::identifierForPath(imagePath);
    }
    auto wrapper = platform::FileWrapper::regularFile(contents, name);
    if (entry)
        wrapper->setModificationDate(entry->modificationDate());
    m_inMemoryWrapper = wrapper;
    m_type = VRNMediaProxyInMemoryType;
    // The entry leaves the package last, once the proxy holds the bytes itself. The lookup fills
    // the folder only when it also found the entry.
    if (folder && entry)
        folder->removeFileWrapper(entry);
    return true;
}

// Writes the medium either as a reference (an entry in the package, or a link) or with its bytes
// inline. Although const, it can turn an in-memory proxy into an embedded one, because saving is
// the moment its bytes move into the package.
void VRNMediaProxy::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    PLATFORM_ASSERT(coder.allowsKeyedCoding(),
                    QStringLiteral("Invalid parameter not satisfying: [coder allowsKeyedCoding] "
                                   "== YES"));
    auto *self = const_cast<VRNMediaProxy *>(this);
    Guard guard(m_lock);
    auto *archiver = dynamic_cast<VRNKeyedArchiver *>(&coder);
    // Inline bytes are the starting assumption; the cases below switch to a reference only where
    // the reader can follow one.
    VRNMediaProxyType written = VRNMediaProxyInMemoryType;
    bool inline_ = true;
    if (archiver) {
        const auto owner = std::dynamic_pointer_cast<VRNDocument>(archiver->document());
        PLATFORM_ASSERT(owner != nullptr, QStringLiteral("Cannot encode. No document specified!"));
        // A pasteboard archive keeps the inline default, so what is pasted does not depend on this
        // document's package.
        if (!archiver->isEncodingForPasteboard()) {
            switch (m_type) {
            case VRNMediaProxyInMemoryType: {
                // The medium goes into the package under the document being
                // written. When that fails, the bytes are written inline, so
                // the archive never names a file the package does not hold.
                const auto previous = m_document.lock();
                // embed() works on the package of m_document, so the document being written is put
                // there for the call.
                self->m_document = owner;
                if (self->embed()) {
                    written = VRNMediaProxyEmbeddedType;
                    inline_ = false;
                } else {
                    platform::log(QStringLiteral("Warning: VRNMediaProxy could not convert proxy "
                                                 "to VRNMediaProxyEmbeddedType while encoding. "
                                                 "Media Proxy:%1")
                                      .arg(description()));
                }
                // A proxy that belonged to a document goes back to it; one that had none stays
                // with the document just written.
                if (previous)
                    self->m_document = previous;
                break;
            }
            case VRNMediaProxyEmbeddedType:
                // The entry is already in the package, so the type and the file name are enough to
                // find it.
                written = VRNMediaProxyEmbeddedType;
                inline_ = false;
                break;
            case VRNMediaProxyLinkType:
                written = VRNMediaProxyLinkType;
                inline_ = false;
                break;
            // An unknown type is written as an in-memory medium; data() gives no bytes for it, so
            // the archive holds an empty content.
            default:
                platform::log(QStringLiteral("Warning: VRNMediaProxy did not know how to encode. "
                                             "Using data as fallback."));
                break;
            }
        }
    } else {
        platform::log(
            QStringLiteral("Warning: VRNMediaProxy did not know how to encode. Using data as "
                           "fallback."));
    }
    if (inline_)
        coder.encodeBytes(data(), RegularFileContentsKey);
    // The type written is the form chosen above, not m_type: an embedded medium on the pasteboard
    // is archived as in-memory, which sends the reader to the inline bytes.
    coder.encodeInt64(qint64(written), TypeKey);
    coder.encodeString(m_mediaUTI, MediaUTIKey);
    // This has to follow embed(), which may have changed the name to the one the package uses.
    coder.encodeString(m_embeddedFileName, FileNameKey);
    if (!m_bookmarkData.isEmpty())
        coder.encodeBytes(m_bookmarkData, BookmarkDataKey);
    if (m_sourceURL.isValid())
        coder.encodeString(m_sourceURL.toString(), SourceURLKey);
}

// Lets a pasted medium be replaced by one the document already has. The UUID is not archived: with
// a bookmark it is the source file's URL, so a medium from the same file can be found, while
// without one it is newly made. Null keeps the decoded proxy.
platform::ObjectPtr VRNMediaProxy::replacementAfterDecoding(VRNKeyedUnarchiver &coder)
{
    const auto owner = std::dynamic_pointer_cast<VRNDocument>(coder.document());
    if (!coder.isDecodingFromPasteboard() || !owner || !owner->mediaManager())
        return nullptr;
    const auto known = owner->mediaManager()->mediaProxyForUUID(UUID());
    return known.get() == this ? nullptr : known;
}

// Reads the plain fields first, because the lookups for each type depend on the name, type
// identifier and bookmark. A medium that cannot be found does not fail the decoding; it shows in
// the media state instead.
bool VRNMediaProxy::initWithCoder(platform::KeyedUnarchiver &coder)
{
    // Another kind of unarchiver leaves the owner null, and an embedded medium then has no package
    // to be found in.
    std::shared_ptr<VRNDocument> owner;
    if (auto *unarchiver = dynamic_cast<VRNKeyedUnarchiver *>(&coder)) {
        owner = std::dynamic_pointer_cast<VRNDocument>(unarchiver->document());
        PLATFORM_ASSERT(owner != nullptr, QStringLiteral("Cannot decode. No document specified!"));
    }
    Guard guard(m_lock);
    m_document = owner;
    const qint64 archivedType = coder.decodeInt64(TypeKey);
    m_mediaUTI = coder.decodeString(MediaUTIKey);
    // A name that is no plain file name is kept for display but never used
    // to find a file: the medium is then missing.
    m_embeddedFileName = coder.decodeString(FileNameKey);
    m_bookmarkData = coder.decodeBytes(BookmarkDataKey);
    const QString source = coder.decodeString(SourceURLKey);
    if (!source.isEmpty())
        m_sourceURL = QUrl(source);

    switch (archivedType) {
    case VRNMediaProxyInMemoryType: {
        m_type = VRNMediaProxyInMemoryType;
        // Without inline bytes the wrapper stays null, and updateMediaState() reports the medium
        // as missing.
        if (coder.containsValueForKey(RegularFileContentsKey)) {
            // The name is cut to its last part: "a/b.png" becomes "b.png", while ".." leaves
            // nothing and becomes "Untitled".
            QString name = safeFileName(m_embeddedFileName);
            if (name.isEmpty())
                name = QStringLiteral("Untitled");
            m_embeddedFileName = name;
            const QByteArray contents = coder.decodeBytes(RegularFileContentsKey);
            m_inMemoryWrapper = platform::FileWrapper::regularFile(contents, name);
            readImagePropertiesFromData(contents, false);
        }
        break;
    }
    case VRNMediaProxyLinkType: {
        // An unreachable file marks the medium missing; the document still
        // opens.
        m_type = VRNMediaProxyLinkType;
        // The bookmark must be resolved before the stale flag is tested, because resolving is what
        // sets the flag.
        const QUrl url = resolvedBookmarkURL();
        if (url.isValid() && !m_bookmarkIsStale) {
            updateImagePropertiesWithContentChanged(false);
            updateMediaPropertiesFromURL(url);
            updateImageResourcesOfFileURL(url);
        }
        break;
    }
    case VRNMediaProxyEmbeddedType: {
        m_type = VRNMediaProxyEmbeddedType;
        // A package on disk is read through its file; otherwise the entry in the package's wrapper
        // supplies the same properties.
        const QUrl url = embeddedFileURL();
        if (url.isValid()) {
            updateImagePropertiesWithContentChanged(false);
            updateMediaPropertiesFromURL(url);
            updateImageResourcesOfFileURL(url);
        } else if (const platform::FileWrapperPtr entry = fileWrapperForEmbeddedMedia()) {
            readImagePropertiesFromData(entry->regularFileContents(), false);
            updateMediaPropertiesFromWrapper(entry);
        }
        break;
    }
    default:
        m_type = VRNMediaProxyUnknownType;
        break;
    }
    // Opening a document decodes no picture: the thumbnail waits until it
    // is asked for, and the screen draws previews made off the main thread.
    m_thumbnailPending = m_type != VRNMediaProxyUnknownType;
    // Only a source file that can be reached is watched.
    if (!m_bookmarkData.isEmpty() && hasAccessibleBookmark())
        registerAsFilePresenter();
    // Both updates need the document to find an embedded medium, so they run before it is let go
    // below.
    updateMediaState();
    updateMediaWarnings();
    // The document was set for the lookups above only. hasBeenAddedToDocument() connects the proxy
    // for good when it joins the document's media.
    m_document.reset();
    return true;
}
