#pragma once

#include "TextSystem/VRNFlowAroundShapeSource/VRNFlowAroundShapeSource.h"
#include "TextSystem/VRNLineFragmentInfo/VRNLineFragmentInfo.h"

#include "Text/TextContainer.h"

#include <optional>

class KPLPageLayoutManager;
class KPLPageRepresentation;
class VRNTextContainer;
using VRNTextContainerPtr = std::shared_ptr<VRNTextContainer>;

// The text container of one column of a text frame. It answers the
// typesetter's line fragment requests so that text flows inside the frame's
// outline and around the areas of other frames (text wrap), as its
// flow-around source describes them (see VRNFlowAroundShapeSource).
//
// For each request the band of the line is cut into holes
// (VRNLineFragmentInfo); the proposal, clipped to the container, is cut at
// the holes. A piece of a line beside a hole (left or right of it) is taken
// only when the first word of the piece, or a hyphenated part of it, fits
// into it (asked of the layout manager's typesetter when it is a
// VRNATSTypesetter); otherwise the search goes on right of the hole, then on
// the lines below. The search is a loop:
// each turn moves right past a hole or down by at least one point, so it ends
// with a fragment or with the zero rectangle below the container, whatever
// the number of areas.
//
// Line fragment padding is 0. Containers are never archived.
class VRNTextContainer : public platform::TextContainer
{
    PLATFORM_OBJECT(VRNTextContainer, platform::TextContainer)

    explicit VRNTextContainer(const platform::Size &containerSize = platform::Size(1.0e7, 1.0e7));
    // A container of the source's bounds size, holding the source.
    static VRNTextContainerPtr containerWithSource(const VRNFlowAroundShapeSourcePtr &source);

    const VRNFlowAroundShapeSourcePtr &flowAroundShapeSource() const { return m_source; }
    void setFlowAroundShapeSource(const VRNFlowAroundShapeSourcePtr &source);
    // The source's areas changed: the layout from this container on is redone.
    void flowAroundShapesChanged();

    // True without a source; false with two or more areas; with one, true
    // only when it is a rectangle text flows inside. A source without areas
    // answers false.
    bool isSimpleRectangularTextContainer() const override;
    // Also the same flow-around source: the text of one frame shown in
    // several views lays out alike in each.
    bool laysOutLike(const platform::TextContainer &other) const override;

    platform::Rect lineFragmentRectForProposedRect(const platform::Rect &proposedRect,
                                                   platform::LineSweepDirection sweep,
                                                   platform::LineMovementDirection movement,
                                                   platform::Rect *remainingRect) override;
    // The proposal clipped to the container, cut by each hole it meets in
    // turn (holes sorted by x); the last adjusting hole sets *remainingRect.
    platform::Rect lineFragmentRectForProposedRect(const platform::Rect &proposedRect,
                                                   const QList<platform::Rect> &holeRects,
                                                   platform::LineSweepDirection sweep,
                                                   platform::LineMovementDirection movement,
                                                   platform::Rect *remainingRect);
    // The fragment moved back into the container along the movement
    // direction, clipped along the sweep axis, moved past the hole when it
    // lies across the movement, and cut at the hole along the sweep. Zero
    // when nothing is left.
    platform::Rect adjustFragmentRect(const platform::Rect &fragmentRect,
                                      const platform::Rect &holeRect,
                                      platform::LineSweepDirection sweep,
                                      platform::LineMovementDirection movement,
                                      platform::Rect *remainingRect) const;

    // The holes of one line band. Calling start while a calculation is in
    // progress, or without a source, and calling end without one, are
    // programming errors (AssertionFailure).
    void startLineFragmentCalculationWithProposedRect(const platform::Rect &proposedRect);
    void endLineFragmentCalculation();
    bool hasStartedLineFragmentCalculation() const { return m_lineInfo.has_value(); }
    const VRNLineFragmentInfo *lineFragmentInfo() const
    {
        return m_lineInfo ? &*m_lineInfo : nullptr;
    }

    // The global index of the page of the page layout manager that holds the
    // container's frame (the page through *page), or NotFound when no page
    // of that manager holds it.
    qint64 pageIndexForManager(const KPLPageLayoutManager &manager,
                               std::shared_ptr<KPLPageRepresentation> *page = nullptr) const;

    // A new container of the same size, without a source.
    VRNTextContainerPtr copy() const;

private:
    // Algorithm of one request, with or without the word test.
    platform::Rect fragmentAroundHoles(const platform::Rect &proposedRect,
                                       platform::LineSweepDirection sweep,
                                       platform::LineMovementDirection movement,
                                       platform::Rect *remainingRect, bool *cutByHole);
    bool currentWordFits(const platform::Rect &fragment) const;

    VRNFlowAroundShapeSourcePtr m_source;
    std::optional<VRNLineFragmentInfo> m_lineInfo;
};
