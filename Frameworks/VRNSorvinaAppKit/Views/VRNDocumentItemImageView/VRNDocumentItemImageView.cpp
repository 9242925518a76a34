/*
 * Hands a new value to the cell, which makes its picture at once, and then shows that picture in
 * the view.
 */
#include "VRNDocumentItemImageView.h"

PLATFORM_DEFINE_CLASS(VRNDocumentItemImageView, [](platform::Class &) {})

VRNDocumentItemImageView::VRNDocumentItemImageView() = default;

VRNDocumentItemImageView::VRNDocumentItemImageView(const platform::Rect &frame)
    : platform::ImageView(frame)
{
}

void VRNDocumentItemImageView::setObjectValue(const QVariant &value)
{
    m_cell->setObjectValue(value);
    setImage(m_cell->image());
}
