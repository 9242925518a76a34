/*
 * Recolours the shortcut text of a table cell when the row's background style changes.
 */
#include "AppKit/Controls/VRNLabeledImageTextTableCellView.h"

#include "AppKit/QORColorTagView/QORColorTagView.h"
#include "Interface/ImageView.h"
#include "Interface/TextField.h"

PLATFORM_DEFINE_CLASS(VRNLabeledImageTextTableCellView, [](platform::Class &) {})

void VRNLabeledImageTextTableCellView::setBackgroundStyle(platform::BackgroundStyle style)
{
    // Compared before the base call, after which the old style may be gone.
    const bool changed = style != backgroundStyle();
    platform::TableCellView::setBackgroundStyle(style);
    if (auto shortcut = shortcutTextField(); changed && shortcut)
        shortcut->setTextColor(textColorForBackgroundStyle(style));
}
