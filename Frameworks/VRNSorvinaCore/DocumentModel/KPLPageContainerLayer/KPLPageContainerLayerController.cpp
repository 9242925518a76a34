/*
 * Links the view of a layer container to the document layer behind its representation. Questions
 * about the layer run from controller to representation to container at the moment they are asked;
 * no layer pointer is stored here, and a missing link comes out as null or false. Flag changes run
 * the other way: they arrive in kplLayerFlagChanged and end up as the edit state of the view.
 */
#include "KPLPageContainerLayerController.h"

#include "KPLPageContainerLayerRepresentation.h"
#include "KPLPageContainerLayerView.h"
#include "Runtime/CachedCast.h"

PLATFORM_DEFINE_CLASS(KPLPageContainerLayerController, [](platform::Class &c) { c.setVersion(1); })

QString KPLPageContainerLayerController::viewClassName() const
{
    return KPLPageContainerLayerView::staticClass().name();
}

std::shared_ptr<KPLPageContainerLayerRepresentation>
KPLPageContainerLayerController::layerRepresentation() const
{
    return platform::cachedPointerCast<KPLPageContainerLayerRepresentation>(representation());
}

std::shared_ptr<KPLLayer> KPLPageContainerLayerController::layer() const
{
    const auto representation = layerRepresentation();
    return representation ? representation->layer() : nullptr;
}

bool KPLPageContainerLayerController::belongsToEditableLayer() const
{
    const auto l = layer();
    return l && l->isEditable();
}

bool KPLPageContainerLayerController::belongsToUnprotectedLayer() const
{
    const auto l = layer();
    return l && !l->isProtected();
}

void KPLPageContainerLayerController::kplLayerFlagChanged(KPLObject *, quint64 mask, bool,
                                                          bool newState)
{
    const auto shown = view();
    const auto l = layer();
    if (!shown || !l)
        return;
    // One call may carry both bits, so they are tested separately. The protected branch runs
    // second, and for a selectable view its edit state is the one that stays.
    if (mask & KPLLayerEditable)
        shown->setEditState(l->isEditable() && !l->isProtected() ? KPXEditState::Open
                                                                 : KPXEditState::Closed);
    if (mask & KPLLayerProtected) {
        if (const auto r = representation())
            representationFlagsSetTo(r->representationFlags());
        // Losing protection opens the view only if the layer is editable too: newState false with
        // isEditable() false still gives Closed.
        if (isSelectable())
            shown->setEditState(newState || !l->isEditable() ? KPXEditState::Closed
                                                             : KPXEditState::Open);
    }
    shown->setNeedsDisplay();
}
