#pragma once

#include "TextSystem/VRNFlowAroundShapeDescriptor/VRNFlowAroundShapeDescriptor.h"

#include "Geometry/Rect.h"

#include <QList>

#include <memory>

class KPLFrameRepresentation;
class VRNFlowAroundShapeSource;
using VRNFlowAroundShapeSourcePtr = std::shared_ptr<VRNFlowAroundShapeSource>;

// What a text container asks of the thing it lays text out for (a text
// container representation of a text frame): its bounds in its own
// coordinates, and the flow-around areas that reach into it, one per frame
// whose wrap reaches in plus one for the text frame's own outline, in order.
// The plain class holds both as set; a representation keeps them up to date
// as frames move (setting them invalidates nothing by itself: the text
// container is told through VRNTextContainer::flowAroundShapesChanged).
class VRNFlowAroundShapeSource
{
public:
    VRNFlowAroundShapeSource() = default;
    explicit VRNFlowAroundShapeSource(const platform::Rect &bounds,
                                      QList<VRNFlowAroundShapeDescriptorPtr> descriptors = {})
        : m_bounds(bounds), m_descriptors(std::move(descriptors))
    {
    }
    virtual ~VRNFlowAroundShapeSource() = default;

    virtual platform::Rect bounds() const { return m_bounds; }
    virtual QList<VRNFlowAroundShapeDescriptorPtr> flowAroundShapeDescriptors() const
    {
        return m_descriptors;
    }

    // The source of a text frame filled by one container: the frame's bounds
    // (from {0, 0}), its own inflow area and the areas of the frames of its
    // spread's text-wrap registry that meet it, in the registry's order.
    static VRNFlowAroundShapeSourcePtr
    sourceOfTextFrame(const std::shared_ptr<KPLFrameRepresentation> &textFrame);
    // Reads the areas again, after frames moved or changed their wrap.
    void updateFromTextFrame(const std::shared_ptr<KPLFrameRepresentation> &textFrame);

    void setBounds(const platform::Rect &bounds) { m_bounds = bounds; }
    void setFlowAroundShapeDescriptors(QList<VRNFlowAroundShapeDescriptorPtr> descriptors)
    {
        m_descriptors = std::move(descriptors);
    }

private:
    platform::Rect m_bounds;
    QList<VRNFlowAroundShapeDescriptorPtr> m_descriptors;
};
