/*
 * Groups the item views of one layer and applies the layer's blend mode and protection to them as
 * a whole. Drawing is bracketed: displayWillBegin may open a transparency layer, the subviews draw
 * into it, and displayDidEnd closes it, with m_inTransparencyLayer carrying the state between the
 * two. Mode and protection are fetched through controller and representation each time, with a
 * normal, unprotected layer assumed where that chain breaks.
 */
#include "KPLPageContainerLayerView.h"

#include "KPLPageContainerLayerController.h"
#include "KPLPageContainerLayerRepresentation.h"

#include "DocumentModel/KPLContentType/KPLContentType.h"

#include "AppKit/VRNContext/VRNContext.h"

#include "Graphics/GraphicsContext.h"
#include "Runtime/CachedCast.h"

PLATFORM_DEFINE_CLASS(KPLPageContainerLayerView, [](platform::Class &c) { c.setVersion(1); })

namespace {
const platform::Class *gFrameViewClass = nullptr;

// The registered class wins; before registration the class is looked up by name. The result can
// still be null, and subviewsInFocus then returns all subviews.
const platform::Class *frameViewClass()
{
    return gFrameViewClass ? gFrameViewClass
                           : platform::Class::named(QStringLiteral("KPLFrameView"));
}

// All four edges count as inside, so a line lying exactly on the border of the rectangle is still
// contained.
bool containsPoint(const platform::Rect &r, double x, double y)
{
    return x >= r.minX() && x <= r.maxX() && y >= r.minY() && y <= r.maxY();
}
} // namespace

void KPLPageContainerLayerView::setFrameViewClass(const platform::Class *cls)
{
    gFrameViewClass = cls;
}

KPLPageContainerLayerController *KPLPageContainerLayerView::layerController() const
{
    return platform::cachedCast<KPLPageContainerLayerController>(controller());
}

void KPLPageContainerLayerView::setController(const std::shared_ptr<KPLController> &controller)
{
    Super::setController(controller);
    // Opening selects the view first: the selection and the edit state are
    // one edit, whose grab points are made once.
    openAsMade();
}

platform::BlendMode KPLPageContainerLayerView::blendMode() const
{
    const auto *c = layerController();
    const auto r = c ? c->layerRepresentation() : nullptr;
    return r ? r->layerBlendMode() : platform::BlendMode::Normal;
}

void KPLPageContainerLayerView::displayWillBegin(quint64 flags, int phase)
{
    Super::displayWillBegin(flags, phase);
    // Cleared on every pass, so the flag is true only if this pass really opened a group. With no
    // current context it stays false and displayDidEnd closes nothing.
    m_inTransparencyLayer = false;
    if (const platform::BlendMode mode = blendMode(); mode != platform::BlendMode::Normal) {
        if (platform::GraphicsContext *gc = platform::GraphicsContext::current()) {
            // The layer's items composite among themselves as usual; the
            // group is then blended with what lies below.
            gc->setBlendMode(mode);
            gc->beginTransparencyLayer();
            m_inTransparencyLayer = true;
        }
    }
}

void KPLPageContainerLayerView::displayDidEnd(quint64 flags, int phase)
{
    // The flag is asked, not the blend mode: a mode changed during drawing would otherwise leave
    // the group open or close one that was never begun. The group is closed before the base class
    // ends its display, the reverse of the order in displayWillBegin.
    if (m_inTransparencyLayer) {
        if (platform::GraphicsContext *gc = platform::GraphicsContext::current())
            gc->endTransparencyLayer();
        m_inTransparencyLayer = false;
    }
    Super::displayDidEnd(flags, phase);
}

QList<KPXAbstractViewPtr> KPLPageContainerLayerView::subviewsInFocus() const
{
    const platform::Class *cls = frameViewClass();
    return cls ? subviewsOfKind(cls) : subviews();
}

// Only a layer that is found and protected blocks hits. The page and guide containers have no
// layer and therefore stay hitable.
QList<KPXAbstractViewPtr> KPLPageContainerLayerView::hitableSubviews() const
{
    const auto *c = layerController();
    const auto l = c ? c->layer() : nullptr;
    if (l && l->isProtected())
        return {};
    return subviewsInFocus();
}

platform::Rect KPLPageContainerLayerView::recalcEditOversize()
{
    platform::Rect result = Super::recalcEditOversize();
    if (isWorkAreaValid())
        result = result.united(boundsWithWorkArea());
    return result;
}

void KPLPageContainerLayerView::invalidateOversizes()
{
    Super::invalidateOversizes();
    if (const auto parent = superview())
        parent->invalidateOversizes();
}

void KPLPageContainerLayerView::setToContext(VRNContext &context)
{
    Super::setToContext(context);
    const auto *c = layerController();
    if (const auto r = c ? c->representation() : nullptr)
        context.setObjectToStateForKey(platform::toVariant(r),
                                       QStringLiteral("PageContainerLayerRepresentation"));
}

// An extent without width or height, such as a straight guide or line, is tested by its two
// opposite corners instead of by intersection, and one corner inside is enough. With own bounds
// from 0 to 100 on both axes, an extent at (50, -20) of width 0 and height 60 has the corners (50,
// -20) and (50, 40); the second lies inside, so the result is false.
bool KPLPageContainerLayerView::isSubviewOutOfBounds(const KPXAbstractView *subview) const
{
    if (!subview)
        return false;
    const platform::Rect extent = subview->transformedBoundsWithWorkArea();
    const platform::Rect own = boundsWithWorkArea();
    if (extent.width() != 0 && extent.height() != 0)
        return !extent.intersects(own);
    return !containsPoint(own, extent.minX(), extent.minY()) &&
           !containsPoint(own, extent.minX() + extent.width(), extent.minY() + extent.height());
}

QString KPLPageContainerLayerView::description() const
{
    const auto *c = layerController();
    const auto r = c ? c->layerRepresentation() : nullptr;
    QString layerName;
    if (!r)
        layerName = QStringLiteral("no container layer representation found");
    else if (const auto l = r->layer())
        layerName = l->name();
    else
        layerName = QStringLiteral("no associated layer found");
    const auto type = c ? c->contentType() : nullptr;
    // The three values go in with one arg() call, which replaces the places in a single pass; a
    // layer name containing "%3" is therefore left as it is. Without a content type the last
    // brackets are empty.
    return QStringLiteral("%1 (%2) (%3)")
        .arg(Super::description(), layerName, type ? type->typeIdentifier() : QString());
}
