/*
 * Links the text view to the text-field panel: a static initialiser adds the action to the text
 * view's class, and the action passes the first suitable field of the selection to the shared
 * panel.
 */
#include "Views/TextAttachmentEditors/VRNTextContainerViewAttachmentPanel.h"

#include "Views/TextAttachmentEditors/VRNTextAttachmentPanelController.h"

#include "TextSystem/VRNTextAttachment/VRNTextAttachment.h"
#include "TextSystem/VRNTextContainerView/VRNTextContainerView.h"

#include "Interface/Alert.h"

using namespace platform;

void VRNTextContainerViewAttachmentPanel::orderFrontTextAttachmentPanel(
    VRNTextContainerView &textView)
{
    const QList<Range> ranges = textView.selectedRanges();
    if (ranges.isEmpty()) {
        beep();
        return;
    }
    std::shared_ptr<VRNTextAttachment> first;
    // Objects of other types are skipped; the assignment inside the test leaves first null when
    // none fits.
    for (const ObjectPtr &object : textView.editableTextAttachmentsInRanges(ranges))
        if ((first = std::dynamic_pointer_cast<VRNTextAttachment>(object)))
            break;
    if (!first) {
        beep();
        return;
    }
    // The index comes from the field itself, since a selected range may begin before it. Going
    // straight to updateForAttachment also means the selection need not match the field's length.
    VRNTextAttachmentPanelController::sharedController()->updateForAttachment(
        first, first->cachedCharIndex(),
        std::static_pointer_cast<VRNTextContainerView>(textView.shared_from_this()));
}

namespace {

// The core's text view answers the action once this framework is loaded.
[[maybe_unused]] const bool textViewAttachmentPanelActionInstalled = [] {
    const_cast<Class &>(VRNTextContainerView::staticClass())
        .addAction(QStringLiteral("orderFrontTextAttachmentPanel:"), [](Object &target, Object *) {
            VRNTextContainerViewAttachmentPanel::orderFrontTextAttachmentPanel(
                static_cast<VRNTextContainerView &>(target));
        });
    return true;
}();

} // namespace
