// The photo-book domain on the page views and on printing: the spine guide
// of the cover spread, the labels of empty spreads and the cover sheets'
// print marks.

#include "QBKDocumentDomain.h"
#include "QBKCatalogue.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLDocController/KPLDocController.h"
#include "DocumentModel/KPLDocView/KPLSheetView.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerController.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerRepresentation.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerView.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLPageRepresentation/KPLPageRepresentation.h"
#include "DocumentModel/KPLRepresentationController/KPLRepresentationController.h"
#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"

#include "AppKit/QORStringDrawing/QORStringDrawing.h"

#include "AppKit/Colors/VRNColorLabels/VRNColorLabels.h"
#include "AppKitExtensions/BezierPathDrawing.h"

#include "Graphics/Color.h"
#include "Graphics/GraphicsContext.h"

namespace {

// The size of the grey labels of empty spreads.
constexpr double QBKLabelFontSize = 60;
// The subviews that count as items on a spread.
constexpr quint64 QBKItemSearchFlags = 0x180;

// Where a spread stands: in the cover or in the layout pages of a photo
// book, and at which index among the sequence's spreads.
struct QBKSpreadPlace
{
    // Shared ownership keeps the document alive for as long as the place is in use, so callers can
    // go on to its page managers.
    std::shared_ptr<KPLDoc> model;
    qint64 type = QBKNotFound;
    qint64 format = QBKNotFound;
    // Both flags stay false for a spread whose manager is neither the document's cover manager nor
    // its layout manager; the helpline drawing then leaves it alone.
    bool isCover = false;
    bool isLayout = false;
    qint64 index = -1;
    qint64 spreadCount = 0;
};

// Gives no place unless the document carries both the product and the format attribute and the
// view leads to a spread that has a layout manager. Callers can therefore use the model, type and
// format without testing them again.
std::optional<QBKSpreadPlace> placeOfSpread(KPLPageContainerView &view)
{
    QBKSpreadPlace place;
    place.model = view.documentModelRoot();
    if (!place.model ||
        !QBKGetProductAndFormatTypeFromDocument(*place.model, &place.type, &place.format))
        return std::nullopt;
    const KPLPageContainerController *controller = view.pageContainerController();
    const auto spread = controller ? controller->pageContainerRepresentation() : nullptr;
    if (!spread)
        return std::nullopt;
    const KPLPageLayoutManagerPtr manager =
        KPLPageLayoutManager::pageLayoutManagerOfObject(*spread);
    // This test has to come before the comparisons below: a null manager would equal a missing
    // cover or layout manager and the spread would be taken for one of theirs.
    if (!manager)
        return std::nullopt;
    place.isCover = manager == place.model->coverPageManager();
    place.isLayout = manager == place.model->layoutPageManager();
    place.index = manager->pageContainerRepresentations().indexOf(spread);
    place.spreadCount = manager->countPageContainerRepresentations();
    return place;
}

// One matching subview in any document layer is enough to make the spread count as filled; a view
// without layers counts as empty.
bool spreadIsEmpty(KPLPageContainerView &view)
{
    for (const KPXAbstractViewPtr &layer : view.documentLayerViews())
        if (!layer->subviewsWithSearchFlags(QBKItemSearchFlags).isEmpty())
            return false;
    return true;
}

// Photo books of product 7 in formats 30 and 32 print a stamp page after
// the cover.
bool hasStampPage(const QBKSpreadPlace &place)
{
    return place.type == 7 && (place.format == 30 || place.format == 32);
}

// The label centred on the point. The views' user space is flipped (y
// grows downwards), as on screen so in print.
void drawLabel(const QString &text, const platform::Point &centre)
{
    platform::GraphicsContext *gc = platform::GraphicsContext::current();
    if (!gc)
        return;
    const qor::StringAttributes attributes{qor::systemFontOfSize(QBKLabelFontSize),
                                           platform::Color::deviceGray(2.0 / 3.0)};
    // Measured with the same font that draws the text, otherwise the label would sit off centre. A
    // text 120 wide and 72 high centred on (0, 400) starts at (-60, 364).
    const platform::Size size = qor::sizeOfString(text, attributes.font);
    qor::drawString(*gc, text, attributes,
                    platform::Point(centre.x - size.width / 2, centre.y - size.height / 2), true);
}

} // namespace

// The spine's thickness depends on the inner pages, so the count comes from the layout manager and
// not from the cover spread being viewed. The result is in the spread view's own coordinates, and
// there is none for spreads outside the cover.
std::optional<platform::Rect>
QBKDocumentDomain::spineRectForPageContainerView(KPLPageContainerView &view)
{
    const std::optional<QBKSpreadPlace> place = placeOfSpread(view);
    if (!place || !place->isCover)
        return std::nullopt;
    const auto layout =
        std::dynamic_pointer_cast<KPLPageLayoutManager>(place->model->layoutPageManager());
    // Without a layout manager of the expected class the count is 0, for which the catalogue
    // answers width 0 and no rectangle is made.
    const quint64 pageCount = layout ? quint64(layout->countOfPageRepresentations()) : 0;
    const double width =
        QBKBookSpineWidthForProductAndFormat(place->type, place->format, pageCount);
    if (width <= 0)
        return std::nullopt;
    const platform::Rect bounds = view.pathBounds();
    // The spine is centred on x = 0 and runs the full height of the view's bounds: a width of 20
    // spans -10 to 10.
    return platform::Rect(-width / 2, bounds.origin.y, width, bounds.size.height);
}

// Returns true for every cover spread, even when nothing was drawn on it, and for empty layout
// spreads. A filled layout spread, or a view that has no place in a photo book, returns false.
bool QBKDocumentDomain::drawHelplinesForPageContainerView(KPXAbstractView *abstractView,
                                                          const platform::Rect &, quint64,
                                                          int phase)
{
    auto *view = platform::cachedCast<KPLPageContainerView>(abstractView);
    platform::GraphicsContext *gc = platform::GraphicsContext::current();
    if (!view || !gc)
        return false;
    const std::optional<QBKSpreadPlace> place = placeOfSpread(*view);
    if (!place)
        return false;

    if (place->isCover) {
        // Only the spine outline depends on the phase; the label below does not look at it.
        if (phase == 1)
            if (const std::optional<platform::Rect> spine = spineRectForPageContainerView(*view)) {
                const auto viewModel = view->documentViewModel();
                // The saved state keeps the guide's stroke colour from leaking into whatever is
                // drawn next in this context.
                gc->saveGState();
                gc->setStrokeColor(VRNGUIColor::colorForGUIColorType(
                    viewModel ? int(viewModel->helplineGUIColorType()) : 0));
                VRNAppKit::strokeAsHelpPath(platform::BezierPath::withRect(*spine));
                gc->restoreGState();
            }
        // Index 0 is the front cover, so only later spreads can be the stamp page. Its label is
        // drawn even when the spread holds items, unlike the other cover labels.
        const bool stampPage = hasStampPage(*place) && place->index > 0;
        if (stampPage || spreadIsEmpty(*view)) {
            QString key;
            // A single cover spread is simply the cover. With two spreads, index 0 is the front
            // and index 1 the back, or the stamp page for product 7 in format 30 or 32.
            if (place->spreadCount <= 1)
                key = QStringLiteral("QBKCover");
            else if (place->index == 0)
                key = QStringLiteral("QBKCoverFront");
            else
                key = stampPage ? QStringLiteral("QBKStampPage") : QStringLiteral("QBKCoverBack");
            // On the spine, half-way up the cover.
            const platform::Rect bounds = view->pathBounds();
            drawLabel(QBKLocalizedString(key),
                      platform::Point(0, bounds.origin.y + bounds.size.height / 2));
        }
        return true;
    }

    if (place->isLayout && spreadIsEmpty(*view)) {
        for (const KPXAbstractViewPtr &pageView : view->pageViews()) {
            const KPLController *controller = pageView->controller();
            // Views whose controller does not stand for a page give null in one of the two casts
            // and are skipped, so they get no number.
            const auto *representationController =
                dynamic_cast<const KPLRepresentationController *>(controller);
            const auto page = representationController
                                  ? std::dynamic_pointer_cast<KPLPageRepresentation>(
                                        representationController->representation())
                                  : nullptr;
            if (!page)
                continue;
            const platform::Rect bounds = pageView->pathBounds();
            // The centre is found in the page view's own bounds and must be transformed before
            // drawing, because the label is drawn while the spread, not the page, is being drawn.
            const platform::Point centre = pageView->transformPoint(platform::Point(
                bounds.origin.x + bounds.size.width / 2, bounds.origin.y + bounds.size.height / 2));
            // The index counts from zero through the pages, so the page with index 0 is labelled
            // 1.
            drawLabel(QString::number(page->globalPageIndex() + 1), centre);
        }
        return true;
    }
    return false;
}

// Offers the spine as a shape built from the same rectangle as the drawn guide, so the two always
// coincide. The list is empty where there is no spine.
QList<platform::ObjectPtr>
QBKDocumentDomain::additionalHelplineShapesForPageContainerView(KPXAbstractView *abstractView)
{
    auto *view = platform::cachedCast<KPLPageContainerView>(abstractView);
    const std::optional<platform::Rect> spine =
        view ? spineRectForPageContainerView(*view) : std::nullopt;
    if (!spine)
        return {};
    return {KPLShapeRepresentation::shapeRepresentationOfShape(
        KPLVectorShape::shapeWithBezierPath(platform::BezierPath::withRect(*spine)))};
}

std::optional<VRNPrintMarksInfo>
QBKDocumentDomain::printMarksInfoForImposedObject(KPXAbstractView *imposed, quint64)
{
    auto *sheet = platform::cachedCast<KPLSheetView>(imposed);
    if (!sheet)
        return std::nullopt;
    // A sheet being imposed is not in its document view yet; the spreads it
    // shows are.
    const QList<KPXAbstractViewPtr> spreads = sheet->pageContainerViews();
    // The sheet's own document view is asked first; failing that, the first spread that has a view
    // model supplies it.
    std::shared_ptr<KPLDocController> viewModel;
    if (const KPLDocumentViewRoot *root = sheet->documentView())
        viewModel = platform::cachedPointerCast<KPLDocController>(root->documentViewModel());
    for (const KPXAbstractViewPtr &spread : spreads)
        if (!viewModel)
            viewModel = std::static_pointer_cast<KPLPageContainerView>(spread)->documentViewModel();
    if (!viewModel)
        return std::nullopt;
    const platform::PrintInfo printInfo = viewModel->printInfo();
    // Cover sheets need the product and format for their marks, so a document lacking either
    // attribute gets no marks information here; other sheets need only the print settings.
    if (sheet->isCoverSheetView()) {
        const auto model = viewModel->document();
        qint64 type = QBKNotFound, format = QBKNotFound;
        if (!model || !QBKGetProductAndFormatTypeFromDocument(*model, &type, &format))
            return std::nullopt;
        return coverPrintMarksInfo(printInfo, type, format);
    }
    return VRNPrintMarksInfo(printInfo);
}
