#pragma once

#include "Views/VRNDocumentItemImageView/VRNDocumentItemImageViewDataSource.h"

#include "Runtime/Object.h"

#include <QImage>
#include <QVariant>

class KPLObject;
class KPLRepresentation;

// The value of a document item image view: an image as it stands, or a
// document item (a KPLObject) that it turns into an image through the data
// source's document view. A representation gives the picture of its view
// tree (its drawn extent, top-left at the image's top-left, in points);
// any other item gives none. Main thread.
class VRNDocumentItemImageCell : public platform::Object
{
    PLATFORM_OBJECT(VRNDocumentItemImageCell, platform::Object)

    VRNDocumentItemImageCell() = default;

    // The item when one was given, else the plain value.
    QVariant objectValue() const;
    void setObjectValue(const QVariant &value);
    // What the view shows.
    QImage image() const { return m_image; }

    // Held weakly.
    std::shared_ptr<VRNDocumentItemImageViewDataSource> dataSource() const
    {
        return m_dataSource.lock();
    }
    void setDataSource(const std::shared_ptr<VRNDocumentItemImageViewDataSource> &source)
    {
        m_dataSource = source;
    }

    // Device pixels per point of the pictures drawn.
    static constexpr double PixelsPerPoint = 2;

private:
    QImage imageForItem(const std::shared_ptr<KPLObject> &item) const;

    std::shared_ptr<KPLObject> m_documentItem;
    QVariant m_plainValue;
    QImage m_image;
    std::weak_ptr<VRNDocumentItemImageViewDataSource> m_dataSource;
};
