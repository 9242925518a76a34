#pragma once

#include "Entities/QORURLEntity/QORURLEntity.h"

#include "Runtime/Error.h"

#include <QDateTime>
#include <QImage>
#include <QSize>

#include <functional>
#include <mutex>

namespace platform {
class OperationQueue;
}

class QORFileURLEntity;
using QORFileURLEntityPtr = std::shared_ptr<QORFileURLEntity>;

// A tree node for a file or folder on disk: reads its facts from the file
// system, renames the file, and makes a preview image in the background.
class QORFileURLEntity : public QORURLEntity
{
    PLATFORM_OBJECT(QORFileURLEntity, QORURLEntity)

    // Requires a file URL (an assertion failure otherwise).
    explicit QORFileURLEntity(const QUrl &fileURL);
    QORFileURLEntity() = default; // for decoding

    void init() override;

    QUrl fileURL() const { return isFileURL() ? URL() : QUrl(); }
    QString filePath() const;
    QString filename() const;
    QString localizedFilename() const { return filename(); }
    QString displayName() const override;
    bool isDirectory() const;
    bool isPackage() const;
    bool hasHiddenExtension() const;
    quint64 filesize() const;
    QString fileUTI() const;
    QString abbreviatedPath() const;
    QDateTime lastOpenDate() const;
    QDateTime creationDate() const;
    QDateTime modificationDate() const;

    bool isLeaf() const override;

    // newName is without extension; files keep their present extension.
    bool canRenameWithName(const QString &newName) const;
    bool renameWithName(const QString &newName, platform::Error *error = nullptr);

    // Image-browser item.
    QString imageUID() const { return filePath(); }
    QString imageTitle() const { return title(); }
    QString imageSubtitle() const;
    bool isSelectable() const { return true; }

    // The preview: asking starts a background preview once; until it is done
    // the answer is the 48-point file icon.
    QImage thumbnailImage();
    void setThumbnailImage(const QImage &image);
    bool thumbnailImageLoading() const;
    quint64 imageVersion() const;

    std::function<bool(const QORFileURLEntity &)> entityValidator() const { return m_validator; }
    void setEntityValidator(std::function<bool(const QORFileURLEntity &)> validator)
    {
        m_validator = std::move(validator);
    }

    QString description() const override;
    QORURLEntityPtr copy() const override;
    bool initWithCoder(platform::KeyedUnarchiver &coder) override;

    // The resource keys callers prefetch when listing folders.
    static QStringList attributeKeys();
    // The queue the previews are made on (at most two at a time).
    static platform::OperationQueue &sharedOperationQueue();

    // A preview no larger than maxSize: the image in the file, else the file
    // icon at maxSize; a null image for a URL that is not a file URL.
    static QImage imageWithPreviewOfFileURL(const QUrl &url, const QSize &maxSize, bool asIcon);
    // The generic icon of the file at the given size.
    static QImage iconForFile(const QString &path, const QSize &size);

private:
    QString renameCandidate(const QString &newName) const;
    void loadThumbnailImage();
    void endImageLoading(const QImage &image);

    mutable std::recursive_mutex m_imageLock;
    QImage m_thumbnailImage;
    bool m_thumbnailImageLoading = false;
    quint64 m_imageVersion = 0;
    std::function<bool(const QORFileURLEntity &)> m_validator;
};
