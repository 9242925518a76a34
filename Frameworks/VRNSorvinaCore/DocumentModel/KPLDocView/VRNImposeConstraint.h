#pragma once

#include "Runtime/Object.h"

#include <QVariantMap>

#include <functional>
#include <memory>

class KPLDocView;
class KPLSheetView;

// Yields the sheets of one imposing pass in order, then null.
using VRNSheetViewEnumerator = std::function<std::shared_ptr<KPLSheetView>()>;

// Supplies the name and the sheets of the constraints it is delegate of.
class VRNImposeConstraintDelegate
{
public:
    virtual ~VRNImposeConstraintDelegate() = default;
    // The host is the platform view that shows the document view (it
    // conforms to the hosting and imposing protocols).
    virtual VRNSheetViewEnumerator sheetViewEnumeratorForDocumentView(
        const platform::ObjectPtr &host, const std::shared_ptr<KPLDocView> &viewToImpose,
        quint64 imposingIdentifier, const QVariantMap &attributes) = 0;
    virtual QString nameOfImposeConstraintIdentifier(quint64 identifier) = 0;
};

// Constraint flags.
enum VRNImposeConstraintFlag : quint64 {
    VRNImposeConstraintForPrinting = 1,
    VRNImposeConstraintForDisplay = 2,
};

// One way of laying views onto sheets, identified within its delegate
// (held weakly).
class VRNImposeConstraint : public platform::Object
{
    PLATFORM_OBJECT(VRNImposeConstraint, platform::Object)

    VRNImposeConstraint() = default;
    static std::shared_ptr<VRNImposeConstraint>
    imposeConstraint(quint64 identifier,
                     const std::shared_ptr<VRNImposeConstraintDelegate> &delegate, quint64 flags);

    quint64 constraintIdentifier() const { return m_identifier; }
    std::shared_ptr<VRNImposeConstraintDelegate> delegate() const { return m_delegate.lock(); }
    quint64 flags() const { return m_flags; }

    // "undefined impose constraint name!" without a delegate.
    QString name() const;
    // An enumerator that yields nothing without a delegate or when the
    // delegate gives none.
    VRNSheetViewEnumerator
    sheetViewEnumeratorForDocumentView(const platform::ObjectPtr &host,
                                       const std::shared_ptr<KPLDocView> &viewToImpose,
                                       const QVariantMap &attributes) const;

private:
    quint64 m_identifier = 0;
    std::weak_ptr<VRNImposeConstraintDelegate> m_delegate;
    quint64 m_flags = 0;
};
