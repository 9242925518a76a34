#include "DDVImageContentInspectorViewController.h"

#include "DocumentEditors/Abstract/DDVPlugInStrings.h"

#include "Dialogs/VRNImageEditorWindowController/VRNImageEditorWindowController.h"
#include "Dialogs/VRNTraceDialogs/VRNTraceDialogs.h"

#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLRepresentationController/KPLRepresentationController.h"
#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"
#include "MediaSystem/KPLImageFrameTypeHandler/KPLImageFrameTypeHandler.h"

#include "Graphics/ImageRep.h"
#include "Interface/Menu.h"
#include "Interface/PopUpButton.h"

using namespace platform;

PLATFORM_DEFINE_CLASS(DDVImageContentInspectorViewController, [](platform::Class &c) {
    c.addAction(QStringLiteral("traceImage:"), &DDVImageContentInspectorViewController::traceImage);
    c.addAction(QStringLiteral("adjustImage:"),
                &DDVImageContentInspectorViewController::adjustImage);
    c.addAction(QStringLiteral("performActionItem:"),
                &DDVImageContentInspectorViewController::performActionItem);
})

namespace {

std::shared_ptr<KPLShapeRepresentation> imagePaneFrameOf(const ObjectPtr &object)
{
    const auto *controller = dynamic_cast<const KPLRepresentationController *>(object.get());
    return controller
               ? std::dynamic_pointer_cast<KPLShapeRepresentation>(controller->representation())
               : nullptr;
}

} // namespace

void DDVImageContentInspectorViewController::loadView()
{
    buildView({{"DDVImageContentOpacity", "Opacity", "imageOpacity", {}},
               {"DDVImageContentExposure", "Exposure", "imageExposure", {}},
               {"DDVImageContentSaturation", "Saturation", "imageSaturation", {}}},
              32);
    const auto text = [](const char *key, const QString &fallback) {
        const QString found = ddvInspectorString(QString::fromLatin1(key));
        return found.isEmpty() ? fallback : found;
    };
    m_actionButton = create<PopUpButton>(Rect(140, 8, 116, 24));
    m_actionButton->addItemWithTitle(text("DDVImageActions", QStringLiteral("Actions")));
    m_actionButton->itemAtIndex(0)->setTag(ActionTitleTag);
    m_actionButton->addItemWithTitle(
        text("DDVImageCreateAlphaChannelBasedOutline", QStringLiteral("Trace Outline…")));
    m_actionButton->itemAtIndex(1)->setTag(TraceImageTag);
    m_actionButton->addItemWithTitle(text("DDVImageAdjustImage", QStringLiteral("Adjust Image…")));
    m_actionButton->itemAtIndex(2)->setTag(AdjustImageTag);
    m_actionButton->selectItemAtIndex(0);
    m_actionButton->setTarget(self());
    m_actionButton->setAction(QStringLiteral("performActionItem:"));
    view()->addSubview(m_actionButton);
    addMakeProportionalButton(Rect(104, 8, 30, 24));
}

void DDVImageContentInspectorViewController::showValues()
{
    DDVContentSubPane::showValues();
    if (m_actionButton)
        m_actionButton->itemAtIndex(1)->setEnabled(canTraceImage());
}

bool DDVImageContentInspectorViewController::canTraceImage() const
{
    if (inspectedObjects().size() != 1)
        return false;
    const auto frame = imagePaneFrameOf(inspectedObjects().first());
    if (!frame)
        return false;
    std::shared_ptr<KPLContent> content;
    KPLContentTypeHandler *handler = nullptr;
    bool pipeable = false;
    std::shared_ptr<KPLContentPipe> pipe;
    frame->getContentInfo(&content, &handler, &pipeable, &pipe);
    auto *images = dynamic_cast<KPLImageFrameTypeHandler *>(handler);
    const auto picture =
        images && content ? images->selectedImageRepresentationOfContent(content.get()) : nullptr;
    return picture && picture->image().hasAlpha();
}

void DDVImageContentInspectorViewController::performActionItem(Object *)
{
    const auto item = m_actionButton->selectedItem();
    const long tag = item ? item->tag() : ActionTitleTag;
    m_actionButton->selectItemAtIndex(0);
    if (tag == TraceImageTag)
        traceImage(m_actionButton.get());
    else if (tag == AdjustImageTag)
        adjustImage(m_actionButton.get());
}

void DDVImageContentInspectorViewController::adjustImage(Object *sender)
{
    VRNImageEditorWindowController::sharedController()->showWindow(sender);
}

void DDVImageContentInspectorViewController::traceImage(Object *)
{
    if (!canTraceImage())
        return;
    VRNTraceDialogs::showDialogCreateAlphaChannelBasedOutlineForShapeRepresentation(
        imagePaneFrameOf(inspectedObjects().first()));
}
