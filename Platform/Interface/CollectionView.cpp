/*
 * Shows the table's rows in a QListView in icon mode and keeps its icon and grid sizes in step
 * with m_imageSize. makeItemView sizes a new list; later changes go through setItemImageSize and
 * applyItemSize, which does nothing while there is no list.
 */
#include "Interface/CollectionView.h"

#include <QFontMetrics>
#include <QListView>

#include <cmath>

namespace platform {

PLATFORM_DEFINE_CLASS(CollectionView, [](Class &) {})

namespace {

constexpr int CellMargin = 12;

} // namespace

Size CollectionView::itemCellSize() const
{
    const QFontMetrics metrics(controlWidget() ? controlWidget()->font() : QFont());
    // With a 128 by 128 image and a font 16 high, the cell is 128 + 24 = 152 wide and 128 + 12 +
    // 32 + 8 = 180 high.
    return Size(std::ceil(m_imageSize.width) + 2 * CellMargin,
                std::ceil(m_imageSize.height) + CellMargin + 2 * metrics.height() + 8);
}

void CollectionView::setItemImageSize(const Size &size)
{
    // Zero or negative sides become 1.
    m_imageSize = Size(std::max(1.0, size.width), std::max(1.0, size.height));
    applyItemSize();
}

void CollectionView::applyItemSize()
{
    auto *list = qobject_cast<QListView *>(controlWidget());
    if (!list)
        return;
    const Size cell = itemCellSize();
    list->setIconSize(
        QSize(int(std::lround(m_imageSize.width)), int(std::lround(m_imageSize.height))));
    list->setGridSize(QSize(int(cell.width), int(cell.height)));
}

QAbstractItemView *CollectionView::makeItemView(QWidget *parent)
{
    auto *list = new QListView(parent);
    list->setViewMode(QListView::IconMode);
    list->setFlow(QListView::LeftToRight);
    list->setWrapping(true);
    list->setResizeMode(QListView::Adjust);
    list->setMovement(QListView::Static);
    list->setUniformItemSizes(true);
    list->setWordWrap(true);
    list->setTextElideMode(Qt::ElideMiddle);
    list->setSelectionRectVisible(true);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The table's own drag takes items out; Qt's would move them in the grid.
    list->setDragEnabled(false);
    const QSize icon(int(std::lround(m_imageSize.width)), int(std::lround(m_imageSize.height)));
    list->setIconSize(icon);
    // The same sum as in itemCellSize, done with the new list's font because controlWidget()
    // cannot give this list before it is returned. A change to one belongs in both.
    const QFontMetrics metrics(list->font());
    list->setGridSize(QSize(icon.width() + 2 * CellMargin,
                            icon.height() + CellMargin + 2 * metrics.height() + 8));
    return list;
}

} // namespace platform
