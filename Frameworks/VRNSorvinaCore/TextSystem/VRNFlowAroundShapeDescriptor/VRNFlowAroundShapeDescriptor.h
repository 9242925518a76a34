#pragma once

#include "Foundation/Coding.h"
#include "Geometry/BezierPath.h"
#include "Runtime/Object.h"

#include <memory>

class KPLFrameRepresentation;
class KPLRepresentation;
class KPLShapeRepresentation;
class VRNFlowAroundShapeDescriptor;
using VRNFlowAroundShapeDescriptorPtr = std::shared_ptr<VRNFlowAroundShapeDescriptor>;

// The area of one frame as a text container sees it, in the container's
// coordinates: text flows around it, or inside it (inverseFlow) as it does
// inside the outline of its own text frame. A descriptor is made anew when
// the frame's wrap or position changes and never changes afterwards.
//
// Archived under "_inverseFlow", "_bezierPath" (an empty path reads as no
// area) and "_frameRep" (the frame, by reference; nil when the frame is not
// part of a document).
class VRNFlowAroundShapeDescriptor : public platform::Object, public platform::Coding
{
    PLATFORM_OBJECT(VRNFlowAroundShapeDescriptor, platform::Object)

    VRNFlowAroundShapeDescriptor() = default;

    // The area of a frame as the text container representation sees it
    // (its coordinates, moved so that the top left of its bounds is the
    // origin): the text frame's own inflow path (text flows inside it; its
    // outline when it has none), or another frame's wrap path by its wrap
    // mode, clipped to the container.
    static VRNFlowAroundShapeDescriptorPtr
    descriptorForFrameRepresentation(const std::shared_ptr<KPLFrameRepresentation> &frame,
                                     KPLRepresentation &textContainerRepresentation,
                                     const KPLFrameRepresentation &textFrame);
    // The descriptor of a text frame's own outline: text flows inside the
    // path, which is taken as it is (not clipped).
    static VRNFlowAroundShapeDescriptorPtr
    descriptorForTextFrameOutline(const platform::BezierPath &inflowPath);
    // The descriptor of another frame whose flow path, mapped into the
    // container, is flowPath. flowMode is the frame's content flow mode: 1
    // and 2 take the path, 3 the band of the container's full width at the
    // path's height, any other mode no area. The area is clipped to
    // containerBounds.
    static VRNFlowAroundShapeDescriptorPtr
    descriptorForFrame(const std::shared_ptr<KPLShapeRepresentation> &frame,
                       const platform::BezierPath &flowPath, int flowMode, bool invertedFlow,
                       const platform::Rect &containerBounds);
    // A descriptor with the given area as it stands.
    static VRNFlowAroundShapeDescriptorPtr
    descriptorWithArea(const platform::BezierPath &area, bool inverseFlow,
                       const std::shared_ptr<KPLShapeRepresentation> &frame = nullptr);

    // Empty when there is no area.
    const platform::BezierPath &bezierArea() const { return m_bezierArea; }
    bool hasArea() const { return !m_bezierArea.isEmpty(); }
    bool inverseFlow() const { return m_inverseFlow; }
    // Whether the area is an axis-aligned rectangle (cached at creation).
    bool isRectangularArea() const { return m_rectangular; }
    std::shared_ptr<KPLShapeRepresentation> frameRepresentation() const
    {
        return m_frameRepresentation.lock();
    }

    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver &coder) override;

private:
    void setArea(const platform::BezierPath &area);

    platform::BezierPath m_bezierArea;
    bool m_inverseFlow = false;
    bool m_rectangular = false;
    std::weak_ptr<KPLShapeRepresentation> m_frameRepresentation;
};
