#pragma once

#include "DocumentModel/KPLDocView/VRNImposeConstraint.h"

#include <QList>
#include <QMutex>

// The process-wide list of impose constraints, in registration order. It
// holds the default constraint (identifier 0, itself as delegate, for
// display), whose sheets are the layout page list: one sheet per imposed
// view. Main thread, but for its creation.
class VRNImposeConstraintServer : public platform::Object, public VRNImposeConstraintDelegate
{
    PLATFORM_OBJECT(VRNImposeConstraintServer, platform::Object)

    VRNImposeConstraintServer() = default;
    void init() override;

    static std::shared_ptr<VRNImposeConstraintServer> sharedImposeConstraintServer();

    std::shared_ptr<VRNImposeConstraint> defaultImposeConstraint() const { return m_default; }
    // The very object is listed once.
    void registerImposeConstraint(const std::shared_ptr<VRNImposeConstraint> &constraint);
    void unregisterImposeConstraint(const VRNImposeConstraint *constraint);
    QList<std::shared_ptr<VRNImposeConstraint>> printConstraints() const;
    QList<std::shared_ptr<VRNImposeConstraint>> displayConstraints() const;

    // A layout page list enumerator for identifier 0; none for any other.
    VRNSheetViewEnumerator sheetViewEnumeratorForDocumentView(
        const platform::ObjectPtr &host, const std::shared_ptr<KPLDocView> &view,
        quint64 imposingIdentifier, const QVariantMap &attributes) override;
    QString nameOfImposeConstraintIdentifier(quint64) override
    {
        return QStringLiteral("no name impose constraint");
    }

private:
    QList<std::shared_ptr<VRNImposeConstraint>> constraintsWithFlag(quint64 flag) const;

    QList<std::shared_ptr<VRNImposeConstraint>> m_constraints;
    std::shared_ptr<VRNImposeConstraint> m_default;
};
