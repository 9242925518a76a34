/*
 * Runs the floating panel that edits one text field at a time. A selection is narrowed by
 * updateForSelection to one field or none; updateForAttachment then asks the registry for an
 * editor matching the field's handler and hands it the field, and setAccessoryViewController puts
 * the editor's view in the panel and sizes the window round it. The buttons work on whatever
 * m_editor holds when they are pressed and select in the text view, which is held only weakly.
 * Closing the window takes the same path with no field.
 */
#include "Views/TextAttachmentEditors/VRNTextAttachmentPanelController.h"

#include "Interface/Panel.h"
#include "VRNSorvinaAppKit.h"
#include "Views/TextAttachmentEditors/VRNTextAttachmentEditorRegistry.h"
#include "Views/TextAttachmentEditors/VRNTextAttachmentEditorViewController.h"

#include "TextSystem/AttributedStringAdditions/TextStorageAdditions.h"
#include "TextSystem/VRNTextAttachment/VRNTextAttachment.h"
#include "TextSystem/VRNTextContainerView/VRNTextContainerView.h"
#include "TextSystem/VRNTextStorage/VRNTextStorage.h"

#include "Foundation/Notification.h"
#include "Foundation/NotificationCenter.h"
#include "Interface/Alert.h"
#include "Interface/Button.h"
#include "Interface/TextField.h"
#include "Interface/View.h"
#include "Interface/Window.h"
#include "Runtime/SharedInstance.h"

using namespace platform;

PLATFORM_DEFINE_CLASS(VRNTextAttachmentPanelController, [](Class &c) {
    c.setVersion(1);
    // These names must match the strings given to setAction in loadWindow, since the buttons reach
    // their methods by name.
    c.addAction(QStringLiteral("apply:"), &VRNTextAttachmentPanelController::apply);
    c.addAction(QStringLiteral("applyAndClose:"), &VRNTextAttachmentPanelController::applyAndClose);
    c.addAction(QStringLiteral("applyAndFind:"), &VRNTextAttachmentPanelController::applyAndFind);
})

namespace {

constexpr double PanelButtonBarHeight = 50;
constexpr double PanelDefaultWidth = 420;
constexpr double PanelDefaultHeight = 80;

QString attachmentPanelText(const QString &key)
{
    return VRNSorvinaAppKit::localizedString(key, QStringLiteral("VRNTextAttachmentPanel"));
}

} // namespace

std::shared_ptr<VRNTextAttachmentPanelController>
VRNTextAttachmentPanelController::sharedController()
{
    return platform::sharedInstance<VRNTextAttachmentPanelController>();
}

void VRNTextAttachmentPanelController::loadWindow()
{
    const double height = PanelDefaultHeight + PanelButtonBarHeight;
    auto panel = create<Panel>(Rect(0, 0, PanelDefaultWidth, height),
                               TitledWindowMask | ClosableWindowMask | UtilityWindowMask);
    panel->setContentSize({PanelDefaultWidth, height});
    panel->setTitle(attachmentPanelText(QStringLiteral("PanelTitle")));
    panel->setFloatingPanel(true);
    // Pressing a button leaves the keyboard with the document window; the panel takes it only for
    // a view that needs typing.
    panel->setBecomesKeyOnlyIfNeeded(true);
    // The same window is shown again after a close, so closing must not release it.
    panel->setReleasedWhenClosed(false);
    const auto content = panel->contentView();
    m_container =
        create<View>(Rect(0, PanelButtonBarHeight, PanelDefaultWidth, PanelDefaultHeight));
    content->addSubview(m_container);
    // Kept as a member because it is taken out of the container whenever an editor is shown and
    // put back afterwards.
    m_defaultView = create<View>(Rect(0, 0, PanelDefaultWidth, PanelDefaultHeight));
    auto label = create<TextField>(Rect(12, 28, PanelDefaultWidth - 24, 22));
    label->setEditable(false);
    label->setSelectable(false);
    label->setBezeled(false);
    label->setDrawsBackground(false);
    label->setStringValue(attachmentPanelText(QStringLiteral("NoTextField")));
    m_defaultView->addSubview(label);
    m_container->addSubview(m_defaultView);

    const auto self = shared_from_this();
    // The buttons are placed from the right edge: at width 420 they start at 76, 184 and 292, with
    // gaps of 8 and a right margin of 12. setAccessoryViewController repeats the offsets 344, 236
    // and 128, so a change here must be made there too.
    m_applyAndFind = create<Button>(Rect(PanelDefaultWidth - 344, 12, 100, 30),
                                    attachmentPanelText(QStringLiteral("ApplyAndFind")));
    m_applyAndFind->setAction(QStringLiteral("applyAndFind:"));
    m_apply = create<Button>(Rect(PanelDefaultWidth - 236, 12, 100, 30),
                             attachmentPanelText(QStringLiteral("Apply")));
    m_apply->setAction(QStringLiteral("apply:"));
    m_applyAndClose = create<Button>(Rect(PanelDefaultWidth - 128, 12, 116, 30),
                                     attachmentPanelText(QStringLiteral("ApplyAndClose")));
    m_applyAndClose->setAction(QStringLiteral("applyAndClose:"));
    m_applyAndClose->setKeyEquivalentReturn(true);
    for (const auto &button : {m_applyAndFind, m_apply, m_applyAndClose}) {
        button->setTarget(self);
        content->addSubview(button);
    }
    // The smallest content size used later, 420 by 130 (80 for the view and 50 for the button
    // bar).
    m_originalWidth = PanelDefaultWidth;
    m_originalHeight = height;
    setWindow(panel);
}

void VRNTextAttachmentPanelController::windowDidLoad()
{
    WindowController::windowDidLoad();
    // A strong pointer in the observer's block would keep the controller alive for as long as the
    // block is held.
    const auto weak = std::weak_ptr<VRNTextAttachmentPanelController>(
        std::static_pointer_cast<VRNTextAttachmentPanelController>(shared_from_this()));
    NotificationCenter::defaultCenter()->addObserver(
        WindowWillCloseNotification, window(),
        [weak](const NotificationPtr &) {
            // No editor keeps a field once the panel is closed.
            if (const auto self = weak.lock())
                self->updateForAttachment(nullptr, -1);
        },
        this);
}

void VRNTextAttachmentPanelController::updateForSelection(
    const Range &range, const std::shared_ptr<VRNTextContainerView> &textView)
{
    VRNTextStorage *storage = textView ? textView->vrnTextStorage() : nullptr;
    if (!storage || range.location == Range::NotFound ||
        !VRNSorvinaCore::hasAttachmentCharacterAtIndex(storage->contents(), range.location)) {
        updateForAttachment(nullptr, -1, textView);
        return;
    }
    const auto attachment =
        VRNSorvinaCore::handledAttachmentAtIndex(storage->contents(), range.location);
    // Another kind of attachment (a picture) leaves the panel as it is.
    if (!attachment)
        return;
    // The selection must have the field's own length: for a field of 3 characters at 10, the range
    // {10, 3} shows its editor, while a caret {10, 0} or a longer {10, 5} brings back the default
    // view.
    if (range.length != attachment->length())
        updateForAttachment(nullptr, -1, textView);
    else
        updateForAttachment(attachment, range.location, textView);
}

// The window is asked for before anything else because m_container and m_defaultView exist only
// once loadWindow has run. A field whose handler has no registered editor is treated as shown but
// gets the default view.
void VRNTextAttachmentPanelController::updateForAttachment(
    const std::shared_ptr<VRNTextAttachment> &attachment, qint64 index,
    const std::shared_ptr<VRNTextContainerView> &textView)
{
    (void)window();
    m_textView = textView;
    std::shared_ptr<VRNTextAttachmentEditorViewController> editor;
    if (attachment)
        editor = VRNTextAttachmentEditorRegistry::sharedRegistry().createTextAttachmentEditor(
            attachment->attachmentHandler());
    // The outgoing editor lets go of its field before the new one takes over. If the registry
    // hands back the editor already shown, it is not emptied first and simply moves to the new
    // field.
    if (m_editor && m_editor != editor)
        m_editor->setCurrentAttachment(nullptr, -1);
    // The field is set before setAccessoryViewController asks the editor for its view and measures
    // it.
    if (editor)
        editor->setCurrentAttachment(attachment, index);
    setAccessoryViewController(editor);
    // Without a field the panel is never opened, so the update made while the window closes cannot
    // bring it back.
    if (attachment && !window()->isVisible())
        window()->orderFront(nullptr);
}

void VRNTextAttachmentPanelController::setAccessoryViewController(
    const std::shared_ptr<VRNTextAttachmentEditorViewController> &editor)
{
    // A copy of the list, because removing a subview changes the container's own list during the
    // loop.
    const std::vector<ViewPtr> previous = m_container->subviews();
    for (const auto &subview : previous)
        subview->removeFromSuperview();
    m_editor = editor;
    const ViewPtr shown = editor ? editor->view() : m_defaultView;
    const Size wanted = shown->frame().size;
    // Grows to fit the editor, never below the size it was made with.
    const double width = std::max(m_originalWidth, wanted.width);
    // An editor of 600 by 200 gives a content size of 600 by 250; one of 300 by 60 gives 420 by
    // 130, and its view is stretched to 420 by 80.
    const double height = std::max(m_originalHeight, wanted.height + PanelButtonBarHeight);
    window()->setContentSize({width, height});
    m_container->setFrame(Rect(0, PanelButtonBarHeight, width, height - PanelButtonBarHeight));
    shown->setFrame(Rect(0, 0, width, height - PanelButtonBarHeight));
    m_container->addSubview(shown);
    m_applyAndFind->setFrameOrigin({width - 344, 12});
    m_apply->setFrameOrigin({width - 236, 12});
    m_applyAndClose->setFrameOrigin({width - 128, 12});
    m_apply->setEnabled(bool(editor));
    m_applyAndClose->setEnabled(bool(editor));
    m_applyAndFind->setEnabled(bool(editor));
}

void VRNTextAttachmentPanelController::apply(Object *)
{
    // The local pointer keeps the editor alive through the call even if m_editor is replaced
    // meanwhile.
    const auto editor = m_editor;
    const auto attachment = editor ? editor->currentAttachment() : nullptr;
    if (!attachment)
        return;
    // Read before applying, so the new selection starts where the field stood. Its length is cut
    // at the end of the text: a field of 6 at index 10 in a text of 14 selects 4 characters.
    const qint64 index = editor->charIndex();
    editor->applyChanges();
    // The field is selected again: its text may have changed length.
    if (const auto textView = m_textView.lock())
        if (VRNTextStorage *storage = textView->vrnTextStorage())
            if (index >= 0 && index < storage->length())
                textView->setSelectedRange(
                    Range(index, std::min(attachment->length(), storage->length() - index)));
}

void VRNTextAttachmentPanelController::applyAndFind(Object *sender)
{
    // Editor, field and index are taken before apply, which selects text and may thereby change
    // what the panel shows.
    const auto editor = m_editor;
    const auto attachment = editor ? editor->currentAttachment() : nullptr;
    if (!attachment)
        return;
    const qint64 index = editor->charIndex();
    apply(sender);
    VRNTextStorage *storage = attachment->textStorage();
    // The editor now in the panel names the handler; the one held from before stands in if the
    // panel has none left.
    const auto handler = m_editor ? m_editor->attachmentHandler() : editor->attachmentHandler();
    const qint64 next = storage && handler ? VRNSorvinaCore::findNextTextAttachmentOfHandler(
                                                 storage->contents(), handler, index, true)
                                           : Range::NotFound;
    if (next == Range::NotFound || next < 0) {
        beep();
        return;
    }
    // The next field selected whole; the selection change brings it into
    // the panel (here, when the text view reports to no document view).
    const Range field = VRNSorvinaCore::rangeForTextFieldAtIndex(storage->contents(), next);
    // Looked up before the selection changes, so it can be compared with the field the panel holds
    // afterwards; if they already agree, the panel is not updated a second time.
    const auto found = VRNSorvinaCore::handledAttachmentAtIndex(storage->contents(), next);
    if (const auto textView = m_textView.lock()) {
        textView->setSelectedRange(field);
        if (!m_editor || m_editor->currentAttachment() != found)
            updateForSelection(field, textView);
    } else {
        updateForAttachment(found, next);
    }
}

// Apply has to come first: closing empties the panel through the observer set in windowDidLoad,
// and apply does nothing without an editor. The window closes even when there was nothing to
// apply.
void VRNTextAttachmentPanelController::applyAndClose(Object *sender)
{
    apply(sender);
    window()->close();
}
