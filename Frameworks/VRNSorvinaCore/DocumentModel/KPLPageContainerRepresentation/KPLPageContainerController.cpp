/*
 * Keeps the view of a spread in step with its representation. Guide changes arrive as
 * notifications and are answered by rebuilding or merely refreshing the view's grab points,
 * depending on whether the set of guides has changed. New layer containers are passed to the base
 * class with a shifted index, and the selection can be cleared from here.
 */
#include "KPLPageContainerController.h"
#include "DocumentModel/KPLRepresentationController/KPLRepresentationView.h"

#include "KPLPageContainerRepresentation.h"
#include "KPLPageContainerView.h"
#include "Runtime/CachedCast.h"

PLATFORM_DEFINE_CLASS(KPLPageContainerController, [](platform::Class &c) { c.setVersion(1); })

QString KPLPageContainerController::viewClassName() const
{
    return KPLPageContainerView::staticClass().name();
}

std::shared_ptr<KPLPageContainerRepresentation>
KPLPageContainerController::pageContainerRepresentation() const
{
    return platform::cachedPointerCast<KPLPageContainerRepresentation>(representation());
}

bool KPLPageContainerController::isCoverPageContainer() const
{
    const auto r = pageContainerRepresentation();
    return r && r->isCoverPageContainer();
}

void KPLPageContainerController::deselectAll()
{
    const auto shown = view();
    if (!shown)
        return;
    for (const KPXAbstractViewPtr &sub : shown->selectedSubviewsWithSearchFlags(25)) {
        // Selected subviews that are not representation views are left selected.
        if (!platform::cachedCast<KPLRepresentationView>(sub.get()))
            continue;
        // For a view in an open edit state only its grab points are deselected; the view stays
        // selected and so keeps its edit state usable.
        if (sub->editStateOptions() & 8)
            sub->deselectAllGrabpoints();
        else
            sub->setSelected(false);
    }
}

// There is one grab point per guide, so an inserted or removed guide needs the set to be made
// anew. An edited guide, handled further down, only needs the existing ones updated and a redraw.
void KPLPageContainerController::kplPageContainerDidInsertHelplineShapeRepresentation(KPLObject *,
                                                                                      KPLObject *,
                                                                                      qint64)
{
    if (const auto shown = view())
        shown->setNeedsGrabpointRecreation(true);
}

void KPLPageContainerController::kplPageContainerDidRemoveHelplineShapeRepresentation(KPLObject *,
                                                                                      KPLObject *)
{
    if (const auto shown = view())
        shown->setNeedsGrabpointRecreation(true);
}

void KPLPageContainerController::kplPageContainerHelplineShapeRepresentationEdited(KPLObject *,
                                                                                   KPLObject *)
{
    if (const auto shown = view()) {
        shown->updateGrabpoints();
        shown->setNeedsDisplay();
    }
}

void KPLPageContainerController::kplContentRepresentationContentDidInsertSubRepresentation(
    KPLObject *representation, KPLObject *content, KPLObject *subRepresentation, qint64 index)
{
    // The index counts layer containers, while the view also holds the page and guide layer views
    // in front of them. Container 0 thus becomes subview 2 and container 3 becomes subview 5;
    // without the shift a new view would land among the first two.
    Super::kplContentRepresentationContentDidInsertSubRepresentation(representation, content,
                                                                     subRepresentation, index + 2);
}
