/*
 * Finds, orders and draws the layer views of one spread. Layer lookups start at the model root,
 * fetch a content type by its key and then pick the subviews whose represented data has that type,
 * so a view without a model finds none. Drawing takes two phases that share one set of flags:
 * phase 0 lays down the paper, phase 1 strokes the outlines, and the grid goes into one or the
 * other. The strict lookups of the page and guide layer throw, so a caller that has to go on
 * without the layer must catch or use the lenient one. The display origin is worked out from the
 * user defaults, the pages and the spread's bounds.
 */
#include "KPLPageContainerView.h"

#include "KPLPageContainerController.h"
#include "KPLPageContainerGrabpointController.h"
#include "KPLPageContainerRepresentation.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLDocController/KPLDocController.h"
#include "DocumentModel/KPLLayerManager/KPLLayerManager.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayerController.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayerView.h"
#include "DocumentModel/KPLPageRepresentation/KPLPageController.h"
#include "DocumentModel/KPLView/KPLDrawingOnlyViewScope.h"
#include "DocumentModel/KPLView/VRNKPLViewDrawingContext.h"
#include "DocumentSystem/VRNDocumentDomainServer/VRNDocumentDomainServer.h"
#include "VRNSorvinaCore.h"

#include "AppKit/Colors/ColorExtensions.h"
#include "AppKit/Colors/VRNColorLabels/VRNColorLabels.h"
#include "AppKitExtensions/BezierPathDrawing.h"
#include "Categories/GeometryExtensions.h"
#include "Foundation/VRNErrorTracker/VRNErrorTracker.h"

#include "Foundation/UserDefaults.h"
#include "Graphics/GraphicsContext.h"
#include "Runtime/CachedCast.h"
#include "Runtime/Exception.h"

const QString KPLDefaultDocOrigin = QStringLiteral("DefaultOrigin");

PLATFORM_DEFINE_CLASS(KPLPageContainerView, [](platform::Class &c) { c.setVersion(1); })

namespace {

// The spread views keep their own list of grab point controllers: the shared
// controller of spreads makes the guide handles.
void registerSpreadGrabpointController()
{
    // Spread views made only to be drawn need no guide handles: the
    // registration, and the cursors of its handles, wait for the first
    // spread view that the user works in.
    if (KPLDrawingOnlyViewScope::isActive())
        return;
    // The scope check stands before the flag, so a view made only for drawing doesn't use up the
    // single call and a later view can still register.
    static std::once_flag once;
    std::call_once(once, [] {
        KPXGrabpointControllers::initializeForGrabpointRegistration(
            KPLPageContainerView::staticClass());
        KPXGrabpointControllers::registerGrabpointController(
            KPLPageContainerView::staticClass(),
            KPLPageContainerGrabpointController::sharedController());
    });
}

// Gives null for a null view as well as for a controller of another class, so callers need only
// test the result.
KPLPageContainerLayerController *layerControllerOf(const KPXAbstractViewPtr &view)
{
    return view ? platform::cachedCast<KPLPageContainerLayerController>(view->controller())
                : nullptr;
}

} // namespace

void KPLPageContainerView::init()
{
    registerSpreadGrabpointController();
    Super::init();
}

KPLPageContainerController *KPLPageContainerView::pageContainerController() const
{
    return platform::cachedCast<KPLPageContainerController>(controller());
}

std::shared_ptr<KPLDoc> KPLPageContainerView::documentModelRoot() const
{
    // The way to the model leads over the controller and its representation; a gap at either step
    // gives null, which the lookups below treat as having no content types.
    const auto *c = representationController();
    const auto r = c ? c->representation() : nullptr;
    return r ? platform::cachedPointerCast<KPLDoc>(r->documentModel()) : nullptr;
}

std::shared_ptr<KPLDocController> KPLPageContainerView::documentViewModel() const
{
    // The drawing context wins, since a view may be drawn for another view model than its document
    // view's. A context that holds no KPLDocController falls through to the document view.
    if (const auto context =
            platform::cachedPointerCast<VRNKPLViewDrawingContext>(VRNContext::currentContext()))
        if (auto model =
                platform::objectFromVariant<KPLDocController>(context->documentViewModel()))
            return model;
    const KPLDocumentViewRoot *root = documentView();
    return root ? platform::cachedPointerCast<KPLDocController>(root->documentViewModel())
                : nullptr;
}

// ---- Layer views

KPXAbstractViewPtr KPLPageContainerView::singleLayerView(const QString &typeKey,
                                                         const QString &what,
                                                         const QString &noneReason,
                                                         const QString &severalReason) const
{
    const auto model = documentModelRoot();
    const auto type = model ? model->contentTypeForKey(typeKey) : nullptr;
    // Without a model or a content type the list stays empty, so a detached view ends in the same
    // error as a spread that lacks the layer.
    const QList<KPXAbstractViewPtr> found =
        type ? subviewsWithRepresentedDataOfType(type.get()) : QList<KPXAbstractViewPtr>();
    if (found.size() == 1)
        return found.first();
    // The text follows the count: for the guide layer, no view gives "No guide layer view found!"
    // and two give "Multiple guide layer views found!".
    const QString name = found.isEmpty() ? QStringLiteral("No %1 view found!").arg(what)
                                         : QStringLiteral("Multiple %1 views found!").arg(what);
    // Recorded before the throw, so the error leaves a trace even when the caller swallows the
    // exception, as chooseSubviewsToDisplay does. The cast is needed because this lookup is const
    // and self() is called on a mutable view.
    VRN_REPORT_ERROR(const_cast<KPLPageContainerView *>(this)->self(), &staticClass(), name);
    throw platform::Exception(name, found.isEmpty() ? noneReason : severalReason);
}

KPXAbstractViewPtr KPLPageContainerView::pageLayerView() const
{
    return singleLayerView(
        KPLPageLayerContentType, QStringLiteral("page layer"),
        QStringLiteral("There has to be at least one page layer view per container."),
        QStringLiteral("Page container view contains more than one single view of page layer!"));
}

// The same search as pageLayerView, but none or several views give null without a record or an
// exception.
KPXAbstractViewPtr KPLPageContainerView::pageLayerViewIfAny() const
{
    const auto model = documentModelRoot();
    const auto type = model ? model->contentTypeForKey(KPLPageLayerContentType) : nullptr;
    if (!type)
        return nullptr;
    const QList<KPXAbstractViewPtr> found = subviewsWithRepresentedDataOfType(type.get());
    return found.size() == 1 ? found.first() : nullptr;
}

KPXAbstractViewPtr KPLPageContainerView::guideLayerView() const
{
    return singleLayerView(
        KPLGuideLayerContentType, QStringLiteral("guide layer"),
        QStringLiteral("There has to be at least one guide layer view per container."),
        QStringLiteral("Page container view contains more than one single view of guide layer!"));
}

QList<KPXAbstractViewPtr> KPLPageContainerView::documentLayerViews() const
{
    const auto model = documentModelRoot();
    const auto type = model ? model->contentTypeForKey(KPLDocumentLayerContentType) : nullptr;
    return type ? subviewsWithRepresentedDataOfType(type.get()) : QList<KPXAbstractViewPtr>();
}

KPXAbstractViewPtr KPLPageContainerView::documentLayerViewForLayerIndex(quint64 index) const
{
    const QList<KPXAbstractViewPtr> views = documentLayerViews();
    // The index is compared unsigned: a -1 cast to quint64 becomes a huge number, fails the bound
    // and gives null, which setEditState relies on.
    return index < quint64(views.size()) ? views.at(qsizetype(index)) : nullptr;
}

QList<KPXAbstractViewPtr> KPLPageContainerView::layerViews() const
{
    return subviewsOfKind(&KPLPageContainerLayerView::staticClass());
}

QList<KPXAbstractViewPtr> KPLPageContainerView::pageViews() const
{
    // Throws like pageLayerView when the spread doesn't have exactly one page layer view.
    return pageLayerView()->subviews();
}

KPXAbstractViewPtr KPLPageContainerView::pageViewAtPoint(const platform::Point &point) const
{
    const KPXAbstractViewPtr pages = pageLayerView();
    // The point comes in this view's coordinates and the page layer searches in its own, hence the
    // inverse transform first.
    const QList<KPXAbstractViewPtr> hits = pages->subviewsOfKindAtPoint(
        &KPLPageView::staticClass(), pages->inverseTransformPoint(point));
    return hits.isEmpty() ? nullptr : hits.last();
}

KPXAbstractViewPtr KPLPageContainerView::pageViewNearByPoint(const platform::Point &point) const
{
    if (KPXAbstractViewPtr hit = pageViewAtPoint(point))
        return hit;
    const KPXAbstractViewPtr pages = pageLayerView();
    // Converted to page layer coordinates once; the loop then takes it on into each page's own
    // coordinates, where pathBounds is given.
    const platform::Point inPages = pages->inverseTransformPoint(point);
    KPXAbstractViewPtr best;
    double bestScore = std::numeric_limits<double>::max();
    for (const KPXAbstractViewPtr &page : pages->subviews()) {
        const platform::Rect grown =
            QORExtendRectByPoint(page->pathBounds(), page->inverseTransformPoint(inPages));
        // The score is the size of the page's bounds once they are stretched to the point. A page
        // 100 wide and 200 high with the point 30 to the right of it, level with the page, scores
        // 130 + 200 = 330.
        const double score = grown.width() + grown.height();
        // Equal scores replace the earlier page, so the later one wins. With no pages the loop
        // doesn't run and the result is null.
        if (score <= bestScore) {
            bestScore = score;
            best = page;
        }
    }
    return best;
}

bool KPLPageContainerView::isCoverPageContainerView() const
{
    const auto *c = pageContainerController();
    return c && c->isCoverPageContainer();
}

// ---- View tree

void KPLPageContainerView::setController(const std::shared_ptr<KPLController> &controller)
{
    // Asked again because init may have run inside a drawing-only scope, which skips the
    // registration. Once it is done, the call passes the flag without effect.
    registerSpreadGrabpointController();
    Super::setController(controller);
    // As for a layer view: selected and opened in one edit.
    openAsMade();
}

QList<KPXAbstractViewPtr> KPLPageContainerView::subviewsInFocus() const
{
    QList<KPXAbstractViewPtr> result;
    // Subviews whose controller is not a layer controller drop out along with those of protected
    // layers. hitableSubviews returns this same list, so a view left out here can't be hit either.
    for (const KPXAbstractViewPtr &sub : subviews())
        if (const auto *c = layerControllerOf(sub); c && c->belongsToUnprotectedLayer())
            result.append(sub);
    return result;
}

void KPLPageContainerView::setWorkArea(const platform::Rect &workArea)
{
    Super::setWorkArea(workArea);
    // The layer views get the rectangle unchanged, in the same numbers as this view.
    for (const KPXAbstractViewPtr &layer : layerViews())
        layer->setWorkArea(workArea);
}

void KPLPageContainerView::setEditState(KPXEditState state, quint64 options)
{
    Super::setEditState(state, options);
    // Without this bit the change stays with the spread view and the layer views keep their state.
    if (!(options & 8))
        return;
    const auto model = documentModelRoot();
    const auto layers = model ? model->layerManager() : nullptr;
    if (!layers)
        return;
    // A layer's index in the layer manager is used as the position of its view in
    // documentLayerViews, so both must keep the same order. An index without a view is skipped.
    // The views are opened whatever state was passed in.
    for (const auto &layer : layers->editableLayers())
        if (const auto view =
                documentLayerViewForLayerIndex(quint64(layers->indexOfLayer(layer.get()))))
            view->setEditState(KPXEditState::Open);
}

void KPLPageContainerView::invalidateOversizes()
{
    // The cached grid paths cover the old oversize, so they go before the new one can be used. The
    // call then climbs to the superview, whose own oversizes may depend on this view.
    clearHelplineGridPathCaches();
    Super::invalidateOversizes();
    if (const auto parent = superview())
        parent->invalidateOversizes();
}

void KPLPageContainerView::setToContext(VRNContext &context)
{
    Super::setToContext(context);
    const auto *c = representationController();
    // Without a representation the key is not written, so whatever the context held under it
    // stays.
    if (const auto r = c ? c->representation() : nullptr)
        context.setObjectToStateForKey(platform::toVariant(r),
                                       QStringLiteral("PageContainerRepresentation"));
}

void KPLPageContainerView::viewDidMoveToDocumentView(KPLDocumentViewRoot *documentView)
{
    Super::viewDidMoveToDocumentView(documentView);
    // The attributes are read at the moment of the move; a later change to them is not followed
    // here. A view without a model gets guides that can't be edited.
    const auto model = documentModelRoot();
    setHelplinesEditableState(model &&
                              !model->attribute(KPLProtectHelplinesAttributeName).toBool() &&
                              model->attribute(KPLDisplayHelplinesAttributeName).toBool());
}

bool KPLPageContainerView::chooseSubviewsToDisplay(quint64 flags,
                                                   QList<KPXAbstractViewPtr> &views) const
{
    // A damaged page (a page or guide layer missing or of another kind,
    // reported by the lookup) draws what it has: drawing never throws.
    const auto layerView = [this](KPXAbstractViewPtr (KPLPageContainerView::*lookup)() const) {
        try {
            return (this->*lookup)();
        } catch (const platform::Exception &) {
            return KPXAbstractViewPtr();
        }
    };
    const KPXAbstractViewPtr pages = layerView(&KPLPageContainerView::pageLayerView);
    const KPXAbstractViewPtr guides = layerView(&KPLPageContainerView::guideLayerView);
    QList<KPXAbstractViewPtr> result;
    // A failed lookup leaves a null pointer that matches no subview. With two page layer views,
    // both therefore stay in this list and are shown even without the helplines flag.
    for (const KPXAbstractViewPtr &sub : subviews())
        if (sub != pages && sub != guides)
            result.append(sub);
    // For subviews pages, guides, D1, D2: flags 0x11 give pages, guides, D1, D2; 0x1 gives D1, D2,
    // pages, guides; 0x10 alone gives D1, D2, since the behind flag counts only together with the
    // helplines flag.
    if (flags & KPLDrawHelplines) {
        QList<KPXAbstractViewPtr> layers;
        for (const KPXAbstractViewPtr &layer : {pages, guides})
            if (layer)
                layers.append(layer);
        if (flags & KPLDrawHelplinesBehind)
            result = layers + result;
        else
            result += layers;
    }
    views = std::move(result);
    return true;
}

double KPLPageContainerView::documentViewMagnification() const
{
    const KPLDocumentViewRoot *root = documentView();
    // Without a document view the magnification counts as 1, the natural size.
    return root ? root->effectiveMagnification() : 1.0;
}

void KPLPageContainerView::drawRect(const platform::Rect &rect, quint64 flags, int phase)
{
    const bool toScreen = !(flags & KPXDrawingOffScreen);
    if (phase == 0) {
        if (toScreen) {
            drawPageBorders(flags, 0);
            // Must come before drawGrid, because it can change the span cycle and drop the cached
            // paths. Off-screen drawing skips it and so leaves the cycle set by the screen alone.
            adjustSpanCycleForViewScale(documentViewMagnification());
        }
        if ((flags & KPLDrawGrid) && (flags & KPLDrawGridBehind))
            drawGrid();
        // Helplines are offered to the domain in both phases; it gets the flags and the phase to
        // decide what to draw when.
        if (flags & KPLDrawHelplines)
            drawDocumentDomainHelplinesInRect(rect, flags, 0);
    } else if (phase == 1) {
        if ((flags & KPLDrawGrid) && !(flags & KPLDrawGridBehind))
            drawGrid();
        if (flags & KPLDrawHelplines)
            drawDocumentDomainHelplinesInRect(rect, flags, 1);
        if (toScreen)
            drawPageBorders(flags, 1);
    }
    // The controller draws last, over what this view drew in the same phase. For a phase other
    // than 0 and 1 it is the only one to draw.
    if (auto *c = controller())
        c->drawRect(rect, flags, phase, this);
}

void KPLPageContainerView::drawDocumentDomainHelplinesInRect(const platform::Rect &rect,
                                                             quint64 flags, int phase)
{
    const auto model = documentModelRoot();
    if (!model)
        return;
    const VRNDocumentDomainPtr domain =
        VRNDocumentDomainServer::sharedDocumentDomainServer().domainWithIdentifier(
            model->documentDomainIdentifier());
    if (domain)
        domain->drawHelplinesForPageContainerView(this, rect, flags, phase);
}

void KPLPageContainerView::drawPageBorders(quint64 flags, int phase)
{
    platform::GraphicsContext *gc = platform::GraphicsContext::current();
    if (!gc)
        return;
    const KPXAbstractViewPtr pages = pageLayerView();
    gc->saveGState();
    // Page bounds are in page coordinates, so the layer's transform and then the page's are
    // applied. The inner save and restore bring each page back to the layer's transform; without
    // them the page transforms would add up.
    gc->concatCTM(pages->transform());
    for (const KPXAbstractViewPtr &page : pages->subviews()) {
        gc->saveGState();
        gc->concatCTM(page->transform());
        const platform::Rect r = page->pathBounds();
        if (phase == 0) {
            if (flags & KPLDrawPageShadow) {
                gc->setFillColor(platform::Color::deviceGray(1.0 / 3.0));
                // The shadow is two strips, 3 units wide and shifted by 3. A page of 100 by 200 at
                // the origin gets one at x 100, y 3 and one at x 3, y 200. A later page that
                // adjoins on the right covers the first strip with its white.
                gc->fillRect({r.minX() + r.width(), r.minY() + 3, 3, r.height()});
                gc->fillRect({r.minX() + 3, r.minY() + r.height(), r.width(), 3});
            }
            gc->setFillColor(platform::Color::white());
            gc->fillRect(r);
        } else {
            gc->setStrokeColor(platform::Color::black());
            platform::BezierPath outline;
            outline.appendRect(r);
            VRNAppKit::strokeAsHelpPath(outline);
        }
        gc->restoreGState();
    }
    gc->restoreGState();
}

// ---- Display origin

platform::AffineTransform KPLPageContainerView::toDisplayOriginTransform() const
{
    const auto defaults = platform::UserDefaults::standardUserDefaults();
    const QVariantMap documentDefaults =
        defaults ? defaults->dictionaryForKey(VRNSVDocumentDefaults) : QVariantMap();
    const QList<KPXAbstractViewPtr> pages = pageLayerView()->subviews();
    // A missing setting reads as 0 and so moves the origin. Any other number, or a spread without
    // pages, gives the identity.
    if (documentDefaults.value(KPLDefaultDocOrigin).toLongLong() != 0 || pages.isEmpty())
        return {};
    const platform::Rect p = pathBounds();
    const auto model = documentModelRoot();
    // Moves the top or bottom edge at minY to 0 and leaves x alone. With minX -300 and minY -400,
    // the point (-300, -400) becomes (-300, 0); the translation for a single page further down
    // makes it (0, 0).
    const auto edgeOnly = platform::AffineTransform::translation(0, -p.minY());
    if (isCoverPageContainerView() && model &&
        model->attribute(KPLDoublePageAttributeName).toBool())
        return edgeOnly;
    if (pages.size() == 1) {
        const auto *pageView = platform::cachedCast<KPLPageView>(pages.first().get());
        const auto page = pageView ? pageView->pageRepresentation() : nullptr;
        // A page view of another class, or one without a representation, counts as unknown and
        // ends in the identity below.
        const quint64 type = page ? quint64(page->pageType()) : quint64(KPLPageTypeUnknown);
        if (type == KPLPageTypeLeft || type == KPLPageTypeRight)
            return edgeOnly;
        if (type == KPLPageTypeSingle)
            return platform::AffineTransform::translation(-p.minX(), -p.minY());
        return {};
    }
    return edgeOnly;
}

platform::AffineTransform KPLPageContainerView::fromDisplayOriginTransform() const
{
    // The forward transform is the identity or a translation, so an inverse exists. It is worked
    // out anew at each call and follows changes to the pages and the defaults.
    return toDisplayOriginTransform().inverted();
}
