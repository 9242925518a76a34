/*
 * Draws and clips the frame through which a layout page shows its master's contents. Clipping
 * starts in addClip, which reads the bleeds from the document controller's print info and has
 * clipRectWithBleeds turn them into a rectangle. That rectangle depends on the sibling master
 * frames in the superview, since the side bleeds belong only to the outer ones. The remaining
 * methods publish the controlled object to a context and find related views below or above.
 */
#include "KPLMasterFrameView.h"

#include "DocumentModel/KPLDocController/KPLDocController.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayerView.h"
#include "DocumentSystem/VRNPrintInfoAttributes/VRNPrintInfoAttributes.h"

#include "AppKit/VRNContext/VRNContext.h"

#include "Graphics/GraphicsContext.h"
#include "Runtime/CachedCast.h"

#include <algorithm>

PLATFORM_DEFINE_CLASS(KPLMasterFrameView, [](platform::Class &c) { c.setVersion(1); })

void KPLMasterFrameView::drawRect(const platform::Rect &rect, quint64 flags, int phase)
{
    KPLFrameView::drawRect(rect, flags & ~KPXDrawingShowsFrameHelpLines, phase);
}

void KPLMasterFrameView::setToContext(VRNContext &context)
{
    if (const KPLController *owner = controller())
        context.setObjectToStateForKey(platform::toVariant(owner->controlledObject()),
                                       QStringLiteral("MasterFrameRepresentation"));
}

// The strict comparison makes frames with equal left edges equivalent, as a sort needs.
// clipRectWithBleeds compares edges the same way and settles ties by list order, as a stable sort
// would.
bool KPLMasterFrameView::compareByXPos(const KPXAbstractView &a, const KPXAbstractView &b)
{
    return a.transformedBounds().minX() < b.transformedBounds().minX();
}

std::optional<platform::Rect>
KPLMasterFrameView::clipRectWithBleeds(double left, double top, double right, double bottom) const
{
    const auto parent = superview();
    if (!parent)
        return std::nullopt;
    // Where this view stands among its superview's master frames ordered
    // by their left edges (list order among equal edges), in one walk of
    // the list as it stands: every page draws this.
    const double own = transformedBounds().minX();
    bool any = false, seen = false, first = true, last = true;
    if (const KPLObjectList *listed = parent->downlinks()) {
        for (const KPLObjectPtr &object : *listed) {
            const auto *master = platform::cachedCast<KPLMasterFrameView>(object.get());
            if (!master)
                continue;
            any = true;
            if (master == this) {
                seen = true;
                continue;
            }
            // An equal edge counts as left of this view if listed before it and as right of it if
            // listed after, so among equal frames only one is first and one is last.
            const double x = master->transformedBounds().minX();
            if (x < own || (!(own < x) && !seen))
                first = false;
            if (own < x || (!(x < own) && seen))
                last = false;
        }
    }
    if (!any)
        return std::nullopt;
    // A view that its superview does not list is neither first nor last, and gains only the top
    // and bottom bleed.
    const bool isFirst = seen && first, isLast = seen && last;
    platform::Rect clip = pathBounds();
    // With bounds 600 wide at x 0 and side bleeds of 10, the left of two frames gets x -10 and
    // width 610; a lone frame gets width 620.
    if (isFirst) {
        clip.origin.x -= left;
        clip.size.width += left;
    }
    if (isLast)
        clip.size.width += right;
    clip.origin.y -= top;
    clip.size.height += top + bottom;
    return clip;
}

void KPLMasterFrameView::addClip()
{
    KPLDocumentViewRoot *root = documentView();
    const auto model =
        root ? platform::cachedPointerCast<KPLDocController>(root->documentViewModel()) : nullptr;
    if (!model)
        return;
    const VRNPrintMarksInfo marks(model->printInfo());
    if (const auto clip = clipRectWithBleeds(marks.leftBleed(), marks.topBleed(),
                                             marks.rightBleed(), marks.bottomBleed()))
        if (platform::GraphicsContext *gc = platform::GraphicsContext::current())
            gc->clipToRect(*clip);
}

std::shared_ptr<KPLPageContainerLayerView> KPLMasterFrameView::masterPageContainerLayerView() const
{
    std::shared_ptr<KPLPageContainerLayerView> found;
    // The loop runs to the end, so the last matching subview wins.
    for (const KPXAbstractViewPtr &sub : subviews())
        if (auto layer = platform::cachedPointerCast<KPLPageContainerLayerView>(sub))
            found = layer;
    return found;
}

std::shared_ptr<KPLMasterFrameView>
KPLMasterFrameView::enclosingMasterFrameView(const KPXAbstractView &view)
{
    return platform::cachedPointerCast<KPLMasterFrameView>(
        view.enclosingViewOfKind(&KPLMasterFrameView::staticClass()));
}
