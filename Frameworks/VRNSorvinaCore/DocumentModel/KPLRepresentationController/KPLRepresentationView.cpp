/*
 * Draws the view of a representation and passes on to its controller what depends on the
 * represented data: the hooks around a display pass, extra clipping, the oversize of the bounds
 * and the permission to open for content editing. The controller is looked up again for each call,
 * so the view keeps no second reference that could go stale. Without a controller these calls do
 * nothing or answer false, except recalcBoundsOversize(), which raises. The only state kept here
 * is the helpline flag, and changing it rebuilds the grab points.
 */
#include "KPLRepresentationView.h"

#include "DocumentModel/KPLObjectType/KPLObjectType.h"
#include "DocumentModel/KPLRepresentation/KPLRepresentation.h"
#include "KPLRepresentationController.h"

#include "AppKit/Grabpoints/VRNGrabpointOperation/VRNGrabpointOperation.h"
#include "AppKit/VRNContext/VRNContext.h"
#include "AppKitExtensions/BezierPathDrawing.h"

#include "Geometry/BezierPath.h"
#include "Graphics/Color.h"
#include "Graphics/GraphicsContext.h"
#include "Runtime/CachedCast.h"
#include "Runtime/Exception.h"

PLATFORM_DEFINE_CLASS(KPLRepresentationView, [](platform::Class &c) {
    c.setVersion(1);
    KPXGrabpointControllers::initializeForGrabpointRegistration(c);
})

void KPLRepresentationView::registerSharedGrabpointController(
    const std::shared_ptr<KPXAbstractViewGrabpointController> &controller)
{
    KPXGrabpointControllers::registerGrabpointController(staticClass(), controller);
}

KPLRepresentationController *KPLRepresentationView::representationController() const
{
    // Null both when no controller is set and when it is of another kind, so callers test the
    // result before using it.
    return platform::cachedCast<KPLRepresentationController>(controller());
}

void KPLRepresentationView::setHelplinesEditableState(bool editable)
{
    if (editable == m_helplinesEditable)
        return;
    // The flag is stored before the rebuild, so that code asking helplinesAreEditable() while grab
    // points are being made gets the new value.
    m_helplinesEditable = editable;
    recreateGrabpoints();
}

void KPLRepresentationView::displayWillBegin(quint64 flags, int phase)
{
    if (KPLRepresentationController *owner = representationController())
        owner->displayWillBegin(flags, phase, this);
}

void KPLRepresentationView::displayDidEnd(quint64 flags, int phase)
{
    if (KPLRepresentationController *owner = representationController())
        owner->displayDidEnd(flags, phase, this);
}

void KPLRepresentationView::addClip()
{
    // The inherited clip is set first and the controller's is added to it.
    Super::addClip();
    if (KPLRepresentationController *owner = representationController())
        owner->addClip();
}

void KPLRepresentationView::drawRect(const platform::Rect &rect, quint64 flags, int phase)
{
    // An open view gets its outline in phase 0, a view taking part in the current grab point
    // operation in phase 1. A closed view that is not being dragged gets none.
    bool outline = phase == 0 && editState() != KPXEditState::Closed;
    if (const auto operation = VRNGrabpointOperation::currentOperation(); operation && phase == 1) {
        for (const platform::ObjectPtr &user : operation->affectedUsers())
            if (user.get() == this)
                outline = true;
    }
    // Help paths belong to the screen, never to printed or exported output.
    if (outline && !(flags & KPXDrawingOffScreen)) {
        // The state is saved and restored around the stroke so that the grey does not leak into
        // the inherited drawing, which follows and lands on top of the outline.
        platform::GraphicsContext *gc = platform::GraphicsContext::current();
        gc->saveGState();
        gc->setStrokeColor(platform::Color::deviceGray(2.0 / 3.0));
        VRNAppKit::strokeAsHelpPath(platform::BezierPath::withRect(pathBounds()));
        gc->restoreGState();
    }
    Super::drawRect(rect, flags, phase);
}

bool KPLRepresentationView::allowOpenForContentEditing() const
{
    KPLRepresentationController *owner = representationController();
    // The controller's consent is not enough: the protected flag of this view overrides it.
    return owner && owner->allowOpenForContentEditing() && !checkViewFlag(KPXViewProtected);
}

bool KPLRepresentationView::shouldOpenForContentEditing() const
{
    KPLRepresentationController *owner = representationController();
    return owner && owner->shouldOpenForContentEditing() && !checkViewFlag(KPXViewProtected);
}

QList<KPXAbstractViewPtr>
KPLRepresentationView::subviewsWithRepresentedDataOfType(const KPLObjectType *type) const
{
    QList<KPXAbstractViewPtr> result;
    // Types are compared by identity, so an equal but separate type object does not match.
    // Subviews of another class, or without a controller, are skipped, and the order of the
    // subviews is kept.
    for (const KPXAbstractViewPtr &sub : subviews()) {
        auto *view = platform::cachedCast<KPLRepresentationView>(sub.get());
        KPLRepresentationController *owner = view ? view->representationController() : nullptr;
        if (owner && owner->typeOfRepresentedData().get() == type)
            result.append(sub);
    }
    return result;
}

platform::Rect KPLRepresentationView::recalcBoundsOversize()
{
    KPLRepresentationController *owner = representationController();
    // There is no neutral rectangle to fall back on here, so a missing controller is an error.
    if (!owner)
        platform::raise(
            QStringLiteral("recalcBoundsOversize() error"),
            QStringLiteral("Cannot get bounds oversize, because representation is missing!"));
    return *owner->recalcBoundsOversize();
}

void KPLRepresentationView::setToContext(VRNContext &context)
{
    if (KPLRepresentationController *owner = representationController())
        context.setObjectToStateForKey(platform::toVariant(owner->representation()),
                                       QStringLiteral("Representation"));
}
