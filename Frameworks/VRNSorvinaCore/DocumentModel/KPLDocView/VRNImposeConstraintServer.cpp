/*
 * Keeps the list of constraints, filters it by flag and is itself the delegate of the default
 * constraint. init() makes that constraint and lists it first. A request for its sheets comes back
 * to sheetViewEnumeratorForDocumentView(), which wraps a page list enumerator in a closure.
 */
#include "VRNImposeConstraintServer.h"

#include "DocumentModel/KPLDocView/VRNLayoutPageListSheetViewEnumerator.h"

PLATFORM_DEFINE_CLASS(VRNImposeConstraintServer, [](platform::Class &c) { c.setVersion(1); })

void VRNImposeConstraintServer::init()
{
    Super::init();
    // The constraint holds its delegate weakly, so the server owning a constraint that points back
    // to it forms no ownership cycle.
    m_default = VRNImposeConstraint::imposeConstraint(
        0, std::static_pointer_cast<VRNImposeConstraintServer>(self()),
        VRNImposeConstraintForDisplay);
    registerImposeConstraint(m_default);
}

std::shared_ptr<VRNImposeConstraintServer> VRNImposeConstraintServer::sharedImposeConstraintServer()
{
    static QMutex lock;
    static std::shared_ptr<VRNImposeConstraintServer> shared;
    QMutexLocker locker(&lock);
    if (!shared)
        shared = platform::create<VRNImposeConstraintServer>();
    return shared;
}

void VRNImposeConstraintServer::registerImposeConstraint(
    const std::shared_ptr<VRNImposeConstraint> &constraint)
{
    // Null is kept out because constraintsWithFlag() dereferences the entries. Pointers are
    // compared, so two objects with the same identifier are both listed.
    if (constraint && !m_constraints.contains(constraint))
        m_constraints.append(constraint);
}

void VRNImposeConstraintServer::unregisterImposeConstraint(const VRNImposeConstraint *constraint)
{
    // Removing the default constraint takes it off the list only; m_default still holds it.
    m_constraints.removeIf([constraint](const auto &c) { return c.get() == constraint; });
}

QList<std::shared_ptr<VRNImposeConstraint>>
VRNImposeConstraintServer::constraintsWithFlag(quint64 flag) const
{
    QList<std::shared_ptr<VRNImposeConstraint>> result;
    // One shared bit is enough: flags of 3 match both printing (1) and display (2).
    for (const auto &constraint : m_constraints)
        if (constraint->flags() & flag)
            result.append(constraint);
    return result;
}

QList<std::shared_ptr<VRNImposeConstraint>> VRNImposeConstraintServer::printConstraints() const
{
    return constraintsWithFlag(VRNImposeConstraintForPrinting);
}

QList<std::shared_ptr<VRNImposeConstraint>> VRNImposeConstraintServer::displayConstraints() const
{
    return constraintsWithFlag(VRNImposeConstraintForDisplay);
}

VRNSheetViewEnumerator VRNImposeConstraintServer::sheetViewEnumeratorForDocumentView(
    const platform::ObjectPtr &host, const std::shared_ptr<KPLDocView> &view,
    quint64 imposingIdentifier, const QVariantMap &attributes)
{
    if (imposingIdentifier != 0)
        return {};
    // Shared because std::function copies its closure: copies of the returned enumerator advance
    // one common position.
    auto enumerator =
        std::make_shared<VRNLayoutPageListSheetViewEnumerator>(host, view, attributes);
    return [enumerator] { return enumerator->nextObject(); };
}
