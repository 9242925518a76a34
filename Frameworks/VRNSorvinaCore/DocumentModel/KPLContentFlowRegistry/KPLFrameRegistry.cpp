/*
 * Keeps a set of frames as the objects of a list and answers which of them meet a rectangle in
 * spread coordinates. Registering and unregistering share one lookup by identity, so registering a
 * frame twice keeps it once and a null frame is ignored. The queries build a new list from the
 * stored objects at each call and keep nothing between calls.
 */
#include "KPLFrameRegistry.h"

#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedUnarchiver.h"

#include "AppKit/VRNAppKitExtensions/InterfaceExtensions.h"
#include "Runtime/CachedCast.h"

PLATFORM_DEFINE_CLASS(KPLFrameRegistry, [](platform::Class &c) { c.setVersion(1); })

namespace {
[[maybe_unused]] const bool frameRegistriesRegisteredForDocuments = [] {
    VRNKeyedUnarchiver::registerDocumentModelClass(KPLFrameRegistry::staticClass());
    return true;
}();
} // namespace

KPLFrameRegistryPtr KPLFrameRegistry::registry()
{
    return platform::create<KPLFrameRegistry>();
}

void KPLFrameRegistry::registerFrameRepresentation(
    const std::shared_ptr<KPLShapeRepresentation> &frame)
{
    if (frame && !isRegistered(frame.get()))
        addObject(frame);
}

void KPLFrameRegistry::unregisterFrameRepresentation(const KPLShapeRepresentation *frame)
{
    if (frame && isRegistered(frame))
        removeObjectIdenticalTo(frame);
}

bool KPLFrameRegistry::isRegistered(const KPLShapeRepresentation *frame) const
{
    return indexOfObjectIdenticalTo(frame) != platform::Range::NotFound;
}

QList<std::shared_ptr<KPLShapeRepresentation>>
KPLFrameRegistry::registeredFrameRepresentations() const
{
    QList<std::shared_ptr<KPLShapeRepresentation>> frames;
    for (const KPLObjectPtr &object : objects())
        if (auto frame = platform::cachedPointerCast<KPLShapeRepresentation>(object))
            frames.append(frame);
    return frames;
}

QList<std::shared_ptr<KPLShapeRepresentation>>
KPLFrameRegistry::registeredFrameRepresentationsIntersectingRect(const platform::Rect &rect) const
{
    QList<std::shared_ptr<KPLShapeRepresentation>> frames;
    if (rect.isEmpty())
        return frames;
    // Each wrap rectangle is worked out here from the frame's present transform and bounds, so a
    // frame that has moved is found at its new place without being registered again. The result
    // keeps the order of registration.
    for (const auto &frame : registeredFrameRepresentations()) {
        const platform::Rect wrap =
            vrnappkit::transformRect(frame->toPageContainerTransform(), frame->boundsOversize());
        if (!wrap.isEmpty() && wrap.intersects(rect))
            frames.append(frame);
    }
    return frames;
}
