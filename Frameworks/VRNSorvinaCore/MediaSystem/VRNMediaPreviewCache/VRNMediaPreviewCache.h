#pragma once

#include <QHash>
#include <QImage>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>

class VRNMediaProxy;

// Screen previews of media: pictures decoded at the size a view shows them,
// off the main thread, and kept within a memory budget. Bitmaps made from
// the document (its thumbnails, exported pictures) take pictures at their
// own resolution from here too; PDF output and printing use the media's
// full data. A picture is never decoded whole for a preview.
//
// A preview is made at the next power of two at or above the asked long
// side (so zooming reuses it) and never larger than the picture; a medium
// whose data version changes gets new previews. When the previews pass the
// budget, the ones used longest ago go first.
//
// Threads: ask from the main thread; decoding runs on a queue of two
// workers and the completion runs on the main thread. The cache's state is
// guarded by its lock. The cache holds media weakly while it decodes them.
class VRNMediaPreviewCache
{
public:
    using Completion = std::function<void(const QImage &preview)>;

    explicit VRNMediaPreviewCache(qint64 budgetBytes = 256ll * 1024 * 1024);
    ~VRNMediaPreviewCache();
    VRNMediaPreviewCache(const VRNMediaPreviewCache &) = delete;
    VRNMediaPreviewCache &operator=(const VRNMediaPreviewCache &) = delete;

    // The process's cache of screen previews.
    static VRNMediaPreviewCache &sharedCache();

    // The cached preview of at least that long side, or a null image; when
    // there is none, one is decoded and the completion gets it (a null image
    // when the medium gives no picture). A long side of 0 or less asks for
    // nothing.
    QImage previewForMediaProxy(const std::shared_ptr<VRNMediaProxy> &proxy, int longSide,
                                const Completion &completion);

    // For output into a bitmap: the cached preview of at least that long
    // side, else one decoded now on the calling thread (and cached); a null
    // image when the medium gives no picture.
    QImage previewForOutput(const std::shared_ptr<VRNMediaProxy> &proxy, int longSide);

    qint64 budget() const;
    void setBudget(qint64 bytes);
    qint64 usedBytes() const;
    int count() const;
    void removeAllPreviews();

private:
    struct Entry
    {
        QString key;
        QImage image;
    };
    struct Shared;
    void insert(const QString &key, const QImage &image);
    void trimToBudget();

    std::shared_ptr<Shared> m_shared;
};
