/*
 * Stacks the sheets of a document in one column and links them to a host, which shows them, and a
 * view model, which supplies document and settings. Sheets arrive through impose, which asks the
 * host's imposing controller for them and passes them to replaceSheets to be tiled, made current
 * and given a selection descriptor. Settings changes come in by key-value observation and go out
 * as cleared path caches, redraw requests and ruler updates. Host and view model are held weakly,
 * so methods look them up on each call and fall back to a neutral result once they are gone.
 * Sheets, selection and snapping work in document coordinates, and the view's own transform leads
 * from there to the host's.
 */
#include "KPLDocView.h"

#include "DocumentModel/KPLRepresentationController/KPLRepresentationView.h"
#include "DocumentModel/KPLShapeRepresentationController/KPLShapeRepresentationGrabpointController.h"

#include "DocumentModel/KPLDocController/KPLDocController.h"
#include "DocumentModel/KPLDocView/KPLDocViewPosDescriptor.h"
#include "DocumentModel/KPLDocView/KPLDocViewSelectionDescriptor.h"
#include "DocumentModel/KPLDocView/VRNImposeConstraint.h"
#include "DocumentModel/KPLDocView/VRNKPLDocViewProtocol.h"
#include "DocumentModel/KPLDocView/VRNPrintImposingController.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerView.h"
#include "DocumentModel/KPLRepresentationController/KPLRepresentationController.h"
#include "DocumentModel/KPLView/KPLDrawingOnlyViewScope.h"
#include "DocumentModel/KPLView/KPXViewGeometry.h"
#include "DocumentModel/KPLView/VRNKPLViewDrawingContext.h"
#include "VRNSorvinaCore.h"

#include "AppKit/Transformations/VRNAffineTransform/VRNAffineTransform.h"

#include "Foundation/UserDefaults.h"
#include "Graphics/GraphicsContext.h"
#include "Interface/Responder.h"
#include "Runtime/CachedCast.h"
#include "Runtime/Exception.h"

#include <algorithm>

PLATFORM_DEFINE_CLASS(KPLDocView, [](platform::Class &c) { c.setVersion(1); })

namespace {

// State key under which setToContext stores the view model in a drawing context.
const QString DocumentViewModelStateKey = QStringLiteral("DocumentViewModel");

// The identity of the view model observations of document views.
char ViewModelObservationContext[] = "KPLDocView.ViewModelObservationContext";

// The key lists below are never freed: document views that live until the
// process ends still read them while they are destroyed.

// Settings of the view model whose change redraws the host.
const QStringList &displayKeys()
{
    static const QStringList *const keys =
        new QStringList{QStringLiteral("displayFrameHelplines"),
                        QStringLiteral("helplineGUIColorType"),
                        QStringLiteral("snapToHelplines"),
                        QStringLiteral("pageHelplinesGUIColorType"),
                        QStringLiteral("columnHelplinesGUIColorType"),
                        QStringLiteral("displayOverprint"),
                        QStringLiteral("protectHelplines")};
    return *keys;
}

// Settings whose change drops the cached guide and grid paths.
const QStringList &gridKeys()
{
    static const QStringList *const keys = new QStringList{
        QStringLiteral("displayDocumentGrid"),      QStringLiteral("displayDocumentGridInFront"),
        QStringLiteral("documentGridGUIColorType"), QStringLiteral("documentGridRectHeight"),
        QStringLiteral("documentGridRectWidth"),    QStringLiteral("documentGridHorSubRects"),
        QStringLiteral("documentGridVerSubRects"),  QStringLiteral("snapToDocumentGrid")};
    return *keys;
}

// Settings that move the rulers' origin.
const QStringList &rulerOriginKeys()
{
    static const QStringList *const keys = new QStringList{
        QStringLiteral("displayHelplines"),        QStringLiteral("displayHelplinesInFront"),
        QStringLiteral("hasDoublePages"),          QStringLiteral("hasRightFirstPage"),
        QStringLiteral("numberOfDocumentColumns"), QStringLiteral("documentColumnSpacing"),
        QStringLiteral("documentTopBorder"),       QStringLiteral("documentLeftBorder"),
        QStringLiteral("documentRightBorder"),     QStringLiteral("documentBottomBorder")};
    return *keys;
}

// Settings that decide whether guides can be edited.
const QStringList &guideEditabilityKeys()
{
    // observeViewModel does not join this list to the ones it registers. Its keys are observed
    // because displayHelplines is also a ruler origin key and protectHelplines also a display key;
    // a key added here alone would bring no notification.
    static const QStringList *const keys =
        new QStringList{QStringLiteral("displayHelplines"), QStringLiteral("protectHelplines")};
    return *keys;
}

VRNTransformPrefixPtr translationPrefix(const platform::Point &offset)
{
    platform::AffineTransform move;
    move.translate(offset.x, offset.y);
    return VRNTransformPrefix::prefixWithTransform(*VRNAffineTransform::transformWith(move));
}

// Whether the convex quadrilateral meets the rectangle (touching counts):
// separating axes of the rectangle's two and the quadrilateral's four edges.
bool quadrilateralMeetsRect(const std::array<platform::Point, 4> &quad, const platform::Rect &rect)
{
    const std::array<platform::Point, 4> box = {
        platform::Point{rect.minX(), rect.minY()}, platform::Point{rect.maxX(), rect.minY()},
        platform::Point{rect.maxX(), rect.maxY()}, platform::Point{rect.minX(), rect.maxY()}};
    // Projects both shapes onto the axis and compares the two intervals. The axis need not have
    // unit length, since a longer one stretches both intervals alike. The strict comparisons make
    // intervals that share just an end point count as meeting.
    const auto separated = [&](const platform::Point &axis) {
        double minA = 1e300, maxA = -1e300, minB = 1e300, maxB = -1e300;
        for (const platform::Point &p : quad) {
            const double d = p.x * axis.x + p.y * axis.y;
            minA = std::min(minA, d);
            maxA = std::max(maxA, d);
        }
        for (const platform::Point &p : box) {
            const double d = p.x * axis.x + p.y * axis.y;
            minB = std::min(minB, d);
            maxB = std::max(maxB, d);
        }
        return maxA < minB || maxB < minA;
    };
    // The rectangle's own axes go first and settle most distant pairs cheaply. They are not enough
    // for a rotated shape: the diamond (0,-10), (10,0), (0,10), (-10,0) overlaps the box from
    // (8,8) to (12,12) on x and y, yet along the edge normal (-10,-10) the diamond covers -100 to
    // 100 and the box -240 to -160, so they are apart.
    if (separated({1, 0}) || separated({0, 1}))
        return false;
    for (size_t i = 0; i < 4; ++i) {
        const platform::Point &a = quad[i];
        const platform::Point &b = quad[(i + 1) % 4];
        const platform::Point normal{-(b.y - a.y), b.x - a.x};
        // Two equal corners give a zero normal, on which everything projects to 0 and nothing can
        // be separated, so such an edge is skipped.
        if ((normal.x != 0 || normal.y != 0) && separated(normal))
            return false;
    }
    return true;
}

} // namespace

// The view registered itself with the view model as a raw pointer, so it must be taken off before
// it goes, or a later settings change would call into a destroyed object. A view model that has
// already gone needs no removal.
KPLDocView::~KPLDocView()
{
    if (const auto model = m_viewModel.lock())
        observeViewModel(model.get(), false);
    m_currentSheetIndex = NotFound;
    m_selDescr.reset();
}

std::shared_ptr<KPLDocView>
KPLDocView::createForSystemView(const platform::ObjectPtr &host,
                                const std::shared_ptr<KPLDocController> &viewModel)
{
    // Placed objects get their generic handles, shapes their editing
    // handles, from the first document view on that the user works in (a
    // view made only to be drawn needs neither, nor their cursors).
    if (!KPLDrawingOnlyViewScope::isActive())
        KPLShapeRepresentationGrabpointController::sharedController();
    auto view = platform::create<KPLDocView>();
    view->initWithBounds({}, nullptr);
    view->setSystemView(host);
    view->setDocumentViewModel(viewModel);
    return view;
}

// NotFound stands for no current sheet, and a new view starts that way until a sheet is chosen.
void KPLDocView::init()
{
    Super::init();
    m_currentSheetIndex = NotFound;
    m_grabpointsEditable = true;
}

// ---- Host and model

VRNKPLDocViewProtocol *KPLDocView::host() const
{
    // Asked at every level of every drawing pass: the cast's answer is kept.
    return platform::cachedCast<VRNKPLDocViewProtocol>(m_host.lock().get());
}

// The host is kept as a weak reference, so it must be owned elsewhere. A null host also clears the
// next responder, while a host that is no responder leaves the present chain as it is.
void KPLDocView::setSystemView(const platform::ObjectPtr &host)
{
    m_host = host;
    // A host that is a responder (a platform view) follows in the chain.
    if (!host || dynamic_cast<platform::Responder *>(host.get()))
        setNextResponder(host);
    // A view with no document view above it becomes its own, which makes it the root that its
    // subviews report to.
    if (!Super::documentView())
        setDocumentView(self());
}

// The old view model is unobserved before the pointer is replaced, because afterwards there would
// be no way to reach it. Null just detaches the view. The lock is the same one that guards the
// list of visible sheets.
void KPLDocView::setDocumentViewModel(const std::shared_ptr<KPLDocController> &viewModel)
{
    QMutexLocker locker(&m_lock);
    if (const auto old = m_viewModel.lock())
        observeViewModel(old.get(), false);
    m_viewModel = viewModel;
    if (viewModel)
        observeViewModel(viewModel.get(), true);
}

// Adding and removing run through the same keys and the same property test, so each registration
// has its matching removal. Keep both directions in this one loop when the key lists change.
void KPLDocView::observeViewModel(KPLDocController *viewModel, bool observe)
{
    QStringList keys = displayKeys() + gridKeys() + rulerOriginKeys();
    keys.removeDuplicates();
    for (const QString &key : std::as_const(keys)) {
        // Settings the view model does not offer are not observed.
        if (!viewModel->objectClass().findProperty(key))
            continue;
        if (observe)
            viewModel->addObserver(this, key, platform::KeyValueObservingOptionNew,
                                   ViewModelObservationContext);
        else
            viewModel->removeObserver(this, key, ViewModelObservationContext);
    }
}

void KPLDocView::observeValueForKeyPath(const QString &keyPath, platform::Object *object,
                                        const platform::KeyValueChange &change, void *context)
{
    // The context is compared by address, not by text, which tells the registrations made here
    // from those a base class may have made for the same key.
    if (context != ViewModelObservationContext) {
        Super::observeValueForKeyPath(keyPath, object, change, context);
        return;
    }
    // A notification from a view model that is no longer the current one is dropped.
    const std::shared_ptr<KPLDocController> model = viewModel();
    if (!model || object != model.get())
        return;
    VRNKPLDocViewProtocol *system = host();
    // The groups are tested one after another, not as alternatives, since a key may be in several.
    // displayHelplines, for example, reports a new ruler origin and then also updates whether
    // guides can be edited.
    if (displayKeys().contains(keyPath) && system)
        system->setNeedsDisplay();
    if (gridKeys().contains(keyPath))
        clearHelplineGridPathCaches();
    if (rulerOriginKeys().contains(keyPath)) {
        if (system)
            system->rulerOriginDidChange();
    }
    if (guideEditabilityKeys().contains(keyPath)) {
        // Guides can be edited while they are shown and not protected. Both settings are read
        // afresh from the view model, because the notification concerns just one of them.
        const bool editable = model->boolSetting(KPLDisplayHelplinesAttributeName) &&
                              !model->boolSetting(KPLProtectHelplinesAttributeName);
        for (const KPLSheetViewPtr &sheet : sheetViews())
            for (const KPXAbstractViewPtr &spread : sheet->pageContainerViews())
                std::static_pointer_cast<KPLPageContainerView>(spread)->setHelplinesEditableState(
                    editable);
        if (system)
            system->setNeedsDisplay();
    }
}

std::shared_ptr<KPLController> KPLDocView::documentViewModel() const
{
    return viewModel();
}

std::shared_ptr<KPLDoc> KPLDocView::documentModel() const
{
    const auto model = viewModel();
    return model ? model->document() : nullptr;
}

// ---- Sheets

QList<KPLSheetViewPtr> KPLDocView::sheetViews() const
{
    // Every scroll asks for the sheets of a book of hundreds: the cast's
    // answer is kept.
    const QList<KPXAbstractViewPtr> views = subviews();
    // The order is that of the subviews, and m_currentSheetIndex counts in this list. Subviews
    // that are no sheets are left out, so an index here need not match one in subviews().
    QList<KPLSheetViewPtr> sheets;
    sheets.reserve(views.size());
    for (const KPXAbstractViewPtr &view : views)
        if (auto sheet = platform::cachedPointerCast<KPLSheetView>(view))
            sheets.append(sheet);
    return sheets;
}

// An index that has become too large because sheets were removed gives null here, so callers must
// check the result even after a sheet was set.
KPLSheetViewPtr KPLDocView::currentSheet() const
{
    if (m_currentSheetIndex == NotFound)
        return nullptr;
    const QList<KPLSheetViewPtr> sheets = sheetViews();
    return m_currentSheetIndex < quint64(sheets.size()) ? sheets[qsizetype(m_currentSheetIndex)]
                                                        : nullptr;
}

// A sheet that is not among this view's sheets, null included, leaves the view with no current
// sheet.
void KPLDocView::setCurrentSheet(const KPLSheetView *sheet)
{
    const QList<KPLSheetViewPtr> sheets = sheetViews();
    for (qsizetype i = 0; i < sheets.size(); ++i)
        if (sheets[i].get() == sheet) {
            setCurrentSheetIndex(quint64(i));
            return;
        }
    setCurrentSheetIndex(NotFound);
}

// The deselection works on currentSheet(), so it has to run while the old index still stands. The
// index is then cleared before the range check: with three sheets, asking for index 3 throws and
// leaves no current sheet rather than the old one. Setting the index it already has does nothing
// and notifies nobody.
void KPLDocView::setCurrentSheetIndex(quint64 index)
{
    if (index == m_currentSheetIndex)
        return;
    if (const KPLSheetViewPtr old = currentSheet()) {
        deselectAllItemsOnCurrentSheetWithSearchFlags(KPLSearchFlagsDeselect);
        old->setNeedsDisplay();
        m_currentSheetIndex = NotFound;
    }
    if (index != NotFound && index >= quint64(countOfSheetViews()))
        throw platform::Exception(platform::RangeException,
                                  QStringLiteral("Sheet index %1 beyond the %2 sheets.")
                                      .arg(index)
                                      .arg(countOfSheetViews()));
    m_currentSheetIndex = index;
    currentSheetDidChange();
}

// The current sheet is given up first, while the old sheets are still subviews, so that its
// handles can be deselected. Choosing the new one must wait until the new sheets are added, as the
// index is checked against them.
void KPLDocView::replaceSheets(const QList<KPLSheetViewPtr> &sheets)
{
    const quint64 previous = m_currentSheetIndex;
    setCurrentSheetIndex(NotFound);
    for (const KPXAbstractViewPtr &view : subviews())
        view->removeFromSuperview();
    for (const KPLSheetViewPtr &sheet : sheets)
        addSubview(sheet);
    tileSheets();
    setVisibleSheetViewsInvalid();
    // The position in the document is kept where possible: index 7 stays 7 with eight new sheets,
    // but becomes 0 with five. An empty list leaves no current sheet.
    if (!sheets.isEmpty())
        setCurrentSheetIndex(previous < quint64(sheets.size()) ? previous : 0);
    // The descriptor is built last, from the final sheets. As long as none exists,
    // currentSheetDidChange returns early, so a first call picks its sheet without telling the
    // host.
    resetSelectionDescriptor();
}

// Returns false and leaves the present sheets untouched when the host has no imposing interface,
// no controller or constraint, nothing to impose, or when the enumerator yields no sheet.
bool KPLDocView::impose()
{
    // This strong reference keeps the host alive through the whole method, since the two interface
    // pointers below are raw pointers into it.
    const platform::ObjectPtr hostObject = m_host.lock();
    auto *system = dynamic_cast<VRNKPLDocViewProtocol *>(hostObject.get());
    auto *imposing = dynamic_cast<VRNKPLDocViewImposingProtocol *>(hostObject.get());
    const std::shared_ptr<VRNImposingController> controller =
        system ? system->imposingController() : nullptr;
    VRNImposeConstraint *constraint =
        controller ? controller->imposeConstraintForDocView(*system) : nullptr;
    if (!imposing || !constraint || imposing->numberOfViewsToImpose() == 0)
        return false;
    // Attributes come from the first source that has some: the host, then the imposing controller,
    // then the built-in defaults. They are not merged, so a host that gives a single attribute
    // replaces the others entirely.
    QVariantMap attributes = imposing->imposingAttributes();
    if (attributes.isEmpty())
        attributes = controller->imposingAttributesForDocView(*system);
    if (attributes.isEmpty())
        attributes = VRNPrintImposingController::defaultImposingAttributes();
    const VRNSheetViewEnumerator next = constraint->sheetViewEnumeratorForDocumentView(
        hostObject, std::static_pointer_cast<KPLDocView>(self()), attributes);
    // A null sheet ends the enumeration. The new sheets are collected completely before
    // replaceSheets removes the old ones.
    QList<KPLSheetViewPtr> sheets;
    while (KPLSheetViewPtr sheet = next())
        sheets.append(sheet);
    if (sheets.isEmpty())
        return false;
    replaceSheets(sheets);
    return true;
}

// Sheets are centred on x = 0 and follow each other downwards. The work area serves as four
// margins, not as a rectangle: minX left, minY top, width right, height bottom. A sheet of 400 by
// 300 with margins 10, 20, 30 and 40 starts at y = 20 and the next begins from 360. The total
// width is twice the wider half, 2 * max(210, 230) = 460, so the centre line stays in the middle.
void KPLDocView::tileSheets()
{
    double y = 0;
    double width = 0;
    const QList<KPLSheetViewPtr> sheets = sheetViews();
    for (const KPLSheetViewPtr &sheet : sheets) {
        const platform::Rect bounds = sheet->pathBounds();
        const platform::Rect margins = sheet->workArea();
        y += margins.minY();
        sheet->setTransformPrefix(translationPrefix({-bounds.midX(), y - bounds.minY()}));
        y += bounds.height() + margins.height();
        width = std::max(width, 2 * std::max(bounds.width() / 2 + margins.minX(),
                                             bounds.width() / 2 + margins.width()));
    }
    setDocumentSize({width, y});
    // A second pass, because setDocumentSize has just changed this view's own prefix, and the
    // sheets' transforms into the document are to be recomputed with all prefixes in place.
    for (const KPLSheetViewPtr &sheet : sheets)
        sheet->recalcToDocTransform();
}

// Computes nothing: the list is empty both when no sheet is visible and after
// setVisibleSheetViewsInvalid, until updateVisibleSheetViewsWithRect fills it again. The caller
// gets a copy and can walk it without the lock.
QList<KPLSheetViewPtr> KPLDocView::visibleSheetViews()
{
    QMutexLocker locker(&m_lock);
    return m_visibleSheetViews.value_or(QList<KPLSheetViewPtr>());
}

void KPLDocView::setVisibleSheetViewsInvalid()
{
    QMutexLocker locker(&m_lock);
    m_visibleSheetViews.reset();
}

// The sheets are tested without the lock, which is taken just to store the finished list.
void KPLDocView::updateVisibleSheetViewsWithRect(const platform::Rect &rect)
{
    QList<KPLSheetViewPtr> visible;
    for (const KPLSheetViewPtr &sheet : sheetViews())
        if (sheet->transformedEditOversize().intersects(rect))
            visible.append(sheet);
    QMutexLocker locker(&m_lock);
    m_visibleSheetViews = visible;
}

// The point is in document coordinates and is taken into each sheet's own for the test. Where the
// oversize areas of two sheets overlap, the earlier sheet wins. Before the visible sheets have
// been determined the result is null.
KPLSheetViewPtr KPLDocView::visibleSheetViewAtPoint(const platform::Point &point)
{
    for (const KPLSheetViewPtr &sheet : visibleSheetViews())
        if (sheet->editOversize().containsPoint(sheet->inverseTransformPoint(point)))
            return sheet;
    return nullptr;
}

// Stops at the first match, so the list holds one sheet or none even if the object is shown on
// several. Each sheet searched gets ensureContent before its subviews are listed, so a search
// without a match goes through the content of the whole document.
QList<KPLSheetViewPtr>
KPLDocView::sheetViewsWithSubviewsOfControlledObject(const platform::Object *object)
{
    for (const KPLSheetViewPtr &sheet : sheetViews()) {
        sheet->ensureContent();
        for (const KPXAbstractViewPtr &view :
             sheet->subviewsWithSearchFlags(KPXSearchDescend | KPXSearchAllSubviews)) {
            const KPLController *controller = view->controller();
            if (controller && controller->controlledObject().get() == object)
                return {sheet};
        }
    }
    return {};
}

QList<KPXAbstractViewPtr> KPLDocView::subviewsInFocus() const
{
    if (const KPLSheetViewPtr sheet = currentSheet())
        return {sheet};
    return {};
}

void KPLDocView::setEditStateOfSelectedFrameViewsTo(KPXEditState editState)
{
    for (const KPXAbstractViewPtr &view : subviewsInFocus())
        if (auto sheet = std::dynamic_pointer_cast<KPLSheetView>(view))
            sheet->setEditStateOfSelectedFrameViewsTo(editState);
}

// ---- Selection

void KPLDocView::resetSelectionDescriptor()
{
    m_selDescr = KPLDocViewSelectionDescriptor::createForDocView(
        std::static_pointer_cast<KPLDocView>(self()), KPLSearchFlagsSelection);
}

QList<KPXAbstractViewPtr> KPLDocView::selectedItemsWithSearchFlags(quint64 searchFlags) const
{
    if (const KPLSheetViewPtr sheet = currentSheet())
        return sheet->selectedItemsWithSearchFlags(searchFlags);
    return {};
}

void KPLDocView::selectAllItemsOnCurrentSheetWithSearchFlags(quint64 searchFlags)
{
    if (const KPLSheetViewPtr sheet = currentSheet())
        sheet->selectAllSubviews(searchFlags);
}

// KPXSearchSkipOpen is masked out, so it has no effect here even if the caller passes it. Views
// that are not representation views are passed over.
void KPLDocView::deselectAllItemsOnCurrentSheetWithSearchFlags(quint64 searchFlags)
{
    const KPLSheetViewPtr sheet = currentSheet();
    if (!sheet)
        return;
    for (const KPXAbstractViewPtr &view :
         sheet->selectedSubviewsWithSearchFlags(searchFlags & ~KPXSearchSkipOpen))
        if (view->isKindOf(KPLRepresentationView::staticClass()))
            view->deselectAllGrabpoints();
}

// The rectangle is in document coordinates. Without toggle, handles it meets are added to the
// selection and those outside stay as they are; with toggle, each handle met changes its state.
void KPLDocView::selectGrabpointsByRect(const platform::Rect &rect, bool toggle)
{
    const KPLSheetViewPtr sheet = currentSheet();
    if (!sheet)
        return;
    for (const KPXAbstractViewPtr &view : sheet->subviewsWithSearchFlags(KPLSearchFlagsSelection)) {
        const QList<VRNGrabpointRepresentationPtr> handles = view->allGrabpoints();
        for (const VRNGrabpointRepresentationPtr &handle : handles) {
            if (!handle->isSelectable())
                continue;
            const platform::Rect frame = handle->frame();
            const platform::AffineTransform toDoc = handle->toDocTransform()->transformStruct();
            // The four corners are transformed one by one because the handle may be rotated. The
            // upright box around a 10 by 10 handle turned by 45 degrees is about 14 wide, and its
            // corners would catch rectangles that miss the handle itself.
            const std::array<platform::Point, 4> quad = {
                toDoc.transformPoint({frame.minX(), frame.minY()}),
                toDoc.transformPoint({frame.maxX(), frame.minY()}),
                toDoc.transformPoint({frame.maxX(), frame.maxY()}),
                toDoc.transformPoint({frame.minX(), frame.maxY()})};
            if (quadrilateralMeetsRect(quad, rect))
                handle->setSelected(toggle ? !handle->isSelected() : true);
        }
    }
}

// The descriptor is brought up to date before the host hears of the change, so a host that reads
// it in response sees the new selection. The host is told even if there is no descriptor yet,
// unlike in contentDidChange.
void KPLDocView::selectionDidChange()
{
    if (m_selDescr)
        m_selDescr->update();
    if (VRNKPLDocViewProtocol *system = host())
        system->selectionDidChange();
}

void KPLDocView::contentDidChange()
{
    VRNKPLDocViewProtocol *system = host();
    if (!system || !m_selDescr)
        return;
    m_selDescr->update();
    system->selectionDidChange();
}

void KPLDocView::currentSheetDidChange()
{
    VRNKPLDocViewProtocol *system = host();
    if (!system || !m_selDescr)
        return;
    m_selDescr->update();
    system->currentSheetDidChange();
    if (const KPLSheetViewPtr sheet = currentSheet())
        sheet->setNeedsDisplay();
}

void KPLDocView::textSelectionDidChange(platform::Object *sender)
{
    if (VRNKPLDocViewProtocol *system = host())
        system->textSelectionDidChange(sender);
}

void KPLDocView::currentTransformDidChange()
{
    if (VRNKPLDocViewProtocol *system = host())
        system->currentTransformDidChange();
}

void KPLDocView::currentGeometryDidChange()
{
    if (VRNKPLDocViewProtocol *system = host())
        system->currentGeometryDidChange();
}

// Handles may be cached in two places, the selection descriptor and the host, and both must be
// dropped together. A host that says it caches none is left alone.
void KPLDocView::invalidateGrabpointCache()
{
    if (m_selDescr)
        m_selDescr->invalidateGrabpointCache();
    if (VRNKPLDocViewProtocol *system = host(); system && system->cachesGrabpoints())
        system->setGrabpointCacheValid(false);
}

std::shared_ptr<KPLDocViewPosDescriptor>
KPLDocView::createPosDescriptorForPoint(const platform::Point &point, quint64 searchFlags)
{
    return KPLDocViewPosDescriptor::createForDocView(std::static_pointer_cast<KPLDocView>(self()),
                                                     point, searchFlags);
}

// ---- Geometry and display

void KPLDocView::setDocumentSize(const platform::Size &size)
{
    // The bounds lie evenly about x = 0, matching the centre line used by tileSheets, and the
    // prefix set at the end moves the left edge to 0 for the host. A width of 460 gives bounds
    // from -230 to 230, shown from 0 to 460.
    setPathBounds({-size.width / 2, 0, size.width, size.height});
    if (VRNKPLDocViewProtocol *system = host(); system && system->isDocumentEditor())
        system->documentSizeChanged(size);
    setTransformPrefix(translationPrefix({size.width / 2, 0}));
}

platform::Point KPLDocView::convertPointFromHost(const platform::Point &point) const
{
    return inverseTransformPoint(point);
}

platform::Rect KPLDocView::convertRectToHost(const platform::Rect &rect) const
{
    return transformRect(rect);
}

// No value means that the user default for the document origin is not 0; a missing entry reads as
// 0. Otherwise the origin comes from the last spread of the current sheet, or of the first sheet
// if none is current. Without any spread the result is the identity, which callers must not
// confuse with no value.
std::optional<platform::AffineTransform> KPLDocView::toCurrentDisplayOriginTransform() const
{
    const auto defaults = platform::UserDefaults::standardUserDefaults();
    const QVariantMap documentDefaults =
        defaults ? defaults->dictionaryForKey(VRNSVDocumentDefaults) : QVariantMap();
    if (documentDefaults.value(KPLDefaultDocOrigin).toLongLong() != 0)
        return std::nullopt;
    KPLSheetViewPtr sheet = currentSheet();
    if (!sheet && countOfSheetViews() > 0)
        sheet = sheetViews().first();
    const QList<KPXAbstractViewPtr> spreads =
        sheet ? sheet->pageContainerViews() : QList<KPXAbstractViewPtr>();
    if (spreads.isEmpty())
        return platform::AffineTransform();
    const auto spread = std::static_pointer_cast<KPLPageContainerView>(spreads.last());
    // Document coordinates into the spread's, then into its display origin's.
    platform::AffineTransform result = spread->fromDocTransform();
    result.append(spread->toDisplayOriginTransform());
    return result;
}

std::optional<platform::AffineTransform> KPLDocView::fromCurrentDisplayOriginTransform() const
{
    std::optional<platform::AffineTransform> to = toCurrentDisplayOriginTransform();
    if (to)
        to = to->inverted();
    return to;
}

// Without a display origin transform the phase is plain zero, and the transformed point computed
// first is discarded. The conversion to window coordinates applies in both cases, provided there
// is a host.
platform::Point KPLDocView::patternPhase() const
{
    platform::Point phase = transformPoint({0, 0});
    if (const std::optional<platform::AffineTransform> from = fromCurrentDisplayOriginTransform())
        phase = from->transformPoint(phase);
    else
        phase = {0, 0};
    const VRNKPLDocViewProtocol *system = host();
    return system ? system->convertPointToWindow(phase) : phase;
}

double KPLDocView::magnification() const
{
    const VRNKPLDocViewProtocol *system = host();
    return system ? system->magnification() : 1.0;
}

double KPLDocView::effectiveMagnification() const
{
    const VRNKPLDocViewProtocol *system = host();
    return system ? system->effectiveMagnification() : 1.0;
}

// Handles are updated for the selected representation views of the current sheet. Clearing the
// path caches also asks the host to redraw, so no separate request is needed.
void KPLDocView::magnificationDidChange()
{
    for (const KPXAbstractViewPtr &view : selectedItemsWithSearchFlags(KPLSearchFlagsSelection))
        if (view->isKindOf(KPLRepresentationView::staticClass()))
            view->updateGrabpoints();
    clearHelplineGridPathCaches();
}

// Goes through the sheets that are not visible as well, since they would otherwise show outdated
// paths when scrolled into view. The host is asked to redraw once, after the loops.
void KPLDocView::clearHelplineGridPathCaches()
{
    for (const KPLSheetViewPtr &sheet : sheetViews())
        for (const KPXAbstractViewPtr &spread : sheet->pageContainerViews())
            std::static_pointer_cast<KPLPageContainerView>(spread)->clearHelplineGridPathCaches();
    if (VRNKPLDocViewProtocol *system = host())
        system->setNeedsDisplay();
}

void KPLDocView::removeSmartGuides()
{
    for (const KPLSheetViewPtr &sheet : visibleSheetViews())
        sheet->removeAllSmartGuides();
}

// Dividing by the zoom keeps the catch distance constant on screen: a radius of 6 is 3 document
// units at zoom 2 and 12 at zoom 0.5. A zoom of 0 or less leaves the radius undivided, and without
// a view model it is 0.
double KPLDocView::currentCatchPadding() const
{
    const auto model = viewModel();
    const double radius =
        model ? model->documentAttributes().value(KPLCatchRadiusAttributeName).toDouble() : 0.0;
    const double zoom = effectiveMagnification();
    return zoom > 0 ? radius / zoom : radius;
}

// The order matters, because 0xEF already contains 0x80 and the last step must be able to remove
// it. Helplines alone give 0xEF & 0x7F = 0x6F, helplines with grid 0x7F, all three 0xFF, and smart
// guides alone 0x80.
quint64 KPLDocView::snappingFlags() const
{
    const auto model = viewModel();
    if (!model)
        return 0;
    quint64 flags = model->boolSetting(KPLSnapToHelplinesAttributeName) ? 0xEF : 0;
    if (model->boolSetting(KPLSnapToGridAttributeName))
        flags |= 0x10;
    if (model->boolSetting(KPLShowSmartGuidesAttributeName))
        flags |= 0x80;
    else
        flags &= 0x7F;
    return flags;
}

// Point and rectangle are in document coordinates and are both input and output; the rectangle may
// be null. They change just when the returned bits are not 0. Sheets outside the visible list do
// not snap.
unsigned KPLDocView::snapPoint(platform::Point &point, platform::Rect *rect, unsigned snapType)
{
    const KPLSheetViewPtr sheet = visibleSheetViewAtPoint(point);
    if (!sheet)
        return 0;
    // The sheet keeps these settings between calls, so they are passed on anew before each snap to
    // follow the view model. In the options, bit 0x2 turns on edge guides and 0x1 centre guides,
    // so a value of 3 enables both.
    sheet->setSnappingFlags(snappingFlags());
    sheet->setSnapType(snapType);
    const quint64 options = smartGuideOptions();
    sheet->setEdgeSmartGuidesEnabled(options & 0x2);
    sheet->setCenterSmartGuidesEnabled(options & 0x1);
    platform::Point inSheet = sheet->inverseTransformPoint(point);
    std::optional<platform::Rect> rectInSheet;
    if (rect)
        rectInSheet = sheet->inverseTransformRect(*rect);
    const unsigned bits =
        sheet->performSnapWithPoint(inSheet, rectInSheet ? &*rectInSheet : nullptr, snapType);
    // Returning before the conversion back leaves the caller's values exactly as they were,
    // without rounding from the trip through sheet coordinates.
    if (bits == 0)
        return 0;
    point = sheet->transformPoint(inSheet);
    if (rect)
        *rect = sheet->transformRect(*rectInSheet);
    return bits;
}

quint64 KPLDocView::smartGuideOptions() const
{
    const auto model = viewModel();
    return model ? model->unsignedSetting(KPLSmartGuidesOptionsAttributeName) : 0;
}

// Tracking areas are rebuilt by the host, so this is asked for on a real change and not on each
// call.
void KPLDocView::setGrabpointsEditable(bool editable)
{
    if (editable == m_grabpointsEditable)
        return;
    m_grabpointsEditable = editable;
    invalidateTrackingAreas();
}

void KPLDocView::setToContext(VRNContext &context)
{
    if (const auto model = viewModel())
        context.setObjectToStateForKey(platform::toVariant(model), DocumentViewModelStateKey);
}

// The context must be current while displayRect runs, and setting and restoring it must stay
// paired: a return added in between would leave this view's context in place for later drawing.
// The host's rectangle goes through the inverse transform first, as displayRect is given document
// coordinates.
void KPLDocView::drawInHostRect(const platform::Rect &hostRect, quint64 flags)
{
    const auto context =
        VRNKPLViewDrawingContext::contextWithDocumentViewModel(platform::toVariant(viewModel()));
    VRNContext::setCurrentContext(context);
    displayRect(kplview::mapRect(transform().inverted(), hostRect), flags);
    VRNContext::restoreContextStateOfCurrent();
}

// Draws the one sheet directly, in its own coordinates, so neither its place in the column nor the
// host's transform has a part in the result. The area includes the work area around the sheet.
void KPLDocView::displaySheetForPrinting(KPLSheetView &sheet)
{
    const auto context =
        VRNKPLViewDrawingContext::contextWithDocumentViewModel(platform::toVariant(viewModel()));
    VRNContext::setCurrentContext(context);
    platform::Rect area = sheet.boundsWithWorkArea();
    sheet.displayRect(area, KPLDrawingPrinting);
    VRNContext::restoreContextStateOfCurrent();
}

// ---- KPLDocumentViewRoot

void KPLDocView::setNeedsDisplayInRect(const platform::Rect &rect)
{
    if (VRNKPLDocViewProtocol *system = host())
        system->setNeedsDisplayInRect(convertRectToHost(rect));
}

// The size of one screen pixel in document units, so 0.25 by 0.25 at zoom 4. A zoom of 0 or less
// gives 1 by 1 instead of a division by zero.
platform::Size KPLDocView::screenPixelSize() const
{
    const double zoom = effectiveMagnification();
    return zoom > 0 ? platform::Size{1 / zoom, 1 / zoom} : platform::Size{1, 1};
}

// No value means that the visible part is unknown, for lack of a host or because the host reports
// none. That differs from an empty rectangle, which would say that nothing is shown.
std::optional<platform::Rect> KPLDocView::visibleDocumentRect() const
{
    const VRNKPLDocViewProtocol *system = host();
    if (!system)
        return std::nullopt;
    const std::optional<platform::Rect> shown = system->visibleRect();
    if (!shown)
        return std::nullopt;
    return inverseTransformRect(*shown);
}

void KPLDocView::invalidateTrackingAreas()
{
    if (VRNKPLDocViewProtocol *system = host())
        system->invalidateTrackingAreas();
}

// False tells the caller that the error was not presented, which is also the answer when there is
// no host.
bool KPLDocView::presentError(const platform::Error &error)
{
    VRNKPLDocViewProtocol *system = host();
    return system && system->presentError(error);
}
