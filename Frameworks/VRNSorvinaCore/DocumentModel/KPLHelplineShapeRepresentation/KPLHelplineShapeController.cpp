/*
 * Connects a guide to its view in one document window: the view asks its controller for the guide,
 * and the controller casts the representation it holds. A null at any step ends the lookup, so
 * drawing then adds no guide to the context and snapping reports no axes.
 */
#include "KPLHelplineShapeController.h"

#include "KPLHelplineShapeRepresentation.h"

#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"

#include "AppKit/VRNContext/VRNContext.h"
#include "AppKitExtensions/BezierPathHitTesting.h"
#include "Runtime/CachedCast.h"

PLATFORM_DEFINE_CLASS(KPLHelplineShapeController, [](platform::Class &c) { c.setVersion(1); })
PLATFORM_DEFINE_CLASS(KPLHelplineShapeView, [](platform::Class &c) { c.setVersion(1); })

QString KPLHelplineShapeController::viewClassName() const
{
    return KPLHelplineShapeView::staticClass().name();
}

std::shared_ptr<KPLHelplineShapeRepresentation>
KPLHelplineShapeController::helplineShapeRepresentation() const
{
    return platform::cachedPointerCast<KPLHelplineShapeRepresentation>(representation());
}

std::shared_ptr<KPLHelplineShapeRepresentation>
KPLHelplineShapeView::helplineShapeRepresentation() const
{
    const auto *c = platform::cachedCast<KPLHelplineShapeController>(controller());
    return c ? c->helplineShapeRepresentation() : nullptr;
}

void KPLHelplineShapeView::setToContext(VRNContext &context)
{
    Super::setToContext(context);
    if (const auto guide = helplineShapeRepresentation())
        context.setObjectToStateForKey(platform::toVariant(guide),
                                       QStringLiteral("HelplineShapeRepresentation"));
}

const platform::BezierPath *KPLHelplineShapeView::validOutline() const
{
    const auto guide = helplineShapeRepresentation();
    const auto shape = guide ? guide->shape() : nullptr;
    if (!shape || !shape->isValid())
        return nullptr;
    // Hands out the address of the path that the shape returns by reference, not a copy, so use it
    // before the guide's shape is changed or replaced.
    return &shape->transformedBezierPath();
}

unsigned KPLHelplineShapeView::snapPointOfView(KPXAbstractView &view, platform::Point &point,
                                               unsigned snapType, double padding)
{
    const platform::BezierPath *outline = validOutline();
    if (!outline)
        return 0;
    // The outline is in this view's coordinates, so the point is converted before snapping and
    // back afterwards. With a mask of 0 the caller's point is left untouched; padding is passed on
    // unconverted.
    platform::Point p = view.convertPointToView(point, this);
    const int mask = VRNAppKit::snapPoint(*outline, &p, int(snapType), padding);
    if (mask)
        point = convertPointToView(p, &view);
    return unsigned(mask);
}
