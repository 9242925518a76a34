/*
 * Keeps either a document item or a plain value, together with the picture that stands for it.
 * Setting an item builds its view tree for the data source's document view and draws that tree
 * into a bitmap straight away; setting anything else takes the value as an image. The picture is
 * not redrawn when the data source is replaced later, so the data source has to be in place before
 * the value is set.
 */
#include "VRNDocumentItemImageCell.h"

#include "Views/Export/VRNViewExporter.h"

#include "AppKit/VRNContext/VRNContext.h"

#include "DocumentModel/KPLDocController/KPLDocController.h"
#include "DocumentModel/KPLDocView/KPLDocView.h"
#include "DocumentModel/KPLObject/KPLObject.h"
#include "DocumentModel/KPLRepresentation/KPLRepresentation.h"
#include "DocumentModel/KPLView/VRNKPLViewDrawingContext.h"

#include "Graphics/CairoContext.h"
#include "Runtime/Log.h"

#include <cmath>

PLATFORM_DEFINE_CLASS(VRNDocumentItemImageCell, [](platform::Class &) {})

QVariant VRNDocumentItemImageCell::objectValue() const
{
    return m_documentItem
               ? platform::toVariant(std::static_pointer_cast<platform::Object>(m_documentItem))
               : m_plainValue;
}

void VRNDocumentItemImageCell::setObjectValue(const QVariant &value)
{
    if (const auto item = platform::objectFromVariant<KPLObject>(value)) {
        m_documentItem = item;
        m_plainValue = {};
        m_image = imageForItem(item);
        return;
    }
    m_documentItem.reset();
    m_plainValue = value;
    // A value that cannot be converted to an image gives a null QImage, which clears the picture.
    m_image = value.value<QImage>();
}

QImage VRNDocumentItemImageCell::imageForItem(const std::shared_ptr<KPLObject> &item) const
{
    const auto source = dataSource();
    const KPLDocViewPtr documentView = source ? source->documentView() : nullptr;
    if (!documentView) {
        platform::log(QStringLiteral("VRNDocumentItemImageView: cannot draw for item:%1. No data "
                                     "source to return a document view.")
                          .arg(item->description()));
        return {};
    }
    const auto representation = std::dynamic_pointer_cast<KPLRepresentation>(item);
    if (!representation)
        return {};
    // The tree is drawn on its own and never joins the document view.
    const KPXAbstractViewPtr tree =
        representation->createViewTreeForDocumentView(documentView, platform::Rect());
    if (!tree)
        return {};
    const platform::Rect box = tree->boundsOversize();
    // Rounded up so that a partial pixel at the edge is kept: 100.3 points need 200.6 pixels and
    // get 201.
    const int width = int(std::ceil(box.width() * PixelsPerPoint));
    const int height = int(std::ceil(box.height() * PixelsPerPoint));
    if (width < 1 || height < 1)
        return {};
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels, and the tree need not cover them all.
    image.fill(Qt::transparent);
    {
        platform::CairoContext context(image, PixelsPerPoint, true);
        const platform::GraphicsContextScope scope(context);
        // Paired with restoreContextStateOfCurrent below; leaving the block without that call
        // would keep this context current for later drawing.
        VRNContext::setCurrentContext(
            VRNKPLViewDrawingContext::contextWithDocumentViewModel(platform::toVariant(
                std::static_pointer_cast<platform::Object>(documentView->viewModel()))));
        context.translateCTM(-box.minX(), -box.minY());
        tree->displayWithFlags(VRNViewExporter::OutputDisplayFlags);
        VRNContext::restoreContextStateOfCurrent();
    }
    image.setDevicePixelRatio(PixelsPerPoint);
    return image;
}
