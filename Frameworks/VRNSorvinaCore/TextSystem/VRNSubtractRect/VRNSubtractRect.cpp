#include "VRNSubtractRect.h"

platform::Rect VRNSubtractRect(const platform::Rect &a, const platform::Rect &b)
{
    using platform::Rect;
    if (b.width() == 0 || b.height() == 0 || !a.intersects(b))
        return a;
    const bool coversWidth = b.minX() <= a.minX() && b.maxX() >= a.maxX();
    const bool coversHeight = b.minY() <= a.minY() && b.maxY() >= a.maxY();
    if (coversWidth && coversHeight)
        return Rect(a.minX(), a.minY(), 0, 0);
    if (coversWidth) {
        // What remains lies above and/or below b.
        const double top = b.minY() > a.minY() ? a.minY() : b.maxY();
        const double bottom = b.maxY() < a.maxY() ? a.maxY() : b.minY();
        return Rect(a.minX(), top, a.width(), bottom - top);
    }
    if (coversHeight) {
        const double left = b.minX() > a.minX() ? a.minX() : b.maxX();
        const double right = b.maxX() < a.maxX() ? a.maxX() : b.minX();
        return Rect(left, a.minY(), right - left, a.height());
    }
    // b leaves a piece of a along every edge it does not span: the remainder
    // still reaches all four edges of a.
    return a;
}
