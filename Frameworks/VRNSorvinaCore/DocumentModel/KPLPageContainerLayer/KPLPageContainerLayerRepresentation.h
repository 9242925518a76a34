#pragma once

#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayer.h"

class KPLPageContainerLayerRepresentation;
using KPLPageContainerLayerRepresentationPtr = std::shared_ptr<KPLPageContainerLayerRepresentation>;

// Shows one layer container of a spread. Its blend mode is the document
// layer's; the layer's flags become its own (visible: hidden flag 16 the
// other way round, protected: 64, non-printing: 8192). It passes the
// container's announcements on to its owners (the spread).
class KPLPageContainerLayerRepresentation : public KPLContentRepresentation,
                                            public KPLPageChangeReceiver,
                                            public KPLLayerChangeReceiver
{
    PLATFORM_OBJECT(KPLPageContainerLayerRepresentation, KPLContentRepresentation)

    KPLPageContainerLayerRepresentation() = default;

    static KPLPageContainerLayerRepresentationPtr
    pageContainerLayerRepresentation(const KPLPageContainerLayerPtr &container,
                                     const VRNTransformPrefixPtr &prefix);

    QString controllerClassName() const override;
    // A spread taking or letting go of the representation (as its page or
    // guide layer, or listed) looks its links up again.
    void hasBecomeSubObjectOf(KPLObject *owner, int mode) override;
    void willBeRemovedFromOwner(KPLObject *owner) override;
    void hasBeenRemovedFromOwner(KPLObject *owner) override;

    KPLPageContainerLayerPtr pageContainerLayer() const;
    // Anything but a container layer is recorded with the error tracker and
    // leaves the data as it is.
    void setPageContainerLayer(const KPLPageContainerLayerPtr &container);
    void setData(const platform::ObjectPtr &data) override;
    std::shared_ptr<KPLLayer> layer() const;
    // The document layer's (0 without layer; nothing written then).
    platform::BlendMode layerBlendMode() const;
    void setLayerBlendMode(platform::BlendMode mode);

    // A stored negative blend mode reads as 0.
    bool initWithCoder(platform::KeyedUnarchiver &coder) override;

    void kplPageRepresentationMasterContainerChanged(KPLObject *page,
                                                     const platform::ObjectPtr &old,
                                                     const platform::ObjectPtr &master) override;
    void kplPageRepresentationMasterLayerInserted(KPLObject *page, KPLObject *layerRepresentation,
                                                  qint64 index) override;
    void kplPageRepresentationMasterLayerRemoved(KPLObject *page,
                                                 KPLObject *layerRepresentation) override;
    void kplPageRepresentationBorderShapeChanged(KPLObject *, const platform::ObjectPtr &,
                                                 const platform::ObjectPtr &) override
    {
        informOwnersAboutChange();
    }
    void kplPageRepresentationColumnsShapeChanged(KPLObject *) override
    {
        informOwnersAboutChange();
    }
    void kplLayerFlagChanged(KPLObject *layer, quint64 mask, bool oldState, bool newState) override;
    void kplLayerColorLabelChanged(KPLObject *, quint64, quint64) override
    {
        informOwnersAboutChange();
    }
    void kplLayerBlendModeChanged(KPLObject *, platform::BlendMode, platform::BlendMode) override
    {
        informOwnersAboutChange();
    }

private:
    template <typename R> void relay(const std::function<void(R &)> &send)
    {
        propagate([&](KPLObjectChangePropagation &receiver) {
            if (auto *r = dynamic_cast<R *>(&receiver))
                send(*r);
        });
    }
};
