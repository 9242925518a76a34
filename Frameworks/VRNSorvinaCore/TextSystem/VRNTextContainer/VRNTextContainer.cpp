/*
 * Finds where the next piece of a text line can go in a container whose flow-around source cuts
 * holes into it. The search loops over proposals: fragmentAroundHoles gets the holes of the band,
 * the overload taking hole rectangles clips the proposal and runs adjustFragmentRect for one hole
 * after another, and the loop then accepts the piece, tries the rest beside the hole or moves
 * down. An empty rectangle means that no place was found. m_lineInfo, set between the start and
 * end calls, supplies the holes of one band in place of a new calculation.
 */
#include "VRNTextContainer.h"

#include "TextSystem/KPLTextContainerRepresentation/KPLTextContainerRepresentation.h"
#include "TextSystem/VRNATSTypesetter/VRNATSTypesetter.h"

#include "DocumentModel/KPLFrameRepresentation/KPLFrameRepresentation.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLPageRepresentation/KPLPageRepresentation.h"

#include "Runtime/Exception.h"
#include "Text/LayoutManager.h"

#include <cmath>

using namespace platform;

PLATFORM_DEFINE_CLASS(VRNTextContainer, [](Class &c) { c.setVersion(2); })

VRNTextContainer::VRNTextContainer(const Size &containerSize) : TextContainer(containerSize)
{
    setLineFragmentPadding(0);
}

// Goes from the source to its frame and asks the manager for the page that shows it. NotFound
// comes back when the source is no text container representation, has no frame, or its page has no
// global index; *page is then null, as it is cleared first and set only on success.
qint64 VRNTextContainer::pageIndexForManager(const KPLPageLayoutManager &manager,
                                             std::shared_ptr<KPLPageRepresentation> *page) const
{
    if (page)
        *page = nullptr;
    const auto *representation =
        dynamic_cast<const KPLTextContainerRepresentation *>(m_source.get());
    const auto frame = representation ? representation->frameRepresentation() : nullptr;
    if (!frame)
        return Range::NotFound;
    KPLPageRepresentationPtr found;
    manager.pageInfosForRepresentation(*frame, nullptr, nullptr, &found);
    if (!found || found->globalPageIndex() == Range::NotFound)
        return Range::NotFound;
    if (page)
        *page = found;
    return found->globalPageIndex();
}

// The size is taken from the source's bounds once, here; setting another source later leaves the
// container's size alone.
VRNTextContainerPtr VRNTextContainer::containerWithSource(const VRNFlowAroundShapeSourcePtr &source)
{
    PLATFORM_ASSERT(source != nullptr, QStringLiteral("Invalid parameter not satisfying: source"));
    auto container = create<VRNTextContainer>(source->bounds().size);
    container->m_source = source;
    return container;
}

void VRNTextContainer::setFlowAroundShapeSource(const VRNFlowAroundShapeSourcePtr &source)
{
    m_source = source;
    flowAroundShapesChanged();
}

// Invalidates through the layout manager, if there is one. It has to be told when the shapes
// change, even though the container's own size stays the same.
void VRNTextContainer::flowAroundShapesChanged()
{
    if (layoutManager())
        layoutManager()->textContainerChangedGeometry(this);
}

// Sources are compared by identity: two containers with equal but separate sources do not count as
// alike.
bool VRNTextContainer::laysOutLike(const platform::TextContainer &other) const
{
    return TextContainer::laysOutLike(other) &&
           static_cast<const VRNTextContainer &>(other).m_source == m_source;
}

// True without a source, or when the single descriptor is a rectangle with inverse flow. An empty
// descriptor list answers false.
bool VRNTextContainer::isSimpleRectangularTextContainer() const
{
    if (!m_source)
        return true;
    const QList<VRNFlowAroundShapeDescriptorPtr> descriptors =
        m_source->flowAroundShapeDescriptors();
    if (descriptors.size() != 1)
        return false;
    return descriptors.front()->inverseFlow() && descriptors.front()->isRectangularArea();
}

// Must be paired with endLineFragmentCalculation. Until then fragmentAroundHoles takes the holes
// worked out for this rectangle, whatever band it is asked about, so a calculation left open would
// give wrong holes for other lines.
void VRNTextContainer::startLineFragmentCalculationWithProposedRect(const Rect &proposedRect)
{
    PLATFORM_ASSERT(!m_lineInfo, QStringLiteral("Internal line fragment handling error. Line "
                                                "fragment calculation already started."));
    PLATFORM_ASSERT(m_source != nullptr,
                    QStringLiteral("Cannot start line fragment calculation without a text "
                                   "container representation."));
    m_lineInfo.emplace(*m_source, proposedRect);
}

void VRNTextContainer::endLineFragmentCalculation()
{
    PLATFORM_ASSERT(m_lineInfo.has_value(),
                    QStringLiteral("Internal line fragment handling error. Cannot end line "
                                   "fragment calculation because it has not been started."));
    m_lineInfo.reset();
}

// The copy takes over the size only. It has no source, so it lays out without holes until one is
// set.
VRNTextContainerPtr VRNTextContainer::copy() const
{
    return create<VRNTextContainer>(containerSize());
}

// The word test needs a VRNATSTypesetter; with no layout manager or another typesetter every piece
// counts as wide enough.
bool VRNTextContainer::currentWordFits(const Rect &fragment) const
{
    LayoutManager *manager = layoutManager();
    auto *typesetter =
        manager ? dynamic_cast<VRNATSTypesetter *>(manager->typesetter().get()) : nullptr;
    return !typesetter || typesetter->doesCurrentWordFitIntoLineFragmentRect(fragment);
}

Rect VRNTextContainer::lineFragmentRectForProposedRect(const Rect &proposedRect,
                                                       LineSweepDirection sweep,
                                                       LineMovementDirection movement,
                                                       Rect *remainingRect)
{
    Rect remaining;
    Rect proposal = proposedRect;
    const double W = containerSize().width;
    // Each turn hands over the part right of a hole or moves down by at least
    // a point (or to the fragment the holes moved it to), so the loop ends
    // below the container at the latest.
    while (std::isfinite(proposal.minY()) && std::isfinite(proposal.height())) {
        // Stays false when there is no source, as fragmentAroundHoles then returns without setting
        // it.
        bool cutByHole = false;
        const Rect fragment =
            fragmentAroundHoles(proposal, sweep, movement, &remaining, &cutByHole);
        if (fragment == Rect()) {
            if (remainingRect)
                *remainingRect = remaining;
            return fragment;
        }
        // The jump was made past the holes of the old band, and other holes may lie at the new
        // height, so the whole width is proposed again there. For example, a line at 10 of height
        // 12 over a full-width hole ending at 30 is proposed again at 30.
        if (fragment.minY() != proposal.minY()) {
            // Moved down past a hole: a new band at the new height.
            proposal = Rect(0, fragment.minY(), W, fragment.height());
            continue;
        }
        // A sliver beside a hole holds no text; it is passed over like a
        // piece too narrow for the word, so the line is not lost to the
        // container.
        const bool sliver = fragment.width() < 1.0 || fragment.height() < 1.0;
        if (!sliver && (!cutByHole || currentWordFits(fragment))) {
            if (remainingRect)
                *remainingRect = remaining;
            return fragment;
        }
        // Nothing is left beside the hole, so the next band starts below this one: from 10 with
        // height 12 it goes to 22. With height 0.4 it goes to 11, not 10.4, which bounds the
        // number of turns.
        if (remaining.isEmpty()) {
            proposal =
                Rect(0, std::max(fragment.maxY(), proposal.minY() + 1.0), W, proposal.height());
        } else {
            proposal = remaining;
        }
        remaining = Rect();
    }
    if (remainingRect)
        *remainingRect = Rect();
    return Rect();
}

Rect VRNTextContainer::fragmentAroundHoles(const Rect &proposedRect, LineSweepDirection sweep,
                                           LineMovementDirection movement, Rect *remainingRect,
                                           bool *cutByHole)
{
    *remainingRect = Rect();
    if (!m_source) {
        const Rect fragment = lineFragmentRectForProposedRect(proposedRect, QList<Rect>(), sweep,
                                                              movement, remainingRect);
        return fragment;
    }
    // The band spans the full width even when the proposal is only the rest of a line, so each
    // piece of a line is measured against the same holes.
    const Rect band(0, proposedRect.minY(), containerSize().width, proposedRect.height());
    QList<Rect> holes;
    if (m_lineInfo) {
        holes = m_lineInfo->nonFormattingRects();
    } else if (!VRNLineFragmentInfo::rectangularNonFormattingRects(*m_source, band, &holes)) {
        // An area of another shape reaches the band: its pieces in the band
        // are worked out from its path.
        startLineFragmentCalculationWithProposedRect(band);
        holes = m_lineInfo->nonFormattingRects();
        endLineFragmentCalculation();
    }
    // Every piece of a line that holes cut gets the word test, the piece
    // right of a hole as much as the one left of it: only a whole line takes
    // a word that fits nowhere.
    const Rect wholeLine =
        lineFragmentRectForProposedRect(band, QList<Rect>(), sweep, movement, nullptr);
    // With a source, a piece counts as cut whenever it differs from the full-width line. In a
    // container 200 wide with a hole from 80 to 120, both 0 to 80 and 120 to 200 do, and so does a
    // narrower proposal that meets no hole.
    const Rect fragment =
        lineFragmentRectForProposedRect(proposedRect, holes, sweep, movement, remainingRect);
    *cutByHole = fragment != wholeLine;
    return fragment;
}

Rect VRNTextContainer::lineFragmentRectForProposedRect(const Rect &proposedRect,
                                                       const QList<Rect> &holeRects,
                                                       LineSweepDirection sweep,
                                                       LineMovementDirection movement,
                                                       Rect *remainingRect)
{
    if (remainingRect)
        *remainingRect = Rect();
    // The proposal clipped to the container; zero when it lies outside or
    // sticks out below.
    const double W = containerSize().width;
    const double H = containerSize().height;
    const double x = std::max(0.0, proposedRect.minX());
    const double X = std::min(W, proposedRect.maxX());
    const double y = proposedRect.minY();
    const double h = proposedRect.height();
    // Horizontally the proposal is clipped, vertically it must fit: in a width of 200, -10 to 240
    // becomes 0 to 200, but a line starting above 0 is refused. The 1e-9 allows for rounding in y
    // + h.
    if (y < 0 || y + h > H + 1e-9 || X <= x || !(h > 0))
        return Rect();
    Rect fragment(x, y, X - x, h);
    // Each hole cuts what the previous ones left, and each cut overwrites the rest, so holes must
    // come in sweep order. Sweeping right over 0 to 200 with holes 50 to 60 and 100 to 110, the
    // first leaves 0 to 50 and the rest 60 to 200; in the other order the rest would be 60 to 100
    // and 110 to 200 would be lost.
    for (const Rect &hole : holeRects) {
        if (fragment == Rect())
            break;
        if (fragment.intersects(hole))
            fragment = adjustFragmentRect(fragment, hole, sweep, movement, remainingRect);
    }
    return fragment;
}

// Answers the part of the fragment that one hole leaves free, in three steps: shift it into the
// container, jump over a hole that blocks it completely, then cut it along the sweep. The rest is
// filled in only when the hole lies inside the fragment and leaves a piece on both sides.
Rect VRNTextContainer::adjustFragmentRect(const Rect &fragmentRect, const Rect &holeRect,
                                          LineSweepDirection sweep, LineMovementDirection movement,
                                          Rect *remainingRect) const
{
    if (remainingRect)
        *remainingRect = Rect();
    const double W = containerSize().width;
    const double H = containerSize().height;
    double x = fragmentRect.minX(), y = fragmentRect.minY();
    double X = fragmentRect.maxX(), Y = fragmentRect.maxY();

    // Back into the container along the movement.
    switch (movement) {
    // These cases shift the fragment and keep its size instead of clipping it: in a width of 200,
    // 150 to 230 moving left becomes 120 to 200.
    case LineMovementDirection::MovesLeft:
        if (X <= 0)
            return Rect();
        if (X > W) {
            x -= X - W;
            X = W;
        }
        break;
    case LineMovementDirection::MovesRight:
        if (x >= W)
            return Rect();
        if (x < 0) {
            X -= x;
            x = 0;
        }
        break;
    case LineMovementDirection::MovesDown:
        if (y >= H)
            return Rect();
        if (y < 0) {
            Y -= y;
            y = 0;
        }
        break;
    case LineMovementDirection::MovesUp:
        if (Y <= 0)
            return Rect();
        if (Y > H) {
            y -= Y - H;
            Y = H;
        }
        break;
    case LineMovementDirection::DoesntMove:
        break;
    }
    // Clipped along the sweep axis.
    if (sweep == LineSweepDirection::Left || sweep == LineSweepDirection::Right) {
        x = std::max(0.0, x);
        X = std::min(X, W);
    } else {
        y = std::max(0.0, y);
        Y = std::min(Y, H);
    }
    if (Y > H || y < 0 || X > W || x < 0)
        return Rect();

    // Holes within half a point of an edge reach the edge.
    double hx = holeRect.minX(), hy = holeRect.minY();
    double HX = holeRect.maxX(), HY = holeRect.maxY();
    // A hole from 0.3 to 80 is taken as 0 to 80, so no strip 0.3 wide is cut off beside it.
    if (std::fabs(hx) < 0.5)
        hx = 0;
    if (std::fabs(hy) < 0.5)
        hy = 0;
    if (std::fabs(W - HX) < 0.5)
        HX = W;
    if (std::fabs(H - HY) < 0.5)
        HY = H;

    // A hole across the whole fragment is jumped over along the movement. A
    // fragment that then ends exactly at the container's edge still fits.
    switch (movement) {
    case LineMovementDirection::MovesLeft:
    case LineMovementDirection::MovesRight:
        if (y >= hy && Y <= HY && x < HX && X > hx) {
            if (movement == LineMovementDirection::MovesLeft) {
                x -= X - hx;
                X = hx;
                if (x < 0)
                    return Rect();
            } else {
                X += HX - x;
                x = HX;
                if (X > W + 1e-9)
                    return Rect();
            }
        }
        break;
    case LineMovementDirection::MovesDown:
    case LineMovementDirection::MovesUp:
        if (x >= hx && X <= HX && y < HY && Y > hy) {
            if (movement == LineMovementDirection::MovesDown) {
                // The far edge moves first because the shift is measured from the old y. A
                // fragment from 10 to 22 over a hole ending at 30 becomes 30 to 42; with y set
                // first the shift would be zero.
                Y += HY - y;
                y = HY;
                if (Y > H + 1e-9)
                    return Rect();
            } else {
                y -= Y - hy;
                Y = hy;
                if (y < 0)
                    return Rect();
            }
        }
        break;
    case LineMovementDirection::DoesntMove:
        break;
    }
    // No overlap, or none left after a jump: the fragment goes back whole. Edges that merely touch
    // do not overlap.
    if (Y <= hy || y >= HY || X <= hx || x >= HX)
        return Rect(x, y, X - x, Y - y);

    // Cut along the sweep.
    const double h = Y - y, w = X - x;
    Rect answer, rest;
    switch (sweep) {
    case LineSweepDirection::Left:
    case LineSweepDirection::Right:
        // The tests go in order: hole over the whole piece, over its left end, over its right end,
        // then inside it. A hole ending exactly at X passes the first test and yields a piece of
        // width zero from the second.
        if (HX > X && x >= hx)
            return Rect();
        if (x >= hx)
            return Rect(HX, y, X - HX, h);
        if (HX >= X)
            return Rect(x, y, hx - x, h);
        // The piece the sweep meets first is the answer, the other the rest. With a hole from 80
        // to 120 in 0 to 200, sweeping right answers 0 to 80 and leaves 120 to 200; sweeping left
        // swaps them.
        if (sweep == LineSweepDirection::Right) {
            answer = Rect(x, y, hx - x, h);
            rest = Rect(HX, y, X - HX, h);
        } else {
            answer = Rect(HX, y, X - HX, h);
            rest = Rect(x, y, hx - x, h);
        }
        break;
    case LineSweepDirection::Down:
    case LineSweepDirection::Up:
        // The same cases along the vertical axis: a hole from 20 to 30 in 10 to 40, sweeping down,
        // answers 10 to 20 and leaves 30 to 40.
        if (HY > Y && y >= hy)
            return Rect();
        if (y >= hy)
            return Rect(x, HY, w, Y - HY);
        if (HY >= Y)
            return Rect(x, y, w, hy - y);
        if (sweep == LineSweepDirection::Down) {
            answer = Rect(x, y, w, hy - y);
            rest = Rect(x, HY, w, Y - HY);
        } else {
            answer = Rect(x, HY, w, Y - HY);
            rest = Rect(x, y, w, hy - y);
        }
        break;
    }
    if (remainingRect)
        *remainingRect = rest;
    return answer;
}
