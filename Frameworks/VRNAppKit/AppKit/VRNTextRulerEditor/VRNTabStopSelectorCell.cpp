/*
 * Draws a capsule-shaped row of tab stop kinds and tells which segment lies under a point. Drawing
 * and hit testing are linked: drawSegment stores each segment's rectangle in m_segmentRects, and
 * segmentForPoint searches those, so it finds nothing before the first drawing and then answers
 * for the latest one. The segment index also selects the tab type and the tool tip, whose tables
 * must keep the same order.
 */
#include "AppKit/VRNTextRulerEditor/VRNTabStopSelectorCell.h"

#include "AppKit/VRNControlDrawing/VRNControlDrawing.h"
#include "AppKit/VRNTextRulerEditor/VRNTextRulerMarker.h"
#include "Foundation/Bundle.h"

#include <algorithm>
#include <cmath>

using namespace platform;

PLATFORM_DEFINE_CLASS(VRNTabStopSelectorCell, [](Class &) {})

Size VRNTabStopSelectorCell::cellSize() const
{
    const double height = m_controlSize == ControlSize::Mini    ? 13
                          : m_controlSize == ControlSize::Small ? 16
                                                                : 20;
    // The extra 6 points leave room for the rounded ends; drawing starts the segments 3 points in.
    return Size(kSegmentCount * kSegmentWidth + 6, height);
}

void VRNTabStopSelectorCell::setSelectedSegment(int segment)
{
    // An index out of range becomes -1, which equals no segment, so none is drawn as selected.
    m_selected = segment >= 0 && segment < kSegmentCount ? segment : -1;
}

TextTabType VRNTabStopSelectorCell::tabTypeForSegment(int segment)
{
    static const TextTabType types[] = {TextTabType::LeftTab, TextTabType::CenterTab,
                                        TextTabType::RightTab, TextTabType::DecimalTab};
    // Clamping keeps the index inside the table, so -1 gives LeftTab. Callers that need to tell
    // "no segment" apart must test for it first.
    return types[std::clamp(segment, 0, kSegmentCount - 1)];
}

QString VRNTabStopSelectorCell::toolTipForSegment(int segment)
{
    static const char *keys[] = {"LeftTabStopToolText", "CenterTabStopToolText",
                                 "RightTabStopToolText", "DecimalTabStopToolText"};
    if (segment < 0 || segment >= kSegmentCount)
        return {};
    const QString key = QString::fromLatin1(keys[segment]);
    const auto bundle = Bundle::bundleWithIdentifier(QStringLiteral("org.vrn.VRNAppKit"));
    // Without the bundle the key itself is the text.
    return bundle
               ? bundle->localizedStringForKey(key, QString(), QStringLiteral("TextAttributeNames"))
               : key;
}

// Accepts the whole frame, rounded ends included, so a point can hit the cell while
// segmentForPoint returns -1.
bool VRNTabStopSelectorCell::hitTest(const Point &point, const Rect &frame) const
{
    return frame.containsPoint(point);
}

int VRNTabStopSelectorCell::segmentForPoint(const Point &point) const
{
    for (int i = 0; i < int(m_segmentRects.size()); ++i) {
        const Rect &r = m_segmentRects[size_t(i)];
        // Skips rectangles that are still empty because their segment has not been drawn.
        if (r.width() > 0 && r.height() > 0 && r.containsPoint(point))
            return i;
    }
    return -1;
}

void VRNTabStopSelectorCell::drawWithFrame(const Rect &frame, View &view, GraphicsContext &context)
{
    const double x0 = std::floor(frame.minX()), y0 = std::floor(frame.minY());
    const Rect outer(x0, y0, std::ceil(frame.maxX()) - x0, std::ceil(frame.maxY()) - y0);
    // After rounding outwards to whole points, the half-point inset puts the 1 point outline
    // exactly on a point row: a frame from 10.3 to 50.6 becomes 10 to 51, then 10.5 to 50.5.
    const Rect r = outer.insetBy(0.5, 1.5);
    const BezierPath path = BezierPath::withRoundedRect(r, r.height() / 2, r.height() / 2);
    context.saveGState();
    // Trims the gradient and the segment fills to the capsule. The clip is lifted before the
    // outline is stroked, as it would cut off the line's outer half.
    context.clipToPath(path);
    VRNDrawGradientInRect(context, VRNLightGrayBarGradient(), r, -90);
    // The segments' interior, moved 3 points into the rounded end.
    const Rect inner(r.minX() + 3, r.minY(), r.width(), r.height());
    for (int i = 0; i < kSegmentCount; ++i)
        drawSegment(
            i, Rect(inner.minX() + i * kSegmentWidth, inner.minY(), kSegmentWidth, inner.height()),
            view, context);
    context.restoreGState();
    VRNStrokePath(context, path, VRNGrayColor(), 1);
}

void VRNTabStopSelectorCell::drawSegment(int segment, const Rect &frame, View &,
                                         GraphicsContext &context)
{
    if (segment < 0)
        return;
    // Makes room for all segments on the first drawing, so the indexed store below stays in
    // bounds.
    if (int(m_segmentRects.size()) != kSegmentCount)
        m_segmentRects.assign(kSegmentCount, Rect());
    if (segment >= kSegmentCount)
        return;
    m_segmentRects[size_t(segment)] = frame;
    if (segment == m_selected) {
        // The end segments' fill reaches 6 points further out to cover the rounded ends, and the
        // caller's clip cuts the excess. The stored rectangle stays unwidened.
        Rect fill = frame;
        if (segment == 0)
            fill = Rect(frame.minX() - 6, frame.minY(), frame.width() + 6, frame.height());
        else if (segment == kSegmentCount - 1)
            fill = Rect(frame.minX(), frame.minY(), frame.width() + 6, frame.height());
        context.saveGState();
        context.setFillColor(VRNLightGrayColor());
        context.fillRect(fill);
        context.restoreGState();
    }
    // The kind's image, centred, scaled down only.
    const QImage image = VRNRulerMarkerImageForTabType(tabTypeForSegment(segment));
    const QSizeF size = image.deviceIndependentSize();
    double w = size.width(), h = size.height();
    // Leaves 1 point free on each side: a 30 by 10 image in a 20 by 17 segment gets min(1, 18/30,
    // 15/10) = 0.6 and is drawn 18 by 6.
    const double scale = std::min({1.0, (frame.width() - 2) / w, (frame.height() - 2) / h});
    w *= scale;
    h *= scale;
    VRNDrawInterfaceImage(context, image, Rect(frame.midX() - w / 2, frame.midY() - h / 2, w, h),
                          false);
}
