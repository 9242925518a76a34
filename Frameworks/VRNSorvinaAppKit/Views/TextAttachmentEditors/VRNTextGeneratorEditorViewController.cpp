/*
 * Common ground for editors of generated fields. Apply arrives in applyChangesToAttachment, which
 * checks the field's type and generator before passing it to the subclass's applyTo; the remaining
 * methods help subclasses find the document, return the keyboard and build labels.
 */
#include "Views/TextAttachmentEditors/VRNTextGeneratorEditorViewController.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"
#include "TextSystem/VRNTextFieldAttachment/VRNTextFieldAttachment.h"
#include "TextSystem/VRNTextGenerator/VRNTextGenerator.h"

#include "Interface/Application.h"
#include "Interface/TextField.h"
#include "Interface/Window.h"

using namespace platform;

PLATFORM_DEFINE_CLASS(VRNTextGeneratorEditorViewController, [](Class &c) { c.setVersion(1); })

VRNTextAttachmentHandlerProtocol *VRNTextGeneratorEditorViewController::attachmentHandler() const
{
    return textGenerator();
}

void VRNTextGeneratorEditorViewController::applyChangesToAttachment(
    const std::shared_ptr<VRNTextAttachment> &attachment, qint64 index)
{
    const auto field = std::dynamic_pointer_cast<VRNTextFieldAttachment>(attachment);
    // Handlers are compared by address, so the field must belong to this very generator object.
    // The generator is tested first because a null one would otherwise match a field without a
    // handler.
    if (!field || !textGenerator() || field->attachmentHandler() != attachmentHandler())
        return;
    applyTo(field, index);
}

std::shared_ptr<VRNDocument> VRNTextGeneratorEditorViewController::documentOfField() const
{
    // Null when there is no field, when the model is not a KPLDoc or when its base document is of
    // another class; callers must check.
    const auto model = std::dynamic_pointer_cast<KPLDoc>(documentModel());
    return std::dynamic_pointer_cast<VRNDocument>(model ? model->baseDocumentOfModel() : nullptr);
}

void VRNTextGeneratorEditorViewController::makeMainWindowKey()
{
    const auto app = Application::sharedApplication();
    if (const auto main = app ? app->mainWindow() : nullptr)
        main->makeKeyAndOrderFront(nullptr);
}

std::shared_ptr<TextField> VRNTextGeneratorEditorViewController::editorLabel(const Rect &frame,
                                                                             const QString &text)
{
    auto label = create<TextField>(frame);
    label->setEditable(false);
    label->setSelectable(false);
    label->setBezeled(false);
    label->setDrawsBackground(false);
    label->setStringValue(text);
    return label;
}
