/*
 * Tells in one line of text what a page number field shows. setCurrentAttachment hands the
 * attachment to the base class, loads the view and puts the result of description() into the
 * label. There is no applyTo override here, since no control can be edited.
 */
#include "Views/TextAttachmentEditors/VRNPageNumberTGEditorViewController.h"

#include "VRNSorvinaAppKit.h"

#include "TextSystem/VRNPageNumberTextGenerator/VRNPageNumberTextGenerator.h"
#include "TextSystem/VRNTextAttachment/VRNTextAttachment.h"

#include "Interface/TextField.h"
#include "Interface/View.h"

using namespace platform;

PLATFORM_DEFINE_CLASS(VRNPageNumberTGEditorViewController, [](Class &c) { c.setVersion(1); })

namespace {

QString pageNumberEditorText(const QString &key)
{
    return VRNSorvinaAppKit::localizedString(key, QStringLiteral("VRNPageNumberTGEditorView"));
}

} // namespace

VRNTextGenerator *VRNPageNumberTGEditorViewController::textGenerator() const
{
    return VRNPageNumberTextGenerator::sharedHandler().get();
}

void VRNPageNumberTGEditorViewController::loadView()
{
    auto view = create<View>(Rect(0, 0, 360, 60));
    // Starts empty; setCurrentAttachment supplies the text.
    m_description = editorLabel(Rect(12, 20, 336, 22), QString());
    view->addSubview(m_description);
    setView(view);
}

void VRNPageNumberTGEditorViewController::setCurrentAttachment(
    const std::shared_ptr<VRNTextAttachment> &attachment, qint64 index)
{
    // description() reads currentAttachment(), so the base class has to take the attachment before
    // the label is set.
    VRNTextGeneratorEditorViewController::setCurrentAttachment(attachment, index);
    (void)view();
    m_description->setStringValue(description());
}

QString VRNPageNumberTGEditorViewController::description() const
{
    const auto attachment = currentAttachment();
    if (!attachment)
        return QString();
    // Only the PageCount subtype selects the page count text; every other subtype falls back to
    // "PageNumber".
    return pageNumberEditorText(attachment->attachmentHandlerSubType() ==
                                        VRNPageNumberTextGenerator::PageCount
                                    ? QStringLiteral("PageCount")
                                    : QStringLiteral("PageNumber"));
}
