/*
 * Edits the shown size of one image attachment through a modal panel. prepare checks the
 * character, records the attachment and its opening size and fills the controls; runModal then
 * blocks until the end action stops the modal loop. The size fields and fit buttons lead to
 * sizeFieldChanged, which for an accepted value updates the current size, refreshes the fields and
 * puts a new attachment into the text. The opening size and the original attachment stay fixed for
 * the whole run, because the percentages are measured against the one and Cancel restores the
 * other.
 */
#include "VRNImageAttachmentDialog.h"

#include "TextSystem/VRNTextContainerView/VRNTextContainerView.h"
#include "TextSystem/VRNTextStorage/VRNTextStorage.h"
#include "TextSystem/VRNTextStorageUndoables/VRNTextStorageUndoables.h"

#include "AppKit/Controls/VRNNumberField.h"
#include "AppKit/TextAttachments/VRNLinkBackTextAttachment/VRNLinkBackTextAttachment.h"
#include "AppKit/VRNNumberField/VRNNumberFormatter.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"
#include "VRNSorvinaCore.h"

#include "Foundation/UserDefaults.h"
#include "Interface/Application.h"
#include "Interface/Button.h"
#include "Interface/ImageView.h"
#include "Interface/TextField.h"
#include "Interface/Window.h"
#include "Text/LayoutManager.h"
#include "Text/TextAttachment.h"
#include "Text/TextAttributes.h"
#include "Text/TextContainer.h"

#include <cmath>

using platform::Rect;
using platform::Size;

const QString VRNImageAttachmentDialogSizeDownKey =
    QStringLiteral("VRNImageAttachmentDialogSizeDownKey");

PLATFORM_DEFINE_CLASS(VRNImageAttachmentDialog, [](platform::Class &c) {
    using C = VRNImageAttachmentDialog;
    // These names are the strings that loadWindow gives the controls as actions; the two must
    // match for a control to reach its method.
    c.addAction(QStringLiteral("_objectChanged:"), &C::objectChanged);
    c.addAction(QStringLiteral("_percentFieldChanged:"), &C::percentFieldChanged);
    c.addAction(QStringLiteral("_applyContainer:"), &C::applyContainer);
    c.addAction(QStringLiteral("_downSizeButtonAction:"), &C::downSizeButtonAction);
    c.addAction(QStringLiteral("_imageAttachmentAbortAction:"), &C::imageAttachmentAbortAction);
})

namespace {

// Room left beside an image fitted to its container.
constexpr double ContainerMargin = 3.0;
// The fields show sizes to a thousandth of a point.
constexpr double DisplayPrecision = 0.001;

QString dialogText(const QString &key)
{
    return VRNSorvinaCore::localizedString(key, QStringLiteral("VRNImageAttachmentDialog"));
}

// Null when the model of the text is no KPLDoc or its base document is no VRNDocument;
// putAttachmentInText then changes the storage directly instead of through the undoables.
std::shared_ptr<VRNDocument> documentOfText(VRNTextStorage &storage)
{
    auto model = std::dynamic_pointer_cast<KPLDoc>(storage.documentModel());
    return model ? std::dynamic_pointer_cast<VRNDocument>(model->baseDocument()) : nullptr;
}

} // namespace

void VRNImageAttachmentDialog::init()
{
    platform::WindowController::init();
    // The registered value is a fallback; a choice stored by downSizeButtonAction takes its place.
    platform::UserDefaults::standardUserDefaults()->registerDefaults(
        {{VRNImageAttachmentDialogSizeDownKey, true}});
}

void VRNImageAttachmentDialog::editImageAttachmentAtIndex(
    qint64 characterIndex, const std::shared_ptr<VRNTextContainerView> &view, EndHandler endHandler)
{
    auto dialog = platform::create<VRNImageAttachmentDialog>();
    // Set before the run, since the end action calls it from inside runModal. When prepare refuses
    // the character, nothing runs and the handler is not called.
    dialog->setEndHandler(std::move(endHandler));
    if (dialog->prepare(characterIndex, view))
        dialog->runModal();
}

void VRNImageAttachmentDialog::loadWindow()
{
    auto panel = platform::create<platform::Window>(Rect(0, 0, 460, 250), 1u);
    panel->setTitle(dialogText(QStringLiteral("ImageSizeTitle")));
    auto content = panel->contentView();
    m_imageView = platform::create<platform::ImageView>(Rect(16, 62, 150, 150));
    content->addSubview(m_imageView);

    const auto label = [&content](const QString &text, const Rect &frame) {
        auto field = platform::create<platform::TextField>(frame);
        field->setEditable(false);
        field->setSelectable(false);
        field->setBezeled(false);
        field->setDrawsBackground(false);
        field->setStringValue(text);
        content->addSubview(field);
    };
    // Percent fields hold a fraction, not a number of percent: showSize puts 1.0 into them for the
    // opening size, and percentFieldChanged multiplies by that size.
    const auto numberField = [&](const Rect &frame, bool percent, const QString &action) {
        auto field = platform::create<VRNNumberField>(frame);
        if (percent) {
            field->setNumberStyle(VRNNumberFormatter::PercentStyle);
            field->numberFormatter()->setMaximumFractionDigits(2);
        } else {
            field->setFieldStyle(1);
            field->setNormalizeToPointUnitType(true);
        }
        field->setMinimum(0.0);
        // shared_from_this needs a dialog already owned by a shared pointer, so the window cannot
        // be loaded from the constructor.
        field->setTarget(shared_from_this());
        field->setAction(action);
        content->addSubview(field);
        return field;
    };
    label(dialogText(QStringLiteral("Width")), Rect(184, 190, 60, 22));
    label(dialogText(QStringLiteral("Height")), Rect(184, 158, 60, 22));
    m_widthField = numberField(Rect(248, 190, 90, 22), false, QStringLiteral("_objectChanged:"));
    m_heightField = numberField(Rect(248, 158, 90, 22), false, QStringLiteral("_objectChanged:"));
    m_widthPercentField =
        numberField(Rect(346, 190, 90, 22), true, QStringLiteral("_percentFieldChanged:"));
    m_heightPercentField =
        numberField(Rect(346, 158, 90, 22), true, QStringLiteral("_percentFieldChanged:"));

    const auto button = [&](const QString &title, const Rect &frame, platform::ButtonType type,
                            const QString &action, long tag) {
        auto made = platform::create<platform::Button>(frame, title, type);
        made->setTarget(shared_from_this());
        made->setAction(action);
        made->setTag(tag);
        content->addSubview(made);
        return made;
    };
    // This switch has no action: sizeFieldChanged reads its state when the next size comes in, so
    // clicking it changes no size by itself.
    m_proportional = button(dialogText(QStringLiteral("Proportional")), Rect(184, 126, 250, 22),
                            platform::ButtonType::Switch, QString(), 0);
    m_fitWidth =
        button(dialogText(QStringLiteral("FitWidth")), Rect(184, 92, 124, 28),
               platform::ButtonType::MomentaryPushIn, QStringLiteral("_applyContainer:"), 0);
    m_fitHeight =
        button(dialogText(QStringLiteral("FitHeight")), Rect(312, 92, 124, 28),
               platform::ButtonType::MomentaryPushIn, QStringLiteral("_applyContainer:"), 1);
    m_downSize = button(dialogText(QStringLiteral("DownSize")), Rect(184, 62, 260, 22),
                        platform::ButtonType::Switch, QStringLiteral("_downSizeButtonAction:"), 0);
    m_cancel = button(dialogText(QStringLiteral("Cancel")), Rect(250, 16, 90, 30),
                      platform::ButtonType::MomentaryPushIn,
                      QStringLiteral("_imageAttachmentAbortAction:"), 0);
    m_ok = button(dialogText(QStringLiteral("OK")), Rect(348, 16, 90, 30),
                  platform::ButtonType::MomentaryPushIn,
                  QStringLiteral("_imageAttachmentAbortAction:"), 1);
    m_ok->setKeyEquivalentReturn(true);
    m_cancel->setKeyEquivalentEscape(true);
    setWindow(panel);
}

bool VRNImageAttachmentDialog::prepare(qint64 characterIndex,
                                       const std::shared_ptr<VRNTextContainerView> &view)
{
    // The checks come before any member is set, so a refused character leaves the dialog as it
    // was.
    VRNTextStorage *storage = view ? view->vrnTextStorage() : nullptr;
    if (!storage || characterIndex < 0 || characterIndex >= storage->length())
        return false;
    auto attachment = platform::objectFromVariant<platform::TextAttachment>(
        storage->attribute(platform::AttachmentAttributeName, characterIndex));
    // The negated comparison also refuses a width that is not a number.
    if (!attachment || !attachment->attachmentCell() ||
        !(attachment->attachmentCell()->naturalImageSize().width > 0))
        return false;
    m_attachment = attachment;
    m_textView = view;
    m_characterIndex = characterIndex;
    window(); // loads the outlets
    // The size the image shows at now counts as 100 percent, not its natural size: an image 800
    // points wide by nature but shown at 400 opens with 400 as its full width.
    m_openingSize = attachment->attachmentCell()->imageSize();
    m_imageSize = m_openingSize;
    // Without a regular file there are no contents to draw, and the preview stays empty; the size
    // can still be edited.
    if (attachment->fileWrapper() && attachment->fileWrapper()->isRegularFile())
        m_imageView->setImage(
            platform::Image::fromData(attachment->fileWrapper()->regularFileContents()).toQImage());
    // Has to be on before the shrinking below, which reads it in sizeFieldChanged and would
    // otherwise narrow the image without lowering it.
    m_proportional->setState(1);
    showSize();
    const bool downSize = platform::UserDefaults::standardUserDefaults()->boolForKey(
        VRNImageAttachmentDialogSizeDownKey);
    m_downSize->setState(downSize ? 1 : 0);
    // The shrinking takes the same path as a typed size and leaves m_openingSize alone. It
    // therefore counts as a change: OK without further editing returns 0, and Cancel brings the
    // wide image back.
    if (downSize)
        downSizeImageIfNecessary();
    return true;
}

int VRNImageAttachmentDialog::runModal()
{
    auto panel = window();
    panel->center();
    // Blocks until the end action stops the loop. That action runs inside this call, so
    // m_returnCode is set by the time it returns.
    platform::Application::sharedApplication()->runModalForWindow(panel);
    // A dialog is made for each use: closing lets the application drop it.
    panel->close();
    return m_returnCode;
}

Size VRNImageAttachmentDialog::containerSize() const
{
    const auto view = m_textView.lock();
    // The view is held weakly and may be gone; the size is then empty, and fitting to it is
    // refused in sizeFieldChanged because taking off the margin leaves a negative value.
    if (!view)
        return {};
    platform::TextContainer *container = nullptr;
    // Text can run through several containers, so the one that holds the glyph of the image is
    // asked for first; the view's own container is the fallback.
    if (platform::LayoutManager *layout = view->layoutManager())
        container = layout->textContainerForGlyphAtIndex(
            layout->glyphIndexForCharacterAtIndex(m_characterIndex));
    if (!container)
        container = view->textContainer();
    return container ? container->containerSize() : Size();
}

void VRNImageAttachmentDialog::showSize()
{
    m_widthField->setDoubleValue(m_imageSize.width);
    m_heightField->setDoubleValue(m_imageSize.height);
    // With an opening width of 400 and a current width of 300 the field gets 0.75. An opening side
    // of zero gives 1.0 instead of a division by zero.
    m_widthPercentField->setDoubleValue(
        m_openingSize.width > 0 ? m_imageSize.width / m_openingSize.width : 1.0);
    m_heightPercentField->setDoubleValue(
        m_openingSize.height > 0 ? m_imageSize.height / m_openingSize.height : 1.0);
}

// The single entry for new sizes in points; width tells which side the value is for. A refused
// value changes nothing, and the fields go back to the current size.
void VRNImageAttachmentDialog::sizeFieldChanged(bool width, double value)
{
    // Refuses zero, negative, infinite and not-a-number values; the number fields themselves still
    // allow 0 as their minimum.
    if (!(value > 0) || !std::isfinite(value))
        return showSize();
    // The old size is needed for the ratio below. As an example of the next test, a width of
    // 133.33333 sent back as 133.333 differs by 0.00033 and is ignored, so merely leaving a field
    // puts no new attachment into the text.
    const Size before = m_imageSize;
    // A field that ends editing sends what it shows, rounded to its digits:
    // that is no change.
    if (std::abs(value - (width ? before.width : before.height)) < DisplayPrecision)
        return showSize();
    // From 400 by 300, a new width of 200 gives 200 / 400 * 300 = 150 as the height when
    // proportional, and leaves 300 when not. A side of zero has no ratio, so the other side is
    // then kept.
    const bool proportional = m_proportional->state() != 0;
    if (width)
        m_imageSize =
            Size(value, proportional && before.width > 0 ? value / before.width * before.height
                                                         : before.height);
    else
        m_imageSize = Size(proportional && before.height > 0 ? before.width * value / before.height
                                                             : before.width,
                           value);
    showSize();
    // m_imageSize keeps its fractions and only the attachment is rounded, so repeated proportional
    // changes do not build on rounded values.
    updateAttachmentWithSize(m_imageSize);
}

void VRNImageAttachmentDialog::objectChanged(platform::Object *sender)
{
    // Any sender other than the height field, null included, is treated as the width field.
    if (sender == m_heightField.get())
        sizeFieldChanged(false, m_heightField->doubleValue());
    else
        sizeFieldChanged(true, m_widthField->doubleValue());
}

void VRNImageAttachmentDialog::percentFieldChanged(platform::Object *sender)
{
    // The fraction applies to the opening size, not the current one: 0.5 of an opening height of
    // 300 gives 150, however often it is entered.
    if (sender == m_heightPercentField.get())
        sizeFieldChanged(false, m_heightPercentField->doubleValue() * m_openingSize.height);
    else
        sizeFieldChanged(true, m_widthPercentField->doubleValue() * m_openingSize.width);
}

void VRNImageAttachmentDialog::applyContainer(platform::Object *sender)
{
    // A container 500 points wide gives an image width of 497. The other side follows only if the
    // proportional switch is on.
    const Size container = containerSize();
    const auto *control = dynamic_cast<platform::Control *>(sender);
    if (!control || control->tag() == 0)
        sizeFieldChanged(true, container.width - ContainerMargin);
    else
        sizeFieldChanged(false, container.height - ContainerMargin);
}

void VRNImageAttachmentDialog::downSizeImageIfNecessary()
{
    // Only the width is tested, so a tall image is left alone. In a container 500 wide, an image
    // of 497 stays and one of 498 becomes 497.
    if (m_imageSize.width > containerSize().width - ContainerMargin)
        applyContainer(m_fitWidth.get());
}

void VRNImageAttachmentDialog::downSizeButtonAction(platform::Object *)
{
    const bool on = m_downSize->state() != 0;
    platform::UserDefaults::standardUserDefaults()->setBool(on,
                                                            VRNImageAttachmentDialogSizeDownKey);
    // Switching off only stores the choice; an image already shrunk keeps its size.
    if (on)
        downSizeImageIfNecessary();
}

void VRNImageAttachmentDialog::updateAttachmentWithSize(const Size &size)
{
    // Rounding down rather than to the nearest keeps a fitted image within its container: 149.7
    // becomes 149.
    const Size rounded(std::floor(size.width), std::floor(size.height));
    std::shared_ptr<platform::TextAttachment> replacement;
    // Each change makes a new attachment around the same file wrapper. Resizing the old one in
    // place would also alter m_attachment, which Cancel must put back untouched. A linked image
    // stays linked because its class and link-back data are carried over.
    if (auto linked = std::dynamic_pointer_cast<VRNLinkBackTextAttachment>(m_attachment)) {
        auto copy = platform::create<VRNLinkBackTextAttachment>(m_attachment->fileWrapper());
        copy->setLinkBackData(linked->linkBackData());
        replacement = copy;
    } else if (m_attachment) {
        replacement = platform::create<platform::TextAttachment>(m_attachment->fileWrapper());
    }
    if (replacement) {
        replacement->attachmentCell()->setImageSize(rounded);
        putAttachmentInText(replacement);
    }
}

void VRNImageAttachmentDialog::putAttachmentInText(
    const std::shared_ptr<platform::TextAttachment> &replacement)
{
    // View and index are checked again on each change, since both may have become invalid after
    // prepare.
    const auto view = m_textView.lock();
    VRNTextStorage *storage = view ? view->vrnTextStorage() : nullptr;
    if (!storage || !replacement || m_characterIndex < 0 || m_characterIndex >= storage->length())
        return;
    // The attachment sits on one character, and only its attribute is replaced, so the text keeps
    // its length and m_characterIndex stays valid.
    const platform::Range at(m_characterIndex, 1);
    // The text system may refuse the change: then the text keeps its image.
    if (!view->shouldChangeTextInRange(at, QString()))
        return;
    const QVariant value = platform::toVariant(replacement);
    if (auto document = documentOfText(*storage))
        VRNTextStorageUndoables::addAttribute(
            *document, std::static_pointer_cast<VRNTextStorage>(storage->shared_from_this()),
            platform::AttachmentAttributeName, value, at);
    else
        storage->addAttribute(platform::AttachmentAttributeName, value, at);
    // Closes the change that shouldChangeTextInRange opened; a refused change returns before this
    // point.
    view->didChangeText();
}

void VRNImageAttachmentDialog::imageAttachmentAbortAction(platform::Object *sender)
{
    const auto *control = dynamic_cast<platform::Control *>(sender);
    // A sender that is null or no control counts as Cancel.
    const bool ok = control && control->tag() == 1;
    // The dialog ends once; a late click changes nothing.
    if (m_ended)
        return;
    // Taking the focus away ends editing, and a field may then send a last value that alters
    // m_imageSize, so this must come before the sizes are compared. If the field refuses, OK
    // leaves the dialog open, while Cancel goes on regardless.
    auto panel = window();
    if (!panel->makeFirstResponder(nullptr) && ok)
        return;
    // Set only after the possible refusal above, so that OK can be pressed again once the field is
    // corrected.
    m_ended = true;
    panel->orderOut(nullptr);
    platform::Application::sharedApplication()->stopModal();
    // Compares the exact sizes, so changing a value and then returning to the opening size counts
    // as no change and gives 1.
    const bool changed = !(m_imageSize == m_openingSize);
    m_returnCode = 1;
    if (ok && changed) {
        updateAttachmentWithSize(m_imageSize);
        m_returnCode = 0;
    } else if (!ok && changed) {
        // Cancel puts the attachment the dialog opened on back, exactly as
        // it was (its size was not rounded).
        putAttachmentInText(m_attachment);
    }
    // Called last, when the text has its final attachment and the return code is settled.
    if (m_endHandler)
        m_endHandler(m_returnCode);
}
