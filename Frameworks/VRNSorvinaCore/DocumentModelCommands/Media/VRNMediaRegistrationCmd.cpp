/*
 * Carries out both directions of media registration in one place. Preparing stores the frame and
 * the medium and makes the manager the only item; do, undo and redo then all end in apply, which
 * registers or unregisters the pair. A subclass only tells through registersWhenDone which
 * direction counts as doing.
 */
#include "VRNMediaRegistrationCmd.h"

#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"
#include "DocumentSystem/VRNMediaManager/VRNMediaManager.h"
#include "MediaSystem/VRNMediaProxy/VRNMediaProxy.h"

#include "Runtime/Exception.h"

PLATFORM_DEFINE_CLASS(VRNMediaRegistrationCmd, [](platform::Class &) {})

bool VRNMediaRegistrationCmd::prepareWithShapeRepresentation(
    const std::shared_ptr<KPLShapeRepresentation> &frame,
    const std::shared_ptr<VRNMediaProxy> &proxy, const std::shared_ptr<VRNMediaManager> &manager,
    platform::Error *)
{
    PLATFORM_ASSERT(frame != nullptr,
                    QStringLiteral("Invalid parameter not satisfying: shapeRep != nil"));
    PLATFORM_ASSERT(proxy != nullptr,
                    QStringLiteral("Invalid parameter not satisfying: mediaProxy != nil"));
    PLATFORM_ASSERT(manager != nullptr,
                    QStringLiteral("Invalid parameter not satisfying: mediaManager != nil"));
    // The frame, the medium and the item change together under the command's lock.
    std::lock_guard guard(lock());
    m_frame = frame;
    m_proxy = proxy;
    setItems({manager});
    return true;
}

std::shared_ptr<VRNMediaManager> VRNMediaRegistrationCmd::mediaManager() const
{
    std::lock_guard guard(lock());
    return firstItem<VRNMediaManager>();
}

bool VRNMediaRegistrationCmd::apply(bool registering)
{
    // The getter gives the lock back before the manager is called, and the shared pointer held
    // here keeps the manager alive during the call.
    const auto manager = mediaManager();
    if (!manager || !m_frame || !m_proxy)
        return false;
    if (registering)
        manager->registerShapeRepresentation(m_frame, m_proxy);
    else
        manager->unregisterShapeRepresentation(m_frame, m_proxy);
    return true;
}

bool VRNMediaRegistrationCmd::doCommand(platform::Error *error)
{
    if (!verifyArguments(error))
        return false;
    doNotify();
    return apply(registersWhenDone());
}

bool VRNMediaRegistrationCmd::undo(platform::Error *)
{
    // Undo is the opposite direction: for a command that registers when done, this passes false
    // and unregisters.
    return apply(!registersWhenDone());
}

bool VRNMediaRegistrationCmd::redo(platform::Error *)
{
    doNotify();
    return apply(registersWhenDone());
}
