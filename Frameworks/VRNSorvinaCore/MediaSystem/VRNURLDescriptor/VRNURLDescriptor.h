#pragma once

#include "Foundation/Coding.h"
#include "Runtime/Object.h"

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QUrl>

#include <memory>
#include <mutex>

class VRNURLDescriptor;
using VRNURLDescriptorPtr = std::shared_ptr<VRNURLDescriptor>;

// What a comparison of two descriptors finds.
enum VRNURLDescriptorComparison : int {
    VRNURLDescriptorUnknown = 0,     // no fresh descriptor could be made
    VRNURLDescriptorOtherPath = 1,   // the paths differ
    VRNURLDescriptorUnchanged = 2,   // same path, same modification date
    VRNURLDescriptorDateChanged = 3, // same path, another modification date
};

// The address of a placed file with its creation and modification dates, as
// older documents stored it in each image or PDF content (key
// "_contentURLDescriptor"). Read so that such documents still open: a
// descriptor whose URL is no file URL hands it to the content's medium as its
// source URL. Archived under its class name with "_url", "_creationDate"
// and "_modificationDate"; no "version" key.
//
// A thumbnail for an image browser is made on first request: a placeholder
// at once, then a picture of the file (at most 300 x 300) decoded on a
// queue of at most two workers and set on the main thread, which raises
// imageVersion. The thumbnail and the sub-descriptors are guarded by the
// descriptor's lock.
class VRNURLDescriptor : public platform::Object, public platform::Coding
{
    PLATFORM_OBJECT(VRNURLDescriptor, platform::Object)

    VRNURLDescriptor() = default;

    // A null URL is an assertion failure; null when the file's dates cannot
    // be read.
    static VRNURLDescriptorPtr URLDescriptorForURL(const QUrl &url);
    static VRNURLDescriptorPtr emptyURLDescriptor();
    bool initWithURL(const QUrl &url);
    VRNURLDescriptorPtr copy() const;

    QUrl URL() const;
    QDateTime creationDate() const;
    QDateTime modificationDate() const;
    void setModificationDate(const QDateTime &date);

    bool isFileURL() const;
    QUrl fileURL() const;
    QString filePath() const;
    QString displayName() const;
    // Brings the modification date up to date: false without a URL and for
    // a file that is gone (the old date stays).
    bool update();
    VRNURLDescriptorComparison compareWithURLDescriptor(const VRNURLDescriptor &other) const;
    VRNURLDescriptorComparison currentState() const;

    // ---- Image browser item
    QString imageUID() const { return URL().toString(); }
    QString imageTitle() const { return displayName(); }
    QString imageSubtitle() const;
    quint64 imageVersion() const;
    QImage thumbnailImage();
    void setThumbnailImage(const QImage &image);

    // ---- Sub-descriptors
    QList<VRNURLDescriptorPtr> subDescriptors() const;
    void addSubDescriptor(const VRNURLDescriptorPtr &descriptor);
    void insertObjectInSubDescriptorsAtIndex(const VRNURLDescriptorPtr &descriptor, qint64 index);
    void removeObjectInSubDescriptorsAtIndex(qint64 index);

    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver &coder) override;

private:
    mutable std::recursive_mutex m_lock;
    QUrl m_url;
    QDateTime m_creationDate;
    QDateTime m_modificationDate;
    QImage m_thumbnail;
    bool m_thumbnailRequested = false;
    quint64 m_imageVersion = 0;
    QList<VRNURLDescriptorPtr> m_subDescriptors;
};
