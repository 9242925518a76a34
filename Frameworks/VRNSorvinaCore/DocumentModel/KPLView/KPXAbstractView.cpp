/*
 * Keeps a view's place in the view tree, its geometry, flags and edit state, and draws it with its
 * subviews. Setters record an edit flag, which saves the old value, then change the field;
 * processEditing() later compares old and new, refreshes grab points and cached extents, and sends
 * the document view one redraw request. Transforms to document coordinates and the two oversize
 * rectangles are measured on demand and must be invalidated after a change. Moves in the tree are
 * announced before and after the list changes, and drawing runs from displayRect() down through
 * displayView().
 */
#include "KPXAbstractView.h"

#include "DocumentModel/KPLController/KPLController.h"
#include "DocumentModel/KPLView/KPLDrawingOnlyViewScope.h"
#include "DocumentModel/KPLView/KPXAbstractViewGrabpointController.h"
#include "DocumentModel/KPLView/KPXViewGeometry.h"

#include "AppKit/VRNContext/VRNContext.h"
#include "Foundation/VRNErrorTracker/VRNErrorTracker.h"

#include "Graphics/GraphicsContext.h"
#include "Runtime/CachedCast.h"
#include "Runtime/Exception.h"
#include "Runtime/Log.h"
#include "Runtime/ObjectCast.h"
#include "Runtime/Prefetch.h"
#include "Runtime/Range.h"

#include <algorithm>

PLATFORM_DEFINE_CLASS(KPXAbstractView, [](platform::Class &c) { c.setVersion(1); })

using namespace kplview;

namespace {

// View edit flags (recorded for KPXAbstractView).
constexpr quint64 EditTransform = 1;
// Each flag is a bit of its own, so that several changes made in one edit add up and
// processEditing() can test them separately.
constexpr quint64 EditPathBounds = 2;
constexpr quint64 EditEditState = 8;
constexpr quint64 EditViewFlags = 32;
constexpr quint64 EditAlpha = 64;
// Recorded with an edit to make processEditing() drop caches and update grab points without asking
// for a redraw.
constexpr quint64 EditWithoutDisplay = 0x10000000;

// Key in the drawing context's state for the alpha inherited from the enclosing views;
// displayView() multiplies its own into it.
const QString AlphaStateKey = QStringLiteral("alpha");

// Stands for the system view of a tree that has none: a screen at 1:1.
KPLSystemView &defaultSystemView()
{
    static KPLSystemView screen;
    return screen;
}

} // namespace

KPXAbstractView::KPXAbstractView() : m_transformPrefix(VRNTransformPrefix::prefix()) {}

KPXAbstractView::~KPXAbstractView()
{
    // A pending recreation of grab points would otherwise run on a view that is gone.
    if (m_handling)
        m_handling->recreation.cancel();
    invalidateAllGrabpoints();
    // The controller may outlive the view, so its link back is cleared here.
    if (KPLController *owner = controller())
        owner->setView(nullptr);
}

KPXAbstractView::Handling &KPXAbstractView::handling()
{
    // Made on first use, so a view that is never edited carries none. Code that merely reads tests
    // m_handling first instead of calling this.
    if (!m_handling)
        m_handling = std::make_unique<Handling>();
    return *m_handling;
}

// Sets the fields directly, with no edit recorded and no redraw. The prefix is copied, so later
// changes to the caller's object do not reach the view; a null prefix gives a fresh one.
void KPXAbstractView::initWithBounds(const platform::Rect &bounds,
                                     const VRNTransformPrefixPtr &prefix)
{
    KPLObject::init();
    m_pathBounds = bounds;
    m_transformPrefix = prefix ? prefix->copy() : VRNTransformPrefix::prefix();
    m_viewFlags = 0;
    m_alpha = 1.0;
    m_editState = defaultEditState();
    m_editStateOptions = defaultEditStateOptionsForEditState(m_editState);
    if (m_handling) {
        m_handling->hideGrabpoints = 0;
        m_handling->workArea = {};
    }
    m_workAreaValid = false;
    invalidateOversizes();
}

void KPXAbstractView::initWithRect(const platform::Rect &rect)
{
    // Puts the origin of the view's own coordinates at the middle of its bounds and moves it into
    // place with the prefix. The rectangle {10, 20, 100, 50} gives bounds {-50, -25, 100, 50} and
    // a translation to (60, 45).
    auto prefix = VRNTransformPrefix::prefix();
    prefix->translateTo(rect.center());
    initWithBounds({-rect.width() / 2, -rect.height() / 2, rect.width(), rect.height()}, prefix);
}

void KPXAbstractView::init()
{
    initWithRect({});
}

// ---- Tree

KPXAbstractViewPtr KPXAbstractView::superview() const
{
    // Remembered until the owners change; a remembered superview that has
    // gone away is looked for again.
    if (m_knownSuperview == KnownSuperview::None)
        return nullptr;
    if (m_knownSuperview == KnownSuperview::Owner)
        if (KPXAbstractViewPtr view = m_superview.lock())
            return view;
    // Owners need not be views, so the list is searched from the last one back and the first view
    // met is taken. The answer, also the answer that there is none, is kept until
    // hasBecomeSubObjectOf() or hasBeenRemovedFromOwner() resets it.
    const KPLObjectList all = owners();
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        if (auto view = platform::objectCast<KPXAbstractView>(*it)) {
            m_superview = view;
            m_knownSuperview = KnownSuperview::Owner;
            return view;
        }
    }
    m_superview.reset();
    m_knownSuperview = KnownSuperview::None;
    return nullptr;
}

void KPXAbstractView::hasBecomeSubObjectOf(KPLObject *owner, int mode)
{
    // Forgotten before the base class runs, so that a superview asked for during that call is
    // looked up afresh and not taken from the old answer.
    m_knownSuperview = KnownSuperview::Unknown;
    try {
        Super::hasBecomeSubObjectOf(owner, mode);
    } catch (...) {
        // The owner link is taken back.
        m_knownSuperview = KnownSuperview::Unknown;
        // The lookup may have run and remembered the new owner before the failure, hence the
        // second reset above; the caller still gets the exception.
        throw;
    }
}

void KPXAbstractView::hasBeenRemovedFromOwner(KPLObject *owner)
{
    m_knownSuperview = KnownSuperview::Unknown;
    Super::hasBeenRemovedFromOwner(owner);
}

// Builds a new list holding a strong reference to each subview, so a caller may change the tree
// while walking it. Listed objects that are not views are left out, and positions here can
// therefore differ from positions in downlinks().
QList<KPXAbstractViewPtr> KPXAbstractView::subviews() const
{
    QList<KPXAbstractViewPtr> result;
    if (const KPLObjectList *listed = downlinks()) {
        result.reserve(listed->size());
        for (const KPLObjectPtr &object : *listed) {
            if (auto view = platform::cachedPointerCast<KPXAbstractView>(object))
                result.append(view);
        }
    }
    return result;
}

namespace {

// Runs a change of the subview list; a failure is logged, reported to the
// thread's error tracker and raised again as the view tree's own exception.
template <typename Change>
void guardedSubviewChange(KPXAbstractView &view, const QString &operation,
                          const QString &trackerText, const QString &name, const QString &reason,
                          Change change)
{
    // Catches platform::Exception and nothing else; other exceptions pass through unlogged. The
    // original reason goes to the log, while the caller receives the name and reason given by the
    // operation.
    try {
        change();
    } catch (const platform::Exception &exception) {
        platform::log(
            QStringLiteral("KPXAbstractView Exception: %1 %2").arg(operation, exception.reason()));
        VRN_REPORT_ERROR(view.shared_from_this(), &view.objectClass(), trackerText);
        platform::raise(name, reason);
    }
}

} // namespace

// The constants come in pairs of exception name and reason. Reasons that contain %1 are completed
// with the index by the operation that raises them.
const QString KPLVIEWCouldNotAddSubviewException =
    QStringLiteral("KPLVIEWCouldNotAddSubviewException");
const QString KPLVIEWCouldNotAddSubviewException_F =
    QStringLiteral("Could not add subview to reciever.");
const QString KPLVIEWCouldNotAddSubviewsException =
    QStringLiteral("KPLVIEWCouldNotAddSubviewsException");
const QString KPLVIEWCouldNotAddSubviewsException_F =
    QStringLiteral("Could not insert subviews to reciever at index.");
const QString KPLVIEWCouldNotInsertSubviewException =
    QStringLiteral("KPLVIEWCouldNotInsertSubviewException");
const QString KPLVIEWCouldNotInsertSubviewException_F =
    QStringLiteral("Could not insert subview to reciever at index:%1.");
const QString KPLVIEWCouldNotReplaceSubviewException =
    QStringLiteral("KPLVIEWCouldNotReplaceSubviewException");
const QString KPLVIEWCouldNotReplaceSubviewException_F =
    QStringLiteral("Could not replace subview to reciever at index:%1.");

void KPXAbstractView::addSubview(const KPXAbstractViewPtr &view)
{
    guardedSubviewChange(*this, QStringLiteral("-addSubview:"),
                         QStringLiteral("Cannot add sub view."), KPLVIEWCouldNotAddSubviewException,
                         KPLVIEWCouldNotAddSubviewException_F,
                         [&] { placeSubview(view, count()); });
}

void KPXAbstractView::insertSubview(const KPXAbstractViewPtr &view, qint64 index)
{
    guardedSubviewChange(*this, QStringLiteral("-insertSubview:atIndex:"),
                         QStringLiteral("Cannot insert sub view at index:%1.").arg(index),
                         KPLVIEWCouldNotInsertSubviewException,
                         KPLVIEWCouldNotInsertSubviewException_F.arg(index),
                         [&] { placeSubview(view, index); });
}

// The shared path of the adding and inserting operations. viewWillMoveToSuperview() must run
// before the insertion, while the view still reports its old document view, and
// viewDidMoveToSuperview() after it, when the new superview can be found.
void KPXAbstractView::placeSubview(const KPXAbstractViewPtr &view, qint64 index)
{
    PLATFORM_PARAMETER_ASSERT(view != nullptr);
    view->viewWillMoveToSuperview(this);
    try {
        insertObject(view, index);
    } catch (...) {
        // The view stays where it was: balance what its move announced.
        if (view->m_movingToDocumentView) {
            // Clears the mark first and then reports the document view the view still has, so that
            // observers who were told of a move see it end where it began.
            view->m_movingToDocumentView = false;
            view->treeDidMoveToDocumentView(view->documentView());
        }
        view->didChangeValueForKey(QStringLiteral("superview"));
        throw;
    }
    // The cached transform was computed through the former superview, and this view's cached
    // extent does not yet cover the newcomer.
    view->invalidateToDocTransform();
    invalidateOversizes();
    view->viewDidMoveToSuperview(this);
}

void KPXAbstractView::addSubview(const KPXAbstractViewPtr &view, int orderingMode,
                                 const KPXAbstractView *relativeTo)
{
    guardedSubviewChange(*this, QStringLiteral("-addSubview:positioned:relativeTo:"),
                         QStringLiteral("Cannot add subview positioned to %1.").arg(orderingMode),
                         KPLVIEWCouldNotAddSubviewException, KPLVIEWCouldNotAddSubviewException_F,
                         [&] {
                             // Looked up before the insertion. With relativeTo at index 2, mode -1
                             // places the view at 2, just below it in drawing order, and mode 1 at
                             // 3, just above. A relativeTo that is not a sub-object sends the view
                             // to the end; with none given, mode 1 means the end and other modes
                             // the start.
                             const qint64 at = relativeTo ? indexOfObjectIdenticalTo(relativeTo)
                                                          : platform::Range::NotFound;
                             if (at != platform::Range::NotFound && orderingMode == -1)
                                 placeSubview(view, at);
                             else if (at != platform::Range::NotFound && orderingMode == 1)
                                 placeSubview(view, at + 1);
                             else if (relativeTo || orderingMode == 1)
                                 placeSubview(view, count());
                             else
                                 placeSubview(view, 0);
                         });
}

void KPXAbstractView::addViewsFromArray(const QList<KPXAbstractViewPtr> &views)
{
    guardedSubviewChange(*this, QStringLiteral("-addViewsFromArray:"),
                         QStringLiteral("Cannot add sub views from array."),
                         KPLVIEWCouldNotAddSubviewsException, KPLVIEWCouldNotAddSubviewsException_F,
                         [&] {
                             // The views go in one at a time under a single guard: if the third
                             // fails, the first two stay and the rest are not tried.
                             for (const KPXAbstractViewPtr &view : views)
                                 placeSubview(view, count());
                         });
}

void KPXAbstractView::replaceSubviewAtIndex(qint64 index, const KPXAbstractViewPtr &view)
{
    guardedSubviewChange(*this, QStringLiteral("-replaceSubviewAtIndex:withView:"),
                         QStringLiteral("Cannot replace sub view at index:%1.").arg(index),
                         KPLVIEWCouldNotReplaceSubviewException,
                         KPLVIEWCouldNotReplaceSubviewException_F.arg(index), [&] {
                             PLATFORM_PARAMETER_ASSERT(view != nullptr);
                             // The strong reference keeps the replaced view alive after the list
                             // has let go of it, because it is still to be told that its move is
                             // over.
                             const auto old =
                                 std::dynamic_pointer_cast<KPXAbstractView>(objectAtIndex(index));
                             if (old)
                                 old->viewWillMoveToSuperview(nullptr);
                             replaceObjectAtIndex(index, view);
                             view->invalidateToDocTransform();
                             invalidateOversizes();
                             if (old)
                                 old->viewDidMoveToSuperview(nullptr);
                         });
}

void KPXAbstractView::removeFromSuperview()
{
    const KPXAbstractViewPtr parent = superview();
    if (!parent)
        return;
    // The superview may hold the last reference to this view, and the calls after the removal
    // still use it.
    const KPLObjectPtr keep = selfObject();
    // Announced while the superview link still stands, since the old document view is found
    // through it.
    viewWillMoveToSuperview(nullptr);
    parent->removeObjectIdenticalTo(this);
    invalidateToDocTransform();
    parent->invalidateOversizes();
    viewDidMoveToSuperview(nullptr);
}

void KPXAbstractView::viewWillMoveToSuperview(KPXAbstractView *newSuperview)
{
    willChangeValueForKey(QStringLiteral("superview"));
    // A root with a document view of its own keeps it wherever it goes.
    KPLDocumentViewRoot *from = documentView();
    // Works out which document view the tree will belong to after the move: its own if it has one,
    // else that of the new superview, else none. Moving between two superviews in the same
    // document view therefore sends no document view messages.
    KPLDocumentViewRoot *to = m_documentView.lock() ? from
                              : newSuperview        ? newSuperview->documentView()
                                                    : nullptr;
    // Remembered for viewDidMoveToSuperview(), which could no longer find the old document view to
    // compare with.
    m_movingToDocumentView = from != to;
    if (m_movingToDocumentView)
        treeWillMoveToDocumentView(to);
}

void KPXAbstractView::viewDidMoveToSuperview(KPXAbstractView *)
{
    invalidateToDocTransform();
    if (m_movingToDocumentView) {
        // Cleared before the tree is told, so that the finished move is not reported twice.
        // documentView() now answers through the new superview.
        m_movingToDocumentView = false;
        treeDidMoveToDocumentView(documentView());
    }
    didChangeValueForKey(QStringLiteral("superview"));
}

namespace {

bool hasListedObjects(const KPLObject &object)
{
    const KPLObjectList *listed = object.downlinks();
    return listed && !listed->isEmpty();
}

} // namespace

// Tells this view first and its subviews after it. A subview with a document view of its own is
// passed over with everything below it, because the move does not change what it belongs to.
void KPXAbstractView::treeWillMoveToDocumentView(KPLDocumentViewRoot *documentView)
{
    viewWillMoveToDocumentView(documentView);
    // Most views (a page's shapes) are leaves: they build no list of
    // subviews to walk.
    if (!hasListedObjects(*this))
        return;
    for (const KPXAbstractViewPtr &sub : subviews()) {
        if (!sub->m_documentView.lock())
            sub->treeWillMoveToDocumentView(documentView);
    }
}

void KPXAbstractView::treeDidMoveToDocumentView(KPLDocumentViewRoot *documentView)
{
    // Reverse order to treeWillMoveToDocumentView(): the controller hears first, then the
    // subviews, and the view's own hook runs last, when the tree below it has already been told.
    if (KPLController *owner = controller())
        owner->viewDocumentViewChangedTo(this, documentView);
    if (hasListedObjects(*this)) {
        for (const KPXAbstractViewPtr &sub : subviews()) {
            if (!sub->m_documentView.lock())
                sub->treeDidMoveToDocumentView(documentView);
        }
    }
    viewDidMoveToDocumentView(documentView);
}

QList<KPXAbstractViewPtr>
KPXAbstractView::viewsOfControlledRepresentation(const KPLObject &representation,
                                                 const KPLDocumentViewRoot *documentView)
{
    QList<KPXAbstractViewPtr> result;
    for (const KPLObjectPtr &object : representation.controllers()) {
        auto *owner = dynamic_cast<KPLController *>(object.get());
        const KPXAbstractViewPtr shown = owner ? owner->view() : nullptr;
        // One representation can be shown in several document views, each through its own
        // controller. A null documentView picks the views that are in none.
        if (shown && shown->documentView() == documentView)
            result.append(shown);
    }
    return result;
}

bool KPXAbstractView::isDescendantOf(const KPXAbstractView *view) const
{
    // The walk starts at the view itself, so a view counts as its own descendant. A null argument
    // gives false.
    for (KPXAbstractViewPtr at = std::const_pointer_cast<KPXAbstractView>(
             std::static_pointer_cast<const KPXAbstractView>(shared_from_this()));
         at; at = at->superview()) {
        if (at.get() == view)
            return true;
    }
    return false;
}

KPLDocumentViewRoot *KPXAbstractView::documentView() const
{
    // A document view set on this view wins over the one inherited through the superview. It is
    // held weakly, so once it is gone the search goes on upwards.
    if (platform::ObjectPtr root = m_documentView.lock())
        return platform::cachedCast<KPLDocumentViewRoot>(root.get());
    const KPXAbstractViewPtr parent = superview();
    return parent ? parent->documentView() : nullptr;
}

void KPXAbstractView::setDocumentView(const platform::ObjectPtr &documentView)
{
    KPLDocumentViewRoot *from = this->documentView();
    auto *to = platform::cachedCast<KPLDocumentViewRoot>(documentView.get());
    // Clearing the view's own document view lets the inherited one show again, so that is the one
    // to compare with and to announce.
    if (!to) {
        const KPXAbstractViewPtr parent = superview();
        to = parent ? parent->documentView() : nullptr;
    }
    if (from != to)
        treeWillMoveToDocumentView(to);
    // Assigned between the two messages: documentView() gives the old answer during the first and
    // the new one during the second.
    m_documentView = documentView;
    if (from != to)
        treeDidMoveToDocumentView(to);
}

// ---- Accessors

void KPXAbstractView::processUnlessEditing()
{
    // When the view is inside an edit the flags stay recorded, and several changes are then
    // processed together, with one redraw.
    if (shouldProcessEditing())
        processEditing();
}

void KPXAbstractView::setPathBounds(const platform::Rect &bounds)
{
    if (bounds == m_pathBounds)
        return;
    // Has to come before the assignment, because addEditFlag() saves the present bounds as the old
    // ones.
    addEditFlag(EditPathBounds, staticClass());
    m_pathBounds = bounds;
    processUnlessEditing();
}

void KPXAbstractView::setTransformPrefix(const VRNTransformPrefixPtr &prefix)
{
    // Compared by value, so an equal prefix in another object changes nothing. A null prefix is
    // not compared: it resets the transform and does count as an edit.
    if (prefix && prefix->isEqual(*m_transformPrefix))
        return;
    addEditFlag(EditTransform, staticClass());
    m_transformPrefix = prefix ? prefix->copy() : VRNTransformPrefix::prefix();
    processUnlessEditing();
}

void KPXAbstractView::translateRelativeBy(const platform::Point &delta)
{
    addEditFlag(EditTransform, staticClass());
    m_transformPrefix->translateRelativeBy(delta);
    processUnlessEditing();
}

void KPXAbstractView::rotateByAngle(double angle, const platform::Point &center)
{
    addEditFlag(EditTransform, staticClass());
    m_transformPrefix->rotateByAngle(angle, center);
    processUnlessEditing();
}

KPLController *KPXAbstractView::controller() const
{
    platform::Object *source = data().get();
    // The cast is repeated when the data object differs from the one last looked at. Data that is
    // not a controller gives null, and that answer is remembered too.
    if (source != m_controllerSource) {
        m_controller = platform::objectCast<KPLController>(source);
        m_controllerSource = source;
    }
    return m_controller;
}

void KPXAbstractView::setData(const platform::ObjectPtr &data)
{
    // Forgotten explicitly, because a new data object might lie at the address of the old one and
    // controller() would then return the former controller.
    m_controllerSource = nullptr;
    m_controller = nullptr;
    KPLObject::setData(data);
}

void KPXAbstractView::setController(const std::shared_ptr<KPLController> &controller)
{
    setData(controller);
    if (!controller)
        return;
    // The data is set first, so that controller() already answers when the controller is linked
    // back and sends its values. Grab points come last and are thus made from the transferred
    // values.
    controller->setView(std::static_pointer_cast<KPXAbstractView>(shared_from_this()));
    if (controller->shouldTransferValuesToView())
        controller->transferValuesToView();
    createGrabpoints();
}

bool KPXAbstractView::isHiddenOrHasHiddenAncestor() const
{
    if (isHidden())
        return true;
    const KPXAbstractViewPtr parent = superview();
    return parent && parent->isHiddenOrHasHiddenAncestor();
}

// A null class selects all subviews that are views. A class that is not a kind of view, such as a
// common base, has each object tested for both, so the static cast below holds in either case.
QList<KPXAbstractViewPtr> KPXAbstractView::subviewsOfKind(const platform::Class *cls) const
{
    // Straight from the listed sub-objects (the layers of a busy page hold
    // hundreds): no list of every subview first.
    QList<KPXAbstractViewPtr> result;
    const KPLObjectList *listed = downlinks();
    if (!listed)
        return result;
    result.reserve(listed->size());
    // A class of views needs no second test for being a view.
    const bool ofViews = cls && cls->isSubclassOf(staticClass());
    for (const KPLObjectPtr &object : *listed)
        if (ofViews ? object->isKindOf(*cls)
                    : (!cls || object->isKindOf(*cls)) && object->isKindOf(staticClass()))
            result.append(std::static_pointer_cast<KPXAbstractView>(object));
    return result;
}

QList<KPXAbstractViewPtr> KPXAbstractView::subviewsOfKindAtPoint(const platform::Class *cls,
                                                                 const platform::Point &point) const
{
    QList<KPXAbstractViewPtr> result;
    for (const KPXAbstractViewPtr &sub : subviewsOfKind(cls))
        if (insideRect(sub->pathBounds(), sub->transform().inverted().transformPoint(point)))
            result.append(sub);
    return result;
}

QList<KPXAbstractViewPtr>
KPXAbstractView::subviewsWithControlledObject(const platform::Object *object) const
{
    QList<KPXAbstractViewPtr> result;
    for (const KPXAbstractViewPtr &sub : subviews()) {
        KPLController *owner = sub->controller();
        // A null object finds the subviews whose controller has no object; subviews without a
        // controller do not match.
        if (owner && owner->controlledObject().get() == object)
            result.append(sub);
    }
    return result;
}

KPXAbstractViewPtr KPXAbstractView::firstSubviewWithControlledObject(const platform::Object *object,
                                                                     bool recursive) const
{
    for (const KPXAbstractViewPtr &sub : subviews()) {
        KPLController *owner = sub->controller();
        if (owner && owner->controlledObject().get() == object)
            return sub;
        // Goes depth first: everything below one subview is searched before its next sibling is
        // looked at.
        if (recursive)
            if (KPXAbstractViewPtr found = sub->firstSubviewWithControlledObject(object, true))
                return found;
    }
    return nullptr;
}

// ---- Work area

void KPXAbstractView::setWorkArea(const platform::Rect &workArea)
{
    // An equal area returns before it is marked valid and before the controller is told.
    if (workArea == this->workArea())
        return;
    m_workAreaValid = true;
    handling().workArea = workArea;
    if (KPLController *owner = controller())
        owner->viewWorkAreaChangedTo(this, workArea);
    // Only the edit oversize includes the work area, so the bounds oversize can stay cached.
    m_hasEditOversize = false;
}

void KPXAbstractView::setWorkAreaValid(bool valid)
{
    m_workAreaValid = valid;
    if (!valid && m_handling)
        m_handling->workArea = {};
    m_hasEditOversize = false;
}

platform::Rect KPXAbstractView::boundsWithWorkArea() const
{
    // The work area is read as four margins, not as a place: x and y are the left and top margins,
    // width and height the right and bottom ones. Bounds {0, 0, 100, 50} with the area {10, 5, 20,
    // 15} give {-10, -5, 130, 70}.
    const platform::Rect area = workArea();
    return {m_pathBounds.minX() - area.minX(), m_pathBounds.minY() - area.minY(),
            m_pathBounds.width() + area.minX() + area.width(),
            m_pathBounds.height() + area.minY() + area.height()};
}

platform::Rect KPXAbstractView::transformedBoundsWithWorkArea() const
{
    return mapRect(transform(), boundsWithWorkArea());
}

platform::Rect KPXAbstractView::boundsOversizeWithWorkArea()
{
    return unite(boundsOversize(), boundsWithWorkArea());
}

platform::Size KPXAbstractView::screenPixelSize() const
{
    if (KPLSystemView *system = systemView())
        return system->screenPixelSize();
    return {1, 1};
}

platform::Rect KPXAbstractView::backingAlignedRect(const platform::Rect &rect, quint64 options)
{
    KPLSystemView *system = systemView();
    if (!system)
        system = &defaultSystemView();
    // Pixels are aligned in document coordinates, so the rectangle goes there, is aligned, and
    // comes back into the view's own coordinates.
    const platform::AffineTransform toDoc = toDocTransform();
    const platform::Rect aligned = system->backingAlignedRect(mapRect(toDoc, rect), options);
    return mapRect(toDoc.inverted(), aligned);
}

bool KPXAbstractView::isSelectable() const
{
    // The controller's answer takes the place of the view's own setting, which counts only for a
    // view without one.
    if (KPLController *owner = controller())
        return owner->isSelectable();
    return m_selectable;
}

// Called twice by displayView(): phase 0 before the subviews and phase 1 after them, so that a
// controller can draw below and above them.
void KPXAbstractView::drawRect(const platform::Rect &rect, quint64 flags, int phase)
{
    if (KPLController *owner = controller())
        owner->drawRect(rect, flags, phase, this);
}

platform::Rect KPXAbstractView::recalcBoundsOversize()
{
    if (KPLController *owner = controller()) {
        // An empty optional means the controller has no extent of its own to give, and the path
        // bounds serve instead.
        if (const std::optional<platform::Rect> extent = owner->recalcBoundsOversize())
            return *extent;
    }
    return m_pathBounds;
}

void KPXAbstractView::setViewFlags(quint64 flags)
{
    if (flags == m_viewFlags)
        return;
    addEditFlag(EditViewFlags, staticClass());
    m_viewFlags = flags;
    if (KPLController *owner = controller())
        owner->viewFlagsSetTo(this, flags);
    processUnlessEditing();
}

// Does the same as setViewFlags() but does not tell the controller.
void KPXAbstractView::setViewFlagsFromModel(quint64 flags)
{
    if (flags == m_viewFlags)
        return;
    addEditFlag(EditViewFlags, staticClass());
    m_viewFlags = flags;
    processUnlessEditing();
}

void KPXAbstractView::changeViewFlag(quint64 flag, bool state)
{
    if (flag == 0)
        return;
    // recalcEditOversize() reads this flag to decide whether subviews count, so the extent cached
    // under the old value must go.
    if (flag == KPXViewSubviewsExtendEditOversize)
        m_hasEditOversize = false;
    if (flag == KPXViewSelected && state && !isSelectable())
        return;
    // The controller is told while the old flag can still be read, and also when the flag already
    // has the wanted state.
    if (KPLController *owner = controller())
        owner->viewFlagChangedToState(this, flag, state);
    addEditFlag(EditViewFlags, staticClass());
    // With flags 5, clearing flag 4 leaves 1. If nothing changes the edit still runs, but
    // processEditing() then finds no differing bit.
    if (checkViewFlag(flag) != state) {
        if (state)
            m_viewFlags |= flag;
        else
            m_viewFlags &= ~flag;
    }
    processUnlessEditing();
}

void KPXAbstractView::setSelected(bool selected)
{
    // Only logs; changeViewFlag() makes the same test and refuses the selection.
    if (selected && !isSelectable())
        platform::log(
            QStringLiteral("Trying to select a view that is not selectable:%1").arg(description()));
    changeViewFlag(KPXViewSelected, selected);
}

void KPXAbstractView::setAlpha(double alpha)
{
    if (alpha == m_alpha)
        return;
    addEditFlag(EditAlpha, staticClass());
    m_alpha = alpha;
    processUnlessEditing();
}

// ---- Transforms

platform::Rect KPXAbstractView::transformedBounds() const
{
    return mapRect(transform(), m_pathBounds);
}

platform::AffineTransform KPXAbstractView::toDocTransform()
{
    if (m_hasToDocTransform)
        return m_toDocTransform;
    platform::AffineTransform result;
    // A view without a superview gives the identity: its own transform() is left out, as its
    // coordinates are the document's. Below it, the own transform is applied first and the
    // superview's after it. A view moved by 10 inside one moved by 100 has its origin at 110.
    if (const KPXAbstractViewPtr parent = superview()) {
        result = parent->toDocTransform();
        result.prepend(transform());
    }
    m_toDocTransform = result;
    m_hasToDocTransform = true;
    return result;
}

void KPXAbstractView::invalidateToDocTransform()
{
    // Computing this transform computes the superview's as well, so a view that has none cached
    // normally has none cached below it, and the walk can stop here instead of visiting the whole
    // tree.
    if (!m_hasToDocTransform)
        return;
    m_hasToDocTransform = false;
    for (const KPXAbstractViewPtr &sub : subviews())
        sub->invalidateToDocTransform();
}

void KPXAbstractView::setToDocTransform(const platform::AffineTransform &transform)
{
    // Invalidates first, so that subviews recompute from the given transform. The given value
    // lasts until the next invalidation.
    invalidateToDocTransform();
    m_toDocTransform = transform;
    m_hasToDocTransform = true;
}

void KPXAbstractView::recalcToDocTransform()
{
    invalidateToDocTransform();
    toDocTransform();
}

platform::AffineTransform KPXAbstractView::toViewTransform(KPXAbstractView *other)
{
    platform::AffineTransform mine = toDocTransform();
    if (!other)
        return mine;
    // Goes up to document coordinates and down again into the other view. With this view at 110
    // and the other at 100, the point 0 becomes 10. Without another view the result stays in
    // document coordinates.
    mine.append(other->toDocTransform().inverted());
    return mine;
}

platform::Point KPXAbstractView::convertPointToView(const platform::Point &point,
                                                    KPXAbstractView *other)
{
    return toViewTransform(other).transformPoint(point);
}

platform::Point KPXAbstractView::convertPointFromView(const platform::Point &point,
                                                      KPXAbstractView *other)
{
    // The same conversion seen from the other side; a null view means that the point is in
    // document coordinates.
    if (other)
        return other->convertPointToView(point, this);
    return fromDocTransform().transformPoint(point);
}

// ---- Edits

void KPXAbstractView::addEditFlag(quint64 flags, const platform::Class &cls)
{
    if (&cls == &staticClass()) {
        // Old values are saved on the first flag of their kind and not again, so after several
        // moves in one edit the saved prefix is still the one from before the first. This works
        // only if callers record the flag before they change the field.
        const quint64 recorded = editFlagsForClass(cls);
        if ((recorded & flags) == flags)
            return;
        if ((flags & EditTransform) && !(recorded & EditTransform))
            handling().oldTransformPrefix = m_transformPrefix->copy();
        if ((flags & EditPathBounds) && !(recorded & EditPathBounds))
            handling().oldPathBounds = m_pathBounds;
        if ((flags & EditViewFlags) && !(recorded & EditViewFlags))
            m_oldViewFlags = m_viewFlags;
    }
    Super::addEditFlag(flags, cls);
}

void KPXAbstractView::beginEditingWithoutNeedingDisplay(bool withoutDisplay)
{
    beginEditing();
    if (withoutDisplay)
        addEditFlag(EditWithoutDisplay, staticClass());
}

void KPXAbstractView::processEditing()
{
    const quint64 f = editFlagsForClass(staticClass());
    bool selectionChanged = false;
    bool visibilityChanged = false;
    if (f & EditViewFlags) {
        // Bits that differ between the start and the end of the edit: old flags 5 and new flags 1
        // give 4. A flag switched on and off again within one edit does not appear.
        const quint64 d = m_viewFlags ^ m_oldViewFlags;
        selectionChanged = d & KPXViewSelected;
        // A view that has lost its selection does not stay open for editing.
        if (selectionChanged && !isSelected() && m_editState != KPXEditState::Closed)
            m_editState = KPXEditState::Closed;
        visibilityChanged = d & (KPXViewHidden | KPXViewSubviewsExtendEditOversize);
    }
    const bool geometry = f & (EditTransform | EditPathBounds);
    // A changed edit state, or a change in protection, selection, visibility or proportion, calls
    // for other grab points. Geometry alone merely needs the existing ones brought up to date.
    bool recreate = f & EditEditState;
    if (f & EditViewFlags) {
        const quint64 d = m_viewFlags ^ m_oldViewFlags;
        recreate = recreate ||
                   (d & (KPXViewProtected | KPXViewSelected | KPXViewHidden | KPXViewProportional));
    }
    // Where the view and its handles show now, before they are made anew:
    // a deselected view's handles reached beyond what the view covers
    // without them.
    platform::Rect shown;
    if (recreate && !(f & EditWithoutDisplay) && (superview() || m_documentView.lock()))
        shown = mapRect(toDocTransform(), editOversize());
    if (recreate) {
        recreateGrabpoints();
        updateGrabpoints();
    } else if (geometry) {
        updateGrabpoints();
    }
    if (!(f & EditWithoutDisplay) && ((f & EditAlpha) || visibilityChanged || selectionChanged ||
                                      (f & EditEditState) || geometry)) {
        // One request per edit: where the view was and where it is now.
        platform::Rect area;
        const KPXAbstractViewPtr parent = superview();
        if (geometry && parent) {
            // The saved prefix and bounds give the place the view has left. Bounds {0, 0, 100, 50}
            // moved by 300 are redrawn as {0, 0, 400, 50}, old and new place together.
            const VRNTransformPrefixPtr oldPrefix = m_handling && m_handling->oldTransformPrefix
                                                        ? m_handling->oldTransformPrefix
                                                        : m_transformPrefix;
            const platform::Rect oldBounds =
                (f & EditPathBounds) && m_handling ? m_handling->oldPathBounds : m_pathBounds;
            area =
                mapRect(parent->toDocTransform(), mapRect(oldPrefix->transform()->transformStruct(),
                                                          unite(editOversize(), oldBounds)));
        }
        // Must wait until the old area has been measured from the cached values, and must be done
        // before the new area is measured below.
        if (f & EditTransform)
            invalidateToDocTransform();
        if (geometry || (f & EditEditState) || selectionChanged)
            invalidateOversizes();
        // A view with neither a superview nor a document view of its own has no place in a
        // document, so it adds no area.
        if (parent || m_documentView.lock())
            area = unite(unite(area, shown), mapRect(toDocTransform(), editOversize()));
        if (KPLDocumentViewRoot *root = documentView(); root && !area.isEmpty())
            root->setNeedsDisplayInRect(area);
    } else {
        // No redraw is wanted, but the cached transform and extents are just as outdated and have
        // to go all the same.
        if (f & EditTransform)
            invalidateToDocTransform();
        if (geometry || (f & EditEditState) || selectionChanged)
            invalidateOversizes();
    }
    if ((f & EditEditState) || selectionChanged) {
        if (KPLDocumentViewRoot *root = documentView())
            root->selectionDidChange();
    }
    // Runs after the flags have been read into f and used. The old values saved for this edit are
    // then dropped, which also frees the copied prefix.
    Super::processEditing();
    m_oldViewFlags = 0;
    if (m_handling) {
        m_handling->oldPathBounds = {};
        m_handling->oldTransformPrefix.reset();
    }
}

// ---- Edit states

quint64 KPXAbstractView::defaultEditStateOptionsForEditState(KPXEditState state)
{
    // Bit 8 marks a view as open: setEditState() then leaves the subviews alone and displayView()
    // does not mark them as inside a closed view. Bits 1, 2 and 4 require a selectable view.
    // OpenPath, for instance, is 14 = 8 + 4 + 2.
    switch (state) {
    case KPXEditState::Closed:
        return 4;
    case KPXEditState::Open:
        return 8;
    case KPXEditState::Path:
        return 6;
    case KPXEditState::OpenPath:
        return 14;
    case KPXEditState::Mask:
        return 5;
    case KPXEditState::OpenMask:
        return 13;
    }
    return 0;
}

void KPXAbstractView::setEditState(KPXEditState state, quint64 options)
{
    if (state == m_editState && options == m_editStateOptions)
        return;
    // Open has the options 8, and 8 & 7 is 0, so a view that cannot be selected may be opened by
    // default options. Closed has 4 and is refused with the warning.
    if ((options & 7) && !isSelectable()) {
        platform::log(
            QStringLiteral("Warning: trying to change edit state of non selectable view: %1")
                .arg(description()));
        return;
    }
    // Any state but Closed implies selection, so a selectable view is selected first.
    if (state != KPXEditState::Closed && isSelectable() && !isSelected())
        setSelected(true);
    addEditFlag(EditEditState, staticClass());
    m_editState = state;
    m_editStateOptions = options;
    if (!(options & 8)) {
        for (const KPXAbstractViewPtr &sub : subviews()) {
            // Passed over because closing such a subview would be refused with a warning.
            if (!sub->isSelectable())
                continue;
            sub->setEditState(KPXEditState::Closed);
            sub->setSelected(false);
        }
    }
    processUnlessEditing();
}

void KPXAbstractView::openAsMade()
{
    const quint64 options = defaultEditStateOptionsForEditState(KPXEditState::Open);
    // A view made only to be drawn that is still alone (no superview,
    // subviews, document view, observers or pending edit): the edit would
    // make no grab points and tell no one but the controller, so the state
    // is set in place, and the controller hears of the selection as it
    // would. Every document's spreads and layers are opened so.
    const bool alone = KPLDrawingOnlyViewScope::isActive() && shouldProcessEditing() &&
                       editFlagsForClass(staticClass()) == 0 && !m_handling && !hasObservers() &&
                       !m_documentView.lock() && !superview() && count() == 0;
    if (!alone) {
        // Groups the selection and the new state into one edit, so they are processed together.
        beginEditing();
        setEditState(KPXEditState::Open);
        endEditing();
        return;
    }
    if (m_editState == KPXEditState::Open && m_editStateOptions == options)
        return;
    if (isSelectable() && !isSelected()) {
        // Keeps the order of changeViewFlag(): the controller is told before the flag is set.
        if (KPLController *owner = controller())
            owner->viewFlagChangedToState(this, KPXViewSelected, true);
        m_viewFlags |= KPXViewSelected;
    }
    m_editState = KPXEditState::Open;
    m_editStateOptions = options;
    m_hasEditOversize = false;
    invalidateOversizes();
}

// ---- Extents

platform::Rect KPXAbstractView::boundsOversize()
{
    if (!m_hasBoundsOversize) {
        // The mark is set after measuring, so an exception while measuring leaves the cache unset
        // and not filled with a stale rectangle.
        const platform::Rect measured = recalcBoundsOversize();
        m_boundsOversize = measured;
        m_hasBoundsOversize = true;
    }
    return m_boundsOversize;
}

platform::Rect KPXAbstractView::recalcEditOversize()
{
    platform::Rect result = boundsOversize();
    if (m_workAreaValid)
        result = unite(result, boundsWithWorkArea());
    if (hasGrabpoints()) {
        const platform::Size pixel = screenPixelSize();
        const double sx = m_transformPrefix->xScale();
        const double sy = m_transformPrefix->yScale();
        // Background grab points, then foreground ones, read in place: the
        // first export of a large document measures every view once, and a
        // joined copy of the two lists per view is a good part of that.
        for (const auto *grabpoints :
             {&m_handling->backgroundGrabpoints, &m_handling->foregroundGrabpoints}) {
            for (const VRNGrabpointRepresentationPtr &grabpoint : *grabpoints) {
                if (grabpoint->checkFlag(VRNGrabpointFlag::NotDrawn))
                    continue;
                platform::Rect extent = grabpoint->frameOversize();
                // Such grab points keep their size on screen, so pixels are turned into view units
                // and the view's scale is divided out. A width of 8 with pixels 0.5 wide and an x
                // scale of 2 gives 8 * 0.5 / 2 = 2. A zero scale counts as 1. Style 1 uses its
                // extent unchanged.
                if (grabpoint->style() != 1)
                    extent = centredRect(grabpoint->position(),
                                         extent.width() * pixel.width / (sx != 0 ? sx : 1),
                                         extent.height() * pixel.height / (sy != 0 ? sy : 1));
                result = unite(result, extent);
            }
        }
    }
    // Subviews widen it unless the view clips them to its path bounds.
    if (!shouldClipDrawings() || checkViewFlag(KPXViewSubviewsExtendEditOversize) ||
        !checkViewFlag(KPXViewClipToPathBounds)) {
        for (const KPXAbstractViewPtr &sub : subviews())
            result = unite(result, sub->transformedEditOversize());
    }
    return result;
}

platform::Rect KPXAbstractView::editOversize()
{
    if (!m_hasEditOversize) {
        const platform::Rect measured = recalcEditOversize();
        m_editOversize = measured;
        m_hasEditOversize = true;
    }
    return m_editOversize;
}

void KPXAbstractView::invalidateOversizes()
{
    m_hasBoundsOversize = false;
    m_hasEditOversize = false;
    // The superview's edit oversize takes in this view's extent and is outdated as well; its
    // bounds oversize is kept.
    if (const KPXAbstractViewPtr parent = superview())
        parent->m_hasEditOversize = false;
}

platform::Rect KPXAbstractView::transformedEditOversize()
{
    return mapRect(transform(), editOversize());
}

void KPXAbstractView::setNeedsDisplay()
{
    setNeedsDisplayInRect(editOversize());
}

// Takes the rectangle in the view's own coordinates. Without a document view there is nobody to
// ask and nothing happens.
void KPXAbstractView::setNeedsDisplayInRect(const platform::Rect &rect)
{
    if (KPLDocumentViewRoot *root = documentView())
        root->setNeedsDisplayInRect(mapRect(toDocTransform(), rect));
}

// ---- Drawing

void KPXAbstractView::displayRect(const platform::Rect &rect, quint64 flags)
{
    platform::GraphicsContext *context = platform::GraphicsContext::current();
    if (!context)
        return;
    if (!context->isDrawingToScreen())
        flags |= KPXDrawingOffScreen;
    platform::Rect area = rect;
    // An empty default rectangle stands for the whole view. Off screen that is the bounds
    // oversize, measured anew and without grab points; on screen it is the edit oversize, which
    // includes them.
    if (area == platform::Rect()) {
        if (flags & KPXDrawingOffScreen) {
            m_hasBoundsOversize = false;
            area = boundsOversize();
        } else {
            area = editOversize();
        }
    }
    displayView(area, flags);
}

bool KPXAbstractView::shouldClipDrawings() const
{
    // False when the view has the clip flag and option bit 1 or 8: Mask has 5, and 5 & 9 is 1,
    // while Closed has 4, and 4 & 9 is 0. Without the clip flag the result is true as well, so a
    // caller has to test that flag separately.
    return !(checkViewFlag(KPXViewClipToPathBounds) && (m_editStateOptions & (1 | 8)));
}

void KPXAbstractView::addClip()
{
    // Needs a current graphics context. The clip stays until the graphics state is restored, so
    // the caller saves it first.
    if (checkViewFlag(KPXViewClipToPathBounds))
        platform::GraphicsContext::current()->clipToRect(m_pathBounds);
}

void KPXAbstractView::displayView(const platform::Rect &rect, quint64 flags)
{
    displayView(rect, flags, transform());
}

// Draws the view and what lies in it. The rectangle is in the view's own coordinates, while the
// transform leads from there to those of the context. Context state is optional and used if
// present, but a current graphics context is required.
void KPXAbstractView::displayView(const platform::Rect &rect, quint64 flags,
                                  const platform::AffineTransform &transform)
{
    if (isHidden() || ((flags & KPXDrawingOffScreen) && checkViewFlag(KPXViewNonprinting)))
        return;
    platform::Rect extent = editOversize();
    // An extent without width or height still covers one screen pixel there.
    if (extent.width() == 0 || extent.height() == 0) {
        const platform::Size pixel = screenPixelSize();
        if (extent.width() == 0)
            extent.size.width = pixel.width;
        if (extent.height() == 0)
            extent.size.height = pixel.height;
    }
    // Aligned outwards to whole pixels the extent only grows: one that meets
    // the rectangle as it is needs no alignment.
    if (!overlaps(extent, rect) &&
        !overlaps(backingAlignedRect(extent, KPLAlignAllEdgesOutward), rect))
        return;
    platform::GraphicsContext *gc = platform::GraphicsContext::current();
    const std::shared_ptr<VRNContext> state = VRNContext::currentContext();
    if (state)
        state->saveContextState();
    // Saved before the transform is applied, so that the restore at the end takes off the
    // transform and whatever the drawing has set.
    gc->saveGState();
    gc->concatCTM(transform);
    if (state)
        setToContext(*state);
    if (m_alpha < 1 && state) {
        // Alphas multiply down the tree: a view at 0.5 inside one at 0.5 draws at 0.25. The saved
        // context state brings the inherited value back afterwards.
        const QVariant inherited = state->stateForKey(AlphaStateKey);
        state->setObjectToStateForKey(
            inherited.isValid() ? m_alpha * inherited.toDouble() : m_alpha, AlphaStateKey);
    }
    displayWillBegin(flags, 0);
    platform::Rect area = rect;
    {
        // Cuts the rectangle to what the view itself draws: {0, 0, 100, 100} and {60, 20, 80, 200}
        // give {60, 20, 40, 80}. Where they do not meet, the size is held at zero instead of going
        // negative.
        const platform::Rect drawn = boundsOversizeWithWorkArea();
        const double x1 = std::max(area.minX(), drawn.minX());
        const double y1 = std::max(area.minY(), drawn.minY());
        const double x2 = std::min(area.maxX(), drawn.maxX());
        const double y2 = std::min(area.maxY(), drawn.maxY());
        area = {x1, y1, std::max(0.0, x2 - x1), std::max(0.0, y2 - y1)};
    }
    drawRect(area, flags, 0);
    const quint64 childFlags =
        (m_editStateOptions & 8) ? flags : flags | KPXDrawingInsideClosedView;
    // The clip of the subviews is set (and saved around) only when there
    // are subviews to draw: a leaf, such as most frames, sets none.
    bool clipped = false;
    const auto displaySubview = [&](KPXAbstractView &sub) {
        if (!clipped) {
            gc->saveGState();
            addClip();
            clipped = true;
        }
        // Subviews get the full rectangle and not the cut area, since they may reach beyond what
        // this view draws. It is mapped into the subview's coordinates, as displayView() expects.
        const platform::AffineTransform subTransform = sub.transform();
        sub.displayView(mapRect(subTransform.inverted(), rect), childFlags, subTransform);
    };
    QList<KPXAbstractViewPtr> chosen;
    // A true result means the choice stands, even if the list is empty and no subview is drawn.
    if (chooseSubviewsToDisplay(childFlags, chosen)) {
        for (const KPXAbstractViewPtr &sub : chosen)
            displaySubview(*sub);
    } else {
        // A view draws from its own object, its transform prefix, its
        // controller and the controller's object: separate allocations, which
        // a long list of subviews (a page of shapes) has long pushed out of
        // the cache. They are asked for a few views ahead, each as soon as
        // the one it is reached through has arrived, while the views in
        // between draw.
        const auto prefetchAfter = [](const KPLObjectList &listed, qsizetype index) {
            // At index 0 this asks for object 3, for the data and prefix of view 2 and for the
            // object behind the controller of view 1. Near the end of the list the steps that
            // would pass it are left out.
            const qsizetype count = listed.size();
            if (index + 3 < count)
                platform::prefetchLines(listed.at(index + 3).get(), sizeof(KPXAbstractView));
            if (index + 2 < count) {
                if (const auto *view =
                        platform::cachedCast<KPXAbstractView>(listed.at(index + 2).get())) {
                    platform::prefetchLines(view->data().get(), sizeof(KPLController));
                    platform::prefetchLines(view->m_transformPrefix.get(),
                                            sizeof(VRNTransformPrefix));
                }
            }
            if (index + 1 < count) {
                const auto *view =
                    platform::cachedCast<KPXAbstractView>(listed.at(index + 1).get());
                const auto *controller =
                    view ? platform::cachedCast<KPLObject>(view->data().get()) : nullptr;
                if (controller)
                    platform::prefetchLines(controller->data().get(), 512);
            }
        };
        // The list as it stands, read again at every step (drawing a view
        // may change its siblings), each view held while it draws.
        for (qsizetype i = 0;; ++i) {
            const KPLObjectList *listed = downlinks();
            if (!listed || i >= listed->size())
                break;
            prefetchAfter(*listed, i);
            const KPLObjectPtr object = listed->at(i);
            if (auto *sub = platform::cachedCast<KPXAbstractView>(object.get()))
                displaySubview(*sub);
        }
    }
    // The clip ends with the subviews, so the second phase of drawRect() is not cut by it.
    if (clipped)
        gc->restoreGState();
    drawRect(area, flags, 1);
    displayDidEnd(flags, 1);
    gc->restoreGState();
    if (state)
        state->restoreContextState();
}

QString KPXAbstractView::recursiveDescription() const
{
    QString text = description();
    for (const KPXAbstractViewPtr &sub : subviews())
        text += QStringLiteral("\n") + sub->recursiveDescription();
    return text;
}

QString KPXAbstractView::description() const
{
    return QStringLiteral("%1 \n     pathBounds:{{%2, %3}, {%4, %5}}")
        .arg(Super::description())
        .arg(m_pathBounds.minX())
        .arg(m_pathBounds.minY())
        .arg(m_pathBounds.width())
        .arg(m_pathBounds.height());
}
