#pragma once

#include "DocumentModel/KPLContentRepresentationController/KPLContentRepresentationController.h"
#include "DocumentModel/KPLLayer/KPLLayer.h"

class KPLLayer;
class KPLPageContainerLayerRepresentation;

// The controller of one layer container of a spread in one document view.
// The page and guide layer containers have no document layer: they are
// neither editable nor unprotected. A change of the layer's editable or
// protected flag puts the view into or out of edit state 1.
class KPLPageContainerLayerController : public KPLContentRepresentationController,
                                        public KPLLayerChangeReceiver
{
    PLATFORM_OBJECT(KPLPageContainerLayerController, KPLContentRepresentationController)

    KPLPageContainerLayerController() = default;

    QString viewClassName() const override;
    std::shared_ptr<KPLPageContainerLayerRepresentation> layerRepresentation() const;
    std::shared_ptr<KPLLayer> layer() const;
    bool belongsToEditableLayer() const;
    bool belongsToUnprotectedLayer() const;

    void kplLayerFlagChanged(KPLObject *layer, quint64 mask, bool oldState, bool newState) override;
};
