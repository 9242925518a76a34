/*
 * Chooses the menu title of a text attachment style, asking the style's handler first and falling
 * back to the generic style title. It registers no properties of its own.
 */
#include "VRNKPLTextAttachmentStyleViewModel.h"

#include "DocumentModel/KPLTextAttachmentStyle/KPLTextAttachmentStyle.h"

PLATFORM_DEFINE_CLASS(VRNKPLTextAttachmentStyleViewModel, [](platform::Class &) {})

std::shared_ptr<KPLTextAttachmentStyle> VRNKPLTextAttachmentStyleViewModel::attachmentStyle() const
{
    return std::dynamic_pointer_cast<KPLTextAttachmentStyle>(style());
}

QString VRNKPLTextAttachmentStyleViewModel::menuTitle() const
{
    if (const auto attachment = attachmentStyle())
        if (const VRNTextAttachmentHandlerProtocol *handler = attachment->handler()) {
            const QString title = handler->menuTitleForStyle(attachment);
            // Tests for null, not for empty: an empty but non-null title from the handler is shown
            // as it is.
            if (!title.isNull())
                return title;
        }
    return VRNKPLGenericStyleViewModel::menuTitle();
}
