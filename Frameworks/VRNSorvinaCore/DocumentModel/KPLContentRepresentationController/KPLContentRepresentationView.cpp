#include "KPLContentRepresentationView.h"

#include "KPLContentRepresentationController.h"
#include "KPLContentRepresentationViewSharing.h"

#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"

PLATFORM_DEFINE_CLASS(KPLContentRepresentationView, [](platform::Class &c) { c.setVersion(1); })

const QString KPLContentRepresentationViewSharedDataLink = QStringLiteral("_SharedData");

KPLContentRepresentationController *
KPLContentRepresentationView::contentRepresentationController() const
{
    return dynamic_cast<KPLContentRepresentationController *>(controller());
}

KPXAbstractViewPtr KPLContentRepresentationView::shapeRepresentationView() const
{
    const platform::Class *shapeViewClass =
        platform::Class::named(QStringLiteral("KPLShapeRepresentationView"));
    if (!shapeViewClass)
        return nullptr;
    // Not collected views are passed, only selected or open ones count, and
    // the nearest one ends the search.
    const QList<KPXAbstractViewPtr> found = superviewsOfKind(
        shapeViewClass, KPXSearchDescend | KPXSearchSelectedOnly | KPXSearchFirstOnly);
    return found.isEmpty() ? nullptr : found.first();
}

std::shared_ptr<KPLContentRepresentationViewSharing>
KPLContentRepresentationView::sharedData() const
{
    return std::dynamic_pointer_cast<KPLContentRepresentationViewSharing>(
        linkedObjectForKey(KPLContentRepresentationViewSharedDataLink));
}

void KPLContentRepresentationView::setSharedData(
    const std::shared_ptr<KPLContentRepresentationViewSharing> &sharing)
{
    const auto current = sharedData();
    if (sharing == current)
        return;
    if (sharing)
        overlinkObjectForKey(KPLContentRepresentationViewSharedDataLink, sharing);
    else if (current)
        unlinkObjectForKey(KPLContentRepresentationViewSharedDataLink);
}

bool KPLContentRepresentationView::shouldHaveSharedData() const
{
    const KPLContentRepresentationController *owner = contentRepresentationController();
    const auto representation = owner ? owner->contentRepresentation() : nullptr;
    return representation && representation->isPipeable();
}

void KPLContentRepresentationView::drawRect(const platform::Rect &rect, quint64 flags, int phase)
{
    Super::drawRect(rect, flags, phase);
}
