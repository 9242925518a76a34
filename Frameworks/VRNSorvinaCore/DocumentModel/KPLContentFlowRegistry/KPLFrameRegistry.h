#pragma once

#include "DocumentModel/KPLList/KPLList.h"

#include "Geometry/Rect.h"

class KPLFrameRegistry;
class KPLShapeRepresentation;
using KPLFrameRegistryPtr = std::shared_ptr<KPLFrameRegistry>;

// An ordered list of frames without duplicates (identity). The frames are
// its listed sub-objects: it archives them by reference with the document
// and is one of their owners.
class KPLFrameRegistry : public KPLList
{
    PLATFORM_OBJECT(KPLFrameRegistry, KPLList)

    KPLFrameRegistry() = default;

    static KPLFrameRegistryPtr registry();

    // Appends the frame unless it is registered.
    void registerFrameRepresentation(const std::shared_ptr<KPLShapeRepresentation> &frame);
    void unregisterFrameRepresentation(const KPLShapeRepresentation *frame);
    bool isRegistered(const KPLShapeRepresentation *frame) const;
    QList<std::shared_ptr<KPLShapeRepresentation>> registeredFrameRepresentations() const;
    // The frames whose bounds with oversize, in spread coordinates, meet the
    // rectangle strictly (touching and empty rectangles do not), in order.
    QList<std::shared_ptr<KPLShapeRepresentation>>
    registeredFrameRepresentationsIntersectingRect(const platform::Rect &rect) const;
};
