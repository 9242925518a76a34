#pragma once

#include "TextSystem/VRNNonFormattingBlock/VRNNonFormattingBlock.h"

#include "Geometry/Rect.h"

#include <QList>

#include <vector>

class VRNFlowAroundShapeDescriptor;
class VRNFlowAroundShapeSource;

// One line band across a text container cut into the pieces text must not
// use (the non-formatting blocks), from the flow-around areas of the
// container's source: the parts of areas text flows around that fall into the
// band, and the parts of the band outside areas text flows inside. Lives for
// one line fragment request.
class VRNLineFragmentInfo
{
public:
    VRNLineFragmentInfo(const VRNFlowAroundShapeSource &source, const platform::Rect &lineRect);

    // The band clipped to the source's bounds, with the band's height; {0, 0,
    // 0, height} when the band misses the bounds.
    const platform::Rect &lineRect() const { return m_lineRect; }
    // Sorted by x.
    const std::vector<VRNNonFormattingBlock> &nonFormattingBlocks() const { return m_blocks; }
    // The blocks' bounds in order, without slivers narrower than 0.1 and
    // without blocks on the band's top edge lower than 0.1.
    QList<platform::Rect> nonFormattingRects() const;

    // The rects nonFormattingRects() answers for an info of the source and
    // the band, found without making the blocks (each holds a path) when
    // every area of the source that reaches the band is a rectangle: a
    // column beside no wrapped object that is not one needs no paths per
    // line. False (rects empty) when an area reaching the band is of
    // another shape; the info is then made as it is.
    static bool rectangularNonFormattingRects(const VRNFlowAroundShapeSource &source,
                                              const platform::Rect &lineRect,
                                              QList<platform::Rect> *rects);

    // The steps of building the blocks, one per descriptor.
    void updateNonFormattingBlocksForFlowPathArea(const VRNFlowAroundShapeDescriptor &descriptor);
    void updateNonFormattingBlocksForInvertedFlowPathArea(
        const VRNFlowAroundShapeDescriptor &descriptor);

private:
    void addBlocksForSubpathsOf(const platform::BezierPath &area, bool invertedFlow);

    platform::Rect m_lineRect;
    std::vector<VRNNonFormattingBlock> m_blocks;
};
