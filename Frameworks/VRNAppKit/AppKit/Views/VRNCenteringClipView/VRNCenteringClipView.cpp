/*
 * Adjusts the bounds that the base class allows: on an axis where the visible extent is at least
 * the document's, the origin becomes a centring one, and the other axis keeps the base class's
 * result.
 */
#include "AppKit/Views/VRNCenteringClipView/VRNCenteringClipView.h"

#include <cmath>

using namespace platform;

PLATFORM_DEFINE_CLASS(VRNCenteringClipView, [](Class &cls) { cls.setVersion(3); })

double centeredCoordinateUnitWithProposedContentViewBoundsDimensionAndDocumentViewFrameDimension(
    double proposedExtent, double documentExtent)
{
    // A visible extent of 500 and a document of 301 give -99.5, floored to -100, so the document
    // starts 100 units in.
    return std::floor((proposedExtent - documentExtent) * -0.5);
}

Rect VRNCenteringClipView::constrainBoundsRect(const Rect &proposed)
{
    Rect r = ClipView::constrainBoundsRect(proposed);
    if (!m_centers)
        return r;
    auto document = documentView();
    const Size size = document ? document->frame().size : Size();
    if (proposed.size.width >= size.width)
        r.origin.x =
            centeredCoordinateUnitWithProposedContentViewBoundsDimensionAndDocumentViewFrameDimension(
                proposed.size.width, size.width);
    if (proposed.size.height >= size.height)
        r.origin.y =
            centeredCoordinateUnitWithProposedContentViewBoundsDimensionAndDocumentViewFrameDimension(
                proposed.size.height, size.height);
    return r;
}
