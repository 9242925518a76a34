/*
 * Hosts the inner document view that shows a document's sheets, and keeps it in step with the
 * document, the scroll view and the window. A presentation layer is built in fixed steps: a view
 * model and an inner view are created, the view is installed, and impose asks the imposing
 * controller for sheets, which are stacked, centred and fitted to the window. The inner view, the
 * view model and the one pending operation are shared between queues under a recursive lock.
 * Changes reported by the inner view are gathered per run-loop turn and announced only while the
 * canvas is the first responder of the main window.
 */
#include "VRNSorvinaDocumentView.h"

#include "Views/Export/VRNSorvinaDocumentViewExport.h"
#include "Views/TextAttachmentEditors/VRNTextAttachmentPanelController.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLDocView/KPLDocViewSelectionDescriptor.h"
#include "DocumentModel/KPLDocView/VRNImposeConstraint.h"
#include "DocumentModel/KPLDocView/VRNPrintImposingController.h"
#include "DocumentModel/KPLTextContainerView/KPLTextContainerView.h"
#include "DocumentModel/KPLTextContainerView/KPLTextContainerViewSharing.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"
#include "TextSystem/VRNTextContainerView/VRNTextContainerView.h"
#include "Views/VRNDocEditorScrollView/VRNDocEditorScrollView.h"

#include "AppKit/EditModes/VRNEditModeManager/VRNEditModeManager.h"
#include "AppKit/GenericEditorSystem/VRNScalingScrollView.h"
#include "AppKit/Inspectors/VRNInspectorRegistry.h"
#include "AppKit/Transformations/VRNAffineTransform/VRNAffineTransform.h"
#include "AppKit/Transformations/VRNTransformPrefix/VRNTransformPrefix.h"

#include "Foundation/NotificationCenter.h"
#include "Foundation/Operation.h"
#include "Foundation/OperationQueue.h"
#include "Foundation/RunLoop.h"
#include "Foundation/TypeIdentifier.h"
#include "Foundation/UserDefaults.h"
#include "Interface/ScrollView.h"
#include "Interface/Window.h"

#include <algorithm>
#include <cmath>

using namespace platform;

// Each action is registered under its selector string, colon included, and found by that name, so
// renaming a method here does not rename its action. Export takes a lambda because its code is a
// free function and not a member; the cast holds because the action is registered on this class.
PLATFORM_DEFINE_CLASS(VRNSorvinaDocumentView, [](Class &c) {
    c.setVersion(1);
    // File > Export (Views/Export).
    c.addAction(QStringLiteral("export:"), [](Object &target, Object *) {
        VRNSorvinaDocumentViewExport::exportDocumentView(
            static_cast<VRNSorvinaDocumentView &>(target));
    });
    c.addAction(QStringLiteral("toggleOverprintVisibility:"),
                &VRNSorvinaDocumentView::toggleOverprintVisibility);
    c.addAction(QStringLiteral("toggleHelplineGridVisibility:"),
                &VRNSorvinaDocumentView::toggleHelplineGridVisibility);
    c.addAction(QStringLiteral("toggleHelplineGridSnapping:"),
                &VRNSorvinaDocumentView::toggleHelplineGridSnapping);
    c.addAction(QStringLiteral("showDocumentGridEditor:"),
                &VRNSorvinaDocumentView::showDocumentGridEditor);
    c.addAction(QStringLiteral("toggleFrameHelplineVisibility:"),
                &VRNSorvinaDocumentView::toggleFrameHelplineVisibility);
    c.addAction(QStringLiteral("toggleHelplineVisibility:"),
                &VRNSorvinaDocumentView::toggleHelplineVisibility);
    c.addAction(QStringLiteral("toggleSmartGuides:"), &VRNSorvinaDocumentView::toggleSmartGuides);
    c.addAction(QStringLiteral("toggleHelplineSnapping:"),
                &VRNSorvinaDocumentView::toggleHelplineSnapping);
    c.addAction(QStringLiteral("toggleHelplineProtecting:"),
                &VRNSorvinaDocumentView::toggleHelplineProtecting);
    c.addAction(QStringLiteral("showHelplineParameterDialog:"),
                &VRNSorvinaDocumentView::showHelplineParameterDialog);
    c.addAction(QStringLiteral("toggleInspectorVisibility:"),
                &VRNSorvinaDocumentView::toggleInspectorVisibility);
    c.addAction(QStringLiteral("zoomToSelection:"), &VRNSorvinaDocumentView::zoomToSelection);
    c.addAction(QStringLiteral("zoomIn:"), &VRNSorvinaDocumentView::zoomIn);
    c.addAction(QStringLiteral("zoomOut:"), &VRNSorvinaDocumentView::zoomOut);
    c.addAction(QStringLiteral("zoomSizeToFit:"), &VRNSorvinaDocumentView::zoomSizeToFit);
    c.addAction(QStringLiteral("zoomToFitSheet:"), &VRNSorvinaDocumentView::zoomToFitSheet);
    c.addAction(QStringLiteral("zoomToFitPageContainers:"),
                &VRNSorvinaDocumentView::zoomToFitPageContainers);
    c.addAction(QStringLiteral("zoomFullSize:"), &VRNSorvinaDocumentView::zoomFullSize);
    c.addAction(QStringLiteral("updateTextFields:"), &VRNSorvinaDocumentView::updateTextFields);
    c.addAction(QStringLiteral("editFrameMask:"), &VRNSorvinaDocumentView::editFrameMask);
    c.addAction(QStringLiteral("scrollPageUp:"), &VRNSorvinaDocumentView::scrollPageUp);
    c.addAction(QStringLiteral("scrollPageDown:"), &VRNSorvinaDocumentView::scrollPageDown);
})

const QString VRNSorvinaDocumentViewSheetsDidChangeNotification =
    QStringLiteral("VRNSorvinaDocumentViewSheetsDidChangeNotification");
// Like the sheet and geometry notifications, this one is posted from handleChange at the end of a
// turn, at most once for all changes of its kind gathered by then.
const QString VRNSorvinaDocumentViewTransformDidChangeNotification =
    QStringLiteral("VRNSorvinaDocumentViewTransformDidChangeNotification");
const QString VRNSorvinaDocumentViewGeometryDidChangeNotification =
    QStringLiteral("VRNSorvinaDocumentViewGeometryDidChangeNotification");
// Posted at once and not gathered, but only while the canvas is the main window's first responder.
const QString VRNSorvinaDocumentViewPageLayoutDidChangeNotification =
    QStringLiteral("VRNSorvinaDocumentViewPageLayoutDidChangeNotification");
// Its object is whoever reported the text selection, which may be null, and not the canvas.
const QString VRNSorvinaDocumentViewTextSelectionDidChangeNotification =
    QStringLiteral("VRNSorvinaDocumentViewTextSelectionDidChangeNotification");
const QString VRNSorvinaDocumentViewCurrentEditorObjectDidChangeNotification =
    QStringLiteral("VRNSorvinaDocumentViewCurrentEditorObjectDidChangeNotification");

namespace {

// The gap between two stacked sheets, in points.
constexpr double SheetGap = 24;
// After other end-of-turn work.
constexpr int ChangeHandlerOrder = 9999;

} // namespace

VRNSorvinaDocumentView::VRNSorvinaDocumentView() = default;

VRNSorvinaDocumentView::VRNSorvinaDocumentView(const Rect &frame)
    : VRNDocumentEditorDocumentView(frame)
{
}

// The drag types are the class's pasteboard types, so a type added to that list is also registered
// for dragging.
void VRNSorvinaDocumentView::init()
{
    VRNDocumentEditorDocumentView::init();
    registerGUIElements();
    registerForDraggedTypes(supportedPasteboardTypesOfClass());
}

// The inner view and the view model are shared objects that can outlive the canvas, so their links
// back to it are cleared here. Queued blocks hold the canvas only weakly and find it gone.
VRNSorvinaDocumentView::~VRNSorvinaDocumentView()
{
    if (m_scheduledOp)
        m_scheduledOp->cancel();
    NotificationCenter::defaultCenter()->removeObserver(this);
    if (m_docView) {
        m_docView->setDocumentView(nullptr);
        m_docView->setSystemView(nullptr);
    }
    if (m_documentViewModel)
        m_documentViewModel->setDelegate(nullptr);
}

// The canvas starts with an empty frame and no presentation layer. The caller still has to build,
// install and impose one.
std::shared_ptr<VRNSorvinaDocumentView>
VRNSorvinaDocumentView::createForDocument(const std::shared_ptr<Document> &document)
{
    auto view = create<VRNSorvinaDocumentView>(Rect());
    view->setDocument(document);
    return view;
}

QStringList VRNSorvinaDocumentView::supportedPasteboardTypesOfClass()
{
    return {VRNSorvinaFrameRepresentationsPboardType,
            TypeTIFF,
            TypePDF,
            TypeRTF,
            QStringLiteral("com.apple.flat-rtfd"),
            TypePlainText,
            QStringLiteral("public.file-url")};
}

// When the document is taken away, the inner view is dropped while the old document is still set.
// Replacing one document by another leaves the inner view in place, so the layer has to be rebuilt
// separately.
void VRNSorvinaDocumentView::setDocument(const std::shared_ptr<Document> &document)
{
    if (!document && this->document())
        setDocumentView(nullptr);
    VRNDocumentEditorDocumentView::setDocument(document);
}

// ---- Presentation layer

std::shared_ptr<KPLDocController> VRNSorvinaDocumentView::createDocumentViewModel()
{
    // Null both for a document of another kind and for one that has no model yet.
    const auto document = std::dynamic_pointer_cast<VRNDocument>(this->document());
    const std::shared_ptr<KPLDoc> model = document ? document->model() : nullptr;
    if (!model)
        return nullptr;
    auto viewModel = create<KPLDocController>();
    viewModel->initWithControlledObject(model);
    return viewModel;
}

// The options are not used. The view is only made here; installing it is left to the caller.
KPLDocViewPtr
VRNSorvinaDocumentView::createPresentationLayer(const QVariantMap &,
                                                const std::shared_ptr<KPLDocController> &model)
{
    return KPLDocView::createForSystemView(self(), model);
}

// The inner view goes first, so none stays installed on a model that is being let go. The model
// loses its delegate before it is released, because others may still hold it and would otherwise
// keep it calling this canvas.
void VRNSorvinaDocumentView::invalidatePresentationLayer()
{
    if (documentView())
        setDocumentView(nullptr);
    if (auto model = documentViewModel())
        model->setDelegate(nullptr);
    setDocumentViewModel(nullptr);
}

// Tears the old layer down before building, so a null result means that there is no layer at all
// and not that the old one stayed. The new view is returned uninstalled:
// scheduleUpdateOfPresentationLayerOnQueue may run this on any queue and installs the result on
// the main one.
KPLDocViewPtr VRNSorvinaDocumentView::recreatePresentationLayer(const QVariantMap &options)
{
    invalidatePresentationLayer();
    const std::shared_ptr<KPLDocController> model = createDocumentViewModel();
    if (!model)
        return nullptr;
    setDocumentViewModel(model);
    model->setDelegate(delegateHandle());
    return createPresentationLayer(options, model);
}

std::shared_ptr<KPLDocControllerDelegate> VRNSorvinaDocumentView::delegateHandle()
{
    // The aliasing constructor shares the canvas's own reference count while pointing at its
    // delegate part. A separate shared pointer made from this would delete the canvas a second
    // time.
    return std::shared_ptr<KPLDocControllerDelegate>(self(),
                                                     static_cast<KPLDocControllerDelegate *>(this));
}

// Returns a counted copy taken under the lock, so the caller's view stays alive even if another
// thread installs a different one meanwhile. Take it once per method and test it for null. The
// lock is recursive because impose calls code that comes back here while holding it.
KPLDocViewPtr VRNSorvinaDocumentView::documentView() const
{
    std::lock_guard<std::recursive_mutex> guard(m_viewLock);
    return m_docView;
}

// Only the swap happens under this function's own guard; the old view is unlinked after it is
// released. Installing the view that is already there does nothing, which keeps it from being
// unlinked from its own canvas.
void VRNSorvinaDocumentView::setDocumentView(const KPLDocViewPtr &view)
{
    KPLDocViewPtr old;
    {
        std::lock_guard<std::recursive_mutex> guard(m_viewLock);
        if (m_docView == view)
            return;
        old = std::exchange(m_docView, view);
    }
    if (old) {
        old->setDocumentView(nullptr);
        old->setSystemView(nullptr);
    }
}

std::shared_ptr<KPLDocController> VRNSorvinaDocumentView::documentViewModel() const
{
    std::lock_guard<std::recursive_mutex> guard(m_viewLock);
    return m_documentViewModel;
}

// Sets the pointer alone. The delegate is handled by invalidatePresentationLayer and
// recreatePresentationLayer.
void VRNSorvinaDocumentView::setDocumentViewModel(const std::shared_ptr<KPLDocController> &model)
{
    std::lock_guard<std::recursive_mutex> guard(m_viewLock);
    m_documentViewModel = model;
}

// Goes through the inner view and not through the stored view model, so the result is null
// whenever no inner view is installed, for example during a scheduled rebuild.
std::shared_ptr<KPLDoc> VRNSorvinaDocumentView::documentModel() const
{
    const auto view = documentView();
    const auto model = view ? view->viewModel() : nullptr;
    return model ? model->document() : nullptr;
}

// Covers rebuilds and imposings alike. While it is set, further requests of either kind are
// dropped.
std::shared_ptr<Operation> VRNSorvinaDocumentView::scheduledImposingBlockOp() const
{
    std::lock_guard<std::recursive_mutex> guard(m_viewLock);
    return m_scheduledOp;
}

// Rebuilds the layer in two linked steps: the first makes the new layer on the given queue, the
// second installs and imposes it on the main queue. If an operation is already pending, the call
// returns at once and its handler is not run.
void VRNSorvinaDocumentView::scheduleUpdateOfPresentationLayerOnQueue(OperationQueue &queue,
                                                                      std::function<void()> handler)
{
    // A unique_lock, so that it can be let go before the operations are queued. The test and the
    // assignment of the pending operation must fall under one hold, or two callers could both
    // schedule.
    std::unique_lock<std::recursive_mutex> guard(m_viewLock);
    if (m_scheduledOp)
        return;
    // Nothing stale is drawn while the new layer is made.
    setDocumentView(nullptr);
    const std::weak_ptr<VRNSorvinaDocumentView> weakSelf =
        std::static_pointer_cast<VRNSorvinaDocumentView>(self());
    // A shared slot that carries the result from the first step to the second. It stays null if
    // the canvas has gone, has no imposing controller or has no document model.
    auto layer = std::make_shared<KPLDocViewPtr>();
    auto operation = Operation::withBlock([weakSelf, layer] {
        auto view = weakSelf.lock();
        if (view && view->imposingController())
            *layer = view->recreatePresentationLayer();
    });
    m_scheduledOp = operation;
    guard.unlock();
    // Installing, imposing and the caller's handler run on the main thread
    // once the rebuild has finished.
    auto finish = [weakSelf, layer, handler] {
        auto view = weakSelf.lock();
        if (!view)
            return;
        // Emptying the slot leaves the canvas, and not the stored closures, as the holder of the
        // new layer.
        const KPLDocViewPtr built = std::exchange(*layer, nullptr);
        view->setDocumentView(built);
        if (built)
            view->impose(built);
        if (handler)
            handler();
        view->platform::View::setNeedsDisplay(true);
        // Cleared last, after the handler. A request made from within the handler therefore still
        // finds an operation pending and is dropped; scheduleImposing clears it before its
        // handler.
        std::lock_guard<std::recursive_mutex> lock(view->m_viewLock);
        view->m_scheduledOp.reset();
    };
    auto mainQueueStep = Operation::withBlock(finish);
    // The dependency is set before either operation is queued, so the main-queue step cannot start
    // ahead of the rebuild.
    mainQueueStep->addDependency(operation);
    OperationQueue::mainQueue().addOperation(mainQueueStep);
    queue.addOperation(operation);
}

// ---- Imposing

VRNImposeConstraint *VRNSorvinaDocumentView::imposeConstraint()
{
    // The imposing queries from here on are passed to the controller together with the canvas.
    // Without a controller this one gives null and the count gives 0, and either makes impose
    // return with the view untouched.
    const auto controller = imposingController();
    return controller ? controller->imposeConstraintForDocView(*this) : nullptr;
}

quint64 VRNSorvinaDocumentView::numberOfViewsToImpose()
{
    const auto controller = imposingController();
    return controller ? controller->numberOfViewsToImposeForDocView(*this) : 0;
}

std::shared_ptr<KPXAbstractView>
VRNSorvinaDocumentView::viewToBeImposedForIndex(quint64 index, const KPLDocViewPtr &rootView)
{
    const auto controller = imposingController();
    return controller ? controller->viewToBeImposedForIndex(index, rootView, *this) : nullptr;
}

std::optional<VRNPrintMarksInfo>
VRNSorvinaDocumentView::printMarksInfoForImposedObject(const KPLSheetViewPtr &sheet, quint64 index)
{
    const auto controller = imposingController();
    return controller ? controller->printMarksInfoForImposedObject(*this, sheet, index)
                      : std::nullopt;
}

QVariantMap VRNSorvinaDocumentView::imposingAttributes()
{
    // An empty map, from the controller or for want of one, makes impose use the default
    // attributes.
    const auto controller = imposingController();
    return controller ? controller->imposingAttributesForDocView(*this) : QVariantMap();
}

std::optional<Rect> VRNSorvinaDocumentView::boundsOfViewToBeImposedForIndex(quint64 index)
{
    const auto controller = imposingController();
    return controller ? controller->boundsOfViewToBeImposedForIndex(index, *this) : std::nullopt;
}

QVariantMap VRNSorvinaDocumentView::defaultImposingAttributes()
{
    return VRNPrintImposingController::defaultImposingAttributes();
}

// Replaces the sheets of the given view, which need not be the installed one. All new sheets are
// collected first, so every early return leaves the old ones in place. After the swap the sheets
// are stacked, the current sheet is restored as far as possible and the change is announced.
void VRNSorvinaDocumentView::impose(const KPLDocViewPtr &view)
{
    if (!view)
        return;
    VRNImposeConstraint *constraint = imposeConstraint();
    if (!constraint || numberOfViewsToImpose() == 0)
        return;
    QVariantMap attributes = imposingAttributes();
    if (attributes.isEmpty())
        attributes = defaultImposingAttributes();
    // The enumerator is called until it gives null, which marks the end of the sheets.
    const VRNSheetViewEnumerator next =
        constraint->sheetViewEnumeratorForDocumentView(self(), view, attributes);
    QList<KPLSheetViewPtr> sheets;
    while (KPLSheetViewPtr sheet = next())
        sheets.append(sheet);
    // A constraint that yields no sheet leaves the view as it was.
    if (sheets.isEmpty())
        return;
    // The index is remembered and then unset, so that it does not point at a removed sheet while
    // the subviews are exchanged.
    const quint64 previous = view->currentSheetIndex();
    view->setCurrentSheetIndex(KPLDocView::NotFound);
    // Must be paired with the didChangeValueForKey call below, with no return in between, so that
    // observers see the count change once, when the new sheets are complete.
    willChangeValueForKey(QStringLiteral("numberOfEditorObjects"));
    for (const KPXAbstractViewPtr &old : view->subviews())
        old->removeFromSuperview();
    for (const KPLSheetViewPtr &sheet : sheets)
        view->addSubview(sheet);
    {
        // The lock is held for the whole exchange, so other threads asking for the inner view wait
        // and do not get the temporary one. The tiling takes the same lock again on this thread,
        // which the recursive mutex allows.
        std::lock_guard<std::recursive_mutex> guard(m_viewLock);
        // tileImposedObjects works on the installed inner document view.
        const KPLDocViewPtr installed = std::exchange(m_docView, view);
        tileImposedObjects();
        m_docView = installed;
    }
    view->setVisibleSheetViewsInvalid();
    const quint64 count = quint64(view->countOfSheetViews());
    // Keeps the old sheet where it can: index 1 of three stays 1, index 4 of three becomes 2, and
    // no index becomes 0. The subtraction needs at least one sheet, which the check for an empty
    // list above ensures.
    const quint64 current =
        previous == KPLDocView::NotFound ? 0 : (previous < count ? previous : count - 1);
    view->setCurrentSheetIndex(current);
    // The old selection belonged to sheets that have just been removed.
    view->resetSelectionDescriptor();
    didChangeValueForKey(QStringLiteral("numberOfEditorObjects"));
    // The base class's visibleRect is named on purpose: the canvas's own returns an optional and
    // has no value outside a window.
    if (const auto shown = platform::View::visibleRect(); !shown.isEmpty())
        documentVisibleRectChanged(shown);
    currentPageLayoutDidChange();
}

// Stacks the sheets from y = 0 with the gap between them, sizes the document around them and fits
// it to the window. With two sheets whose work areas are 800 high, the first fills 0 to 800, the
// second 824 to 1624, and the document is 1624 high: the height comes from the placed sheets, so
// no gap follows the last one.
void VRNSorvinaDocumentView::tileImposedObjects()
{
    const KPLDocViewPtr view = documentView();
    if (!view)
        return;
    double y = 0;
    Rect united;
    bool first = true;
    const QList<KPLSheetViewPtr> sheets = view->sheetViews();
    for (const KPLSheetViewPtr &sheet : sheets) {
        sheet->setTransformPrefix(VRNTransformPrefix::prefix());
        const Rect bounds = sheet->boundsWithWorkArea();
        // The paper is centred on x = 0, the top of the work area at y.
        const Rect paper = sheet->pathBounds();
        // For paper from x = 0 to 600 and a work area starting at y = -30, placing at y = 824
        // moves the sheet by -300 and 854. Centring uses the paper and stacking uses the work
        // area, so uneven surroundings do not push the paper off the common axis.
        sheet->translateRelativeBy(Point(-paper.midX(), y - bounds.minY()),
                                   KPLTransformMode::Carry);
        const Rect placed = sheet->transformedBoundsWithWorkArea();
        // The first rectangle is taken as it is, so the default one never enters the union.
        united = first ? placed : united.united(placed);
        first = false;
        y += bounds.height() + SheetGap;
    }
    // Symmetric about x = 0, as the inner document view keeps its x origin
    // in the middle of its bounds.
    const double halfWidth = std::max(std::abs(united.minX()), std::abs(united.maxX()));
    m_sheetsSize = Size(2 * halfWidth, united.maxY());
    view->setDocumentSize(m_sheetsSize);
    // The document's size decides where its origin lies, so the sheets' transforms are worked out
    // again after it is set, and not inside the loop above.
    for (const KPLSheetViewPtr &sheet : sheets)
        sheet->recalcToDocTransform();
    fitToVisibleArea();
}

// The clip view's bounds, not its frame, so the size can be compared directly with that of the
// canvas. Zero without a scroll view, which makes the sheets' own size decide in drawRect.
Size VRNSorvinaDocumentView::clipSize() const
{
    const ScrollView *scroll = enclosingScrollView();
    const auto clip = scroll ? scroll->contentView() : nullptr;
    return clip ? clip->bounds().size : Size();
}

// Sets the document to the larger of sheets and window on each axis, keeping the view centred on
// the same spot. Called after tiling, after a magnification change and from the run loop after
// drawRect has noticed a resize. Nothing happens before the first tiling, as m_sheetsSize is then
// still empty.
void VRNSorvinaDocumentView::fitToVisibleArea()
{
    const KPLDocViewPtr view = documentView();
    const ScrollView *scroll = enclosingScrollView();
    if (!view || !scroll || m_sheetsSize.width <= 0)
        return;
    // At least as large as the visible area, so that the sheets stand in the
    // middle of a narrow document and the desk fills the window.
    const Size window = clipSize();
    // Rounding down keeps a fractional window from getting a document slightly larger than itself.
    // A window of 800.6 by 500 with sheets of 600 by 1624 gives 800 by 1624.
    const Size size(std::max(m_sheetsSize.width, std::floor(window.width)),
                    std::max(m_sheetsSize.height, std::floor(window.height)));
    const Rect shown = scroll->documentVisibleRect();
    // An unchanged size returns before any scrolling or redraw. This also ends the cycle in which
    // a pass schedules a fit and the fit asks for another pass.
    if (size == view->pathBounds().size)
        return;
    // The document point in the middle of the window stays there.
    const Point centre = view->inverseTransformPoint(shown.center());
    view->setDocumentSize(size);
    for (const KPLSheetViewPtr &sheet : view->sheetViews())
        sheet->recalcToDocTransform();
    view->setVisibleSheetViewsInvalid();
    const Point moved = view->transformPoint(centre);
    const Rect visible = scroll->documentVisibleRect();
    // scrollPoint wants the corner and not the centre. A centre now at 400, 300 in a visible area
    // of 200 by 100 scrolls to 300, 250.
    scrollPoint(Point(moved.x - visible.width() / 2, moved.y - visible.height() / 2));
    platform::View::setNeedsDisplay(true);
}

// Imposes an existing inner view again on the given queue, then finishes on the main queue. It
// shares the pending slot with the rebuild, so a request is dropped while either is waiting.
void VRNSorvinaDocumentView::scheduleImposing(const KPLDocViewPtr &view, OperationQueue &queue,
                                              std::function<void()> handler)
{
    std::unique_lock<std::recursive_mutex> guard(m_viewLock);
    if (m_scheduledOp)
        return;
    const std::weak_ptr<VRNSorvinaDocumentView> weakSelf =
        std::static_pointer_cast<VRNSorvinaDocumentView>(self());
    // Held weakly, so a queued imposing does not keep a replaced view alive. If the view has gone,
    // impose gets null and returns.
    const std::weak_ptr<KPLDocView> weakView = view;
    auto operation = Operation::withBlock([weakSelf, weakView] {
        auto canvas = weakSelf.lock();
        if (canvas && canvas->imposingController())
            canvas->impose(weakView.lock());
    });
    m_scheduledOp = operation;
    guard.unlock();
    auto finish = Operation::withBlock([weakSelf, handler] {
        auto canvas = weakSelf.lock();
        {
            if (canvas) {
                std::lock_guard<std::recursive_mutex> lock(canvas->m_viewLock);
                // Released before the handler runs, so the handler may schedule the next imposing
                // or rebuild.
                canvas->m_scheduledOp.reset();
            }
        }
        // Runs even when the canvas has gone, unlike the handler of a rebuild, so it must not
        // assume that the canvas still exists.
        if (handler)
            handler();
        if (canvas) {
            canvas->documentVisibleRectChanged(canvas->platform::View::visibleRect());
            canvas->platform::View::setNeedsDisplay(true);
        }
    });
    // As with the rebuild, the dependency comes before queuing so that the order is certain.
    finish->addDependency(operation);
    OperationQueue::mainQueue().addOperation(finish);
    queue.addOperation(operation);
}

// ---- View-model delegate

void VRNSorvinaDocumentView::documentViewModelNeedsDisplay(KPLDocController *)
{
    platform::View::setNeedsDisplay(true);
}

// Several requests before the queued imposing has finished lead to a single one, because
// scheduleImposing drops the later calls.
void VRNSorvinaDocumentView::documentViewModelNeedsReimposing(KPLDocController *)
{
    if (const auto view = documentView())
        scheduleImposing(view, OperationQueue::mainQueue(), {});
}

// Empties the sheets before the pages change. The edit mode is left first, so that no tool goes on
// working on content about to be removed, and cached grab points are discarded along with the
// content they belong to.
void VRNSorvinaDocumentView::documentViewModelPreparesForPageTransaction(KPLDocController *)
{
    VRNEditModeManager::sharedEditModeManager()->fallbackToTool();
    const auto view = documentView();
    if (!view)
        return;
    view->invalidateGrabpointCache();
    // The sheets stay, emptied, until the next imposing.
    for (const KPXAbstractViewPtr &sheet : view->subviews())
        for (const KPXAbstractViewPtr &content : sheet->subviews())
            content->removeFromSuperview();
}

// ---- Host callbacks

double VRNSorvinaDocumentView::magnification() const
{
    // A canvas outside a scaling scroll view, such as one made for printing, counts as
    // unmagnified.
    const VRNScalingScrollView *scroll = scalingScrollView();
    return scroll ? scroll->magnification() : 1;
}

double VRNSorvinaDocumentView::effectiveMagnification() const
{
    const VRNScalingScrollView *scroll = scalingScrollView();
    return scroll ? scroll->effectiveMagnification() : 1;
}

VRNScalingScrollView *VRNSorvinaDocumentView::scalingScrollView() const
{
    return VRNAppKit::enclosingScalingScrollView(*this);
}

// Decides whether changes of this canvas are announced, so that with several canvases open only
// the one being worked in drives the panels.
bool VRNSorvinaDocumentView::isFirstResponderOfMainWindow() const
{
    const auto window = this->window();
    return window && window->isMainWindow() && window->firstResponder().get() == this;
}

// Gathers changes of one kind: the first sets a marker and queues the handler, later ones in the
// same turn find the marker set and return. Ten selection changes in a turn update the inspectors
// once. Changes made while the canvas is not the first responder are dropped and not kept for
// later.
void VRNSorvinaDocumentView::scheduleChangeHandler(Change change)
{
    bool *marker = nullptr;
    switch (change) {
    case Change::Selection:
        marker = &m_selectionChanged;
        break;
    case Change::Sheet:
        marker = &m_sheetChanged;
        break;
    case Change::Transform:
        marker = &m_transformChanged;
        break;
    case Change::Geometry:
        marker = &m_geometryChanged;
        break;
    }
    if (!isFirstResponderOfMainWindow() || *marker)
        return;
    *marker = true;
    const std::weak_ptr<VRNSorvinaDocumentView> weakSelf =
        std::static_pointer_cast<VRNSorvinaDocumentView>(self());
    RunLoop::current().performAtEndOfTurn(
        [weakSelf, change] {
            if (auto view = weakSelf.lock())
                view->handleChange(change);
        },
        ChangeHandlerOrder, {RunLoopCommonModes});
}

// Each marker is cleared before its notice goes out, so a change that an observer causes in
// response is queued again and not lost. A selection change updates the inspector panels directly
// and posts nothing.
void VRNSorvinaDocumentView::handleChange(Change change)
{
    const auto center = NotificationCenter::defaultCenter();
    switch (change) {
    case Change::Selection:
        m_selectionChanged = false;
        VRNInspectorRegistry::sharedRegistry()->updateInspectorPanels();
        break;
    case Change::Sheet:
        m_sheetChanged = false;
        center->post(VRNSorvinaDocumentViewSheetsDidChangeNotification, self());
        break;
    case Change::Transform:
        m_transformChanged = false;
        center->post(VRNSorvinaDocumentViewTransformDidChangeNotification, self());
        break;
    case Change::Geometry:
        m_geometryChanged = false;
        center->post(VRNSorvinaDocumentViewGeometryDidChangeNotification, self());
        break;
    }
}

void VRNSorvinaDocumentView::selectionDidChange()
{
    scheduleChangeHandler(Change::Selection);
}

void VRNSorvinaDocumentView::currentSheetDidChange()
{
    // The rulers follow the current sheet whether or not the change is
    // announced.
    if (auto *scroll = dynamic_cast<VRNDocEditorScrollView *>(enclosingScrollView()))
        scroll->updateRulerOrigin();
    scheduleChangeHandler(Change::Sheet);
}

void VRNSorvinaDocumentView::currentTransformDidChange()
{
    scheduleChangeHandler(Change::Transform);
}

void VRNSorvinaDocumentView::currentGeometryDidChange()
{
    scheduleChangeHandler(Change::Geometry);
}

void VRNSorvinaDocumentView::currentPageLayoutDidChange()
{
    // Not gathered like the other changes: each imposing posts its own notice at once.
    if (isFirstResponderOfMainWindow())
        NotificationCenter::defaultCenter()->post(
            VRNSorvinaDocumentViewPageLayoutDidChangeNotification, self());
}

// The notification goes out for any sender. The panel part needs a sender that shares a text
// container view with a live text view; a null sender fails the cast and ends there.
void VRNSorvinaDocumentView::textSelectionDidChange(Object *sender)
{
    ObjectPtr state = sender ? sender->self() : nullptr;
    NotificationCenter::defaultCenter()->post(
        VRNSorvinaDocumentViewTextSelectionDidChangeNotification, state);
    // The text-field panel, while shown, follows the caret.
    const auto *sharing = dynamic_cast<KPLTextContainerViewSharing *>(sender);
    KPLTextContainerView *edited = sharing ? sharing->currentTextContainerView() : nullptr;
    if (!edited || !edited->textView())
        return;
    const auto panel = VRNTextAttachmentPanelController::sharedController();
    // A panel whose window has not been loaded or is hidden is left alone, so moving the caret
    // never brings it up.
    if (panel->isWindowLoaded() && panel->window()->isVisible())
        panel->updateForSelection(edited->selectedRange(), edited->textView());
}

// No value outside a window, which makes drawRect leave out the update of visible sheets and the
// fit, as when a canvas is drawn for output without being on screen.
std::optional<Rect> VRNSorvinaDocumentView::visibleRect() const
{
    if (!window())
        return std::nullopt;
    if (const ScrollView *scroll = enclosingScrollView())
        return scroll->documentVisibleRect();
    return platform::View::visibleRect();
}

// False tells the caller that nobody has shown the error, as there is no document to present it.
bool VRNSorvinaDocumentView::presentError(const Error &error)
{
    if (const auto document = this->document()) {
        document->presentError(error);
        return true;
    }
    return false;
}

void VRNSorvinaDocumentView::documentSizeChanged(const Size &size)
{
    VRNDocumentEditorDocumentView::documentSizeChanged(size);
}

std::optional<quint64> VRNSorvinaDocumentView::snapPoint(Point &point, Rect *rect, quint64 snapType)
{
    // Without an inner view the answer is 0 and the point stays as it was given.
    const auto view = documentView();
    if (!view)
        return quint64(0);
    return quint64(view->snapPoint(point, rect, unsigned(snapType)));
}

// Widens a rectangle so that thin lines and soft edges are redrawn completely. A horizontal line
// at 10, 20 with width 50 and height 0 becomes 4 high from y = 18, and with the half unit on each
// side ends as 9.5, 17.5, 51, 5.
Rect VRNSorvinaDocumentView::grownDirtyRect(const Rect &rect)
{
    Rect r = rect;
    // An empty rectangle would mark nothing for redraw, so a line gets two units on either side.
    if (r.height() == 0)
        r = Rect(r.minX(), r.minY() - 2, r.width(), 4);
    if (r.width() == 0)
        r = Rect(r.minX() - 2, r.minY(), 4, r.height());
    const double minX = std::floor(r.minX()), minY = std::floor(r.minY());
    // The far edges are rounded up and the near ones down, so the result always covers the input:
    // x from 10.3 to 15.7 becomes 10 to 16.
    r = Rect(minX, minY, std::ceil(r.maxX()) - minX, std::ceil(r.maxY()) - minY);
    return Rect(r.minX() - 0.5, r.minY() - 0.5, r.width() + 1, r.height() + 1);
}

void VRNSorvinaDocumentView::setNeedsDisplayInRect(const Rect &rect)
{
    // Grown in the superview's units, whole there at any magnification.
    const auto super = superview();
    // Converted to the superview, grown there and converted back. Without a superview the canvas's
    // own units are used.
    const Rect grown = grownDirtyRect(super ? convertRectToView(rect, super.get()) : rect);
    platform::View::setNeedsDisplayInRect(super ? convertRectFromView(grown, super.get()) : grown);
}

// ---- Window and visible area

void VRNSorvinaDocumentView::viewWillMoveToWindow(Window *newWindow)
{
    VRNDocumentEditorDocumentView::viewWillMoveToWindow(newWindow);
    // The flag pairs each removal with one registration. A move straight from one window to
    // another removes the observer here and adds it again in viewDidMoveToWindow.
    if (m_observingWindow) {
        NotificationCenter::defaultCenter()->removeObserver(this, UserDefaultsDidChangeNotification,
                                                            nullptr);
        m_observingWindow = false;
    }
}

// The platform's clip view posts no bounds notification: the visible sheets
// are brought up to date before every drawing pass instead (Draw.cpp), which
// follows every scroll and magnification.
void VRNSorvinaDocumentView::viewDidMoveToWindow()
{
    // Also called when the canvas has left its window, in which case nothing is observed. The
    // block holds the canvas weakly, so the registration does not keep it alive.
    if (window() && !m_observingWindow) {
        const std::weak_ptr<VRNSorvinaDocumentView> weakSelf =
            std::static_pointer_cast<VRNSorvinaDocumentView>(self());
        // The page-shadow default takes effect at once.
        NotificationCenter::defaultCenter()->addObserver(
            UserDefaultsDidChangeNotification, nullptr,
            [weakSelf](const NotificationPtr &) {
                if (auto view = weakSelf.lock())
                    view->platform::View::setNeedsDisplay(true);
            },
            this);
        m_observingWindow = true;
        if (const auto shown = visibleRect())
            documentVisibleRectChanged(*shown);
    }
    VRNDocumentEditorDocumentView::viewDidMoveToWindow();
}

// Takes canvas coordinates and hands the inner view its own, so callers must not convert
// beforehand.
void VRNSorvinaDocumentView::documentVisibleRectChanged(const Rect &rect)
{
    if (const auto view = documentView())
        view->documentVisibleRectChanged(view->inverseTransformRect(rect));
}

// The inner view learns of the new scale first. The fit follows because the clip's size in
// document units changes with magnification, and the handler comes last, when the size has
// settled.
void VRNSorvinaDocumentView::magnificationDidChange()
{
    if (const auto view = documentView())
        view->magnificationDidChange();
    fitToVisibleArea();
    if (m_magnificationHandler)
        m_magnificationHandler();
}

void VRNSorvinaDocumentView::displayDefaultItems()
{
    // The current sheet's spreads fill the window, with a little desk around.
    const auto view = documentView();
    const KPLSheetViewPtr sheet = view ? view->currentSheet() : nullptr;
    if (!sheet)
        return;
    // Unites the areas of all page containers on the sheet. An empty rectangle stands for none so
    // far, so the first area is taken whole and the origin is not drawn in.
    Rect spreads;
    for (const KPXAbstractViewPtr &spread : sheet->pageContainerViews()) {
        const Rect area = spread->convertRectToView(spread->pathBounds(), nullptr);
        spreads = spreads.isEmpty() ? area : spreads.united(area);
    }
    if (spreads.isEmpty())
        return;
    // Three per cent of the longer side, used on all four sides: spreads of 1000 by 800 get 30
    // around them and ask for 1060 by 860.
    const double margin = 0.03 * std::max(spreads.width(), spreads.height());
    showDocumentRect(Rect(spreads.minX() - margin, spreads.minY() - margin,
                          spreads.width() + 2 * margin, spreads.height() + 2 * margin),
                     true);
}

// A new mode is passed on as a selection change.
void VRNSorvinaDocumentView::activeEditModeHasChanged()
{
    if (const auto view = documentView())
        view->selectionDidChange();
}

// After a revert the old layer shows a model that is no longer current, so the whole layer is
// rebuilt. The inspectors and the selection are updated in the handler, once the new layer is
// installed and imposed; doing it here would reach a canvas without an inner view.
void VRNSorvinaDocumentView::documentHasBeenRevertedToSaved()
{
    const std::weak_ptr<VRNSorvinaDocumentView> weakSelf =
        std::static_pointer_cast<VRNSorvinaDocumentView>(self());
    scheduleUpdateOfPresentationLayerOnQueue(OperationQueue::mainQueue(), [weakSelf] {
        auto view = weakSelf.lock();
        if (!view)
            return;
        VRNInspectorRegistry::sharedRegistry()->documentHasBeenRevertedToSavedForEditorView(
            view->self());
        view->selectionDidChange();
    });
}

// Maps document to canvas coordinates, and is the identity without an inner view, so callers can
// apply it unchecked.
AffineTransform VRNSorvinaDocumentView::originTransform() const
{
    const auto view = documentView();
    return view ? view->transform() : AffineTransform();
}

// Worked out from the current transform on each call, so it should not be kept across a fit or an
// imposing, both of which can move the origin.
AffineTransform VRNSorvinaDocumentView::inverseOriginTransform() const
{
    const auto view = documentView();
    return view ? view->transform().inverted() : AffineTransform();
}

std::shared_ptr<KPLDocViewSelectionDescriptor> VRNSorvinaDocumentView::selectionDescriptor() const
{
    const auto view = documentView();
    return view ? view->selectionDescriptor() : nullptr;
}

// ---- Editor objects

void VRNSorvinaDocumentView::setCurrentEditorObjectIndex(unsigned long long, bool)
{
    // Announced whether or not the canvas is the first responder, unlike the page-layout notice.
    NotificationCenter::defaultCenter()->post(
        VRNSorvinaDocumentViewCurrentEditorObjectDidChangeNotification, self());
}

// An object that is not among the editor objects is ignored, and nothing is posted.
void VRNSorvinaDocumentView::setCurrentEditorObject(const ObjectPtr &object, bool zoomToFit)
{
    const unsigned long long index = indexOfEditorObject(object);
    if (index != NotFound)
        setCurrentEditorObjectIndex(index, zoomToFit);
}
