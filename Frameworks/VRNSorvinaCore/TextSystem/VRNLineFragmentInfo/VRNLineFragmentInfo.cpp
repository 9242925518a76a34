#include "VRNLineFragmentInfo.h"

#include "TextSystem/VRNFlowAroundShapeDescriptor/VRNFlowAroundShapeDescriptor.h"
#include "TextSystem/VRNFlowAroundShapeSource/VRNFlowAroundShapeSource.h"
#include "TextSystem/VRNSubtractRect/VRNSubtractRect.h"

#include "AppKitExtensions/BezierPathClipper.h"
#include "AppKitExtensions/BezierPathConstruction.h"

#include <QVarLengthArray>

#include <algorithm>
#include <cmath>

using namespace platform;

namespace {

// The band clipped to the source's bounds, or {0, 0, 0, height} when it
// misses them.
Rect bandWithinBounds(const Rect &lineRect, const Rect &bounds)
{
    const double x0 = std::max(lineRect.minX(), bounds.minX());
    const double x1 = std::min(lineRect.maxX(), bounds.maxX());
    const bool meets = x1 > x0 && lineRect.minY() < bounds.maxY() &&
                       lineRect.maxY() > bounds.minY() && lineRect.height() > 0;
    return meets ? Rect(x0, lineRect.minY(), x1 - x0, lineRect.height())
                 : Rect(0, 0, 0, lineRect.height());
}

// The parts of the band outside a rectangle text flows inside that reaches
// it, handed to add left to right: one piece at most is open, the part of
// the band inside the rectangle. What lies left and right of it is closed,
// and so is the column of the piece above or below the rectangle when it
// cuts the band.
template <typename Add> void bandOutsideRectangle(const Rect &line, const Rect &area, Add add)
{
    const Rect piece = line.intersected(area);
    double cursor = line.minX();
    if (!piece.isEmpty()) {
        if (piece.minX() - cursor > 0)
            add(Rect(cursor, line.minY(), piece.minX() - cursor, line.height()));
        if (std::fabs(piece.height() - line.height()) > 0.0001) {
            const Rect rest = VRNSubtractRect(
                Rect(piece.minX(), line.minY(), piece.width(), line.height()), piece);
            if (!rest.isEmpty())
                add(rest);
        }
        cursor = piece.maxX();
    }
    if (cursor < line.maxX())
        add(Rect(cursor, line.minY(), line.maxX() - cursor, line.height()));
}

// Whether a block's bounds count as a hole of the band: no sliver narrower
// than 0.1, no block on the band's top edge lower than 0.1.
bool countsAsHole(const Rect &r, const Rect &line)
{
    if (r.width() < 0.1)
        return false;
    return !(r.minY() == line.minY() && r.height() < 0.1);
}

} // namespace

VRNLineFragmentInfo::VRNLineFragmentInfo(const VRNFlowAroundShapeSource &source,
                                         const Rect &lineRect)
{
    m_lineRect = bandWithinBounds(lineRect, source.bounds());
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
        bandOutsideRectangle(line, area.bounds(),
                             [this](const Rect &r) { m_blocks.emplace_back(r, false); });
        return;
    }
    addBlocksForSubpathsOf(
        VRNAppKit::bezierPathByDifferenceWithPath(BezierPath::withRect(line), area), true);
}

QList<Rect> VRNLineFragmentInfo::nonFormattingRects() const
{
    QList<Rect> rects;
    rects.reserve(qsizetype(m_blocks.size()));
    for (const VRNNonFormattingBlock &block : m_blocks)
        if (countsAsHole(block.cachedBounds(), m_lineRect))
            rects.append(block.cachedBounds());
    return rects;
}

bool VRNLineFragmentInfo::rectangularNonFormattingRects(const VRNFlowAroundShapeSource &source,
                                                        const Rect &lineRect, QList<Rect> *rects)
{
    rects->clear();
    const Rect line = bandWithinBounds(lineRect, source.bounds());
    // The blocks' bounds as the descriptors' steps would make them, in the
    // same order.
    QVarLengthArray<Rect, 8> blocks;
    const QList<VRNFlowAroundShapeDescriptorPtr> descriptors = source.flowAroundShapeDescriptors();
    for (const VRNFlowAroundShapeDescriptorPtr &descriptor : descriptors) {
        if (!descriptor)
            continue;
        const BezierPath &area = descriptor->bezierArea();
        const Rect areaBounds = area.isEmpty() ? Rect() : area.bounds();
        const bool reaches = !area.isEmpty() && areaBounds.intersects(line);
        if (descriptor->inverseFlow()) {
            if (!reaches)
                blocks.append(line);
            else if (descriptor->isRectangularArea())
                bandOutsideRectangle(line, areaBounds, [&](const Rect &r) { blocks.append(r); });
            else
                return false;
        } else if (reaches) {
            if (!descriptor->isRectangularArea())
                return false;
            blocks.append(line.intersected(areaBounds));
        }
    }
    // Sorted by x as the info sorts its blocks, keeping the order of equal
    // ones (a handful of blocks: in place).
    for (qsizetype i = 1; i < blocks.size(); ++i)
        for (qsizetype j = i; j > 0 && blocks[j].minX() < blocks[j - 1].minX(); --j)
            std::swap(blocks[j], blocks[j - 1]);
    for (const Rect &r : blocks)
        if (countsAsHole(r, line))
            rects->append(r);
    return true;
}
