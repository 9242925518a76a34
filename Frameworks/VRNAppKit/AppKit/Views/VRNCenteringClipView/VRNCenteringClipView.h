#pragma once

#include "Interface/ScrollView.h"

// A clip view that shows its document view centred on each axis where the
// visible extent is larger than the document, and scrolls normally where it
// is not. Centring is on from the start.
class VRNCenteringClipView : public platform::ClipView
{
    PLATFORM_OBJECT(VRNCenteringClipView, platform::ClipView)

    VRNCenteringClipView() = default;
    explicit VRNCenteringClipView(const platform::Rect &frame) : platform::ClipView(frame) {}

    bool centersDocumentView() const { return m_centers; }
    // Takes effect at the next change of the bounds.
    void setCentersDocumentView(bool centers) { m_centers = centers; }
    platform::Rect constrainBoundsRect(const platform::Rect &proposed) override;

private:
    bool m_centers = true;
};

// floor((proposedExtent - documentExtent) * -0.5): the bounds origin that
// centres a document of documentExtent in a visible extent of proposedExtent.
double centeredCoordinateUnitWithProposedContentViewBoundsDimensionAndDocumentViewFrameDimension(
    double proposedExtent, double documentExtent);
