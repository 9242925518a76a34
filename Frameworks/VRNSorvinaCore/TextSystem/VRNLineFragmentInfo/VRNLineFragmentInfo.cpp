#include "VRNLineFragmentInfo.h"

#include "TextSystem/VRNFlowAroundShapeDescriptor/VRNFlowAroundShapeDescriptor.h"
#include "TextSystem/VRNFlowAroundShapeSource/VRNFlowAroundShapeSource.h"
#include "TextSystem/VRNSubtractRect/VRNSubtractRect.h"

#include "AppKitExtensions/BezierPathClipper.h"
#include "AppKitExtensions/BezierPathConstruction.h"

#include <algorithm>
#include <cmath>

using namespace platform;

VRNLineFragmentInfo::VRNLineFragmentInfo(const VRNFlowAroundShapeSource &source,
                                         const Rect &lineRect)
{
    const Rect bounds = source.bounds();
    const double x0 = std::max(lineRect.minX(), bounds.minX());
    const double x1 = std::min(lineRect.maxX(), bounds.maxX());
    const bool meets = x1 > x0 && lineRect.minY() < bounds.maxY() &&
                       lineRect.maxY() > bounds.minY() && lineRect.height() > 0;
    m_lineRect = meets ? Rect(x0, lineRect.minY(), x1 - x0, lineRect.height())
                       : Rect(0, 0, 0, lineRect.height());
    // Held const: the loop over a temporary list would copy the source's
    // list (shared until then) for each line.
    const QList<VRNFlowAroundShapeDescriptorPtr> descriptors = source.flowAroundShapeDescriptors();
    for (const VRNFlowAroundShapeDescriptorPtr &descriptor : descriptors) {
        if (!descriptor)
            continue;
        if (descriptor->inverseFlow())
            updateNonFormattingBlocksForInvertedFlowPathArea(*descriptor);
        else
            updateNonFormattingBlocksForFlowPathArea(*descriptor);
    }
    std::stable_sort(m_blocks.begin(), m_blocks.end(),
                     [](const VRNNonFormattingBlock &a, const VRNNonFormattingBlock &b) {
                         return a.compareByXPosition(b) < 0;
                     });
}

void VRNLineFragmentInfo::addBlocksForSubpathsOf(const BezierPath &area, bool invertedFlow)
{
    for (BezierPath &piece : VRNAppKit::separateAssembledBezierPaths(area))
        if (!piece.isEmpty())
            m_blocks.emplace_back(std::move(piece), invertedFlow);
}

void VRNLineFragmentInfo::updateNonFormattingBlocksForFlowPathArea(
    const VRNFlowAroundShapeDescriptor &descriptor)
{
    const BezierPath &area = descriptor.bezierArea();
    if (area.isEmpty() || !area.bounds().intersects(m_lineRect))
        return;
    if (descriptor.isRectangularArea()) {
        m_blocks.emplace_back(m_lineRect.intersected(area.bounds()), false);
        return;
    }
    addBlocksForSubpathsOf(
        VRNAppKit::bezierPathByIntersectingPath(BezierPath::withRect(m_lineRect), area), false);
}

void VRNLineFragmentInfo::updateNonFormattingBlocksForInvertedFlowPathArea(
    const VRNFlowAroundShapeDescriptor &descriptor)
{
    const BezierPath &area = descriptor.bezierArea();
    const Rect &line = m_lineRect;
    if (area.isEmpty() || !area.bounds().intersects(line)) {
        // The whole band lies outside the area text flows in.
        m_blocks.emplace_back(line, true);
        return;
    }
    if (descriptor.isRectangularArea()) {
        // One piece at most: the part of the band inside the rectangle. What
        // lies left and right of it is closed, and so is the column of the
        // piece above or below the rectangle when it cuts the band.
        const Rect piece = line.intersected(area.bounds());
        double cursor = line.minX();
        if (!piece.isEmpty()) {
            if (piece.minX() - cursor > 0)
                m_blocks.emplace_back(
                    Rect(cursor, line.minY(), piece.minX() - cursor, line.height()), false);
            if (std::fabs(piece.height() - line.height()) > 0.0001) {
                const Rect rest = VRNSubtractRect(
                    Rect(piece.minX(), line.minY(), piece.width(), line.height()), piece);
                if (!rest.isEmpty())
                    m_blocks.emplace_back(rest, false);
            }
            cursor = piece.maxX();
        }
        if (cursor < line.maxX())
            m_blocks.emplace_back(Rect(cursor, line.minY(), line.maxX() - cursor, line.height()),
                                  false);
        return;
    }
    addBlocksForSubpathsOf(
        VRNAppKit::bezierPathByDifferenceWithPath(BezierPath::withRect(line), area), true);
}

QList<Rect> VRNLineFragmentInfo::nonFormattingRects() const
{
    QList<Rect> rects;
    rects.reserve(qsizetype(m_blocks.size()));
    for (const VRNNonFormattingBlock &block : m_blocks) {
        const Rect &r = block.cachedBounds();
        if (r.width() < 0.1)
            continue;
        if (r.minY() == m_lineRect.minY() && r.height() < 0.1)
            continue;
        rects.append(r);
    }
    return rects;
}
