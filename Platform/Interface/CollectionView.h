#pragma once

#include "Geometry/Size.h"
#include "Interface/TableView.h"

namespace platform {

// A table whose rows are shown as a grid of items, each an image above its
// title (the first column's value and image), wrapping from left to right
// and scrolling down. Everything else (data source, delegate, selection,
// actions, in-place editing of the title, dragging items out) works as in a
// table, a row being an item.
class CollectionView : public TableView
{
    PLATFORM_OBJECT(CollectionView, TableView)

    CollectionView() = default;
    explicit CollectionView(const Rect &frame) : TableView(frame) {}

    // The size of the images, in points; the items are laid out in cells
    // a little larger than it, with room for two lines of title.
    Size itemImageSize() const { return m_imageSize; }
    void setItemImageSize(const Size &size);
    // The cell an item takes in the grid (image, title and margins).
    Size itemCellSize() const;

protected:
    QAbstractItemView *makeItemView(QWidget *parent) override;

private:
    void applyItemSize();
    Size m_imageSize = Size(128, 128);
};

} // namespace platform
