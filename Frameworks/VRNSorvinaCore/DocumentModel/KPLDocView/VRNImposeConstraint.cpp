/*
 * Turns an identifier and a weakly held delegate into an object that can be asked for its name and
 * its sheets. Both questions go on to the delegate together with the identifier, so one delegate
 * can serve several constraints. Once the delegate is gone, each question gets a fallback answer
 * instead.
 */
#include "VRNImposeConstraint.h"

PLATFORM_DEFINE_CLASS(VRNImposeConstraint, [](platform::Class &c) { c.setVersion(1); })

std::shared_ptr<VRNImposeConstraint> VRNImposeConstraint::imposeConstraint(
    quint64 identifier, const std::shared_ptr<VRNImposeConstraintDelegate> &delegate, quint64 flags)
{
    auto constraint = platform::create<VRNImposeConstraint>();
    constraint->m_identifier = identifier;
    constraint->m_delegate = delegate;
    constraint->m_flags = flags;
    return constraint;
}

QString VRNImposeConstraint::name() const
{
    if (const auto owner = delegate())
        return owner->nameOfImposeConstraintIdentifier(m_identifier);
    return QStringLiteral("undefined impose constraint name!");
}

VRNSheetViewEnumerator
VRNImposeConstraint::sheetViewEnumeratorForDocumentView(const platform::ObjectPtr &host,
                                                        const std::shared_ptr<KPLDocView> &view,
                                                        const QVariantMap &attributes) const
{
    VRNSheetViewEnumerator enumerator;
    if (const auto owner = delegate())
        enumerator =
            owner->sheetViewEnumeratorForDocumentView(host, view, m_identifier, attributes);
    // Calling an empty std::function throws, so callers get a callable whose first result is null,
    // which reads as a finished pass.
    if (!enumerator)
        return [] { return std::shared_ptr<KPLSheetView>(); };
    return enumerator;
}
