#pragma once

#include "Foundation/VRNObservableObject/VRNObservableObject.h"

#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedUnarchiver.h"

#include "Categories/QORDeepObjectCopyingProtocol.h"

#include "Foundation/Coding.h"
#include "Foundation/FileWrapper.h"
#include "Geometry/BezierPath.h"
#include "Geometry/Size.h"
#include "Runtime/Error.h"

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QUrl>
#include <QVariantMap>

#include <memory>
#include <mutex>

class VRNDocument;
namespace platform {
class OperationQueue;
} // namespace platform

// How a proxy keeps its medium (archived numbers).
enum VRNMediaProxyType : quint64 {
    VRNMediaProxyUnknownType = 0,
    VRNMediaProxyEmbeddedType = 1, // a file of the document package's media folder
    VRNMediaProxyLinkType = 2,     // an outside file, through a file reference
    VRNMediaProxyInMemoryType = 3, // bytes held until the document is saved
};

// mediaState values.
constexpr quint64 VRNMediaStateAvailable = 0;
constexpr quint64 VRNMediaStateMissing = quint64(-1);

// mediaWarnings bits.
enum : quint64 {
    VRNMediaWarningSourceChanged = 1, // an embedded or in-memory medium differs from its source
};

// Media property keys, in this order.
extern const QStringList VRNMediaProperties;
extern const QString VRNMediaPropertyFileName;         // "FileName"
extern const QString VRNMediaPropertyFileSize;         // "FileSize"
extern const QString VRNMediaPropertyFileUTI;          // "FileUTI"
extern const QString VRNMediaPropertyOriginalFilePath; // "OriginalFilePath"
extern const QString VRNMediaPropertyImageProperties;  // "CGImageProperties"
extern const QString VRNMediaPropertyModificationDate; // "ModificationDate"
extern const QString VRNMediaPropertyCreationDate;     // "CreationDate"
// Keys inside "CGImageProperties".
extern const QString VRNImagePropertyPixelWidth;  // "PixelWidth"
extern const QString VRNImagePropertyPixelHeight; // "PixelHeight"
extern const QString VRNImagePropertyDPIWidth;    // "DPIWidth"
extern const QString VRNImagePropertyDPIHeight;   // "DPIHeight"
extern const QString
    VRNImagePropertyColorModel; // "ColorModel": "RGB" or "Gray" (the decoded picture)
// The image shown for a medium that cannot be read: a resource of the
// framework's bundle.
extern const QString VRNInvalidMediaImage; // "InvalidMediaImage.pdf"
// Image resource key of the picture editor's paths: a list of maps with
// "Path" (platform::BezierPath) and "Name" (string).
extern const QString VRNMediaProxyPathsResource; // "Paths"

// One media file, an image or a PDF, used by the contents of image and PDF
// frames. Proxies with the same UUID are the same medium; the UUID of a proxy
// made from a file is that file's URL.
//
// The medium is embedded in the document package ("Contents/Resources/Images"
// or ".../PDFs"), linked to an outside file, or held in memory until the
// document is saved: the keyed archiver of a document embeds in-memory media
// into the package wrapper as it encodes them. A medium that cannot be
// embedded is written inline (its bytes in the archive), so an archive never
// names a file its package does not hold.
//
// File references: the platform has no persistent file references, so a
// "bookmark" is the file's absolute URL with its type, kept as bytes. It
// resolves while a file is at that place; a file that is gone reads as a
// stale reference and the medium as missing.
//
// Names: the embedded file name is always one path component: a name with a
// folder is cut to its last component, and "", ".", ".." or a name holding a
// NUL are replaced by a new name. An archived name that is no plain file
// name, or a file that resolves outside the package (through linked
// folders), leaves the medium missing: a document never reads or writes
// outside its package through a medium. A linked file that cannot be
// reached marks the medium missing; the document still opens.
//
// Ownership: the proxy holds its document weakly (the document's model owns
// the contents that own the proxy). The usage counter counts the contents of
// that one document that hold the proxy.
//
// Threads: the state is guarded by a recursive lock on the proxy; the image
// resources have a lock of their own. Announcements (dataVersion,
// mediaState ...) go out on the thread that makes the change.
class VRNMediaProxy : public VRNObservableObject,
                      public platform::Coding,
                      public QORDeepObjectCopyingProtocol,
                      public VRNDecodingReplacement
{
    PLATFORM_OBJECT(VRNMediaProxy, VRNObservableObject)

    VRNMediaProxy() = default;
    ~VRNMediaProxy() override;

    // ---- Creation (each makes an in-memory proxy)
    // The name defaults to a new UUID; a name without extension gets the
    // type's preferred one. Null with the error when the source file cannot
    // be referenced.
    static std::shared_ptr<VRNMediaProxy>
    proxyWithData(const QByteArray &data, const QString &proposedFileName, const QString &fileUTI,
                  const QUrl &sourceURL, platform::Error *error);
    // The wrapper must have a preferred file name (assertion "No preferred
    // file name specified!").
    static std::shared_ptr<VRNMediaProxy>
    proxyWithFileWrapper(const platform::FileWrapperPtr &wrapper, const QString &fileUTI,
                         const QUrl &sourceURL, platform::Error *error);
    // A file URL whose type can be read; null with the error otherwise.
    static std::shared_ptr<VRNMediaProxy> proxyWithURL(const QUrl &url, platform::Error *error);

    // A copy shares the in-memory wrapper and the document; it has no UUID,
    // thumbnail, image resources or caches yet, and counts as missing.
    std::shared_ptr<VRNMediaProxy> copy() const;
    platform::ObjectPtr copyWithZone(void *zone, QORReferenceTable &refTable, QORCopySpec copySpec,
                                     QORCopySpec subCopySpec) override;
    QORCopySpec copySpec(QORCopySpec spec) override { return spec == 3 ? 1 : spec; }

    // ---- Identity and versions
    QString UUID() const;
    quint64 dataVersion() const { return m_dataVersion; }
    void increaseDataVersion();
    quint64 mediaWarnings() const { return m_mediaWarnings; }
    void addMediaWarnings(quint64 warnings);
    void removeMediaWarnings(quint64 warnings);
    void removeAllMediaWarnings() { removeMediaWarnings(~quint64(0)); }
    quint64 mediaState() const { return m_mediaState; }
    bool isMissing() const { return m_mediaState == VRNMediaStateMissing; }

    // ---- Accessors
    VRNMediaProxyType type() const { return m_type; }
    QString mediaUTI() const { return guarded(m_mediaUTI); }
    void setMediaUTI(const QString &uti) { assignGuarded(m_mediaUTI, uti); }
    QUrl sourceURL() const { return guarded(m_sourceURL); }
    void setSourceURL(const QUrl &url) { assignGuarded(m_sourceURL, url); }
    QString embeddedFileName() const { return guarded(m_embeddedFileName); }
    QByteArray bookmarkData() const { return guarded(m_bookmarkData); }
    QVariantMap mediaProperties() const { return guarded(m_mediaProperties); }
    // A small picture of the medium (at most 128 pixels on its long side).
    // A medium read from a document decodes it when it is first asked for.
    QImage thumbnail() const;
    // The thumbnail when it has been decoded; null otherwise (never decodes).
    QImage decodedThumbnail() const { return guarded(m_thumbnail); }
    std::shared_ptr<VRNDocument> document() const { return m_document.lock(); }
    void setDocument(const std::shared_ptr<VRNDocument> &document);
    quint64 usageCounter() const { return m_usageCounter; }

    // ---- The medium
    // The display name: the embedded or linked file's name, or one of
    // "!Untitled!", "!Invalid URL!", "!Bookmark is stale!", "[???]",
    // "!Invalid file name!".
    QString fileName() const;
    QUrl fileURL() const;
    // Connects the medium to another file: an embedded medium leaves the
    // package, the file is read at once and becomes the in-memory medium.
    // False (and logged) when it cannot.
    bool setFileURL(const QUrl &url, platform::Error *error = nullptr);
    // The medium's bytes; empty when there are none.
    QByteArray data() const;
    void setData(const QByteArray &data);
    void setFileWrapper(const platform::FileWrapperPtr &wrapper);
    platform::FileWrapperPtr fileWrapper() const;
    platform::FileWrapperPtr fileWrapperForInMemoryData() const;
    platform::FileWrapperPtr fileWrapperForEmbeddedMedia() const;
    // The package entry of an embedded medium and the folder that holds it.
    platform::FileWrapperPtr
    fileWrapperForEmbeddedMediaFoundIn(platform::FileWrapperPtr *folder) const;
    // The embedded file on disk, when the package and the file are there.
    QUrl embeddedFileURL(platform::Error *error = nullptr) const;

    // ---- Pasteboard writing: the proxy writes itself as its file, so a
    // file manager or another program can take the medium's file.
    // The file URL type ("public.file-url") for an embedded medium whose
    // file is found and for a link that resolves; empty otherwise.
    QStringList writableTypesForPasteboard() const;
    // For the file URL type, the file's URL as a URI list line; invalid for
    // any other type or without a file.
    QVariant pasteboardPropertyListForType(const QString &type) const;
    platform::FileWrapperPtr fileWrapperForBookmark(platform::Error *error) const;
    // Refreshes an embedded medium from its source file.
    bool updateFileWrapperForBookmark(const platform::FileWrapperPtr &wrapper,
                                      platform::Error *error);
    // The picture of an image medium, decoded now; the invalid-media image
    // for an unknown proxy or bytes that give no picture; null when there
    // are no bytes.
    QImage createImage(platform::Error *error = nullptr);
    // Why the picture of an image medium cannot be used, as found when its
    // properties were last read: it claims more pixels than the picture
    // budget, or its data cannot be decoded. Null when it can be drawn (and
    // for media that are no pictures).
    platform::Error pictureError() const;

    // ---- File references
    bool hasBookmark() const { return !bookmarkData().isEmpty(); }
    bool bookmarkIsStale() const;
    QUrl resolvedBookmarkURL();
    void invalidateResolvedBookmarkURL();
    bool hasAccessibleBookmark();

    // ---- Properties
    void updateMediaProperties();
    void updateImagePropertiesWithContentChanged(bool updateThumbnail);
    QVariant valueForMediaProperty(const QString &key) const;
    qint64 pixelWidth() const;
    qint64 pixelHeight() const;
    double DPIWidth() const;
    double DPIHeight() const;
    QString colorModel() const;
    // An image at 300 pixels per inch, in points; anything else keeps the
    // proposed size.
    platform::Size preferredSizeWithProposedSize(const platform::Size &size) const;
    bool supportsFiltering() const;
    bool supportsColorProfile() const;

    // ---- Image resources
    QVariant imageResourceForKey(const QString &key) const;
    void setImageResource(const QVariant &value, const QString &key);
    void removeImageResourceForKey(const QString &key);
    void removeAllImageResources();
    // The picture editor's paths of the medium's file (kept under "Paths").
    void updateImageResources();
    void updateImageResourcesOfFileURL(const QUrl &url);
    qint64 numberOfClippingPaths() const;
    QString nameOfClippingPathAtIndex(qint64 index) const;
    // Empty (no elements) when there is no such path.
    platform::BezierPath clippingPathAtIndex(qint64 index) const;

    // ---- Caches (objects made from the medium; dropped with invalidate)
    QVariant cachedObjectForKey(const QString &key) const;
    void setCachedObjectForKey(const QVariant &object, const QString &key);
    void invalidateCachedObjectForKey(const QString &key);
    void invalidateAllCaches();

    // ---- Document membership (called by the content type handlers)
    void hasBeenAddedToDocument(const std::shared_ptr<VRNDocument> &document);
    void willBeRemovedFromDocument(const std::shared_ptr<VRNDocument> &document);
    // Null: the content left every document model; an embedded medium
    // leaves the package of its document (one that is gone keeps it).
    void willMoveToDocumentModel(const platform::ObjectPtr &model);
    void didMoveToDocumentModel() {}

    // In memory -> embedded (into the document's package wrapper) and
    // embedded -> in memory; false (and logged) for anything else.
    bool convertToType(VRNMediaProxyType newType, platform::Error *error = nullptr);

    // ---- File change notices (the linked or source file)
    // Watching the file: changes arrive as presentedItemDidChange, a file
    // that goes as presentedItemDidMoveToURL, both on the main thread. A
    // proxy made from a file or decoded with a valid reference presents it
    // until it goes.
    void registerAsFilePresenter();
    void unregisterAsFilePresenter();
    void presentedItemDidChange();
    void presentedItemDidMoveToURL(const QUrl &url);
    QUrl presentedItemURL();
    bool presentedItemMarkedAsChanged() const { return m_presentedItemMarkedAsChanged; }

    // The queue of the proxy's own background work, made on first use;
    // work added holds the proxy weakly. The file presenter's queue is the
    // same one.
    platform::OperationQueue &operationQueue();
    platform::OperationQueue &presentedItemOperationQueue() { return operationQueue(); }
    void cancelAllOperations();

    // ---- Model change notifications
    // The document when it provides notification centres, else the
    // application when it does; null otherwise.
    platform::ObjectPtr modelChangeNotificationCenterProvider() const;
    // Posted with the proxy as object on the provider's centre (not while
    // its undo manager undoes or redoes) and, always, through its lazy
    // queue; logged without a provider.
    void postModelChangeNotificationWithName(const QString &name, const QVariantMap &userInfo);

    // ---- Observation and coding
    QSet<QString> observableKeyPaths() const override;
    static QString presentablePropertyNameForKey(const QString &key);
    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver &coder) override;
    // Pasted into a document that already has this medium: the document's
    // proxy stands for the pasted one.
    platform::ObjectPtr replacementAfterDecoding(VRNKeyedUnarchiver &coder) override;

    // A single path component usable as a file name inside the package, or
    // empty when the name cannot be one ("", ".", "..", a NUL).
    static QString safeFileName(const QString &name);
    // The file reference of a file URL, and its resolution (stale when no
    // file is at its place).
    static QByteArray bookmarkDataForURL(const QUrl &url, platform::Error *error);
    static QUrl URLByResolvingBookmarkData(const QByteArray &data, bool *isStale);
    // The invalid-media picture's file (its drawn form when there is no PDF);
    // empty, with a log line, when the bundle does not hold it.
    static QString invalidMediaImageFilePath();
    // Waits until the comparisons of embedded media with their source files
    // that have been asked for are done (their answers then wait for the
    // main thread's next turn).
    static void waitForSourceComparisons();

private:
    QUrl pasteboardFileURL() const;
    // A field read or written under the proxy's lock.
    template <typename T> T guarded(const T &field) const
    {
        std::lock_guard guard(m_lock);
        return field;
    }
    template <typename T> void assignGuarded(T &field, const T &value)
    {
        std::lock_guard guard(m_lock);
        field = value;
    }
    void initAsInMemory(const platform::FileWrapperPtr &wrapper, const QString &fileUTI);
    // setData and setFileWrapper: an embedded medium leaves the package
    // first; a link refuses (logged, naming what was to be set).
    void replaceMedium(const platform::FileWrapperPtr &wrapper, const QString &what);
    bool embed();
    bool unembed();
    void updateMediaState();
    // Compares an embedded medium with its source file later, on a worker
    // (the source is outside input: only a regular file is read, never past
    // the embedded copy's size); the warning follows on the main thread.
    void updateMediaWarnings();
    void updateMediaPropertiesFromURL(const QUrl &url);
    void updateMediaPropertiesFromWrapper(const platform::FileWrapperPtr &wrapper);
    void readImagePropertiesFromData(const QByteArray &data, bool updateThumbnail);
    void setMediaStateNotifying(quint64 state);
    void setBookmarkIsStaleNotifying(bool stale);
    void mergeMediaProperties(const QVariantMap &properties);
    platform::FileWrapperPtr packageWrapper() const;

    mutable std::recursive_mutex m_lock;
    mutable QString m_uuid;
    VRNMediaProxyType m_type = VRNMediaProxyUnknownType;
    QString m_mediaUTI;
    QString m_embeddedFileName;
    QByteArray m_bookmarkData;
    QUrl m_sourceURL;
    QVariantMap m_mediaProperties;
    mutable std::mutex m_imageResourcesLock;
    QVariantMap m_imageResources;
    QHash<QString, QVariant> m_caches;
    QUrl m_resolvedBookmarkURL;
    bool m_bookmarkResolved = false; // resolved once since the last invalidation
    bool m_bookmarkIsStale = true;
    platform::FileWrapperPtr m_inMemoryWrapper;
    std::weak_ptr<VRNDocument> m_document;
    quint64 m_usageCounter = 0;
    quint64 m_dataVersion = 0;
    mutable QImage m_thumbnail;
    platform::Error m_pictureError;
    // Read from a document: the thumbnail is decoded on first request.
    mutable bool m_thumbnailPending = false;
    quint64 m_mediaState = VRNMediaStateMissing;
    bool m_presentedItemMarkedAsChanged = false;
    bool m_presenting = false;
    quint64 m_mediaWarnings = 0;
    std::shared_ptr<platform::OperationQueue> m_operationQueue;
};

using VRNMediaProxyPtr = std::shared_ptr<VRNMediaProxy>;
