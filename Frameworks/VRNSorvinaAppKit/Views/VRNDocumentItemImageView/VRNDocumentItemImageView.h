#pragma once

#include "Views/VRNDocumentItemImageView/VRNDocumentItemImageCell.h"

#include "Interface/ImageView.h"

// An image view whose value may be a document item (a frame or shape
// representation) instead of an image: its cell draws the item through the
// document view its data source supplies, and the view shows that picture.
// Editors bind it straight to a model object.
class VRNDocumentItemImageView : public platform::ImageView
{
    PLATFORM_OBJECT(VRNDocumentItemImageView, platform::ImageView)

    VRNDocumentItemImageView();
    explicit VRNDocumentItemImageView(const platform::Rect &frame);

    std::shared_ptr<VRNDocumentItemImageCell> cell() const { return m_cell; }
    std::shared_ptr<VRNDocumentItemImageViewDataSource> dataSource() const
    {
        return m_cell->dataSource();
    }
    void setDataSource(const std::shared_ptr<VRNDocumentItemImageViewDataSource> &source)
    {
        m_cell->setDataSource(source);
    }
    QVariant objectValue() const { return m_cell->objectValue(); }
    void setObjectValue(const QVariant &value);

private:
    std::shared_ptr<VRNDocumentItemImageCell> m_cell = platform::create<VRNDocumentItemImageCell>();
};
