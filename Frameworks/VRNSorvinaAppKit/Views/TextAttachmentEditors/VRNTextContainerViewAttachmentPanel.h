#pragma once

class VRNTextContainerView;

// The text view's "orderFrontTextAttachmentPanel:" action, which this
// framework adds to the core's text view when it loads: it shows the
// text-field panel for the first editable field in the selection, and
// beeps without a selection or without such a field.
namespace VRNTextContainerViewAttachmentPanel {

void orderFrontTextAttachmentPanel(VRNTextContainerView &textView);

} // namespace VRNTextContainerViewAttachmentPanel
