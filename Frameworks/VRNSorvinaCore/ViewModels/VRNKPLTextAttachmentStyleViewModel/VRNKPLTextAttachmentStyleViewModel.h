#pragma once

#include "ViewModels/VRNKPLGenericStyleViewModel/VRNKPLGenericStyleViewModel.h"

class KPLTextAttachmentStyle;

// The view model of a text attachment style (the style of a generated text
// field, such as a date or a page number). Menus show it under the title
// its handler gives for the style (a date field's sample date in the
// style's format); a style whose handler class is missing, is no handler or
// gives no title shows its name.
class VRNKPLTextAttachmentStyleViewModel : public VRNKPLGenericStyleViewModel
{
    PLATFORM_OBJECT(VRNKPLTextAttachmentStyleViewModel, VRNKPLGenericStyleViewModel)

    VRNKPLTextAttachmentStyleViewModel() = default;

    std::shared_ptr<KPLTextAttachmentStyle> attachmentStyle() const;
    QString menuTitle() const override;
};
