/*
 * Answers which part of a proposed line text may use, given a container size and the rectangles to
 * keep clear. The setters store the new geometry first and then notify the layout manager, if one
 * is attached, so that it reads current values. For a proposal, the lines are clipped to the
 * container's width, the holes meeting that band are collected in x order, and the sweep cuts the
 * line at the first hole that does not cover its start.
 */
#include "TextContainer.h"

#include "LayoutManager.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

namespace platform {

PLATFORM_DEFINE_CLASS(TextContainer, [](Class &) {})

TextContainer::TextContainer(const Size &containerSize) : m_size(containerSize) {}

TextContainer::~TextContainer() = default;

void TextContainer::setContainerSize(const Size &size)
{
    // An unchanged size returns early, so setting it again does not throw away a finished layout.
    if (size.width == m_size.width && size.height == m_size.height)
        return;
    m_size = size;
    if (m_layoutManager)
        m_layoutManager->textContainerChangedGeometry(this);
}

void TextContainer::setLineFragmentPadding(double padding)
{
    // NaN and infinities become 0 and negative values are raised to 0, so line widths are never
    // computed from a padding of, say, -3.
    m_padding = std::isfinite(padding) ? std::max(0.0, padding) : 0.0;
    if (m_layoutManager)
        m_layoutManager->textContainerChangedGeometry(this);
}

void TextContainer::setExclusionRects(const QList<Rect> &rects)
{
    m_exclusions = rects;
    if (m_layoutManager)
        m_layoutManager->textContainerChangedGeometry(this);
}

bool TextContainer::laysOutLike(const TextContainer &other) const
{
    // The exact dynamic type is compared, because a subclass may override the hole hook and lay
    // out differently with equal fields.
    return typeid(*this) == typeid(other) && m_size == other.m_size &&
           m_padding == other.m_padding && m_exclusions == other.m_exclusions;
}

bool TextContainer::isSimpleRectangularTextContainer() const
{
    // Looks at the stored rectangles alone, so a subclass that makes holes in
    // holeRectsForLineFragment() has to override this too.
    return m_exclusions.isEmpty();
}

QList<Rect> TextContainer::holeRectsForLineFragment(const Rect &band) const
{
    QList<Rect> holes;
    // The comparisons are strict: a rectangle that merely touches the band is no hole. For a band
    // from y 0 to 12, one starting at y 12 is left out.
    for (const Rect &rect : m_exclusions)
        if (!rect.isEmpty() && rect.minY() < band.maxY() && rect.maxY() > band.minY() &&
            rect.minX() < band.maxX() && rect.maxX() > band.minX())
            holes.append(rect);
    std::sort(holes.begin(), holes.end(),
              [](const Rect &a, const Rect &b) { return a.minX() < b.minX(); });
    return holes;
}

Rect TextContainer::lineFragmentRectForProposedRect(const Rect &proposedRect,
                                                    LineSweepDirection sweep, LineMovementDirection,
                                                    Rect *remainingRect)
{
    // Cleared before any return, so the caller never sees a remainder from an earlier call.
    if (remainingRect)
        *remainingRect = Rect();
    const double W = m_size.width;
    const double H = m_size.height;
    double x = std::max(0.0, proposedRect.minX());
    double X = std::min(W, proposedRect.maxX());
    const double y = proposedRect.minY();
    const double h = proposedRect.height();
    // The height is not clipped: in a container 100 high, a band at y 90 with height 12 is refused
    // whole. The small tolerance lets a line that fits exactly survive rounding.
    if (y < 0 || y + h > H + 1e-9 || X <= x || h <= 0)
        return Rect();
    const QList<Rect> holes = holeRectsForLineFragment(Rect(x, y, X - x, h));
    // Filling from the right walks the holes backwards. With a line from 0 to 200 and a hole from
    // 80 to 120, the answer is 120 to 200 and the remainder 0 to 80. Other sweeps use the
    // left-to-right path below.
    if (sweep == LineSweepDirection::Left) {
        for (auto it = holes.crbegin(); it != holes.crend(); ++it) {
            if (it->minX() >= X || it->maxX() <= x)
                continue;
            if (it->maxX() >= X) { // covers the start (right end)
                X = it->minX();
                if (X <= x)
                    return Rect();
                continue;
            }
            if (remainingRect && it->minX() > x)
                *remainingRect = Rect(x, y, it->minX() - x, h);
            x = it->maxX();
            break;
        }
        return Rect(x, y, X - x, h);
    }
    for (const Rect &hole : holes) {
        // Needed because x may have moved: after a hole from 0 to 50, one from 10 to 40 lies
        // wholly behind the start.
        if (hole.minX() >= X || hole.maxX() <= x)
            continue;
        if (hole.minX() <= x) { // covers the start: go on behind it
            x = hole.maxX();
            if (x >= X)
                return Rect();
            continue;
        }
        if (remainingRect && hole.maxX() < X)
            *remainingRect = Rect(hole.maxX(), y, X - hole.maxX(), h);
        X = hole.minX();
        break;
    }
    return Rect(x, y, X - x, h);
}

bool TextContainer::containsPoint(const Point &point) const
{
    // All four edges count as inside, and holes are not considered.
    return point.x >= 0 && point.y >= 0 && point.x <= m_size.width && point.y <= m_size.height;
}

} // namespace platform
