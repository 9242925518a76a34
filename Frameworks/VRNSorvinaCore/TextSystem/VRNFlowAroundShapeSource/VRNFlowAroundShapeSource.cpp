/*
 * Collects the descriptors a text frame needs for layout: its own outline first, then the wrap
 * areas of neighbouring frames found through the content flow registry. The result is a snapshot,
 * so updateFromTextFrame has to run again after frames move or change their wrap.
 */
#include "VRNFlowAroundShapeSource.h"

#include "DocumentModel/KPLContentFlowRegistry/KPLContentFlowRegistry.h"
#include "DocumentModel/KPLFrameRepresentation/KPLFrameRepresentation.h"

using namespace platform;

VRNFlowAroundShapeSourcePtr VRNFlowAroundShapeSource::sourceOfTextFrame(
    const std::shared_ptr<KPLFrameRepresentation> &textFrame)
{
    auto source = std::make_shared<VRNFlowAroundShapeSource>();
    source->updateFromTextFrame(textFrame);
    return source;
}

void VRNFlowAroundShapeSource::updateFromTextFrame(
    const std::shared_ptr<KPLFrameRepresentation> &textFrame)
{
    if (!textFrame) {
        m_descriptors.clear();
        return;
    }
    const Rect bounds = textFrame->bounds();
    m_bounds = Rect(0, 0, bounds.width(), bounds.height());
    // The text frame's own descriptor goes in unconditionally, even with no registry to ask.
    QList<VRNFlowAroundShapeDescriptorPtr> descriptors{
        VRNFlowAroundShapeDescriptor::descriptorForFrameRepresentation(textFrame, *textFrame,
                                                                       *textFrame)};
    if (const auto registry = textFrame->contentFlowRegistry()) {
        const Rect area = KPLContentFlowRegistry::wrapRectOfFrame(*textFrame);
        for (const auto &shape :
             registry->framesToFlowAround()->registeredFrameRepresentationsIntersectingRect(area)) {
            auto frame = std::dynamic_pointer_cast<KPLFrameRepresentation>(shape);
            // The text frame is already first in the list, and shapes that are not frame
            // representations cannot be described here.
            if (!frame || frame == textFrame)
                continue;
            auto descriptor = VRNFlowAroundShapeDescriptor::descriptorForFrameRepresentation(
                frame, *textFrame, *textFrame);
            // A frame whose wrap mode yields no area, or whose area is clipped away, adds nothing.
            if (descriptor->hasArea())
                descriptors << descriptor;
        }
    }
    m_descriptors = std::move(descriptors);
}
