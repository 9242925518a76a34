#include "DDVImageContentInspectorViewController.h"

#include "DocumentEditors/Abstract/DDVPlugInStrings.h"

#include "Dialogs/VRNImageEditorWindowController/VRNImageEditorWindowController.h"
#include "Dialogs/VRNTraceDialogs/VRNTraceDialogs.h"

#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLFrameRepresentation/KPLFrameRepresentation.h"
#include "DocumentModel/KPLRepresentationController/KPLRepresentationController.h"
#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"
#include "DocumentModelCommands/ShapeRepresentations/VRNSetShapeCmd.h"
#include "DocumentSystem/VRNMediaManager/VRNMediaManager.h"
#include "MediaSystem/KPLImageFrameTypeHandler/KPLImageFrameTypeHandler.h"
#include "MediaSystem/VRNMediaProxy/VRNMediaProxy.h"

#include "AppKit/Transformations/VRNAffineTransform/VRNAffineTransform.h"
#include "AppKit/Transformations/VRNTransformPrefix/VRNTransformPrefix.h"
#include "Commands/ApplicationCommands.h"
#include "VRNAppKit.h"

#include "Documents/DocumentController.h"
#include "Geometry/BezierPath.h"
#include "Graphics/ImageRep.h"
#include "Graphics/PictureReading.h"
#include "Interface/Menu.h"
#include "Interface/PopUpButton.h"
#include "Runtime/Error.h"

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

// The media proxy of the one selected frame's picture, with the frame and
// its content representation; all null unless exactly one frame is
// selected whose content has a handler.
struct DDVImagePaneClippingSource
{
    std::shared_ptr<KPLFrameRepresentation> frame;
    std::shared_ptr<KPLContentRepresentation> content;
    std::shared_ptr<VRNMediaProxy> proxy;
};

DDVImagePaneClippingSource imagePaneClippingSourceOf(const QList<ObjectPtr> &objects)
{
    DDVImagePaneClippingSource found;
    if (objects.size() != 1)
        return found;
    const auto frame =
        std::dynamic_pointer_cast<KPLFrameRepresentation>(imagePaneFrameOf(objects.first()));
    const auto representation = frame ? frame->contentRepresentation() : nullptr;
    std::shared_ptr<KPLContent> content;
    KPLContentTypeHandler *handler = nullptr;
    bool pipeable = false;
    std::shared_ptr<KPLContentPipe> pipe;
    if (representation)
        frame->getContentInfo(&content, &handler, &pipeable, &pipe);
    if (!content || !handler)
        return found;
    found.frame = frame;
    found.content = representation;
    found.proxy = VRNMediaManager::mediaProxyOfContent(content.get());
    return found;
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
    if (m_actionButton) {
        m_actionButton->itemAtIndex(1)->setEnabled(canTraceImage());
        updateClippingPathItems();
    }
}

void DDVImageContentInspectorViewController::updateClippingPathItems()
{
    // The pop-up ends with one item per clipping path of the picture file.
    while (m_actionButton->numberOfItems() > 3)
        m_actionButton->removeItemAtIndex(m_actionButton->numberOfItems() - 1);
    const DDVImagePaneClippingSource found = imagePaneClippingSourceOf(inspectedObjects());
    const qint64 paths = found.proxy ? found.proxy->numberOfClippingPaths() : 0;
    const QString format =
        ddvLocalizedString(QStringLiteral("DDVImageSetAsOutlineItem"), QStringLiteral("Inspector"),
                           QStringLiteral("Set as Outline: %1"));
    for (qint64 index = 0; index < paths; ++index) {
        m_actionButton->addItemWithTitle(format.arg(found.proxy->nameOfClippingPathAtIndex(index)));
        m_actionButton->itemAtIndex(m_actionButton->numberOfItems() - 1)
            ->setTag(ClippingPathTag + long(index));
    }
    m_actionButton->selectItemAtIndex(0);
}

bool DDVImageContentInspectorViewController::setOutlinePath(qint64 index)
{
    const DDVImagePaneClippingSource found = imagePaneClippingSourceOf(inspectedObjects());
    if (!found.proxy || index < 0 || index >= found.proxy->numberOfClippingPaths())
        return false;
    BezierPath path = found.proxy->clippingPathAtIndex(index);
    if (path.isEmpty())
        return false;
    // The path, stored for a unit picture, fitted to the picture as placed.
    const Rect bounds = found.content->pathBounds();
    path.transformUsingAffineTransform(AffineTransform::scaling(bounds.width(), bounds.height()));
    path.transformUsingAffineTransform(
        AffineTransform::translation(-bounds.width() / 2, -bounds.height() / 2));
    if (const auto prefix = found.content->transformPrefix())
        path.transformUsingAffineTransform(prefix->transform()->transformStruct());
    const auto shape = KPLVectorShape::shapeWithBezierPath(path);
    Error error;
    const bool set = VRNAppKit::createAndProcessCommandOfClass(
        VRNSetShapeCmd::staticClass(),
        [&](const VRNCommandPtr &command, Error *failure) {
            command->setName(ddvLocalizedString(QStringLiteral("DDVImageSetAsOutline"),
                                                QStringLiteral("Inspector"),
                                                QStringLiteral("Set as Outline")));
            return std::static_pointer_cast<VRNSetShapeCmd>(command)->prepareWithShape(
                shape, {found.frame}, failure);
        },
        &error);
    if (!set)
        DocumentController::sharedDocumentController()->presentError(error);
    return set;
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
    return picture && platform::hasTransparency(picture->image());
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
    else if (tag >= ClippingPathTag)
        setOutlinePath(tag - ClippingPathTag);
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
