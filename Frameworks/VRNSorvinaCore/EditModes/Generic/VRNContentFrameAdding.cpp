/*
 * Puts imported content on a page by wrapping it in a new graphics frame. addFrame looks up the
 * layer under the point, picks a wanted size, lets fittedFrameSize shrink it to the visible part,
 * builds the frame around its own origin and hands it to a command. The frame joins the layer only
 * through that last command, so an earlier return adds nothing.
 */
#include "VRNContentFrameAdding.h"

#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLDocView/KPLDocView.h"
#include "DocumentModel/KPLDocView/KPLDocViewPosDescriptor.h"
#include "DocumentModel/KPLFrameRepresentation/KPLFrameRepresentation.h"
#include "DocumentModel/KPLMediaContentType/KPLMediaContentType.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayer.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"
#include "DocumentModelCommands/RepresentationContainer/VRNAddSubRepresentationCmd.h"
#include "EditModes/Generic/VRNGenericEditMode.h"
#include "MediaSystem/VRNMediaProxy/VRNMediaProxy.h"

#include "AppKit/Transformations/VRNTransformPrefix/VRNTransformPrefix.h"
#include "Commands/ApplicationCommands.h"

#include "Foundation/TypeIdentifier.h"
#include "Geometry/BezierPath.h"
#include "Runtime/Error.h"

#include <algorithm>

using namespace platform;

namespace VRNContentFrameAdding {

namespace {

// What the point search looks through for the layer under the point.
constexpr quint64 LayerSearchFlags = 17;

} // namespace

Size fittedFrameSize(const Size &wanted, const Point &centre, const Rect &visible)
{
    const Rect frame(centre.x - wanted.width / 2, centre.y - wanted.height / 2, wanted.width,
                     wanted.height);
    const Rect inside = visible.intersected(frame);
    // With no overlap there is nothing to fit into, so the wanted size stays as it is. The same
    // holds below when the centre lies on or outside the visible edge.
    if (inside.isEmpty())
        return wanted;
    // As far as the frame may reach on the nearer side of each axis.
    const double halfWidth = std::min(inside.maxX() - centre.x, centre.x - inside.minX());
    const double halfHeight = std::min(inside.maxY() - centre.y, centre.y - inside.minY());
    if (halfWidth <= 0 || halfHeight <= 0)
        return wanted;
    double width = wanted.width, height = wanted.height;
    // The centre stays fixed, so the nearer edge limits both sides. For 200 x 100 around (50, 50)
    // in a visible (0, 0, 400, 400), halfWidth is 50 and the result is 100 x 50.
    if (width > 2 * halfWidth) {
        width = 2 * halfWidth;
        height = wanted.height / wanted.width * width;
    }
    // Tests the height already reduced above. A second shrink only makes the width smaller, so the
    // first limit still holds.
    if (height > 2 * halfHeight) {
        height = 2 * halfHeight;
        width = wanted.width / wanted.height * height;
    }
    return Size(width, height);
}

bool addFrame(const std::shared_ptr<KPLDocView> &docView,
              const std::shared_ptr<KPLContent> &content, const Point &at,
              const std::optional<Rect> &visibleInView, unsigned adjustRule,
              const QString &undoActionName, Error *error)
{
    const auto model = docView ? docView->documentModel() : nullptr;
    if (!model || !content)
        return false;
    const auto layerView = KPLDocViewPosDescriptor::createForDocView(docView, at, LayerSearchFlags)
                               ->selectedPageContainerLayerViewWithRelPos();
    const auto layer = VRNGenericEditMode::pageContainerLayerOfView(layerView);
    // No editable layer under the point: nothing is added.
    if (!layer)
        return false;
    // Half the layer's extent, or a picture's own size.
    const Rect oversize = layerView->boundsOversize();
    Size wanted(oversize.width() / 2, oversize.height() / 2);
    // Content that is not an image keeps half the layer's extent; an image gets that size as a
    // proposal and answers with its own.
    if (const auto *media = dynamic_cast<KPLMediaContentType *>(content->contentTypeHandler())) {
        const auto proxy = media->mediaProxyOfContent(content.get());
        if (proxy && TypeIdentifier::conformsTo(proxy->mediaUTI(), TypeImage))
            wanted = proxy->preferredSizeWithProposedSize(wanted);
    }
    // A missing visible rectangle becomes an empty one, which makes fittedFrameSize return the
    // wanted size unchanged.
    const Rect visible = docView->inverseTransformRect(visibleInView.value_or(Rect()));
    const Size size = fittedFrameSize(wanted, at, visible);
    // Written as a negated comparison so that a NaN size is refused too.
    if (!(size.width > 0) || !(size.height > 0))
        return false;
    auto prefix = VRNTransformPrefix::prefix();
    // The prefix alone carries the position, in the layer view's coordinates; the path below is
    // centred on the origin.
    prefix->translateTo(layerView->convertPointFromView(at, docView.get()));
    const auto frame = KPLFrameRepresentation::graphicsFrameRepresentationOfShape(
        KPLVectorShape::shapeWithBezierPath(
            BezierPath::withRect(Rect(-size.width / 2, -size.height / 2, size.width, size.height))),
        prefix, model);
    frame->setContentRepresentation(
        KPLContentRepresentation::contentRepresentationOfContent(content, frame.get()));
    frame->adjustWithAdjustRule(adjustRule);
    frame->setProportional(true);
    auto command = VRNAppKit::createCommand<VRNAddSubRepresentationCmd>();
    if (!undoActionName.isEmpty())
        command->setName(undoActionName);
    // A failed prepare stops here, so an unprepared command is not processed.
    return command->prepareWithDestination(layer, frame, -1, error) &&
           VRNAppKit::processCommand(command, error);
}

} // namespace VRNContentFrameAdding
