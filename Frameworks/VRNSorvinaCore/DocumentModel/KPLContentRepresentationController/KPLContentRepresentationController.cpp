/*
 * Connects a content representation to its view: it pushes model values into the view, lets the
 * content type's handler decide on selection and editing, and turns content change messages into
 * redisplay. Content changes reach the view through transferValuesToView, and messages are dropped
 * while there is no view or the transfer is not wanted. Inserted and removed sub-representations
 * are mirrored as subviews instead. Separately, key-value observation of added objects refreshes
 * the grab points of the enclosing shape's view; m_observed records those observations so that
 * each can be ended.
 */
#include "KPLContentRepresentationController.h"

#include "KPLContentRepresentationView.h"
#include "KPLContentRepresentationViewSharing.h"

#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLContentType/KPLContentTypeHandler.h"
#include "DocumentModel/KPLView/KPLDrawingOnlyViewScope.h"

#include "Runtime/CachedCast.h"
#include "Runtime/Exception.h"

PLATFORM_DEFINE_CLASS(KPLContentRepresentationController, [](platform::Class &c) {
    c.setVersion(1);
    // Both keys are computed from the representation, so these dependencies let observers of the
    // controller's keys hear of changes made there.
    c.addKeyPathsAffecting(QStringLiteral("contentType"),
                           {QStringLiteral("representation.contentType")});
    c.addKeyPathsAffecting(QStringLiteral("contentTypeHandler"),
                           {QStringLiteral("representation.contentTypeHandler")});
})

QString KPLContentRepresentationController::viewClassName() const
{
    return KPLContentRepresentationView::staticClass().name();
}

std::shared_ptr<KPLContentRepresentation>
KPLContentRepresentationController::contentRepresentation() const
{
    return platform::cachedPointerCast<KPLContentRepresentation>(controlledObject());
}

std::shared_ptr<KPLContentType> KPLContentRepresentationController::contentType() const
{
    const auto representation = contentRepresentation();
    return representation ? representation->contentType() : nullptr;
}

KPLContentTypeHandler *KPLContentRepresentationController::contentTypeHandler() const
{
    const auto representation = contentRepresentation();
    return representation ? representation->contentTypeHandler() : nullptr;
}

// The shared data is looked up by the pipe, not by the representation, and read afresh on each
// transfer, so the view follows the pipe that the representation has at that moment.
void KPLContentRepresentationController::transferValuesToView()
{
    Super::transferValuesToView();
    auto *shown = platform::cachedCast<KPLContentRepresentationView>(view().get());
    if (shown && shown->shouldHaveSharedData())
        shown->setSharedData(KPLContentRepresentationViewSharing::sharingForContentPipe(
            contentRepresentation()->contentPipe()));
}

// With a handler, selection depends on whether it allows editing of this representation; the
// inherited answer counts only when there is no handler.
bool KPLContentRepresentationController::isSelectable() const
{
    KPLContentTypeHandler *handler = contentTypeHandler();
    if (!handler)
        return Super::isSelectable();
    const auto representation = contentRepresentation();
    return representation && handler->allowsEditingOfContentRepresentation(representation.get());
}

bool KPLContentRepresentationController::allowOpenForContentEditing() const
{
    KPLContentTypeHandler *handler = contentTypeHandler();
    return handler && handler->allowOpenContentRepresentationViewForContentEditing(view().get());
}

// A protected representation is refused before the handler is asked, so no content type can
// override the protection. Without a handler the answer is also no.
bool KPLContentRepresentationController::shouldOpenForContentEditing() const
{
    const auto representation = contentRepresentation();
    if (!representation || representation->isProtected())
        return false;
    KPLContentTypeHandler *handler = contentTypeHandler();
    return handler && handler->shouldOpenContentRepresentationViewForContentEditing(view().get());
}

// The observed objects are held weakly and may be gone already; those still alive must stop
// reporting to this controller before it disappears.
KPLContentRepresentationController::~KPLContentRepresentationController()
{
    for (const auto &weak : m_observed) {
        if (auto object = platform::cachedPointerCast<KPLObject>(weak.lock()))
            object->tearDownKVOForObserver(this);
    }
}

bool KPLContentRepresentationController::takesObservableAdded() const
{
    return !KPLDrawingOnlyViewScope::isActive();
}

void KPLContentRepresentationController::observableWasAdded(KPLObject *subObject)
{
    PLATFORM_ASSERT(subObject != nullptr, QStringLiteral("observable object was nil"));
    // What the observation is for, the grab points and the redisplay of the
    // frame's view on screen, a view that is only drawn does without.
    if (KPLDrawingOnlyViewScope::isActive())
        return;
    // Only an observation that was really set up is recorded, which keeps every later teardown
    // paired with a setup. The weak reference keeps the controller from prolonging the object's
    // life.
    if (subObject->setUpKVOForObserver(this))
        m_observed.push_back(subObject->weak_from_this());
}

void KPLContentRepresentationController::observableWillBeRemoved(KPLObject *subObject)
{
    PLATFORM_ASSERT(subObject != nullptr, QStringLiteral("observable object was nil"));
    const auto it = std::find_if(m_observed.begin(), m_observed.end(),
                                 [&](const auto &weak) { return weak.lock().get() == subObject; });
    // An object that was never recorded, for example one added while only drawing, has no
    // observation to end.
    if (it == m_observed.end())
        return;
    m_observed.erase(it);
    subObject->tearDownKVOForObserver(this);
}

void KPLContentRepresentationController::observeValueForKeyPath(
    const QString &keyPath, platform::Object *object, const platform::KeyValueChange &change,
    void *context)
{
    // Changes registered under another context belong to the superclass and must be passed on.
    if (context != KPLObject::observationContext()) {
        Super::observeValueForKeyPath(keyPath, object, change, context);
        return;
    }
    // A prior notification comes before the value changes, so reacting to it would compute grab
    // points from the old state.
    if (change.isPrior || !platform::cachedCast<KPLContentRepresentation>(object))
        return;
    const auto shown = platform::cachedPointerCast<KPLContentRepresentationView>(view());
    if (const auto shapeView = shown ? shown->shapeRepresentationView() : nullptr) {
        shapeView->updateGrabpoints();
        shapeView->setNeedsDisplay();
    }
}

void KPLContentRepresentationController::viewDocumentViewChangedTo(
    KPXAbstractView *changed, KPLDocumentViewRoot *documentView)
{
    Super::viewDocumentViewChangedTo(changed, documentView);
    // A view that has left its document view gives up the shared data; the next transfer can
    // supply it again.
    if (!documentView) {
        if (auto *shown = platform::cachedCast<KPLContentRepresentationView>(changed))
            shown->setSharedData(nullptr);
    }
}

// Returns false, with nothing touched, when there is no view or values should not be transferred.
// Callers use this to skip their follow-up work.
bool KPLContentRepresentationController::redisplayAfterContentChange()
{
    const auto shown = view();
    if (!shown || !shouldTransferValuesToView())
        return false;
    // Marked before the transfer as well as after it: the first call covers the area the view
    // occupies with its old values, the second the area it has once the new values and oversizes
    // apply.
    shown->setNeedsDisplay();
    transferValuesToView();
    shown->invalidateOversizes();
    shown->setNeedsDisplay();
    return true;
}

void KPLContentRepresentationController::kplContentRepresentationContentChanged(KPLObject *,
                                                                                KPLObject *content)
{
    if (!redisplayAfterContentChange())
        return;
    const auto shown = platform::cachedPointerCast<KPLContentRepresentationView>(view());
    const auto shapeView = shown ? shown->shapeRepresentationView() : nullptr;
    if (!shapeView)
        return;
    auto *changed = platform::cachedCast<KPLContent>(content);
    // Pipeable content can alter the grab points on the shape's outline, so the enclosing shape's
    // view is refreshed too, not just this one.
    if (changed && changed->isPipeable()) {
        shapeView->updateGrabpoints();
        shapeView->setNeedsDisplay();
    }
    if (shapeView->isSelected())
        shapeView->contentDidChange();
}

void KPLContentRepresentationController::kplContentRepresentationContentChangedInRect(
    KPLObject *, KPLObject *, const platform::Rect &rect)
{
    const auto shown = view();
    if (!shown || !shouldTransferValuesToView())
        return;
    transferValuesToView();
    shown->invalidateOversizes();
    // Only the changed rectangle is redrawn, unlike the full redisplay after a general content
    // change.
    shown->setNeedsDisplayInRect(rect);
}

void KPLContentRepresentationController::kplContentRepresentationContentDidChangeBounds(
    KPLObject *, KPLObject *, const platform::Rect &, const platform::Rect &)
{
    redisplayAfterContentChange();
}

void KPLContentRepresentationController::kplContentRepresentationContentDidInsertSubRepresentation(
    KPLObject *, KPLObject *, KPLObject *subRepresentation, qint64 index)
{
    const auto shown = view();
    auto *sub = platform::cachedCast<KPLRepresentation>(subRepresentation);
    if (!checkRepresentationControllerFlag(1) || !shown || !sub || !shown->documentView() ||
        !shown->superview())
        return;
    const auto tree = sub->createViewTreeForDocumentView(nullptr, platform::Rect());
    if (!tree)
        return;
    // The representation's own sub-representation views come first.
    const auto representation = contentRepresentation();
    // The index counts within the content's sub-representations, so it is shifted past the
    // representation's own. With 2 own and index 1 the position is 3; if the view holds only 2
    // subviews, the clamp makes that 2, which appends.
    const qint64 position = (representation ? representation->subRepresentationCount() : 0) + index;
    shown->insertSubview(tree, std::clamp<qint64>(position, 0, shown->count()));
    if (tree->isSelectable())
        tree->setSelected(true);
    shown->invalidateBoundsOversize();
    shown->setNeedsGrabpointRecreation(true);
    shown->setNeedsDisplay();
}

void KPLContentRepresentationController::kplContentRepresentationContentDidRemoveSubRepresentation(
    KPLObject *, KPLObject *, KPLObject *subRepresentation)
{
    const auto shown = view();
    if (!checkRepresentationControllerFlag(1) || !shown || !shown->superview())
        return;
    // Matches are collected first because removeFromSuperview changes the list of subviews being
    // walked. A view matches when its controller controls the removed object.
    QList<KPXAbstractViewPtr> removed;
    for (const KPXAbstractViewPtr &sub : shown->subviews()) {
        auto *owner = platform::cachedCast<KPLController>(sub->data().get());
        if (owner && owner->controlledObject().get() == subRepresentation)
            removed.append(sub);
    }
    for (const KPXAbstractViewPtr &sub : removed) {
        shown->setNeedsDisplay();
        sub->removeFromSuperview();
    }
    // This refresh runs even if no subview matched.
    shown->invalidateBoundsOversize();
    shown->setNeedsGrabpointRecreation(true);
    shown->selectionDidChange();
}
