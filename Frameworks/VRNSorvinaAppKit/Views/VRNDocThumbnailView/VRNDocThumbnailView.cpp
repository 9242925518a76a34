/*
 * Imposes a document's first spread as a sheet and turns that sheet into encoded image bytes. The
 * overrides give the base class the spread count, a view tree for an index and the imposing
 * settings, taking spreads from the cover's page manager when there is a cover and otherwise from
 * the layout's. thumbnailImageDataWithFormat then reads the sheets found in the document view, so
 * imposing has to come first; without a sheet it returns empty data.
 */
#include "VRNDocThumbnailView.h"

#include "Views/Export/VRNBitmapEncoder.h"
#include "Views/Export/VRNViewExporter.h"

#include "DocumentModel/KPLDocController/KPLDocController.h"
#include "DocumentModel/KPLDocView/KPLDocView.h"
#include "DocumentModel/KPLDocView/VRNPrintImposingController.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerRepresentation.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"

#include "Runtime/Log.h"
#include "Runtime/Range.h"

PLATFORM_DEFINE_CLASS(VRNDocThumbnailView, [](platform::Class &) {})

namespace {

// The page manager whose spreads a thumbnail shows.
std::shared_ptr<KPLPageLayoutManager> thumbnailPageManager(const KPLDocController *viewModel)
{
    if (!viewModel)
        return nullptr;
    // The cast gives null for a manager of another type, which both callers treat as having no
    // spreads.
    return std::dynamic_pointer_cast<KPLPageLayoutManager>(
        viewModel->hasCover() ? viewModel->coverPageManager() : viewModel->layoutPageManager());
}

} // namespace

// Counts the whole page manager, not just the one spread used; the range in imposingAttributes
// does the narrowing.
quint64 VRNDocThumbnailView::numberOfViewsToImpose()
{
    const auto manager = thumbnailPageManager(documentViewModel().get());
    return manager ? quint64(manager->countPageContainerRepresentations()) : 0;
}

std::shared_ptr<KPXAbstractView>
VRNDocThumbnailView::viewToBeImposedForIndex(quint64 index,
                                             const std::shared_ptr<KPLDocView> &rootView)
{
    const auto manager = thumbnailPageManager(documentViewModel().get());
    const auto spread =
        manager ? manager->pageContainerRepresentationAtIndex(qint64(index)) : nullptr;
    return spread ? std::dynamic_pointer_cast<KPXAbstractView>(
                        spread->createViewTreeForDocumentView(rootView, platform::Rect()))
                  : nullptr;
}

QVariantMap VRNDocThumbnailView::imposingAttributes()
{
    // No border around the sheet: its extent starts at the origin, so a
    // spread of whole points gives a bitmap of exactly that many pixels.
    return {{VRNImposingRange, QVariant::fromValue(platform::Range{0, 1})},
            {VRNSheetBorderIsPercentageValue, false},
            {VRNSheetBorderAttributeName, QRectF(0, 0, 0, 0)},
            {VRNSheetBorderHeightForFirstAndLastSheet, 0.0}};
}

QByteArray VRNDocThumbnailView::thumbnailImageDataWithFormat(const QString &format,
                                                             double resolution, bool alpha)
{
    const auto view = documentView();
    const QList<KPXAbstractViewPtr> sheets = view ? view->subviews() : QList<KPXAbstractViewPtr>();
    if (sheets.isEmpty())
        return {};
    VRNBitmapEncoder::Options options;
    options.identifier = format;
    options.alpha = alpha;
    options.resolution = resolution;
    // The comparisons are case-sensitive, so "jpeg" is refused. Refusing comes before rendering,
    // so no sheet is drawn that could not be encoded.
    if (format == QLatin1String("JPEG")) {
        options.quality = 0.5;
    } else if (format == QLatin1String("TIFF")) {
        options.tiffCompression = 5; // LZW
    } else if (format != QLatin1String("PNG") && format != QLatin1String("BMP")) {
        platform::log(QStringLiteral("unsupported thumbnail format."));
        return {};
    }
    VRNViewExporter exporter(documentViewModel());
    // The resolution sets the pixel count here and also goes to the encoder: a sheet 612 points
    // wide gives 612 pixels at 72 dpi and 1224 at 144.
    const QImage image = exporter.renderBitmap({sheets.first()}, resolution, nullptr);
    if (image.isNull())
        return {};
    return VRNBitmapEncoder::encode(image, options, nullptr);
}
