/*
 * Turns the wrap settings of one frame into a fixed area that a text container can lay text around
 * or inside. The frame-level entry point maps the frame's path into the container's coordinates,
 * then hands it either to the outline route, which keeps the path whole, or to the wrap route,
 * which picks an area by mode and clips it. Both routes end in descriptorWithArea, the one factory
 * that fills in an instance. Archiving stores the area, the direction and a reference to the
 * frame, and decoding derives the rectangle flag again.
 */
#include "VRNFlowAroundShapeDescriptor.h"

#include "DocumentModel/KPLFrameRepresentation/KPLFrameRepresentation.h"
#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"
#include "DocumentModel/KPLVectorPath/KPLVectorPath.h"

#include "AppKitExtensions/BezierPathClipper.h"
#include "AppKitExtensions/BezierPathConstruction.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"
#include "Runtime/Exception.h"
#include "Runtime/Log.h"

#include <algorithm>

using namespace platform;

PLATFORM_DEFINE_CLASS(VRNFlowAroundShapeDescriptor, [](Class &c) { c.setVersion(2); })

void VRNFlowAroundShapeDescriptor::setArea(const BezierPath &area)
{
    // The path and its flag are written together here and nowhere else, so the cached flag cannot
    // go stale. An empty path is never rectangular.
    m_bezierArea = area;
    m_rectangular = !area.isEmpty() && VRNAppKit::isRectangular(area);
}

VRNFlowAroundShapeDescriptorPtr VRNFlowAroundShapeDescriptor::descriptorForFrameRepresentation(
    const std::shared_ptr<KPLFrameRepresentation> &frame, KPLRepresentation &containerRep,
    const KPLFrameRepresentation &textFrame)
{
    PLATFORM_ASSERT(frame != nullptr, QStringLiteral("Invalid parameter not satisfying: frame"));
    const Rect bounds = containerRep.bounds();
    AffineTransform toContainer = frame->toRepresentationTransform(&containerRep);
    AffineTransform fromBoundsOrigin;
    fromBoundsOrigin.translate(-bounds.minX(), -bounds.minY());
    // The shift comes after the mapping because the bounds origin is given in the container's own
    // coordinates. With bounds starting at (10, 20), a point mapped to (15, 50) ends up at (5,
    // 30), which matches containerBounds starting at (0, 0).
    toContainer.append(fromBoundsOrigin);
    const Rect containerBounds(0, 0, bounds.width(), bounds.height());
    // Identity decides the route: the text frame itself gives its inflow path, any other frame its
    // wrap path.
    const bool ownFrame = frame.get() == &textFrame;
    const std::shared_ptr<KPLVectorPath> flowPath =
        ownFrame ? frame->contentInflowPath() : frame->contentFlowPath();
    BezierPath mapped;
    if (flowPath) {
        mapped = flowPath->transformedBezierPath();
        mapped.transformUsingAffineTransform(toContainer);
    }
    // The text frame leaves here before its wrap mode and inverted flag are read, so neither
    // affects its own outline.
    if (ownFrame) {
        // Without an inflow path the text fills the container.
        return descriptorForTextFrameOutline(
            mapped.isEmpty() ? BezierPath::withRect(containerBounds) : mapped);
    }
    return descriptorForFrame(frame, mapped, int(quint64(frame->contentFlowMode())),
                              frame->invertedContentFlow(), containerBounds);
}

VRNFlowAroundShapeDescriptorPtr
VRNFlowAroundShapeDescriptor::descriptorForTextFrameOutline(const BezierPath &inflowPath)
{
    return descriptorWithArea(inflowPath, true);
}

VRNFlowAroundShapeDescriptorPtr VRNFlowAroundShapeDescriptor::descriptorForFrame(
    const std::shared_ptr<KPLShapeRepresentation> &frame, const BezierPath &flowPath, int flowMode,
    bool invertedFlow, const Rect &containerBounds)
{
    BezierPath area;
    if (flowMode == 1 || flowMode == 2) {
        area = flowPath;
    } else if (flowMode == 3 && !flowPath.isEmpty()) {
        // Only the height of the path counts; its left and right edges are ignored. In a container
        // 200 wide and 300 high, a path spanning y -20 to 80 gives top 0 and bottom 80, so the
        // band is 200 by 80. A path spanning 320 to 400 gives top 320 and bottom 300, and so no
        // area.
        const Rect q = flowPath.bounds();
        const double top = std::max(containerBounds.minY(), q.minY());
        const double bottom = std::min(q.maxY(), containerBounds.maxY());
        if (bottom > top)
            area = BezierPath::withRect(
                Rect(containerBounds.minX(), top, containerBounds.width(), bottom - top));
    }
    if (!area.isEmpty()) {
        const BezierPath clip = BezierPath::withRect(containerBounds);
        // Rectangles meet exactly; other areas go through the clipper.
        if (VRNAppKit::isRectangular(area)) {
            const Rect r = area.bounds().intersected(containerBounds);
            // A rectangle that misses the container becomes an empty path, so hasArea() answers
            // false and not true for a rectangle without size.
            area = r.isEmpty() ? BezierPath() : BezierPath::withRect(r);
        } else {
            area = VRNAppKit::bezierPathByIntersectingPath(area, clip);
        }
    }
    return descriptorWithArea(area, invertedFlow, frame);
}

VRNFlowAroundShapeDescriptorPtr VRNFlowAroundShapeDescriptor::descriptorWithArea(
    const BezierPath &area, bool inverseFlow, const std::shared_ptr<KPLShapeRepresentation> &frame)
{
    auto descriptor = create<VRNFlowAroundShapeDescriptor>();
    descriptor->setArea(area);
    descriptor->m_inverseFlow = inverseFlow;
    // Held weakly: a descriptor does not keep its frame alive, and frameRepresentation() answers
    // null once the frame is gone. Outline descriptors pass no frame at all.
    descriptor->m_frameRepresentation = frame;
    return descriptor;
}

void VRNFlowAroundShapeDescriptor::encodeWithCoder(KeyedArchiver &coder) const
{
    coder.encodeBool(m_inverseFlow, QStringLiteral("_inverseFlow"));
    coder.encodeValue(QVariant::fromValue(m_bezierArea), QStringLiteral("_bezierPath"));
    std::shared_ptr<KPLShapeRepresentation> frame = m_frameRepresentation.lock();
    if (frame && !frame->documentModel()) {
        // A frame outside any document cannot be referred to from the archive.
        log(QStringLiteral("VRNFlowAroundShapeDescriptor Exception: encodeWithCoder: "
                           "VRNFlowAroundShapeDescriptor belongs to a frame that is not a part "
                           "of document"));
        // Only the local pointer is dropped; the area and direction are still archived and the
        // descriptor itself keeps its frame.
        frame.reset();
    }
    coder.encodeObject(frame, QStringLiteral("_frameRep"));
}

bool VRNFlowAroundShapeDescriptor::initWithCoder(KeyedUnarchiver &coder)
{
    m_inverseFlow = coder.decodeBool(QStringLiteral("_inverseFlow"));
    const QVariant path = coder.decodeValue(QStringLiteral("_bezierPath"));
    // Going through setArea works out the rectangle flag, which is not in the archive. A value
    // that is not a path counts as no area.
    setArea(path.canConvert<BezierPath>() ? path.value<BezierPath>() : BezierPath());
    if (coder.containsValueForKey(QStringLiteral("_frameRep")))
        m_frameRepresentation = std::dynamic_pointer_cast<KPLShapeRepresentation>(
            coder.decodeObject(QStringLiteral("_frameRep")));
    return !coder.hasFailed();
}
